#pragma once
// Small program streams built byte by byte, for the parser's edge cases, and the
// parser's surroundings in memory: a reader over bytes and sinks that keep what
// each pin receives.
#include <memory>
#include <string>
#include <vector>

#include "ps_parser.h"
#include "support/streams.h"

namespace mpeg2splitter_test {

// A pack header (MPEG-2, no stuffing).
Bytes PackHeader();
// A PES packet of `id` carrying `payload`; `pts` < 0 for none. `headerExtra` adds
// stuffing to the PES header.
Bytes Pes(BYTE id, const Bytes& payload, long long pts = -1, int headerExtra = 0);
// An MPEG-2 sequence header (720x576, 25 fps, 4:3) followed by its sequence extension,
// and a picture start code; `frameRateCode` and `aspect` as given.
Bytes SequenceHeader(int frameRateCode = 3, int aspect = 2, bool withExtension = true);
// An MPEG-1 layer II frame header (48 kHz, 192 kbit/s, stereo) and filler.
Bytes Mp2Frame(size_t length = 200);
// An AC-3 frame start (48 kHz, frmsizecod `code`) and filler.
Bytes Ac3Frame(int code = 14, size_t length = 200);
void Append(Bytes& to, const Bytes& more);

class MemoryReader : public mpeg2splitter::StreamReader {
public:
    explicit MemoryReader(Bytes bytes) : m_bytes(std::move(bytes)) {}
    HRESULT GetLength(LONGLONG* total) override;
    void SetPosition(LONGLONG position) override { m_position = position; }
    HRESULT Read(BYTE* buffer, LONG n, LONG* got) override;

private:
    Bytes m_bytes;
    LONGLONG m_position = 0;
};

struct Received {
    Bytes bytes;
    LONG length;
    REFERENCE_TIME time;
    BOOL hasTime;
    bool operator==(const Received&) const = default;
};

class KeepingSink : public mpeg2splitter::StreamSink {
public:
    explicit KeepingSink(std::u16string name) : name(std::move(name)) {}
    HRESULT Deliver(const BYTE* data, LONG length, REFERENCE_TIME time, BOOL hasTime) override;
    HRESULT AddMediaType(const CMediaType& mt) override;
    HRESULT GetConnectionType(CMediaType* mt) override;

    std::u16string name;
    std::vector<CMediaType> types;
    std::vector<Received> received;
    bool pes = false;  // connected with the PES copy
};

// The filter's side in memory: every pin the parser asks for becomes a KeepingSink.
class KeepingFactory : public mpeg2splitter::StreamPinFactory {
public:
    HRESULT CreateStreamPin(LPCWSTR name, mpeg2splitter::StreamSink** sink) override;
    KeepingSink* Find(const std::u16string& name);
    std::vector<std::unique_ptr<KeepingSink>> sinks;
};

}  // namespace mpeg2splitter_test
