// The hive text: exact REGEDIT4 form, faithful round trips, and damaged text that
// never crashes the reader nor loses what it did not damage.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "../src/registry_hive.h"

using namespace win32_registry;

namespace {

// These tests turn key trees into REGEDIT4 text and back, without touching any hive file. Trees
// are built with CreateKey and SetValue, written by FormatHive and read by ParseHive, which also
// returns a list of problems. To compare two trees, Flatten reduces each to a map of paths and
// values, and AllKeptLines collects the lines the reader could not use. The damage tests write a
// parsed tree out and read it again, because values and kept lines must both survive that second
// pass unchanged.
constexpr const char* kRoot = "HKEY_LOCAL_MACHINE";

// Takes a view, so a caller who gives the length can include NUL bytes; a plain literal stops at
// its first NUL.
std::vector<BYTE> Bytes(std::string_view s) { return std::vector<BYTE>(s.begin(), s.end()); }
// Adds the terminator that string data normally carries. The writer uses the quoted form for such
// data; without the NUL it falls back to hex(1).
std::vector<BYTE> Sz(std::string_view s) {
    std::vector<BYTE> b = Bytes(s);
    b.push_back(0);
    return b;
}
// Lowest byte first, as a DWORD is stored: 42 becomes 2a 00 00 00.
std::vector<BYTE> Dword(DWORD v) { return {BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)}; }

// Orders by the registry's own comparison, so lookups in a Flat find a key or value whatever case
// the test spells it in.
struct NameLess {
    bool operator()(const std::string& a, const std::string& b) const { return CompareNames(a, b) < 0; }
};
// key path -> value name -> (type, data), names without case as in the registry
using Flat = std::map<std::string, std::map<std::string, std::pair<DWORD, std::vector<BYTE>>, NameLess>, NameLess>;

void Flatten(const RegKey& key, const std::string& path, Flat& out) {
    // Creates the entry even when the key has no values, so a lost or an extra empty key makes two
    // maps differ. The root has the empty path.
    auto& values = out[path];
    // The map forgets the order of values, so tests that care about order look at the tree or the
    // text itself.
    for (const RegValue& v : key.values) values[v.name] = {v.type, v.data};
    for (const RegKey& sub : key.subkeys) Flatten(sub, path.empty() ? sub.name : path + "\\" + sub.name, out);
}

Flat Flatten(const HiveTree& tree) {
    Flat out;
    Flatten(tree.root, "", out);
    return out;
}

// Walks the tree with a stack of its own, taking the last subkey first. The order is therefore not
// that of the file, but it is the same for two trees of the same shape, which is what the
// comparisons need.
std::vector<std::string> AllKeptLines(const HiveTree& tree) {
    std::vector<std::string> lines = tree.preamble;
    std::vector<const RegKey*> todo{&tree.root};
    while (!todo.empty()) {
        const RegKey* k = todo.back();
        todo.pop_back();
        lines.insert(lines.end(), k->keptLines.begin(), k->keptLines.end());
        for (const RegKey& sub : k->subkeys) todo.push_back(&sub);
    }
    return lines;
}

TEST(RegistryText, FormatsEachTypeAsRegedit4) {
    HiveTree tree;
    // The parents are created along the way, which is why SOFTWARE and kavrion appear below as
    // sections without values.
    RegKey& key = CreateKey(tree.root, "SOFTWARE\\kavrion\\KV Lumetra", nullptr);
    key.SetValue("AppPath", REG_SZ, Sz("/opt/lumetra/"));
    key.SetValue("", REG_SZ, Sz("default"));
    // Quotes and backslashes occur in both the name and the data, since both are escaped in the
    // text.
    key.SetValue("Quote \"and\" back\\slash", REG_SZ, Sz("C:\\dir\\\"x\""));
    key.SetValue("InputCable", REG_DWORD, Dword(42));
    key.SetValue("Bytes", REG_BINARY, {0x01, 0x02, 0xfe});
    key.SetValue("Empty", REG_BINARY, {});
    key.SetValue("Expand", REG_EXPAND_SZ, Sz("a"));
    // In quotes this would read back with a NUL it never had, so it must be written as hex with
    // its type number.
    key.SetValue("NoNul", REG_SZ, Bytes("ab"));
    // Two bytes cannot be written as dword:, which stands for four, so this too becomes typed hex.
    key.SetValue("Short", REG_DWORD, {1, 2});
    // Created last but expected before kavrion: subkeys are written in sorted order, values in the
    // order they were set.
    CreateKey(tree.root, "SOFTWARE\\Classes", nullptr);

    EXPECT_EQ(FormatHive(tree, kRoot),
              "REGEDIT4\n"
              "\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE]\n"
              "\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes]\n"
              "\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\kavrion]\n"
              "\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\kavrion\\KV Lumetra]\n"
              "\"AppPath\"=\"/opt/lumetra/\"\n"
              "@=\"default\"\n"
              "\"Quote \\\"and\\\" back\\\\slash\"=\"C:\\\\dir\\\\\\\"x\\\"\"\n"
              "\"InputCable\"=dword:0000002a\n"
              "\"Bytes\"=hex:01,02,fe\n"
              "\"Empty\"=hex:\n"
              "\"Expand\"=hex(2):61,00\n"
              "\"NoNul\"=hex(1):61,62\n"
              "\"Short\"=hex(4):01,02\n"
              "\n");
}

