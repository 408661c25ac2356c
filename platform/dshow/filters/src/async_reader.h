#pragma once
// File Source (Async.): opens a file (IFileSourceFilter) and offers it on its output pin
// through IAsyncReader, for a parser or decoder downstream to pull from.
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include "dshow/streams.h"

namespace dshow::filters {

class AsyncReader;

class AsyncReaderPin : public CBasePin, public IAsyncReader {
public:
    AsyncReaderPin(AsyncReader* filter, CCritSec* lock, HRESULT* phr);
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pmt) override;
    HRESULT CheckConnect(IPin* pPin) override;

    // IAsyncReader
    STDMETHODIMP RequestAllocator(IMemAllocator* pPreferred, ALLOCATOR_PROPERTIES* pProps,
                                  IMemAllocator** ppActual) override;
    STDMETHODIMP Request(IMediaSample* pSample, DWORD_PTR dwUser) override;
    STDMETHODIMP WaitForNext(DWORD dwTimeout, IMediaSample** ppSample, DWORD_PTR* pdwUser) override;
    STDMETHODIMP SyncReadAligned(IMediaSample* pSample) override;
    STDMETHODIMP SyncRead(LONGLONG llPosition, LONG lLength, BYTE* pBuffer) override;
    STDMETHODIMP Length(LONGLONG* pTotal, LONGLONG* pAvailable) override;
    // IPin's and IAsyncReader's flush share a signature; an output pin is never flushed
    // as a pin, so both mean the reader's flush.
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;

private:
    HRESULT ReadInto(IMediaSample* pSample);
    AsyncReader* m_reader;
    std::mutex m_queueLock;
    std::deque<std::pair<IMediaSample*, DWORD_PTR>> m_queue;
    bool m_flushing = false;
};

class AsyncReader : public CBaseFilter, public IFileSourceFilter {
public:
    AsyncReader(LPUNKNOWN pUnk, HRESULT* phr);
    ~AsyncReader() override;
    static HRESULT Create(LPUNKNOWN outer, REFIID riid, void** ppv);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    int GetPinCount() override { return m_fd >= 0 ? 1 : 0; }
    CBasePin* GetPin(int n) override { return n == 0 && m_fd >= 0 ? m_pin.get() : nullptr; }

    STDMETHODIMP Load(LPCOLESTR pszFileName, const AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP GetCurFile(LPOLESTR* ppszFileName, AM_MEDIA_TYPE* pmt) override;

    HRESULT Read(LONGLONG position, LONG length, BYTE* buffer, LONG* got);
    LONGLONG Size() const { return m_size; }
    const GUID& Subtype() const { return m_subtype; }

private:
    CCritSec m_lock;
    std::unique_ptr<AsyncReaderPin> m_pin;
    std::u16string m_fileName;
    int m_fd = -1;
    LONGLONG m_size = 0;
    GUID m_subtype = GUID_NULL;
};

}  // namespace dshow::filters
