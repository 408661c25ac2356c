// The REGEDIT4-style text of a hive:
//
//   REGEDIT4
//
//   [HKEY_LOCAL_MACHINE\SOFTWARE\Key]
//   @="default value"
//   "Text"="with \\ and \" escaped"
//   "Number"=dword:0000002a
//   "Bytes"=hex:01,02,\   <- long data carries on, indented, on the next line
//     03
//   "Other"=hex(7):61,00,00
//
// A line that cannot be read is never dropped: it stays with the section it stood in
// (or before the first section) and is written back as it was, so a damaged file loses
// nothing when a program rewrites it. Lines after an unreadable section header stay
// with that header.
#include <algorithm>
#include <cstdio>
#include <deque>
#include <unordered_map>

#include "registry_hive.h"

namespace win32_registry {

namespace {

constexpr size_t kMaxProblems = 100;
constexpr size_t kHexLineWidth = 76;

bool IsBlankChar(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimLeft(std::string_view s) {
    while (!s.empty() && IsBlankChar(s.front())) s.remove_prefix(1);
    return s;
}

std::string_view TrimRight(std::string_view s) {
    while (!s.empty() && IsBlankChar(s.back())) s.remove_suffix(1);
    return s;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && SameName(s.substr(0, prefix.size()), prefix);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// 1 to maxDigits hex digits, the whole of s.
bool ParseHexNumber(std::string_view s, size_t maxDigits, DWORD* out) {
    if (s.empty() || s.size() > maxDigits) return false;
    DWORD v = 0;
    for (char c : s) {
        int d = HexDigit(c);
        if (d < 0) return false;
        v = (v << 4) | static_cast<DWORD>(d);
    }
    *out = v;
    return true;
}

// A line without the '\r' of a CRLF end. Kept lines keep it, so they go back byte for byte.
std::string_view WithoutCr(std::string_view raw) {
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    return raw;
}

// Physical lines, split at '\n'.
class LineReader {
public:
    explicit LineReader(std::string_view text) : text_(text) {}

    bool Next(std::string_view* line, size_t* number) {
        if (!Peek(line)) return false;
        pos_ = next_;
        *number = ++number_;
        return true;
    }
    bool Peek(std::string_view* line) {
        if (pos_ >= text_.size()) return false;
        size_t end = text_.find('\n', pos_);
        next_ = end == std::string_view::npos ? text_.size() : end + 1;
        if (end == std::string_view::npos) end = text_.size();
        *line = text_.substr(pos_, end - pos_);
        return true;
    }

private:
    std::string_view text_;
    size_t pos_ = 0;
    size_t next_ = 0;
    size_t number_ = 0;
};

// A quoted string at the start of s with only \\ and \" as escapes; s is moved past it.
bool ParseQuoted(std::string_view& s, std::string* out) {
    if (s.empty() || s.front() != '"') return false;
    out->clear();
    for (size_t i = 1; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"') {
            s.remove_prefix(i + 1);
            return true;
        }
        if (c == '\\') {
            if (i + 1 >= s.size() || (s[i + 1] != '\\' && s[i + 1] != '"')) return false;
            c = s[++i];
        }
        out->push_back(c);
    }
    return false;  // no closing quote
}

// "name"= or @= at the start of a value line; rest is what follows the '='.
bool ParseValueName(std::string_view line, std::string* name, std::string_view* rest) {
    std::string_view s = line;
    if (!s.empty() && s.front() == '@') {
        name->clear();
        s.remove_prefix(1);
    } else if (!ParseQuoted(s, name)) {
        return false;
    }
    s = TrimLeft(s);
    if (s.empty() || s.front() != '=') return false;
    *rest = TrimLeft(s.substr(1));
    return true;
}

// Comma-separated bytes of one or two hex digits each.
bool ParseHexBytes(std::string_view s, std::vector<BYTE>* out) {
    out->clear();
    s = TrimRight(TrimLeft(s));
    if (s.empty()) return true;
    while (true) {
        size_t comma = s.find(',');
        std::string_view item = TrimRight(TrimLeft(s.substr(0, comma)));
        DWORD b = 0;
        if (!ParseHexNumber(item, 2, &b)) return false;
        out->push_back(static_cast<BYTE>(b));
        if (comma == std::string_view::npos) return true;
        s = s.substr(comma + 1);
    }
}

bool ParseValueData(std::string_view s, DWORD* type, std::vector<BYTE>* data) {
    if (!s.empty() && s.front() == '"') {
        std::string text;
        if (!ParseQuoted(s, &text) || !TrimRight(s).empty()) return false;
        *type = REG_SZ;
        data->assign(text.begin(), text.end());
        data->push_back(0);
        return true;
    }
    if (StartsWithNoCase(s, "dword:")) {
        DWORD v = 0;
        if (!ParseHexNumber(TrimRight(s.substr(6)), 8, &v)) return false;
        *type = REG_DWORD;
        data->assign(
            {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16), static_cast<BYTE>(v >> 24)});
        return true;
    }
    if (StartsWithNoCase(s, "hex:")) {
        *type = REG_BINARY;
        return ParseHexBytes(s.substr(4), data);
    }
    if (StartsWithNoCase(s, "hex(")) {
        size_t close = s.find(')');
        if (close == std::string_view::npos || close + 1 >= s.size() || s[close + 1] != ':') return false;
        if (!ParseHexNumber(s.substr(4, close - 4), 8, type)) return false;
        return ParseHexBytes(s.substr(close + 2), data);
    }
    return false;
}

// Whether a hex value's line ends in the continuation mark '\'.
bool EndsWithContinuation(std::string_view rest) {
    if (!StartsWithNoCase(rest, "hex")) return false;
    rest = TrimRight(rest);
    return !rest.empty() && rest.back() == '\\';
}

// The indented lines that carry on a hex value hold nothing but bytes.
bool IsContinuationLine(std::string_view line) {
    if (line.empty() || !IsBlankChar(line.front())) return false;
    bool digit = false;
    for (char c : line) {
        if (HexDigit(c) >= 0) {
            digit = true;
        } else if (c != ',' && c != '\\' && !IsBlankChar(c)) {
            return false;
        }
    }
    return digit;
}

// "[ROOT\A\B]" -> the key path A\B ("" for the root); false when unreadable.
bool ParseSection(std::string_view line, std::string_view rootName, std::string_view* keyPath) {
    std::string_view s = TrimRight(line);
    if (s.size() < 2 || s.front() != '[' || s.back() != ']') return false;
    std::string_view path = s.substr(1, s.size() - 2);
    size_t cut = path.find('\\');
    if (!SameName(path.substr(0, cut), rootName)) return false;
    if (cut == std::string_view::npos) {
        *keyPath = std::string_view();
        return true;
    }
    path = path.substr(cut + 1);
    // "[ROOT\]", "[ROOT\A\\B]" and paths deeper than keys may nest are unreadable.
    if (path.empty() || !IsValidKeyPath(path)) return false;
    *keyPath = path;
    return true;
}

// Key paths in the order of the tree: component by component, a parent before its
// children.
int ComparePaths(std::string_view a, std::string_view b) {
    for (;;) {
        if (a.empty() || b.empty()) return a.empty() ? (b.empty() ? 0 : -1) : 1;
        size_t ca = a.find('\\'), cb = b.find('\\');
        int order = CompareNames(a.substr(0, ca), b.substr(0, cb));
        if (order != 0) return order;
        a = ca == std::string_view::npos ? std::string_view() : a.substr(ca + 1);
        b = cb == std::string_view::npos ? std::string_view() : b.substr(cb + 1);
    }
}

// A value set twice in a key keeps its first place and its last data, as setting it
// again through the API would.
void MergeRepeatedValues(RegKey& key) {
    if (key.values.size() > 1) {
        std::unordered_map<std::string, size_t> first;
        first.reserve(key.values.size());
        std::vector<bool> repeated(key.values.size());
        bool any = false;
        for (size_t i = 0; i < key.values.size(); ++i) {
            std::string folded(key.values[i].name);
            for (char& c : folded) c = static_cast<char>(FoldName(c));
            auto [at, added] = first.emplace(std::move(folded), i);
            if (added) continue;
            RegValue& kept = key.values[at->second];
            kept.type = key.values[i].type;
            kept.data = std::move(key.values[i].data);
            repeated[i] = any = true;
        }
        if (any) {
            size_t out = 0;
            for (size_t i = 0; i < key.values.size(); ++i) {
                if (repeated[i]) continue;
                if (out != i) key.values[out] = std::move(key.values[i]);
                ++out;
            }
            key.values.resize(out);
        }
    }
    for (RegKey& sub : key.subkeys) MergeRepeatedValues(sub);
}

class Parser {
public:
    Parser(std::string_view text, std::string_view rootName) : reader_(text), rootName_(rootName) {}

