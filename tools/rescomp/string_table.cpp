// String tables: files of `id "text"` lines.
#include "string_table.h"

#include <cstdlib>
#include <fstream>

#include "manifest.h"

namespace rescomp {
namespace {

// Decodes one sequence per pass: the lead byte gives the number of continuation bytes, each adding
// six bits. On false, `out` keeps the units converted so far.
bool Utf8ToUtf16(const std::string& text, std::u16string& out) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    size_t n = text.size();
    for (size_t i = 0; i < n;) {
        uint32_t c = s[i];
        int more = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        // The -1 test comes first, so a byte that cannot lead a sequence never enters the sum. The
        // bound catches text that ends inside a sequence: a lone C3 has i + more = 1 and n = 1.
        if (more < 0 || i + more >= n) return false;
        // Strips the length marker from the lead byte: C3 & 1F = 3, and a following A9 makes (3 <<
        // 6) | 29 = E9 in hex.
        if (more > 0) c &= 0x3F >> more;
        for (int k = 1; k <= more; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) return false;
            c = (c << 6) | (s[i + k] & 0x3F);
        }
        i += more + 1;
        // Code points beyond 16 bits need a surrogate pair: 1F3B5 less 10000 is F3B5, giving D83C
        // and DFB5.
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return true;
}

}  // namespace

// Adds to `strings` without clearing it, so successive calls merge files. On failure the ids read
// before the bad line stay in the map.
bool ReadStringFile(const std::string& path, std::map<uint16_t, std::string>& strings, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::string where = path + ":" + std::to_string(number) + ": ";
        std::vector<std::string> words;
        std::vector<bool> quoted;
        if (!SplitWords(line, words, quoted, error)) {
            error = where + error;
            return false;
        }
        if (words.empty()) continue;
        char* end = nullptr;
        // Base 0 takes decimal, 0x hexadecimal and leading-zero octal, so 010 is id 8. A number
        // too large for the type comes back as its maximum and fails the 0xFFFF test below.
        unsigned long id = std::strtoul(words[0].c_str(), &end, 0);
        // The word count is tested first because the tests after it index the second word.
        if (words.size() != 2 || quoted[0] || !quoted[1] || *end != '\0' || words[0].empty() || id > 0xFFFF) {
            error = where + "expected: id \"text\"";
            return false;
        }
        if (!strings.emplace(static_cast<uint16_t>(id), words[1]).second) {
            error = where + "string " + words[0] + " is defined twice";
            return false;
        }
    }
    return true;
}

// Groups the strings by block, then serialises the blocks in id order. Failure returns an empty
// map, as does empty input, and `error` is not cleared on success, so a caller should pass it in
// empty to tell the two apart.
std::map<uint16_t, std::vector<uint8_t>> BuildStringBlocks(const std::map<uint16_t, std::string>& strings,
                                                           std::string& error) {
    std::map<uint16_t, std::vector<std::u16string>> blocks;
    for (const auto& [id, text] : strings) {
        std::u16string wide;
        // The length is stored in 16 bits, which limits a string to 0xFFFF units.
        if (!Utf8ToUtf16(text, wide) || wide.size() > 0xFFFF) {
            error = "string " + std::to_string(id) + " is not valid UTF-8 text";
            return {};
        }
        // Id 17 goes to block (17 >> 4) + 1 = 2, slot 17 & 15 = 1.
        auto& block = blocks[static_cast<uint16_t>((id >> 4) + 1)];
        // A string's place in its block is its only id, so unused slots must exist as empty
        // strings. For a block already begun this changes nothing.
        block.resize(16);
        block[id & 15] = wide;
    }
    std::map<uint16_t, std::vector<uint8_t>> out;
    for (const auto& [blockId, texts] : blocks) {
        std::vector<uint8_t>& bytes = out[blockId];
        for (const std::u16string& text : texts) {
            // The length counts UTF-16 units, not bytes, and no terminator follows the text.
            bytes.push_back(static_cast<uint8_t>(text.size() & 0xFF));
            bytes.push_back(static_cast<uint8_t>(text.size() >> 8));
            for (char16_t unit : text) {
                bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
                bytes.push_back(static_cast<uint8_t>(unit >> 8));
            }
        }
    }
    return out;
}

}  // namespace rescomp
