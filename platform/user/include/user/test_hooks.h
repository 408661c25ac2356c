#pragma once
// Looking at and driving windows from tests and tools: answers for message
// boxes, grabbing a window to an image, synthetic input through the same path
// as the desktop's.
#include "user/winuser.h"

#include <string>
#include <vector>

struct ShownMessageBox {
    HWND owner;
    std::string caption;
    std::string text;
    UINT type;  // MB_ buttons, icon and default-button bits as passed
    int answer;
};

// The next message box is answered `answer` (IDOK, IDYES...) without being shown.
void UserQueueMessageBoxAnswer(int answer);
// The boxes shown since the last call, oldest first; the list is emptied.
std::vector<ShownMessageBox> UserTakeShownMessageBoxes();
// Boxes for which no answer is queued: when TRUE (the default under the offscreen
// platform) they are answered with their default button instead of waiting for a person.
void UserSetMessageBoxAutoAnswer(BOOL autoAnswer);

// The next popup menu is answered with the item `id` (0 dismisses it) without
// being shown. Menus with no queued answer are dismissed under the offscreen
// platform. The items of each menu shown are recorded, "-" for a separator.
void UserQueueMenuChoice(UINT id);
std::vector<std::vector<std::string>> UserTakeShownMenus();

// The next open or save dialog is answered with these paths (none cancels it)
// without being shown; dialogs with no queued answer are cancelled under the
// offscreen platform. The titles of the dialogs shown are recorded.
void UserQueueFileDialogAnswer(const std::vector<std::string>& paths);
std::vector<std::string> UserTakeShownFileDialogs();

// The next colour chooser is answered with `color`, or cancelled when
// `choose` is FALSE; unanswered choosers are cancelled under the offscreen platform.
void UserQueueColorAnswer(BOOL choose, COLORREF color);

// Renders the window with its children, shaped by their window regions, into a
// new 24-bit bottom-up DIB section of the window's size. Pixels outside the
// window's own region are black.
HBITMAP UserGrabWindow(HWND hwnd);
// The same, written as a .bmp file.
BOOL UserGrabWindowToFile(HWND hwnd, const char* path);
// Writes any bitmap as a 24-bit .bmp file.
BOOL UserSaveBitmapFile(HBITMAP bitmap, const char* path);

// Delivers a mouse event to a shown top-level window as the desktop would.
// kind: WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN,
// WM_RBUTTONUP; x, y in the top-level window's client coordinates.
BOOL UserSimulateMouse(HWND topLevel, UINT kind, int x, int y);
// Delivers a key press or release (WM_KEYDOWN/WM_KEYUP) with the virtual key and its text.
BOOL UserSimulateKey(HWND topLevel, UINT kind, UINT virtualKey, const char* text);
// Runs the thread's pending Qt events and paints (for tests that do not run a loop).
void UserProcessPending();