    ParsedHive Run() {
        sink_ = &out_.tree.preamble;
        bool started = false;
        std::string_view raw;
        size_t number = 0;
        while (reader_.Next(&raw, &number)) {
            if (!started) {
                if (number == 1 && raw.substr(0, 3) == "\xEF\xBB\xBF") raw.remove_prefix(3);
                if (TrimRight(TrimLeft(WithoutCr(raw))).empty()) continue;
                started = true;
                if (TrimRight(WithoutCr(raw)) == "REGEDIT4") continue;
                Problem(number, "no REGEDIT4 header");
            }
            Line(raw, number);
        }
        if (droppedProblems_ > 0)
            out_.problems.push_back("... and " + std::to_string(droppedProblems_) + " more problems");
        BuildTree();
        return std::move(out_);
    }

private:
    void Line(std::string_view raw, size_t number) {
        std::string_view line = WithoutCr(raw);
        if (TrimLeft(line).empty()) return;
        if (line.size() > kMaxLineBytes) return Keep(raw, number, "line too long");
        if (line.find('\0') != std::string_view::npos) return Keep(raw, number, "binary data");
        if (line.front() == ';') {  // a comment stays where it is, quietly
            sink_->emplace_back(raw);
            return;
        }
        if (line.front() == '[') {
            std::string_view path;
            if (ParseSection(line, rootName_, &path)) {
                sections_.push_back(Section{std::string(path), RegKey()});
                current_ = &sections_.back().key;
                sink_ = &current_->keptLines;
                inBadSection_ = false;
                return;
            }
            current_ = nullptr;
            inBadSection_ = true;
            return Keep(raw, number, "unreadable section header; its lines are kept aside");
        }
        ValueLine(raw, number);
    }

