// The program itself, started from the installation folder on a virtual X
// display: it shows its main window, which closes on WM_CLOSE once the save
// question is answered No.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "testing/temp_dir.h"
#include "testing/virtual_display.h"
#include "testing/window_support.h"
#include "user/test_hooks.h"
#include "win32/windows.h"

namespace {

HWND WaitForWindow(const char* title, HWND other, int seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    do {
        for (HWND h = FindWindowEx(nullptr, nullptr, "#32770", title); h; h = FindWindowEx(nullptr, h, "#32770", title))
            if (h != other) return h;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < until);
    return nullptr;
}

TEST(Smoke, StartsOnXvfbAndClosesAfterTheSaveQuestion) {
    if (!testing_support::VirtualDisplay::Available()) GTEST_SKIP() << "no Xvfb";
    testing_support::VirtualDisplay display("1280x1024x24");
    ASSERT_FALSE(display.name().empty());
    // The programs of one display find one another; so does the test, looking there.
    UserFindWindowsOnDisplay(display.name().c_str());
    struct Back {
        ~Back() { UserFindWindowsOnDisplay(nullptr); }
    } back;
    const std::string program = testing_support::BinDir() + "/LumetraAdv";
    const char* title = "kavrion Lumetra 3.0 Advanced Mode";
    // A real (virtual) display, not the tests' offscreen one.
    auto start = [&] {
        const pid_t pid = fork();
        if (pid == 0) {
            setpgid(0, 0);
            unsetenv("QT_QPA_PLATFORM");
            setenv("DISPLAY", display.name().c_str(), 1);
            execl(program.c_str(), program.c_str(), nullptr);
            _exit(127);
        }
        return pid;
    };
    const pid_t child = start();
    // Whatever happens, nothing of the run outlives the test.
    struct Reaper {
        pid_t group;
        ~Reaper() {
            if (waitpid(group, nullptr, WNOHANG) == 0) kill(-group, SIGKILL), waitpid(group, nullptr, 0);
        }
    } reaper{child};
    HWND main = WaitForWindow(title, nullptr, 60);
    ASSERT_NE(main, nullptr);

    // A second start finds the first one's window and ends without one of its own.
    const pid_t second = start();
    int secondStatus = -1;
    for (int i = 0; i < 600 && waitpid(second, &secondStatus, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (waitpid(second, nullptr, WNOHANG) == 0) kill(second, SIGKILL), waitpid(second, nullptr, 0);
    ASSERT_TRUE(WIFEXITED(secondStatus));
    EXPECT_EQ(WEXITSTATUS(secondStatus), 0);
    EXPECT_EQ(WaitForWindow(title, main, 0), nullptr);

    PostMessage(main, WM_CLOSE, 0, 0);
    HWND question = WaitForWindow(title, main, 30);
    ASSERT_NE(question, nullptr);
    PostMessage(question, WM_COMMAND, IDNO, 0);

    int status = -1;
    for (int i = 0; i < 600 && waitpid(child, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(WIFEXITED(status)) << "still running";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
