// The stand-in xdg-open: a script that writes its arguments to a record file.
#include "testing/xdg_open.h"

#include <sys/stat.h>

#include <chrono>
#include <string>
#include <cstdlib>
#include <thread>

namespace testing_support {

// Writes a shell script into the test's folder and puts that folder first on PATH; the script
// leaves its arguments in a record file, which WaitForOpened polls and Clear empties. Objects that
// overlap must end in reverse order, since each restores the PATH it found.
XdgOpenStandIn::XdgOpenStandIn(const TempDir& folder, int exitCode, int runMs) {
    const char* path = std::getenv("PATH");
    savedPath_ = path ? path : "";
    if (exitCode == kNoOpener) {
        const std::string empty = folder.file("no-opener");
        mkdir(empty.c_str(), 0755);
        setenv("PATH", empty.c_str(), 1);
        return;
    }
    record_ = folder.file("xdg-open-record");
    const std::string script = folder.file("xdg-open");
    // Without arguments printf still writes a line end, so such a start is seen too.
    std::string body = "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + record_ + "\"\n";
    if (runMs > 0) body += "/bin/sleep " + std::to_string(runMs / 1000.0) + "\n";
    body += "exit " + std::to_string(exitCode) + "\n";
    TempDir::WriteFile(script, body);
    // A newly written file has no execute permission.
    chmod(script.c_str(), 0755);
    setenv("PATH", (folder.path() + ":" + savedPath_).c_str(), 1);
}

XdgOpenStandIn::~XdgOpenStandIn() { setenv("PATH", savedPath_.c_str(), 1); }

std::string XdgOpenStandIn::WaitForOpened(int ms) const {
    if (!Installed()) return std::string();
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        std::string text = TempDir::ReadFile(record_);
        // The record is read before the time is checked, so `ms` of 0 still looks once.
        if (!text.empty() || std::chrono::steady_clock::now() >= end) return text;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void XdgOpenStandIn::Clear() const {
    if (Installed()) TempDir::WriteFile(record_, "");
}

}  // namespace testing_support
