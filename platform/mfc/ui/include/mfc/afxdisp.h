#pragma once
// Automation in MFC's terms: dispatch maps (a class's properties and methods as a
// constant table that IDispatch is answered from), the dispatch exception,
// COleDispatchDriver (calling another object's IDispatch), COleObjectFactory (the
// class factories of a module, with their registry entries) and the type-library
// helpers of a module.
#include <cstdarg>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "com/com.h"
#include "mfc/afxwin.h"
#include "mfc/modulestate.h"

// ---- dispatch maps ----

// Parameter type strings: one byte per parameter, its VARTYPE.
#define VTS_NONE ""
#define VTS_I2 "\x02"
#define VTS_I4 "\x03"
#define VTS_R4 "\x04"
#define VTS_R8 "\x05"
#define VTS_BSTR "\x08"
#define VTS_DISPATCH "\x09"
#define VTS_BOOL "\x0B"
#define VTS_VARIANT "\x0C"
#define VTS_UNKNOWN "\x0D"
#define VTS_I8 "\x14"

#define DISPID_ABOUTBOX (-552)

// Controls' errors (facility 10).
#define CUSTOM_CTL_SCODE(n) static_cast<HRESULT>(0x800A0000L | (n))
#define CTL_E_SETNOTSUPPORTED CUSTOM_CTL_SCODE(383)
#define CTL_E_GETNOTSUPPORTED CUSTOM_CTL_SCODE(394)

enum AFX_DISPMAP_FLAGS : WORD { afxDispProperty = 1, afxDispMethod = 2 };

// Thunks: they call the member with arguments already of the entry's VARTYPEs.
typedef void (*AFX_DISP_GET)(CCmdTarget* target, VARIANT* result, VARTYPE vt);
typedef void (*AFX_DISP_SET)(CCmdTarget* target, const VARIANT& value);
typedef void (*AFX_DISP_CALL)(CCmdTarget* target, const VARIANT* args, VARIANT* result, VARTYPE vtResult);

struct AFX_DISPMAP_ENTRY {
    LPCSTR lpszName;
    DISPID lDispID;
    WORD wFlags;            // afxDispProperty or afxDispMethod
    VARTYPE vt;             // the property's type, or the method's result (VT_EMPTY: none)
    LPCSTR lpszParams;      // VTS_ string of the method's parameters
    LPCSTR lpszParamNames;  // the parameters' names, separated by blanks
    AFX_DISP_GET pfnGet;
    AFX_DISP_SET pfnSet;  // NULL: the property cannot be set
    AFX_DISP_CALL pfnCall;
};

struct AFX_DISPMAP {
    const AFX_DISPMAP* (*pfnGetBaseMap)();
    const AFX_DISPMAP_ENTRY* lpEntries;
};

