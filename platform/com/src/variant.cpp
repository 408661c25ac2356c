// VARIANT: initialise, clear, copy and convert among the scalar types and BSTR.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include "com/com.h"
#include "win32/text.h"

// Overwrites the variant without releasing what it held, so it suits fresh memory or a variant
// whose content has been released. VariantClear calls it last for that reason.
extern "C" void VariantInit(VARIANTARG* pvarg) {
    if (!pvarg) return;
    pvarg->vt = VT_EMPTY;
    pvarg->wReserved1 = pvarg->wReserved2 = pvarg->wReserved3 = 0;
    pvarg->llVal = 0;
}

extern "C" HRESULT VariantClear(VARIANTARG* pvarg) {
    if (!pvarg) return E_INVALIDARG;
    // A by-reference variant points at storage owned elsewhere, so its tag is reset without
    // freeing the target.
    if (!(pvarg->vt & VT_BYREF)) {
        switch (pvarg->vt) {
            case VT_BSTR:
                SysFreeString(pvarg->bstrVal);
                break;
            case VT_UNKNOWN:
            case VT_DISPATCH:
                if (pvarg->punkVal) pvarg->punkVal->Release();
                break;
            default:
                break;
        }
    }
    VariantInit(pvarg);
    return S_OK;
}

// The copy is completed in a local before the destination is touched, so a failed string
// allocation leaves the destination with its old value.
extern "C" HRESULT VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc) {
    if (!pvargDest || !pvargSrc) return E_INVALIDARG;
    if (pvargDest == pvargSrc) return S_OK;
    VARIANT copy = *pvargSrc;
    if (!(copy.vt & VT_BYREF)) {
        if (copy.vt == VT_BSTR && copy.bstrVal) {
            // Copying by byte length keeps embedded null characters and an odd last byte, which a
            // copy that stops at the terminator would lose.
            copy.bstrVal =
                SysAllocStringByteLen(reinterpret_cast<LPCSTR>(pvargSrc->bstrVal), SysStringByteLen(pvargSrc->bstrVal));
            if (!copy.bstrVal) return E_OUTOFMEMORY;
        } else if ((copy.vt == VT_UNKNOWN || copy.vt == VT_DISPATCH) && copy.punkVal) {
            copy.punkVal->AddRef();
        }
    }
    VariantClear(pvargDest);
    *pvargDest = copy;
    return S_OK;
}

