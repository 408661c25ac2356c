// COleControl's properties: the exchanges with a stream, a property bag and the
// defaults, the PX_ functions, and IPersistStreamInit / IPersistPropertyBag.
//
// A control's stream holds its version (a DWORD) and then each exchanged
// property in exchange order: its VARTYPE (a WORD) and its value (little-endian
// integers and IEEE numbers; texts as a DWORD byte count and UTF-8 bytes).
#include <cstring>
#include <string>

#include "mfc/afxctl.h"
#include "win32/text.h"

namespace {

// Texts longer than this are not a control's property.
constexpr DWORD kMaxTextBytes = 1u << 20;

// Gives the bytes a value takes both in memory and in a stream. VT_BOOL counts 4 because the C++
// side holds a BOOL, not the 2-byte VARIANT_BOOL. VT_BSTR and unlisted types give 0, so text needs
// its own path in the callers.
size_t ValueSize(VARTYPE vt) {
    switch (vt) {
        case VT_I2:
            return 2;
        case VT_I4:
        case VT_BOOL:
        case VT_R4:
            return 4;
        case VT_R8:
            return 8;
        default:
            return 0;
    }
}

// A null default leaves the property as it was, which is how the PX_Long without a default
// behaves. Text must go through CString's assignment, because a byte copy would bypass the
// string's own handling of its buffer.
void CopyDefault(VARTYPE vt, void* pv, const void* pvDefault) {
    if (!pvDefault) return;
    if (vt == VT_BSTR) *static_cast<CString*>(pv) = *static_cast<const CString*>(pvDefault);
    else std::memcpy(pv, pvDefault, ValueSize(vt));
}

// An exchange with no storage behind it: a property handed to it simply receives its default.
// m_bLoading is set so that a DoPropExchange that asks for the direction takes its loading path.
class ResetPropExchange : public CPropExchange {
public:
    ResetPropExchange() { m_bLoading = TRUE; }
    BOOL ExchangeVersion(DWORD& dwVersionLoaded, DWORD dwVersionDefault, BOOL) override {
        // The version asked for counts as the version loaded, so code that branches on the version
        // treats a reset control as current.
        dwVersionLoaded = m_dwVersion = dwVersionDefault;
        return TRUE;
    }
    BOOL ExchangeProp(LPCSTR, VARTYPE vtProp, void* pvProp, const void* pvDefault) override {
        CopyDefault(vtProp, pvProp, pvDefault);
        return TRUE;
    }
};

// Ignores property names: only the order and the type tags tie a value to its property, so saving
// and loading must exchange the same properties in the same order. m_failed stays set once a
// transfer fails, and the owner asks Failed() after the whole exchange, because DoPropExchange
// returns nothing. The stream pointer is held without a reference and must outlive this object.
class StreamPropExchange : public CPropExchange {
public:
    StreamPropExchange(IStream* stream, BOOL loading) : m_stream(stream) { m_bLoading = loading; }
    BOOL Failed() const { return m_failed; }

    BOOL ExchangeVersion(DWORD& dwVersionLoaded, DWORD dwVersionDefault, BOOL) override {
        if (!m_bLoading) {
            m_dwVersion = dwVersionDefault;
            return Write(&dwVersionDefault, 4);
        }
        DWORD v = 0;
        // A short read has set m_failed by now, so the properties that follow take their defaults
        // too. An empty stream therefore loads as all defaults and still reports a failure.
        if (!Read(&v, 4)) v = dwVersionDefault;
        dwVersionLoaded = m_dwVersion = v;
        return !m_failed;
    }

