// The host's side of the control's tests.
#include "test_host.h"

#include <random>

#include "testing/temp_dir.h"
#include "user/test_hooks.h"
#include "win32/windows.h"
#include "win32/text.h"

namespace transctl_test {

// Drives the control the way an automation host would: objects come from CoCreateInstance by class
// id, and members are reached through IDispatch::Invoke with DISPPARAMS built by hand. Put, Get
// and Call wrap Invoke; ParameterText goes through Get, and Transition through Call. Registration
// has to succeed first, or the creating functions find no class and return null. The two Test
// classes are the objects a host hands over, answering from their own fields, and the time host
// counts what it is asked.
bool RegisterModules() {
    return testing_support::RegisterModule("KvEditTrans.ocx") && testing_support::RegisterModule("KvSkinCom.dll");
}

// Null means that creation failed, that the control has no IPersistStreamInit, or that InitNew
// failed. With initNew false the control comes back before any InitNew.
com::ComPtr<IDispatch> CreateControl(bool initNew) {
    com::ComPtr<IDispatch> control;
    if (FAILED(CoCreateInstance(CLSID_KvEditTrans, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                reinterpret_cast<void**>(&control))))
        return nullptr;
    if (initNew) {
        com::ComPtr<IPersistStreamInit> persist;
        control->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&persist));
        if (!persist || FAILED(persist->InitNew())) return nullptr;
    }
    return control;
}

// The HRESULT is dropped, so a failure shows only as a null pointer.
com::ComPtr<ISkinHost> CreateSkinHost() {
    com::ComPtr<ISkinHost> host;
    CoCreateInstance(CLSID_KvSkinHost, nullptr, CLSCTX_INPROC_SERVER, IID_ISkinHost, reinterpret_cast<void**>(&host));
    return host;
}

DISPID IdOf(IDispatch* control, const char* name) {
    std::u16string wide = win32::Utf8ToWide(name);
    LPOLESTR names[1] = {wide.data()};
    DISPID id = DISPID_UNKNOWN;
    return SUCCEEDED(control->GetIDsOfNames(IID_NULL, names, 1, 0, &id)) ? id : DISPID_UNKNOWN;
}

HRESULT Put(IDispatch* control, DISPID id, const VARIANT& value, EXCEPINFO* info) {
    VARIANT copy = value;
    // A property put must name its single argument DISPID_PROPERTYPUT. The copy is shallow, so the
    // caller still owns the value.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{&copy, &named, 1, 1};
    EXCEPINFO scratch{};
    HRESULT hr =
        control->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, info ? info : &scratch, nullptr);
    // With its own info, the caller frees the strings. The zeroed scratch is fine here, since
    // SysFreeString accepts null.
    if (!info) {
        SysFreeString(scratch.bstrDescription);
        SysFreeString(scratch.bstrSource);
    }
    return hr;
}

VARIANT Get(IDispatch* control, DISPID id, HRESULT* hr) {
    VARIANT out;
    VariantInit(&out);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    HRESULT r = control->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &out, nullptr, nullptr);
    if (hr) *hr = r;
    return out;
}

HRESULT Call(IDispatch* control, DISPID id, std::vector<VARIANT> args, VARIANT* result) {
    // DISPPARAMS holds arguments last first: a, b, c go in as c, b, a. These are bitwise copies
    // that share strings with args.
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    if (result) VariantInit(result);
    HRESULT hr = control->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, result, nullptr, nullptr);
    // Only args is cleared, as clearing reversed too would free each string twice. Callers hand
    // over their arguments and must not clear them again.
    for (VARIANT& v : args) VariantClear(&v);
    return hr;
}

LONG Transition(IDispatch* control, const BITMAPINFOHEADER* header, const BYTE* from, const BYTE* to, BYTE* dest,
                double curSec) {
    VARIANT result;
    HRESULT hr = Call(control, dispidTransition,
                      {I8(reinterpret_cast<LONGLONG>(header)), I8(reinterpret_cast<LONGLONG>(from)),
                       I8(reinterpret_cast<LONGLONG>(to)), I8(reinterpret_cast<LONGLONG>(dest)), R8(curSec)},
                      &result);
    // -1 covers both a failed call and a result that is not a VT_I4.
    return SUCCEEDED(hr) && result.vt == VT_I4 ? result.lVal : -1;
}

std::string ParameterText(IDispatch* control) {
    VARIANT v = Get(control, dispidParameter);
    std::string text = v.vt == VT_BSTR ? com::Utf8FromBstr(v.bstrVal) : std::string();
    VariantClear(&v);
    return text;
}

BITMAPINFOHEADER Header(LONG width, LONG height) {
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = 24;
    h.biCompression = BI_RGB;
    return h;
}

std::vector<BYTE> Noise(LONG width, LONG height, unsigned seed) {
    std::mt19937 gen(seed);
    // Rows are packed without padding, so they match the 4-byte aligned rows of a 24-bit DIB only
    // when the width is a multiple of 4.
    std::vector<BYTE> bytes(static_cast<size_t>(width) * height * 3);
    for (BYTE& b : bytes) b = static_cast<BYTE>(gen());
    return bytes;
}

// Only IUnknown is answered, and refused or null queries are counted too.
STDMETHODIMP TestTimeHost::QueryInterface(REFIID riid, void** ppv) {
    ++queries;
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown) {
        *ppv = static_cast<IUnknown*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP TestTimeHost::GetTime(double* seconds) {
    ++getTimeCalls;
    *seconds = time;
    return S_OK;
}

STDMETHODIMP TestTimeHost::SetTime(double seconds) {
    ++setTimeCalls;
    time = seconds;
    return S_OK;
}

STDMETHODIMP TestTimeHost::GetTimeRange(double* minSeconds, double* maxSeconds) {
    ++rangeCalls;
    // The failing call is still counted and leaves both outputs untouched.
    if (failRange) return E_FAIL;
    *minSeconds = minTime;
    *maxSeconds = maxTime;
    return S_OK;
}

STDMETHODIMP TestTimeHost::ParameterChanged() {
    ++changedCalls;
    return S_OK;
}

STDMETHODIMP TestPageSite::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IPropertyPageSite) {
        *ppv = static_cast<IPropertyPageSite*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP TestPageSite::GetLocaleID(LCID* lcid) {
    *lcid = 1033;
    return S_OK;
}

STDMETHODIMP TestPageSite::GetPageContainer(IUnknown** ppUnk) {
    if (!ppUnk) return E_POINTER;
    *ppUnk = container_.Get();
    // A site made with a null container reports E_NOTIMPL; otherwise the caller gets a reference
    // of its own.
    if (!*ppUnk) return E_NOTIMPL;
    (*ppUnk)->AddRef();
    return S_OK;
}

void Grab(HWND window, const char* name) { UserSaveGrabForPeople(window, (std::string(name) + ".bmp").c_str()); }

std::string SkinText(IUnknown* skin, const char16_t* element) {
    com::ComPtr<ISkinHostState> state;
    // "?" tells a missing skin host apart from an element with empty text.
    if (!skin || FAILED(skin->QueryInterface(IID_ISkinHostState, reinterpret_cast<void**>(&state)))) return "?";
    BSTR text = nullptr;
    state->GetElementText(element, &text);
    return com::TakeUtf8(text);
}

}  // namespace transctl_test