    void ValueLine(std::string_view raw, size_t number) {
        std::string name;
        std::string_view rest;
        bool nameRead = ParseValueName(WithoutCr(raw), &name, &rest);
        std::string kept(raw);
        std::string joined;
        if (nameRead && EndsWithContinuation(rest)) {
            joined.assign(TrimRight(rest));
            std::string_view next;
            while (!joined.empty() && joined.back() == '\\' && reader_.Peek(&next) &&
                   IsContinuationLine(WithoutCr(next)) && joined.size() + next.size() <= kMaxLineBytes) {
                size_t ignored;
                reader_.Next(&next, &ignored);
                kept.append("\n").append(next);
                joined.pop_back();
                joined.append(TrimRight(TrimLeft(WithoutCr(next))));
            }
            rest = joined;
        }
        if (!current_) return Keep(kept, number, inBadSection_ ? nullptr : "line outside any section");
        DWORD type = REG_NONE;
        std::vector<BYTE> data;
        if (!nameRead) return Keep(kept, number, "unreadable value name");
        if (!ParseValueData(rest, &type, &data)) return Keep(kept, number, "unreadable value data");
        // Repeated names are merged once the whole file is read.
        RegValue& v = current_->values.emplace_back();
        v.nameHash = NameHash(name);
        v.name = std::move(name);
        v.type = type;
        v.data = std::move(data);
    }

    // The sections, in the order of the tree, become its keys: each key is appended
    // after its elder siblings, and a key with many values or subkeys costs no more
    // than its share of the file.
    void BuildTree() {
        std::vector<Section*> order;
        order.reserve(sections_.size());
        for (Section& section : sections_) order.push_back(&section);
        std::stable_sort(order.begin(), order.end(),
                         [](const Section* a, const Section* b) { return ComparePaths(a->path, b->path) < 0; });
        RegKey& root = out_.tree.root;
        for (Section* section : order) {
            RegKey& key = section->path.empty() ? root : CreateKey(root, section->path, nullptr);
            for (RegValue& v : section->key.values) key.values.push_back(std::move(v));
            for (std::string& line : section->key.keptLines) key.keptLines.push_back(std::move(line));
        }
        sections_.clear();
        MergeRepeatedValues(root);
    }

    // Lines of an unreadable section were reported with its header; why is null for them.
    void Keep(std::string_view lines, size_t number, const char* why) {
        sink_->emplace_back(lines);
        if (why) Problem(number, why);
    }