    BOOL ExchangeProp(LPCSTR, VARTYPE vt, void* pv, const void* pvDefault) override {
        if (!m_bLoading) {
            // The tag goes first, so a SHORT of 5 becomes 02 00 05 00. The text "abc" becomes 08
            // 00, then 03 00 00 00, then its three bytes, with no terminating null.
            WORD tag = vt;
            if (!Write(&tag, 2)) return FALSE;
            if (vt != VT_BSTR) return Write(pv, ValueSize(vt));
            CString& text = *static_cast<CString*>(pv);
            DWORD bytes = static_cast<DWORD>(text.GetLength());
            return Write(&bytes, 4) && Write(static_cast<LPCSTR>(text), bytes);
        }
        // After the first value that does not read, every later one takes its default.
        WORD tag = 0;
        // m_failed is tested first so that nothing more is read once the position in the stream
        // can no longer be trusted. A tag of another type means that the stream was written with a
        // different order or type, and it ends the loading as well.
        if (m_failed || !Read(&tag, 2) || tag != vt) return Fail(vt, pv, pvDefault);
        if (vt != VT_BSTR) {
            size_t n = ValueSize(vt);
            // The value is read here first, so a short read never leaves a half-written property.
            // Eight bytes hold the widest type of ValueSize, and a size of 0 is refused before any
            // read.
            unsigned char buffer[8];
            if (!n || !Read(buffer, n)) return Fail(vt, pv, pvDefault);
            std::memcpy(pv, buffer, n);
            return TRUE;
        }
        DWORD bytes = 0;
        // The limit is checked before the allocation, so a damaged count cannot ask for up to 4
        // GB.
        if (!Read(&bytes, 4) || bytes > kMaxTextBytes) return Fail(vt, pv, pvDefault);
        std::string text(bytes, '\0');
        if (bytes && !Read(text.data(), bytes)) return Fail(vt, pv, pvDefault);
        *static_cast<CString*>(pv) = text.c_str();
        return TRUE;
    }

private:
    // Marks the whole exchange as failed but still gives this property a defined value where it
    // has a default.
    BOOL Fail(VARTYPE vt, void* pv, const void* pvDefault) {
        m_failed = TRUE;
        CopyDefault(vt, pv, pvDefault);
        return FALSE;
    }
    BOOL Read(void* pv, size_t n) {
        ULONG got = 0;
        // A stream may report success and yet deliver fewer bytes at its end, so the count is
        // compared as well.
        if (FAILED(m_stream->Read(pv, static_cast<ULONG>(n), &got)) || got != n) {
            m_failed = TRUE;
            return FALSE;
        }
        return TRUE;
    }
    BOOL Write(const void* pv, size_t n) {
        ULONG put = 0;
        if (FAILED(m_stream->Write(pv, static_cast<ULONG>(n), &put)) || put != n) {
            m_failed = TRUE;
            return FALSE;
        }
        return TRUE;
    }

    IStream* m_stream;
    BOOL m_failed = FALSE;
};

// Finds values by name, so order does not matter here, and one missing property does not affect
// the next. The bag and the log are borrowed pointers that must outlive the exchange.
class BagPropExchange : public CPropExchange {
public:
    BagPropExchange(IPropertyBag* bag, IErrorLog* log, BOOL loading) : m_bag(bag), m_log(log) { m_bLoading = loading; }

    BOOL ExchangeVersion(DWORD& dwVersionLoaded, DWORD dwVersionDefault, BOOL) override {
        LONG v = static_cast<LONG>(dwVersionDefault);
        LONG def = v;
        // The version travels as an ordinary LONG property. When loading, v is also the default,
        // so a bag without "_Version" yields dwVersionDefault.
        BOOL ok = ExchangeProp("_Version", VT_I4, &v, &def);
        if (m_bLoading) dwVersionLoaded = m_dwVersion = static_cast<DWORD>(v);
        return ok;
    }

    BOOL ExchangeProp(LPCSTR name, VARTYPE vt, void* pv, const void* pvDefault) override {
        std::u16string wide = win32::Utf8ToWide(name);
        VARIANT v;
        VariantInit(&v);
        if (!m_bLoading) {
            Store(vt, pv, &v);
            HRESULT hr = m_bag->Write(wide.c_str(), &v);
            VariantClear(&v);
            return SUCCEEDED(hr);
        }
        // The type is set before the call to tell the bag what is wanted. The bag may still answer
        // in another type, such as the text "12" for a LONG, and VariantChangeType then turns it
        // into 12.
        v.vt = vt;
        HRESULT hr = m_bag->Read(wide.c_str(), &v, m_log);
        VARIANT typed;
        VariantInit(&typed);
        if (SUCCEEDED(hr)) hr = VariantChangeType(&typed, &v, 0, vt);
        // The converted value is a separate copy, so the bag's answer can be freed here for both
        // outcomes.
        VariantClear(&v);
        if (FAILED(hr)) {
            CopyDefault(vt, pv, pvDefault);
            return FALSE;
        }
        Fetch(typed, vt, pv);
        VariantClear(&typed);
        return TRUE;
    }

private:
    // Builds the VARIANT that the bag is given. A BOOL of 1 becomes VARIANT_TRUE, which is -1, and
    // a text becomes a new BSTR that ExchangeProp frees with VariantClear after the write.
    static void Store(VARTYPE vt, const void* pv, VARIANT* v) {
        v->vt = vt;
        switch (vt) {
            case VT_I2:
                v->iVal = *static_cast<const SHORT*>(pv);
                break;
            case VT_I4:
                v->lVal = *static_cast<const LONG*>(pv);
                break;
            case VT_BOOL:
                v->boolVal = *static_cast<const BOOL*>(pv) ? VARIANT_TRUE : VARIANT_FALSE;
                break;
            case VT_R4:
                v->fltVal = *static_cast<const float*>(pv);
                break;
            case VT_R8:
                v->dblVal = *static_cast<const double*>(pv);
                break;
            case VT_BSTR:
                v->bstrVal = com::BstrFromUtf8(*static_cast<const CString*>(pv));
                break;
            default:
                v->vt = VT_EMPTY;
                break;
        }
    }
    // Expects v to hold type vt already, since it reads the union member that vt names without
    // checking v.vt. Text is copied into the CString, so the caller can clear v afterwards.
    static void Fetch(const VARIANT& v, VARTYPE vt, void* pv) {
        switch (vt) {
            case VT_I2:
                *static_cast<SHORT*>(pv) = v.iVal;
                break;
            case VT_I4:
                *static_cast<LONG*>(pv) = v.lVal;
                break;
            case VT_BOOL:
                *static_cast<BOOL*>(pv) = v.boolVal != 0;
                break;
            case VT_R4:
                *static_cast<float*>(pv) = v.fltVal;
                break;
            case VT_R8:
                *static_cast<double*>(pv) = v.dblVal;
                break;
            case VT_BSTR:
                *static_cast<CString*>(pv) = com::Utf8FromBstr(v.bstrVal).c_str();
                break;
            default:
                break;
        }
    }

