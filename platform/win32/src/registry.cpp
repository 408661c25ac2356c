// The key API over the two hive stores. An HKEY of an opened key is not a pointer: it
// carries the hive, a slot in that hive's table of open keys and the slot's use count,
// so a closed or made-up handle is refused without being dereferenced. Each hive's
// mutex guards its store and its open keys.
#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>

#include "registry_store.h"
#include "win32/registry.h"

using namespace win32_registry;

namespace {

// These indexes pick the entry in HiveAt's array, whose order must match them, and also form bit 0
// of an encoded handle, so a third value would not fit.
constexpr int kMachine = 0;
constexpr int kUser = 1;
constexpr std::string_view kClassesPath = "SOFTWARE\\Classes";

// The low byte of an encoded handle holds this tag and, in bit 0, the hive. The slot takes bits 8
// to 31, which is why a table stops at 2^24 slots, and the use count starts at bit 32.
constexpr uintptr_t kHandleTag = 0x10;
constexpr uint32_t kMaxSlots = 1u << 24;

constexpr REGSAM kGenericRead = 0x80000000u;
constexpr REGSAM kGenericWrite = 0x40000000u;
constexpr REGSAM kGenericExecute = 0x20000000u;
constexpr REGSAM kGenericAll = 0x10000000u;
// RegDeleteKey accepts a handle holding any one of these rights, not all three.
constexpr REGSAM kAnyWrite = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | DELETE;

struct OpenKey {
    uint32_t uses = 1;  // bumped on every close, so an old handle to a reused slot is refused
    bool open = false;
    // Counted from the hive's root, so a key opened through HKEY_CLASSES_ROOT has
    // "SOFTWARE\Classes" in front.
    std::string path;
    REGSAM access = 0;
    const RegKey* key = nullptr;  // found in the tree of generation keyGeneration
    uint64_t keyGeneration = 0;
};

struct Hive {
    explicit Hive(const char* rootName) : store(rootName) {}
    HiveStore store;
    std::deque<OpenKey> slots;  // a deque: opening a key moves no other
    // Indexes of closed slots: one enters when its key is closed and leaves when the slot is used
    // again.
    std::vector<uint32_t> freeSlots;
};

// Never destroyed: programs may still use the registry from their own static destructors.
Hive& HiveAt(int index) {
    static Hive* hives[2] = {new Hive("HKEY_LOCAL_MACHINE"), new Hive("HKEY_CURRENT_USER")};
    return *hives[index];
}

// Stands in for a predefined root's missing key. Callers compare its address to tell a missing key
// from a present but empty one, so there must be just one instance.
const RegKey& EmptyKey() {
    static const RegKey* empty = new RegKey();
    return *empty;
}

// What an HKEY names, before the hive is locked.
struct HandleRef {
    int hive = 0;
    bool predefined = false;
    std::string_view base;  // predefined: the key the root stands for
    uint32_t slot = 0;
    uint32_t uses = 0;
};

// Needs no lock, as it reads the handle's bits and not the slot table. Whether the slot is still
// open is for Target::Check to find out.
bool Decode(HKEY hKey, HandleRef* ref) {
    if (hKey == HKEY_LOCAL_MACHINE || hKey == HKEY_CURRENT_USER || hKey == HKEY_CLASSES_ROOT) {
        ref->predefined = true;
        ref->hive = hKey == HKEY_CURRENT_USER ? kUser : kMachine;
        ref->base = hKey == HKEY_CLASSES_ROOT ? kClassesPath : std::string_view();
        return true;
    }
    uintptr_t v = reinterpret_cast<uintptr_t>(hKey);
    // The mask skips the hive bit, and a use count of 0 is refused. Example: 0x200000311 has the
    // low byte 0x11, so the tag matches; it names hive 1, slot 3, use count 2.
    if ((v & 0xFE) != kHandleTag || (v >> 32) == 0) return false;
    ref->hive = static_cast<int>(v & 1);
    ref->slot = static_cast<uint32_t>((v >> 8) & (kMaxSlots - 1));
    ref->uses = static_cast<uint32_t>(v >> 32);
    return true;
}

// The inverse of Decode for opened keys. The fields must not overlap, so slot has to be below
// kMaxSlots, which AddOpenKey ensures, and uses must not be 0.
HKEY Encode(int hive, uint32_t slot, uint32_t uses) {
    return reinterpret_cast<HKEY>((static_cast<uintptr_t>(uses) << 32) | (static_cast<uintptr_t>(slot) << 8) |
                                  kHandleTag | static_cast<uintptr_t>(hive));
}

REGSAM EffectiveAccess(REGSAM sam) {
    if (sam & (MAXIMUM_ALLOWED | kGenericAll)) return KEY_ALL_ACCESS;
    // Bits outside KEY_ALL_ACCESS are dropped without an error. A request of 0 stays 0: the key
    // opens, but every Allows check on it fails.
    REGSAM access = sam & KEY_ALL_ACCESS;
    if (sam & (kGenericRead | kGenericExecute)) access |= KEY_READ;
    if (sam & kGenericWrite) access |= KEY_WRITE;
    return access;
}

// The key an HKEY names, valid while the hive's mutex is held.
class Target {
public:
    // Looks nothing up yet: Check must succeed before the path, the access or the key is used, and
    // WithKey sees to that.
    Target(Hive& hive, const HandleRef& ref) : hive_(hive), ref_(ref) {}

