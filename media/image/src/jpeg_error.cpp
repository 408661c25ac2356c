// libjpeg's error exit for the image class.
#include "jpeg_error.h"

// Turns a fatal libjpeg error into a jump to the setjmp point stored in the record that
// InstallErrorRecord prepared.
void JpegErrorExit(j_common_ptr context) {
    // The cast works because the manager is the record's first member.
    auto* record = reinterpret_cast<image::detail::JpegErrorRecord*>(context->err);
    char message[JMSG_LENGTH_MAX];
    (*context->err->format_message)(context, message);
    std::longjmp(record->jump, 1);
}

namespace image::detail {

// The jump buffer is not filled here; the caller must run setjmp before library calls that may
// fail.
jpeg_error_mgr* InstallErrorRecord(JpegErrorRecord* record) {
    jpeg_error_mgr* manager = jpeg_std_error(&record->manager);
    manager->error_exit = JpegErrorExit;
    return manager;
}

}  // namespace image::detail
