/*
 * Checks GUID formatting, parsing and creation through both the COM functions and the com::
 * helpers. One sample value is formatted, parsed back and compared, then malformed text,
 * well-known identifiers and freshly created GUIDs are tried. The tests are independent of one
 * another.
 */
#include <gtest/gtest.h>
#include "com/com.h"

namespace {

const GUID kSample = {0x12345678, 0x9ABC, 0xDEF0, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};

TEST(Guid, FormatsUpperCaseBracedText) {
    EXPECT_EQ(com::GuidToString(kSample), "{12345678-9ABC-DEF0-0123-456789ABCDEF}");
    OLECHAR text[39];
    // 32 hex digits, 4 dashes and 2 braces make 38 characters; the terminator makes 39, and the
    // returned count includes it.
    ASSERT_EQ(StringFromGUID2(kSample, text, 39), 39);
    EXPECT_EQ(std::u16string(text), u"{12345678-9ABC-DEF0-0123-456789ABCDEF}");
    // One character short of the terminator: nothing is written.
    EXPECT_EQ(StringFromGUID2(kSample, text, 38), 0);
}

TEST(Guid, ParsesBothCasesAndRoundTrips) {
    GUID g;
    ASSERT_TRUE(com::ParseGuid("{12345678-9abc-def0-0123-456789abcdef}", &g));
    EXPECT_TRUE(IsEqualGUID(g, kSample));
    EXPECT_TRUE(g == kSample);
    EXPECT_FALSE(g != kSample);

    LPOLESTR text = nullptr;
    ASSERT_EQ(StringFromCLSID(kSample, &text), S_OK);
    CLSID back;
    EXPECT_EQ(CLSIDFromString(text, &back), S_OK);
    EXPECT_EQ(back, kSample);
    // StringFromCLSID allocates the text with the COM task allocator, so the caller frees it.
    CoTaskMemFree(text);
}

TEST(Guid, RejectsMalformedText) {
    const char* bad[] = {
        "",
        "12345678-9ABC-DEF0-0123-456789ABCDEF",     // no braces
        "{12345678-9ABC-DEF0-0123-456789ABCDEF",    // no closing brace
        "{12345678-9ABC-DEF0-0123-456789ABCDEF}x",  // trailing text
        "{12345678-9ABC-DEF0-0123-456789ABCDEG}",   // not hex
        "{12345678-9ABCD-EF0-0123-456789ABCDEF}",   // dash misplaced
        "{1234567-89ABC-DEF0-0123-456789ABCDEF}",
    };
    for (const char* text : bad) {
        GUID g;
        EXPECT_FALSE(com::ParseGuid(text, &g)) << text;
    }
    CLSID clsid;
    EXPECT_EQ(CLSIDFromString(u"{12345678-9ABC-DEF0-0123-456789ABCDEZ}", &clsid), CO_E_CLASSSTRING);
    // The output is expected to be zeroed after a failed parse, not left as it was.
    EXPECT_EQ(clsid, GUID_NULL);
    IID iid;
    EXPECT_EQ(IIDFromString(u"nonsense", &iid), E_INVALIDARG);
}

TEST(Guid, WellKnownInterfaceIdentifiers) {
    EXPECT_EQ(com::GuidToString(IID_IUnknown), "{00000000-0000-0000-C000-000000000046}");
    EXPECT_EQ(com::GuidToString(IID_IClassFactory), "{00000001-0000-0000-C000-000000000046}");
    EXPECT_EQ(com::GuidToString(IID_IPropertyBag), "{55272A00-42CB-11CE-8135-00AA004BB851}");
    EXPECT_EQ(com::GuidToString(GUID_NULL), "{00000000-0000-0000-0000-000000000000}");
}

}  // namespace

namespace {

TEST(Guid, CreatedGuidsAreVersionFourAndDistinct) {
    GUID a, b;
    ASSERT_EQ(CoCreateGuid(&a), S_OK);
    ASSERT_EQ(CoCreateGuid(&b), S_OK);
    EXPECT_NE(a, b);
    // The top four bits of Data3 hold the version, 4 for random GUIDs, and the top two bits of
    // Data4[0] must be binary 10 for the standard layout.
    EXPECT_EQ(a.Data3 >> 12, 4);
    EXPECT_EQ(a.Data4[0] & 0xC0, 0x80);
    EXPECT_EQ(CoCreateGuid(nullptr), E_INVALIDARG);
}

}  // namespace
