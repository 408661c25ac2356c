/*
 * Checks how command texts are taken apart: a verb is matched whole at the start, and key=value
 * text is cut into pairs. The verb cases run from a table that gives the expected remainder. The
 * pair cases show ordinary values ending at ';' while a path value runs on to the end of the text.
 */
#include <gtest/gtest.h>

#include "pack/component_base.h"

namespace {

struct VerbCase {
    const char* command;
    const char* verb;
    bool matches;
    const char* rest;
};

TEST(TakeVerb, MatchesWholeVerbWithoutRegardToCase) {
    const VerbCase cases[] = {
        {"add file /m/a b.mpg", "add file", true, "/m/a b.mpg"},
        {"ADD FILE   /m/x.mpg  ", "add file", true, "/m/x.mpg"},
        {"addfile file=/m/x.mpg", "add file", false, ""},
        {"stop", "stop", true, ""},
        {"stopped", "stop", false, ""},
        {"  reset", "reset", true, ""},
        {"isfilebusy /a/b", "isfilebusy", true, "/a/b"},
    };
    for (const VerbCase& c : cases) {
        // A marker that no case expects, so a match that fails to set rest shows up, as with
        // "stop", where it must become empty.
        std::string rest = "untouched";
        EXPECT_EQ(pack::TakeVerb(c.command, c.verb, &rest), c.matches) << c.command;
        if (c.matches) {
            EXPECT_EQ(rest, c.rest) << c.command;
        }
    }
}

TEST(ParsePairs, SplitsPairsAndKeepsPathValuesWhole) {
    auto pairs =
        pack::ParsePairs("type=DVD; ntsc=yes;playtime=3600;;junk;outfolder=/data/a;b=c/;", {"outfolder", "file"});
    // The empty piece and "junk" give no pair, which leaves four. ASSERT stops here on a wrong
    // count, before the indexing below.
    ASSERT_EQ(pairs.size(), 4u);
    EXPECT_EQ(pairs[0].key, "type");
    EXPECT_EQ(pairs[0].value, "DVD");
    EXPECT_EQ(pairs[1].key, "ntsc");
    EXPECT_EQ(pairs[1].value, "yes");
    EXPECT_EQ(*pack::FindPair(pairs, "playtime"), "3600");
    EXPECT_EQ(*pack::FindPair(pairs, "outfolder"), "/data/a;b=c/");
    EXPECT_EQ(pack::FindPair(pairs, "junk"), nullptr);
}

TEST(ParsePairs, PathWithoutFinalSemicolonRunsToTheEnd) {
    auto pairs = pack::ParsePairs("file=/m/x;y.mpg", {"file"});
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].value, "/m/x;y.mpg");
    // Without the path rule the value ends at the first ';'.
    EXPECT_EQ(pack::ParsePairs("file=/m/x;y.mpg")[0].value, "/m/x");
}

}  // namespace