    void Problem(size_t number, const char* why) {
        if (out_.problems.size() >= kMaxProblems) {
            ++droppedProblems_;
            return;
        }
        out_.problems.push_back("line " + std::to_string(number) + ": " + why);
    }

    struct Section {
        std::string path;  // below the root; "" for the root itself
        RegKey key;        // its values and kept lines, in the order read
    };

    LineReader reader_;
    std::string_view rootName_;
    ParsedHive out_;
    std::deque<Section> sections_;  // in file order; a deque keeps current_ and sink_ valid
    RegKey* current_ = nullptr;     // null before the first section and inside an unreadable one
    bool inBadSection_ = false;
    std::vector<std::string>* sink_ = nullptr;
    size_t droppedProblems_ = 0;
};

void AppendQuoted(std::string& out, std::string_view s) {
    out.push_back('"');
    for (char c : s) {
        if (c == '\\' || c == '"') out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
}

// A REG_SZ is written as text when the text reads back to the same bytes.
bool IsPlainString(const RegValue& v) {
    if (v.type != REG_SZ || v.data.empty() || v.data.back() != 0) return false;
    for (size_t i = 0; i + 1 < v.data.size(); ++i) {
        BYTE b = v.data[i];
        if (b == 0 || b == '\n' || b == '\r') return false;
    }
    return true;
}

void AppendValue(std::string& out, const RegValue& v) {
    size_t lineStart = out.size();
    if (v.name.empty()) {
        out.push_back('@');
    } else {
        AppendQuoted(out, v.name);
    }
    out.push_back('=');
    if (IsPlainString(v)) {
        AppendQuoted(out, std::string_view(reinterpret_cast<const char*>(v.data.data()), v.data.size() - 1));
    } else if (v.type == REG_DWORD && v.data.size() == 4) {
        char buf[16];
        DWORD d = v.data[0] | (DWORD(v.data[1]) << 8) | (DWORD(v.data[2]) << 16) | (DWORD(v.data[3]) << 24);
        std::snprintf(buf, sizeof buf, "dword:%08x", static_cast<unsigned>(d));
        out += buf;
    } else {
        char buf[24];
        if (v.type == REG_BINARY) {
            out += "hex:";
        } else {
            std::snprintf(buf, sizeof buf, "hex(%x):", static_cast<unsigned>(v.type));
            out += buf;
        }
        static const char kDigits[] = "0123456789abcdef";
        for (size_t i = 0; i < v.data.size(); ++i) {
            out.push_back(kDigits[v.data[i] >> 4]);
            out.push_back(kDigits[v.data[i] & 15]);
            if (i + 1 < v.data.size()) {
                out.push_back(',');
                if (out.size() - lineStart >= kHexLineWidth) {
                    out += "\\\n  ";
                    lineStart = out.size() - 2;
                }
            }
        }
    }
    out.push_back('\n');
}

// Kept lines go back as they were; after one that ends in the continuation mark a blank
// line stops it from taking in the kept line that follows.
void AppendKept(std::string& out, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        out.append(line).push_back('\n');
        std::string_view last = TrimRight(line);
        if (!last.empty() && last.back() == '\\') out.push_back('\n');
    }
}

// The root's section is written only when it holds something; every other key has one.
void AppendKey(std::string& out, const RegKey& key, std::string& path, bool isRoot) {
    if (!isRoot || !key.values.empty() || !key.keptLines.empty()) {
        out += '[';
        out += path;
        out += "]\n";
        for (const RegValue& v : key.values) AppendValue(out, v);
        AppendKept(out, key.keptLines);
        out.push_back('\n');
    }
    for (const RegKey& sub : key.subkeys) {
        size_t keep = path.size();
        path.append("\\").append(sub.name);
        AppendKey(out, sub, path, false);
        path.resize(keep);
    }
}

}  // namespace

ParsedHive ParseHive(std::string_view text, std::string_view rootName) { return Parser(text, rootName).Run(); }

std::string FormatHive(const HiveTree& tree, std::string_view rootName) {
    std::string out = "REGEDIT4\n";
    AppendKept(out, tree.preamble);
    out.push_back('\n');
    std::string path(rootName);
    AppendKey(out, tree.root, path, true);
    return out;
}

}  // namespace win32_registry
