// A decoder registered under the frame grabber's decoder CLSID: RGB24 in, the same
// RGB24 out, and every IDecoderSettings call written down in order.
#include <mutex>
#include <string>

#include "dshow/dllentry.h"
#include "dshow/streams.h"
#include "grabber/grabber_types.h"

namespace {

// Stands in the graph as a pass-through video filter and keeps a log of the settings calls made on
// it. The grabber reaches the filter through COM, while the test reads the log through the
// exported FakeDecoderCalls. Both sides share g_calls, which is touched only under g_lock. The log
// belongs to the module, not to a filter object, so it adds up over all instances.
std::mutex g_lock;
std::string g_calls;

void Record(const char* what, int value) {
    std::lock_guard<std::mutex> guard(g_lock);
    // The comma goes in front of every entry but the first, which gives "first=0,second=1" with no
    // trailing separator.
    if (!g_calls.empty()) g_calls += ",";
    g_calls += what + std::to_string(value);
}

class CFakeDecoder : public CTransInPlaceFilter, public IDecoderSettings {
public:
    explicit CFakeDecoder(LPUNKNOWN outer, HRESULT* phr)
        : CTransInPlaceFilter(TEXT("Fake decoder"), outer, CLSID_GrabberDecoder, phr) {}
    static CUnknown* CreateInstance(LPUNKNOWN outer, HRESULT* phr) { return new CFakeDecoder(outer, phr); }
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        // The settings interface must be offered here, or a caller's QueryInterface for it would
        // fail and no call would be recorded.
        if (IsEqualIID(riid, IID_IDecoderSettings)) return GetInterface(static_cast<IDecoderSettings*>(this), ppv);
        return CTransInPlaceFilter::NonDelegatingQueryInterface(riid, ppv);
    }
    HRESULT CheckInputType(const CMediaType* mt) override {
        return *mt->Type() == MEDIATYPE_Video && *mt->Subtype() == MEDIASUBTYPE_RGB24 &&
                       *mt->FormatType() == FORMAT_VideoInfo
                   ? S_OK
                   : VFW_E_TYPE_NOT_ACCEPTED;
    }
    // The sample is left as it is, and S_OK lets the base class pass it on downstream.
    HRESULT Transform(IMediaSample*) override { return S_OK; }
    STDMETHODIMP SetFirstSetting(int value) override {
        Record("first=", value);
        return S_OK;
    }
    STDMETHODIMP SetSecondSetting(int value) override {
        Record("second=", value);
        return S_OK;
    }
};

const AMOVIESETUP_MEDIATYPE kTypes[] = {{&MEDIATYPE_Video, &MEDIASUBTYPE_RGB24}};
const AMOVIESETUP_PIN kPins[] = {
    {u"Input", FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, kTypes},
    {u"Output", FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, kTypes},
};
// This merit keeps the graph builder from picking the filter by itself, so it enters a graph only
// when created by its CLSID.
const AMOVIESETUP_FILTER kFilter = {&CLSID_GrabberDecoder, u"Decoder", MERIT_DO_NOT_USE, 2, kPins};

}  // namespace

CFactoryTemplate g_Templates[] = {{u"Decoder", &CLSID_GrabberDecoder, CFakeDecoder::CreateInstance, nullptr, &kFilter}};
// Must equal the number of entries in g_Templates, since the base classes walk the table by this
// count.
int g_cTemplates = 1;

STDAPI DllRegisterServer() { return AMovieDllRegisterServer2(TRUE); }
STDAPI DllUnregisterServer() { return AMovieDllRegisterServer2(FALSE); }
// The settings calls so far, as "first=0,second=1,...".
extern "C" __declspec(dllexport) const char* FakeDecoderCalls() {
    static std::string copy;
    std::lock_guard<std::mutex> guard(g_lock);
    // The caller gets a pointer into this copy, so later Record calls do not disturb it; the next
    // call of this function may.
    copy = g_calls;
    return copy.c_str();
}