TEST(RegistryText, EveryValueReadsBackAsWritten) {
    std::vector<BYTE> big(1000);
    // Since 7 is odd, i * 7 runs through all 256 byte values, and 1000 bytes are enough to need
    // continuation lines.
    for (size_t i = 0; i < big.size(); ++i) big[i] = BYTE(i * 7);
    // Many of these do not fit the short form of their type: strings with a line break, an inner
    // NUL or no terminator, a DWORD of five bytes, a type number without a name. Each must come
    // back with the same type and length.
    const std::pair<DWORD, std::vector<BYTE>> cases[] = {
        {REG_SZ, Sz("")},
        {REG_SZ, Sz("plain text with spaces")},
        {REG_SZ, Sz("utf-8 \xc3\xa9\xe2\x82\xac and tab\t")},
        {REG_SZ, Sz("two\nlines\r")},
        {REG_SZ, Bytes("no terminator")},
        {REG_SZ, Bytes(std::string_view("in\0ner", 6))},
        {REG_SZ, {}},
        {REG_DWORD, Dword(0)},
        {REG_DWORD, Dword(0xffffffffu)},
        {REG_DWORD, {1, 2, 3, 4, 5}},
        {REG_BINARY, {}},
        {REG_BINARY, big},
        {REG_MULTI_SZ, Bytes(std::string_view("a\0bc\0\0", 6))},
        {REG_NONE, {7}},
        {REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 8}},
        {0x12345678u, {9}},
    };
    HiveTree tree;
    RegKey& key = CreateKey(tree.root, "K", nullptr);
    for (size_t i = 0; i < std::size(cases); ++i)
        key.SetValue("v" + std::to_string(i), cases[i].first, cases[i].second);
    // A value directly on the root needs a section that names the root alone.
    tree.root.SetValue("at root", REG_SZ, Sz("x"));

    std::string text = FormatHive(tree, kRoot);
    ParsedHive parsed = ParseHive(text, kRoot);
    // The message is built only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(parsed.problems.empty()) << parsed.problems.front();
    EXPECT_EQ(Flatten(parsed.tree), Flatten(tree));
    // Equal text also covers the order of values and keys, which the flattened maps do not show.
    EXPECT_EQ(FormatHive(parsed.tree, kRoot), text);
    // Long data is wrapped into continuation lines of regedit's width.
    for (size_t start = 0, end; start < text.size(); start = end + 1) {
        // The text ends with a line end, so find succeeds for each start inside it.
        end = text.find('\n', start);
        EXPECT_LE(end - start, 80u);
    }
}

TEST(RegistryText, OddNamesReadBackAsWritten) {
    HiveTree tree;
    // Each name holds something that has a meaning in the format. "ends]" puts two brackets at the
    // end of its header, and a value called "@" must stay distinct from the unnamed value, which
    // is written as @ without quotes.
    for (const char* name : {"ends]", "[bracketed]", " spaced ", ";semicolon", "quote\"d", "@", "-dash", "hex:01"}) {
        RegKey& key = CreateKey(tree.root, std::string("K\\") + name, nullptr);
        // The same text serves as key name, value name and data, so each place is tried with it.
        key.SetValue(name, REG_SZ, Sz(name));
    }
    std::string text = FormatHive(tree, kRoot);
    ParsedHive parsed = ParseHive(text, kRoot);
    EXPECT_TRUE(parsed.problems.empty()) << text;
    EXPECT_EQ(Flatten(parsed.tree), Flatten(tree)) << text;
}

