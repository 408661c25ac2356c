// COleDispatchDriver: calls into another object's IDispatch with C++ values.
#include <vector>

#include "mfc/afxdisp.h"
#include "win32/text.h"

namespace {

// Takes one C++ argument of a VTS_ type off the list into a VARIANT.
bool ReadArgument(VARTYPE vt, va_list* args, VARIANT* v) {
    // The list comes in by pointer, so that each va_arg moves the caller's list on to the next
    // argument.
    VariantInit(v);
    v->vt = vt;
    switch (vt) {
        case VT_I2:
            // Passing through an ellipsis turns a short into an int, and a float into a double, so
            // those are the types to take off the list.
            v->iVal = static_cast<SHORT>(va_arg(*args, int));
            return true;
        case VT_I4:
            v->lVal = va_arg(*args, LONG);
            return true;
        case VT_I8:
            v->llVal = va_arg(*args, LONGLONG);
            return true;
        case VT_R4:
            v->fltVal = static_cast<FLOAT>(va_arg(*args, double));
            return true;
        case VT_R8:
            v->dblVal = va_arg(*args, double);
            return true;
        case VT_BOOL:
            v->boolVal = va_arg(*args, int) ? VARIANT_TRUE : VARIANT_FALSE;
            return true;
        case VT_BSTR:
            // Makes a new BSTR from the caller's UTF-8 text, which InvokeHelperV frees when it
            // clears its arguments.
            v->bstrVal = com::BstrFromUtf8(va_arg(*args, const char*));
            return true;
        case VT_UNKNOWN:
            v->punkVal = va_arg(*args, IUnknown*);
            // The VariantClear after the call releases one reference, so one is added here and the
            // caller keeps its own.
            if (v->punkVal) v->punkVal->AddRef();
            return true;
        case VT_DISPATCH:
            v->pdispVal = va_arg(*args, IDispatch*);
            if (v->pdispVal) v->pdispVal->AddRef();
            return true;
        case VT_VARIANT:
            return SUCCEEDED(VariantCopy(v, va_arg(*args, const VARIANT*)));
        default:
            v->vt = VT_EMPTY;
            return false;
    }
}

// Stores a result VARIANT of type vt at pv as the C++ type of that VARTYPE.
HRESULT StoreResult(VARIANT& result, VARTYPE vt, void* pv) {
    if (vt == VT_EMPTY || !pv) return S_OK;
    // VariantCopy clears its destination first, so the caller's VARIANT must be initialized before
    // the call.
    if (vt == VT_VARIANT) return VariantCopy(static_cast<VARIANT*>(pv), &result);
    VARIANT typed;
    VariantInit(&typed);
    HRESULT hr = VariantChangeType(&typed, &result, 0, vt);
    if (FAILED(hr)) return hr;
    switch (vt) {
        case VT_I2:
            *static_cast<SHORT*>(pv) = typed.iVal;
            break;
        case VT_I4:
            *static_cast<LONG*>(pv) = typed.lVal;
            break;
        case VT_I8:
            *static_cast<LONGLONG*>(pv) = typed.llVal;
            break;
        case VT_R4:
            *static_cast<FLOAT*>(pv) = typed.fltVal;
            break;
        case VT_R8:
            *static_cast<DOUBLE*>(pv) = typed.dblVal;
            break;
        case VT_BOOL:
            *static_cast<BOOL*>(pv) = typed.boolVal != 0;
            break;
        case VT_BSTR:
            *static_cast<CString*>(pv) = com::Utf8FromBstr(typed.bstrVal).c_str();
            break;
        case VT_UNKNOWN:
            *static_cast<IUnknown**>(pv) = typed.punkVal;
            typed.vt = VT_EMPTY;  // the reference goes to the caller
            break;
        case VT_DISPATCH:
            *static_cast<IDispatch**>(pv) = typed.pdispVal;
            // Emptied for the same reason as above: VariantClear would release the reference just
            // handed over.
            typed.vt = VT_EMPTY;
            break;
        default:
            hr = DISP_E_BADVARTYPE;
            break;
    }
    VariantClear(&typed);
    return hr;
}

}  // namespace

COleDispatchDriver::COleDispatchDriver(LPDISPATCH lpDispatch, BOOL bAutoRelease)
    : m_lpDispatch(lpDispatch), m_bAutoRelease(bAutoRelease) {}

BOOL COleDispatchDriver::CreateDispatch(REFCLSID clsid, HRESULT* pError, DWORD dwClsContext) {
    // The old object goes first, so a failed creation leaves the driver empty and not on its
    // former object.
    ReleaseDispatch();
    LPDISPATCH dispatch = nullptr;
    HRESULT hr = CoCreateInstance(clsid, nullptr, dwClsContext, IID_IDispatch, reinterpret_cast<void**>(&dispatch));
    if (pError) *pError = hr;
    if (FAILED(hr)) return FALSE;
    AttachDispatch(dispatch, TRUE);
    return TRUE;
}

void COleDispatchDriver::AttachDispatch(LPDISPATCH lpDispatch, BOOL bAutoRelease) {
    // Runs before the members change, because m_bAutoRelease still has to describe the old object.
    // The new pointer gets no AddRef, so bAutoRelease TRUE hands over the caller's reference.
    ReleaseDispatch();
    m_lpDispatch = lpDispatch;
    m_bAutoRelease = bAutoRelease;
}

