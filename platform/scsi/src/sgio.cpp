// SG_IO on a Linux optical drive node.
#include "scsi/sgio.h"

#include <fcntl.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "win32/error.h"

namespace scsi {
namespace {

// Host adapter codes of the SCSI midlayer (DID_*).
constexpr int kDidTimeOut = 0x03;
constexpr int kDidBusBusy = 0x02;

// ::ioctl is variadic, so this wrapper gives it the fixed signature that a replaceable function
// pointer needs.
int SystemIoctl(int fd, unsigned long request, void* argument) { return ::ioctl(fd, request, argument); }

// A device's errno as the drive code expects it: no medium is "not ready", and what
// files call a general failure is an I/O error of the device.
DWORD DeviceError(int error) {
    if (error == ENOMEDIUM) return ERROR_NOT_READY;
    const DWORD mapped = win32::ErrorFromErrno(error);
    return mapped == ERROR_GEN_FAILURE ? ERROR_IO_DEVICE : mapped;
}

}  // namespace

// Takes ownership of fd, which the destructor closes. A null function selects the real ioctl.
SgIoTransport::SgIoTransport(int fd, IoctlFunction ioctlFunction)
    : fd_(fd), ioctl_(ioctlFunction ? ioctlFunction : SystemIoctl) {}

SgIoTransport::~SgIoTransport() {
    if (fd_ >= 0) ::close(fd_);
}

BOOL SgIoTransport::Execute(const Request& request, Reply& reply) {
    // Clears results of an earlier command, so each early return leaves delivered FALSE.
    reply = Reply();
    if (request.cdbLength == 0 || request.cdbLength > sizeof(request.cdb) ||
        (request.dataLength && !request.data && request.direction != Direction::None)) {
        reply.osError = ERROR_INVALID_PARAMETER;
        return FALSE;
    }
    sg_io_hdr_t h;
    std::memset(&h, 0, sizeof(h));
    BYTE cdb[16];
    // The header wants a non-const command pointer, so the const request is copied.
    std::memcpy(cdb, request.cdb, sizeof(cdb));
    h.interface_id = 'S';
    switch (request.direction) {
        case Direction::In:
            h.dxfer_direction = SG_DXFER_FROM_DEV;
            break;
        case Direction::Out:
            h.dxfer_direction = SG_DXFER_TO_DEV;
            break;
        case Direction::None:
            h.dxfer_direction = SG_DXFER_NONE;
            break;
    }
    h.cmd_len = request.cdbLength;
    h.cmdp = cdb;
    h.mx_sb_len = kSenseLength;
    h.sbp = reply.sense;
    // Without a data phase dxfer_len stays 0, which makes transferred 0 below.
    if (request.direction != Direction::None) {
        h.dxfer_len = request.dataLength;
        h.dxferp = request.data;
    }
    h.timeout = request.timeoutMs;

    // Success here means only that the kernel handled the request; adapter and drive errors are in
    // the header.
    if (ioctl_(fd_, SG_IO, &h) != 0) {
        reply.osError = DeviceError(errno);
        return FALSE;
    }
    reply.status = h.status;
    reply.hostStatus = static_cast<BYTE>(h.host_status);
    reply.driverStatus = static_cast<BYTE>(h.driver_status);
    reply.senseLength = static_cast<BYTE>(h.sb_len_wr > kSenseLength ? kSenseLength : h.sb_len_wr);
    // Must precede Good(), which reads the sense key at byte 2. Descriptor sense 72 05 24 00 has
    // its key at byte 1 instead.
    NormalizeSense(reply.sense, reply.senseLength);
    const int resid = h.resid < 0 ? 0 : h.resid;
    // A request for 2048 bytes with 512 left over moved 1536. A remainder as large as the request
    // gives 0, not a wrapped value.
    reply.transferred = static_cast<DWORD>(resid) >= h.dxfer_len ? 0 : h.dxfer_len - resid;
    if (h.host_status != 0) {
        // The command did not complete at the drive.
        reply.osError = h.host_status == kDidTimeOut   ? ERROR_SEM_TIMEOUT
                        : h.host_status == kDidBusBusy ? ERROR_BUSY
                                                       : ERROR_IO_DEVICE;
        return FALSE;
    }
    reply.delivered = TRUE;
    return reply.Good();
}

int OpenOpticalDevice(const std::string& path, DWORD* win32Error) {
    // O_NONBLOCK lets the open succeed with no disc in the drive. If read-write access is refused,
    // read-only is tried, and a reported error comes from that second attempt.
    int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && win32Error) *win32Error = DeviceError(errno);
    return fd;
}

}  // namespace scsi
