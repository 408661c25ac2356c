/*
 * Checks how SplitToken cuts a token off the front of a string and leaves the remainder in that
 * string. A table covers single calls with their result, token and rest; a second test calls it in
 * nested loops, as a parser of key and value pairs would.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ui/split_token.h"

namespace {

struct SplitCase {
    const char* source;
    const char* delimiters;  // nullptr: take the rest
    BOOL result;
    const char* token;  // expected token ("<untouched>" when it must not change)
    const char* rest;
};

// Delimiters are a set of characters: leading ones are skipped, and just one is removed after the
// token, so "a;;b" gives "a" and leaves ";b". When only delimiters are found, both strings stay
// unchanged.
const SplitCase kCases[] = {
    {"a=b", "=", TRUE, "a", "b"},
    {";;x;y", ";", TRUE, "x", "y"},
    {";", ";", FALSE, "<untouched>", ";"},
    {"", ";", FALSE, "<untouched>", ""},
    {"x", ";", TRUE, "x", ""},
    {"x;", ";", TRUE, "x", ""},
    {"=a=b=c", "=", TRUE, "a", "b=c"},
    {"a;;b", ";", TRUE, "a", ";b"},
    {"key", "=", TRUE, "key", ""},
    {"line1\r\nline2", "\r\n", TRUE, "line1", "\nline2"},
    {"\r\n\r\nline", "\r\n", TRUE, "line", ""},
    {"a", nullptr, FALSE, "a", ""},
    {"ab", nullptr, TRUE, "ab", ""},
    {"", nullptr, FALSE, "", ""},
};

}  // namespace

TEST(SplitToken, Table) {
    for (const SplitCase& c : kCases) {
        SCOPED_TRACE(testing::Message() << "source '" << c.source << "'");
        CString source(c.source);
        CString token("<untouched>");
        EXPECT_EQ(SplitToken(source, c.delimiters, token), c.result);
        EXPECT_STREQ(static_cast<LPCSTR>(token), c.token);
        EXPECT_STREQ(static_cast<LPCSTR>(source), c.rest);
    }
}

TEST(SplitToken, ConsumingPairsLikeTheCommandParser) {
    CString text("file=/a/b.mpg;;type=dvd;subtype=pal;");
    CString pair, key;
    std::vector<std::pair<std::string, std::string>> pairs;
    while (SplitToken(text, ";", pair)) {
        // The inner call cuts the key off pair, so what remains in pair is the value.
        if (SplitToken(pair, "=", key)) pairs.emplace_back(static_cast<LPCSTR>(key), static_cast<LPCSTR>(pair));
    }
    std::vector<std::pair<std::string, std::string>> expected = {
        {"file", "/a/b.mpg"}, {"type", "dvd"}, {"subtype", "pal"}};
    EXPECT_EQ(pairs, expected);
}
