/*
 * Routes Win32 messages to C++ member functions through static tables, and wraps an HWND in an
 * object whose methods mostly forward to the Win32 call of the same name. A class builds its table
 * between BEGIN_MESSAGE_MAP and END_MESSAGE_MAP; the ON_ macros add entries whose thunks unpack
 * wParam and lParam, call the handler and store its result. Tables link from derived to base
 * class, so an unanswered message can be looked up further down the hierarchy. Handlers that CWnd
 * supplies inline end in Default, which takes no arguments and works on the message being handled.
 * Return values of type CWnd* come from FromHandle, so they may be temporary wrappers.
 */
#pragma once
// CCmdTarget with message maps, and CWnd: a window object bound to an HWND
// whose messages reach its message map.
#include "mfc/afx.h"
#include "mfc/gdi.h"
#include "mfc/rect.h"

class CCmdTarget;
class CWnd;
class CDataExchange;
class CScrollBar;
// A window object's handle, NULL for a null pointer.
HWND AfxHwnd(const CWnd* p);

// One entry of a message map: what it answers and a thunk that calls the handler.
typedef BOOL (*AFX_MSG_THUNK)(CCmdTarget* pTarget, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
// Message, code and ID together form the key a lookup compares; the thunk does the rest. Entries
// are plain constants held in a static array, so they can carry no per-object state: the target
// object arrives as the thunk's first argument.
struct AFX_MSGMAP_ENTRY {
    UINT nMessage;  // WM_*, or WM_COMMAND / WM_NOTIFY with a code, or a reflected message
    // Notification code for WM_COMMAND, WM_NOTIFY and their reflected forms; 0 for plain window
    // messages.
    UINT nCode;
    UINT nID;
    // Inclusive end of the ID range; single-ID entries repeat nID here. ON_WM_CTLCOLOR uses it
    // differently: with nID 0, it holds the last message number of a run that starts at nMessage.
    UINT nLastID;
    // Null only in the closing entry that END_MESSAGE_MAP adds. The BOOL it returns tells whether
    // the message counts as handled, apart from the value placed in *pResult.
    AFX_MSG_THUNK pfn;
    const UINT* pnRegistered;  // ON_REGISTERED_MESSAGE: where the message number is kept
};
// One class's table plus the link to its base class's table.
struct AFX_MSGMAP {
    // A function rather than a pointer to the base map: the maps are function-local statics, so
    // asking through a call builds the base map when it is needed, whatever the initialization
    // order of the source files.
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    // Carries no count; a walk over the array has to stop at the all-zero entry.
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// Reflected messages: the parent offers a child's notification back to the child.
#define WM_REFLECT_BASE 0xBC00

#define afx_msg

// The framework's help command (F1). A constant, not a macro, so that classes may
// keep their own ID_HELP.
enum : UINT { ID_HELP = 0xE146 };

// Ends in a protected section, so members declared after this macro in a class are protected until
// another access specifier appears. GetThisMessageMap is static so that a derived map can name its
// base without an object; the virtual GetMessageMap finds the map of the object's actual class.
#define DECLARE_MESSAGE_MAP()                            \
protected:                                               \
    static const AFX_MSGMAP* PASCAL GetThisMessageMap(); \
    const AFX_MSGMAP* GetMessageMap() const override;

// Opens GetThisMessageMap and leaves its entry array unfinished, so only entry macros may stand
// between this and END_MESSAGE_MAP. The typedefs give those macros the class names without passing
// them each time. The sizeof keeps ThisClass used even when the map has no entries. Because the
// thunks are lambdas inside a member function, they may call protected and private handlers of the
// class.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                        \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const AFX_MSGMAP* PASCAL theClass::GetThisMessageMap() {                          \
        typedef theClass ThisClass;                                                   \
        typedef baseClass TheBaseClass;                                               \
        (void)sizeof(ThisClass*);                                                     \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {
// Adds the terminator, then links the array to the base class named in BEGIN_MESSAGE_MAP. Naming a
// base further up than the direct one would leave the entries of the skipped classes out of the
// chain.
#define END_MESSAGE_MAP()                                                                         \
    { 0, 0, 0, 0, nullptr, nullptr }                                                              \
    }                                                                                             \
    ;                                                                                             \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
    return &messageMap;                                                                           \
    }

// An unchecked downcast: the map is reached through the object's own GetMessageMap, so the target
// is of ThisClass or a class derived from it.
#define AFX_THIS(t) static_cast<ThisClass*>(t)
// Builds an entry whose thunk runs body and reports the message as handled. A body that calls a
// void handler leaves *pResult untouched, so the caller must have given it a value beforehand. The
// casts to void silence warnings for bodies that use only some of the arguments.
#define AFX_ENTRY(msg, code, id, last, body)                                     \
    {msg,                                                                        \
     code,                                                                       \
     id,                                                                         \
     last,                                                                       \
     [](CCmdTarget* t, WPARAM wParam, LPARAM lParam, LRESULT* pResult) -> BOOL { \
         (void)wParam;                                                           \
         (void)lParam;                                                           \
         (void)pResult;                                                          \
         body;                                                                   \
         return TRUE;                                                            \
     },                                                                          \
     nullptr},
// The SHORT casts keep the sign, which matters for points left of or above the origin, as with a
// captured mouse or a second monitor. A low word of 0xFFF6 becomes -10; without the cast it would
// be 65526.
#define AFX_PT(l) CPoint(static_cast<SHORT>(LOWORD(l)), static_cast<SHORT>(HIWORD(l)))

// Window messages.
#define ON_WM_CREATE() \
    AFX_ENTRY(WM_CREATE, 0, 0, 0, *pResult = AFX_THIS(t)->OnCreate(reinterpret_cast<LPCREATESTRUCT>(lParam)))
// Handlers of this kind return nothing, so *pResult keeps the value the caller put there.
#define ON_WM_DESTROY() AFX_ENTRY(WM_DESTROY, 0, 0, 0, AFX_THIS(t)->OnDestroy())
#define ON_WM_NCDESTROY() AFX_ENTRY(WM_NCDESTROY, 0, 0, 0, AFX_THIS(t)->OnNcDestroy())
#define ON_WM_HELPINFO() \
    AFX_ENTRY(WM_HELP, 0, 0, 0, *pResult = AFX_THIS(t)->OnHelpInfo(reinterpret_cast<HELPINFO*>(lParam)))
#define ON_WM_CLOSE() AFX_ENTRY(WM_CLOSE, 0, 0, 0, AFX_THIS(t)->OnClose())
#define ON_WM_PAINT() AFX_ENTRY(WM_PAINT, 0, 0, 0, AFX_THIS(t)->OnPaint())
// The handler's nonzero answer tells the system that the background is erased; zero leaves it
// marked for erasing in the next BeginPaint.
#define ON_WM_ERASEBKGND()            \
    AFX_ENTRY(WM_ERASEBKGND, 0, 0, 0, \
              *pResult = AFX_THIS(t)->OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(wParam))))
