/*
 * Exercises the BSTR functions and then VARIANT conversion, copying and clearing. The conversion
 * test is a table: Make turns a row into a source variant, VariantChangeType converts it, and
 * Integer reads the result back for comparison with the row. The tests share no state. Ownership
 * is checked by comparing string pointers and by a stack object whose reference count can be read
 * after the variants are cleared.
 */
#include <gtest/gtest.h>
#include <cstring>
#include "com/com.h"

namespace {

TEST(Bstr, KeepsLengthPrefixAndTerminator) {
    BSTR s = SysAllocString(u"capture");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SysStringLen(s), 7u);
    EXPECT_EQ(SysStringByteLen(s), 14u);
    DWORD prefix;
    // The byte length lies in the four bytes before the first character; 7 characters of 2 bytes
    // give 14, and the terminator is not counted.
    std::memcpy(&prefix, reinterpret_cast<BYTE*>(s) - 4, 4);
    EXPECT_EQ(prefix, 14u);
    EXPECT_EQ(s[7], 0);
    SysFreeString(s);

    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);
}

TEST(Bstr, HoldsEmbeddedNulsAndOddByteLengths) {
    const OLECHAR text[] = {u'a', 0, u'b'};
    BSTR s = SysAllocStringLen(text, 3);
    EXPECT_EQ(SysStringLen(s), 3u);
    EXPECT_EQ(s[2], u'b');
    SysFreeString(s);

    BSTR bytes = SysAllocStringByteLen("abc", 3);
    EXPECT_EQ(SysStringByteLen(bytes), 3u);
    EXPECT_EQ(SysStringLen(bytes), 1u);
    EXPECT_EQ(reinterpret_cast<char*>(bytes)[3], 0);
    SysFreeString(bytes);

    BSTR blank = SysAllocStringLen(nullptr, 4);
    EXPECT_EQ(SysStringLen(blank), 4u);
    SysFreeString(blank);
}

TEST(Bstr, TakeUtf8ReadsTheWholeStringAndFreesIt) {
    EXPECT_EQ(com::TakeUtf8(nullptr), "");
    EXPECT_EQ(com::TakeUtf8(com::BstrFromUtf8("Grüße")), "Grüße");
    // TakeUtf8 frees this string, so the test must not. The expected text needs its explicit
    // length, or it would end at the embedded null.
    BSTR withNul = SysAllocStringLen(u"a\0b", 3);
    EXPECT_EQ(com::TakeUtf8(withNul), std::string("a\0b", 3));
}

TEST(Bstr, ReallocFromItsOwnCharacters) {
    BSTR s = SysAllocString(u"hello world");
    // The source lies inside the string being replaced: s + 6 is the w of world. Freeing the old
    // block before copying would read freed memory.
    ASSERT_TRUE(SysReAllocStringLen(&s, s + 6, 5));
    EXPECT_EQ(std::u16string(s), u"world");
    ASSERT_TRUE(SysReAllocString(&s, s));
    EXPECT_EQ(std::u16string(s), u"world");
    SysFreeString(s);
}

// One row of the conversion table. The text field is read for VT_BSTR sources, and result is
// compared when the conversion succeeds.
struct Conversion {
    VARTYPE from;
    LONGLONG value;  // integer source, or ignored for BSTR sources
    const char16_t* text;
    VARTYPE to;
    HRESULT expected;
    LONGLONG result;
};

// A VT_BSTR row allocates its string, so the caller has to pass the returned variant to
// VariantClear.
VARIANT Make(const Conversion& c) {
    VARIANT v;
    VariantInit(&v);
    v.vt = c.from;
    switch (c.from) {
        case VT_I4:
            v.lVal = static_cast<LONG>(c.value);
            break;
        case VT_UI4:
            v.ulVal = static_cast<ULONG>(c.value);
            break;
        case VT_BOOL:
            v.boolVal = c.value ? VARIANT_TRUE : VARIANT_FALSE;
            break;
        case VT_BSTR:
            v.bstrVal = SysAllocString(c.text);
            break;
        default:
            break;
    }
    return v;
}

LONGLONG Integer(const VARIANT& v) {
    switch (v.vt) {
        case VT_I4:
            return v.lVal;
        case VT_UI4:
            return v.ulVal;
        case VT_I2:
            return v.iVal;
        case VT_UI1:
            return v.bVal;
        case VT_BOOL:
            return v.boolVal;
        default:
            // Matches no expected result in the table, so an unhandled type fails the comparison.
            return 0x7777;
    }
}

