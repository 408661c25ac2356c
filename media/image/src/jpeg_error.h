#pragma once
// libjpeg's error exit for the image class. The library's errors jump back to the
// call that set the record up; those calls keep no C++ objects in their frames, so
// the jump skips no destructor.
#include <csetjmp>
#include <cstddef>
#include <cstdio>

// The platform's types already name INT16 and INT32; libjpeg's public structures
// use neither.
#define XMD_H
#include <jpeglib.h>
#include <jerror.h>

namespace image::detail {

struct JpegErrorRecord {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// Fills the record and hands the manager to the library object.
jpeg_error_mgr* InstallErrorRecord(JpegErrorRecord* record);

}  // namespace image::detail

// Formats the library's message, drops it and jumps back; never returns.
[[noreturn]] void JpegErrorExit(j_common_ptr context);