TEST(RegistryText, ReadsRegeditVariants) {
    // One input combines a byte order mark, CRLF line ends, spaces around the equals sign, a dword
    // of two digits, an upper-case HEX, a continuation line and a root in lower case.
    ParsedHive parsed = ParseHive(
        "\xEF\xBB\xBFREGEDIT4\r\n"
        "\r\n"
        "; a comment\r\n"
        "[HKEY_LOCAL_MACHINE\\Software\\A]\r\n"
        "\"x\" = dword:2A\r\n"
        "\"h\"=HEX:01, 02,\\\r\n"
        "    03\r\n"
        "[hkey_local_machine\\SOFTWARE\\a\\B]  \r\n"
        "@=\"b\"\r\n"
        "\"x\"=\"second wins\"",  // and no final line end
        kRoot);
    EXPECT_TRUE(parsed.problems.empty());
    Flat flat = Flatten(parsed.tree);
    // This "x" is still the dword: the later "x" belongs to the subkey B, although its header
    // spells the parent as "a".
    EXPECT_EQ(flat["Software\\A"]["x"], std::make_pair(DWORD(REG_DWORD), Dword(42)));
    // The continuation line supplies the third byte, its leading spaces ignored.
    EXPECT_EQ(flat["Software\\A"]["h"], std::make_pair(DWORD(REG_BINARY), std::vector<BYTE>{1, 2, 3}));
    EXPECT_EQ(flat["Software\\A\\B"][""], std::make_pair(DWORD(REG_SZ), Sz("b")));
    EXPECT_EQ(flat["Software\\A\\B"]["x"], std::make_pair(DWORD(REG_SZ), Sz("second wins")));
    // Names compare without case and keep the case they were first given.
    ASSERT_EQ(parsed.tree.root.subkeys.size(), 1u);
    EXPECT_EQ(parsed.tree.root.subkeys[0].name, "Software");
    // The comment is kept where it stood, byte for byte, without being a problem.
    EXPECT_EQ(parsed.tree.preamble, std::vector<std::string>{"; a comment\r"});
}

// Each damaged line stands between two good values of one key; the key keeps both,
// the line is kept as it was and reported with its number.
TEST(RegistryText, DamagedLinesAreKeptAndReported) {
    // Some of these are near misses: nine digits for a dword, three for one byte, a comma with
    // nothing after it. The value "-" is treated as unreadable here, and so is a second REGEDIT4
    // line inside a section.
    const std::string cases[] = {
        "\"bad\\escape\"=\"x\"",
        "\"name\"=\"bad \\n escape\"",
        "\"unterminated=\"x\"",
        "\"name\"=\"unterminated",
        "\"name\"=\"x\" trailing",
        "\"name\"=dword:123456789",
        "\"name\"=dword:xyz",
        "\"name\"=dword:",
        "\"name\"=hex:01,zz",
        "\"name\"=hex:01,02,",
        "\"name\"=hex:001",
        "\"name\"=hex(:01",
        "\"name\"=hex(g):01",
        "\"name\"=-",
        "\"name\"=",
        "\"name\"",
        "name=\"unquoted\"",
        "REGEDIT4",
        std::string("\"bin\0ary\"=\"x\"", 14),
        "\x01\xff\xfe garbage \x80",
        "\"name\"=hex:01,\\",  // continuation that does not go on
        std::string(kMaxLineBytes + 1, 'x'),
    };
    for (const std::string& bad : cases) {
        // Shortened because the last case is longer than kMaxLineBytes.
        SCOPED_TRACE(bad.substr(0, 40));
        // The damaged line is the fifth, after the header, a blank line, the section and "a". The
        // value "b" behind it shows that reading goes on, even after a line that announces a
        // continuation.
        std::string text = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\K]\n\"a\"=\"1\"\n" + bad + "\n\"b\"=dword:00000002\n";
        ParsedHive parsed = ParseHive(text, kRoot);
        Flat flat = Flatten(parsed.tree);
        EXPECT_EQ(flat["K"]["a"].second, Sz("1"));
        EXPECT_EQ(flat["K"]["b"].second, Dword(2));
        // Exactly "a" and "b": no value may be made from the readable part of the bad line.
        EXPECT_EQ(flat["K"].size(), 2u);
        ASSERT_EQ(parsed.problems.size(), 1u);
        // rfind with position 0 can only match at the start, so this tests for a prefix.
        EXPECT_EQ(parsed.problems[0].rfind("line 5: ", 0), 0u) << parsed.problems[0];
        EXPECT_EQ(AllKeptLines(parsed.tree), std::vector<std::string>{bad});
        // Written back and read again, nothing changes.
        std::string again = FormatHive(parsed.tree, kRoot);
        EXPECT_NE(again.find(bad), std::string::npos);
        ParsedHive reread = ParseHive(again, kRoot);
        EXPECT_EQ(Flatten(reread.tree), flat);
        EXPECT_EQ(AllKeptLines(reread.tree), AllKeptLines(parsed.tree));
        // The kept line is reported again on the second read, once and not twice.
        EXPECT_EQ(reread.problems.size(), 1u);
    }
}