#define ON_WM_TIMER() AFX_ENTRY(WM_TIMER, 0, 0, 0, AFX_THIS(t)->OnTimer(static_cast<UINT_PTR>(wParam)))
#define ON_WM_SIZE()                                                                             \
    AFX_ENTRY(WM_SIZE, 0, 0, 0,                                                                  \
              AFX_THIS(t)->OnSize(static_cast<UINT>(wParam), static_cast<SHORT>(LOWORD(lParam)), \
                                  static_cast<SHORT>(HIWORD(lParam))))
// Positions are signed for the same reason as in AFX_PT: a window may lie at negative coordinates.
#define ON_WM_MOVE()            \
    AFX_ENTRY(WM_MOVE, 0, 0, 0, \
              AFX_THIS(t)->OnMove(static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))))
// For the button and move messages, wParam holds the MK_ key flags and the point is in client
// coordinates.
#define AFX_MOUSE(msg, fn) AFX_ENTRY(msg, 0, 0, 0, AFX_THIS(t)->fn(static_cast<UINT>(wParam), AFX_PT(lParam)))
#define ON_WM_MOUSEMOVE() AFX_MOUSE(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_LBUTTONDOWN() AFX_MOUSE(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() AFX_MOUSE(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() AFX_MOUSE(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() AFX_MOUSE(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() AFX_MOUSE(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_RBUTTONDBLCLK() AFX_MOUSE(WM_RBUTTONDBLCLK, OnRButtonDblClk)
#define ON_WM_MBUTTONDOWN() AFX_MOUSE(WM_MBUTTONDOWN, OnMButtonDown)
#define ON_WM_MBUTTONUP() AFX_MOUSE(WM_MBUTTONUP, OnMButtonUp)
// The high word of wParam is the signed rotation: 0xFF88 becomes -120, one notch toward the user.
// The low word holds the key flags. Unlike the AFX_MOUSE messages, the point is in screen
// coordinates.
#define ON_WM_MOUSEWHEEL()      \
    AFX_ENTRY(                  \
        WM_MOUSEWHEEL, 0, 0, 0, \
        *pResult = AFX_THIS(t)->OnMouseWheel(LOWORD(wParam), static_cast<short>(HIWORD(wParam)), AFX_PT(lParam)))
// wParam is the window under the cursor, which may be a child of the one handling the message. The
// low word of lParam is the hit-test code and the high word the mouse message that caused it. A
// TRUE answer stops further cursor processing.
#define ON_WM_SETCURSOR()                                                                                           \
    AFX_ENTRY(WM_SETCURSOR, 0, 0, 0,                                                                                \
              *pResult = AFX_THIS(t)->OnSetCursor(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)), LOWORD(lParam), \
                                                  HIWORD(lParam)))
// Splits lParam into repeat count and flags: 0x001E0001 gives a count of 1 and flags of 0x1E, the
// scan code. The previous key state, bit 30 of lParam, is therefore bit 14 of the flags argument.
#define AFX_KEY(msg, fn) \
    AFX_ENTRY(msg, 0, 0, 0, AFX_THIS(t)->fn(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)))
#define ON_WM_KEYDOWN() AFX_KEY(WM_KEYDOWN, OnKeyDown)
#define ON_WM_KEYUP() AFX_KEY(WM_KEYUP, OnKeyUp)
#define ON_WM_CHAR() AFX_KEY(WM_CHAR, OnChar)
#define ON_WM_SYSKEYDOWN() AFX_KEY(WM_SYSKEYDOWN, OnSysKeyDown)
#define ON_WM_SETFOCUS() \
    AFX_ENTRY(WM_SETFOCUS, 0, 0, 0, AFX_THIS(t)->OnSetFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam))))
#define ON_WM_KILLFOCUS() \
    AFX_ENTRY(WM_KILLFOCUS, 0, 0, 0, AFX_THIS(t)->OnKillFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam))))
#define ON_WM_ENABLE() AFX_ENTRY(WM_ENABLE, 0, 0, 0, AFX_THIS(t)->OnEnable(static_cast<BOOL>(wParam)))
// The second argument is 0 when the change comes from a ShowWindow call, otherwise an SW_ status
// code.
#define ON_WM_SHOWWINDOW() \
    AFX_ENTRY(WM_SHOWWINDOW, 0, 0, 0, AFX_THIS(t)->OnShowWindow(static_cast<BOOL>(wParam), static_cast<UINT>(lParam)))
// Low word of wParam: the activation state; high word: nonzero if the window is minimized. The
// window in lParam is the other one, losing or gaining activation.
#define ON_WM_ACTIVATE()      \
    AFX_ENTRY(                \
        WM_ACTIVATE, 0, 0, 0, \
        AFX_THIS(t)->OnActivate(LOWORD(wParam), CWnd::FromHandle(reinterpret_cast<HWND>(lParam)), HIWORD(wParam)))
// The system uses the low four bits of wParam for itself, so a handler has to mask with 0xFFF0
// before comparing against an SC_ value.
#define ON_WM_SYSCOMMAND() \
    AFX_ENTRY(WM_SYSCOMMAND, 0, 0, 0, AFX_THIS(t)->OnSysCommand(static_cast<UINT>(wParam), lParam))
