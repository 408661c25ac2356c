#pragma once
// The header and list view procedures, registered with the system classes.
#include "../internal.h"

namespace user::detail {
LRESULT CALLBACK HeaderProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ListViewProc(HWND, UINT, WPARAM, LPARAM);
}  // namespace user::detail
