#pragma once
// A stand-in xdg-open, first on PATH while the object lives, that records the
// arguments it was started with: tests see what the suite asked the desktop to open.
// It can also fail as the real one does (exit codes 1 to 4) or keep running.
#include "testing/temp_dir.h"

#include <string>

namespace testing_support {

class XdgOpenStandIn {
public:
    static constexpr int kNoOpener = -1;
    // The stand-in and its record live in `folder`. It records, then runs for `runMs`
    // and exits with `exitCode`. With kNoOpener there is no opener at all: PATH is an
    // empty folder of `folder`.
    explicit XdgOpenStandIn(const TempDir& folder, int exitCode = 0, int runMs = 0);
    ~XdgOpenStandIn();  // PATH as it was
    XdgOpenStandIn(const XdgOpenStandIn&) = delete;
    XdgOpenStandIn& operator=(const XdgOpenStandIn&) = delete;

    bool Installed() const { return !record_.empty(); }
    // The arguments of the last start, one a line; empty when there was none within `ms`.
    std::string WaitForOpened(int ms = 5000) const;
    // Forgets the last start.
    void Clear() const;

private:
    std::string record_;
    std::string savedPath_;
};

}  // namespace testing_support