#define ON_WM_DEVICECHANGE()            \
    AFX_ENTRY(WM_DEVICECHANGE, 0, 0, 0, \
              *pResult = AFX_THIS(t)->OnDeviceChange(static_cast<UINT>(wParam), static_cast<DWORD_PTR>(lParam)))
#define ON_WM_POWERBROADCAST() \
    AFX_ENTRY(WM_POWERBROADCAST, 0, 0, 0, *pResult = AFX_THIS(t)->OnPowerBroadcast(static_cast<UINT>(wParam), lParam))
// The point is in screen coordinates, and the handler returns an HT code rather than a handled
// flag.
#define ON_WM_NCHITTEST() AFX_ENTRY(WM_NCHITTEST, 0, 0, 0, *pResult = AFX_THIS(t)->OnNcHitTest(AFX_PT(lParam)))
#define ON_WM_NCLBUTTONDOWN() \
    AFX_ENTRY(WM_NCLBUTTONDOWN, 0, 0, 0, AFX_THIS(t)->OnNcLButtonDown(static_cast<UINT>(wParam), AFX_PT(lParam)))
// The window passed is the one gaining the capture, not the one losing it.
#define ON_WM_CAPTURECHANGED()            \
    AFX_ENTRY(WM_CAPTURECHANGED, 0, 0, 0, \
              AFX_THIS(t)->OnCaptureChanged(CWnd::FromHandle(reinterpret_cast<HWND>(lParam))))
// The handler edits the structure in place. The system can send this message before WM_CREATE, so
// a handler must not rely on anything that OnCreate sets up.
#define ON_WM_GETMINMAXINFO() \
    AFX_ENTRY(WM_GETMINMAXINFO, 0, 0, 0, AFX_THIS(t)->OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam)))
#define ON_WM_GETDLGCODE() AFX_ENTRY(WM_GETDLGCODE, 0, 0, 0, *pResult = AFX_THIS(t)->OnGetDlgCode())
// The handler receives the drop handle itself and has to end with DragFinish, or the memory behind
// it stays allocated.
#define ON_WM_DROPFILES() AFX_ENTRY(WM_DROPFILES, 0, 0, 0, AFX_THIS(t)->OnDropFiles(reinterpret_cast<HDROP>(wParam)))
// The point is in screen coordinates. When the menu is asked for from the keyboard, lParam is -1,
// which AFX_PT turns into (-1, -1); a handler has to choose a position itself in that case.
#define ON_WM_CONTEXTMENU()            \
    AFX_ENTRY(WM_CONTEXTMENU, 0, 0, 0, \
              AFX_THIS(t)->OnContextMenu(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)), AFX_PT(lParam)))
#define ON_WM_QUERYDRAGICON() \
    AFX_ENTRY(0x0037, 0, 0, 0, *pResult = reinterpret_cast<LRESULT>(AFX_THIS(t)->OnQueryDragIcon()))
// wParam is the control's ID, or 0 when the item belongs to a menu.
#define ON_WM_DRAWITEM()            \
    AFX_ENTRY(WM_DRAWITEM, 0, 0, 0, \
              AFX_THIS(t)->OnDrawItem(static_cast<int>(wParam), reinterpret_cast<LPDRAWITEMSTRUCT>(lParam)))
#define ON_WM_MEASUREITEM()            \
    AFX_ENTRY(WM_MEASUREITEM, 0, 0, 0, \
              AFX_THIS(t)->OnMeasureItem(static_cast<int>(wParam), reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam)))
// Splits wParam into the scroll code and a 16-bit thumb position, so a longer range needs
// GetScrollInfo for the full value. lParam is 0 when the window's own scroll bar sent the message
// and the control's handle otherwise. The position is sign-extended and then passed as UINT, so
// -10 arrives as 4294967286 and gives -10 again when cast to int. The cast to CScrollBar* does not
// check the object's real class.
#define AFX_SCROLL(msg, fn)                                                       \
    AFX_ENTRY(msg, 0, 0, 0,                                                       \
              AFX_THIS(t)->fn(LOWORD(wParam), static_cast<SHORT>(HIWORD(wParam)), \
                              reinterpret_cast<CScrollBar*>(CWnd::FromHandle(reinterpret_cast<HWND>(lParam)))))
#define ON_WM_HSCROLL() AFX_SCROLL(WM_HSCROLL, OnHScroll)
#define ON_WM_VSCROLL() AFX_SCROLL(WM_VSCROLL, OnVScroll)
// All the WM_CTLCOLOR* messages, with the kind as CTLCOLOR_*.
#define CTLCOLOR_MSGBOX 0
// The kinds follow the order of the messages: a kind equals the message number minus
// WM_CTLCOLORMSGBOX, so WM_CTLCOLOREDIT gives 1 and WM_CTLCOLORSTATIC gives 6.
#define CTLCOLOR_EDIT 1
#define CTLCOLOR_LISTBOX 2
#define CTLCOLOR_BTN 3
#define CTLCOLOR_DLG 4
#define CTLCOLOR_SCROLLBAR 5
#define CTLCOLOR_STATIC 6
// One entry answers seven consecutive messages, from WM_CTLCOLORMSGBOX to WM_CTLCOLORSTATIC, with
// the last one kept in nLastID. The thunk is not told which message arrived, so it gets the kind
// from CWnd::CtlColorKind. The brush returned becomes the message result; the system does not
// delete it, so the handler's class must keep and free it.
#define ON_WM_CTLCOLOR()                                                                  \
    AFX_ENTRY(WM_CTLCOLORMSGBOX, 0, 0, WM_CTLCOLORSTATIC,                                 \
              *pResult = reinterpret_cast<LRESULT>(                                       \
                  AFX_THIS(t)->OnCtlColor(CDC::FromHandle(reinterpret_cast<HDC>(wParam)), \
                                          CWnd::FromHandle(reinterpret_cast<HWND>(lParam)), CWnd::CtlColorKind())))

// Commands and notifications.
#define ON_COMMAND(id, fn) AFX_ENTRY(WM_COMMAND, 0, static_cast<UINT>(id), static_cast<UINT>(id), AFX_THIS(t)->fn())
// The thunk passes the command ID, taken from the low word of wParam, so that one handler can tell
// the members of the range apart. Both ends belong to the range.
#define ON_COMMAND_RANGE(id, idLast, fn) \
    AFX_ENTRY(WM_COMMAND, 0, static_cast<UINT>(id), static_cast<UINT>(idLast), AFX_THIS(t)->fn(LOWORD(wParam)))
