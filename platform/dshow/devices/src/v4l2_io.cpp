// Every V4L2 ioctl goes through V4l2Ioctl.
#include "v4l2_io.h"

#include <sys/ioctl.h>
#include <atomic>
#include <cerrno>

namespace dshow::devices {

namespace {
std::atomic<V4l2IoctlFunction> g_replacement{nullptr};
}

int V4l2Ioctl(int fd, unsigned long request, void* arg) {
    // One load serves both the test and the call, so a swap to null in between cannot matter. A
    // replacement's result is returned as it is, without the EINTR retry.
    if (V4l2IoctlFunction f = g_replacement.load()) return f(fd, request, arg);
    int r;
    do r = ioctl(fd, request, arg);
    while (r < 0 && errno == EINTR);
    return r;
}

V4l2IoctlFunction SetV4l2IoctlForTesting(V4l2IoctlFunction replacement) { return g_replacement.exchange(replacement); }

}  // namespace dshow::devices
