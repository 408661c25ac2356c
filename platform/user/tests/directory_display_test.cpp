// One copy at a time per display: a program finds a running copy of itself on the same
// display of the same user, never one on another display, whether the user's windows are
// listed in the runtime folder or, with none set, in the shared temporary folder.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "testing/temp_dir.h"
#include "testing/virtual_display.h"

namespace {

using testing_support::TempDir;

std::string ThisFolder() {
    char self[4096] = {};
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path(self, n > 0 ? static_cast<size_t>(n) : 0);
    return path.substr(0, path.rfind('/'));
}

// One copy of the probe program, started on `display` ("offscreen": drawing offscreen).
class Copy {
public:
    Copy(const TempDir& tmp, const std::string& label, const std::string& display, bool runtimeFolder)
        : state_(tmp.file(label + ".state")), stop_(tmp.file(label + ".stop")) {
        std::map<std::string, std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            const size_t eq = entry.find('=');
            env[entry.substr(0, eq)] = entry.substr(eq + 1);
        }
        env.erase("WAYLAND_DISPLAY");
        if (display == "offscreen") {
            env["QT_QPA_PLATFORM"] = "offscreen";
            env.erase("DISPLAY");
        } else {
            env["QT_QPA_PLATFORM"] = "xcb";
            env["DISPLAY"] = display;
        }
        if (!runtimeFolder) env.erase("XDG_RUNTIME_DIR");
        std::vector<std::string> entries;
        for (const auto& [k, v] : env) entries.push_back(k + "=" + v);
        std::vector<char*> envp;
        for (std::string& e : entries) envp.push_back(e.data());
        envp.push_back(nullptr);
        const std::string program = ThisFolder() + "/user_single_copy_probe";
        const char* argv[] = {program.c_str(), "Single Copy", state_.c_str(), stop_.c_str(), nullptr};
        if (posix_spawn(&pid_, argv[0], nullptr, nullptr, const_cast<char**>(argv), envp.data()) != 0) pid_ = -1;
    }
    ~Copy() {
        TempDir::WriteFile(stop_, "");
        if (pid_ > 0 && ExitCode(10000) < 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    // "up" (it runs, showing its window) or "found" (it found a running copy); empty
    // when neither within 20 s.
    std::string State() const {
        for (int i = 0; i < 2000; ++i) {
            const std::string text = TempDir::ReadFile(state_);
            if (!text.empty()) return text;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return "";
    }
    // Its exit code once it ended within `ms`, else -1 (still running).
    int ExitCode(int ms) {
        if (pid_ <= 0) return -1;
        if (exited_) return code_;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        int status = 0;
        for (;;) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
                return code_;
            }
            if (std::chrono::steady_clock::now() > until) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

private:
    std::string state_, stop_;
    pid_t pid_ = -1;
    bool exited_ = false;
    int code_ = -1;
};

TEST(OneCopyPerDisplay, ACopyOnAnotherDisplayDoesNotStopOneHereButOneOnTheSameDisplayDoes) {
    if (!testing_support::VirtualDisplay::Available()) GTEST_SKIP() << "no Xvfb";
    testing_support::VirtualDisplay a("800x600x24"), b("800x600x24");
    ASSERT_FALSE(a.name().empty());
    ASSERT_FALSE(b.name().empty());
    for (bool runtimeFolder : {true, false}) {
        SCOPED_TRACE(runtimeFolder ? "windows listed in the runtime folder" : "no runtime folder: the shared one");
        TempDir tmp;
        Copy first(tmp, "first-on-a", a.name(), runtimeFolder);
        ASSERT_EQ(first.State(), "up");

        Copy onB(tmp, "on-b", b.name(), runtimeFolder);
        EXPECT_EQ(onB.State(), "up") << "a copy on another display stopped this one";
        EXPECT_EQ(onB.ExitCode(300), -1) << "it keeps running, its window shown";

        Copy offscreen(tmp, "offscreen", "offscreen", runtimeFolder);
        EXPECT_EQ(offscreen.State(), "up") << "a copy drawing offscreen is not on the display";

        // The same display, also named with its screen number.
        for (const std::string& name : {a.name(), a.name() + ".0"}) {
            SCOPED_TRACE(name);
            Copy second(tmp, "second-on-a", name, runtimeFolder);
            EXPECT_EQ(second.State(), "found");
            EXPECT_EQ(second.ExitCode(10000), 3);
            TempDir::WriteFile(tmp.file("second-on-a.state"), "");
        }
        EXPECT_EQ(first.ExitCode(0), -1) << "the first copy still runs";
    }
}

}  // namespace