namespace mfc::detail {

template <class>
struct DispMember;
template <class C, class R, class... A>
struct DispMember<R (C::*)(A...)> {
    using Class = C;
    using Result = R;
    using Args = std::tuple<std::decay_t<A>...>;
    static constexpr size_t kArgs = sizeof...(A);
};

// A VARIANT of the declared type seen as the member's parameter type.
template <class T>
struct DispArg {
    explicit DispArg(const VARIANT& value) : v(value) {}
    const VARIANT& v;
    // A text parameter's UTF-8 form; it lives as long as the call's arguments.
    mutable std::string text;
    T get() const {
        if constexpr (std::is_same_v<T, VARIANT> || std::is_same_v<T, const VARIANT*>) {
            if constexpr (std::is_same_v<T, VARIANT>) return v;
            else return &v;
        } else if constexpr (std::is_floating_point_v<T>) {
            return static_cast<T>(v.vt == VT_R4 ? v.fltVal : v.dblVal);
        } else if constexpr (std::is_integral_v<T>) {
            switch (v.vt) {
                case VT_BOOL:
                    return static_cast<T>(v.boolVal != 0);
                case VT_I2:
                    return static_cast<T>(v.iVal);
                case VT_I8:
                    return static_cast<T>(v.llVal);
                default:
                    return static_cast<T>(v.lVal);
            }
        } else if constexpr (std::is_same_v<T, BSTR>) {
            return v.bstrVal;
        } else if constexpr (std::is_same_v<T, LPCSTR>) {
            text = com::Utf8FromBstr(v.bstrVal);
            return text.c_str();
        } else if constexpr (std::is_same_v<T, IDispatch*>) {
            return v.pdispVal;
        } else {
            static_assert(std::is_same_v<T, IUnknown*>, "a parameter type automation does not carry");
            return v.punkVal;
        }
    }
};

// Puts a member's result into a VARIANT of the declared type.
template <class T>
void DispResult(VARIANT* out, VARTYPE vt, T value) {
    out->vt = vt;
    if constexpr (std::is_same_v<T, VARIANT>) {
        *out = value;
    } else if constexpr (std::is_floating_point_v<T>) {
        if (vt == VT_R4) out->fltVal = static_cast<FLOAT>(value);
        else out->dblVal = static_cast<DOUBLE>(value);
    } else if constexpr (std::is_integral_v<T>) {
        switch (vt) {
            case VT_BOOL:
                out->boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
                break;
            case VT_I2:
                out->iVal = static_cast<SHORT>(value);
                break;
            case VT_I8:
                out->llVal = static_cast<LONGLONG>(value);
                break;
            default:
                out->lVal = static_cast<LONG>(value);
                break;
        }
    } else if constexpr (std::is_same_v<T, BSTR>) {
        out->bstrVal = value;
    } else if constexpr (std::is_same_v<T, IDispatch*>) {
        out->pdispVal = value;
    } else {
        static_assert(std::is_same_v<T, IUnknown*>, "a result type automation does not carry");
        out->punkVal = value;
    }
}

template <auto Fn>
void DispGetThunk(CCmdTarget* target, VARIANT* result, VARTYPE vt) {
    using M = DispMember<decltype(Fn)>;
    static_assert(M::kArgs == 0, "a property's get takes no arguments");
    DispResult(result, vt, (static_cast<typename M::Class*>(target)->*Fn)());
}

template <auto Fn>
void DispSetThunk(CCmdTarget* target, const VARIANT& value) {
    using M = DispMember<decltype(Fn)>;
    static_assert(M::kArgs <= 1, "a property's set takes the new value");
    auto* object = static_cast<typename M::Class*>(target);
    if constexpr (M::kArgs == 0) {
        // A setter that refuses every value (SetNotSupported) does not look at it.
        (void)value;
        (object->*Fn)();
    } else {
        (object->*Fn)(DispArg<std::tuple_element_t<0, typename M::Args>>(value).get());
    }
}

template <auto Fn>
void DispCallThunk(CCmdTarget* target, const VARIANT* args, VARIANT* result, VARTYPE vtResult) {
    using M = DispMember<decltype(Fn)>;
    auto* object = static_cast<typename M::Class*>(target);
    [&]<size_t... I>(std::index_sequence<I...>) {
        if constexpr (std::is_void_v<typename M::Result>) {
            (void)result;
            (void)vtResult;
            (object->*Fn)(DispArg<std::tuple_element_t<I, typename M::Args>>(args[I]).get()...);
        } else {
            DispResult(result, vtResult,
                       (object->*Fn)(DispArg<std::tuple_element_t<I, typename M::Args>>(args[I]).get()...));
        }
    }
    (std::make_index_sequence<M::kArgs>{});
}

template <auto Fn, size_t N>
constexpr AFX_DISP_CALL CheckedCall() {
    static_assert(DispMember<decltype(Fn)>::kArgs == N, "the VTS_ list and the member's parameters differ");
    return &DispCallThunk<Fn>;
}

// Answers IDispatch for a target from its dispatch map chain.
HRESULT DispatchGetIDsOfNames(const AFX_DISPMAP* map, LPOLESTR* rgszNames, UINT cNames, DISPID* rgDispId);
HRESULT DispatchInvoke(CCmdTarget* target, const AFX_DISPMAP* map, DISPID id, WORD wFlags, DISPPARAMS* params,
                       VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr);
// The entry of a dispatch id, looked for from the most derived map down.
const AFX_DISPMAP_ENTRY* FindDispatchEntry(const AFX_DISPMAP* map, DISPID id);

}  // namespace mfc::detail

#define DECLARE_DISPATCH_MAP()                      \
public:                                             \
    static const AFX_DISPMAP* GetThisDispatchMap(); \
    const AFX_DISPMAP* GetDispatchMap() const override;

#define BEGIN_DISPATCH_MAP(theClass, baseClass)                                          \
    const AFX_DISPMAP* theClass::GetDispatchMap() const { return GetThisDispatchMap(); } \
    const AFX_DISPMAP* theClass::GetThisDispatchMap() {                                  \
        typedef theClass ThisClass;                                                      \
        typedef baseClass TheBaseClass;                                                  \
        (void)sizeof(ThisClass*);                                                        \
        static const AFX_DISPMAP_ENTRY _dispatchEntries[] = {
#define END_DISPATCH_MAP()                                                                            \
    { nullptr, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr }                                 \
    }                                                                                                 \
    ;                                                                                                 \
    static const AFX_DISPMAP dispatchMap = {&TheBaseClass::GetThisDispatchMap, &_dispatchEntries[0]}; \
    return &dispatchMap;                                                                              \
    }

