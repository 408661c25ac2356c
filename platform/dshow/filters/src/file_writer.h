#pragma once
// File Writer: writes what arrives on its input into the file named by IFileSinkFilter2.
// The file is opened when the graph leaves the stopped state and closed at the stop (or,
// for the AVI Mux, once the mux has finished its headers), so that between a stop and
// the next run the file can be renamed or another name set.
#include <memory>
#include <string>
#include "dshow/streams.h"
#include "file_sink_target.h"
#include "positional_writer.h"

namespace dshow::filters {

class FileWriter;

class FileWriterPin : public CBaseInputPin, public IPositionalWriter {
public:
    FileWriterPin(FileWriter* writer, CCritSec* lock, HRESULT* phr);
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
    STDMETHODIMP Receive(IMediaSample* pSample) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP WriteAt(ULONGLONG offset, const BYTE* data, ULONG size) override;
    STDMETHODIMP Finish() override;

private:
    FileWriter* m_writer;
};

class FileWriter : public CBaseFilter, public IFileSinkFilter2 {
public:
    FileWriter(LPUNKNOWN pUnk, HRESULT* phr);
    ~FileWriter() override;
    static HRESULT Create(LPUNKNOWN outer, REFIID riid, void** ppv);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? m_pin.get() : nullptr; }
    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;

    // IFileSinkFilter2
    STDMETHODIMP SetFileName(LPCOLESTR pszFileName, const AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP GetCurFile(LPOLESTR* ppszFileName, AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP SetMode(DWORD dwFlags) override;
    STDMETHODIMP GetMode(DWORD* pdwFlags) override;

    HRESULT Write(ULONGLONG offset, const BYTE* data, ULONG size, bool positional);
    HRESULT Append(const BYTE* data, ULONG size);
    void Close();

private:
    HRESULT Open();
    CCritSec m_lock;
    CCritSec m_fileLock;
    std::unique_ptr<FileWriterPin> m_pin;
    FileSinkTarget m_target;
    int m_fd = -1;
    ULONGLONG m_end = 0;
    bool m_positionalUser = false;  // the mux writes and will Finish
};

}  // namespace dshow::filters