    LONG Check() {
        if (ref_.predefined) {
            path_ = ref_.base;
            access_ = KEY_ALL_ACCESS;
            return ERROR_SUCCESS;
        }
        if (ref_.slot >= hive_.slots.size()) return ERROR_INVALID_HANDLE;
        slot_ = &hive_.slots[ref_.slot];
        // A slot's first key has use count 1. Closing it makes the slot count 2, so the old
        // handle, still carrying 1, is refused even when another key is open there.
        if (!slot_->open || slot_->uses != ref_.uses) return ERROR_INVALID_HANDLE;
        path_ = slot_->path;
        access_ = slot_->access;
        return ERROR_SUCCESS;
    }

    // True when at least one of the rights is held: a mask of several means "any of", not "all
    // of".
    bool Allows(REGSAM rights) const { return (access_ & rights) != 0; }
    std::string_view path() const { return path_; }
    bool predefined() const { return ref_.predefined; }

    // The key as it is now; a predefined root whose key is missing reads as empty.
    LONG Read(const RegKey** key) {
        // Current has to come before Generation. It may reload the file and raise the generation,
        // and a number taken earlier would make a pointer into the old tree look valid.
        const HiveTree& tree = hive_.store.Current();
        uint64_t generation = hive_.store.Generation();
        // A remembered null is used too, which spares a search for a key known to be gone. Once
        // the generation moves, the path is searched again, so a handle finds its key if it was
        // deleted and recreated.
        if (slot_ && slot_->keyGeneration == generation) {
            *key = slot_->key;
        } else {
            *key = FindKey(tree.root, path_);
            if (slot_) {
                slot_->key = *key;
                slot_->keyGeneration = generation;
            }
        }
        if (*key) return ERROR_SUCCESS;
        if (!ref_.predefined) return ERROR_KEY_DELETED;
        *key = &EmptyKey();
        return ERROR_SUCCESS;
    }

    // The key in a tree being changed; a predefined root's key is created when missing.
    LONG Edit(HiveTree& tree, RegKey** key) const {
        *key = ref_.predefined ? &CreateKey(tree.root, path_, nullptr) : FindKey(tree.root, path_);
        return *key ? ERROR_SUCCESS : ERROR_KEY_DELETED;
    }

