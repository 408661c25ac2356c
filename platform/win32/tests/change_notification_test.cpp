/*
 * Runs folder change handles against real file operations in temporary folders and checks when
 * they become signalled. Each test opens a handle, changes the folder, and then waits on the
 * handle, with a long limit where a signal is due and a short one where none may come. A signalled
 * handle stays so until FindNextChangeNotification re-arms it, so the order of change, pause and
 * re-arm decides what each wait proves. Further tests cover waiting alongside an event, subfolders
 * created during a watch, and the errors for bad paths, filters and handles.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "testing/temp_dir.h"
#include "win32/windows.h"

using testing_support::TempDir;

namespace {

// Long enough for a change to arrive; short enough to keep "nothing came" checks quick.
constexpr DWORD kSettleMs = 150;
// Only an upper limit: a wait ends as soon as the signal comes, so the full time passes only when
// a test fails.
constexpr DWORD kArriveMs = 5000;

// A folder holding a file "old.bin" and a subfolder "sub".
void Fill(const std::string& folder) {
    // The result is ignored because SetUp passes the temporary folder, which exists already, while
    // the table test passes new ones.
    mkdir(folder.c_str(), 0700);
    TempDir::WriteFile(folder + "/old.bin", "abc");
    ASSERT_EQ(mkdir((folder + "/sub").c_str(), 0700), 0);
}

// Append mode keeps the old content, so the size really changes: "abc" grows from 3 to 7 bytes.
void Append(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "ab");
    ASSERT_NE(f, nullptr);
    std::fputs("more", f);
    std::fclose(f);
}

// The caller closes the handle. EXPECT is used since the fatal ASSERT macros work only in
// functions that return void.
HANDLE Watch(const std::string& folder, DWORD filter, BOOL subtree = FALSE) {
    HANDLE change = FindFirstChangeNotification(folder.c_str(), subtree, filter);
    EXPECT_NE(change, INVALID_HANDLE_VALUE);
    return change;
}

class ChangeNotifications : public testing_support::TempDirTest {
protected:
    void SetUp() override { Fill(tmp.path()); }
    // Hides the free function inside the tests, which is why the table test writes ::Watch to name
    // its own folders.
    HANDLE Watch(DWORD filter, BOOL subtree = FALSE) { return ::Watch(tmp.path(), filter, subtree); }
};

TEST_F(ChangeNotifications, SignalsOnlyTheChangesItsFilterNames) {
    using Act = std::function<void(const std::string& folder)>;
    // Rows pair one action with different filters, such as a new folder under file names and under
    // folder names, so both the signal and its absence are checked.
    const struct {
        const char* what;
        DWORD filter;
        Act act;
        // Selects both the time limit and the expected result of the wait.
        bool signals;
    } cases[] = {
        {"new file, file names", FILE_NOTIFY_CHANGE_FILE_NAME,
         [](const std::string& d) { TempDir::WriteFile(d + "/new.bin", "x"); }, true},
        {"new folder, file names", FILE_NOTIFY_CHANGE_FILE_NAME,
         [](const std::string& d) { mkdir((d + "/newdir").c_str(), 0700); }, false},
        {"new folder, folder names", FILE_NOTIFY_CHANGE_DIR_NAME,
         [](const std::string& d) { mkdir((d + "/newdir").c_str(), 0700); }, true},
        {"renamed file, file names", FILE_NOTIFY_CHANGE_FILE_NAME,
         [](const std::string& d) { std::rename((d + "/old.bin").c_str(), (d + "/moved").c_str()); }, true},
        {"deleted file, file names", FILE_NOTIFY_CHANGE_FILE_NAME,
         [](const std::string& d) { std::remove((d + "/old.bin").c_str()); }, true},
        {"growing file, size", FILE_NOTIFY_CHANGE_SIZE, [](const std::string& d) { Append(d + "/old.bin"); }, true},
        {"growing file, file names", FILE_NOTIFY_CHANGE_FILE_NAME, [](const std::string& d) { Append(d + "/old.bin"); },
         false},
        {"new empty file, size", FILE_NOTIFY_CHANGE_SIZE,
         [](const std::string& d) { TempDir::WriteFile(d + "/empty", ""); }, false},
        {"time set, last write", FILE_NOTIFY_CHANGE_LAST_WRITE,
         [](const std::string& d) { utime((d + "/old.bin").c_str(), nullptr); }, true},
        {"permissions, attributes", FILE_NOTIFY_CHANGE_ATTRIBUTES,
         [](const std::string& d) { chmod((d + "/old.bin").c_str(), 0600); }, true},
        {"file in a subfolder, not the tree", FILE_NOTIFY_CHANGE_FILE_NAME,
         [](const std::string& d) { TempDir::WriteFile(d + "/sub/deep", "x"); }, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A folder per case keeps the changes of one row away from the next, and lets each start
        // with its own "old.bin" and "sub".
        const std::string folder = tmp.file("case" + std::to_string(n++));
        // Filled before the watch starts, so that creating these entries is not seen as a change.
        Fill(folder);
        HANDLE change = ::Watch(folder, c.filter);
        // A new handle must start out unsignalled, or the wait after the action would prove
        // nothing.
        EXPECT_EQ(WaitForSingleObject(change, 0), static_cast<DWORD>(WAIT_TIMEOUT));
        c.act(folder);
        // A case that expects silence costs the full 150 ms; one that expects a signal ends when
        // it arrives.
        EXPECT_EQ(WaitForSingleObject(change, c.signals ? kArriveMs : kSettleMs),
                  static_cast<DWORD>(c.signals ? WAIT_OBJECT_0 : WAIT_TIMEOUT));
        EXPECT_TRUE(FindCloseChangeNotification(change));
    }
}

TEST_F(ChangeNotifications, StaysSignalledUntilRearmedAndKeepsChangesMadeMeanwhile) {
    // Both filters are set because the test creates files and later grows one.
    HANDLE change = Watch(FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE);
    TempDir::WriteFile(tmp.file("a"), "1");
    ASSERT_EQ(WaitForSingleObject(change, kArriveMs), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(WaitForSingleObject(change, 0), static_cast<DWORD>(WAIT_OBJECT_0));  // a wait does not reset it

    // A change between the signal and the re-arm is not lost.
    TempDir::WriteFile(tmp.file("b"), "2");
    // Without the pause the change might arrive only after the re-arm, and the test would no
    // longer cover a change made while the handle was signalled.
    Sleep(kSettleMs);  // let it reach the handle
    ASSERT_TRUE(FindNextChangeNotification(change));
    // A limit of 0 shows that the earlier change was kept: there is no time for a new one to
    // arrive.
    EXPECT_EQ(WaitForSingleObject(change, 0), static_cast<DWORD>(WAIT_OBJECT_0));

    // With nothing new, re-arming clears it until the next change.
    ASSERT_TRUE(FindNextChangeNotification(change));
    // Waiting the full settle time also shows that no late event of "a" or "b" is still on its
    // way.
    EXPECT_EQ(WaitForSingleObject(change, kSettleMs), static_cast<DWORD>(WAIT_TIMEOUT));
    Append(tmp.file("a"));
    EXPECT_EQ(WaitForSingleObject(change, kArriveMs), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_TRUE(FindCloseChangeNotification(change));
}

TEST_F(ChangeNotifications, WakesAWaiterAmongOtherHandles) {
    // Manual-reset, initially unset and never set, so only the change handle can end the wait
    // below.
    HANDLE event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE change = Watch(FILE_NOTIFY_CHANGE_SIZE);
    std::thread writer([this] {
        // Gives the main thread time to enter its wait, so that the change has to wake it and is
        // not already there.
        Sleep(50);
        Append(tmp.file("old.bin"));
    });
    const HANDLE handles[] = {event, change};
    const DWORD start = GetTickCount();
    // The result encodes the position in the array, so the change handle at index 1 gives
    // WAIT_OBJECT_0 + 1.
    EXPECT_EQ(WaitForMultipleObjects(2, handles, FALSE, INFINITE), static_cast<DWORD>(WAIT_OBJECT_0 + 1));
    // The wait itself has no limit, so the elapsed time is checked here. The unsigned subtraction
    // stays right if the tick count wraps around.
    EXPECT_LT(GetTickCount() - start, kArriveMs);
    writer.join();
    EXPECT_TRUE(FindCloseChangeNotification(change));
    CloseHandle(event);
}

TEST_F(ChangeNotifications, TreeWatchCoversSubfoldersMadeAfterTheStart) {
    HANDLE change = Watch(FILE_NOTIFY_CHANGE_FILE_NAME, TRUE);
    // "sub" existed when the watch began; the folder made further down did not, which is the
    // harder case.
    TempDir::WriteFile(tmp.file("sub/deep"), "x");
    ASSERT_EQ(WaitForSingleObject(change, kArriveMs), static_cast<DWORD>(WAIT_OBJECT_0));

    ASSERT_EQ(mkdir(tmp.file("sub/later").c_str(), 0700), 0);
    // The file written later is seen only if the new folder is already being watched by then.
    Sleep(kSettleMs);  // the watcher picks up the new folder
    ASSERT_TRUE(FindNextChangeNotification(change));
    EXPECT_EQ(WaitForSingleObject(change, kSettleMs), static_cast<DWORD>(WAIT_TIMEOUT));  // a folder, not a file
    TempDir::WriteFile(tmp.file("sub/later/deeper"), "x");
    // The file lies two levels down in a folder younger than the handle, so this signal proves
    // that the watch extended itself.
    EXPECT_EQ(WaitForSingleObject(change, kArriveMs), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_TRUE(FindCloseChangeNotification(change));
}

TEST_F(ChangeNotifications, RefusesWhatCannotBeWatched) {
    const struct {
        std::string path;
        DWORD filter;
        // The table separates a missing last part from a missing parent: "missing" gives
        // ERROR_FILE_NOT_FOUND, "missing/deeper" ERROR_PATH_NOT_FOUND. An existing file is refused
        // as not being a folder.
        DWORD error;
    } cases[] = {
        {tmp.file("missing"), FILE_NOTIFY_CHANGE_FILE_NAME, ERROR_FILE_NOT_FOUND},
        {tmp.file("missing/deeper"), FILE_NOTIFY_CHANGE_FILE_NAME, ERROR_PATH_NOT_FOUND},
        {tmp.file("old.bin"), FILE_NOTIFY_CHANGE_FILE_NAME, ERROR_DIRECTORY},
        {tmp.path(), 0, ERROR_INVALID_PARAMETER},
        {tmp.path(), 0x80000000u, ERROR_INVALID_PARAMETER},
        {"", FILE_NOTIFY_CHANGE_FILE_NAME, ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " filter " + std::to_string(c.filter));
        // Cleared so that an error left by the previous row cannot satisfy the check.
        SetLastError(0);
        EXPECT_EQ(FindFirstChangeNotification(c.path.c_str(), FALSE, c.filter), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), c.error);
    }

    // Only change handles are re-armed or closed this way, and a closed one is gone.
    HANDLE event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    // The event is a valid handle of the wrong kind, so the refusal must come from a check of the
    // kind, not merely of existence.
    EXPECT_FALSE(FindNextChangeNotification(event));
    EXPECT_FALSE(FindCloseChangeNotification(event));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    CloseHandle(event);
    HANDLE change = Watch(FILE_NOTIFY_CHANGE_FILE_NAME);
    ASSERT_TRUE(FindCloseChangeNotification(change));
    EXPECT_FALSE(FindNextChangeNotification(change));
    // A closed handle must make the wait fail; a timeout would mean that it was still being
    // accepted.
    EXPECT_EQ(WaitForSingleObject(change, 0), WAIT_FAILED);
}

}  // namespace