namespace {

enum class Kind { Signed, Unsigned, Real, Bool, Text, Empty, Other };

// Widened form of a scalar, valid in one field according to kind: i for Signed and Bool, u for
// Unsigned, r for Real. Empty leaves i at 0, which the real and boolean targets in
// VariantChangeType rely on.
struct Value {
    Kind kind = Kind::Other;
    long long i = 0;
    unsigned long long u = 0;
    double r = 0;
};

// Matches the whole tag, so a value flagged VT_BYREF stays Kind::Other and VariantChangeType
// rejects it with DISP_E_TYPEMISMATCH.
Value Read(const VARIANT& v) {
    Value out;
    switch (v.vt) {
        case VT_EMPTY:
            out.kind = Kind::Empty;
            break;
        case VT_I1:
            out.kind = Kind::Signed;
            out.i = v.cVal;
            break;
        case VT_I2:
            out.kind = Kind::Signed;
            out.i = v.iVal;
            break;
        case VT_I4:
        case VT_ERROR:
            out.kind = Kind::Signed;
            out.i = v.lVal;
            break;
        case VT_INT:
            out.kind = Kind::Signed;
            out.i = v.intVal;
            break;
        case VT_I8:
            out.kind = Kind::Signed;
            out.i = v.llVal;
            break;
        case VT_UI1:
            out.kind = Kind::Unsigned;
            out.u = v.bVal;
            break;
        case VT_UI2:
            out.kind = Kind::Unsigned;
            out.u = v.uiVal;
            break;
        case VT_UI4:
            out.kind = Kind::Unsigned;
            out.u = v.ulVal;
            break;
        case VT_UINT:
            out.kind = Kind::Unsigned;
            out.u = v.uintVal;
            break;
        case VT_UI8:
            out.kind = Kind::Unsigned;
            out.u = v.ullVal;
            break;
        case VT_R4:
            out.kind = Kind::Real;
            out.r = v.fltVal;
            break;
        case VT_R8:
            out.kind = Kind::Real;
            out.r = v.dblVal;
            break;
        case VT_BOOL:
            out.kind = Kind::Bool;
            // A nonzero boolVal of whatever value becomes -1, the numeric value of VARIANT_TRUE,
            // so True converts to -1 in VT_I4 rather than 1.
            out.i = v.boolVal ? -1 : 0;
            break;
        case VT_BSTR:
            out.kind = Kind::Text;
            break;
        default:
            break;
    }
    return out;
}

// Parses a BSTR as a number, the way a user would type one: optional sign, digits,
// optional fraction; surrounding blanks allowed. "True"/"False" are accepted for bool.
HRESULT ParseText(BSTR text, VARTYPE target, Value* out) {
    std::string s = win32::WideToUtf8(text ? text : u"");
    size_t b = s.find_first_not_of(" \t");
    size_t e = s.find_last_not_of(" \t");
    // Blank text has no first character to keep, and substr would throw on npos. For " -7 " b is 1
    // and e is 2, so two characters remain.
    s = (b == std::string::npos) ? std::string() : s.substr(b, e - b + 1);
    // The words count just for a boolean target. Other text falls through to the number parser, so
    // "0" still gives False, and "True" to VT_I4 is a type mismatch.
    if (target == VT_BOOL) {
        if (s == "True" || s == "true" || s == "#TRUE#") {
            out->kind = Kind::Bool;
            out->i = -1;
            return S_OK;
        }
        if (s == "False" || s == "false" || s == "#FALSE#") {
            out->kind = Kind::Bool;
            out->i = 0;
            return S_OK;
        }
    }
    if (s.empty()) return DISP_E_TYPEMISMATCH;
    const char* begin = s.c_str();
    char* end = nullptr;
    // The strto functions set errno on failure and leave it alone on success, so a stale ERANGE
    // would look like an overflow.
    errno = 0;
    // Text without a point or exponent takes the integer route, which keeps 64-bit values exact; a
    // double cannot hold every whole number above 2^53.
    if (s.find_first_of(".eE") == std::string::npos) {
        // Negative text needs the signed parser, because strtoull accepts "-1" and wraps it to
        // 18446744073709551615.
        if (s[0] == '-') {
            long long v = std::strtoll(begin, &end, 10);
            if (*end) return DISP_E_TYPEMISMATCH;
            if (errno == ERANGE) return DISP_E_OVERFLOW;
            out->kind = Kind::Signed;
            out->i = v;
        } else {
            unsigned long long v = std::strtoull(begin, &end, 10);
            // Leftover characters are tested before the range, so "12abc" stops at the a and is a
            // type mismatch, as is an overlong number followed by letters.
            if (*end) return DISP_E_TYPEMISMATCH;
            if (errno == ERANGE) return DISP_E_OVERFLOW;
            out->kind = Kind::Unsigned;
            out->u = v;
        }
        return S_OK;
    }
    double v = std::strtod(begin, &end);
    if (*end) return DISP_E_TYPEMISMATCH;
    if (errno == ERANGE) return DISP_E_OVERFLOW;
    out->kind = Kind::Real;
    out->r = v;
    return S_OK;
}

// Range check and store of an integer target.
template <class T>
HRESULT StoreInteger(const Value& v, T* dest) {
    using L = std::numeric_limits<T>;
    // The destination is written on success alone. VariantChangeType has already parsed Text and
    // turned away Other, so the default branch is a guard for kinds that carry no number.
    switch (v.kind) {
        case Kind::Empty:
            *dest = 0;
            return S_OK;
        case Kind::Signed:
        case Kind::Bool:
            if constexpr (L::is_signed) {
                if (v.i < static_cast<long long>(L::min()) || v.i > static_cast<long long>(L::max()))
                    return DISP_E_OVERFLOW;
            } else {
                // Negatives are refused before the cast, since -1 turned into unsigned long long
                // would equal the maximum of a 64-bit target and pass.
                if (v.i < 0 || static_cast<unsigned long long>(v.i) > static_cast<unsigned long long>(L::max()))
                    return DISP_E_OVERFLOW;
            }
            *dest = static_cast<T>(v.i);
            return S_OK;
        case Kind::Unsigned:
            if (v.u > static_cast<unsigned long long>(L::max())) return DISP_E_OVERFLOW;
            *dest = static_cast<T>(v.u);
            return S_OK;
        case Kind::Real: {
            // Banker's rounding, as automation rounds.
            double r = std::nearbyint(v.r);
            // The range applies to the rounded value: in the default rounding mode 255.4 becomes
            // 255 and fits VT_UI1, while 255.5 becomes 256 and overflows. The negated form also
            // rejects NaN, whose comparisons are false.
            if (!(r >= static_cast<double>(L::min()) && r <= static_cast<double>(L::max()))) return DISP_E_OVERFLOW;
            *dest = static_cast<T>(r);
            return S_OK;
        }
        default:
            return DISP_E_TYPEMISMATCH;
    }
}

std::u16string FormatNumber(const Value& v, VARTYPE sourceType, USHORT flags) {
    char buf[64];
    switch (v.kind) {
        case Kind::Signed:
            std::snprintf(buf, sizeof buf, "%lld", v.i);
            break;
        case Kind::Unsigned:
            std::snprintf(buf, sizeof buf, "%llu", v.u);
            break;
        case Kind::Real:
            // A float carries about seven significant digits. A VT_R4 of 0.1 prints as 0.1 here,
            // where 15 digits would show 0.100000001490116.
            std::snprintf(buf, sizeof buf, sourceType == VT_R4 ? "%.7g" : "%.15g", v.r);
            break;
        case Kind::Bool:
            // Booleans read as numbers unless the caller asks for words.
            if (flags & VARIANT_ALPHABOOL) std::snprintf(buf, sizeof buf, "%s", v.i ? "True" : "False");
            else std::snprintf(buf, sizeof buf, "%lld", v.i);
            break;
        default:
            buf[0] = 0;
            break;
    }
    return win32::Utf8ToWide(buf);
}

}  // namespace

