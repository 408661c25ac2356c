// The suite's four registry accessors.
#include "ui/registry_helpers.h"

#include <cstring>

// Returns TRUE only when a stored value was read. Otherwise out stays untouched, even when
// defaultText is written to the registry, so callers set their own fallback in out first. out
// needs room for kRegStringBufferSize bytes, the longest copy made here.
BOOL ReadRegString(HKEY hive, const char* keyPath, const char* valueName, char* out, const char* defaultText) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    // RegCreateKeyEx opens an existing key or creates a missing one, so even a read that finds
    // nothing can leave a new, empty key behind.
    if (RegCreateKeyEx(hive, keyPath, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ, nullptr, &key, &disposition) ==
        ERROR_SUCCESS) {
        char buffer[kRegStringBufferSize];
        DWORD type = REG_SZ;
        DWORD size = sizeof(buffer);
        LONG rc = RegQueryValueEx(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
        RegCloseKey(key);
        // Data larger than the buffer makes the query fail, so it counts as missing and is
        // replaced by the default below.
        if (rc == ERROR_SUCCESS) {
            // Stored data need not carry its NUL (the type is not checked): bound the copy.
            buffer[size < sizeof(buffer) ? size : sizeof(buffer) - 1] = '\0';
            std::strcpy(out, buffer);
            return TRUE;
        }
    }
    if (defaultText != nullptr) WriteRegString(hive, keyPath, valueName, defaultText);
    return FALSE;
}

BOOL ReadRegDword(HKEY hive, const char* keyPath, const char* valueName, DWORD* out, DWORD defaultValue) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyEx(hive, keyPath, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ, nullptr, &key, &disposition) ==
        ERROR_SUCCESS) {
        DWORD value = 0;
        DWORD type = REG_DWORD;
        DWORD size = sizeof(value);
        LONG rc = RegQueryValueEx(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
        RegCloseKey(key);
        // Data shorter than four bytes would leave part of the caller's value stale: treat it as missing.
        if (rc == ERROR_SUCCESS && size == sizeof(value)) {
            *out = value;
            return TRUE;
        }
    }
    // kNoDwordDefault is reserved to mean "write nothing", so that number cannot serve as a
    // default to be stored.
    if (defaultValue != kNoDwordDefault) WriteRegDword(hive, keyPath, valueName, defaultValue);
    return FALSE;
}

BOOL WriteRegString(HKEY hive, const char* keyPath, const char* valueName, const char* text) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyEx(hive, keyPath, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key, &disposition) !=
        ERROR_SUCCESS)
        return FALSE;
    // The size includes the terminator: "/tmp/" is stored as 6 bytes and "" as 1.
    LONG rc = RegSetValueEx(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                            static_cast<DWORD>(std::strlen(text) + 1));
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

BOOL WriteRegDword(HKEY hive, const char* keyPath, const char* valueName, DWORD value) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyEx(hive, keyPath, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key, &disposition) !=
        ERROR_SUCCESS)
        return FALSE;
    LONG rc = RegSetValueEx(key, valueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    // The flush result is not passed on; the return value tells only whether the value was set.
    if (rc == ERROR_SUCCESS) RegFlushKey(key);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}
