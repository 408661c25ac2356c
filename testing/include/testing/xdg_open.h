#pragma once
// A stand-in xdg-open, first on PATH while the object lives, that records the
// arguments it was started with: tests see what the suite asked the desktop to open.
#include "testing/temp_dir.h"

#include <string>

namespace testing_support {

class XdgOpenStandIn {
public:
    // The stand-in and its record live in `folder`.
    explicit XdgOpenStandIn(const TempDir& folder);
    ~XdgOpenStandIn();  // PATH as it was
    XdgOpenStandIn(const XdgOpenStandIn&) = delete;
    XdgOpenStandIn& operator=(const XdgOpenStandIn&) = delete;

    // The arguments of the last start, one a line; empty when there was none within `ms`.
    std::string WaitForOpened(int ms = 5000) const;
    // Forgets the last start.
    void Clear() const;

private:
    std::string record_;
    std::string savedPath_;
};

}  // namespace testing_support