// The handler takes no arguments; it knows the control only from the ID in its own map entry.
#define ON_CONTROL(code, id, fn) \
    AFX_ENTRY(WM_COMMAND, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id), AFX_THIS(t)->fn())
#define ON_CONTROL_RANGE(code, id, idLast, fn)                                                       \
    AFX_ENTRY(WM_COMMAND, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(idLast), \
              AFX_THIS(t)->fn(LOWORD(wParam)))
// BN_CLICKED is 0, the same code ON_COMMAND uses, so for one ID the two macros produce the same
// key. If a map holds both, the one listed first is found and the other does not run.
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_BN_DOUBLECLICKED(id, fn) ON_CONTROL(BN_DOUBLECLICKED, id, fn)
#define ON_BN_SETFOCUS(id, fn) ON_CONTROL(BN_SETFOCUS, id, fn)
#define ON_BN_KILLFOCUS(id, fn) ON_CONTROL(BN_KILLFOCUS, id, fn)
#define ON_EN_CHANGE(id, fn) ON_CONTROL(EN_CHANGE, id, fn)
#define ON_EN_UPDATE(id, fn) ON_CONTROL(EN_UPDATE, id, fn)
#define ON_EN_SETFOCUS(id, fn) ON_CONTROL(EN_SETFOCUS, id, fn)
#define ON_EN_KILLFOCUS(id, fn) ON_CONTROL(EN_KILLFOCUS, id, fn)
#define ON_EN_MAXTEXT(id, fn) ON_CONTROL(EN_MAXTEXT, id, fn)
// Codes are only unique within one kind of control: CBN_SELCHANGE, LBN_SELCHANGE and STN_DBLCLK
// are all 1. It is the ID that tells them apart, so a macro of the wrong family can still match.
#define ON_CBN_SELCHANGE(id, fn) ON_CONTROL(CBN_SELCHANGE, id, fn)
#define ON_CBN_DROPDOWN(id, fn) ON_CONTROL(CBN_DROPDOWN, id, fn)
#define ON_CBN_CLOSEUP(id, fn) ON_CONTROL(CBN_CLOSEUP, id, fn)
#define ON_CBN_SELENDOK(id, fn) ON_CONTROL(CBN_SELENDOK, id, fn)
#define ON_CBN_KILLFOCUS(id, fn) ON_CONTROL(CBN_KILLFOCUS, id, fn)
#define ON_CBN_SETFOCUS(id, fn) ON_CONTROL(CBN_SETFOCUS, id, fn)
#define ON_CBN_EDITCHANGE(id, fn) ON_CONTROL(CBN_EDITCHANGE, id, fn)
#define ON_LBN_SELCHANGE(id, fn) ON_CONTROL(LBN_SELCHANGE, id, fn)
#define ON_LBN_DBLCLK(id, fn) ON_CONTROL(LBN_DBLCLK, id, fn)
// STN_CLICKED is 0 like BN_CLICKED, so this too shares its key with ON_COMMAND for the same ID. A
// static control sends it only if it has the SS_NOTIFY style.
#define ON_STN_CLICKED(id, fn) ON_CONTROL(STN_CLICKED, id, fn)
#define ON_STN_DBLCLK(id, fn) ON_CONTROL(STN_DBLCLK, id, fn)
// Common-control codes are negative numbers held unsigned: NM_CLICK, -2, is stored as 0xFFFFFFFE.
// The cast to UINT also keeps a signed constant from being a narrowing error in the braces. The
// handler gets pResult and writes the answer itself; the thunk stores nothing.
#define ON_NOTIFY(code, id, fn)                                                                 \
    AFX_ENTRY(WM_NOTIFY, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id), \
              AFX_THIS(t)->fn(reinterpret_cast<NMHDR*>(lParam), pResult))
// The first argument is the sending control's ID, from wParam, which tells the members of the
// range apart.
#define ON_NOTIFY_RANGE(code, id, idLast, fn)                                                       \
    AFX_ENTRY(WM_NOTIFY, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(idLast), \
              AFX_THIS(t)->fn(static_cast<UINT>(wParam), reinterpret_cast<NMHDR*>(lParam), pResult))
// For messages without a macro of their own. The handler gets both parameters undecoded and its
// LRESULT is the message's answer.
#define ON_MESSAGE(msg, fn) AFX_ENTRY(static_cast<UINT>(msg), 0, 0, 0, *pResult = AFX_THIS(t)->fn(wParam, lParam))
// RegisterWindowMessage hands out numbers at run time, from 0xC000 up, so the number cannot stand
// in a constant table. The entry holds the address of the variable instead, and 0xC000 marks it as
// one whose number must be read from there. The variable must outlive the map and be filled in
// before the message can match.
#define ON_REGISTERED_MESSAGE(var, fn)                                           \
    {0xC000,                                                                     \
     0,                                                                          \
     0,                                                                          \
     0,                                                                          \
     [](CCmdTarget* t, WPARAM wParam, LPARAM lParam, LRESULT* pResult) -> BOOL { \
         *pResult = AFX_THIS(t)->fn(wParam, lParam);                             \
         return TRUE;                                                            \
     },                                                                          \
     &var},

// Reflection: a control handles its own notification before its parent does.
#define ON_CONTROL_REFLECT(code, fn) \
    AFX_ENTRY(WM_REFLECT_BASE + WM_COMMAND, static_cast<UINT>(code), 0, 0, AFX_THIS(t)->fn())
// Written out rather than built on AFX_ENTRY because the handler's own BOOL is the thunk's answer:
// FALSE reports the notification as not handled, which the plain form cannot do.
#define ON_CONTROL_REFLECT_EX(code, fn)                                                 \
    {WM_REFLECT_BASE + WM_COMMAND,                                                      \
     static_cast<UINT>(code),                                                           \
     0,                                                                                 \
     0,                                                                                 \
     [](CCmdTarget* t, WPARAM, LPARAM, LRESULT*) -> BOOL { return AFX_THIS(t)->fn(); }, \
     nullptr},