TEST(RegistryText, UnreadableSectionKeepsItsLinesApart) {
    // The headers fail in different ways: a foreign root, a missing bracket, an empty key name at
    // the end or in the middle, a leading minus, and text after the bracket.
    const std::string headers[] = {
        "[HKEY_CURRENT_USER\\K]",  // another hive's root
        "[HKEY_LOCAL_MACHINE\\K",   "[HKEY_LOCAL_MACHINE\\]",           "[HKEY_LOCAL_MACHINE\\A\\\\B]",
        "[-HKEY_LOCAL_MACHINE\\K]", "[HKEY_LOCAL_MACHINE\\K] trailing",
    };
    for (const std::string& header : headers) {
        SCOPED_TRACE(header);
        std::string text = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Good]\n\"a\"=\"1\"\n\n" + header +
                           "\n\"lost\"=\"no\"\n\n[HKEY_LOCAL_MACHINE\\Good\\Next]\n\"c\"=\"3\"\n";
        ParsedHive parsed = ParseHive(text, kRoot);
        Flat flat = Flatten(parsed.tree);
        EXPECT_EQ(flat["Good"].size(), 1u) << "the values of the unreadable section went to the key before it";
        // The next readable header ends the stretch that is kept aside.
        EXPECT_EQ(flat["Good\\Next"]["c"].second, Sz("3"));
        EXPECT_EQ(parsed.problems.size(), 1u);
        // The header comes first and its line after it. The blank line between the sections is not
        // among the kept lines.
        EXPECT_EQ(AllKeptLines(parsed.tree), (std::vector<std::string>{header, "\"lost\"=\"no\""}));
        // The order of writing matters: if the kept header came out ahead of good values of the
        // same key, the next read would set those aside as well.
        ParsedHive reread = ParseHive(FormatHive(parsed.tree, kRoot), kRoot);
        EXPECT_EQ(Flatten(reread.tree), flat);
        EXPECT_EQ(AllKeptLines(reread.tree), AllKeptLines(parsed.tree));
    }
}

TEST(RegistryText, LinesOutsideAnySectionAndMissingHeaderAreReported) {
    ParsedHive parsed = ParseHive("\"stray\"=\"x\"\n[HKEY_LOCAL_MACHINE\\K]\n\"a\"=\"1\"\n", kRoot);
    EXPECT_EQ(parsed.problems,
              (std::vector<std::string>{"line 1: no REGEDIT4 header", "line 1: line outside any section"}));
    EXPECT_EQ(parsed.tree.preamble, std::vector<std::string>{"\"stray\"=\"x\""});
    EXPECT_EQ(Flatten(parsed.tree)["K"]["a"].second, Sz("1"));
    std::string again = FormatHive(parsed.tree, kRoot);
    // Writing supplies the missing header and puts the stray line right below it, before the first
    // section.
    EXPECT_EQ(again.rfind("REGEDIT4\n\"stray\"=\"x\"\n", 0), 0u);
}

