// Keeping the display awake: the screen-saver switch and the execution state hold
// one desktop inhibit between them, and succeed where there is no desktop bus.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "testing/temp_dir.h"
#include "user/user.h"

namespace {

// Checks that two separate requests to keep the display awake, the screen-saver setting and the
// thread execution state, work with and without a session bus. The first test drops the bus
// address and checks return values and reported state alone. The fixture then starts a private bus
// and a helper service that writes its calls to a file, and the last test compares that file after
// each change. The bus address must be in the environment before the service starts, and the
// service must report ready before a request is made.
BOOL ScreenSaverActiveNow() {
    // 2 is neither TRUE nor FALSE, so a FALSE result can only have come from the call.
    BOOL active = 2;
    EXPECT_TRUE(SystemParametersInfo(SPI_GETSCREENSAVEACTIVE, 0, &active, 0));
    return active;
}

TEST(Power, SucceedsWithoutADesktopBus) {
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    EXPECT_TRUE(ScreenSaverActiveNow());
    EXPECT_TRUE(SystemParametersInfo(SPI_SETSCREENSAVEACTIVE, FALSE, nullptr, 0));
    EXPECT_FALSE(ScreenSaverActiveNow());
    // The return value is the previous state, so each call here also checks what the one before it
    // left in force.
    EXPECT_EQ(SetThreadExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED), ES_CONTINUOUS);
    // A one-off request keeps the state in force.
    EXPECT_EQ(SetThreadExecutionState(ES_SYSTEM_REQUIRED), ES_CONTINUOUS | ES_DISPLAY_REQUIRED);
    EXPECT_EQ(SetThreadExecutionState(ES_CONTINUOUS), ES_CONTINUOUS | ES_DISPLAY_REQUIRED);
    EXPECT_TRUE(SystemParametersInfo(SPI_SETSCREENSAVEACTIVE, TRUE, nullptr, 0));
    EXPECT_TRUE(ScreenSaverActiveNow());
}

// A private session bus with the stand-in screen-saver service on it.
class DesktopBus : public testing_support::TempDirTest {
protected:
    void SetUp() override {
        // The daemon goes to the background after printing its address and its process id, one
        // line each, which is why two reads follow.
        FILE* out = popen("dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null", "r");
        char address[512] = {}, pid[32] = {};
        if (!out || !fgets(address, sizeof address, out) || !fgets(pid, sizeof pid, out)) {
            // A skip leaves SetUp here with both ids still -1, and TearDown relies on that.
            if (out) pclose(out);
            GTEST_SKIP() << "no dbus-daemon";
        }
        pclose(out);
        busPid_ = atoi(pid);
        std::string a = address;
        a.erase(a.find_last_not_of("\n") + 1);
        setenv("DBUS_SESSION_BUS_ADDRESS", a.c_str(), 1);

        char self[4096] = {};
        // readlink adds no terminator, so the returned length is used to build the path.
        ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        ASSERT_GT(n, 0);
        std::string helper = std::string(self, static_cast<size_t>(n));
        helper = helper.substr(0, helper.rfind('/')) + "/user_fake_screensaver";
        servicePid_ = fork();
        if (servicePid_ == 0) {
            execl(helper.c_str(), helper.c_str(), tmp.file("calls").c_str(), nullptr);
            // Reached only if exec fails; _exit ends the child without running the test program's
            // exit handlers.
            _exit(127);
        }
        // Waits up to 500 times 10 ms, about 5 seconds, for the helper's first line.
        for (int i = 0; i < 500 && Calls().empty(); ++i) usleep(10000);
        ASSERT_EQ(Calls(), std::vector<std::string>{"ready"});
    }
    void TearDown() override {
        // The check matters: kill with -1 would signal every process this user may signal.
        if (servicePid_ > 0) kill(servicePid_, SIGTERM);
        if (busPid_ > 0) kill(busPid_, SIGTERM);
    }
    // Returns only lines already ended by a newline; an unfinished last line is dropped, so
    // polling never sees half an entry.
    std::vector<std::string> Calls() {
        std::vector<std::string> lines;
        std::string text = testing_support::TempDir::ReadFile(tmp.file("calls")), line;
        for (char c : text) {
            if (c != '\n') {
                line += c;
            } else {
                lines.push_back(line);
                line.clear();
            }
        }
        return lines;
    }

    pid_t busPid_ = -1, servicePid_ = -1;
};

TEST_F(DesktopBus, OneInhibitIsHeldWhileEitherAsksForIt) {
    SystemParametersInfo(SPI_SETSCREENSAVEACTIVE, FALSE, nullptr, 0);
    SetThreadExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"ready", "Inhibit 1"}));

    SystemParametersInfo(SPI_SETSCREENSAVEACTIVE, TRUE, nullptr, 0);
    // Still two entries: turning the saver back on releases nothing while the execution state
    // needs the display.
    EXPECT_EQ(Calls().size(), 2u);  // the display is still required
    SetThreadExecutionState(ES_CONTINUOUS);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"ready", "Inhibit 1", "UnInhibit 1"}));

    // A system request alone also takes an inhibit, and it is a new one, numbered 2.
    SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
    SetThreadExecutionState(ES_CONTINUOUS);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"ready", "Inhibit 1", "UnInhibit 1", "Inhibit 2", "UnInhibit 2"}));
}

}  // namespace
