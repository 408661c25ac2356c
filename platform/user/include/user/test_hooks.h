#pragma once
// Looking at and driving windows from tests and tools: answers for message
// boxes, grabbing a window to an image, synthetic input through the same path
// as the desktop's.
#include "user/winuser.h"

#include <functional>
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
// without being shown. The titles of the dialogs asked for are recorded.
void UserQueueFileDialogAnswer(const std::vector<std::string>& paths);
std::vector<std::string> UserTakeShownFileDialogs();

// An open or save dialog with no answer queued is shown and driven by the steps
// queued here, run one after another once it is up and its folder is listed, as a
// person would act on it. Steps not used by one dialog stay for the next. Under
// the offscreen platform a dialog is shown only when steps are queued, and one
// whose steps have run out is cancelled.
struct UserFileDialogView {
    std::string title;
    std::string folder;                // the folder shown
    std::vector<std::string> filters;  // the filter names offered, in order
    int filter;                        // the one chosen, from 0
    std::vector<std::string> listed;   // the names listed in the folder; folders end with '/'
    std::string name;                  // the file-name box
    bool typing;                       // keys typed now go into the file-name box
};
void UserQueueFileDialogInspect(std::function<void(const UserFileDialogView& view)> look);
void UserQueueFileDialogType(const char* text);  // types into the file-name box
void UserQueueFileDialogFilter(int index);       // chooses a filter, from 0
void UserQueueFileDialogAccept();                // presses Open or Save
void UserQueueFileDialogCancel();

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
// The colour of one pixel of a bitmap (CLR_INVALID outside it).
COLORREF UserBitmapPixel(HBITMAP bitmap, int x, int y);
// Keeps a grab for people to look at: the window as the .bmp file `name` in
// $LUMETRA_GRAB_DIR when that is set; TRUE, with nothing written, when it is not.
BOOL UserSaveGrabForPeople(HWND hwnd, const char* name);

// Input as a person gives it: each event enters Qt's window-system queue for the
// shown top-level window, the road the display's events take, so Qt makes double
// clicks, keeps its pointer grab and hands keys to the focused window as for real
// input. Each returns FALSE when the window is not shown.
//
// A mouse event: kind WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK (the
// second press of a double click, at the point of the first), WM_RBUTTONDOWN,
// WM_RBUTTONUP, WM_MBUTTONDOWN, WM_MBUTTONUP; x, y in the top-level window's client
// coordinates; keyState MK_SHIFT, MK_CONTROL, MK_ALT (0x20) held meanwhile.
BOOL UserSimulateMouse(HWND topLevel, UINT kind, int x, int y);
BOOL UserSimulateMouseWith(HWND topLevel, UINT kind, int x, int y, DWORD keyState);
// The same at a point of the screen, given to the topmost shown window there (a
// dropped list, a menu, a dialog over its owner), as the display does.
BOOL UserSimulateMouseAt(UINT kind, int screenX, int screenY, DWORD keyState);
// A press and release of the left button at one point.
BOOL UserSimulateClick(HWND topLevel, int x, int y);
// The wheel turned by `delta` (120 a notch, forward positive) over a point of the window.
BOOL UserSimulateWheel(HWND topLevel, int x, int y, int delta);
// Minimises (or restores) a shown top-level window from the desktop's side, as a
// window manager's button or the taskbar does; the window learns it when the
// desktop reports the new state.
BOOL UserSimulateDesktopMinimize(HWND topLevel, BOOL minimize);
// A key press or release (WM_KEYDOWN/WM_KEYUP) of the virtual key with the text it
// types, to the window that has the keyboard; keyState as for the mouse (Ctrl+letter
// types its control character, as a keyboard does).
BOOL UserSimulateKey(HWND topLevel, UINT kind, UINT virtualKey, const char* text);
BOOL UserSimulateKeyWith(HWND topLevel, UINT kind, UINT virtualKey, const char* text, DWORD keyState);
// A press and release.
BOOL UserSimulateKeyPress(HWND topLevel, UINT virtualKey, const char* text, DWORD keyState);
// The screen GetSystemMetrics reports (SM_CXSCREEN, SM_CYSCREEN and the sizes made
// from them) becomes width by height; 0, 0 goes back to the real (or virtual) one.
void UserSetScreenSize(int width, int height);
// This process finds and reaches the windows of the suite's programs on the X display
// `display` (":N"), as a process drawing there would, rather than those of its own
// display: for a test that drives programs on a virtual display. NULL or "" goes back.
void UserFindWindowsOnDisplay(const char* display);
// Runs the thread's pending Qt events and paints (for tests that do not run a loop).
void UserProcessPending();

// The folder chooser (SHBrowseForFolder) is driven by steps queued here, run one
// after another once a chooser is up, as a person would act on it. Steps not used
// by one chooser stay for the next. Under the offscreen platform a chooser whose
// steps have run out is cancelled. The prompts of the choosers shown are recorded.
#include <functional>
void UserQueueFolderChooserSelect(const char* path);  // picks the folder in the list
void UserQueueFolderChooserType(const char* text);    // types into the edit box (id 14148)
void UserQueueFolderChooserOk();                      // presses OK; nothing while OK is disabled
void UserQueueFolderChooserCancel();
void UserQueueFolderChooserInspect(std::function<void(HWND chooser)> look);
std::vector<std::string> UserTakeShownFolderChoosers();

#include <utility>
// DoDragDrop follows the next queued path instead of the mouse: at each step the
// source is asked whether to go on (QueryContinueDrag with the step's escape
// and key state), then the drag moves to the step's point (screen coordinates).
// A path that runs out cancels the drag; under the offscreen platform a drag
// with no path queued is cancelled at once.
struct UserDragStep {
    int x, y;
    DWORD keyState;  // MK_LBUTTON, MK_SHIFT, MK_CONTROL, MK_ALT...
    BOOL escape;
};
void UserQueueDragPath(const std::vector<UserDragStep>& steps);
// Drags MIME data (type, bytes) from another program onto a shown top-level window
// as the desktop delivers it: enter and move to (x, y) in its client coordinates,
// then the drop there, or a leave when `drop` is FALSE. Answers the effect of the
// drop, or of the move when not dropping (DROPEFFECT_ values).
DWORD UserSimulateDesktopDrop(HWND topLevel, int x, int y, const std::vector<std::pair<std::string, std::string>>& mime,
                              DWORD keyState, DWORD allowedEffects, BOOL drop);
// A CF_HDROP block of these paths (8-bit names, drop point 0, 0) as another
// program hands it over; the caller frees it with GlobalFree.
HGLOBAL UserMakeDropFiles(const std::vector<std::string>& paths);

// The property frame (OleCreatePropertyFrame) runs the steps queued here, one
// after another, once it is up; steps not used stay for the next frame. Under the
// offscreen platform a frame whose steps have run out is cancelled.
void UserQueuePropertyFrameStep(std::function<void(HWND frame)> step);

// The device watcher reads the optical drives from `sysBlockDir` (normally
// /sys/block: its srN/size files, 0 sectors meaning no medium) instead. The next
// look only learns what is there; the looks after it broadcast the changes.
void UserSetDeviceWatchFolder(const char* sysBlockDir);
// Looks at the drives now (on the calling thread) instead of waiting for the timer.
void UserPollDevicesNow();
