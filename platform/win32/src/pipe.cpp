// Anonymous pipes over pipe2, with the bytes waiting in one counted by FIONREAD.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "file_object.h"
#include "posix_util.h"
#include "win32/files.h"

using namespace win32::detail;

extern "C" {

// Creates a pipe as two file handles and reports how many bytes wait in one without consuming
// them. Both ends come from a single pipe2 call and are wrapped as file objects, so the peek gets
// its descriptor back through the handle table.
BOOL CreatePipe(PHANDLE hReadPipe, PHANDLE hWritePipe, LPSECURITY_ATTRIBUTES, DWORD nSize) {
    if (!hReadPipe || !hWritePipe) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    int fds[2];
    // Close-on-exec: a child started meanwhile must not hold a write end open.
    if (pipe2(fds, O_CLOEXEC) != 0) return FailWithErrno();
    // The size is a request: the result is not checked, and if the kernel refuses it the pipe
    // keeps its default capacity.
    if (nSize > 0) fcntl(fds[1], F_SETPIPE_SZ, static_cast<int>(nSize));
    *hReadPipe = AddHandle(std::make_shared<FileObject>(fds[0], "", false, false));
    *hWritePipe = AddHandle(std::make_shared<FileObject>(fds[1], "", false, false));
    return TRUE;
}

BOOL PeekNamedPipe(HANDLE hNamedPipe, LPVOID, DWORD, LPDWORD lpBytesRead, LPDWORD lpTotalBytesAvail,
                   LPDWORD lpBytesLeftThisMessage) {
    if (lpBytesRead) *lpBytesRead = 0;
    if (lpBytesLeftThisMessage) *lpBytesLeftThisMessage = 0;
    const int fd = FileDescriptorOf(hNamedPipe);
    if (fd < 0) return FALSE;
    int waiting = 0;
    if (ioctl(fd, FIONREAD, &waiting) != 0) return FailWithErrno();
    // A count of zero can mean an idle pipe or one whose writers have gone. A poll that does not
    // wait tells them apart, and since it runs only at zero, bytes left by a closed writer are
    // still reported first.
    if (waiting == 0) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 0) == 1 && (p.revents & POLLHUP)) {
            SetLastError(ERROR_BROKEN_PIPE);
            return FALSE;
        }
    }
    if (lpTotalBytesAvail) *lpTotalBytesAvail = static_cast<DWORD>(waiting);
    return TRUE;
}

}  // extern "C"