TEST(RegistryText, ParsesAndWritesDeepPathsUpToTheLimit) {
    std::string deep;
    // Builds kMaxKeyDepth names joined by backslashes; for a depth of 3 it would be k\k\k. The
    // root is not counted.
    for (size_t i = 0; i < kMaxKeyDepth; ++i) deep += (i ? "\\k" : "k");
    ParsedHive ok = ParseHive("REGEDIT4\n[HKEY_LOCAL_MACHINE\\" + deep + "]\n", kRoot);
    EXPECT_TRUE(ok.problems.empty());
    EXPECT_NE(FindKey(ok.tree.root, deep), nullptr);
    // One level more makes the whole header unreadable, reported as a single problem.
    ParsedHive tooDeep = ParseHive("REGEDIT4\n[HKEY_LOCAL_MACHINE\\" + deep + "\\k]\n", kRoot);
    EXPECT_EQ(tooDeep.problems.size(), 1u);
}

// A file written by hand or by another tool: sections in any order, a section
// repeated, a value set twice. The tree is what the same calls through the API
// would have made.
TEST(RegistryText, SectionsInAnyOrderAndRepeatedValues) {
    // B first comes into being as the parent of Key10 and gets its own section later. The last
    // section spells A in lower case and repeats "first", so it must add to the existing key, not
    // make a second one.
    const std::string text =
        "REGEDIT4\n\n"
        "[HKEY_LOCAL_MACHINE\\B\\Key10]\n\"v\"=\"10\"\n\n"
        "[HKEY_LOCAL_MACHINE\\b\\key2]\n\"v\"=\"2\"\n\n"
        "[HKEY_LOCAL_MACHINE\\A]\n\"First\"=\"1\"\n\"Second\"=\"2\"\n\n"
        "[HKEY_LOCAL_MACHINE\\B]\n\"x\"=dword:00000001\n\n"
        "[HKEY_LOCAL_MACHINE\\a]\n\"first\"=\"one\"\n\"Third\"=\"3\"\n\n";
    ParsedHive parsed = ParseHive(text, kRoot);
    EXPECT_TRUE(parsed.problems.empty());
    const RegKey& root = parsed.tree.root;
    ASSERT_EQ(root.subkeys.size(), 2u);
    const RegKey& a = root.subkeys[0];
    EXPECT_EQ(a.name, "A");
    ASSERT_EQ(a.values.size(), 3u);
    EXPECT_EQ(a.values[0].name, "First");  // first place, first spelling, last data
    EXPECT_EQ(a.values[0].data, Sz("one"));
    EXPECT_EQ(a.values[1].name, "Second");
    EXPECT_EQ(a.values[2].name, "Third");
    const RegKey& b = root.subkeys[1];
    EXPECT_EQ(b.name, "B");
    ASSERT_EQ(b.subkeys.size(), 2u);
    EXPECT_EQ(b.subkeys[0].name, "Key10");  // sorted by name, not by number
    EXPECT_EQ(b.subkeys[1].name, "key2");
    ASSERT_NE(b.FindSubkey("KEY2"), nullptr);
    // The section of B came after its subkeys, and its value still landed in the key created for
    // them.
    EXPECT_EQ(b.FindValue("X")->data, Dword(1));
    EXPECT_EQ(Flatten(ParseHive(FormatHive(parsed.tree, kRoot), kRoot).tree), Flatten(parsed.tree));
}

TEST(RegistryText, TooManyProblemsAreCounted) {
    std::string text = "REGEDIT4\n[HKEY_LOCAL_MACHINE\\K]\n";
    for (int i = 0; i < 500; ++i) text += "junk\n";
    ParsedHive parsed = ParseHive(text, kRoot);
    // 100 problems are listed and one closing entry counts the rest: 500 - 100 = 400. The limit
    // applies to the reports, not to the kept lines, which number 500 below.
    ASSERT_EQ(parsed.problems.size(), 101u);
    EXPECT_EQ(parsed.problems.back(), "... and 400 more problems");
    EXPECT_EQ(AllKeptLines(parsed.tree).size(), 500u);
}

// A valid hive of many keys and the lines that belong to each key's section.
struct SampleHive {
    // Runs parallel to owner: entry i of one belongs to entry i of the other.
    std::vector<std::string> lines;
    std::vector<std::string> owner;  // key path of each line, "" for lines of no key
    // What the undamaged text means, taken from the tree it was written from and not from parsing
    // it.
    Flat values;
};