#define ON_BN_CLICKED_REFLECT(fn) ON_CONTROL_REFLECT(BN_CLICKED, fn)
#define ON_CBN_KILLFOCUS_REFLECT(fn) ON_CONTROL_REFLECT(CBN_KILLFOCUS, fn)
// The reflected number is the base plus the original: 0xBC00 + 0x4E = 0xBC4E for WM_NOTIFY. System
// messages lie below 0x400, so reflected ones end at 0xBFFF, just under the registered messages.
// The IDs are 0 because the control is handling its own notification.
#define ON_NOTIFY_REFLECT(code, fn)                                       \
    AFX_ENTRY(WM_REFLECT_BASE + WM_NOTIFY, static_cast<UINT>(code), 0, 0, \
              AFX_THIS(t)->fn(reinterpret_cast<NMHDR*>(lParam), pResult))
// A single entry under WM_CTLCOLORSTATIC stands for the reflected color messages. Here lParam must
// hold the CTLCOLOR_ kind, not a window handle as in the original message, so whoever reflects the
// message has to convert it first.
#define ON_WM_CTLCOLOR_REFLECT()                            \
    AFX_ENTRY(WM_REFLECT_BASE + WM_CTLCOLORSTATIC, 0, 0, 0, \
              *pResult = reinterpret_cast<LRESULT>(         \
                  AFX_THIS(t)->CtlColor(CDC::FromHandle(reinterpret_cast<HDC>(wParam)), static_cast<UINT>(lParam))))
// Passes only the scroll code and position: the control reached by reflection is itself the scroll
// bar, so there is no pointer to hand over.
#define ON_WM_HSCROLL_REFLECT()                      \
    AFX_ENTRY(WM_REFLECT_BASE + WM_HSCROLL, 0, 0, 0, \
              AFX_THIS(t)->HScroll(LOWORD(wParam), static_cast<SHORT>(HIWORD(wParam))))
#define ON_WM_VSCROLL_REFLECT()                      \
    AFX_ENTRY(WM_REFLECT_BASE + WM_VSCROLL, 0, 0, 0, \
              AFX_THIS(t)->VScroll(LOWORD(wParam), static_cast<SHORT>(HIWORD(wParam))))

// The root of the message-map chain. It declares its map functions by hand, since
// DECLARE_MESSAGE_MAP marks GetMessageMap as an override and there is nothing to override here.
class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    CCmdTarget() = default;
    // Runs the handler of a command or notification from the message map.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    void BeginWaitCursor();
    void EndWaitCursor();
    void RestoreWaitCursor();

protected:
    static const AFX_MSGMAP* PASCAL GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;
    // The first entry of the map chain that answers the message.
    const AFX_MSGMAP_ENTRY* FindEntry(UINT nMessage, UINT nCode, UINT nID) const;
    // Lets CWnd use the protected lookup on a target of any class; as a derived class alone it
    // could do so only through CWnd objects.
    friend class CWnd;
};

// Methods that forward inline use m_hWnd directly, so they need a valid object, unlike
// GetSafeHwnd. They report failure as the Win32 call does.
class CWnd : public CCmdTarget {
    DECLARE_DYNCREATE(CWnd)
public:
    HWND m_hWnd = nullptr;

    CWnd();
    ~CWnd() override;
    // A copy would leave two objects claiming the same window.
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // Both answer NULL when called through a null pointer, as MFC callers expect.
    operator HWND() const { return GetSafeHwnd(); }
    HWND GetSafeHwnd() const;
    // Compares handles, not objects: a temporary wrapper equals the permanent object of the same
    // window, and two objects without a window are equal as well.
    BOOL operator==(const CWnd& w) const { return m_hWnd == w.m_hWnd; }

    // The object bound to a window: the permanent one, or a temporary wrapper.
    static CWnd* PASCAL FromHandle(HWND hWnd);
    static CWnd* PASCAL FromHandlePermanent(HWND hWnd);
    BOOL Attach(HWND hWndNew);
    HWND Detach();
    BOOL SubclassWindow(HWND hWnd);
    BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
    HWND UnsubclassWindow();

