// The stand-in xdg-open: a script that writes its arguments to a record file.
#include "testing/xdg_open.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace testing_support {

XdgOpenStandIn::XdgOpenStandIn(const TempDir& folder) : record_(folder.file("xdg-open-record")) {
    const char* path = std::getenv("PATH");
    savedPath_ = path ? path : "";
    const std::string script = folder.file("xdg-open");
    TempDir::WriteFile(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + record_ + "\"\n");
    chmod(script.c_str(), 0755);
    setenv("PATH", (folder.path() + ":" + savedPath_).c_str(), 1);
}

XdgOpenStandIn::~XdgOpenStandIn() { setenv("PATH", savedPath_.c_str(), 1); }

std::string XdgOpenStandIn::WaitForOpened(int ms) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        std::string text = TempDir::ReadFile(record_);
        if (!text.empty() || std::chrono::steady_clock::now() >= end) return text;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void XdgOpenStandIn::Clear() const { TempDir::WriteFile(record_, ""); }

}  // namespace testing_support
