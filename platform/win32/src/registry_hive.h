#pragma once
// One hive in memory, and its REGEDIT4-style text form.
#include <string>
#include <string_view>
#include <vector>

#include "win32/registry.h"

namespace win32_registry {

// ASCII case folding: key and value names compare case-insensitively. Inline, as
// every registry read compares names.
inline unsigned char FoldName(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u + ('a' - 'A')) : u;
}

inline int CompareNames(std::string_view a, std::string_view b) {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = FoldName(a[i]), y = FoldName(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

inline bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldName(a[i]) != FoldName(b[i])) return false;
    return true;
}

// A hash of the folded name: a lookup among many values compares names only on a match.
inline uint32_t NameHash(std::string_view name) {
    uint32_t h = 2166136261u;
    for (char c : name) h = (h ^ FoldName(c)) * 16777619u;
    return h;
}

struct RegValue {
    std::string name;  // "" is the key's default value
    uint32_t nameHash = 0;
    DWORD type = 0;
    std::vector<BYTE> data;
};

struct RegKey {
    std::string name;                    // as first created
    std::vector<RegValue> values;        // in the order they were first set
    std::vector<RegKey> subkeys;         // sorted by CompareNames
    std::vector<std::string> keptLines;  // unreadable lines of this key's section, verbatim

    const RegValue* FindValue(std::string_view valueName) const;
    RegValue* FindValue(std::string_view valueName);
    const RegKey* FindSubkey(std::string_view keyName) const;
    RegKey* FindSubkey(std::string_view keyName);
    // The subkey of that name, created (keeping the given case) when missing.
    RegKey& AddSubkey(std::string_view keyName, bool* created);
    bool RemoveSubkey(std::string_view keyName);
    void SetValue(std::string_view valueName, DWORD type, std::vector<BYTE> data);
    bool RemoveValue(std::string_view valueName);
};

struct HiveTree {
    RegKey root;
    std::vector<std::string> preamble;  // unreadable lines before the first section, verbatim
};

// A key path below a hive root: components separated by '\'. An empty path is the root.
const RegKey* FindKey(const RegKey& root, std::string_view path);
RegKey* FindKey(RegKey& root, std::string_view path);
// Creates the missing keys along the path; *created tells whether the last one was new.
RegKey& CreateKey(RegKey& root, std::string_view path, bool* created);

struct ParsedHive {
    HiveTree tree;
    std::vector<std::string> problems;  // "line N: what"
};

// Keys nest at most this deep (as on Windows); deeper paths are refused or unreadable.
constexpr size_t kMaxKeyDepth = 512;
// The longest key name (one path component) and value name, in UTF-16 units as on
// Windows: longer ones are refused, so that no hive grows past what can be read back.
constexpr size_t kMaxKeyNameChars = 255;
constexpr size_t kMaxValueNameChars = 16383;

// UTF-16 units of UTF-8 text (a byte that starts no sequence counts as one).
inline size_t NameChars(std::string_view name) {
    size_t n = 0;
    for (char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        if ((u & 0xC0) != 0x80) n += u >= 0xF0 ? 2 : 1;
    }
    return n;
}
// Key paths of more components than kMaxKeyDepth, or with an empty component, are refused.
bool IsValidKeyPath(std::string_view path);

// Logical lines longer than this are not parsed (kept aside as they are).
constexpr size_t kMaxLineBytes = 8u * 1024u * 1024u;

// rootName is "HKEY_LOCAL_MACHINE" or "HKEY_CURRENT_USER": sections of another root
// are unreadable. Never fails: whatever cannot be read is kept in the tree as text.
ParsedHive ParseHive(std::string_view text, std::string_view rootName);
std::string FormatHive(const HiveTree& tree, std::string_view rootName);

}  // namespace win32_registry