    virtual BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                        UINT nID, void* pContext = nullptr);
    // For a child window, nIDorHMenu carries the control ID cast to HMENU; for other windows it is
    // a menu handle.
    virtual BOOL CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, int x, int y,
                          int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam = nullptr);
    // Not virtual, and it shares its name with the overload above: a derived class that declares
    // either CreateEx hides both from its callers unless it adds a using declaration.
    BOOL CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                  CWnd* pParentWnd, UINT nID, LPVOID lpParam = nullptr);
    virtual BOOL DestroyWindow();
    // Takes the structure by reference so that an override can change the class, style or position
    // used for creation.
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);

    // Messages.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The return value says whether the message was handled; the message's own answer goes through
    // pResult, because 0 is a valid answer and cannot also mean "not handled".
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual void PreSubclassWindow();
    // The place for an object to delete itself after its window is gone. A class freed in another
    // way keeps it empty, as COlePropertyPage does, whose last Release deletes it.
    virtual void PostNcDestroy();
    virtual void DoDataExchange(CDataExchange* pDX);
    virtual void WinHelp(DWORD_PTR, UINT = 0) {}
    BOOL ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    static BOOL PASCAL ReflectLastMsg(HWND hWndChild, LRESULT* pResult = nullptr);
    BOOL SendChildNotifyLastMsg(LRESULT* pResult = nullptr);
    static BOOL PASCAL WalkPreTranslateTree(HWND hWndStop, MSG* pMsg);
    // Has no parameters, so a handler that passes changed values to its base class does not change
    // what the default processing sees.
    LRESULT Default();
    static const MSG* PASCAL GetCurrentMessage();
    // Supplies the CTLCOLOR_ kind to the ON_WM_CTLCOLOR thunk. It takes no argument, so its answer
    // has meaning only while such a message is being handled.
    static UINT CtlColorKind();
    // TRUE moves data from the controls to the members and validates it; FALSE fills the controls
    // from the members. Both directions go through DoDataExchange.
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

    // The leading :: is needed here and in the other forwarding methods: without it, the name
    // would find the member itself instead of the Win32 function.
    LRESULT SendMessage(UINT m, WPARAM w = 0, LPARAM l = 0) const { return ::SendMessage(m_hWnd, m, w, l); }
    BOOL PostMessage(UINT m, WPARAM w = 0, LPARAM l = 0) const { return ::PostMessage(m_hWnd, m, w, l); }
    void SendMessageToDescendants(UINT m, WPARAM w = 0, LPARAM l = 0, BOOL bDeep = TRUE, BOOL bOnlyPerm = FALSE);
    // With a null callback the ticks arrive as WM_TIMER and reach an ON_WM_TIMER handler; with a
    // callback that function is called instead.
    UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse,
                      void(CALLBACK* lpfnTimer)(HWND, UINT, UINT_PTR, DWORD) = nullptr) {
        return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
    }
    BOOL KillTimer(UINT_PTR nIDEvent) { return ::KillTimer(m_hWnd, nIDEvent); }

    // State and styles.
    DWORD GetStyle() const { return static_cast<DWORD>(::GetWindowLong(m_hWnd, GWL_STYLE)); }
    DWORD GetExStyle() const { return static_cast<DWORD>(::GetWindowLong(m_hWnd, GWL_EXSTYLE)); }
    BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
    BOOL ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
    // Returns whether the window was visible before, not whether the call succeeded.
    BOOL ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    // Returns nonzero if the window was disabled before the call.
    BOOL EnableWindow(BOOL bEnable = TRUE) { return ::EnableWindow(m_hWnd, bEnable); }
    BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
    BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
    BOOL IsZoomed() const { return ::IsZoomed(m_hWnd); }
    int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
    int SetDlgCtrlID(int nID) { return static_cast<int>(::SetWindowLongPtr(m_hWnd, GWLP_ID, nID)); }
    CWnd* GetDlgItem(int nID) const { return FromHandle(::GetDlgItem(m_hWnd, nID)); }
    // Gives the bare handle without going through FromHandle, so no wrapper object is involved.
    void GetDlgItem(int nID, HWND* phWnd) const { *phWnd = ::GetDlgItem(m_hWnd, nID); }
    // For a popup window, Win32 returns the owner here rather than a parent.
    CWnd* GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
    // A null argument becomes a NULL handle, which makes the desktop the new parent. The result is
    // the former parent.
    CWnd* SetParent(CWnd* pWndNewParent) { return FromHandle(::SetParent(m_hWnd, AfxHwnd(pWndNewParent))); }
    CWnd* GetOwner() const;
    // Stores only the handle, so the owner object may go away without leaving a dangling pointer,
    // and null clears it. The window's owner as Win32 knows it does not change.
    void SetOwner(CWnd* pOwnerWnd) { m_hWndOwner = AfxHwnd(pOwnerWnd); }
    // Follows parents only, not owners: for a control in an owned dialog it yields the dialog, not
    // the dialog's owner.
    CWnd* GetTopLevelParent() const { return FromHandle(::GetAncestor(m_hWnd, GA_ROOT)); }
    CWnd* GetParentOwner() const;
    CWnd* GetWindow(UINT nCmd) const { return FromHandle(::GetWindow(m_hWnd, nCmd)); }
    CWnd* GetNextDlgTabItem(CWnd* pWndCtl, BOOL bPrevious = FALSE) const {
        return FromHandle(::GetNextDlgTabItem(m_hWnd, AfxHwnd(pWndCtl), bPrevious));
    }
    BOOL IsChild(const CWnd* pWnd) const { return ::IsChild(m_hWnd, AfxHwnd(pWnd)); }
    static CWnd* PASCAL GetSafeOwner(CWnd* pParent = nullptr, HWND* pWndTop = nullptr);

    // Geometry.
    void MoveWindow(int x, int y, int w, int h, BOOL bRepaint = TRUE) { ::MoveWindow(m_hWnd, x, y, w, h, bRepaint); }
    // Win32 wants a size, not the far corner: the rectangle (10, 20, 110, 70) gives a width of 100
    // and a height of 50.
    void MoveWindow(LPCRECT r, BOOL bRepaint = TRUE) {
        ::MoveWindow(m_hWnd, r->left, r->top, r->right - r->left, r->bottom - r->top, bRepaint);
    }
    BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
    void GetWindowRect(LPRECT r) const { ::GetWindowRect(m_hWnd, r); }
    void GetClientRect(LPRECT r) const { ::GetClientRect(m_hWnd, r); }
    void ScreenToClient(LPPOINT p) const { ::ScreenToClient(m_hWnd, p); }
    // Treats the RECT as two adjacent points and maps both in one call; NULL stands for the
    // screen. With the client origin at screen (100, 50), (110, 60, 210, 110) becomes (10, 10,
    // 110, 60). Mapping the pair together also lets the system keep left below right in a mirrored
    // window.
    void ScreenToClient(LPRECT r) const { ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(r), 2); }
    void ClientToScreen(LPPOINT p) const { ::ClientToScreen(m_hWnd, p); }
    void ClientToScreen(LPRECT r) const { ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<POINT*>(r), 2); }
    void MapWindowPoints(CWnd* pwndTo, LPPOINT pts, UINT n) const {
        ::MapWindowPoints(m_hWnd, AfxHwnd(pwndTo), pts, n);
    }
    void MapWindowPoints(CWnd* pwndTo, LPRECT r) const {
        ::MapWindowPoints(m_hWnd, AfxHwnd(pwndTo), reinterpret_cast<POINT*>(r), 2);
    }
    void CenterWindow(CWnd* pAlternateOwner = nullptr);
    BOOL BringWindowToTop() { return ::BringWindowToTop(m_hWnd); }
    BOOL SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
    static CWnd* PASCAL GetForegroundWindow() { return FromHandle(::GetForegroundWindow()); }
    static CWnd* PASCAL GetActiveWindow() { return FromHandle(::GetActiveWindow()); }
    static CWnd* PASCAL WindowFromPoint(POINT p) { return FromHandle(::WindowFromPoint(p)); }
    // Takes client coordinates, whereas WindowFromPoint takes screen coordinates.
    CWnd* ChildWindowFromPoint(POINT p) const { return FromHandle(::ChildWindowFromPoint(m_hWnd, p)); }
    // After success the system owns the region, so the caller must neither use nor delete the
    // handle again.
    int SetWindowRgn(HRGN hRgn, BOOL bRedraw) { return ::SetWindowRgn(m_hWnd, hRgn, bRedraw); }
    // Copies the region into hRgn, which must already be a valid region.
    int GetWindowRgn(HRGN hRgn) const { return ::GetWindowRgn(m_hWnd, hRgn); }

    // Painting.
    void Invalidate(BOOL bErase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, bErase); }
    void InvalidateRect(LPCRECT r, BOOL bErase = TRUE) { ::InvalidateRect(m_hWnd, r, bErase); }
    void InvalidateRgn(CRgn* pRgn, BOOL bErase = TRUE) {
        ::InvalidateRgn(m_hWnd, static_cast<HRGN>(AfxHandle(pRgn)), bErase);
    }
    void ValidateRect(LPCRECT r) { ::ValidateRect(m_hWnd, r); }
    // Sends WM_PAINT straight to the window procedure, ahead of queued messages, and does nothing
    // if no area is invalid.
    void UpdateWindow() { ::UpdateWindow(m_hWnd); }
    // With neither rectangle nor region the whole client area is redrawn; if both are given, the
    // region counts. The default flags include RDW_UPDATENOW, so painting happens before the call
    // returns.
    BOOL RedrawWindow(LPCRECT r = nullptr, CRgn* pRgn = nullptr,
                      UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE) {
        return ::RedrawWindow(m_hWnd, r, pRgn ? static_cast<HRGN>(pRgn->m_hObject) : nullptr, flags);
    }
    // Has to be matched by ReleaseDC on the same window.
    CDC* GetDC() { return CDC::FromHandle(::GetDC(m_hWnd)); }
    CDC* GetWindowDC() { return CDC::FromHandle(::GetWindowDC(m_hWnd)); }
    int ReleaseDC(CDC* pDC);
    // For use while handling WM_PAINT, and paired with EndPaint on the same structure. It
    // validates the update region; without that the system would keep sending WM_PAINT.
    CDC* BeginPaint(LPPAINTSTRUCT ps) { return CDC::FromHandle(::BeginPaint(m_hWnd, ps)); }
    void EndPaint(LPPAINTSTRUCT ps) { ::EndPaint(m_hWnd, ps); }
    // Turning redraw back on does not repaint what changed meanwhile; the caller has to invalidate
    // the window afterwards.
    void SetRedraw(BOOL bRedraw = TRUE) { SendMessage(WM_SETREDRAW, bRedraw, 0); }

    // Text and fonts.
    void SetWindowText(LPCSTR s) { ::SetWindowText(m_hWnd, s); }
    int GetWindowText(LPSTR s, int n) const { return ::GetWindowText(m_hWnd, s, n); }
    void GetWindowText(CString& s) const;
    // Does not count the terminating null, while the size given to GetWindowText does, so a buffer
    // needs this value plus one.
    int GetWindowTextLength() const { return ::GetWindowTextLength(m_hWnd); }
    // The control keeps using the font without owning it, so the font must outlive that use.
    void SetFont(CFont* pFont, BOOL bRedraw = TRUE) {
        SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(AfxHandle(pFont)), bRedraw);
    }
    CFont* GetFont() const { return CFont::FromHandle(reinterpret_cast<HFONT>(SendMessage(WM_GETFONT))); }
    // TRUE and FALSE match ICON_BIG (1) and ICON_SMALL (0). The previous icon is returned and is
    // not destroyed.
    HICON SetIcon(HICON hIcon, BOOL bBigIcon) {
        return reinterpret_cast<HICON>(SendMessage(WM_SETICON, bBigIcon, reinterpret_cast<LPARAM>(hIcon)));
    }
    // Only switches the extended style: TRUE removes nothing and adds WS_EX_ACCEPTFILES, FALSE
    // does the reverse. Drops then arrive as WM_DROPFILES.
    void DragAcceptFiles(BOOL bAccept = TRUE) {
        ModifyStyleEx(bAccept ? 0 : WS_EX_ACCEPTFILES, bAccept ? WS_EX_ACCEPTFILES : 0);
    }

    // Dialog items.
    void SetDlgItemText(int nID, LPCSTR s) { ::SetDlgItemText(m_hWnd, nID, s); }
    int GetDlgItemText(int nID, LPSTR s, int n) const { return static_cast<int>(::GetDlgItemText(m_hWnd, nID, s, n)); }
    int GetDlgItemText(int nID, CString& s) const;
    // With bSigned TRUE the value is shown as signed although it is passed as UINT: 0xFFFFFFFF
    // appears as -1.
    void SetDlgItemInt(int nID, UINT v, BOOL bSigned = TRUE) { ::SetDlgItemInt(m_hWnd, nID, v, bSigned); }
    // Returns 0 both for the text "0" and on failure, so only ok tells them apart. A negative
    // number comes back as UINT and has to be cast to int.
    UINT GetDlgItemInt(int nID, BOOL* ok = nullptr, BOOL bSigned = TRUE) const {
        return ::GetDlgItemInt(m_hWnd, nID, ok, bSigned);
    }
    void CheckDlgButton(int nID, UINT nCheck) { ::CheckDlgButton(m_hWnd, nID, nCheck); }
    // Can also return 2 for the indeterminate state of a three-state box, so a nonzero result does
    // not always mean checked.
    UINT IsDlgButtonChecked(int nID) const { return ::IsDlgButtonChecked(m_hWnd, nID); }
    void CheckRadioButton(int first, int last, int check) { ::CheckRadioButton(m_hWnd, first, last, check); }
    int GetCheckedRadioButton(int first, int last) const;
    LRESULT SendDlgItemMessage(int nID, UINT m, WPARAM w = 0, LPARAM l = 0) const {
        return ::SendDlgItemMessage(m_hWnd, nID, m, w, l);
    }

    // Focus and capture.
    CWnd* SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
    static CWnd* PASCAL GetFocus() { return FromHandle(::GetFocus()); }
    CWnd* SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
    static CWnd* PASCAL GetCapture() { return FromHandle(::GetCapture()); }
    int MessageBox(LPCSTR lpszText, LPCSTR lpszCaption = nullptr, UINT nType = MB_OK);

    // Default handlers, for the message maps of derived classes to call.
    afx_msg int OnCreate(LPCREATESTRUCT) { return static_cast<int>(Default()); }
    afx_msg void OnDestroy() { Default(); }
    afx_msg void OnNcDestroy();
    // The command ID_HELP to the top-level window, whose command routing (a
    // dialog's included) ends at the application.
    afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
    // Default processing destroys the window; a handler that does not pass the message on keeps it
    // open.
    afx_msg void OnClose() { Default(); }
    // A handler that replaces this one has to call BeginPaint or validate the area in another way,
    // or WM_PAINT comes again at once.
    afx_msg void OnPaint() { Default(); }
    afx_msg BOOL OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
    afx_msg void OnTimer(UINT_PTR) { Default(); }
    afx_msg void OnSize(UINT, int, int) { Default(); }
    afx_msg void OnMove(int, int) { Default(); }
    afx_msg void OnMouseMove(UINT, CPoint) { Default(); }
    afx_msg void OnLButtonDown(UINT, CPoint) { Default(); }
    afx_msg void OnLButtonUp(UINT, CPoint) { Default(); }
    afx_msg void OnLButtonDblClk(UINT, CPoint) { Default(); }
    afx_msg void OnRButtonDown(UINT, CPoint) { Default(); }
    afx_msg void OnRButtonUp(UINT, CPoint) { Default(); }
    afx_msg void OnRButtonDblClk(UINT, CPoint) { Default(); }
    afx_msg void OnMButtonDown(UINT, CPoint) { Default(); }
    afx_msg void OnMButtonUp(UINT, CPoint) { Default(); }
    afx_msg BOOL OnMouseWheel(UINT, short, CPoint) { return static_cast<BOOL>(Default()); }
    afx_msg BOOL OnSetCursor(CWnd*, UINT, UINT) { return static_cast<BOOL>(Default()); }
    afx_msg void OnKeyDown(UINT, UINT, UINT) { Default(); }
    afx_msg void OnKeyUp(UINT, UINT, UINT) { Default(); }
    afx_msg void OnChar(UINT, UINT, UINT) { Default(); }
    afx_msg void OnSysKeyDown(UINT, UINT, UINT) { Default(); }
    afx_msg void OnSetFocus(CWnd*) { Default(); }
    afx_msg void OnKillFocus(CWnd*) { Default(); }
    afx_msg void OnEnable(BOOL) { Default(); }
    afx_msg void OnShowWindow(BOOL, UINT) { Default(); }
    afx_msg void OnActivate(UINT, CWnd*, BOOL) { Default(); }
    afx_msg void OnSysCommand(UINT, LPARAM) { Default(); }
    afx_msg BOOL OnDeviceChange(UINT, DWORD_PTR) { return static_cast<BOOL>(Default()); }
    afx_msg UINT OnPowerBroadcast(UINT, LPARAM) { return static_cast<UINT>(Default()); }
    afx_msg LRESULT OnNcHitTest(CPoint) { return Default(); }
    afx_msg void OnNcLButtonDown(UINT, CPoint) { Default(); }
    afx_msg void OnCaptureChanged(CWnd*) { Default(); }
    afx_msg void OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
    afx_msg UINT OnGetDlgCode() { return static_cast<UINT>(Default()); }
    afx_msg void OnDropFiles(HDROP) { Default(); }
    afx_msg void OnContextMenu(CWnd*, CPoint) { Default(); }
    afx_msg HCURSOR OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(Default()); }
    // These first offer the message to the control it is about (reflection).
    afx_msg void OnDrawItem(int, LPDRAWITEMSTRUCT);
    afx_msg void OnMeasureItem(int, LPMEASUREITEMSTRUCT);
    afx_msg void OnHScroll(UINT, UINT, CScrollBar*);
    afx_msg void OnVScroll(UINT, UINT, CScrollBar*);
    afx_msg HBRUSH OnCtlColor(CDC*, CWnd*, UINT);
    // Writing "class CMenu" in the parameter declares the type on the spot, so no menu header is
    // needed as long as only pointers are used.
    afx_msg void OnInitMenuPopup(class CMenu*, UINT, BOOL) { Default(); }
    class CMenu* GetSystemMenu(BOOL bRevert) const;
    class CMenu* GetMenu() const;
    BOOL SetMenu(class CMenu* pMenu);
    void DrawMenuBar() { ::DrawMenuBar(m_hWnd); }

