// A still filter that never has its picture ready, registered in the Still Capture's
// place: it counts the busy questions and draws a fixed colour on request.
#include <atomic>

#include "dshow/dllentry.h"
#include "stillcap/stillcap.h"
#include "user/wingdi.h"
#include "user/winuser.h"

namespace {

// Takes the place of the still capture filter in a graph, accepts its video and claims to be busy
// for ever. The two counters belong to the module, so the exported functions can report them
// without access to the filter object. They are atomic because filter calls and the test's reads
// need not share a thread.
std::atomic<int> g_busyCalls{0};
std::atomic<int> g_stillCalls{0};

class CBusyPin : public CBaseInputPin {
public:
    CBusyPin(CBaseFilter* filter, CCritSec* lock, HRESULT* phr)
        : CBaseInputPin(TEXT("Busy input"), filter, lock, phr, u"Input") {}
    // Only RGB24 video is taken, so other formats have to be converted before they reach this pin.
    HRESULT CheckMediaType(const CMediaType* pmt) override {
        return *pmt->Type() == MEDIATYPE_Video && *pmt->Subtype() == MEDIASUBTYPE_RGB24 ? S_OK
                                                                                        : VFW_E_TYPE_NOT_ACCEPTED;
    }
    // Samples are accepted and dropped, which keeps the stream running although no picture is ever
    // made from it.
    STDMETHODIMP Receive(IMediaSample*) override { return S_OK; }
};

class CBusyStill : public CBaseFilter, public IStillCapture {
public:
    explicit CBusyStill(LPUNKNOWN outer, HRESULT* phr)
        : CBaseFilter(TEXT("Busy still"), outer, &m_lock, CLSID_KVStillCap, phr), m_pin(this, &m_lock, phr) {}
    static CUnknown* CreateInstance(LPUNKNOWN outer, HRESULT* phr) { return new CBusyStill(outer, phr); }
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        // IStillCapture is not known to the base class, so it has to be answered before falling
        // back to it.
        if (IsEqualIID(riid, IID_IStillCapture)) return GetInterface(static_cast<IStillCapture*>(this), ppv);
        return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
    }
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? &m_pin : nullptr; }
    // Succeeds even though IsBusy never reports ready. The bitmap has the requested size and the
    // screen's format, with nothing painted into it here, and the caller has to delete it.
    STDMETHODIMP GetStill(HBITMAP* bitmap, int width, int height) override {
        ++g_stillCalls;
        HDC screen = GetDC(nullptr);
        *bitmap = CreateCompatibleBitmap(screen, width, height);
        ReleaseDC(nullptr, screen);
        return S_OK;
    }
    STDMETHODIMP IsBusy() override {
        ++g_busyCalls;
        // S_FALSE is a success code, so callers must compare with S_OK to tell busy from ready.
        return S_FALSE;
    }

private:
    // Declared before m_pin, which is given its address, so the lock is built first and destroyed
    // last.
    CCritSec m_lock;
    CBusyPin m_pin;
};

const AMOVIESETUP_MEDIATYPE kTypes[] = {{&MEDIATYPE_Video, &MEDIASUBTYPE_RGB24}};
const AMOVIESETUP_PIN kPins[] = {{u"Input", TRUE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, kTypes}};
// The CLSID is that of the real still filter, so registering this module is enough to redirect
// whoever creates it.
const AMOVIESETUP_FILTER kFilter = {&CLSID_KVStillCap, u"Still Capture", MERIT_DO_NOT_USE, 1, kPins};

}  // namespace

CFactoryTemplate g_Templates[] = {{u"Still Capture", &CLSID_KVStillCap, CBusyStill::CreateInstance, nullptr, &kFilter}};
int g_cTemplates = 1;

STDAPI DllRegisterServer() { return AMovieDllRegisterServer2(TRUE); }
STDAPI DllUnregisterServer() { return AMovieDllRegisterServer2(FALSE); }
// What the test reads back: the IsBusy and GetStill calls so far.
extern "C" __declspec(dllexport) int FakeStillBusyCalls() { return g_busyCalls; }
extern "C" __declspec(dllexport) int FakeStillGetCalls() { return g_stillCalls; }
