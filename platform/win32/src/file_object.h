#pragma once
// The kernel object behind a file handle.
#include <string>

#include "kernel_object.h"

namespace win32::detail {

class FileObject : public KernelObject {
public:
    FileObject(int fd, std::string path, bool deleteOnClose, bool isDirectory)
        : KernelObject(ObjectKind::File),
          fd(fd),
          path(std::move(path)),
          deleteOnClose(deleteOnClose),
          isDirectory(isDirectory) {}
    ~FileObject() override;

    int fd;
    std::string path;
    bool deleteOnClose;
    bool isDirectory;
};

// The descriptor of a file handle, or -1 (last error set).
int FileDescriptorOf(HANDLE handle);

}  // namespace win32::detail
