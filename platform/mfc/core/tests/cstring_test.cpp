/*
 * Pins down CString's behaviour, mostly through a table of small operations with their expected
 * text. Each table row runs as a test of its own, so one failure does not hide the others.
 * Behaviour that text alone cannot show, such as embedded NULs, returned positions, buffer access
 * and a string used as its own source, has separate tests after the table. Several expectations
 * follow Windows rules where they differ from other platforms, for example the 32-bit %ld.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "mfc/afx.h"

namespace {

// One table row. The operation is stored as a function, so it runs inside its test and not while
// the table is being built.
struct Case {
    const char* name;
    std::function<CString()> run;
    const char* expected;
};

// Adds nothing of its own; TEST_P needs a fixture that names the parameter type.
class CStringTable : public ::testing::TestWithParam<Case> {};

TEST_P(CStringTable, MatchesMfc) {
    const Case& c = GetParam();
    // The comparison stops at the first NUL, so rows cannot check text with embedded NULs.
    // CStringCounted does that by length.
    EXPECT_STREQ(static_cast<LPCSTR>(c.run()), c.expected) << c.name;
}

// Turns a numeric result into text so that it fits the table's expected column.
CString Num(int v) {
    CString s;
    s.Format("%d", v);
    return s;
}

// To add a case, append a row; the instantiation below picks it up. The index is part of each
// test's name, so inserting a row in the middle renames the tests after it.
const Case kCases[] = {
    // Extraction with arguments out of range is clamped, never read past the text.
    {"Mid past end", [] { return CString("abcdef").Mid(10); }, ""},
    {"Mid at end", [] { return CString("abcdef").Mid(6); }, ""},
    {"Mid negative first", [] { return CString("abcdef").Mid(-2, 3); }, "abc"},
    {"Mid count too long", [] { return CString("abcdef").Mid(4, 10); }, "ef"},
    {"Mid negative count", [] { return CString("abcdef").Mid(1, -1); }, ""},
    {"Mid one arg", [] { return CString("abcdef").Mid(2); }, "cdef"},
    {"Left too long", [] { return CString("abc").Left(10); }, "abc"},
    {"Left negative", [] { return CString("abc").Left(-1); }, ""},
    {"Right", [] { return CString("abcdef").Right(2); }, "ef"},
    {"Right too long", [] { return CString("abc").Right(5); }, "abc"},
    {"Right negative", [] { return CString("abc").Right(-5); }, ""},
    {"SpanIncluding", [] { return CString("cabbage").SpanIncluding("cab"); }, "cabba"},
    {"SpanIncluding first not in set", [] { return CString("xcab").SpanIncluding("cab"); }, ""},
    {"SpanIncluding empty set", [] { return CString("abc").SpanIncluding(""); }, ""},
    {"SpanExcluding", [] { return CString("Hello World! Goodbye!").SpanExcluding(".!?"); }, "Hello World"},
    {"SpanExcluding none", [] { return CString("abc").SpanExcluding(";"); }, "abc"},

    // Trimming: white space by default, a character, or a set.
    {"Trim both", [] { return CString(" \t\r\n x y \n").Trim(); }, "x y"},
    {"TrimLeft white", [] { return CString("  x ").TrimLeft(); }, "x "},
    {"TrimRight white", [] { return CString("  x \v\f").TrimRight(); }, "  x"},
    {"TrimRight char", [] { return CString("xx--").TrimRight('-'); }, "xx"},
    {"TrimLeft set", [] { return CString("*-*abc*").TrimLeft("*-"); }, "abc*"},
    {"TrimRight set", [] { return CString("abc;,;").TrimRight(";,"); }, "abc"},
    {"Trim set all", [] { return CString("****").Trim("*"); }, ""},
    {"Trim empty set", [] { return CString(" a ").Trim(""); }, " a "},

    // Case changes touch ASCII letters only.
    {"MakeUpper", [] { return CString("abc_XyZ 09\xc3\xa9").MakeUpper(); }, "ABC_XYZ 09\xc3\xa9"},
    {"MakeLower", [] { return CString("ABC_xYz").MakeLower(); }, "abc_xyz"},
    {"MakeReverse", [] { return CString("abc").MakeReverse(); }, "cba"},

    // Replace: non-overlapping, left to right; an empty pattern changes nothing.
    {"Replace grows",
     [] {
         // The replacement is longer than the pattern, so the text grows from 5 to 7 characters.
         CString s("a.b.c");
         s.Replace(".", "::");
         return s;
     },
     "a::b::c"},
    {"Replace overlapping",
     [] {
         CString s("aaaa");
         // The search resumes after the matched text, so matches are found at 0 and 2, not at 1.
         s.Replace("aa", "b");
         return s;
     },
     "bb"},
    {"Replace odd overlap",
     [] {
         CString s("aaa");
         // After the match at 0 only one 'a' is left, which is too short to match and stays.
         s.Replace("aa", "x");
         return s;
     },
     "xa"},
    {"Replace with empty",
     [] {
         CString s("a--b--");
         s.Replace("--", "");
         return s;
     },
     "ab"},
    {"Replace empty pattern",
     [] {
         CString s("abc");
         s.Replace("", "x");
         return s;
     },
     "abc"},
    {"Replace null new",
     [] {
         CString s("abc");
         // A null replacement acts as an empty one, so matches are deleted.
         s.Replace("b", nullptr);
         return s;
     },
     "ac"},
    {"Replace char",
     [] {
         CString s("a\\b\\c");
         s.Replace('\\', '/');
         return s;
     },
     "a/b/c"},
    {"Replace count",
     [] {
         CString s("xyxyx");
         // Replace returns the number of replacements, 3 here, not the new length.
         return Num(s.Replace("x", "zz"));
     },
     "3"},
    {"Remove",
     [] {
         CString s("a b c ");
         s.Remove(' ');
         return s;
     },
     "abc"},
    {"Insert past end",
     [] {
         CString s("ab");
         // An index past the end is cut to the length, so the text is appended.
         s.Insert(10, "cd");
         return s;
     },
     "abcd"},
    {"Insert negative",
     [] {
         CString s("ab");
         // A negative index counts as 0.
         s.Insert(-3, 'x');
         return s;
     },
     "xab"},
    {"Delete middle",
     [] {
         CString s("abcdef");
         s.Delete(1, 2);
         return s;
     },
     "adef"},
    {"Delete too many",
     [] {
         CString s("abcdef");
         // Only two characters follow index 4, so the count of 100 is cut to 2.
         s.Delete(4, 100);
         return s;
     },
     "abcd"},
    {"Delete past end",
     [] {
         CString s("abc");
         // A start past the end deletes nothing.
         s.Delete(5, 1);
         return s;
     },
     "abc"},
    {"Delete negative count",
     [] {
         CString s("abc");
         s.Delete(0, -1);
         return s;
     },
     "abc"},

    // Format: the conversions the suite writes.
    {"Format %s %d",
     [] {
         CString s;
         // A CString object can be passed to %s directly, without a cast to LPCSTR.
         s.Format("%s_%d.mpg", CString("DVD_101112"), 3);
         return s;
     },
     "DVD_101112_3.mpg"},
    {"Format %x %X",
     [] {
         CString s;
         s.Format("%x %X %08x", 255, 0xABCu, 0x1f);
         return s;
     },
     "ff ABC 0000001f"},
    {"Format %.2f",
     [] {
         CString s;
         // 2.25 is exact in binary, so one decimal is a true tie and goes to the even digit, 2.2.
         // The widths then pad on the left to 5 and 10 characters.
         s.Format("%.2f|%5.1f MB|%10.2f MB", 3.14159, 2.25, 1024.0 / 3);
         return s;
     },
     "3.14|  2.2 MB|    341.33 MB"},
    {"Format width strings",
     [] {
         CString s;
         // For strings the width pads, a minus sign moves the padding to the right, and the
         // precision cuts "xyz" to two characters.
         s.Format("[%5s][%-5s][%.2s]", "ab", "cd", "xyz");
         return s;
     },
     "[   ab][cd   ][xy]"},
    {"Format %c",
     [] {
         CString s;
         s.Format("%c%c", 'o', 'k');
         return s;
     },
     "ok"},
    {"Format %02d times",
     [] {
         CString s;
         s.Format("%02d : %02d : %02d", 1, 2, 33);
         return s;
     },
     "01 : 02 : 33"},
    {"Format %%",
     [] {
         CString s;
         s.Format("100%% %d%%", 5);
         return s;
     },
     "100% 5%"},
    {"Format %u of -1",
     [] {
         CString s;
         // The bits of -1 read as an unsigned 32-bit number give 4294967295.
         s.Format("%u", -1);
         return s;
     },
     "4294967295"},
    // On Windows %ld is 32-bit: a DWORD reads the same, a larger value is cut.
    {"Format %ld 32-bit",
     [] {
         CString s;
         // The low 32 bits of 0x1FFFFFFFF are 0xFFFFFFFF, which prints as 4294967295.
         s.Format("%ld %lu", -5, 0x1FFFFFFFFull);
         return s;
     },
     "-5 4294967295"},
    {"Format %I64d",
     [] {
         CString s;
         // I64 is the Windows prefix for a 64-bit integer. The value is too large for 32 bits, so
         // a cut would show.
         s.Format("%I64d", -6000000000LL);
         return s;
     },
     "-6000000000"},
    {"Format %lld",
     [] {
         CString s;
         s.Format("%llu", 18000000000ull);
         return s;
     },
     "18000000000"},
    {"Format %hd",
     [] {
         CString s;
         // Only 16 bits are kept: 70000 - 65536 = 4464.
         s.Format("%hd", 70000);
         return s;
     },
     "4464"},
    {"Format star width",
     [] {
         CString s;
         // Each star takes its width from the argument before the value: 7 in width 4, then 8
         // left-aligned in width 3.
         s.Format("[%*d][%-*d]", 4, 7, 3, 8);
         return s;
     },
     "[   7][8  ]"},
    {"Format null string",
     [] {
         CString s;
         s.Format("%s", static_cast<const char*>(nullptr));
         return s;
     },
     "(null)"},
    {"Format wchar_t string",
     [] {
         CString s;
         s.Format("CLSID\\%ls", L"{A}\u00e9");
         return s;
     },
     "CLSID\\{A}\xc3\xa9"},
    {"Format wide string",
     [] {
         CString s;
         // %S takes UTF-16 text here, while %ls above takes wchar_t.
         s.Format("%S", u"w\u00e9");
         return s;
     },
     "w\xc3\xa9"},
    // Missing arguments print nothing instead of reading the stack.
    {"Format missing args",
     [] {
         CString s;
         s.Format("a%sb%dc");
         return s;
     },
     "abc"},
    {"Format %n writes nothing",
     [] {
         int n = 7;
         CString s;
         // The argument must be left alone. If n were written, the row would return "bad" and
         // fail.
         s.Format("ab%n", &n);
         return n == 7 ? s : CString("bad");
     },
     "ab"},
    {"Format unknown",
     [] {
         CString s;
         // An unknown conversion is copied as it stands, and so is a lone '%' at the end.
         s.Format("%y|%");
         return s;
     },
     "%y|%"},
    {"AppendFormat",
     [] {
         CString s("x=");
         s.AppendFormat("%d", 4);
         return s;
     },
     "x=4"},
    {"AppendFormat of itself",
     [] {
         CString s("ab");
         // The target is also every argument, so its old text must survive until the output is
         // complete: "ab" plus eight copies makes 18 characters.
         s.AppendFormat("%s%s%s%s%s%s%s%s", s, s, s, s, s, s, s, s);
         return s;
     },
     "ababababababababab"},
    {"Format of itself",
     [] {
         CString s("ab");
         // As above, but the old text is replaced, so it must be read before it is overwritten.
         s.Format("<%s>", s);
         return s;
     },
     "<ab>"},

    // Construction.
    {"from count", [] { return CString("abcdef", 3); }, "abc"},
    {"from char", [] { return CString('z', 3); }, "zzz"},
    {"from null", [] { return CString(static_cast<LPCSTR>(nullptr)); }, ""},
    {"from UTF-16", [] { return CString(u"a\u00e9\U0001F600"); }, "a\xc3\xa9\xf0\x9f\x98\x80"},
    {"concat", [] { return CString("a") + "b" + CString("c") + 'd'; }, "abcd"},
    {"char plus", [] { return 'x' + CString("y"); }, "xy"},
};

INSTANTIATE_TEST_SUITE_P(Cases, CStringTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             // Test names may hold only letters, digits and underscores, so other
                             // characters become '_'. The index keeps names unique even when two
                             // rows become alike: "Mid past end" turns into "Mid_past_end_0".
                             std::string n;
                             for (const char* p = info.param.name; *p; ++p)
                                 n += isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return n + "_" + std::to_string(info.index);
                         });

TEST(CStringCounted, KeepsEveryCharacterItIsGivenAsMfcDoes) {
    // A NUL-separated block such as a file dialog's filter list.
    const CString block("Movies\0*.mpg\0\0", 14);
    // "Movies" and its NUL take 7, "*.mpg" takes 5 and the two closing NULs 2, which makes 14.
    EXPECT_EQ(block.GetLength(), 14);
    // Reads one character more than the length to check that a terminator follows the counted
    // text.
    EXPECT_EQ(std::string(block.GetString(), 15), std::string("Movies\0*.mpg\0\0\0", 15));
    CString set;
    set.SetString("x\0y", 3);
    EXPECT_EQ(set.GetLength(), 3);
    EXPECT_EQ(set[2], 'y');
    // Copies, joins and cuts keep them.
    const CString joined = block + CString("\0e", 2);
    // 14 characters and the 2 of "\0e" put 'e' at index 15.
    EXPECT_EQ(joined.GetLength(), 16);
    EXPECT_EQ(joined[15], 'e');
    // Index 7 is just after the first NUL, so Mid has to cut by position and not stop at NULs.
    EXPECT_EQ(block.Mid(7, 5), "*.mpg");
    // Appending a counted text stops at its terminator.
    CString appended("z");
    appended.Append("q\0r", 3);
    // Only 'q' is added although the count is 3, unlike SetString above, which keeps all it is
    // given.
    EXPECT_EQ(appended.GetLength(), 2);
    // Nothing to copy: empty.
    EXPECT_TRUE(CString(static_cast<LPCSTR>(nullptr), 4).IsEmpty());
    // A negative count gives an empty string, even though there is text to copy.
    EXPECT_TRUE(CString("abc", -1).IsEmpty());
}

TEST(CStringSearch, FindAndFriends) {
    const CString s("abcabc");
    // Pairs a returned index with the expected one; -1 means not found. A negative start counts as
    // 0, and an empty pattern is found at the start itself.
    struct {
        int got;
        int want;
    } cases[] = {
        {s.Find('b'), 1},
        {s.Find('b', 2), 4},
        {s.Find('b', 5), -1},
        {s.Find('b', 6), -1},
        {s.Find('b', 100), -1},
        {s.Find('b', -4), 1},
        {s.Find('z'), -1},
        {s.Find("ca"), 2},
        {s.Find("bc", 2), 4},
        {s.Find("abcabcx"), -1},
        {s.Find("", 3), 3},
        {s.Find("a", 7), -1},
        {s.ReverseFind('a'), 3},
        {s.ReverseFind('z'), -1},
        {s.FindOneOf("xc"), 2},
        {s.FindOneOf("xyz"), -1},
        {s.FindOneOf(""), -1},
        {CString().Find('a'), -1},
        {CString().ReverseFind('a'), -1},
    };
    // The index in the message tells which row failed, since the rows have no names.
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) EXPECT_EQ(cases[i].got, cases[i].want) << "case " << i;
}

TEST(CStringCompare, CaseRulesAndOperators) {
    EXPECT_EQ(CString("abc").CompareNoCase("ABC"), 0);
    EXPECT_LT(CString("abc").CompareNoCase("ABD"), 0);
    // With equal beginnings the longer text is greater, whatever its case.
    EXPECT_GT(CString("abcd").CompareNoCase("ABC"), 0);
    // _stricmp folds to lower case: '_' (0x5F) sorts before 'a' but after 'A'.
    EXPECT_LT(CString("_").CompareNoCase("A"), 0);
    // Compare uses the plain character codes, so 0x5F sorts after 'A' (0x41). By the same rule 'B'
    // (0x42) comes before 'a' (0x61) in the next check.
    EXPECT_GT(CString("_").Compare("A"), 0);
    EXPECT_LT(CString("B").Compare("a"), 0);
    EXPECT_EQ(CString("x").Compare("x"), 0);

    CString a("abc");
    EXPECT_TRUE(a == "abc");
    EXPECT_TRUE("abc" == a);
    EXPECT_TRUE(a != CString("abd"));
    EXPECT_TRUE(a < "abd");
    // Comparing with a character looks at the whole string, so "ab" is not equal to 'a'.
    EXPECT_TRUE(CString("a") == 'a');
    EXPECT_TRUE(CString("ab") != 'a');
    EXPECT_FALSE(a.IsEmpty());
    a.Empty();
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_EQ(a.GetLength(), 0);
}

TEST(CStringAccess, GetAtSetAtOutOfRange) {
    CString s("abc");
    EXPECT_EQ(s[1], 'b');
    // Reading outside the text gives '\0' and does not throw, unlike the array classes.
    EXPECT_EQ(s.GetAt(3), '\0');
    EXPECT_EQ(s.GetAt(-1), '\0');
    s.SetAt(0, 'X');
    // Writing outside the text is ignored; it neither extends the string nor changes its length.
    s.SetAt(5, 'Y');
    EXPECT_STREQ(s, "Xbc");
    EXPECT_EQ(std::strlen(static_cast<LPCSTR>(s)), 3u);
}

TEST(CStringBuffer, GetBufferReleaseBuffer) {
    CString s("hello");
    // Asks for room for 64 characters, since the text copied next is longer than "hello". The
    // pointer is for use up to ReleaseBuffer.
    char* p = s.GetBuffer(64);
    std::strcpy(p, "a longer text written through the buffer");
    // Without an argument the length is found again from the terminator that strcpy wrote.
    s.ReleaseBuffer();
    EXPECT_STREQ(s, "a longer text written through the buffer");

    // An explicit length keeps that many characters.
    p = s.GetBuffer(10);
    std::memcpy(p, "0123456789", 10);
    // The ten characters have no terminator, so the length has to be given. Only the first four
    // are kept.
    s.ReleaseBuffer(4);
    EXPECT_STREQ(s, "0123");

    // A smaller request still gives the whole current text.
    p = s.GetBuffer(1);
    EXPECT_STREQ(p, "0123");
    p[0] = 'X';
    // -1 means the same as no argument: look for the terminator.
    s.ReleaseBuffer(-1);
    EXPECT_STREQ(s, "X123");

    // Filling the whole buffer with no terminator: the length stops at the size asked.
    CString t;
    p = t.GetBuffer(5);
    std::memset(p, 'q', 5);
    t.ReleaseBuffer();
    EXPECT_STREQ(t, "qqqqq");

    // A length past the buffer is cut to it.
    p = t.GetBufferSetLength(3);
    EXPECT_EQ(t.GetLength(), 3);
    t.ReleaseBuffer(100);
    EXPECT_EQ(t.GetLength(), 3);
}

TEST(CStringTokenize, WalksTokensAndEnds) {
    CString s("%First Second#Third");
    CString tokens;
    int pos = 0;
    // pos is both input and output: each call starts there and moves it past the token found.
    // Delimiters in front of a token are skipped, so the leading '%' gives no empty token and an
    // empty result can end the loop.
    CString tok = s.Tokenize("% #", pos);
    while (!tok.IsEmpty()) {
        tokens += tok + "|";
        tok = s.Tokenize("% #", pos);
    }
    EXPECT_STREQ(tokens, "First|Second|Third|");
    EXPECT_EQ(pos, -1);

    // Without delimiters the rest is one token, and the walk still ends.
    pos = 2;
    EXPECT_STREQ(s.Tokenize("", pos), "irst Second#Third");
    EXPECT_STREQ(s.Tokenize("", pos), "");
    EXPECT_EQ(pos, -1);
}

TEST(CStringSelf, AssignAndAppendFromOwnText) {
    CString s("abcdef");
    // The source points into the string's own buffer, so it must not be freed or overwritten
    // before it has been copied.
    s = static_cast<LPCSTR>(s) + 2;
    EXPECT_STREQ(s, "cdef");
    s += static_cast<LPCSTR>(s);
    EXPECT_STREQ(s, "cdefcdef");
    // The inserted text is the string itself, which the insert also moves apart: "c", then
    // "cdefcdef", then "defcdef".
    s.Insert(1, static_cast<LPCSTR>(s));
    EXPECT_STREQ(s, "ccdefcdefdefcdef");
}

TEST(CStringFormat, LongOutputAndFormatV) {
    // Results of 1002 and 2000 characters check that long output is neither cut nor limited by a
    // small buffer.
    CString big('x', 1000);
    CString s;
    s.Format("<%s>", big);
    EXPECT_EQ(s.GetLength(), 1002);
    s.Format("%2000d", 1);
    EXPECT_EQ(s.GetLength(), 2000);

    // A va_list can only come from a variadic function, so this lambda makes one for FormatV and
    // ends it after the call.
    auto viaV = [](LPCSTR fmt, ...) {
        va_list ap;
        va_start(ap, fmt);
        CString r;
        r.FormatV(fmt, ap);
        va_end(ap);
        return r;
    };
    // 2 to the power 40 does not fit in 32 bits, so this also checks that a full 64-bit argument
    // is taken from the list.
    EXPECT_STREQ(viaV("%s-%d-%I64d", "a", 5, static_cast<long long>(1) << 40), "a-5-1099511627776");
}

}  // namespace
