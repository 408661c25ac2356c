/*
 * Checks the text conversions between UTF-8 and UTF-16, the rounding of MulDiv and the lstr string
 * helpers. CP_ACP and CP_UTF8 are used interchangeably, so the tests hold the ANSI code page to
 * UTF-8. The conversions are first called with no output buffer to measure, then with one to
 * convert, and a length of -1 means the terminator is converted and counted too. Failures return 0
 * and leave the reason in GetLastError, which is read straight after the failing call.
 */
#include <gtest/gtest.h>

#include <string>

#include "win32/windows.h"

TEST(MultiByteToWideChar, ConvertsUtf8WithSurrogatesAndTerminator) {
    const char* text = "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB5";  // A é € 🎵
    int needed = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    ASSERT_EQ(needed, 6);  // A, é, €, a surrogate pair, NUL
    WCHAR wide[6];
    ASSERT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, -1, wide, 6), 6);
    EXPECT_EQ(std::u16string(wide), u"A\u00e9\u20ac\U0001F3B5");
    EXPECT_EQ(wide[5], 0);
}

TEST(MultiByteToWideChar, ExplicitLengthHasNoTerminator) {
    // The 9s are markers: an explicit length of 2 writes two units and no terminator, so wide[2]
    // must still hold 9.
    WCHAR wide[4] = {9, 9, 9, 9};
    ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", 2, wide, 4), 2);
    EXPECT_EQ(wide[0], u'a');
    EXPECT_EQ(wide[1], u'b');
    EXPECT_EQ(wide[2], 9);
}

TEST(MultiByteToWideChar, ErrorsSetTheLastError) {
    WCHAR wide[2];
    SetLastError(0);
    // "abc" with its terminator needs 4 units and only 2 are offered.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, wide, 2), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // A length of 0 is an invalid argument, not an empty conversion.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", 0, wide, 2), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xFF", 2, wide, 2), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
}

TEST(MultiByteToWideChar, InvalidInputBecomesReplacementCharacters) {
    // Each byte that cannot be part of a valid sequence gives its own U+FFFD, so the two-byte
    // overlong form yields two and the encoded surrogate three.
    const struct {
        const char* bytes;
        std::u16string expected;
    } cases[] = {
        {"\xFF", u"\uFFFD"},
        {"\xC3", u"\uFFFD"},                      // truncated sequence
        {"\xC0\xAF", u"\uFFFD\uFFFD"},            // overlong '/'
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // an encoded surrogate
        {"a\x80z", u"a\uFFFDz"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(win32::Utf8ToWide(c.bytes), c.expected) << c.bytes;
    }
}

TEST(WideCharToMultiByte, RoundTripsAndReportsSizes) {
    const WCHAR wide[] = u"Gr\u00fc\u00dfe \U0001F3B5";
    int needed = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    char out[32];
    ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, wide, -1, out, sizeof out, nullptr, nullptr), needed);
    // The literal is split because a hex escape takes every hex digit after it: "\x9Fe" would be
    // read as one escape.
    EXPECT_STREQ(out,
                 "Gr\xC3\xBC\xC3\x9F"
                 "e \xF0\x9F\x8E\xB5");
    // 12 bytes of text (1+1+2+2+1+1+4) and the terminator make 13.
    EXPECT_EQ(needed, static_cast<int>(std::string(out).size()) + 1);

    char small[3];
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, wide, -1, small, sizeof small, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST(WideCharToMultiByte, UnpairedSurrogateUsesTheDefault) {
    const WCHAR lone[] = {u'a', 0xD800, u'b', 0};
    char out[8];
    BOOL usedDefault = FALSE;
    // 'a', three bytes for U+FFFD, 'b' and the terminator make 6.
    ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, lone, -1, out, sizeof out, nullptr, &usedDefault), 6);
    EXPECT_STREQ(out,
                 "a\xEF\xBF\xBD"
                 "b");
    EXPECT_TRUE(usedDefault);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone, -1, out, sizeof out, nullptr, nullptr), 0);
}

TEST(MulDiv, RoundsHalfAwayFromZeroAndFailsOnOverflow) {
    // -1 is the failure result, yet also a valid answer: -1 * 1 / 2 is -0.5, which rounds away
    // from zero to -1. The product needs 64 bits, since 1000000 * 1000000 does not fit in 32
    // although the quotient does.
    const struct {
        int number, numerator, denominator, expected;
    } cases[] = {
        {10, 3, 4, 8},    // 7.5 -> 8
        {-10, 3, 4, -8},  // -7.5 -> -8
        {10, -3, 4, -8},
        {10, 3, -4, -8},
        {-10, -3, -4, -8},
        {10, 3, 5, 6},
        {7, 1, 3, 2},  // 2.33 -> 2
        {5, 1, 3, 2},  // 1.67 -> 2
        {1, 1, 2, 1},  // 0.5 -> 1
        {-1, 1, 2, -1},
        {0, 5, 7, 0},
        {5, 7, 0, -1},                                     // zero divisor
        {0x7FFFFFFF, 2, 1, -1},                            // overflow
        {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF},  // 64-bit product
        {1000000, 1000000, 1000, 1000000000},
        {-2147483647 - 1, 1, 1, -2147483647 - 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.expected)
            << c.number << " * " << c.numerator << " / " << c.denominator;
    }
}

TEST(LstrHelpers, CopyIsBoundedAndCompareIgnoresCase) {
    char buffer[4];
    // The bound counts the terminator, so 4 bytes hold "abc" and the NUL.
    EXPECT_EQ(lstrcpyn(buffer, "abcdef", sizeof buffer), buffer);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(lstrlen(buffer), 3);
    EXPECT_EQ(lstrlen(nullptr), 0);
    EXPECT_EQ(lstrcmpi("Hello", "hELLO"), 0);
    EXPECT_LT(lstrcmp("a", "b"), 0);
    EXPECT_EQ(lstrlenW(u"four"), 4);
}
