#pragma once
// An output pin of a live source: it delivers one chunk per chunk time, stamped on
// the graph clock, only while the filter runs (nothing is cued in pause).
#include "dshow/streams.h"

namespace dshow::devices {

// The filter side a live pin needs.
class LiveSource : public CSource {
public:
    LiveSource(LPCTSTR name, REFCLSID clsid, HRESULT* phr) : CSource(name, nullptr, clsid, phr) {}
    BOOL IsRunning() const { return m_State == State_Running; }
    // Pins are found by name as well as by their number.
    STDMETHODIMP FindPin(LPCWSTR id, IPin** pin) override {
        HRESULT hr = CBaseFilter::FindPin(id, pin);
        return SUCCEEDED(hr) ? hr : CSource::FindPin(id, pin);
    }
    // A live source cannot cue data while paused.
    STDMETHODIMP GetState(DWORD ms, FILTER_STATE* state) override {
        HRESULT hr = CSource::GetState(ms, state);
        return SUCCEEDED(hr) && state && *state == State_Paused ? VFW_S_CANT_CUE : hr;
    }
};

class LiveStream : public CSourceStream, public IKsPropertySet {
public:
    LiveStream(LPCTSTR objectName, HRESULT* phr, LiveSource* filter, LPCWSTR name, const GUID& category)
        : CSourceStream(objectName, phr, filter, name), m_live(filter), m_category(category) {}

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        return CSourceStream::GetOwner()->QueryInterface(riid, ppv);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return CSourceStream::GetOwner()->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return CSourceStream::GetOwner()->Release(); }
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (IsEqualIID(riid, IID_IKsPropertySet)) return GetInterface(static_cast<IKsPropertySet*>(this), ppv);
        return CSourceStream::NonDelegatingQueryInterface(riid, ppv);
    }

    // IKsPropertySet: the pin category.
    STDMETHODIMP Set(REFGUID, DWORD, LPVOID, DWORD, LPVOID, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP Get(REFGUID set, DWORD id, LPVOID, DWORD, LPVOID data, DWORD size, DWORD* returned) override;
    STDMETHODIMP QuerySupported(REFGUID set, DWORD id, DWORD* support) override;

protected:
    // Time one chunk covers, and the filling of chunk number n: S_OK delivers it,
    // S_FALSE delivers nothing this time, a failure ends the stream.
    virtual REFERENCE_TIME ChunkTime() = 0;
    virtual HRESULT FillChunk(IMediaSample* sample, LONGLONG n) = 0;
    // A device that delivers at its own pace (a blocking read) is not paced by the clock.
    virtual bool PacedByClock() const { return true; }

    HRESULT FillBuffer(IMediaSample*) override { return E_UNEXPECTED; }
    HRESULT OnThreadStartPlay() override {
        m_next = 0;
        return S_OK;
    }
    HRESULT DoBufferProcessingLoop() override;
    bool Streaming() const { return ThreadExists() != FALSE; }
    bool RequestPending() {
        Command com;
        return CheckRequest(&com) != FALSE;
    }

    LiveSource* m_live;
    GUID m_category;
    LONGLONG m_next = 0;
};

HRESULT PinCategory(const GUID& category, REFGUID set, DWORD id, LPVOID data, DWORD size, DWORD* returned);

}  // namespace dshow::devices