// A property read and written through two members: `R Get()` and `void Set(T)`.
#define DISP_PROPERTY_EX_ID(theClass, szExternalName, dispid, pfnGet, pfnSet, vtPropType) \
    {szExternalName,                                                                      \
     dispid,                                                                              \
     afxDispProperty,                                                                     \
     vtPropType,                                                                          \
     "",                                                                                  \
     "",                                                                                  \
     &mfc::detail::DispGetThunk<&theClass::pfnGet>,                                       \
     &mfc::detail::DispSetThunk<&theClass::pfnSet>,                                       \
     nullptr},
// A method with its result type, its parameters' VTS_ string and their names.
#define DISP_FUNCTION_ID_NAMED(theClass, szExternalName, dispid, pfnMember, vtRetVal, vtsParams, szParamNames) \
    {szExternalName, dispid,    afxDispMethod,                                                                 \
     vtRetVal,       vtsParams, szParamNames,                                                                  \
     nullptr,        nullptr,   mfc::detail::CheckedCall<&theClass::pfnMember, sizeof(vtsParams) - 1>()},
#define DISP_FUNCTION_ID(theClass, szExternalName, dispid, pfnMember, vtRetVal, vtsParams) \
    DISP_FUNCTION_ID_NAMED(theClass, szExternalName, dispid, pfnMember, vtRetVal, vtsParams, "")

// ---- the dispatch exception ----

class COleDispatchException : public CException {
    DECLARE_DYNAMIC(COleDispatchException)
public:
    COleDispatchException(LPCSTR lpszDescription, UINT nHelpID, WORD wCode);
    BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) const override;

    WORD m_wCode;
    SCODE m_scError;  // used when m_wCode is 0
    CString m_strDescription;
    CString m_strSource;
    DWORD m_dwHelpContext;
};

[[noreturn]] void AfxThrowOleDispatchException(WORD wCode, LPCSTR lpszDescription, UINT nHelpID = 0);
// Throws a dispatch exception carrying an SCODE, as controls report their errors.
[[noreturn]] void AfxThrowOleDispatchScode(SCODE sc, LPCSTR lpszDescription);

// ---- calling another object's IDispatch ----

class COleDispatchDriver {
public:
    COleDispatchDriver() = default;
    explicit COleDispatchDriver(LPDISPATCH lpDispatch, BOOL bAutoRelease = TRUE);
    ~COleDispatchDriver() { ReleaseDispatch(); }
    COleDispatchDriver(const COleDispatchDriver&) = delete;
    COleDispatchDriver& operator=(const COleDispatchDriver&) = delete;

    // Creates the object and takes its IDispatch; FALSE (with *pError set) on failure.
    BOOL CreateDispatch(REFCLSID clsid, HRESULT* pError = nullptr,
                        DWORD dwClsContext = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER);
    void AttachDispatch(LPDISPATCH lpDispatch, BOOL bAutoRelease = TRUE);
    LPDISPATCH DetachDispatch();
    void ReleaseDispatch();
    operator LPDISPATCH() const { return m_lpDispatch; }

    // The member's dispatch id through GetIDsOfNames, or DISPID_UNKNOWN.
    DISPID GetIDOfName(LPCSTR lpszName) const;
    // Calls member dwDispID; the arguments follow pbParamInfo's VTS_ types as
    // C++ values (VTS_I4 LONG, VTS_I8 LONGLONG, VTS_R8 double, VTS_BOOL BOOL,
    // VTS_BSTR const char*, VTS_UNKNOWN IUnknown*, VTS_DISPATCH IDispatch*). The result
    // of type vtRet is stored at pvRet (VT_BSTR as a CString, VT_EMPTY for none).
    // The HRESULT of the call (the exception's SCODE for DISP_E_EXCEPTION).
    HRESULT InvokeHelperV(DISPID dwDispID, WORD wFlags, VARTYPE vtRet, void* pvRet, LPCSTR pbParamInfo,
                          va_list argList);
    HRESULT InvokeHelper(DISPID dwDispID, WORD wFlags, VARTYPE vtRet, void* pvRet, LPCSTR pbParamInfo, ...);
    HRESULT GetProperty(DISPID dwDispID, VARTYPE vtProp, void* pvProp) const;
    HRESULT SetProperty(DISPID dwDispID, VARTYPE vtProp, ...);

    LPDISPATCH m_lpDispatch = nullptr;
    BOOL m_bAutoRelease = TRUE;
};

// ---- class factories ----

class COleObjectFactory : public CCmdTarget {
    DECLARE_DYNAMIC(COleObjectFactory)
public:
    // pModuleState: the module that serves the class (its factories are found,
    // registered and create objects in its state).
    COleObjectFactory(REFCLSID clsid, CRuntimeClass* pRuntimeClass, BOOL bMultiInstance, LPCSTR lpszProgID,
                      AFX_MODULE_STATE* pModuleState);
    ~COleObjectFactory() override;

