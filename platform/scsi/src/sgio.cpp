// SG_IO on a Linux optical drive node.
#include "scsi/sgio.h"

#include <fcntl.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace scsi {
namespace {

constexpr DWORD kErrorFileNotFound = 2;
constexpr DWORD kErrorAccessDenied = 5;
constexpr DWORD kErrorInvalidHandle = 6;
constexpr DWORD kErrorNotEnoughMemory = 8;
constexpr DWORD kErrorNotReady = 21;
constexpr DWORD kErrorInvalidParameter = 87;
constexpr DWORD kErrorSemTimeout = 121;
constexpr DWORD kErrorBusy = 170;
constexpr DWORD kErrorIoDevice = 1117;
constexpr DWORD kErrorNotSupported = 50;

// Host adapter codes of the SCSI midlayer (DID_*).
constexpr int kDidTimeOut = 0x03;
constexpr int kDidBusBusy = 0x02;

int SystemIoctl(int fd, unsigned long request, void* argument) { return ::ioctl(fd, request, argument); }

}  // namespace

DWORD Win32ErrorFromErrno(int error) {
    switch (error) {
        case ENOENT:
        case ENODEV:
        case ENXIO:
            return kErrorFileNotFound;
        case EACCES:
        case EPERM:
        case EROFS:
            return kErrorAccessDenied;
        case EBADF:
            return kErrorInvalidHandle;
        case ENOMEM:
            return kErrorNotEnoughMemory;
        case ENOMEDIUM:
            return kErrorNotReady;
        case EINVAL:
            return kErrorInvalidParameter;
        case ETIMEDOUT:
            return kErrorSemTimeout;
        case EBUSY:
            return kErrorBusy;
        case ENOTTY:
        case EOPNOTSUPP:
            return kErrorNotSupported;
        default:
            return kErrorIoDevice;
    }
}

SgIoTransport::SgIoTransport(int fd, IoctlFunction ioctlFunction)
    : fd_(fd), ioctl_(ioctlFunction ? ioctlFunction : SystemIoctl) {}

SgIoTransport::~SgIoTransport() {
    if (fd_ >= 0) ::close(fd_);
}

BOOL SgIoTransport::Execute(const Request& request, Reply& reply) {
    reply = Reply();
    if (request.cdbLength == 0 || request.cdbLength > sizeof(request.cdb) ||
        (request.dataLength && !request.data && request.direction != Direction::None)) {
        reply.osError = kErrorInvalidParameter;
        return FALSE;
    }
    sg_io_hdr_t h;
    std::memset(&h, 0, sizeof(h));
    BYTE cdb[16];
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
    if (request.direction != Direction::None) {
        h.dxfer_len = request.dataLength;
        h.dxferp = request.data;
    }
    h.timeout = request.timeoutMs;

    if (ioctl_(fd_, SG_IO, &h) != 0) {
        reply.osError = Win32ErrorFromErrno(errno);
        return FALSE;
    }
    reply.status = h.status;
    reply.hostStatus = static_cast<BYTE>(h.host_status);
    reply.driverStatus = static_cast<BYTE>(h.driver_status);
    reply.senseLength = static_cast<BYTE>(h.sb_len_wr > kSenseLength ? kSenseLength : h.sb_len_wr);
    NormalizeSense(reply.sense, reply.senseLength);
    const int resid = h.resid < 0 ? 0 : h.resid;
    reply.transferred = static_cast<DWORD>(resid) >= h.dxfer_len ? 0 : h.dxfer_len - resid;
    if (h.host_status != 0) {
        // The command did not complete at the drive.
        reply.osError = h.host_status == kDidTimeOut   ? kErrorSemTimeout
                        : h.host_status == kDidBusBusy ? kErrorBusy
                                                       : kErrorIoDevice;
        return FALSE;
    }
    reply.delivered = TRUE;
    return reply.Good();
}

int OpenOpticalDevice(const std::string& path, DWORD* win32Error) {
    int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && win32Error) *win32Error = Win32ErrorFromErrno(errno);
    return fd;
}

}  // namespace scsi