    IPropertyBag* m_bag;
    IErrorLog* m_log;
};

}  // namespace

// In the PX_ functions the VARTYPE must match the C++ type behind the pointers, because
// ExchangeProp casts its void pointers by that tag alone.
BOOL PX_Short(CPropExchange* pPX, LPCSTR pszPropName, SHORT& sValue, SHORT sDefault) {
    return pPX->ExchangeProp(pszPropName, VT_I2, &sValue, &sDefault);
}
// With no default to fall back on, lValue keeps its present value when nothing can be loaded.
BOOL PX_Long(CPropExchange* pPX, LPCSTR pszPropName, LONG& lValue) {
    return pPX->ExchangeProp(pszPropName, VT_I4, &lValue, nullptr);
}
BOOL PX_Long(CPropExchange* pPX, LPCSTR pszPropName, LONG& lValue, LONG lDefault) {
    return pPX->ExchangeProp(pszPropName, VT_I4, &lValue, &lDefault);
}
BOOL PX_Bool(CPropExchange* pPX, LPCSTR pszPropName, BOOL& bValue, BOOL bDefault) {
    return pPX->ExchangeProp(pszPropName, VT_BOOL, &bValue, &bDefault);
}
BOOL PX_Float(CPropExchange* pPX, LPCSTR pszPropName, float& floatValue, float floatDefault) {
    return pPX->ExchangeProp(pszPropName, VT_R4, &floatValue, &floatDefault);
}
BOOL PX_Double(CPropExchange* pPX, LPCSTR pszPropName, double& doubleValue, double doubleDefault) {
    return pPX->ExchangeProp(pszPropName, VT_R8, &doubleValue, &doubleDefault);
}
BOOL PX_String(CPropExchange* pPX, LPCSTR pszPropName, CString& strValue, const CString& strDefault) {
    return pPX->ExchangeProp(pszPropName, VT_BSTR, &strValue, &strDefault);
}

// Has to run before the properties are exchanged, because the version stands at the front of a
// stream. When saving to a stream or a bag, m_dwVersionLoaded is left unchanged.
void COleControl::ExchangeVersion(CPropExchange* pPX, DWORD dwVersionDefault, BOOL bConvert) {
    pPX->ExchangeVersion(m_dwVersionLoaded, dwVersionDefault, bConvert);
}

void COleControl::DoPropExchange(CPropExchange* pPX) {
    // The size of 100 by 50 pixels at 96 per inch, in hundredths of a millimetre with 2540 to the
    // inch. Integer division gives 2645 and 1322.
    const LONG cx = 100 * 2540 / 96, cy = 50 * 2540 / 96;
    PX_Long(pPX, "_ExtentX", m_cxExtent, cx);
    PX_Long(pPX, "_ExtentY", m_cyExtent, cy);
}

// Runs the same DoPropExchange as loading does, so the defaults are written down only once, in the
// PX_ calls.
void COleControl::OnResetState() {
    ResetPropExchange px;
    DoPropExchange(&px);
}

HRESULT COleControl::SaveToStream(IStream* pStm) {
    StreamPropExchange px(pStm, FALSE);
    DoPropExchange(&px);
    return px.Failed() ? STG_E_WRITEFAULT : S_OK;
}