    REFCLSID GetClassID() const { return m_clsid; }
    LPCSTR GetProgID() const { return m_lpszProgID; }
    // Writes (bRegister) or removes the class's registry entries.
    virtual BOOL UpdateRegistry(BOOL bRegister);
    // A new object of the class, its IUnknown with one reference, or NULL.
    virtual LPUNKNOWN CreateObjectUnknown();

    // Every factory of a module, through the module's exported entry points.
    static BOOL UpdateRegistryAll(AFX_MODULE_STATE* pModuleState, BOOL bRegister);
    static HRESULT GetClassObject(AFX_MODULE_STATE* pModuleState, REFCLSID rclsid, REFIID riid, LPVOID* ppv);
    // S_OK when none of the module's objects and class-factory locks is alive.
    static HRESULT CanUnloadNow(AFX_MODULE_STATE* pModuleState);

    AFX_MODULE_STATE* m_pModuleState;

protected:
    CLSID m_clsid;
    CRuntimeClass* m_pRuntimeClass;
    BOOL m_bMultiInstance;
    LPCSTR m_lpszProgID;
};

// Counts a live object of a module, so that it is not unloaded under it.
void AfxOleLockModule(AFX_MODULE_STATE* pModuleState);
void AfxOleUnlockModule(AFX_MODULE_STATE* pModuleState);

// The class factory of a control or page class; the class gives its registry entries.
#define DECLARE_OLECREATE_EX(class_name)                                                                  \
public:                                                                                                   \
    class class_name##Factory : public COleObjectFactory {                                                \
    public:                                                                                               \
        class_name##Factory(REFCLSID clsid, CRuntimeClass* pRuntimeClass, BOOL bMulti, LPCSTR lpszProgID, \
                            AFX_MODULE_STATE* pState)                                                     \
            : COleObjectFactory(clsid, pRuntimeClass, bMulti, lpszProgID, pState) {}                      \
        BOOL UpdateRegistry(BOOL bRegister) override;                                                     \
    };                                                                                                    \
    static class_name##Factory factory;                                                                   \
    static const GUID guid;                                                                               \
    virtual HRESULT GetClassID(LPCLSID pclsid);

#define IMPLEMENT_OLECREATE_EX(class_name, external_name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8)        \
    const GUID class_name::guid = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}};                            \
    class_name::class_name##Factory class_name::factory(class_name::guid, RUNTIME_CLASS(class_name), FALSE, \
                                                        external_name, AfxGetStaticModuleState());          \
    HRESULT class_name::GetClassID(LPCLSID pclsid) {                                                        \
        *pclsid = guid;                                                                                     \
        return S_OK;                                                                                        \
    }

// Threading models for AfxOleRegisterControlClass.
enum AFX_REG_FLAGS { afxRegDefault = 0, afxRegApartmentThreading = 1, afxRegFreeThreading = 2 };

// The entries of a control class: CLSID\{clsid} with the user type name (string
// nIDUserTypeName), InprocServer32 (the module's path and threading model),
// ProgID, Control, ToolboxBitmap32 ("path, nIDBitmap"), MiscStatus ("0" and
// 1 = dwMiscStatus in decimal), TypeLib and Version; and the ProgID key.
BOOL AfxOleRegisterControlClass(HINSTANCE hInstance, REFCLSID clsid, LPCSTR pszProgID, UINT idTypeName, UINT idBitmap,
                                int nRegFlags, DWORD dwMiscStatus, REFGUID tlid, WORD wVerMajor, WORD wVerMinor);
// The entries of a property page class: CLSID\{clsid} with its name and InprocServer32.
BOOL AfxOleRegisterPropertyPageClass(HINSTANCE hInstance, REFCLSID clsid, UINT idTypeName,
                                     int nRegFlags = afxRegApartmentThreading);
// Removes CLSID\{clsid} and, when given, the ProgID key.
BOOL AfxOleUnregisterClass(REFCLSID clsid, LPCSTR pszProgID);
// Registers the type library in the module's resource "TYPELIB" 1.
BOOL AfxOleRegisterTypeLib(HINSTANCE hInstance, REFGUID tlid, LPCSTR pszFileName = nullptr,
                           LPCSTR pszHelpDir = nullptr);
BOOL AfxOleUnregisterTypeLib(REFGUID tlid, WORD wVerMajor = 0, WORD wVerMinor = 0, LCID lcid = 0);

// A module's registered type libraries, loaded once per library and locale.
HRESULT AfxGetCachedTypeLib(AFX_MODULE_STATE* pModuleState, REFGUID tlid, WORD wVerMajor, WORD wVerMinor, LCID lcid,
                            LPTYPELIB* ppTypeLib);
