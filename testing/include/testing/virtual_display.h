#pragma once
// A virtual X display (Xvfb) of a test's own, picked free by the server itself; tried
// again when a server started beside other tests' servers does not come up.
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

extern char** environ;

namespace testing_support {

class VirtualDisplay {
public:
    explicit VirtualDisplay(const char* screen = "1024x768x24") {
        for (int attempt = 0; attempt < 5 && name_.empty(); ++attempt) Start(screen);
    }
    ~VirtualDisplay() { Stop(); }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    static bool Available() { return access("/usr/bin/Xvfb", X_OK) == 0; }
    // ":N"; empty when no server came up.
    const std::string& name() const { return name_; }

private:
    void Start(const char* screen) {
        int fds[2];
        if (pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        const char* argv[] = {"/usr/bin/Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp", nullptr};
        const bool started = posix_spawn(&pid_, argv[0], &actions, nullptr, const_cast<char**>(argv), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        // The number and its line end come in two writes: the pipe stays open for both,
        // or the server fails writing the second.
        std::string display;
        char c = 0;
        while (started && read(fds[0], &c, 1) == 1 && c != '\n') display += c;
        close(fds[0]);
        if (!started) pid_ = -1;
        // Up when it still runs and listens on its socket.
        const std::string socket = "/tmp/.X11-unix/X" + display;
        struct stat st;
        for (int i = 0; i < 50 && !display.empty(); ++i) {
            if (waitpid(pid_, nullptr, WNOHANG) != 0) break;
            if (stat(socket.c_str(), &st) == 0) {
                name_ = ":" + display;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        Stop();
    }
    void Stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }

    pid_t pid_ = -1;
    std::string name_;
};

}  // namespace testing_support