// Gives up the pointer without releasing it, whatever m_bAutoRelease says, so its reference is the
// caller's concern from here on.
LPDISPATCH COleDispatchDriver::DetachDispatch() {
    LPDISPATCH d = m_lpDispatch;
    m_lpDispatch = nullptr;
    return d;
}

void COleDispatchDriver::ReleaseDispatch() {
    if (m_lpDispatch && m_bAutoRelease) m_lpDispatch->Release();
    m_lpDispatch = nullptr;
}

// DISPID_UNKNOWN stands for every failure: no object attached, a null name, or a name the object
// does not know.
DISPID COleDispatchDriver::GetIDOfName(LPCSTR lpszName) const {
    if (!m_lpDispatch || !lpszName) return DISPID_UNKNOWN;
    std::u16string wide = win32::Utf8ToWide(lpszName);
    LPOLESTR names[1] = {wide.data()};
    DISPID id = DISPID_UNKNOWN;
    if (FAILED(m_lpDispatch->GetIDsOfNames(IID_NULL, names, 1, 0, &id))) return DISPID_UNKNOWN;
    return id;
}

// Packs the C++ arguments into VARIANTs by the type bytes in pbParamInfo, invokes the member and
// converts its answer to vtRet. A null pbParamInfo means no arguments.
HRESULT COleDispatchDriver::InvokeHelperV(DISPID dwDispID, WORD wFlags, VARTYPE vtRet, void* pvRet, LPCSTR pbParamInfo,
                                          va_list argList) {
    if (!m_lpDispatch) return E_POINTER;
    size_t count = pbParamInfo ? std::char_traits<char>::length(pbParamInfo) : 0;
    // The dispatch parameters run last to first.
    std::vector<VARIANT> args(count);
    HRESULT hr = S_OK;
    va_list list;
    // Works on a copy, so the caller's list keeps its position and the caller still ends it.
    va_copy(list, argList);
    // With three arguments the first lands in args[2] and the last in args[0].
    for (size_t i = 0; i < count; ++i) {
        if (!ReadArgument(static_cast<BYTE>(pbParamInfo[i]), &list, &args[count - 1 - i])) hr = DISP_E_BADVARTYPE;
    }
    va_end(list);
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{args.empty() ? nullptr : args.data(), nullptr, static_cast<UINT>(count), 0};
    if (wFlags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        // Automation requires the new value of a property to be a named argument with this id.
        // Only its address is stored, so named has to live until Invoke returns.
        params.rgdispidNamedArgs = &named;
        params.cNamedArgs = 1;
    }
    VARIANT result;
    VariantInit(&result);
    EXCEPINFO info{};
    UINT argErr = 0;
    if (SUCCEEDED(hr))
        hr = m_lpDispatch->Invoke(dwDispID, IID_NULL, 0, wFlags, &params, vtRet == VT_EMPTY ? nullptr : &result, &info,
                                  &argErr);
    if (hr == DISP_E_EXCEPTION) {
        // An object may put off filling in the details, so this has to run before scode and the
        // strings are read.
        if (info.pfnDeferredFillIn) info.pfnDeferredFillIn(&info);
        // Gives the caller the object's own error code. When only a wCode was set,
        // DISP_E_EXCEPTION remains.
        if (info.scode) hr = info.scode;
        // The strings belong to the caller of Invoke, and freeing a null one does nothing.
        SysFreeString(info.bstrSource);
        SysFreeString(info.bstrDescription);
        SysFreeString(info.bstrHelpFile);
    }
    if (SUCCEEDED(hr)) hr = StoreResult(result, vtRet, pvRet);
    // Comes after StoreResult, which has made its own copy or taken its own reference, so the
    // answer and the arguments are cleared on success and failure alike.
    VariantClear(&result);
    for (VARIANT& v : args) VariantClear(&v);
    return hr;
}

HRESULT COleDispatchDriver::InvokeHelper(DISPID dwDispID, WORD wFlags, VARTYPE vtRet, void* pvRet, LPCSTR pbParamInfo,
                                         ...) {
    va_list args;
    va_start(args, pbParamInfo);
    HRESULT hr = InvokeHelperV(dwDispID, wFlags, vtRet, pvRet, pbParamInfo, args);
    va_end(args);
    return hr;
}

HRESULT COleDispatchDriver::GetProperty(DISPID dwDispID, VARTYPE vtProp, void* pvProp) const {
    // InvokeHelper is not const, but a property read leaves the driver's own members unchanged.
    return const_cast<COleDispatchDriver*>(this)->InvokeHelper(dwDispID, DISPATCH_PROPERTYGET, vtProp, pvProp, nullptr);
}

HRESULT COleDispatchDriver::SetProperty(DISPID dwDispID, VARTYPE vtProp, ...) {
    va_list args;
    va_start(args, vtProp);
    // A list of one type byte with its terminating null, so the value travels the same way as a
    // method's single argument.
    char info[2] = {static_cast<char>(vtProp), 0};
    HRESULT hr = InvokeHelperV(dwDispID, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, info, args);
    va_end(args);
    return hr;
}
