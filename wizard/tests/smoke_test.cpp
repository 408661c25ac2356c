// LumetraWiz itself under a virtual X server: it starts from the installation folder, its
// main window is found by title through the window directory and drawn (a grab of the
// screen), a second start leaves at once, and WM_CLOSE ends the first.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "testing/temp_dir.h"
#include "testing/virtual_display.h"
#include "ui/registry_helpers.h"
#include "user/test_hooks.h"
#include "user/user.h"
#include "wizard_fixture.h"

extern char** environ;

namespace {

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // This process's environment with the extra settings in place of its own.
    std::vector<std::string> env = extraEnv;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('=') + 1);
        if (std::none_of(extraEnv.begin(), extraEnv.end(), [&](const std::string& x) { return x.rfind(name, 0) == 0; }))
            env.push_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    return pid;
}

// The exit status, or -1 when the process has not ended within the time.
int WaitExit(pid_t pid, int seconds) {
    for (int i = 0; i < seconds * 20; ++i) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
}

class SmokeTest : public testing_support::TempDirTest {
protected:
    void SetUp() override {
        if (!testing_support::VirtualDisplay::Available()) GTEST_SKIP() << "no Xvfb";
        screen = std::make_unique<testing_support::VirtualDisplay>("1280x1024x24");
        display = screen->name();
        ASSERT_FALSE(display.empty());
        // The programs of one display find one another; so does the test, looking there.
        UserFindWindowsOnDisplay(display.c_str());
        wizard_test::ClearSuiteRegistry();
        // The simulated writer with a blank DVD+R.
        WriteRegString(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY "\\SimulatedDrive", "Image",
                       tmp.file("disc.img").c_str());
        WriteRegString(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY "\\SimulatedDrive", "Medium", "DVD+R");
    }
    void TearDown() override {
        for (pid_t pid : {second, first})
            if (pid > 0 && WaitExit(pid, 0) == -1) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        UserFindWindowsOnDisplay(nullptr);
        screen.reset();
        wizard_test::ClearSuiteRegistry();
    }
    pid_t StartWizard() {
        return Spawn({testing_support::BinDir() + "/LumetraWiz"}, {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb"});
    }
    HWND WaitForWindow(int seconds) {
        for (int i = 0; i < seconds * 10; ++i) {
            if (HWND hwnd = ::FindWindow("#32770", "Lumetra Wizard")) return hwnd;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return nullptr;
    }

    std::unique_ptr<testing_support::VirtualDisplay> screen;
    pid_t first = -1, second = -1;
    std::string display;
};

TEST_F(SmokeTest, StartsOnceShowsItsWindowAndClosesOnRequest) {
    first = StartWizard();
    ASSERT_GT(first, 0);
    HWND window = WaitForWindow(60);
    ASSERT_NE(window, nullptr) << "the main window is listed by its title";

    // What the screen shows: the wizard's window on the virtual screen, once it is drawn.
    const std::string grab = tmp.file("LumetraWiz.png");
    const std::string command =
        "ffmpeg -loglevel error -y -f x11grab -video_size 1280x1024 -i " + display + " -frames:v 1 " + grab;
    bool drawn = false;
    for (int i = 0; i < 60 && !drawn; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        std::error_code ec;
        drawn = std::system(command.c_str()) == 0 && std::filesystem::file_size(grab, ec) > 20000;
    }
    EXPECT_TRUE(drawn) << "a drawn window, not a blank screen";
    if (const char* dir = std::getenv("LUMETRA_GRAB_DIR"); dir && *dir)
        std::filesystem::copy_file(grab, std::string(dir) + "/LumetraWiz_main.png",
                                   std::filesystem::copy_options::overwrite_existing);

    // A second start finds the first and leaves without a window of its own.
    second = StartWizard();
    ASSERT_GT(second, 0);
    EXPECT_EQ(WaitExit(second, 60), 0);
    second = -1;
    EXPECT_EQ(WaitExit(first, 0), -1) << "the first one still runs";
    EXPECT_EQ(::FindWindow("#32770", "Lumetra Wizard"), window);

    ::PostMessage(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitExit(first, 60), 0);
    first = -1;
}

}  // namespace
