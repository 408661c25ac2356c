// Running a tool in its own process group, its output and messages drained together.
#include "job/tool_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace outside_job {

namespace {

// Messages beyond this are cut from the front: the end says what went wrong.
constexpr size_t kMessageTail = 16 * 1024;

// With 16000 bytes kept and 1000 arriving, the text grows to 17000 and loses its first 616,
// leaving 16384.
void KeepTail(std::string& text, const char* data, size_t size) {
    text.append(data, size);
    if (text.size() > kMessageTail) text.erase(0, text.size() - kMessageTail);
}

struct Pipe {
    int fd[2] = {-1, -1};
    // Close-on-exec keeps these descriptors out of other children, whose copies of a write end
    // would hold off the end of the output. The copies made for 0, 1 and 2 do stay open in the
    // tool.
    bool Open() { return pipe2(fd, O_CLOEXEC) == 0; }
    // Marks the end as closed, so the destructor does not close it a second time.
    void Close(int i) {
        if (fd[i] >= 0) close(fd[i]);
        fd[i] = -1;
    }
    ~Pipe() {
        Close(0);
        Close(1);
    }
};

}  // namespace

std::string ToolResult::Describe(const std::string& tool) const {
    if (!started) return tool + ": cannot be started: " + messages;
    if (stopped) return tool + ": stopped";
    return tool + ": exit code " + std::to_string(exitCode) + ": " + messages;
}

ToolResult RunTool(const std::vector<std::string>& argv, JobControl& job, const OutputSink& sink,
                   const std::string& workingFolder) {
    ToolResult result;
    if (argv.empty()) return result;
    // A stop that came between two tools of one job keeps the next from starting.
    if (job.Stopped()) {
        result.stopped = true;
        return result;
    }
    Pipe out, err;
    int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (!out.Open() || !err.Open() || devNull < 0) {
        if (devNull >= 0) close(devNull);
        result.messages = std::strerror(errno);
        return result;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, devNull, 0);
    posix_spawn_file_actions_adddup2(&actions, out.fd[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err.fd[1], 2);
    if (!workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    // A child inherits blocked and ignored signals; it gets an empty mask and default handling, so
    // the caller's settings do not affect the tool.
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    // Group 0 makes the tool the leader of a new group whose number is its own pid, which is why
    // pid serves as the group below.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    std::vector<char*> args;
    // The pointers refer to the strings in argv, which outlive the spawn call.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    // Returns the error number itself, so rc is reported and not errno.
    int rc = posix_spawnp(&pid, argv[0].c_str(), &actions, &attributes, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(devNull);
    // The parent must give up its write ends, or the reads below would never see the end of the
    // output.
    out.Close(1);
    err.Close(1);
    if (rc != 0) {
        result.messages = std::strerror(rc);
        return result;
    }
    result.started = true;
    job.SetToolGroup(pid);

    // Both pipes are drained together so that neither can fill up and stall the tool.
    char block[65536];
    bool outOpen = true, errOpen = true;
    // Runs until both pipes have ended, which also waits for any process the tool left behind with
    // one of them open.
    while (outOpen || errOpen) {
        pollfd fds[2] = {{out.fd[0], POLLIN, 0}, {err.fd[0], POLLIN, 0}};
        // poll skips a negative descriptor, so a finished pipe no longer wakes the loop.
        if (!outOpen) fds[0].fd = -1;
        if (!errOpen) fds[1].fd = -1;
        int n = poll(fds, 2, 200);
        if (n < 0 && errno != EINTR) break;
        for (int i = 0; i < 2; ++i) {
            // A hang-up is read as well: data may still be waiting, and only a read of 0 marks the
            // end.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t got = read(fds[i].fd, block, sizeof block);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                (i == 0 ? outOpen : errOpen) = false;
                continue;
            }
            if (i == 1 || !sink) {
                KeepTail(result.messages, block, static_cast<size_t>(got));
            } else if (!result.outputFailed && !sink(block, static_cast<size_t>(got))) {
                // After a refusal the remaining output is still read but no longer passed to the
                // sink.
                result.outputFailed = true;
                kill(-pid, SIGKILL);
            }
        }
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Once the tool has been reaped its number can be reused, so a later Stop must not find it
    // here.
    job.SetToolGroup(0);
    // A tool killed by SIGKILL, signal 9, reports 137.
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status)) result.exitCode = 128 + WTERMSIG(status);
    // Has to be read while the job is still running, since End clears the stop.
    result.stopped = job.Stopped();
    return result;
}

}  // namespace outside_job
