#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "testing/temp_dir.h"
#include "ui/system_helpers.h"

namespace {

struct VersionCase {
    DWORD platform, major, minor;
    BYTE productType;
    const char* servicePack;
    int expected;  // from a starting code of 0
};

const VersionCase kVersions[] = {
    {VER_PLATFORM_WIN32s, 3, 1, 0, "", 0},
    {VER_PLATFORM_WIN32_WINDOWS, 4, 0, 0, "", 1},
    {VER_PLATFORM_WIN32_WINDOWS, 4, 10, 0, "", 3},
    {VER_PLATFORM_WIN32_WINDOWS, 4, 10, 0, " A ", 4},
    {VER_PLATFORM_WIN32_WINDOWS, 4, 90, 0, "", 5},
    {VER_PLATFORM_WIN32_WINDOWS, 4, 20, 0, "", 0},
    {VER_PLATFORM_WIN32_NT, 3, 51, 1, "", 2},
    {VER_PLATFORM_WIN32_NT, 4, 0, 1, "", 2},
    {VER_PLATFORM_WIN32_NT, 5, 0, 1, "", 6},
    {VER_PLATFORM_WIN32_NT, 5, 1, 1, "", 7},
    {VER_PLATFORM_WIN32_NT, 5, 2, 3, "", 0},  // Server 2003 keeps the code
    {VER_PLATFORM_WIN32_NT, 6, 0, VER_NT_WORKSTATION, "", 8},
    {VER_PLATFORM_WIN32_NT, 6, 0, 3, "", 9},
    {VER_PLATFORM_WIN32_NT, 6, 1, VER_NT_WORKSTATION, "", 0},  // Windows 7 keeps the code
    {3, 1, 0, 0, "", 7},
};

}  // namespace

TEST(WindowsVersionCode, MapsEachSystem) {
    for (const VersionCase& c : kVersions) {
        OSVERSIONINFOEXA info{};
        info.dwPlatformId = c.platform;
        info.dwMajorVersion = c.major;
        info.dwMinorVersion = c.minor;
        info.wProductType = c.productType;
        std::strcpy(info.szCSDVersion, c.servicePack);
        EXPECT_EQ(WindowsVersionCodeFor(info, 0), c.expected) << c.platform << " " << c.major << "." << c.minor;
    }
}

TEST(WindowsVersionCode, ThisPlatformTakesTheVistaPaths) {
    g_windowsVersion = 0;
    GetWindowsVersionCode();
    EXPECT_EQ(g_windowsVersion, 8);
}

class DiskHelpersTest : public testing_support::TempDirTest {};

TEST_F(DiskHelpersTest, FreeSpaceOfAFolderThatMayNotExistYet) {
    ULONGLONG bytes = GetDiskFreeBytes(tmp.path().c_str());
    ASSERT_NE(bytes, ~0ULL);
    int kb = GetFreeSpaceOfPath(tmp.path().c_str());
    ASSERT_GT(kb, 0);
    // Others may write meanwhile: the two answers agree within 64 MiB.
    EXPECT_NEAR(static_cast<double>(kb), static_cast<double>(bytes >> 10), 65536.0);

    std::string notYet = tmp.file("Lumetra/Capture/");
    EXPECT_NEAR(GetFreeSpaceOfPath(notYet.c_str()), kb, 65536);
    EXPECT_EQ(GetDiskFreeBytes(notYet.c_str()), ~0ULL);  // passed to the system as it stands

    std::string tooLong = "/" + std::string(300, 'x');
    EXPECT_EQ(GetFreeSpaceOfPath(tooLong.c_str()), -1);
}

TEST_F(DiskHelpersTest, FileSizeInKilobytesIncludingFilesOver4GiB) {
    std::string small = tmp.file("small.bin");
    testing_support::TempDir::WriteFile(small, std::string(5000, 'x'));
    EXPECT_EQ(GetFileSizeKB(CString(small.c_str())), 4);
    EXPECT_EQ(GetFileSizeKB(CString(tmp.file("missing.bin").c_str())), 0);

    std::string big = tmp.file("big.mpg");
    testing_support::TempDir::WriteFile(big, "");
    ASSERT_EQ(truncate(big.c_str(), 5LL << 30), 0);  // sparse: no real disk use
    EXPECT_EQ(GetFileSizeKB(CString(big.c_str())), 5 << 20);
}

TEST_F(DiskHelpersTest, DeleteMovesTheFileToTheTrash) {
    std::string victim = tmp.file("DVD_101010.mpg");
    testing_support::TempDir::WriteFile(victim, "frames");
    DeleteFileToRecycleBin(CString(victim.c_str()));
    EXPECT_FALSE(std::filesystem::exists(victim));

    const char* dataHome = std::getenv("XDG_DATA_HOME");
    ASSERT_NE(dataHome, nullptr);
    std::string trashed = std::string(dataHome) + "/Trash/files/DVD_101010.mpg";
    ASSERT_TRUE(std::filesystem::exists(trashed));
    EXPECT_EQ(testing_support::TempDir::ReadFile(trashed), "frames");
    std::filesystem::remove(trashed);

    // A missing file is left alone without a report.
    DeleteFileToRecycleBin(CString(victim.c_str()));
}