TEST(Variant, ChangeTypeAmongTheTypesTheSuiteStores) {
    const Conversion cases[] = {
        {VT_BSTR, 0, u"42", VT_I4, S_OK, 42},
        {VT_BSTR, 0, u" -7 ", VT_I4, S_OK, -7},
        {VT_BSTR, 0, u"4294967295", VT_UI4, S_OK, 4294967295LL},
        {VT_BSTR, 0, u"4294967296", VT_UI4, DISP_E_OVERFLOW, 0},
        {VT_BSTR, 0, u"-1", VT_UI4, DISP_E_OVERFLOW, 0},
        {VT_BSTR, 0, u"12abc", VT_I4, DISP_E_TYPEMISMATCH, 0},
        {VT_BSTR, 0, u"", VT_I4, DISP_E_TYPEMISMATCH, 0},
        {VT_BSTR, 0, u"True", VT_BOOL, S_OK, VARIANT_TRUE},
        {VT_BSTR, 0, u"0", VT_BOOL, S_OK, VARIANT_FALSE},
        {VT_I4, -1, nullptr, VT_UI4, DISP_E_OVERFLOW, 0},
        {VT_I4, 300, nullptr, VT_UI1, DISP_E_OVERFLOW, 0},
        {VT_I4, 200, nullptr, VT_UI1, S_OK, 200},
        {VT_UI4, 0x80000000LL, nullptr, VT_I4, DISP_E_OVERFLOW, 0},
        {VT_UI4, 5, nullptr, VT_I4, S_OK, 5},
        {VT_I4, 3, nullptr, VT_BOOL, S_OK, VARIANT_TRUE},
        {VT_BOOL, 1, nullptr, VT_I4, S_OK, -1},
        {VT_EMPTY, 0, nullptr, VT_I4, S_OK, 0},
    };
    for (const Conversion& c : cases) {
        VARIANT src = Make(c);
        VARIANT dst;
        VariantInit(&dst);
        HRESULT hr = VariantChangeType(&dst, &src, 0, c.to);
        EXPECT_EQ(hr, c.expected) << "from " << c.from << " to " << c.to << " value " << c.value;
        if (SUCCEEDED(hr)) {
            EXPECT_EQ(dst.vt, c.to);
            EXPECT_EQ(Integer(dst), c.result) << "from " << c.from << " to " << c.to;
        } else {
            EXPECT_EQ(dst.vt, VT_EMPTY);
        }
        VariantClear(&src);
        VariantClear(&dst);
    }
}

TEST(Variant, NumbersToTextAndInPlace) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = -123;
    // Source and destination are the same variant, so the number must be read before the variant
    // is cleared and the text stored.
    ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_BSTR), S_OK);
    EXPECT_EQ(std::u16string(v.bstrVal), u"-123");
    ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_I4), S_OK);
    EXPECT_EQ(v.lVal, -123);

    VARIANT b;
    VariantInit(&b);
    b.vt = VT_BOOL;
    b.boolVal = VARIANT_TRUE;
    ASSERT_EQ(VariantChangeType(&v, &b, 0, VT_BSTR), S_OK);
    EXPECT_EQ(std::u16string(v.bstrVal), u"-1");
    ASSERT_EQ(VariantChangeType(&v, &b, VARIANT_ALPHABOOL, VT_BSTR), S_OK);
    EXPECT_EQ(std::u16string(v.bstrVal), u"True");
    VariantClear(&v);
}

// Release does not delete, so an instance can live on the stack and its count stays readable after
// the last release.
struct CountedUnknown : IUnknown {
    LONG refs = 1;
    STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
};

TEST(Variant, CopyAndClearOwnTheirValues) {
    VARIANT a, b;
    VariantInit(&a);
    VariantInit(&b);
    a.vt = VT_BSTR;
    a.bstrVal = SysAllocString(u"Device");
    ASSERT_EQ(VariantCopy(&b, &a), S_OK);
    // Two variants sharing one string would free it twice when both are cleared.
    EXPECT_NE(a.bstrVal, b.bstrVal);
    EXPECT_EQ(std::u16string(b.bstrVal), u"Device");
    VariantClear(&a);
    VariantClear(&b);
    EXPECT_EQ(a.vt, VT_EMPTY);

    CountedUnknown object;
    a.vt = VT_UNKNOWN;
    a.punkVal = &object;
    // Assigning punkVal takes no reference, so the one for a is added by hand: the count goes from
    // 1 to 2, the copy makes it 3, and the two clears bring it back to 1.
    object.AddRef();
    ASSERT_EQ(VariantCopy(&b, &a), S_OK);
    EXPECT_EQ(object.refs, 3);
    VariantClear(&b);
    VariantClear(&a);
    EXPECT_EQ(object.refs, 1);
}

}  // namespace
