#pragma once
// Every V4L2 ioctl goes through V4l2Ioctl, so that tests can put a fake device
// behind it (there is rarely a tuner card on a test machine).
namespace dshow::devices {

using V4l2IoctlFunction = int (*)(int fd, unsigned long request, void* arg);

// ioctl(2), retried on EINTR; or the replacement, when one is set.
int V4l2Ioctl(int fd, unsigned long request, void* arg);
// Replaces the ioctl (null restores the system's); returns the previous one.
V4l2IoctlFunction SetV4l2IoctlForTesting(V4l2IoctlFunction replacement);

}  // namespace dshow::devices
