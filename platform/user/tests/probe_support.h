#pragma once
// Running a probe program of these tests on a virtual X display of its own (with no
// window manager), for tests of what happens on a real display.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace user_test {

inline bool Have(const std::string& tool) { return system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0; }

// The folder of the running test program, where the probes are built too.
inline std::string ThisFolder() {
    char self[4096] = {};
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path(self, n > 0 ? static_cast<size_t>(n) : 0);
    return path.substr(0, path.rfind('/'));
}

// Runs the probe `name` with `args` under xvfb-run on a screen of `screen` ("WxHxD");
// its exit code, or -1 when it had to be stopped after `seconds`.
inline int RunProbe(const std::string& name, const std::vector<std::string>& args,
                    const std::string& screen = "1280x1024x24", int seconds = 90) {
    const std::string probe = ThisFolder() + "/" + name;
    const std::string server = "-screen 0 " + screen;
    std::vector<const char*> argv = {"xvfb-run", "-a", "-s", server.c_str(), probe.c_str()};
    for (const std::string& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        setpgid(0, 0);
        unsetenv("QT_QPA_PLATFORM");
        execvp("xvfb-run", const_cast<char* const*>(argv.data()));
        _exit(127);
    }
    int status = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            kill(-child, SIGKILL);
            waitpid(child, nullptr, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace user_test
