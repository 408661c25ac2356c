/*
 * Offers a video filter that hands each sample on untouched and stores the threshold and region
 * settings it is given, so that they can be read back. RegisterFakeLogoFilter registers the setup
 * table together with a creation function; that function builds a FakeLogoFilter and asks it for
 * the requested interface. The settings live in the filter object, so each new filter starts with
 * zeros, and they never reach Transform.
 */
#include "fake_logo_filter.h"

#include "daubex_interfaces.h"
#include "dshow/graph.h"
#include "dshow/streams.h"

namespace capture_test {
namespace {

class FakeLogoFilter : public CTransInPlaceFilter, public IDaubexThreshold, public IDaubexRegions {
public:
    FakeLogoFilter(LPUNKNOWN outer, HRESULT* phr) : CTransInPlaceFilter(TEXT("fake logo"), outer, CLSID_Daubex, phr) {}
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        // Each cast selects the base whose method table the caller expects; the two settings
        // interfaces are separate bases at different addresses.
        if (IsEqualIID(riid, IID_IDaubexThreshold)) return GetInterface(static_cast<IDaubexThreshold*>(this), ppv);
        if (IsEqualIID(riid, IID_IDaubexRegions)) return GetInterface(static_cast<IDaubexRegions*>(this), ppv);
        return CTransInPlaceFilter::NonDelegatingQueryInterface(riid, ppv);
    }
    HRESULT CheckInputType(const CMediaType* mt) override {
        // Both GUIDs must match, so video described by FORMAT_VideoInfo2 is refused. The subtype
        // is not looked at.
        return IsEqualGUID(*mt->Type(), MEDIATYPE_Video) && IsEqualGUID(*mt->FormatType(), FORMAT_VideoInfo)
                   ? S_OK
                   : VFW_E_TYPE_NOT_ACCEPTED;
    }
    // S_OK makes the base class deliver the sample downstream; S_FALSE would drop it.
    HRESULT Transform(IMediaSample*) override { return S_OK; }

    STDMETHODIMP SetThresholdEnable(int enable) override {
        // Stored as 0 or 1, so setting 5 reads back as 1. SetRegionEnable keeps its value as
        // given.
        m_thresholdEnable = enable != 0;
        return S_OK;
    }
    STDMETHODIMP GetThresholdEnable(int* enable) override {
        *enable = m_thresholdEnable;
        return S_OK;
    }
    STDMETHODIMP SetThreshold(int threshold) override {
        m_threshold = threshold;
        return S_OK;
    }
    STDMETHODIMP GetThreshold(int* threshold) override {
        *threshold = m_threshold;
        return S_OK;
    }
    STDMETHODIMP SetRegionEnable(int region, int enable) override {
        // Indices 0 to 2 are the elements of the three-entry arrays, so the check has to come
        // before the access.
        if (region < 0 || region > 2) return E_INVALIDARG;
        m_enable[region] = enable;
        return S_OK;
    }
    STDMETHODIMP GetRegionEnable(int region, int* enable) override {
        if (region < 0 || region > 2) return E_INVALIDARG;
        *enable = m_enable[region];
        return S_OK;
    }
    STDMETHODIMP SetRegionRect(int region, const RECT* rect) override {
        if (region < 0 || region > 2 || !rect) return E_INVALIDARG;
        m_rect[region] = *rect;
        return S_OK;
    }
    STDMETHODIMP GetRegionRect(int region, RECT* rect) override {
        if (region < 0 || region > 2 || !rect) return E_INVALIDARG;
        *rect = m_rect[region];
        return S_OK;
    }

private:
    int m_thresholdEnable = 0;
    int m_threshold = 0;
    int m_enable[3] = {};
    RECT m_rect[3] = {};
};

const AMOVIESETUP_MEDIATYPE kVideo[] = {{&MEDIATYPE_Video, &GUID_NULL}};
const AMOVIESETUP_PIN kPins[] = {
    {u"Input", FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, kVideo},
    {u"Output", FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, kVideo},
};
// This merit keeps the graph builder from choosing the filter by itself when it connects pins.
const AMOVIESETUP_FILTER kSetup = {&CLSID_Daubex, u"Fake logo region", MERIT_DO_NOT_USE, 2, kPins};

}  // namespace

void RegisterFakeLogoFilter() {
    static bool done = false;
    if (done) return;
    // Set before registering and never cleared, so a second call returns without adding another
    // entry.
    done = true;
    dshow::RegisterBuiltinFilter(&kSetup, [](LPUNKNOWN outer, REFIID riid, void** ppv) -> HRESULT {
        HRESULT hr = S_OK;
        auto* filter = new FakeLogoFilter(outer, &hr);
        // A new object has no references. This one keeps it alive during the query; the release
        // below then leaves the caller's reference, or deletes the filter if the query failed.
        filter->NonDelegatingAddRef();
        if (SUCCEEDED(hr)) hr = filter->NonDelegatingQueryInterface(riid, ppv);
        filter->NonDelegatingRelease();
        return hr;
    });
}

}  // namespace capture_test