// Splits the written text into lines and notes for each the section it is in, so that a test can
// damage one line and know which key may suffer.
SampleHive MakeSample() {
    HiveTree tree;
    for (int k = 0; k < 8; ++k) {
        RegKey& key = CreateKey(tree.root, "SOFTWARE\\K" + std::to_string(k), nullptr);
        key.SetValue("s", REG_SZ, Sz("text \"" + std::to_string(k) + "\" \\ end"));
        key.SetValue("", REG_SZ, Sz("default"));
        key.SetValue("d", REG_DWORD, Dword(k * 1000));
        // The size grows with k: K0 has an empty value, while K7 has 91 bytes and so spans several
        // lines.
        std::vector<BYTE> bin(k * 13);
        for (size_t i = 0; i < bin.size(); ++i) bin[i] = BYTE(i + k);
        key.SetValue("b", REG_BINARY, bin);
        key.SetValue("m", REG_MULTI_SZ, Bytes(std::string_view("x\0y\0\0", 5)));
    }
    SampleHive sample;
    std::string text = FormatHive(tree, kRoot);
    std::string current;
    for (size_t start = 0, end; start < text.size(); start = end + 1) {
        end = text.find('\n', start);
        std::string line = text.substr(start, end - start);
        // The prefix is 20 characters long, and the closing bracket is one more, hence 20 and 21.
        // "[HKEY_LOCAL_MACHINE\SOFTWARE]" has 29 characters and gives the 8 of SOFTWARE. Lines
        // that are not headers keep the current owner, including continuation lines and the blank
        // line that ends a section.
        if (line.rfind("[HKEY_LOCAL_MACHINE\\", 0) == 0) current = line.substr(20, line.size() - 21);
        sample.lines.push_back(line);
        sample.owner.push_back(current);
    }
    sample.values = Flatten(tree);
    return sample;
}

