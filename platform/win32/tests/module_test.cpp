/*
 * Checks how Windows module names are turned into shared objects and programs, and how modules are
 * loaded, looked up and released. Names are mapped first, so different Windows spellings can lead
 * to one loaded module with one handle and a shared reference count. The LoadLibrary test loads a
 * small module from the bin folder and follows that count down to zero.
 */
#include <gtest/gtest.h>

#include <string>

#include "testing/temp_dir.h"
#include "win32/windows.h"

TEST(ModuleNames, MapToSharedObjectsAndPrograms) {
    // The extension is matched without case and any folder in front is kept. A name that is
    // nothing but ".dll" stays as it is, since removing the extension would leave no name.
    const struct {
        const char* name;
        const char* mapped;
    } cases[] = {
        {"KVColorSpaceConverter.dll", "KVColorSpaceConverter.so"},
        {"kvmpeg2splitter.AX", "kvmpeg2splitter.so"},
        {"transctl.ocx", "transctl.so"},
        {"LumetraAdv.exe", "LumetraAdv"},
        {"/opt/x/Lib.DLL", "/opt/x/Lib.so"},
        {"libfoo.so", "libfoo.so"},
        {".dll", ".dll"},
        {"plain", "plain"},
    };
    for (const auto& c : cases) EXPECT_EQ(win32::MapModuleName(c.name), c.mapped) << c.name;
}

TEST(InstallationFolder, IsTheBinFolderWithATrailingSlash) {
    EXPECT_EQ(win32::InstallationFolder(), testing_support::BinDir() + "/");
}

TEST(LoadLibrary, FindsTheModuleByItsWindowsNameAndCountsReferences) {
    HMODULE module = LoadLibrary("Win32TestModule.dll");
    ASSERT_NE(module, nullptr) << GetLastError();
    using AddFunction = int (*)(int, int);
    using LoadsFunction = int (*)();
    // These pointers lead into the module's code, so they may be called only while a reference
    // keeps it loaded.
    auto add = reinterpret_cast<AddFunction>(GetProcAddress(module, "Win32TestModuleAdd"));
    auto loads = reinterpret_cast<LoadsFunction>(GetProcAddress(module, "Win32TestModuleLoads"));
    ASSERT_NE(add, nullptr);
    ASSERT_NE(loads, nullptr);
    EXPECT_EQ(add(2, 3), 5);
    EXPECT_EQ(GetProcAddress(module, "NoSuchExport"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));

    // The handle is the module's load address, the same from every call.
    EXPECT_EQ(win32::ModuleFromAddress(reinterpret_cast<const void*>(add)), module);
    EXPECT_EQ(GetModuleHandle("Win32TestModule.dll"), module);
    // The count is 1 after the first load, 2 here and 3 after the load without extension. The
    // three FreeLibrary calls below bring it back to 0. GetModuleHandle adds nothing to it, or the
    // module would still be found after the last one.
    HMODULE again = LoadLibrary("Win32TestModule.ax");
    EXPECT_EQ(again, module);
    HMODULE bare = LoadLibrary("Win32TestModule");  // no extension: a module, as "X.dll"
    EXPECT_EQ(bare, module);
    EXPECT_TRUE(FreeLibrary(bare));
    EXPECT_EQ(loads(), 1);  // loaded once

    char path[MAX_PATH];
    DWORD length = GetModuleFileName(module, path, MAX_PATH);
    ASSERT_GT(length, 0u);
    EXPECT_EQ(std::string(path), testing_support::BinDir() + "/Win32TestModule.so");
    char small[8];
    // A cut-off path returns the buffer size, 8, not the length needed, and the last byte holds
    // the terminator.
    EXPECT_EQ(GetModuleFileName(module, small, sizeof small), 8u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(small[7], '\0');

    EXPECT_TRUE(FreeLibrary(again));
    EXPECT_EQ(GetModuleHandle("Win32TestModule.dll"), module);  // one reference left
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(GetModuleHandle("Win32TestModule.dll"), nullptr);
    // The last reference is gone, so the old handle is refused instead of being released once
    // more.
    EXPECT_FALSE(FreeLibrary(module));
}

TEST(LoadLibrary, MissingModuleFails) {
    EXPECT_EQ(LoadLibrary("NoSuchModule.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(GetModuleHandle("NoSuchModule.dll"), nullptr);
}

TEST(LoadLibrary, Kernel32IsThisLibraryWithItsAnsiNames) {
    HMODULE kernel = LoadLibrary("kernel32.dll");
    ASSERT_NE(kernel, nullptr);
    using FreeSpaceFunction = BOOL (*)(LPCSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);
    auto freeSpace = reinterpret_cast<FreeSpaceFunction>(GetProcAddress(kernel, "GetDiskFreeSpaceExA"));
    ASSERT_NE(freeSpace, nullptr);
    // The name with the A suffix leads to the very function that callers here are linked to, not
    // to a second copy.
    EXPECT_EQ(reinterpret_cast<void*>(freeSpace), reinterpret_cast<void*>(&GetDiskFreeSpaceEx));
    ULARGE_INTEGER total;
    EXPECT_TRUE(freeSpace("/", nullptr, &total, nullptr));
    EXPECT_TRUE(FreeLibrary(kernel));
}

TEST(GetModuleHandle, NullIsTheProgram) {
    HMODULE program = GetModuleHandle(nullptr);
    ASSERT_NE(program, nullptr);
    // The library's own functions live in a different module from the test program, so the address
    // must not map to it.
    EXPECT_EQ(win32::ModuleFromAddress(reinterpret_cast<const void*>(&GetModuleHandle)) == program, false);
    // Static, so that its address lies within the program's image; a local would be on the stack,
    // which belongs to no module.
    static int inProgram = 0;
    EXPECT_EQ(win32::ModuleFromAddress(&inProgram), program);
    char path[MAX_PATH];
    ASSERT_GT(GetModuleFileName(nullptr, path, MAX_PATH), 0u);
    // Depends on the name the test program is built under, as does the lookup by name below.
    EXPECT_NE(std::string(path).find("win32_module_test"), std::string::npos);
    EXPECT_EQ(GetModuleHandle("win32_module_test"), program);
}