    // The path of subKey below this key, into out (whose capacity is reused).
    void Join(std::string_view subKey, std::string* out) const {
        out->assign(path_);
        // No separator goes in when either side is empty: "SOFTWARE\Classes" and ".txt" give
        // "SOFTWARE\Classes\.txt", the hive root and "App" give "App", and an empty subKey gives
        // the key's own path.
        if (!path_.empty() && !subKey.empty()) out->push_back('\\');
        out->append(subKey);
    }
    std::string Join(std::string_view subKey) const {
        std::string full;
        Join(subKey, &full);
        return full;
    }

private:
    Hive& hive_;
    HandleRef ref_;
    OpenKey* slot_ = nullptr;
    std::string_view path_;  // the open key's own, or the predefined root's
    REGSAM access_ = 0;
};

// Runs fn(hive, target) with the hive locked and the handle checked.
template <typename Fn>
LONG WithKey(HKEY hKey, Fn fn) {
    HandleRef ref;
    if (!Decode(hKey, &ref)) return ERROR_INVALID_HANDLE;
    Hive& hive = HiveAt(ref.hive);
    // Held while fn runs, so the pointers and views fn gets from target must not outlive it. The
    // mutex is not recursive: fn must not call a Reg function on a key of the same hive.
    std::lock_guard<std::mutex> lock(hive.store.Mutex());
    Target target(hive, ref);
    LONG rc = target.Check();
    return rc != ERROR_SUCCESS ? rc : fn(hive, target);
}

bool HasLineBreak(std::string_view s) {
    for (char c : s)
        if (c == '\n' || c == '\r') return true;
    return false;
}

// A subkey argument: no leading '\', a trailing one is ignored, no empty names, no
// deeper than keys nest, no name longer than a key name may be, and nothing that would
// break a line of the hive file.
LONG CheckSubKey(LPCSTR subKey, std::string_view* out) {
    std::string_view s = subKey ? subKey : "";
    while (s.size() > 1 && s.back() == '\\') s.remove_suffix(1);
    size_t depth = 1;
    // Starting as if a '\' came before makes a leading one look like an empty name, so "\App" and
    // "A\\B" fail by the same test.
    char previous = '\\';
    size_t nameStart = 0;
    // Runs one step past the end, where a made-up '\' closes the last name. In "Software\App" the
    // first name is measured at i = 8 and the second at i = 12, where the loop stops.
    for (size_t i = 0; i <= s.size(); ++i) {
        const char c = i < s.size() ? s[i] : '\\';
        if (c == '\\') {
            if (NameChars(s.substr(nameStart, i - nameStart)) > kMaxKeyNameChars) return ERROR_INVALID_PARAMETER;
            nameStart = i + 1;
            if (i == s.size()) break;
            if (previous == '\\' || ++depth > kMaxKeyDepth) return ERROR_BAD_PATHNAME;
        } else if (c == '\n' || c == '\r') {
            return ERROR_INVALID_PARAMETER;
        }
        previous = c;
    }
    *out = s;
    return ERROR_SUCCESS;
}

// found, when known, is the key in the hive's current tree.
LONG AddOpenKey(Hive& hive, int hiveIndex, const Target& parent, std::string_view subKey, const RegKey* found,
                REGSAM access, HKEY* result) {
    uint32_t index;
    if (!hive.freeSlots.empty()) {
        index = hive.freeSlots.back();
        hive.freeSlots.pop_back();
    } else {
        // Slot numbers have 24 bits in the handle; one more slot would run into the use count.
        if (hive.slots.size() >= kMaxSlots) return ERROR_NOT_ENOUGH_MEMORY;
        index = static_cast<uint32_t>(hive.slots.size());
        hive.slots.emplace_back();
    }
    OpenKey& slot = hive.slots[index];
    slot.open = true;
    parent.Join(subKey, &slot.path);
    slot.access = access;
    slot.key = found;
    // 0 stands for nothing remembered: the first Read through the new handle searches by path.
    slot.keyGeneration = found ? hive.store.Generation() : 0;
    *result = Encode(hiveIndex, index, slot.uses);
    return ERROR_SUCCESS;
}

// Drops Decode's result, so it is meant for handles that WithKey has already accepted.
int HiveIndexOf(HKEY hKey) {
    HandleRef ref;
    Decode(hKey, &ref);
    return ref.hive;
}

// Writes name.size() + 1 bytes unchecked, so the caller first makes sure that they fit.
void CopyName(const std::string& name, LPSTR out) {
    std::memcpy(out, name.data(), name.size());
    out[name.size()] = '\0';
}

}  // namespace

