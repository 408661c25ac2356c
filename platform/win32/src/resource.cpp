// Resources: each module registers its own table (generated code) with the address of
// something inside it; the table is found again by the module's load address.
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "win32/error.h"
#include "win32/module.h"
#include "win32/resource.h"
#include "win32/text.h"

namespace {

// Maps module load addresses to resource tables and answers resource and string lookups from them.
// Modules add and remove their tables through the register functions, and Find searches them under
// one lock. A resource handle is simply the address of a table entry, and loading or locking it
// yields that entry's own data pointer, so nothing is copied. The lock covers only the search, so
// a table has to stay in memory for as long as handles or data from it are in use. The string
// functions find their block through the same search and then copy out of it.
struct Table {
    const LUMETRA_RESOURCE* entries;
    size_t count;
};

// Created on first use and never destroyed, so modules can still register during static
// initialization and unregister during exit.
std::mutex& TablesLock() {
    static std::mutex* lock = new std::mutex;
    return *lock;
}

// A multimap, because one module may register several tables. Hold TablesLock() while using it.
std::multimap<HMODULE, Table>& Tables() {
    static auto* tables = new std::multimap<HMODULE, Table>;
    return *tables;
}

// A type or name as given: an integer id, a "#123" string, or a name.
bool Matches(LPCSTR wanted, WORD id, const char* name) {
    // An integer matches only entries that have no name, so a named entry is not found through its
    // id field.
    if (IS_INTRESOURCE(wanted)) return name == nullptr && id == static_cast<WORD>(reinterpret_cast<ULONG_PTR>(wanted));
    if (wanted[0] == '#') {
        char* end = nullptr;
        unsigned long value = std::strtoul(wanted + 1, &end, 10);
        // The whole rest must be a decimal number that fits a WORD: "#10" matches id 10, while
        // "#", "#12x" and "#70000" match nothing. Such strings are not tried as names.
        return end != wanted + 1 && *end == '\0' && value <= 0xFFFF && name == nullptr && id == value;
    }
    return name != nullptr && strcasecmp(name, wanted) == 0;
}

// Returns the first match in the module's tables; a null module stands for the one
// GetModuleHandle(nullptr) gives. On failure the last error tells apart a null argument, a module
// without tables, an unknown type and an unknown name.
const LUMETRA_RESOURCE* Find(HMODULE module, LPCSTR type, LPCSTR name) {
    if (!module) module = GetModuleHandle(nullptr);
    if (!type || !name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(TablesLock());
    auto range = Tables().equal_range(module);
    if (range.first == range.second) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    bool typeSeen = false;
    for (auto it = range.first; it != range.second; ++it) {
        for (size_t i = 0; i < it->second.count; ++i) {
            const LUMETRA_RESOURCE& entry = it->second.entries[i];
            if (!Matches(type, entry.typeId, entry.typeName)) continue;
            typeSeen = true;
            if (Matches(name, entry.nameId, entry.name)) return &entry;
        }
    }
    SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
}

// String uID: block uID/16+1 holds 16 strings, each a length word and its UTF-16 units.
bool FindString(HINSTANCE module, UINT id, const char16_t** text, size_t* length) {
    // For id 37 this asks for block 3 (37 >> 4 is 2, plus 1), and the loop below steps over five
    // strings to reach index 5 (37 & 15).
    const LUMETRA_RESOURCE* block = Find(module, RT_STRING, MAKEINTRESOURCE((id >> 4) + 1));
    if (!block) return false;
    const BYTE* p = block->data;
    const BYTE* end = block->data + block->size;
    // The block has no offset table, so every earlier length must be read to find the wanted
    // string. Both the length word and the units are checked against the end of the block before p
    // moves past them.
    for (UINT index = 0; index <= (id & 15); ++index) {
        if (end - p < 2) {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return false;
        }
        WORD count;
        std::memcpy(&count, p, 2);
        p += 2;
        if (static_cast<size_t>(end - p) < count * 2u) {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return false;
        }
        if (index == (id & 15)) {
            *text = reinterpret_cast<const char16_t*>(p);
            *length = count;
            // An empty string is reported as a missing one.
            if (count == 0) {
                SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
                return false;
            }
            return true;
        }
        p += count * 2u;
    }
    return false;
}

}  // namespace

extern "C" {

// Stores the pointer, not a copy of the entries. A null table, or an address that belongs to no
// module, is ignored silently.
void LumetraRegisterResources(const void* addressInModule, const LUMETRA_RESOURCE* entries, size_t count) {
    HMODULE module = win32::ModuleFromAddress(addressInModule);
    if (!module || !entries) return;
    std::lock_guard<std::mutex> guard(TablesLock());
    Tables().emplace(module, Table{entries, count});
}

void LumetraUnregisterResources(const LUMETRA_RESOURCE* entries) {
    std::lock_guard<std::mutex> guard(TablesLock());
    for (auto it = Tables().begin(); it != Tables().end();) {
        // erase() returns the following iterator, so the walk goes on after a removal, and every
        // registration of this table goes.
        it = it->second.entries == entries ? Tables().erase(it) : std::next(it);
    }
}

HRSRC FindResourceEx(HMODULE hModule, LPCSTR lpType, LPCSTR lpName, WORD) {
    return reinterpret_cast<HRSRC>(const_cast<LUMETRA_RESOURCE*>(Find(hModule, lpType, lpName)));
}

// Name and type swap places here: FindResourceEx takes the type first.
HRSRC FindResource(HMODULE hModule, LPCSTR lpName, LPCSTR lpType) { return FindResourceEx(hModule, lpType, lpName, 0); }

HGLOBAL LoadResource(HMODULE, HRSRC hResInfo) {
    if (!hResInfo) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return const_cast<BYTE*>(reinterpret_cast<const LUMETRA_RESOURCE*>(hResInfo)->data);
}

LPVOID LockResource(HGLOBAL hResData) { return hResData; }

DWORD SizeofResource(HMODULE, HRSRC hResInfo) {
    if (!hResInfo) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return reinterpret_cast<const LUMETRA_RESOURCE*>(hResInfo)->size;
}

// Resources live in the module's image; there is nothing to free.
BOOL FreeResource(HGLOBAL) { return FALSE; }

int LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax) {
    if (!lpBuffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const char16_t* text = nullptr;
    size_t length = 0;
    if (!FindString(hInstance, uID, &text, &length)) {
        if (cchBufferMax > 0) lpBuffer[0] = 0;
        return 0;
    }
    // With size 0 the buffer is treated as a pointer variable and receives the address of the
    // string inside the resource. That text has no terminator, so the caller must use the returned
    // length.
    if (cchBufferMax == 0) {
        *reinterpret_cast<const char16_t**>(lpBuffer) = text;
        return static_cast<int>(length);
    }
    if (cchBufferMax < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // One unit is reserved for the terminator: 10 units into a buffer of 8 copies 7 and returns 7.
    size_t n = length < static_cast<size_t>(cchBufferMax - 1) ? length : static_cast<size_t>(cchBufferMax - 1);
    std::memcpy(lpBuffer, text, n * sizeof(char16_t));
    lpBuffer[n] = 0;
    return static_cast<int>(n);
}

// Sizes and the result count UTF-8 bytes, not characters. Unlike LoadStringW, size 0 is an error
// here.
int LoadString(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax) {
    if (!lpBuffer || cchBufferMax <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const char16_t* text = nullptr;
    size_t length = 0;
    if (!FindString(hInstance, uID, &text, &length)) {
        lpBuffer[0] = '\0';
        return 0;
    }
    std::string utf8 = win32::WideToUtf8(std::u16string_view(text, length));
    size_t n = utf8.size();
    // With "a€" (61 E2 82 AC) and a buffer of 4, n starts at 3, backs over AC and 82, and stops at
    // E2 with n = 1, so only "a" is copied.
    if (n > static_cast<size_t>(cchBufferMax - 1)) {
        // Cut on a character boundary, never inside a UTF-8 sequence.
        n = static_cast<size_t>(cchBufferMax - 1);
        while (n > 0 && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80) --n;
    }
    std::memcpy(lpBuffer, utf8.data(), n);
    lpBuffer[n] = '\0';
    return static_cast<int>(n);
}

}  // extern "C"
