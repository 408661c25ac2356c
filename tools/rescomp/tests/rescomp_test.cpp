/*
 * Checks escape decoding, manifest reading and string tables from small inputs to the exact
 * results or error fragments expected. The tests that need files write them into their own
 * temporary folder, so they share no state and can run in any order. The string table test follows
 * the whole path: a text file fills a map, which is then built into block bytes.
 */
#include <gtest/gtest.h>

#include "manifest.h"
#include "string_table.h"
#include "testing/temp_dir.h"

#include <sys/stat.h>

using namespace rescomp;
using testing_support::TempDir;

TEST(Unescape, CEscapesAndErrors) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"plain", "plain"},
        {"a\\tb\\nc", "a\tb\nc"},
        {"\\\\ \\\" \\'", "\\ \" '"},
        {"\\x41\\x7a", "Az"},
        {"\\u00e9\\u20AC", "\xC3\xA9\xE2\x82\xAC"},
    };
    for (const auto& c : cases) {
        std::string out, error;
        ASSERT_TRUE(Unescape(c.in, out, error)) << c.in << ": " << error;
        EXPECT_EQ(out, c.out);
    }
    for (const char* bad : {"end\\", "\\q", "\\x4", "\\u12", "\\xZZ"}) {
        std::string out, error;
        EXPECT_FALSE(Unescape(bad, out, error)) << bad;
        EXPECT_FALSE(error.empty());
    }
}

TEST(Manifest, ReadsTypesNamesAndFiles) {
    TempDir tmp;
    TempDir::WriteFile(tmp.file("a.bin"), "a");
    ASSERT_EQ(mkdir(tmp.file("gen").c_str(), 0700), 0);
    TempDir::WriteFile(tmp.file("gen/b.bin"), "b");
    TempDir::WriteFile(tmp.file("strings.txt"), "1 \"x\"\n");
    TempDir::WriteFile(tmp.file("res.txt"),
                       "# comment\n\nRCDATA 201 \"a.bin\"\nBITMAP IDB_X \"b.bin\"   # from a search folder\n"
                       "\"JPEG\" \"Name two\" \"a.bin\"\n12 0x10 \"a.bin\"\nSTRINGTABLE \"strings.txt\"\n");
    std::vector<ManifestEntry> entries;
    std::string error;
    ASSERT_TRUE(ReadManifest(tmp.file("res.txt"), {tmp.file("gen")}, entries, error)) << error;
    ASSERT_EQ(entries.size(), 5u);
    // The keyword RCDATA becomes the integer type 10, just as BITMAP becomes 2 below.
    EXPECT_EQ(entries[0].type.id, 10);
    EXPECT_EQ(entries[0].name.id, 201);
    EXPECT_EQ(entries[0].file, tmp.file("a.bin"));
    EXPECT_EQ(entries[1].type.id, 2);
    EXPECT_EQ(entries[1].name.text, "IDB_X");
    EXPECT_EQ(entries[1].file, tmp.file("gen") + "/b.bin");
    EXPECT_EQ(entries[2].type.text, "JPEG");
    EXPECT_EQ(entries[2].name.text, "Name two");
    EXPECT_EQ(entries[3].type.id, 12);
    // The name was written 0x10, so hexadecimal ids must be accepted.
    EXPECT_EQ(entries[3].name.id, 16);
    EXPECT_TRUE(entries[4].stringTable);
}

TEST(Manifest, ErrorsNameTheLine) {
    TempDir tmp;
    TempDir::WriteFile(tmp.file("a.bin"), "a");
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"RCDATA 1 \"missing.bin\"\n", ":1: no file"},   {"\nRCDATA 1\n", ":2: expected"},
        {"RCDATA 0 \"a.bin\"\n", "ids start at 1"},      {"RCDATA 1 \"a.bin\n", "unterminated"},
        {"STRINGTABLE\n", "STRINGTABLE takes one file"}, {"RCDATA 1 a.bin\n", "expected"},
    };
    for (const auto& c : cases) {
        TempDir::WriteFile(tmp.file("res.txt"), c.text);
        std::vector<ManifestEntry> entries;
        std::string error;
        EXPECT_FALSE(ReadManifest(tmp.file("res.txt"), {}, entries, error)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

// Id 17 mixes an escape, decoded while the line is split, with four raw UTF-8 bytes. They become
// one unit and a surrogate pair, hence the length of 3.
TEST(StringTable, BlocksHoldSixteenCountedUtf16Strings) {
    TempDir tmp;
    TempDir::WriteFile(tmp.file("s.txt"), "1 \"A\"\n17 \"\\u00e9\xF0\x9F\x8E\xB5\"\n");
    std::map<uint16_t, std::string> strings;
    std::string error;
    ASSERT_TRUE(ReadStringFile(tmp.file("s.txt"), strings, error)) << error;
    auto blocks = BuildStringBlocks(strings, error);
    ASSERT_TRUE(error.empty());
    ASSERT_EQ(blocks.size(), 2u);
    // Block 1 (ids 0-15): string 0 empty, string 1 "A", 14 more empty ones.
    std::vector<uint8_t> first = {0, 0, 1, 0, 'A', 0};
    // Each empty string still takes its two length bytes, so the block is 6 + 28 = 34 bytes long.
    first.resize(first.size() + 14 * 2, 0);
    EXPECT_EQ(blocks[1], first);
    // Block 2 (ids 16-31): string 17 is é and a surrogate pair.
    std::vector<uint8_t> second = {0, 0, 3, 0, 0xE9, 0, 0x3C, 0xD8, 0xB5, 0xDF};
    second.resize(second.size() + 14 * 2, 0);
    EXPECT_EQ(blocks[2], second);

    // The map still holds id 1 from s.txt, so this shows that a duplicate is caught across files.
    TempDir::WriteFile(tmp.file("dup.txt"), "1 \"again\"\n");
    EXPECT_FALSE(ReadStringFile(tmp.file("dup.txt"), strings, error));
    EXPECT_NE(error.find("defined twice"), std::string::npos);
    TempDir::WriteFile(tmp.file("bad.txt"), "x \"text\"\n");
    EXPECT_FALSE(ReadStringFile(tmp.file("bad.txt"), strings, error));
    // FF can never begin a UTF-8 sequence, so the conversion fails and no blocks come back.
    strings = {{5, "\xFF"}};
    EXPECT_TRUE(BuildStringBlocks(strings, error).empty());
    EXPECT_FALSE(error.empty());
}
