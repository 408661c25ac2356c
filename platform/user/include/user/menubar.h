#pragma once
// Menus from resources, a top-level window's menu bar, keyboard access to the
// menu bar and the system menu, and accelerator tables.
#include "user/winuser.h"

#define SC_KEYMENU 0xF100

// Menus from a module's RT_MENU resource (or a menu registered in code), which is
// text of this form (numbers decimal or 0x hexadecimal, texts quoted with \" and
// \\ escapes, lines starting with # are comments):
//   POPUP "&File" [GRAYED]
//     MENUITEM id "&Open\tCtrl+O" [GRAYED] [CHECKED] [DEFAULT]
//     MENUITEM SEPARATOR
//   END
// Top-level lines are items of the menu itself (popups or plain items).
HMENU LoadMenu(HINSTANCE instance, LPCSTR name);
// Parses the text form above; NULL for a malformed text.
HMENU LoadMenuFromText(const char* text);

// The menu bar of a top-level window. The window owns it: it is destroyed with
// the window unless it was taken away first with SetMenu(hwnd, NULL).
// The desktop's window decorations carry no menu bar here; the bar is reached
// from the keyboard (F10 and Alt with an item's access key send WM_SYSCOMMAND
// SC_KEYMENU, which DefWindowProc answers by running that popup: WM_INITMENU,
// WM_INITMENUPOPUP, then WM_COMMAND with the chosen item). Alt+Space runs the
// system menu and sends WM_SYSCOMMAND with the chosen item.
BOOL SetMenu(HWND hwnd, HMENU menu);
HMENU GetMenu(HWND hwnd);
BOOL DrawMenuBar(HWND hwnd);

// Accelerators.
#define FVIRTKEY 0x01
#define FNOINVERT 0x02
#define FSHIFT 0x04
#define FCONTROL 0x08
#define FALT 0x10

typedef struct tagACCEL {
    BYTE fVirt;
    WORD key;
    WORD cmd;
} ACCEL, *LPACCEL;

HACCEL CreateAcceleratorTable(const ACCEL* entries, int count);
BOOL DestroyAcceleratorTable(HACCEL accel);
// Copies up to `count` entries into `out`; with out NULL, returns the number of entries.
int CopyAcceleratorTable(HACCEL accel, LPACCEL out, int count);
// A module's RT_ACCELERATOR resource: text with one entry per line,
//   key cmd [VIRTKEY] [SHIFT] [CONTROL] [ALT] [NOINVERT]
// where key is a number, a quoted character ("A") or a VK_ name (VK_F1, VK_DELETE...).
HACCEL LoadAccelerators(HINSTANCE instance, LPCSTR name);
HACCEL LoadAcceleratorsFromText(const char* text);
// A key message (WM_KEYDOWN, WM_SYSKEYDOWN, WM_CHAR, WM_SYSCHAR) that matches an
// entry sends hwnd WM_COMMAND (HIWORD 1) with its command and returns TRUE; a
// command that is a disabled item of the window's menu is swallowed unsent.
int TranslateAccelerator(HWND hwnd, HACCEL accel, LPMSG msg);
