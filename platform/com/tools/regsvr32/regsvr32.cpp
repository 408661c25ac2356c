// regsvr32 [/s] [/u] FILE
// Loads FILE and calls its DllRegisterServer (or DllUnregisterServer with /u).
// Exit codes: 0 success, 1 bad arguments, 3 the module could not be loaded,
// 4 the entry point is missing, 5 the call failed. Without /s a message says what
// happened (standard output on success, standard error otherwise).
#include <cstdio>
#include <cstring>
#include <string>
#include "com/com.h"
#include "win32/windows.h"

namespace {

enum ExitCode { kSuccess = 0, kBadArguments = 1, kLoadFailed = 3, kNoEntryPoint = 4, kCallFailed = 5 };

bool IsOption(const char* arg, char letter) {
    return (arg[0] == '/' || arg[0] == '-') && (arg[1] == letter || arg[1] == (letter - 'a' + 'A')) && arg[2] == 0;
}

}  // namespace

int main(int argc, char** argv) {
    bool silent = false;
    bool unregister = false;
    const char* file = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (IsOption(argv[i], 's')) {
            silent = true;
        } else if (IsOption(argv[i], 'u')) {
            unregister = true;
        } else if (!file) {
            // Paths begin with '/' here, so anything but the options is the file.
            file = argv[i];
        } else {
            file = nullptr;
            break;
        }
    }
    if (!file) {
        if (!silent)
            std::fprintf(stderr,
                         "Usage: regsvr32 [/u] [/s] dllname\n"
                         "/u - Unregister server\n"
                         "/s - Silent; display no message boxes\n");
        return kBadArguments;
    }

    const char* entryName = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    CoInitialize(nullptr);
    HMODULE module = LoadLibraryA(file);
    if (!module) {
        if (!silent)
            std::fprintf(stderr, "LoadLibrary(\"%s\") failed - the specified module could not be found.\n", file);
        CoUninitialize();
        return kLoadFailed;
    }
    typedef HRESULT (*EntryPoint)(void);
    auto entry = reinterpret_cast<EntryPoint>(reinterpret_cast<void*>(GetProcAddress(module, entryName)));
    if (!entry) {
        if (!silent)
            std::fprintf(stderr,
                         "The module \"%s\" was loaded, but the entry-point %s was not found.\n\n"
                         "Make sure that \"%s\" is a valid DLL or OCX file and then try again.\n",
                         file, entryName, file);
        CoUninitialize();
        return kNoEntryPoint;
    }
    HRESULT hr = entry();
    CoUninitialize();
    if (FAILED(hr)) {
        if (!silent)
            std::fprintf(stderr, "The module \"%s\" was loaded but the call to %s failed with error code 0x%08x.\n",
                         file, entryName, static_cast<unsigned>(hr));
        return kCallFailed;
    }
    if (!silent) std::printf("%s in %s succeeded.\n", entryName, file);
    return kSuccess;
}