HRESULT COleControl::LoadFromStream(IStream* pStm) {
    StreamPropExchange px(pStm, TRUE);
    // After a failure the properties read before the break keep their loaded values and the later
    // ones have their defaults, so the control is changed even when an error is returned.
    DoPropExchange(&px);
    return px.Failed() ? STG_E_READFAULT : S_OK;
}

// ---- IPersistStreamInit ----

IMPLEMENT_PART_IUNKNOWN(COleControl, PersistStreamInit)

STDMETHODIMP COleControl::XPersistStreamInit::GetClassID(CLSID* pClassID) {
    METHOD_PROLOGUE_EX(COleControl, PersistStreamInit)
    if (!pClassID) return E_POINTER;
    return pThis->GetClassID(pClassID);
}

STDMETHODIMP COleControl::XPersistStreamInit::IsDirty() {
    METHOD_PROLOGUE_EX(COleControl, PersistStreamInit)
    return pThis->m_bModified ? S_OK : S_FALSE;
}

STDMETHODIMP COleControl::XPersistStreamInit::Load(IStream* pStm) {
    METHOD_PROLOGUE_EX(COleControl, PersistStreamInit)
    if (!pStm) return E_POINTER;
    HRESULT hr = pThis->LoadFromStream(pStm);
    pThis->m_bModified = FALSE;
    return hr;
}

STDMETHODIMP COleControl::XPersistStreamInit::Save(IStream* pStm, BOOL fClearDirty) {
    METHOD_PROLOGUE_EX(COleControl, PersistStreamInit)
    if (!pStm) return E_POINTER;
    HRESULT hr = pThis->SaveToStream(pStm);
    // A failed save must leave the control dirty, or its changes would count as stored.
    if (SUCCEEDED(hr) && fClearDirty) pThis->m_bModified = FALSE;
    return hr;
}

// Finds the size by saving to a temporary memory stream, so the answer is exact for the present
// values but grows when a text property does.
STDMETHODIMP COleControl::XPersistStreamInit::GetSizeMax(ULARGE_INTEGER* pCbSize) {
    METHOD_PROLOGUE_EX(COleControl, PersistStreamInit)
    if (!pCbSize) return E_POINTER;
    com::ComPtr<IStream> stream;
    HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, &stream);
    if (SUCCEEDED(hr)) hr = pThis->SaveToStream(stream);
    if (FAILED(hr)) return hr;
    STATSTG stat{};
    // STATFLAG_NONAME keeps Stat from allocating a name that would have to be freed here.
    hr = stream->Stat(&stat, STATFLAG_NONAME);
    if (SUCCEEDED(hr)) pCbSize->QuadPart = stat.cbSize.QuadPart;
    return hr;
}

STDMETHODIMP COleControl::XPersistStreamInit::InitNew() {
    METHOD_PROLOGUE_EX(COleControl, PersistStreamInit)
    pThis->OnResetState();
    // Cleared after the reset, so that changes made while setting defaults do not make a new
    // control dirty.
    pThis->m_bModified = FALSE;
    return S_OK;
}

// ---- IPersistPropertyBag ----

IMPLEMENT_PART_IUNKNOWN(COleControl, PersistPropertyBag)

STDMETHODIMP COleControl::XPersistPropertyBag::GetClassID(CLSID* pClassID) {
    METHOD_PROLOGUE_EX(COleControl, PersistPropertyBag)
    if (!pClassID) return E_POINTER;
    return pThis->GetClassID(pClassID);
}

STDMETHODIMP COleControl::XPersistPropertyBag::InitNew() {
    METHOD_PROLOGUE_EX(COleControl, PersistPropertyBag)
    pThis->OnResetState();
    pThis->m_bModified = FALSE;
    return S_OK;
}

STDMETHODIMP COleControl::XPersistPropertyBag::Load(IPropertyBag* pPropBag, IErrorLog* pErrorLog) {
    METHOD_PROLOGUE_EX(COleControl, PersistPropertyBag)
    if (!pPropBag) return E_POINTER;
    BagPropExchange px(pPropBag, pErrorLog, TRUE);
    pThis->DoPropExchange(&px);
    pThis->m_bModified = FALSE;
    // A property missing from the bag is no error here, since it has already taken its default.
    return S_OK;
}

STDMETHODIMP COleControl::XPersistPropertyBag::Save(IPropertyBag* pPropBag, BOOL fClearDirty, BOOL) {
    METHOD_PROLOGUE_EX(COleControl, PersistPropertyBag)
    if (!pPropBag) return E_POINTER;
    BagPropExchange px(pPropBag, nullptr, FALSE);
    pThis->DoPropExchange(&px);
    if (fClearDirty) pThis->m_bModified = FALSE;
    return S_OK;
}
