// Modules over dlopen. An HMODULE is the module's load address (the ELF header), found
// with dladdr, so that resources registered by a module and its handle agree.
#include <dlfcn.h>
#include <link.h>
#include <strings.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "posix_util.h"
#include "win32/error.h"
#include "win32/module.h"

using namespace win32::detail;

namespace {

// Lets callers load, query and free shared objects as if they were Windows modules. A requested
// name is turned into a Linux file name and opened, and the load address of the result serves both
// as the handle and as the key of a table that counts references. Freeing relies on that table
// alone, while symbol, handle and file name queries ask the dynamic loader, so they also accept
// modules the table does not hold. The table is used under one mutex, which is released before a
// module's last reference is closed.
struct LoadedModule {
    void* handle;
    int references;
};

// Allocated once and not deleted, like the table below, so both still work when a static
// destructor frees a module during exit.
std::mutex& ModulesLock() {
    static std::mutex* lock = new std::mutex;
    return *lock;
}

// Modules loaded through LoadLibrary, by load address.
std::map<HMODULE, LoadedModule>& Loaded() {
    static auto* loaded = new std::map<HMODULE, LoadedModule>;
    return *loaded;
}

// The comparison is strict, so a stem must precede the suffix: "a.dll" matches ".dll", but ".dll"
// alone does not.
bool EndsWithNoCase(const std::string& text, const char* suffix) {
    size_t n = std::strlen(suffix);
    return text.size() > n && strcasecmp(text.c_str() + text.size() - n, suffix) == 0;
}

// The kernel passes the address of the program headers in the auxiliary vector; they lie inside
// the executable's image, so dladdr on them gives its base.
HMODULE MainProgram() {
    Dl_info info;
    void* phdr = reinterpret_cast<void*>(getauxval(AT_PHDR));
    if (phdr && dladdr(phdr, &info) && info.dli_fbase) return static_cast<HMODULE>(info.dli_fbase);
    return nullptr;
}

// Turns a dlopen handle, which is private to the loader, into the load address used as HMODULE.
// The handle stays open and remains the caller's to close.
HMODULE BaseOfHandle(void* handle) {
    link_map* map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map) return nullptr;
    // Any address inside the module tells its base; its dynamic section is one.
    return win32::ModuleFromAddress(map->l_ld);
}

// "kernel32.dll" is this library: its Win32 functions are found by name.
bool IsThisLibraryName(const std::string& name) {
    std::string base = NameOf(name);
    return strcasecmp(base.c_str(), "kernel32.dll") == 0 || strcasecmp(base.c_str(), "kernel32") == 0;
}

// Asks the loader which object holds LoadLibrary, so the answer does not depend on a fixed file
// name.
std::string ThisLibraryPath() { return win32::ModulePathFromAddress(reinterpret_cast<const void*>(&LoadLibrary)); }