// Searches the current tree first, so opening an existing key writes nothing and needs no
// KEY_CREATE_SUB_KEY on hKey. The new handle's rights come from samDesired, not from hKey's.
LONG RegCreateKeyEx(HKEY hKey, LPCSTR lpSubKey, DWORD, LPSTR, DWORD, REGSAM samDesired, const LPSECURITY_ATTRIBUTES,
                    PHKEY phkResult, LPDWORD lpdwDisposition) {
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    std::string_view subKey;
    LONG rc = CheckSubKey(lpSubKey, &subKey);
    if (rc != ERROR_SUCCESS) return rc;
    return WithKey(hKey, [&](Hive& hive, Target& target) -> LONG {
        const RegKey* parent = nullptr;
        LONG rc = target.Read(&parent);
        if (rc != ERROR_SUCCESS) return rc;
        DWORD disposition = REG_OPENED_EXISTING_KEY;
        // An empty subKey finds the parent itself; the result is then a second handle to the same
        // key, with its own rights.
        const RegKey* found = FindKey(*parent, subKey);
        if (found == &EmptyKey()) found = nullptr;  // a predefined root's missing key is made
        if (!found) {
            if (!target.Allows(KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
            std::string full = target.Join(subKey);
            // CheckSubKey saw just the argument. A parent 510 names deep and an argument of 3
            // names each pass alone, but together make 513, above the 512 allowed.
            if (!IsValidKeyPath(full)) return ERROR_BAD_PATHNAME;
            // Modify may reload the file or swap the tree, so the parent pointer read above must
            // not be used past here. Edit looks the key up again in the tree being changed.
            rc = hive.store.Modify([&](HiveTree& tree, bool& changed) -> LONG {
                RegKey* base = nullptr;
                LONG rc = target.Edit(tree, &base);
                if (rc != ERROR_SUCCESS) return rc;
                CreateKey(tree.root, full, &changed);
                // Another program may have created the key since the search. CreateKey then
                // reports it as not new, and the disposition stays REG_OPENED_EXISTING_KEY.
                if (changed) disposition = REG_CREATED_NEW_KEY;
                return ERROR_SUCCESS;
            });
            if (rc != ERROR_SUCCESS) return rc;
        }
        rc = AddOpenKey(hive, HiveIndexOf(hKey), target, subKey, found, EffectiveAccess(samDesired), phkResult);
        if (rc == ERROR_SUCCESS && lpdwDisposition) *lpdwDisposition = disposition;
        return rc;
    });
}

LONG RegCreateKey(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    // No new slot is taken, so closing the result closes an opened hKey as well.
    if (!lpSubKey || !*lpSubKey) {  // as on Windows: the same handle back
        *phkResult = hKey;
        return ERROR_SUCCESS;
    }
    return RegCreateKeyEx(hKey, lpSubKey, 0, nullptr, REG_OPTION_NON_VOLATILE, MAXIMUM_ALLOWED, nullptr, phkResult,
                          nullptr);
}

LONG RegOpenKeyEx(HKEY hKey, LPCSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    std::string_view subKey;
    LONG rc = CheckSubKey(lpSubKey, &subKey);
    if (rc != ERROR_SUCCESS) return rc;
    return WithKey(hKey, [&](Hive& hive, Target& target) -> LONG {
        const RegKey* parent = nullptr;
        LONG rc = target.Read(&parent);
        if (rc != ERROR_SUCCESS) return rc;
        const RegKey* found = FindKey(*parent, subKey);
        // EmptyKey turns up here when a predefined root's key is missing and subKey is empty:
        // there is no real key to open.
        if (!found || found == &EmptyKey()) return ERROR_FILE_NOT_FOUND;
        return AddOpenKey(hive, HiveIndexOf(hKey), target, subKey, found, EffectiveAccess(samDesired), phkResult);
    });
}

LONG RegOpenKey(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    if (!lpSubKey || !*lpSubKey) {  // as on Windows: the same handle back
        *phkResult = hKey;
        return ERROR_SUCCESS;
    }
    return RegOpenKeyEx(hKey, lpSubKey, 0, MAXIMUM_ALLOWED, phkResult);
}

LONG RegCloseKey(HKEY hKey) {
    return WithKey(hKey, [&](Hive& hive, Target& target) -> LONG {
        // Predefined roots own no slot, so closing one succeeds without any effect.
        if (target.predefined()) return ERROR_SUCCESS;
        HandleRef ref;
        Decode(hKey, &ref);
        OpenKey& slot = hive.slots[ref.slot];
        slot.open = false;
        slot.path.clear();  // its room serves the next key opened in this slot
        slot.key = nullptr;
        // The count skips 0 when it wraps, because Decode refuses a count of 0 and the slot's next
        // key would be unusable.
        if (++slot.uses == 0) slot.uses = 1;
        hive.freeSlots.push_back(ref.slot);
        return ERROR_SUCCESS;
    });
}

// Every write is on disk when the call returns.
LONG RegFlushKey(HKEY hKey) {
    return WithKey(hKey, [](Hive& hive, Target&) -> LONG {
        return hive.store.Flush() ? ERROR_SUCCESS : ERROR_REGISTRY_IO_FAILED;
    });
}

LONG RegQueryValueEx(HKEY hKey, LPCSTR lpValueName, LPDWORD, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
    if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
    return WithKey(hKey, [&](Hive&, Target& target) -> LONG {
        if (!target.Allows(KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
        const RegKey* key = nullptr;
        LONG rc = target.Read(&key);
        if (rc != ERROR_SUCCESS) return rc;
        const RegValue* value = key->FindValue(lpValueName ? lpValueName : "");
        if (!value) return ERROR_FILE_NOT_FOUND;
        if (lpType) *lpType = value->type;
        DWORD size = static_cast<DWORD>(value->data.size());
        if (lpData) {
            // A 4-byte buffer for a 10-byte value gets 10 in *lpcbData and no data; *lpType is
            // already filled in by then.
            if (*lpcbData < size) {
                *lpcbData = size;
                return ERROR_MORE_DATA;
            }
            // An empty value's data pointer may be null, which memcpy must not be given even for 0
            // bytes.
            if (size) std::memcpy(lpData, value->data.data(), size);
        }
        if (lpcbData) *lpcbData = size;
        return ERROR_SUCCESS;
    });
}

LONG RegSetValueEx(HKEY hKey, LPCSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData) {
    if ((!lpData && cbData) || cbData > REG_MAX_VALUE_DATA) return ERROR_INVALID_PARAMETER;
    std::string_view name = lpValueName ? lpValueName : "";
    if (HasLineBreak(name) || NameChars(name) > kMaxValueNameChars) return ERROR_INVALID_PARAMETER;
    // Copied before the lock is taken, so the caller's memory is not read under it. A null lpData
    // with cbData 0 makes an empty value.
    std::vector<BYTE> data(lpData, lpData + cbData);
    return WithKey(hKey, [&](Hive& hive, Target& target) -> LONG {
        if (!target.Allows(KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
        return hive.store.Modify([&](HiveTree& tree, bool& changed) -> LONG {
            RegKey* key = nullptr;
            LONG rc = target.Edit(tree, &key);
            if (rc != ERROR_SUCCESS) return rc;
            const RegValue* old = key->FindValue(name);
            // Setting what is already there leaves changed false, and Modify then writes no file.
            changed = !old || old->type != dwType || old->data != data;
            if (changed) key->SetValue(name, dwType, data);
            return ERROR_SUCCESS;
        });
    });
}

LONG RegDeleteValue(HKEY hKey, LPCSTR lpValueName) {
    std::string_view name = lpValueName ? lpValueName : "";
    return WithKey(hKey, [&](Hive& hive, Target& target) -> LONG {
        if (!target.Allows(KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
        return hive.store.Modify([&](HiveTree& tree, bool& changed) -> LONG {
            // FindKey rather than Edit, as Edit would create a predefined root's missing key just
            // to delete from it.
            RegKey* key = FindKey(tree.root, target.path());
            if (!key) return target.predefined() ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
            changed = key->RemoveValue(name);
            return changed ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
        });
    });
}

LONG RegDeleteKey(HKEY hKey, LPCSTR lpSubKey) {
    if (!lpSubKey) return ERROR_INVALID_PARAMETER;
    std::string_view subKey;
    LONG rc = CheckSubKey(lpSubKey, &subKey);
    if (rc != ERROR_SUCCESS) return rc;
    return WithKey(hKey, [&](Hive& hive, Target& target) -> LONG {
        if (!target.Allows(kAnyWrite)) return ERROR_ACCESS_DENIED;
        if (target.predefined() && subKey.empty()) return ERROR_ACCESS_DENIED;  // a root stays
        // With the handle on "Software\App" and subKey "Old", the parent is "Software\App" and the
        // name "Old". An empty subKey means the handle's own key: parent "Software", name "App".
        std::string full = target.Join(subKey);
        size_t cut = full.rfind('\\');
        std::string parentPath = cut == std::string::npos ? std::string() : full.substr(0, cut);
        std::string name = cut == std::string::npos ? full : full.substr(cut + 1);
        return hive.store.Modify([&](HiveTree& tree, bool& changed) -> LONG {
            if (!FindKey(tree.root, target.path()))
                return target.predefined() ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
            RegKey* parent = FindKey(tree.root, parentPath);
            RegKey* key = parent ? parent->FindSubkey(name) : nullptr;
            if (!key) return ERROR_FILE_NOT_FOUND;
            // Only a key without subkeys goes, and its values go with it. Other handles to it stay
            // open, but Read answers ERROR_KEY_DELETED through them.
            if (!key->subkeys.empty()) return ERROR_ACCESS_DENIED;
            changed = parent->RemoveSubkey(name);
            return ERROR_SUCCESS;
        });
    });
}

LONG RegEnumKeyEx(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD, LPSTR lpClass, LPDWORD lpcchClass,
                  PFILETIME lpftLastWriteTime) {
    if (!lpName || !lpcchName) return ERROR_INVALID_PARAMETER;
    return WithKey(hKey, [&](Hive&, Target& target) -> LONG {
        if (!target.Allows(KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
        const RegKey* key = nullptr;
        LONG rc = target.Read(&key);
        if (rc != ERROR_SUCCESS) return rc;
        // The index follows the sorted subkeys, so a key created or deleted between two calls
        // shifts the ones after it, and a caller deleting while it enumerates can skip names.
        if (dwIndex >= key->subkeys.size()) return ERROR_NO_MORE_ITEMS;
        const std::string& name = key->subkeys[dwIndex].name;
        // The terminator counts here: "Software" needs 9. On failure *lpcchName keeps the caller's
        // value; on success it gets 8.
        if (name.size() + 1 > *lpcchName) return ERROR_MORE_DATA;
        CopyName(name, lpName);
        *lpcchName = static_cast<DWORD>(name.size());
        if (lpClass && lpcchClass && *lpcchClass > 0) lpClass[0] = '\0';
        if (lpcchClass) *lpcchClass = 0;
        if (lpftLastWriteTime) *lpftLastWriteTime = FILETIME{};
        return ERROR_SUCCESS;
    });
}

// cchName is this function's own copy, so the length written back is lost and the caller relies on
// the terminator.
LONG RegEnumKey(HKEY hKey, DWORD dwIndex, LPSTR lpName, DWORD cchName) {
    return RegEnumKeyEx(hKey, dwIndex, lpName, &cchName, nullptr, nullptr, nullptr, nullptr);
}

LONG RegEnumValue(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName, LPDWORD, LPDWORD lpType,
                  LPBYTE lpData, LPDWORD lpcbData) {
    if (!lpValueName || !lpcchValueName || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
    return WithKey(hKey, [&](Hive&, Target& target) -> LONG {
        if (!target.Allows(KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
        const RegKey* key = nullptr;
        LONG rc = target.Read(&key);
        if (rc != ERROR_SUCCESS) return rc;
        if (dwIndex >= key->values.size()) return ERROR_NO_MORE_ITEMS;
        const RegValue& value = key->values[dwIndex];
        if (value.name.size() + 1 > *lpcchValueName) return ERROR_MORE_DATA;
        DWORD size = static_cast<DWORD>(value.data.size());
        if (lpType) *lpType = value.type;
        // Checked before the name is copied, so a short data buffer leaves the name buffer
        // untouched too; just the type and the needed size are reported.
        if (lpData && *lpcbData < size) {
            *lpcbData = size;
            return ERROR_MORE_DATA;
        }
        CopyName(value.name, lpValueName);
        *lpcchValueName = static_cast<DWORD>(value.name.size());
        if (lpData && size) std::memcpy(lpData, value.data.data(), size);
        if (lpcbData) *lpcbData = size;
        return ERROR_SUCCESS;
    });
}

LONG RegQueryInfoKey(HKEY hKey, LPSTR lpClass, LPDWORD lpcchClass, LPDWORD, LPDWORD lpcSubKeys,
                     LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen, LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen,
                     LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor, PFILETIME lpftLastWriteTime) {
    return WithKey(hKey, [&](Hive&, Target& target) -> LONG {
        if (!target.Allows(KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
        const RegKey* key = nullptr;
        LONG rc = target.Read(&key);
        if (rc != ERROR_SUCCESS) return rc;
        // Lengths are in bytes without the terminator. With subkeys "App" and "Software" the
        // maximum is 8, so RegEnumKeyEx needs a buffer of 9.
        size_t maxSubKey = 0, maxName = 0, maxData = 0;
        for (const RegKey& sub : key->subkeys) maxSubKey = std::max(maxSubKey, sub.name.size());
        for (const RegValue& v : key->values) {
            maxName = std::max(maxName, v.name.size());
            maxData = std::max(maxData, v.data.size());
        }
        if (lpClass && lpcchClass && *lpcchClass > 0) lpClass[0] = '\0';
        if (lpcchClass) *lpcchClass = 0;
        if (lpcSubKeys) *lpcSubKeys = static_cast<DWORD>(key->subkeys.size());
        if (lpcbMaxSubKeyLen) *lpcbMaxSubKeyLen = static_cast<DWORD>(maxSubKey);
        if (lpcbMaxClassLen) *lpcbMaxClassLen = 0;
        if (lpcValues) *lpcValues = static_cast<DWORD>(key->values.size());
        if (lpcbMaxValueNameLen) *lpcbMaxValueNameLen = static_cast<DWORD>(maxName);
        if (lpcbMaxValueLen) *lpcbMaxValueLen = static_cast<DWORD>(maxData);
        if (lpcbSecurityDescriptor) *lpcbSecurityDescriptor = 0;
        if (lpftLastWriteTime) *lpftLastWriteTime = FILETIME{};
        return ERROR_SUCCESS;
    });
}

std::vector<std::string> RegGetHiveProblems(HKEY hKey) {
    std::vector<std::string> problems;
    // WithKey's result is dropped: a bad handle gives an empty list, the same as a hive without
    // problems.
    WithKey(hKey, [&](Hive& hive, Target&) -> LONG {
        // Called for its effect: when a check is due it reloads a changed file, which rebuilds the
        // problem list.
        hive.store.Current();
        problems = hive.store.Problems();
        return ERROR_SUCCESS;
    });
    return problems;
}

// Open keys survive: their slots are not touched, and as Reset raises the generation, a handle
// searches its path again on its next Read.
void RegResetCacheForTesting() {
    for (int i : {kMachine, kUser}) {
        Hive& hive = HiveAt(i);
        std::lock_guard<std::mutex> lock(hive.store.Mutex());
        hive.store.Reset();
    }
}
