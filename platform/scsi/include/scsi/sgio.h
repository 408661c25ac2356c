#pragma once
// The SG_IO transport to a real optical drive (/dev/sr*). The descriptor is
// kept open for the life of the transport so that a medium lock holds.
#include <string>

#include "scsi/transport.h"

namespace scsi {

// The ioctl call, replaceable so the command and sense mapping can be tested
// without a drive. Same contract as ioctl(2): 0 or -1 with errno set.
using IoctlFunction = int (*)(int fd, unsigned long request, void* argument);

class SgIoTransport : public Transport {
public:
    // Takes ownership of fd (closed by the destructor).
    explicit SgIoTransport(int fd, IoctlFunction ioctlFunction = nullptr);
    ~SgIoTransport() override;
    SgIoTransport(const SgIoTransport&) = delete;
    SgIoTransport& operator=(const SgIoTransport&) = delete;

    BOOL Execute(const Request& request, Reply& reply) override;

private:
    int fd_;
    IoctlFunction ioctl_;
};

// Opens path read-write and non-blocking, falling back to read-only.
// Returns -1 with *win32Error set when neither works.
int OpenOpticalDevice(const std::string& path, DWORD* win32Error);

}  // namespace scsi
