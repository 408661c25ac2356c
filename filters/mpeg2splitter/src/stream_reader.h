#pragma once
// Random access to the program stream for the connection scan and the seek search,
// beside the pull thread's sequential reading.
#include "dshow/streams.h"

namespace mpeg2splitter {

class StreamReader {
public:
    virtual ~StreamReader() = default;
    virtual HRESULT GetLength(LONGLONG* total) = 0;
    virtual void SetPosition(LONGLONG position) = 0;
    // Reads n bytes at the position and advances it by n; S_FALSE when the file ends
    // first (*got then says how many came).
    virtual HRESULT Read(BYTE* buffer, LONG n, LONG* got) = 0;
};

// The upstream IAsyncReader, read with SyncRead.
class AsyncStreamReader : public StreamReader {
public:
    explicit AsyncStreamReader(IAsyncReader* reader);  // holds a reference
    ~AsyncStreamReader() override;
    AsyncStreamReader(const AsyncStreamReader&) = delete;
    AsyncStreamReader& operator=(const AsyncStreamReader&) = delete;

    HRESULT GetLength(LONGLONG* total) override;
    void SetPosition(LONGLONG position) override { m_position = position; }
    HRESULT Read(BYTE* buffer, LONG n, LONG* got) override;

private:
    IAsyncReader* m_reader;
    LONGLONG m_position = 0;
};

}  // namespace mpeg2splitter
