#pragma once
// VARIANTs of one value, for tests that call through IDispatch. Header-only: the test
// links the COM layer itself.
#include "com/com.h"

namespace testing_support {

inline VARIANT I4(LONG v) {
    VARIANT r;
    VariantInit(&r);
    r.vt = VT_I4;
    r.lVal = v;
    return r;
}

inline VARIANT I8(LONGLONG v) {
    VARIANT r;
    VariantInit(&r);
    r.vt = VT_I8;
    r.llVal = v;
    return r;
}

inline VARIANT R8(double v) {
    VARIANT r;
    VariantInit(&r);
    r.vt = VT_R8;
    r.dblVal = v;
    return r;
}

// A BSTR of UTF-8 text, which the caller clears.
inline VARIANT Text(const char* utf8) {
    VARIANT r;
    VariantInit(&r);
    r.vt = VT_BSTR;
    r.bstrVal = com::BstrFromUtf8(utf8);
    return r;
}

}  // namespace testing_support