// Works through a local result and clears the destination last, so source and destination may be
// the same variant and a failed conversion leaves both unchanged.
extern "C" HRESULT VariantChangeType(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, USHORT wFlags, VARTYPE vt) {
    if (!pvargDest || !pvarSrc) return E_INVALIDARG;
    if (pvarSrc->vt == vt) return VariantCopy(pvargDest, pvarSrc);

    VARIANT result;
    VariantInit(&result);
    result.vt = vt;
    Value value = Read(*pvarSrc);
    if (value.kind == Kind::Other) return DISP_E_TYPEMISMATCH;

    HRESULT hr = S_OK;
    if (value.kind == Kind::Text && vt != VT_BSTR) {
        hr = ParseText(pvarSrc->bstrVal, vt, &value);
        if (FAILED(hr)) return hr;
    }
    switch (vt) {
        case VT_EMPTY:
            break;
        case VT_I1:
            hr = StoreInteger(value, &result.cVal);
            break;
        case VT_I2:
            hr = StoreInteger(value, &result.iVal);
            break;
        case VT_I4:
            hr = StoreInteger(value, &result.lVal);
            break;
        case VT_INT:
            hr = StoreInteger(value, &result.intVal);
            break;
        case VT_I8:
            hr = StoreInteger(value, &result.llVal);
            break;
        case VT_UI1:
            hr = StoreInteger(value, &result.bVal);
            break;
        case VT_UI2:
            hr = StoreInteger(value, &result.uiVal);
            break;
        case VT_UI4:
            hr = StoreInteger(value, &result.ulVal);
            break;
        case VT_UINT:
            hr = StoreInteger(value, &result.uintVal);
            break;
        case VT_UI8:
            hr = StoreInteger(value, &result.ullVal);
            break;
        case VT_R4:
        case VT_R8: {
            double r = value.kind == Kind::Real       ? value.r
                       : value.kind == Kind::Unsigned ? static_cast<double>(value.u)
                                                      : static_cast<double>(value.i);
            if (vt == VT_R4) {
                // Converting a double beyond the float range is undefined in C++, so the size is
                // tested first. Infinity is refused here too.
                if (std::fabs(r) > std::numeric_limits<float>::max()) return DISP_E_OVERFLOW;
                result.fltVal = static_cast<float>(r);
            } else {
                result.dblVal = r;
            }
            break;
        }
        case VT_BOOL: {
            // Tests the unrounded value: 0.4 gives True, although it would be stored as 0 in an
            // integer target.
            bool nonzero = value.kind == Kind::Real       ? value.r != 0
                           : value.kind == Kind::Unsigned ? value.u != 0
                                                          : value.i != 0;
            result.boolVal = nonzero ? VARIANT_TRUE : VARIANT_FALSE;
            break;
        }
        case VT_BSTR: {
            std::u16string text =
                value.kind == Kind::Empty ? std::u16string() : FormatNumber(value, pvarSrc->vt, wFlags);
            result.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
            if (!result.bstrVal) return E_OUTOFMEMORY;
            break;
        }
        default:
            return DISP_E_BADVARTYPE;
    }
    if (FAILED(hr)) return hr;
    // When source and destination are the same, this frees the source text, so it has to follow
    // the last use of pvarSrc.
    VariantClear(pvargDest);
    *pvargDest = result;
    return S_OK;
}