// The file to dlopen for a module name, following the installation-folder-first rule.
std::string ModuleFile(const std::string& name) {
    if (IsThisLibraryName(name)) return ThisLibraryPath();
    std::string mapped = win32::MapModuleName(name);
    // A name without an extension means a module, as "X" means "X.dll" on Windows.
    if (NameOf(mapped).find('.') == std::string::npos) mapped += ".so";
    // A name with a folder is used as it stands. A bare name is tried in the installation folder
    // and otherwise returned bare, which leaves dlopen to search its usual library paths.
    if (HasFolder(mapped)) return mapped;
    std::string local = win32::InstallationFolder() + mapped;
    struct stat st;
    if (stat(local.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return local;
    return mapped;
}

// A dlopen handle for a module base (a new reference the caller closes), or null.
void* HandleForBase(HMODULE base) {
    if (base == MainProgram()) return dlopen(nullptr, RTLD_LAZY);
    Dl_info info;
    if (!dladdr(base, &info) || info.dli_fbase != base || !info.dli_fname) return nullptr;
    // RTLD_NOLOAD adds a reference to a module already in memory and does not load one, so a stale
    // base cannot bring a module back.
    return dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
}

}  // namespace

namespace win32 {

// The result ends in '/', so callers append a name directly: a program at /opt/app/bin/tool gives
// "/opt/app/bin/". If the link cannot be read the result is "./".
std::string InstallationFolder() {
    const char* configured = getenv("LUMETRA_BIN_DIR");
    std::string folder;
    if (configured && *configured) {
        folder = configured;
    } else {
        char path[PATH_MAX];
        // readlink writes no terminator, so the string is built from the returned length.
        ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
        folder = n > 0 ? FolderOf(std::string(path, static_cast<size_t>(n))) : ".";
    }
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

// Only the suffix changes and a folder part is kept: "fx/blur.dll" becomes "fx/blur.so", "grab.ax"
// becomes "grab.so" and "tool.exe" becomes "tool". Other names pass through unchanged.
std::string MapModuleName(const std::string& name) {
    if (EndsWithNoCase(name, ".dll") || EndsWithNoCase(name, ".ocx")) return name.substr(0, name.size() - 4) + ".so";
    if (EndsWithNoCase(name, ".ax")) return name.substr(0, name.size() - 3) + ".so";
    if (EndsWithNoCase(name, ".exe")) return name.substr(0, name.size() - 4);
    return name;
}

HMODULE ModuleFromAddress(const void* address) {
    Dl_info info;
    if (!address || !dladdr(address, &info)) return nullptr;
    return static_cast<HMODULE>(info.dli_fbase);
}

std::string ModulePathFromAddress(const void* address) {
    Dl_info info;
    if (!address || !dladdr(address, &info) || !info.dli_fname) return "";
    // The loader may know the main program by an empty name or by the one it was started with, so
    // its path comes from /proc instead.
    if (static_cast<HMODULE>(info.dli_fbase) == MainProgram() || !*info.dli_fname) {
        char path[PATH_MAX];
        ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
        return n > 0 ? std::string(path, static_cast<size_t>(n)) : "";
    }
    char resolved[PATH_MAX];
    // Symbolic links are resolved where possible; if realpath fails, the loader's own name for the
    // file is returned.
    return realpath(info.dli_fname, resolved) ? resolved : info.dli_fname;
}

}  // namespace win32

extern "C" {

HMODULE LoadLibraryEx(LPCSTR lpLibFileName, HANDLE, DWORD) {
    if (!lpLibFileName || !*lpLibFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string file = ModuleFile(lpLibFileName);
    // RTLD_NOW makes unresolved functions fail here, where an error can be returned, rather than
    // at their first call.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        struct stat st;
        // A file that exists but was refused counts as a bad image. A bare name was searched for
        // by the loader, so there is no single path to test and it is reported as not found.
        SetLastError(HasFolder(file) && stat(file.c_str(), &st) == 0 ? ERROR_BAD_EXE_FORMAT : ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    HMODULE base = BaseOfHandle(handle);
    if (!base) {
        dlclose(handle);
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(ModulesLock());
    // operator[] creates a missing entry with zero references and a null handle, which is how a
    // first load is told from a repeated one. Two loads of one file leave one handle and a count
    // of 2.
    LoadedModule& module = Loaded()[base];
    if (module.references > 0) dlclose(handle);  // one dlopen reference per module is kept
    else module.handle = handle;
    ++module.references;
    return base;
}

HMODULE LoadLibrary(LPCSTR lpLibFileName) { return LoadLibraryEx(lpLibFileName, nullptr, 0); }

BOOL FreeLibrary(HMODULE hLibModule) {
    void* handle = nullptr;
    {
        std::lock_guard<std::mutex> guard(ModulesLock());
        auto it = Loaded().find(hLibModule);
        // Only modules counted by LoadLibraryEx can be freed, so the main program's handle ends up
        // here.
        if (it == Loaded().end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        if (--it->second.references == 0) {
            handle = it->second.handle;
            Loaded().erase(it);
        }
    }
    // Outside the lock: unloading runs the module's destructors, which may call back.
    if (handle) dlclose(handle);
    return TRUE;
}

FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
    if (!lpProcName || IS_INTRESOURCE(lpProcName)) {
        // Exports by ordinal do not exist here.
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    // A null module means the main program, whose dlopen handle also searches the libraries loaded
    // with it.
    void* handle = HandleForBase(hModule ? hModule : MainProgram());
    if (!handle) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    void* symbol = dlsym(handle, lpProcName);
    size_t length = std::strlen(lpProcName);
    // "LoadLibraryA" is retried as "LoadLibrary". The exact name goes first, so a symbol that
    // really ends in 'A' wins, and the length test keeps "A" from becoming an empty name.
    if (!symbol && length > 1 && lpProcName[length - 1] == 'A') {
        // The ANSI entry points carry the plain names.
        symbol = dlsym(handle, std::string(lpProcName, length - 1).c_str());
    }
    // Drops only the reference taken for this lookup. The returned address stays valid as long as
    // something else keeps the module loaded.
    dlclose(handle);
    if (!symbol) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(symbol);
}

// Finds a module already in memory without loading it or keeping a reference, so the result must
// not be paired with FreeLibrary.
HMODULE GetModuleHandle(LPCSTR lpModuleName) {
    if (!lpModuleName) return MainProgram();
    std::string mapped = win32::MapModuleName(lpModuleName);
    // The main program is compared first because ModuleFile would add ".so" to its name:
    // "tool.exe" maps to "tool", which matches a running /opt/app/bin/tool.
    std::string self = win32::ModulePathFromAddress(reinterpret_cast<const void*>(getauxval(AT_PHDR)));
    if (!HasFolder(mapped) && NameOf(self) == mapped) return MainProgram();
    if (HasFolder(mapped) && mapped == self) return MainProgram();
    std::string file = ModuleFile(lpModuleName);
    void* handle = dlopen(file.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    // The module may have been loaded from elsewhere, so a path that finds nothing is retried by
    // its last component.
    if (!handle && file != NameOf(file)) handle = dlopen(NameOf(file).c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (!handle) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    HMODULE base = BaseOfHandle(handle);
    dlclose(handle);
    return base;
}

DWORD GetModuleFileName(HMODULE hModule, LPSTR lpFilename, DWORD nSize) {
    HMODULE base = hModule ? hModule : MainProgram();
    Dl_info info;
    // The handle must be exactly a load address; one that merely points inside a module is
    // refused.
    if (!base || !dladdr(base, &info) || info.dli_fbase != base) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    std::string path = win32::ModulePathFromAddress(base);
    if (!lpFilename || nSize == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (path.size() + 1 > nSize) {
        // Cut and terminated, as Windows does from Vista on.
        std::memcpy(lpFilename, path.c_str(), nSize - 1);
        lpFilename[nSize - 1] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        // A return equal to nSize tells the caller the path was cut, since a path that fits
        // returns a length below nSize.
        return nSize;
    }
    std::memcpy(lpFilename, path.c_str(), path.size() + 1);
    return static_cast<DWORD>(path.size());
}

}  // extern "C"
