#pragma once
// The analog video input of a capture filter, where its crossbar connects, and the
// capture filter that brings its crossbar into the graph it joins.
#include "live_stream.h"

namespace dshow::devices {

// The analog video input a crossbar connects to.
class AnalogInPin : public CBasePin, public IKsPropertySet {
public:
    AnalogInPin(CBaseFilter* filter, CCritSec* lock, HRESULT* phr)
        : CBasePin(TEXT("Analog video in"), filter, lock, phr, u"Analog Video In", PINDIR_INPUT) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        return CBasePin::GetOwner()->QueryInterface(riid, ppv);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return CBasePin::GetOwner()->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return CBasePin::GetOwner()->Release(); }
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (IsEqualIID(riid, IID_IKsPropertySet)) return GetInterface(static_cast<IKsPropertySet*>(this), ppv);
        return CBasePin::NonDelegatingQueryInterface(riid, ppv);
    }
    HRESULT CheckMediaType(const CMediaType* mt) override {
        return IsEqualGUID(*mt->Type(), MEDIATYPE_AnalogVideo) ? S_OK : E_INVALIDARG;
    }
    STDMETHODIMP BeginFlush() override { return S_OK; }
    STDMETHODIMP EndFlush() override { return S_OK; }
    STDMETHODIMP Set(REFGUID, DWORD, LPVOID, DWORD, LPVOID, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP Get(REFGUID set, DWORD id, LPVOID, DWORD, LPVOID data, DWORD size, DWORD* returned) override {
        return PinCategory(PIN_CATEGORY_ANALOGVIDEOIN, set, id, data, size, returned);
    }
    STDMETHODIMP QuerySupported(REFGUID set, DWORD id, DWORD* support) override {
        if (!IsEqualGUID(set, AMPROPSETID_Pin)) return E_PROP_SET_UNSUPPORTED;
        if (id != AMPROPERTY_PIN_CATEGORY) return E_PROP_ID_UNSUPPORTED;
        if (support) *support = KSPROPERTY_SUPPORT_GET;
        return S_OK;
    }
};

// A capture filter with an analog video input: joining a graph brings its crossbar
// along, connected to that input, so that the device's inputs are found upstream.
class AnalogSource : public LiveSource {
public:
    AnalogSource(LPCTSTR name, REFCLSID clsid, HRESULT* phr) : LiveSource(name, clsid, phr) {}
    ~AnalogSource() override { DropAnalogInput(); }

    int GetPinCount() override { return CSource::GetPinCount() + (m_analogIn ? 1 : 0); }
    CBasePin* GetPin(int n) override {
        const int outputs = CSource::GetPinCount();
        if (n >= 0 && n < outputs) return CSource::GetPin(n);
        return m_analogIn && n == outputs ? m_analogIn : nullptr;
    }

    STDMETHODIMP JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override {
        HRESULT hr = LiveSource::JoinFilterGraph(graph, name);
        if (FAILED(hr) || !m_analogIn) return hr;
        if (!graph) {
            if (m_crossbar) m_crossbar->Release();
            m_crossbar = nullptr;
            return hr;
        }
        if (m_crossbar) return hr;
        m_crossbar = CreateCrossbar();
        if (!m_crossbar || FAILED(graph->AddFilter(m_crossbar, CrossbarName()))) return hr;
        IPin* out = nullptr;
        if (SUCCEEDED(m_crossbar->FindPin(u"0: Video Decoder Out", &out))) {
            out->Connect(m_analogIn, nullptr);
            out->Release();
        }
        return hr;
    }

protected:
    // Gives the filter its analog input; a filter without one has no crossbar.
    void AddAnalogInput(HRESULT* phr) { m_analogIn = new AnalogInPin(this, pStateLock(), phr); }
    // Drops the input and the crossbar before what they depend on goes.
    void DropAnalogInput() {
        delete m_analogIn;
        m_analogIn = nullptr;
        if (m_crossbar) m_crossbar->Release();
        m_crossbar = nullptr;
    }
    // The crossbar of the device's inputs (one reference), and its name in the graph.
    virtual IBaseFilter* CreateCrossbar() = 0;
    virtual const char16_t* CrossbarName() const = 0;

private:
    AnalogInPin* m_analogIn = nullptr;
    IBaseFilter* m_crossbar = nullptr;
};

}  // namespace dshow::devices
