#pragma once
// DefWindowProc's part for WM_SETICON and WM_GETICON.
#include "internal.h"

namespace user::detail {
bool IconDefault(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
// Gives a new top-level widget the window's icon (big, else small, else its class's); under Lock().
void ApplyWindowIcon(Window* w);
}  // namespace user::detail
