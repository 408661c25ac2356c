// IDispatch answered from a dispatch map, and the dispatch exception.
#include <strings.h>

#include <vector>

#include "mfc/afxdisp.h"
#include "win32/text.h"

// Answers IDispatch calls from a class's dispatch map and the maps of its bases. Names become ids
// in DispatchGetIDsOfNames; DispatchInvoke then finds the entry for an id, converts the arguments
// to the declared types and calls the entry's function. A COleDispatchException thrown on the way
// carries the error details to the catch in DispatchInvoke, which copies them into the caller's
// EXCEPINFO and deletes the exception.
IMPLEMENT_DYNAMIC(COleDispatchException, CException)

COleDispatchException::COleDispatchException(LPCSTR lpszDescription, UINT nHelpID, WORD wCode)
    : m_wCode(wCode), m_scError(wCode ? 0 : DISP_E_EXCEPTION), m_dwHelpContext(nHelpID) {
    if (lpszDescription) m_strDescription = lpszDescription;
}

// The help context is stored even when the result is FALSE for lack of a buffer or a description.
// Longer texts are cut to fit nMaxError, including the terminating null.
BOOL COleDispatchException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const {
    if (pnHelpContext) *pnHelpContext = m_dwHelpContext;
    if (!lpszError || !nMaxError || m_strDescription.IsEmpty()) return FALSE;
    lstrcpyn(lpszError, m_strDescription, static_cast<int>(nMaxError));
    return TRUE;
}

void AfxThrowOleDispatchException(WORD wCode, LPCSTR lpszDescription, UINT nHelpID) {
    // Thrown as a pointer to a heap object, so whoever catches it must call Delete.
    throw new COleDispatchException(lpszDescription, nHelpID, wCode);
}

void AfxThrowOleDispatchScode(SCODE sc, LPCSTR lpszDescription) {
    // The wCode of 0 matters: FillException reports the scode only when there is no wCode.
    auto* e = new COleDispatchException(lpszDescription, 0, 0);
    e->m_scError = sc;
    throw e;
}

