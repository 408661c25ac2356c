// The window directory: a second process finds this one's window, and this
// one finds, posts to and sends to the other's dialog; a dead process's entries
// are ignored and cleaned away.
#include "ui_fixture.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace user_test;

namespace {

enum { WM_HELLO = WM_USER + 77, WM_ADD = WM_USER + 78, WM_ANSWER = WM_USER + 79 };
bool g_childDone = false;

INT_PTR CALLBACK ChildProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_ADD) {
        // Only a relayed send is counted: the mark must reach sent messages too.
        LONG_PTR sum = InMessageFromOtherProcess() ? static_cast<LONG_PTR>(wParam) + lParam : -1;
        SetWindowLongPtr(hwnd, DWLP_MSGRESULT, sum);
        return TRUE;
    }
    if (msg == WM_HELLO) {
        HWND parent = FindWindow("Recorder", "Parent Window");
        PostMessage(parent, WM_ANSWER, wParam * static_cast<WPARAM>(lParam), 0);
        g_childDone = true;
        return TRUE;
    }
    return FALSE;
}

// The other process: runs only when started by the test below.
TEST(WindowDirectory, ChildSide) {
    const char* shared = std::getenv("LUMETRA_DIRECTORY_CHILD");
    if (!shared) GTEST_SKIP() << "started by TwoProcessesFindEachOther";
    // The parent's runtime folder holds the directory both use.
    setenv("XDG_RUNTIME_DIR", shared, 1);
    DLGLAYOUT layout{
        WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, 0, 100, 50, "Child Window", nullptr, nullptr, 0, nullptr, 0};
    HWND dlg = CreateDialogIndirectParam(nullptr, &layout, nullptr, ChildProc, 0);
    ASSERT_TRUE(dlg);
    ASSERT_TRUE(PumpUntil([] { return g_childDone; }, 20000));
    PumpUntil([] { return false; }, 100);  // lets the answer go out
    // Ends without taking its directory entry away, as a crashed program would;
    // only the test's own temporary folder goes.
    std::error_code ec;
    std::filesystem::remove_all(std::getenv("LUMETRA_REGISTRY_DIR"), ec);
    _exit(0);
}

TEST(WindowDirectory, TwoProcessesFindEachOtherAndExchangeMessages) {
    if (std::getenv("LUMETRA_DIRECTORY_CHILD")) GTEST_SKIP();
    Log().clear();
    HWND mine =
        CreateWindowEx(0, RecorderClass(), "Parent Window", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(mine);

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.emplace_back(std::string("LUMETRA_DIRECTORY_CHILD=") + std::getenv("XDG_RUNTIME_DIR"));
    std::vector<char*> envp;
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string self = "/proc/self/exe";
    char arg0[] = "directory_child";
    char arg1[] = "--gtest_filter=WindowDirectory.ChildSide";
    char* argv[] = {arg0, arg1, nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()), 0);

    HWND theirs = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (theirs = FindWindow("#32770", "Child Window")) != nullptr; }, 15000));
    EXPECT_TRUE(IsWindow(theirs));
    char title[32];
    EXPECT_EQ(GetWindowText(theirs, title, sizeof title), 12);
    EXPECT_STREQ(title, "Child Window");
    EXPECT_EQ(FindWindow("#32770", "No Such Window"), nullptr);

    DWORD_PTR sum = 0;
    ASSERT_TRUE(SendMessageTimeout(theirs, WM_ADD, 2, 3, SMTO_NORMAL, 5000, &sum));
    EXPECT_EQ(sum, 5u);
    // Messages whose parameters point into this process are not carried.
    EXPECT_FALSE(PostMessage(theirs, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("x")));
    EXPECT_TRUE(SetForegroundWindow(theirs));
    ASSERT_TRUE(PostMessage(theirs, WM_HELLO, 5, 6));
    ASSERT_TRUE(PumpUntil([&] { return Count(mine, WM_ANSWER) == 1; }, 15000));
    for (const Seen& s : Log())
        if (s.msg == WM_ANSWER) {
            EXPECT_EQ(s.wParam, 30u);
            EXPECT_TRUE(s.fromOtherProcess) << "a relayed post is marked as such";
        }
    // This process's own post to the same window is not marked.
    ASSERT_TRUE(PostMessage(mine, WM_ANSWER, 1, 0));
    ASSERT_TRUE(PumpUntil([&] { return Count(mine, WM_ANSWER) == 2; }, 5000));
    for (const Seen& s : Log())
        if (s.msg == WM_ANSWER && s.wParam == 1) {
            EXPECT_FALSE(s.fromOtherProcess);
        }
    EXPECT_FALSE(InMessageFromOtherProcess());

    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    // The child left its entry behind; a dead process's windows are not found.
    EXPECT_EQ(FindWindow("#32770", "Child Window"), nullptr);
    EXPECT_FALSE(IsWindow(theirs));
    EXPECT_FALSE(PostMessage(theirs, WM_HELLO, 0, 0));
    std::string list =
        std::string(std::getenv("XDG_RUNTIME_DIR")) + "/lumetra-windows/offscreen/" + std::to_string(pid) + ".list";
    EXPECT_NE(access(list.c_str(), F_OK), 0);  // and its entry is cleaned away
    DestroyWindow(mine);
}

// A crashed program's list stays behind; when its process id comes back as some other
// program, that program must not pass for the crashed one.
TEST(WindowDirectory, AListLeftUnderAnIdTakenByAnotherProgramIsNotFound) {
    if (std::getenv("LUMETRA_DIRECTORY_CHILD")) GTEST_SKIP();
    HWND mine =
        CreateWindowEx(0, RecorderClass(), "Lister", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(mine);  // this process lists itself, so the folder exists
    const std::string folder = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/lumetra-windows/offscreen/";
    for (bool leftLockFile : {false, true}) {
        char arg0[] = "sleep";
        char arg1[] = "30";
        char* argv[] = {arg0, arg1, nullptr};
        pid_t other = 0;
        ASSERT_EQ(posix_spawnp(&other, "sleep", nullptr, nullptr, argv, environ), 0);
        const std::string list = folder + std::to_string(other) + ".list";
        const std::string lock = folder + std::to_string(other) + ".lock";
        const unsigned long long hwnd = (static_cast<unsigned long long>(other) << 32) | 0x10010;
        FILE* f = fopen(list.c_str(), "w");
        ASSERT_TRUE(f);
        fprintf(f, "%llx\tLeftOver\tCrashed Program\n", hwnd);
        fclose(f);
        if (leftLockFile) close(open(lock.c_str(), O_WRONLY | O_CREAT, 0600));

        EXPECT_EQ(FindWindow("LeftOver", "Crashed Program"), nullptr) << "lock file left: " << leftLockFile;
        EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(static_cast<uintptr_t>(hwnd))));
        EXPECT_NE(access(list.c_str(), F_OK), 0);
        EXPECT_NE(access(lock.c_str(), F_OK), 0);
        kill(other, SIGKILL);
        waitpid(other, nullptr, 0);
    }
    DestroyWindow(mine);
}

}  // namespace
