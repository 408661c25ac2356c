#pragma once
// The library's ties to the rest of the system, replaceable: the user layer
// installs the window-message post and the message box; tests also install a
// faster clock so that the library's second-long polls run at once.
#include "win32/types.h"

namespace discburn {

// Posts a window message (WM_BURN_NOTIFY); returns FALSE when not delivered.
using PostMessageHook = BOOL (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Shows a message box (the ASPI error boxes); returns the button pressed.
using MessageBoxHook = int (*)(HWND owner, const char* text, const char* caption, UINT type);
// Waits out a poll; every timed poll of the library goes through this (its
// threads wake each other by signal, not by polling).
using SleepHook = void (*)(DWORD milliseconds);

void SetPostMessageHook(PostMessageHook hook);
void SetMessageBoxHook(MessageBoxHook hook);
void SetSleepHook(SleepHook hook);  // null restores the real Sleep

}  // namespace discburn