// Undoes the split in MakeSample: every line gets its line end back, the last one too.
std::string Join(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

TEST(RegistryText, TruncatedAnywhereKeepsTheKeysBeforeTheCut) {
    SampleHive sample = MakeSample();
    std::string text = Join(sample.lines);
    // Steps of 7 bytes keep the number of parses down while the cuts still fall at varying places
    // within the lines. A cut at 0 tries the empty text.
    for (size_t cut = 0; cut <= text.size(); cut += 7) {
        ParsedHive parsed = ParseHive(std::string_view(text).substr(0, cut), kRoot);
        Flat flat = Flatten(parsed.tree);
        // Every key whose section, and the blank line after it, lies before the cut is whole.
        size_t offset = 0;
        for (size_t i = 0; i < sample.lines.size(); ++i) {
            // Offset is now the position just after the line end of line i, so offset <= cut means
            // the line is there in full.
            offset += sample.lines[i].size() + 1;
            // A section ends where the owner changes or the text runs out. Only then has every
            // line of the key been counted.
            bool sectionEnds = i + 1 == sample.lines.size() || sample.owner[i + 1] != sample.owner[i];
            if (offset <= cut && sectionEnds && !sample.owner[i].empty()) {
                ASSERT_EQ(flat[sample.owner[i]], sample.values[sample.owner[i]]) << "cut at " << cut;
            }
        }
    }
}

TEST(RegistryText, RandomDamageNeverLosesUntouchedKeys) {
    SampleHive sample = MakeSample();
    // The fixed seed makes a failing round happen again on the next run, so the round number in
    // the message is enough to find it.
    std::mt19937 rng(20240611);
    // The length is given so that the string goes on past its NUL. The characters are those the
    // format itself uses, which reach more branches of the reader than arbitrary bytes would.
    const std::string alphabet = std::string("\"\\[]=@:,;\n\r\t \0\xff", 16) + "0123456789abcdefhexdword()";
    // Three bytes in four come from the alphabet and the rest from the whole byte range.
    auto randomByte = [&] { return rng() % 4 ? alphabet[rng() % alphabet.size()] : char(rng() % 256); };
    for (int round = 0; round < 1500; ++round) {
        std::vector<std::string> lines = sample.lines;
        size_t at = rng() % lines.size();
        std::string& line = lines[at];
        // Holds the keys that this round may change, compared without case; these are left out of
        // the check further down.
        std::set<std::string, NameLess> touched{sample.owner[at]};
        // A section header that is no longer one lets its lines join the section before.
        if (at > 0 && sample.owner[at] != sample.owner[at - 1]) touched.insert(sample.owner[at - 1]);
        switch (rng() % 6) {
            case 0:  // change bytes
                // A changed byte may be a line end, so one damaged line can turn into several.
                for (int n = 1 + rng() % 3; n > 0 && !line.empty(); --n) line[rng() % line.size()] = randomByte();
                break;
            case 1:  // insert bytes
                for (int n = 1 + rng() % 8; n > 0; --n)
                    line.insert(line.begin() + rng() % (line.size() + 1), randomByte());
                break;
            case 2:  // delete bytes
                // erase stops at the end of the line when fewer bytes are left than asked for.
                if (!line.empty()) line.erase(rng() % line.size(), 1 + rng() % 6);
                break;
            case 3:  // a garbage line
                line += "\n";
                for (int n = rng() % 40; n > 0; --n) line += randomByte();
                break;
            case 4:  // a lost line
                line.clear();
                break;
            default:  // the file ends here, in the middle of the line
                line.resize(rng() % (line.size() + 1));
                // Shrinking removes only elements after this one, so the reference line stays
                // valid.
                lines.resize(at + 1);
                // Uses the owners of the undamaged sample, as the keys of the dropped lines are
                // lost too.
                for (size_t i = at; i < sample.owner.size(); ++i) touched.insert(sample.owner[i]);
                break;
        }
        // A damaged line that became the header of another key touches that key too.
        std::vector<std::string> renamed;
        // Looks at each piece of the line, since damage may have put line ends into it. Without a
        // further line end, min turns npos into the line's size; start then passes it and the loop
        // ends after the last piece.
        for (size_t start = 0, end; start <= line.size(); start = end + 1) {
            end = std::min(line.find('\n', start), line.size());
            std::string piece = line.substr(start, end - start);
            // The reader accepts a header with blanks or a carriage return behind it, so these are
            // removed before looking for the bracket.
            while (!piece.empty() && (piece.back() == ' ' || piece.back() == '\t' || piece.back() == '\r'))
                piece.pop_back();
            // More than 21 characters means that at least one is left for the path between prefix
            // and bracket.
            if (piece.rfind("[HKEY_LOCAL_MACHINE\\", 0) == 0 && piece.size() > 21 && piece.back() == ']')
                renamed.push_back(piece.substr(20, piece.size() - 21));
        }
        std::string text = Join(lines);
        if (rng() % 2) text.pop_back();  // with and without a final line end
        ParsedHive parsed = ParseHive(text, kRoot);
        Flat flat = Flatten(parsed.tree);
        for (const auto& [path, values] : sample.values) {
            // A path without a backslash is the root or SOFTWARE, which have no values in the
            // sample; the keys K0 to K7 are what is compared.
            if (touched.count(path) || path.find('\\') == std::string::npos) continue;
            bool isRenamed = false;
            // Not a plain ==, because a header damaged only in the case of its letters still names
            // the same key.
            for (const std::string& r : renamed) isRenamed = isRenamed || SameName(r, path);
            if (isRenamed) continue;
            ASSERT_EQ(flat[path], values)
                << "round " << round << ", line " << at << ": " << line.substr(0, 80) << "\nwas: " << sample.lines[at];
        }
        // Written back, the damage stays as it was and the rest reads the same.
        std::string again = FormatHive(parsed.tree, kRoot);
        for (const std::string& kept : AllKeptLines(parsed.tree))
            ASSERT_NE(again.find(kept), std::string::npos) << "round " << round;
        ParsedHive reread = ParseHive(again, kRoot);
        // This covers the touched keys as well: whatever the reader made of the damage must be
        // stable once it is written.
        ASSERT_EQ(Flatten(reread.tree), flat)
            << "round " << round << "\nline: " << line << "\nwas: " << sample.lines[at];
        ASSERT_EQ(AllKeptLines(reread.tree), AllKeptLines(parsed.tree)) << "round " << round;
    }
}

}  // namespace
