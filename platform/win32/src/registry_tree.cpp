// Keys and values of one hive in memory.
#include <algorithm>

#include "registry_hive.h"

namespace win32_registry {

namespace {
// Keeps a hive as nested keys and looks them up or edits them by name or by backslash-separated
// path. Subkeys stay in CompareNames order, which both binary searches rely on, so a new one has
// to go in at its lower bound. Values keep the order they were first set in and are scanned one by
// one. Path functions go down one component at a time through the subkey methods.
template <typename Keys>
auto LowerBound(Keys& keys, std::string_view name) {
    return std::lower_bound(keys.begin(), keys.end(), name,
                            [](const RegKey& k, std::string_view n) { return CompareNames(k.name, n) < 0; });
}
}  // namespace

const RegValue* RegKey::FindValue(std::string_view valueName) const {
    uint32_t hash = NameHash(valueName);
    // The hash only screens out other names cheaply; SameName decides, since different names can
    // share a hash.
    for (const RegValue& v : values)
        if (v.nameHash == hash && SameName(v.name, valueName)) return &v;
    return nullptr;
}

RegValue* RegKey::FindValue(std::string_view valueName) {
    return const_cast<RegValue*>(static_cast<const RegKey*>(this)->FindValue(valueName));
}

const RegKey* RegKey::FindSubkey(std::string_view keyName) const {
    size_t low = 0, high = subkeys.size();
    // A match can only lie in [low, high). Looking for D among A, C, E: C moves low to 2, E moves
    // high to 2, and the search ends with null.
    while (low < high) {
        size_t mid = low + (high - low) / 2;
        int order = CompareNames(subkeys[mid].name, keyName);
        if (order == 0) return &subkeys[mid];
        if (order < 0) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    return nullptr;
}

RegKey* RegKey::FindSubkey(std::string_view keyName) {
    return const_cast<RegKey*>(static_cast<const RegKey*>(this)->FindSubkey(keyName));
}

// Inserting can move siblings, so references to them taken earlier must not be used afterwards. An
// existing key keeps its own spelling.
RegKey& RegKey::AddSubkey(std::string_view keyName, bool* created) {
    auto it = LowerBound(subkeys, keyName);
    if (it != subkeys.end() && SameName(it->name, keyName)) {
        if (created) *created = false;
        return *it;
    }
    if (created) *created = true;
    RegKey key;
    key.name = std::string(keyName);
    return *subkeys.insert(it, std::move(key));
}

bool RegKey::RemoveSubkey(std::string_view keyName) {
    auto it = LowerBound(subkeys, keyName);
    if (it == subkeys.end() || !SameName(it->name, keyName)) return false;
    subkeys.erase(it);
    return true;
}

void RegKey::SetValue(std::string_view valueName, DWORD type, std::vector<BYTE> data) {
    RegValue* v = FindValue(valueName);
    if (!v) {
        values.emplace_back();
        v = &values.back();
        v->name = std::string(valueName);
        // Must be set together with the name, or FindValue will pass over this value.
        v->nameHash = NameHash(valueName);
    }
    v->type = type;
    v->data = std::move(data);
}

bool RegKey::RemoveValue(std::string_view valueName) {
    uint32_t hash = NameHash(valueName);
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (it->nameHash == hash && SameName(it->name, valueName)) {
            values.erase(it);
            return true;
        }
    }
    return false;
}

bool IsValidKeyPath(std::string_view path) {
    if (path.empty()) return true;
    size_t depth = 1;
    // Starting as if after a separator makes a leading backslash fail just like a doubled one.
    char previous = '\\';
    for (char c : path) {
        if (c == '\\') {
            if (previous == '\\' || ++depth > kMaxKeyDepth) return false;
        }
        previous = c;
    }
    return previous != '\\';
}

const RegKey* FindKey(const RegKey& root, std::string_view path) {
    const RegKey* key = &root;
    size_t start = 0;
    while (start < path.size() && key) {
        size_t end = start;
        while (end < path.size() && path[end] != '\\') ++end;  // names are short: no memchr
        key = key->FindSubkey(path.substr(start, end - start));
        start = end + 1;
    }
    return key;
}

RegKey* FindKey(RegKey& root, std::string_view path) {
    return const_cast<RegKey*>(FindKey(static_cast<const RegKey&>(root), path));
}

RegKey& CreateKey(RegKey& root, std::string_view path, bool* created) {
    RegKey* key = &root;
    if (created) *created = false;
    while (!path.empty()) {
        size_t cut = path.find('\\');
        // Each level overwrites created, so it ends up describing the last component: for A\B with
        // only A present it goes false, then true.
        key = &key->AddSubkey(path.substr(0, cut), created);
        path = cut == std::string_view::npos ? std::string_view() : path.substr(cut + 1);
    }
    return *key;
}

}  // namespace win32_registry
