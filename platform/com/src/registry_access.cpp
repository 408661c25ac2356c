// HKEY_CLASSES_ROOT access for class lookup and self-registration.
#include "registry_access.h"
#include "win32/windows.h"

#if __has_include("win32/registry.h")
#include "win32/registry.h"
// Reads and writes string values, lists subkeys and deletes key trees under HKEY_CLASSES_ROOT. The
// same four functions exist in two sets, and the presence of win32/registry.h at compile time
// selects one: the first calls the Win32 registry, the second reports failure or an empty list.
// Callers see only success or failure, not the registry's error code.
#define COM_HAVE_REGISTRY 1
#endif

namespace com::detail {

#ifdef COM_HAVE_REGISTRY

bool ReadClassesString(const std::string& subkey, const char* valueName, std::string* value) {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    DWORD type = 0;
    DWORD size = 0;
    // With no buffer, this first query only asks for the type and the size in bytes.
    LONG rc = RegQueryValueEx(key, valueName, nullptr, &type, nullptr, &size);
    bool ok = false;
    if (rc == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ)) {
        std::string buffer(size + 1, '\0');
        rc = RegQueryValueEx(key, valueName, nullptr, &type, reinterpret_cast<LPBYTE>(buffer.data()), &size);
        if (rc == ERROR_SUCCESS) {
            // The stored size usually counts a terminator: "abc" gives size 4, the buffer of 5
            // shrinks to 4 and the loop strips it to 3. Text stored without one also works.
            buffer.resize(size);
            while (!buffer.empty() && buffer.back() == '\0') buffer.pop_back();
            *value = buffer;
            ok = true;
        }
    }
    RegCloseKey(key);
    return ok;
}

bool WriteClassesString(const std::string& subkey, const char* valueName, const std::string& value) {
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_CLASSES_ROOT, subkey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key,
                       nullptr) != ERROR_SUCCESS)
        return false;
    // The extra byte stores the terminator too, so "abc" is written as 4 bytes.
    LONG rc = RegSetValueEx(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                            static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

bool DeleteClassesTree(const std::string& subkey) {
    // Children go first because RegDeleteKey refuses a key that has subkeys. Their names are
    // collected before the deletions start, as deleting during enumeration would shift the
    // indexes.
    for (const std::string& child : ClassesSubkeys(subkey)) {
        if (!DeleteClassesTree(subkey + "\\" + child)) return false;
    }
    LONG rc = RegDeleteKey(HKEY_CLASSES_ROOT, subkey.c_str());
    return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
}

std::vector<std::string> ClassesSubkeys(const std::string& subkey) {
    std::vector<std::string> names;
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return names;
    for (DWORD index = 0;; ++index) {
        char name[256];
        // Reset on each pass, since RegEnumKeyEx replaces it with the length of the name it
        // returned.
        DWORD length = sizeof name;
        if (RegEnumKeyEx(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        names.emplace_back(name, length);
    }
    RegCloseKey(key);
    return names;
}

#else  // The Win32 registry is not built yet: nothing is registered.

bool ReadClassesString(const std::string&, const char*, std::string*) { return false; }
bool WriteClassesString(const std::string&, const char*, const std::string&) { return false; }
bool DeleteClassesTree(const std::string&) { return false; }
std::vector<std::string> ClassesSubkeys(const std::string&) { return {}; }

#endif

}  // namespace com::detail
