#pragma once
// Drag and drop between the desktop and the windows of this process: the
// top-level widgets hand their Qt drag events here.
#include "internal.h"

class QEvent;

namespace user::detail {
// A drag event of a top-level window's widget; true when it was handled.
bool HandleDragEvent(HWND topLevel, QEvent* event);
}  // namespace user::detail
