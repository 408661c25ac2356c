#pragma once
// DefWindowProc's part for menu bars and the system menu from the keyboard.
#include "internal.h"

namespace user::detail {
// True when the message was answered here (*result holds the answer).
bool MenuBarDefault(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
}  // namespace user::detail
