// The resource manifest: what a module embeds (format in cmake/LumetraResources.cmake).
#include "manifest.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>

namespace rescomp {
namespace {

// Reads a text manifest line by line into entries that name a resource's type, its name and its
// file. ReadManifest has SplitWords cut each line into words, with Unescape decoding the quoted
// ones, then turns type and name into numbers or text and looks the file up on disk. The first
// failure ends the reading with false and a reason in `error`; entries from earlier lines stay in
// the caller's vector.
const std::map<std::string, uint16_t> kStandardTypes = {
    {"CURSOR", 1},       {"BITMAP", 2},  {"ICON", 3},     {"MENU", 4},  {"DIALOG", 5},   {"FONT", 8},
    {"ACCELERATORS", 9}, {"RCDATA", 10}, {"VERSION", 16}, {"HTML", 23}, {"MANIFEST", 24}};

bool IsFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool ParseNumber(const std::string& word, uint16_t& value) {
    if (word.empty()) return false;
    char* end = nullptr;
    // Base 0 takes the C prefixes: "0x10" is 16 and "010" is 8.
    unsigned long n = std::strtoul(word.c_str(), &end, 0);
    // The whole word must be a number that fits 16 bits. The digit test turns down a leading sign
    // or blank, which strtoul would accept. `value` is left alone on failure.
    if (*end != '\0' || n > 0xFFFF || !std::isdigit(static_cast<unsigned char>(word[0]))) return false;
    value = static_cast<uint16_t>(n);
    return true;
}

// Three bytes are enough, as the caller passes at most four hex digits: 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}  // namespace

bool Unescape(const std::string& text, std::string& out, std::string& error) {
    // `out` is cleared before `text` is read, so the two must be different strings. After a
    // failure it holds what was decoded so far.
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i >= text.size()) {
            error = "a backslash ends the text";
            return false;
        }
        switch (text[i]) {
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case '0':
                out += '\0';
                break;
            case 'a':
                out += '\a';
                break;
            case '\\':
                out += '\\';
                break;
            case '"':
                out += '"';
                break;
            case '\'':
                out += '\'';
                break;
            case 'x':
            case 'u': {
                bool unicode = text[i] == 'u';
                size_t digits = unicode ? 4 : 2;
                // `i` stands on the letter, so the last digit is at i + digits. For \x4 at the end
                // of a text, i is 1 and the size 3: 1 + 2 reaches the size and fails.
                if (i + digits >= text.size()) {
                    error = "short escape";
                    return false;
                }
                std::string hex = text.substr(i + 1, digits);
                // strtoul would stop quietly at a bad digit, so each is checked first.
                for (char h : hex) {
                    if (!std::isxdigit(static_cast<unsigned char>(h))) {
                        error = "bad escape digits";
                        return false;
                    }
                }
                uint32_t value = static_cast<uint32_t>(std::strtoul(hex.c_str(), nullptr, 16));
                if (unicode) {
                    AppendUtf8(out, value);
                } else {
                    out += static_cast<char>(value);
                }
                i += digits;
                break;
            }
            default:
                error = std::string("unknown escape \\") + text[i];
                return false;
        }
    }
    return true;
}

bool SplitWords(const std::string& line, std::vector<std::string>& words, std::vector<bool>& quoted,
                std::string& error) {
    // `words` and `quoted` grow together, so one index serves both. The flags let the caller tell
    // a quoted "101" from a bare 101 once the quotes are gone.
    words.clear();
    quoted.clear();
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        // Counting '\r' as a blank lets files with CRLF line ends be read.
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        // A comment starts only where a word could: a#b stays one word, and a '#' inside quotes is
        // text.
        if (c == '#') break;
        if (c == '"') {
            std::string raw;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                if (line[i] == '\\' && i + 1 < line.size()) {
                    raw += line[i];
                    raw += line[i + 1];
                    i += 2;
                    continue;
                }
                if (line[i] == '"') {
                    closed = true;
                    ++i;
                    break;
                }
                raw += line[i++];
            }
            if (!closed) {
                error = "unterminated quoted text";
                return false;
            }
            std::string text;
            if (!Unescape(raw, text, error)) return false;
            // An empty quoted text counts as a word. The next word may follow the closing quote
            // without a blank.
            words.push_back(text);
            quoted.push_back(true);
        } else {
            size_t start = i;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
            words.push_back(line.substr(start, i - start));
            quoted.push_back(false);
        }
    }
    return true;
}

bool ReadManifest(const std::string& path, const std::vector<std::string>& searchFolders,
                  std::vector<ManifestEntry>& entries, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    // The manifest's own folder: "res/app.txt" gives "res", and a bare "app.txt" gives ".".
    std::string base = path.substr(0, path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/'));
    if (base.empty()) base = ".";
    // The manifest's folder goes before the search folders, which are tried in order. An absolute
    // path is returned without a look at the disk; "" means not found.
    auto resolve = [&](const std::string& file) -> std::string {
        if (!file.empty() && file[0] == '/') return file;
        if (IsFile(base + "/" + file)) return base + "/" + file;
        for (const std::string& folder : searchFolders) {
            if (IsFile(folder + "/" + file)) return folder + "/" + file;
        }
        return "";
    };
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::vector<std::string> words;
        std::vector<bool> quoted;
        std::string where = path + ":" + std::to_string(number) + ": ";
        if (!SplitWords(line, words, quoted, error)) {
            error = where + error;
            return false;
        }
        if (words.empty()) continue;
        ManifestEntry entry;
        entry.line = number;
        std::string file;
        // Only the bare word is the keyword; in quotes it is a type name like others.
        if (!quoted[0] && words[0] == "STRINGTABLE") {
            if (words.size() != 2) {
                error = where + "STRINGTABLE takes one file name";
                return false;
            }
            entry.stringTable = true;
            entry.type.id = 6;
            file = words[1];
        } else {
            if (words.size() != 3 || !quoted[2]) {
                error = where + "expected: TYPE NAME \"file\"";
                return false;
            }
            auto standard = kStandardTypes.find(words[0]);
            // A bare ICON becomes 3, but "ICON" in quotes stays a text type. Bare words that are
            // neither standard names nor numbers become text too.
            if (!quoted[0] && standard != kStandardTypes.end()) {
                entry.type.id = standard->second;
            } else if (quoted[0] || !ParseNumber(words[0], entry.type.id)) {
                entry.type.text = words[0];
            }
            if (quoted[1] || !ParseNumber(words[1], entry.name.id)) entry.name.text = words[1];
            // A bare 0 parses as a number, so it has to be turned down here.
            if ((entry.type.text.empty() && entry.type.id == 0) || (entry.name.text.empty() && entry.name.id == 0)) {
                error = where + "ids start at 1";
                return false;
            }
            file = words[2];
        }
        entry.file = resolve(file);
        if (entry.file.empty()) {
            error = where + "no file \"" + file + "\"";
            return false;
        }
        // The resolved path is tested, so a quote or backslash in a folder's name counts as well.
        if (entry.file.find_first_of("\"\\\n") != std::string::npos) {
            error = where + "file names with quotes or backslashes cannot be embedded";
            return false;
        }
        entries.push_back(entry);
    }
    return true;
}

}  // namespace rescomp
