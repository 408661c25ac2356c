/*
 * Checks the helpers that ask the system about its version, disk space and file sizes, that move
 * files to the trash and that keep the display awake. The version code, the screen saver setting
 * and the thread's execution state outlive a single test, so the tests set them before use or put
 * them back afterwards.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "testing/temp_dir.h"
#include "ui/system_helpers.h"
#include "user/winuser.h"

namespace {

struct VersionCase {
    DWORD platform, major, minor;
    BYTE productType;
    const char* servicePack;
    int expected;  // from a starting code of 0
};

// An expected 0 means that the starting code is handed back unchanged. The two 4.10 rows differ
// only in the service pack text, which raises the code from 3 to 4.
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
    // Cleared first, so the 8 can only come from the call, which stores its answer in this global.
    g_windowsVersion = 0;
    GetWindowsVersionCode();
    EXPECT_EQ(g_windowsVersion, 8);
}

class DiskHelpersTest : public testing_support::TempDirTest {};

TEST_F(DiskHelpersTest, FreeSpaceOfAFolderThatMayNotExistYet) {
    ULONGLONG bytes = GetDiskFreeBytes(tmp.path().c_str());
    // All bits set is the failure answer; going on with it would make the comparison below
    // meaningless.
    ASSERT_NE(bytes, ~0ULL);
    int kb = GetFreeSpaceOfPath(tmp.path().c_str());
    ASSERT_GT(kb, 0);
    // Others may write meanwhile: the two answers agree within 64 MiB.
    EXPECT_NEAR(static_cast<double>(kb), static_cast<double>(bytes >> 10), 65536.0);

    // Neither folder exists yet. GetFreeSpaceOfPath still answers for the volume, whereas
    // GetDiskFreeBytes fails on the same path.
    std::string notYet = tmp.file("Lumetra/Capture/");
    EXPECT_NEAR(GetFreeSpaceOfPath(notYet.c_str()), kb, 65536);
    EXPECT_EQ(GetDiskFreeBytes(notYet.c_str()), ~0ULL);  // passed to the system as it stands

    // At 301 characters the path is longer than MAX_PATH (260), and the answer is -1 rather than a
    // size.
    std::string tooLong = "/" + std::string(300, 'x');
    EXPECT_EQ(GetFreeSpaceOfPath(tooLong.c_str()), -1);
}

TEST_F(DiskHelpersTest, FileSizeInKilobytesIncludingFilesOver4GiB) {
    std::string small = tmp.file("small.bin");
    testing_support::TempDir::WriteFile(small, std::string(5000, 'x'));
    // Kilobytes are rounded down: 5000 / 1024 is 4.88, reported as 4.
    EXPECT_EQ(GetFileSizeKB(CString(small.c_str())), 4);
    EXPECT_EQ(GetFileSizeKB(CString(tmp.file("missing.bin").c_str())), 0);

    std::string big = tmp.file("big.mpg");
    testing_support::TempDir::WriteFile(big, "");
    ASSERT_EQ(truncate(big.c_str(), 5LL << 30), 0);  // sparse: no real disk use
    // 5 GiB is 5242880 KB. Using just the low 32 bits of the size would give 1048576.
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
    // Left in place, the copy could satisfy the exists check above in a later run with the same
    // data home.
    std::filesystem::remove(trashed);

    // A missing file is left alone without a report.
    DeleteFileToRecycleBin(CString(victim.c_str()));
}

namespace {

BOOL ScreenSaverActive() {
    // 2 is neither TRUE nor FALSE, so comparing the result with either one fails if the call
    // stores nothing.
    BOOL active = 2;
    EXPECT_TRUE(::SystemParametersInfo(SPI_GETSCREENSAVEACTIVE, 0, &active, 0));
    return active;
}

// Without ES_CONTINUOUS the call changes nothing kept, so it only reads the state.
EXECUTION_STATE ExecutionState() { return ::SetThreadExecutionState(0); }

}  // namespace

TEST(DisplayAwakeKeeper, TurnsTheScreenSaverOffAndGivesItBackAsFound) {
    // Starting with the saver already off matters as well: the keeper must then leave it off
    // instead of switching it on.
    for (BOOL found : {TRUE, FALSE}) {
        SCOPED_TRACE(found);
        ::SystemParametersInfo(SPI_SETSCREENSAVEACTIVE, found, nullptr, 0);
        CDisplayAwakeKeeper keeper;
        keeper.KeepDisplayAwake();
        keeper.KeepDisplayAwake();  // a second call must not take the switched-off saver as found
        EXPECT_TRUE(keeper.IsKeepingAwake());
        EXPECT_FALSE(ScreenSaverActive());
        EXPECT_EQ(ExecutionState(), ES_CONTINUOUS | ES_DISPLAY_REQUIRED);

        keeper.LetDisplaySleep();
        EXPECT_FALSE(keeper.IsKeepingAwake());
        EXPECT_EQ(ScreenSaverActive(), found);
        EXPECT_EQ(ExecutionState(), ES_CONTINUOUS);
    }
    ::SystemParametersInfo(SPI_SETSCREENSAVEACTIVE, TRUE, nullptr, 0);
}

TEST(DisplayAwakeKeeper, TheDestructorLetsTheDisplaySleep) {
    {
        // The inner scope ends the keeper before the checks. They expect the saver to be on, so it
        // has to be on when this test starts; the test above leaves it that way.
        CDisplayAwakeKeeper keeper;
        keeper.KeepDisplayAwake();
    }
    EXPECT_TRUE(ScreenSaverActive());
    EXPECT_EQ(ExecutionState(), ES_CONTINUOUS);
}

TEST(DisplayAwakeKeeper, AKeeperThatNeverKeptLeavesOthersAlone) {
    // Someone else holds the saver off and the display on; an idle keeper gives nothing back.
    ::SystemParametersInfo(SPI_SETSCREENSAVEACTIVE, FALSE, nullptr, 0);
    ::SetThreadExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED);
    {
        CDisplayAwakeKeeper keeper;
        // Covers both ways of letting go without having kept: this explicit call and the
        // destructor at the end of the scope.
        keeper.LetDisplaySleep();
    }
    EXPECT_FALSE(ScreenSaverActive());
    EXPECT_EQ(ExecutionState(), ES_CONTINUOUS | ES_DISPLAY_REQUIRED);
    ::SystemParametersInfo(SPI_SETSCREENSAVEACTIVE, TRUE, nullptr, 0);
    ::SetThreadExecutionState(ES_CONTINUOUS);
}