namespace mfc::detail {

namespace {

// Ignores case, as Automation names do, and a null on either side matches nothing.
bool SameName(LPCOLESTR wide, LPCSTR name) {
    return wide && name && strcasecmp(win32::WideToUtf8(wide).c_str(), name) == 0;
}

// Splits the entry's names at spaces, so "Row Column" gives two names at positions 0 and 1.
// Repeated spaces add no empty names, which would shift the positions.
std::vector<std::string> ParamNames(const AFX_DISPMAP_ENTRY& e) {
    std::vector<std::string> names;
    std::string current;
    for (const char* p = e.lpszParamNames ? e.lpszParamNames : ""; *p; ++p) {
        if (*p == ' ') {
            if (!current.empty()) names.push_back(current);
            current.clear();
        } else {
            current += *p;
        }
    }
    if (!current.empty()) names.push_back(current);
    return names;
}

const AFX_DISPMAP_ENTRY* FindByName(const AFX_DISPMAP* map, LPCOLESTR name) {
    // Goes from the class's own map to its bases, so a member of the derived class hides a base
    // member of the same name.
    for (; map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr)
        for (const AFX_DISPMAP_ENTRY* e = map->lpEntries; e && e->lpszName; ++e)
            if (SameName(name, e->lpszName)) return e;
    return nullptr;
}

// Reads one argument as the declared type; VT_BYREF arguments are read through.
HRESULT Coerce(const VARIANT& in, VARTYPE vt, VARIANT* out) {
    VariantInit(out);
    const VARIANT* source = &in;
    // Script callers often pass a variable as a reference to a VARIANT, so that one level is
    // followed first.
    if (in.vt == (VT_BYREF | VT_VARIANT) && in.pvarVal) source = in.pvarVal;
    if (vt == VT_VARIANT) return VariantCopy(out, source);
    return VariantChangeType(out, source, 0, vt);
}

void FillException(COleDispatchException* e, EXCEPINFO* info) {
    if (!info) return;
    *info = EXCEPINFO{};
    info->wCode = e->m_wCode;
    // An EXCEPINFO carries either a wCode or an scode, so the scode is 0 whenever a wCode is
    // given.
    info->scode = e->m_wCode ? 0 : e->m_scError;
    info->dwHelpContext = e->m_dwHelpContext;
    if (!e->m_strDescription.IsEmpty()) info->bstrDescription = com::BstrFromUtf8(e->m_strDescription);
    if (!e->m_strSource.IsEmpty()) info->bstrSource = com::BstrFromUtf8(e->m_strSource);
}

}  // namespace

// Searches derived maps first, like FindByName, so an id reused in a derived class answers for the
// derived member.
const AFX_DISPMAP_ENTRY* FindDispatchEntry(const AFX_DISPMAP* map, DISPID id) {
    for (; map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr)
        for (const AFX_DISPMAP_ENTRY* e = map->lpEntries; e && e->lpszName; ++e)
            if (e->lDispID == id) return e;
    return nullptr;
}

HRESULT DispatchGetIDsOfNames(const AFX_DISPMAP* map, LPOLESTR* rgszNames, UINT cNames, DISPID* rgDispId) {
    if (!rgszNames || !rgDispId) return E_POINTER;
    if (cNames == 0) return S_OK;
    // Set beforehand so that names which are not found, and all names when the member itself is
    // unknown, come back as DISPID_UNKNOWN.
    for (UINT i = 0; i < cNames; ++i) rgDispId[i] = DISPID_UNKNOWN;
    const AFX_DISPMAP_ENTRY* e = FindByName(map, rgszNames[0]);
    if (!e) return DISP_E_UNKNOWNNAME;
    rgDispId[0] = e->lDispID;
    HRESULT hr = S_OK;
    std::vector<std::string> params = ParamNames(*e);
    for (UINT i = 1; i < cNames; ++i) {
        // A parameter's id is its position in the declaration, the same number that DispatchInvoke
        // expects in rgdispidNamedArgs. An unknown name does not stop the loop, so the other ids
        // are still filled in.
        for (size_t p = 0; p < params.size(); ++p)
            if (SameName(rgszNames[i], params[p].c_str())) rgDispId[i] = static_cast<DISPID>(p);
        if (rgDispId[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

HRESULT DispatchInvoke(CCmdTarget* target, const AFX_DISPMAP* map, DISPID id, WORD wFlags, DISPPARAMS* params,
                       VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) {
    const AFX_DISPMAP_ENTRY* e = FindDispatchEntry(map, id);
    if (!e) return DISP_E_MEMBERNOTFOUND;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    if (!params) params = &none;
    if (params->cArgs && !params->rgvarg) return E_INVALIDARG;
    if (params->cNamedArgs > params->cArgs) return E_INVALIDARG;

    VARIANT scratch;
    VariantInit(&scratch);
    // The called function always gets a place for its value; without a caller's VARIANT it goes to
    // scratch, which is cleared at the end. The caller's VARIANT is initialized, not cleared, as
    // it may hold garbage on entry.
    VARIANT* out = result ? result : &scratch;
    if (result) VariantInit(result);

    std::vector<VARIANT> args;
    auto clearArgs = [&args] {
        for (VARIANT& v : args) VariantClear(&v);
    };
    try {
        if (e->wFlags & afxDispProperty) {
            if (wFlags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
                if (params->cArgs != 1) return DISP_E_BADPARAMCOUNT;
                // The new value may come unnamed, but if it is named, the name has to be
                // DISPID_PROPERTYPUT.
                if (params->cNamedArgs && params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
                    return DISP_E_PARAMNOTFOUND;
                if (!e->pfnSet) return DISP_E_MEMBERNOTFOUND;
                args.resize(1);
                if (FAILED(Coerce(params->rgvarg[0], e->vt, &args[0]))) {
                    if (argErr) *argErr = 0;
                    return DISP_E_TYPEMISMATCH;
                }
                e->pfnSet(target, args[0]);
                clearArgs();
                return S_OK;
            }
            // A read may also come flagged as a method call, because some callers cannot tell a
            // property from a method without arguments.
            if (!(wFlags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD))) return DISP_E_MEMBERNOTFOUND;
            if (params->cArgs != 0) return DISP_E_BADPARAMCOUNT;
            e->pfnGet(target, out, e->vt);
        } else {
            if (!(wFlags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET))) return DISP_E_MEMBERNOTFOUND;
            UINT count = static_cast<UINT>(std::char_traits<char>::length(e->lpszParams));
            if (params->cArgs != count) return DISP_E_BADPARAMCOUNT;
            // rgvarg holds the named arguments first, then the positional ones last to first.
            std::vector<int> source(count, -1);
            for (UINT n = 0; n < params->cNamedArgs; ++n) {
                DISPID pos = params->rgdispidNamedArgs[n];
                // Refuses a position outside the parameter list and one named twice.
                if (pos < 0 || static_cast<UINT>(pos) >= count || source[pos] >= 0) return DISP_E_PARAMNOTFOUND;
                source[pos] = static_cast<int>(n);
            }
            UINT positional = params->cArgs - params->cNamedArgs;
            // With three parameters and one argument named 2, source[2] is 0, and the positional
            // ones give source[0] = 2 and source[1] = 1. As the counts are equal and no slot is
            // filled twice, every slot has an argument after this loop.
            for (UINT p = 0; p < positional; ++p) {
                if (source[p] >= 0) return DISP_E_PARAMNOTFOUND;
                source[p] = static_cast<int>(params->cArgs - 1 - p);
            }
            args.resize(count);
            // All slots are made empty first, so that clearArgs can run over the whole vector when
            // a conversion fails halfway.
            for (UINT p = 0; p < count; ++p) VariantInit(&args[p]);
            for (UINT p = 0; p < count; ++p) {
                VARTYPE vt = static_cast<BYTE>(e->lpszParams[p]);
                if (FAILED(Coerce(params->rgvarg[source[p]], vt, &args[p]))) {
                    // The caller is told the index within its own rgvarg, not the position in the
                    // declaration.
                    if (argErr) *argErr = static_cast<UINT>(source[p]);
                    clearArgs();
                    return DISP_E_TYPEMISMATCH;
                }
            }
            e->pfnCall(target, args.data(), out, e->vt);
            clearArgs();
        }
    } catch (COleDispatchException* ex) {
        clearArgs();
        // A call that threw returns no value, so anything already stored in the result is dropped.
        // This catch stands before the one for CException, which would otherwise take these
        // exceptions and lose their details.
        VariantClear(out);
        FillException(ex, excepInfo);
        ex->Delete();
        return DISP_E_EXCEPTION;
    } catch (CException* ex) {
        clearArgs();
        VariantClear(out);
        if (excepInfo) {
            *excepInfo = EXCEPINFO{};
            excepInfo->scode = E_FAIL;
        }
        ex->Delete();
        return DISP_E_EXCEPTION;
    }
    VariantClear(&scratch);
    return S_OK;
}

}  // namespace mfc::detail
