// The control classes: owner drawing reflected to the control, and tooltips.
#include "mfc/afxwin.h"
#include "owner_draw.h"

// Connects owner-drawn controls to their own drawing methods, reads list entries into CString and
// manages the tools of a tooltip window. The OnChildNotify overrides pass their arguments to
// ReflectOwnerDraw, and DrawItem and MeasureItem do nothing unless a derived class overrides them.
// The tooltip methods describe a tool through ToolInfo, so a later call must give the same window
// and id as AddTool did.
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CListBox, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)
IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)
IMPLEMENT_DYNAMIC(CSliderCtrl, CWnd)
IMPLEMENT_DYNAMIC(CSpinButtonCtrl, CWnd)
IMPLEMENT_DYNAMIC(CToolTipCtrl, CWnd)

void CButton::DrawItem(LPDRAWITEMSTRUCT) {}
void CStatic::DrawItem(LPDRAWITEMSTRUCT) {}
void CListBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CListBox::MeasureItem(LPMEASUREITEMSTRUCT) {}
void CComboBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CComboBox::MeasureItem(LPMEASUREITEMSTRUCT) {}

BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    return ReflectOwnerDraw(this, message, wParam, lParam, pResult);
}

BOOL CStatic::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    return ReflectOwnerDraw(this, message, wParam, lParam, pResult);
}

BOOL CListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    return ReflectOwnerDraw(this, message, wParam, lParam, pResult);
}

BOOL CComboBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    return ReflectOwnerDraw(this, message, wParam, lParam, pResult);
}

void CListBox::GetText(int i, CString& s) const {
    // A negative length means there is no such entry, and the result is emptied. An empty entry
    // has length 0 and takes the normal path.
    int n = GetTextLen(i);
    if (n < 0) {
        s.Empty();
        return;
    }
    // One byte more than the length, for the closing NUL: a text of 5 characters needs 6.
    std::string buf(static_cast<size_t>(n) + 1, '\0');
    GetText(i, buf.data());
    s = buf.c_str();
}

void CComboBox::GetLBText(int i, CString& s) const {
    int n = GetLBTextLen(i);
    if (n < 0) {
        s.Empty();
        return;
    }
    // As in CListBox::GetText, the spare byte takes the NUL, and c_str() keeps it out of the
    // result.
    std::string buf(static_cast<size_t>(n) + 1, '\0');
    GetLBText(i, buf.data());
    s = buf.c_str();
}

// ---- tooltips ----

namespace {
// Describes a tool in one of two ways: with id 0 it is the whole window, named by its handle and
// reported to its parent; with another id it is the area rect inside pWnd.
TOOLINFO ToolInfo(CWnd* pWnd, LPCSTR text, LPCRECT rect, UINT_PTR id) {
    TOOLINFO ti{};
    ti.cbSize = sizeof ti;
    ti.hwnd = AfxHwnd(pWnd);
    if (id == 0) {
        // Without an id the tool is the window itself.
        ti.uFlags = TTF_IDISHWND;
        ti.uId = reinterpret_cast<UINT_PTR>(AfxHwnd(pWnd));
        ti.hwnd = ::GetParent(AfxHwnd(pWnd));
    } else {
        ti.uId = id;
    }
    if (rect) ti.rect = *rect;
    // Only the pointer is passed on. The overloads that load a string by id keep it in a local
    // CString, which lives until the message has been sent.
    ti.lpszText = const_cast<LPSTR>(text);
    return ti;
}
}  // namespace

BOOL CToolTipCtrl::Create(CWnd* pParentWnd, DWORD dwStyle) {
    // With WS_POPUP the given window is the owner and not a container, so tips are not clipped to
    // it.
    return CWnd::CreateEx(WS_EX_TOPMOST, TOOLTIPS_CLASS, nullptr, WS_POPUP | dwStyle, 0, 0, 0, 0, AfxHwnd(pParentWnd),
                          nullptr);
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, LPCSTR lpszText, LPCRECT lpRectTool, UINT_PTR nIDTool) {
    TOOLINFO ti = ToolInfo(pWnd, lpszText, lpRectTool, nIDTool);
    return static_cast<BOOL>(SendMessage(TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti)));
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, UINT nIDText, LPCRECT lpRectTool, UINT_PTR nIDTool) {
    CString text;
    text.LoadString(nIDText);
    return AddTool(pWnd, text, lpRectTool, nIDTool);
}

void CToolTipCtrl::DelTool(CWnd* pWnd, UINT_PTR nIDTool) {
    // Window and id are enough to find the tool; text and area stay empty.
    TOOLINFO ti = ToolInfo(pWnd, nullptr, nullptr, nIDTool);
    SendMessage(TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&ti));
}

void CToolTipCtrl::UpdateTipText(LPCSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool) {
    TOOLINFO ti = ToolInfo(pWnd, lpszText, nullptr, nIDTool);
    SendMessage(TTM_UPDATETIPTEXT, 0, reinterpret_cast<LPARAM>(&ti));
}

void CToolTipCtrl::UpdateTipText(UINT nIDText, CWnd* pWnd, UINT_PTR nIDTool) {
    CString text;
    text.LoadString(nIDText);
    UpdateTipText(text, pWnd, nIDTool);
}

void CToolTipCtrl::SetToolRect(CWnd* pWnd, UINT_PTR nIDTool, LPCRECT lpRect) {
    TOOLINFO ti = ToolInfo(pWnd, nullptr, lpRect, nIDTool);
    SendMessage(TTM_NEWTOOLRECT, 0, reinterpret_cast<LPARAM>(&ti));
}