protected:
    WNDPROC m_pfnSuper = nullptr;  // the procedure the window had before this object took it
    // Set by SetOwner; NULL until then.
    HWND m_hWndOwner = nullptr;
    DECLARE_MESSAGE_MAP()
    friend LRESULT CALLBACK AfxWndProc(HWND, UINT, WPARAM, LPARAM);
    friend void AfxBindCreated(CWnd*, HWND);
    friend LRESULT AfxCallWndProc(CWnd*, HWND, UINT, WPARAM, LPARAM);
};

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);
LRESULT AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);
// Registers (once) a window class of the given look for CWnd::Create and returns its name.
LPCSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor = nullptr, HBRUSH hbrBackground = nullptr,
                           HICON hIcon = nullptr);
// Binds the next window this thread creates to pWnd (as MFC's creation hook does).
void AfxHookWindowCreate(CWnd* pWnd);
BOOL AfxUnhookWindowCreate();

// Defined only here because it reads a member, which needs the complete CWnd; the declaration near
// the top lets the inline methods of the class call it.
inline HWND AfxHwnd(const CWnd* p) { return p ? p->m_hWnd : nullptr; }

// Adds no data of its own. The scroll thunks cast a CWnd* from FromHandle to this type, and that
// object may be a plain wrapper, so a data member added here would not exist in it.
class CScrollBar : public CWnd {
    DECLARE_DYNAMIC(CScrollBar)
};
