/*
 * Checks the system information calls by calling them and comparing the results with fixed
 * expectations or plausible ranges. The version tests pin exact numbers, while the processor,
 * memory and computer name tests accept whatever the host reports within limits. Several calls
 * share a size protocol: the caller states the size of its buffer or structure first, and a wrong
 * or short size makes the call fail or return the size it needs.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "win32/windows.h"

TEST(GetVersionEx, ReportsVistaWithTheWindowsLayouts) {
    // Five DWORDs (20 bytes) and the 128-byte szCSDVersion come first, which gives 148.
    static_assert(offsetof(OSVERSIONINFOEXA, wServicePackMajor) == 148);
    static_assert(offsetof(OSVERSIONINFOEXA, wProductType) == 154);
    OSVERSIONINFO info;
    // The 0xCC fill makes a field that the call leaves unwritten show up as garbage, so the zero
    // and empty-string checks below mean something.
    std::memset(&info, 0xCC, sizeof info);
    info.dwOSVersionInfoSize = sizeof info;
    ASSERT_TRUE(GetVersionEx(&info));
    EXPECT_EQ(info.dwMajorVersion, 6u);
    EXPECT_EQ(info.dwMinorVersion, 0u);
    EXPECT_EQ(info.dwBuildNumber, 6000u);
    EXPECT_EQ(info.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
    EXPECT_STREQ(info.szCSDVersion, "");

    OSVERSIONINFOEX ex;
    std::memset(&ex, 0xCC, sizeof ex);
    ex.dwOSVersionInfoSize = sizeof ex;
    ASSERT_TRUE(GetVersionEx(reinterpret_cast<LPOSVERSIONINFO>(&ex)));
    EXPECT_EQ(ex.dwMajorVersion, 6u);
    EXPECT_EQ(ex.wProductType, VER_NT_WORKSTATION);
    EXPECT_EQ(ex.wServicePackMajor, 0);

    OSVERSIONINFO bad{};
    // 12 matches neither structure size, so the call has to refuse it.
    bad.dwOSVersionInfoSize = 12;
    EXPECT_FALSE(GetVersionEx(&bad));
    EXPECT_EQ(LOBYTE(LOWORD(GetVersion())), 6);
}

TEST(DirectXSetupGetVersion, ReportsDirectX9c) {
    DWORD version = 0, revision = 0;
    EXPECT_NE(DirectXSetupGetVersion(&version, &revision), 0);
    EXPECT_EQ(version, 0x00040009u);
    EXPECT_EQ(revision, 0x00000904u);
    // Both outputs are optional; null pointers still give the nonzero result.
    EXPECT_NE(DirectXSetupGetVersion(nullptr, nullptr), 0);
}

TEST(GetSystemInfo, CountsProcessors) {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    EXPECT_GE(info.dwNumberOfProcessors, 1u);
    EXPECT_GT(info.dwPageSize, 0u);
    MEMORYSTATUSEX memory{};
    memory.dwLength = sizeof memory;
    ASSERT_TRUE(GlobalMemoryStatusEx(&memory));
    EXPECT_GT(memory.ullTotalPhys, 0u);
    EXPECT_LE(memory.ullAvailPhys, memory.ullTotalPhys);
    EXPECT_LE(memory.dwMemoryLoad, 100u);
}

TEST(GetComputerName, FitsTheNetBiosLength) {
    char name[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD size = sizeof name;
    ASSERT_TRUE(GetComputerName(name, &size));
    EXPECT_EQ(size, std::strlen(name));
    EXPECT_LE(size, static_cast<DWORD>(MAX_COMPUTERNAME_LENGTH));
    // On success the size excludes the terminator, on failure it includes it: a 5-character name
    // reports 5, then 6.
    char tiny[1];
    DWORD tinySize = 1;
    if (size > 0) {
        EXPECT_FALSE(GetComputerName(tiny, &tinySize));
        EXPECT_EQ(tinySize, size + 1);
    }
}

TEST(EnvironmentVariables, ReadSetAndMissing) {
    ASSERT_TRUE(SetEnvironmentVariable("WIN32_TEST_VAR", "value"));
    char buffer[16];
    EXPECT_EQ(GetEnvironmentVariable("WIN32_TEST_VAR", buffer, sizeof buffer), 5u);
    EXPECT_STREQ(buffer, "value");
    EXPECT_EQ(GetEnvironmentVariable("WIN32_TEST_VAR", buffer, 3), 6u);  // the size needed
    // A null value deletes the variable, so the next read returns 0 and sets the last error.
    ASSERT_TRUE(SetEnvironmentVariable("WIN32_TEST_VAR", nullptr));
    EXPECT_EQ(GetEnvironmentVariable("WIN32_TEST_VAR", buffer, sizeof buffer), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ENVVAR_NOT_FOUND));
}
