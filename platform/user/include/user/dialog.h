#pragma once
// Dialogs built from layouts declared as data, and their modal loop.
#include "user/winuser.h"

// Dialog styles.
#define DS_ABSALIGN 0x01L
#define DS_SYSMODAL 0x02L
#define DS_LOCALEDIT 0x20L
#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define DS_NOIDLEMSG 0x100L
#define DS_SETFOREGROUND 0x200L
#define DS_3DLOOK 0x0004L
#define DS_FIXEDSYS 0x0008L
#define DS_NOFAILCREATE 0x0010L
#define DS_CONTROL 0x0400L
#define DS_CENTER 0x0800L
#define DS_CENTERMOUSE 0x1000L
#define DS_CONTEXTHELP 0x2000L
#define DS_SHELLFONT (DS_SETFONT | DS_FIXEDSYS)

#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DC_HASDEFID 0x534B
#define DLGWINDOWEXTRA 30

// One control of a dialog layout; the rectangle is in pixels of the dialog's client area.
typedef struct tagDLGITEMLAYOUT {
    WORD id;
    LPCSTR className;  // "Button", "Static", "Edit", "ComboBox", "ListBox", a common control or a registered class
    LPCSTR text;       // text, or "#123" for the resource id of a static's bitmap
    DWORD style;       // WS_CHILD is added; the layout gives WS_VISIBLE, WS_TABSTOP... itself
    DWORD exStyle;
    short x, y, cx, cy;
} DLGITEMLAYOUT, *LPDLGITEMLAYOUT;
typedef const DLGITEMLAYOUT* LPCDLGITEMLAYOUT;

// A dialog layout, as the suite's programs declare them in their resources.
typedef struct tagDLGLAYOUT {
    DWORD style;
    DWORD exStyle;
    short x, y, cx, cy;
    LPCSTR caption;
    LPCSTR className;  // NULL for the dialog class "#32770"
    LPCSTR fontFace;   // NULL for the default GUI font
    WORD fontSize;     // points
    const DLGITEMLAYOUT* items;
    UINT itemCount;
} DLGLAYOUT, *LPDLGLAYOUT;
typedef const DLGLAYOUT* LPCDLGLAYOUT;
typedef DLGLAYOUT DLGTEMPLATE;
typedef LPCDLGLAYOUT LPCDLGTEMPLATE;

// Where DialogBox and CreateDialog find a layout by module and resource name:
// first the layouts registered in code, then the module's RT_DIALOG resource,
// which is text of this form (numbers decimal or 0x hexadecimal, texts quoted
// with \", \\ and \n (a line break) escapes, lines starting with # are comments):
//   DIALOG x y cx cy style exStyle "caption" "class or empty" "font face or empty" pointSize
//   CONTROL id "class" "text" style exStyle x y cx cy
//   ... one CONTROL line per control, in tab order.
BOOL RegisterDialogLayout(HINSTANCE instance, LPCSTR name, LPCDLGLAYOUT layout);
LPCDLGLAYOUT FindDialogLayout(HINSTANCE instance, LPCSTR name);

INT_PTR DialogBoxParam(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM param);
inline INT_PTR DialogBox(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc) {
    return DialogBoxParam(instance, templateName, parent, proc, 0);
}
INT_PTR DialogBoxIndirectParam(HINSTANCE instance, LPCDLGLAYOUT layout, HWND parent, DLGPROC proc, LPARAM param);
inline INT_PTR DialogBoxIndirect(HINSTANCE instance, LPCDLGLAYOUT layout, HWND parent, DLGPROC proc) {
    return DialogBoxIndirectParam(instance, layout, parent, proc, 0);
}
HWND CreateDialogParam(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM param);
inline HWND CreateDialog(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc) {
    return CreateDialogParam(instance, templateName, parent, proc, 0);
}
HWND CreateDialogIndirectParam(HINSTANCE instance, LPCDLGLAYOUT layout, HWND parent, DLGPROC proc, LPARAM param);
inline HWND CreateDialogIndirect(HINSTANCE instance, LPCDLGLAYOUT layout, HWND parent, DLGPROC proc) {
    return CreateDialogIndirectParam(instance, layout, parent, proc, 0);
}
BOOL EndDialog(HWND dialog, INT_PTR result);
BOOL IsDialogMessage(HWND dialog, LPMSG msg);
LRESULT DefDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL MapDialogRect(HWND dialog, LPRECT rect);
LONG GetDialogBaseUnits();
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
