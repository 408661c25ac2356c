#pragma once
// Flat scroll bars of the common controls. A window keeps the state of its two
// bars (range, page, position, shown, enabled arrows) and the bars' properties
// from InitializeFlatSB until UninitializeFlatSB or its destruction; the
// functions answer what was set. A bar that is shown on a window with the
// WS_VSCROLL or WS_HSCROLL style is drawn along the window's right or bottom edge,
// over its client area, and tells the window of arrows, track and thumb by
// WM_VSCROLL or WM_HSCROLL (lParam NULL); the window moves the position itself.
#include "user/winuser.h"

#define SB_HORZ 0
#define SB_VERT 1
#define SB_CTL 2
#define SB_BOTH 3

#define SIF_RANGE 0x0001
#define SIF_PAGE 0x0002
#define SIF_POS 0x0004
#define SIF_DISABLENOSCROLL 0x0008
#define SIF_TRACKPOS 0x0010
#define SIF_ALL (SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS)

typedef struct tagSCROLLINFO {
    UINT cbSize;
    UINT fMask;
    int nMin;
    int nMax;
    UINT nPage;
    int nPos;
    int nTrackPos;
} SCROLLINFO, *LPSCROLLINFO;
typedef const SCROLLINFO* LPCSCROLLINFO;

#define ESB_ENABLE_BOTH 0x0000
#define ESB_DISABLE_BOTH 0x0003
#define ESB_DISABLE_LEFT 0x0001
#define ESB_DISABLE_RIGHT 0x0002
#define ESB_DISABLE_UP 0x0001
#define ESB_DISABLE_DOWN 0x0002
#define ESB_DISABLE_LTUP ESB_DISABLE_LEFT
#define ESB_DISABLE_RTDN ESB_DISABLE_RIGHT

// Flat scroll bar properties, one bit each.
#define WSB_PROP_CYVSCROLL 0x00000001L
#define WSB_PROP_CXHSCROLL 0x00000002L
#define WSB_PROP_CYHSCROLL 0x00000004L
#define WSB_PROP_CXVSCROLL 0x00000008L
#define WSB_PROP_CXHTHUMB 0x00000010L
#define WSB_PROP_CYVTHUMB 0x00000020L
#define WSB_PROP_VBKGCOLOR 0x00000040L
#define WSB_PROP_HBKGCOLOR 0x00000080L
#define WSB_PROP_VSTYLE 0x00000100L
#define WSB_PROP_HSTYLE 0x00000200L
#define WSB_PROP_WINSTYLE 0x00000400L
#define WSB_PROP_PALETTE 0x00000800L
#define WSB_PROP_MASK 0x00000FFFL

#define FSB_FLAT_MODE 2
#define FSB_ENCARTA_MODE 1
#define FSB_REGULAR_MODE 0

// TRUE for a window (again TRUE when already initialised); the bars start with
// the range 0 to 100, position 0, no page, shown and enabled, and the system's
// sizes and colours in regular mode.
BOOL InitializeFlatSB(HWND hwnd);
// Forgets the window's bars: S_OK, or E_FAIL for a handle that is not a window.
HRESULT UninitializeFlatSB(HWND hwnd);

// The functions below fail (FALSE or 0) for a window that was not initialised.
// `code` is SB_HORZ, SB_VERT or, where a Set function allows it, SB_BOTH.

// wArrows ESB_*: TRUE when the arrows changed.
BOOL FlatSB_EnableScrollBar(HWND hwnd, int code, UINT wArrows);
BOOL FlatSB_ShowScrollBar(HWND hwnd, int code, BOOL fShow);
BOOL FlatSB_GetScrollRange(HWND hwnd, int code, LPINT lpMinPos, LPINT lpMaxPos);
// Fills the fields fMask asks for.
BOOL FlatSB_GetScrollInfo(HWND hwnd, int code, LPSCROLLINFO lpsi);
int FlatSB_GetScrollPos(HWND hwnd, int code);
// One property (WSB_PROP_*) into *pValue.
BOOL FlatSB_GetScrollProp(HWND hwnd, int propIndex, LPINT pValue);
// The position is kept inside the range less the page; answers the previous position.
int FlatSB_SetScrollPos(HWND hwnd, int code, int pos, BOOL fRedraw);
// Applies the fields fMask names (the page is kept within the range); answers the new position.
int FlatSB_SetScrollInfo(HWND hwnd, int code, LPSCROLLINFO lpsi, BOOL fRedraw);
int FlatSB_SetScrollRange(HWND hwnd, int code, int nMinPos, int nMaxPos, BOOL fRedraw);
// Sets the properties named by `index` (one or more WSB_PROP_* bits) to `newValue`.
BOOL FlatSB_SetScrollProp(HWND hwnd, UINT index, INT_PTR newValue, BOOL fRedraw);
