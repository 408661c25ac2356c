/*
 * Two controls built on the native button: a button with toggle, hover, press and auto-repeat
 * state, and a slider that turns the pointer's x into a position. Most handlers update the state
 * first and then call Default, which takes the message to the class's DefWindowProc and from there
 * to the native button. The slider's Layout and SetPos keep the thumb rectangle in step with size
 * and position. Both controls report to the parent, the button with WM_COMMAND and the slider with
 * WM_HSCROLL.
 */
#include "skin_widgets.h"

namespace {

constexpr UINT_PTR kRepeatTimer = 35;
constexpr UINT kRepeatFirstMs = 500;
constexpr UINT kRepeatNextMs = 100;

bool IsMouseMessage(UINT message) { return message >= WM_MOUSEFIRST && message <= WM_MOUSELAST; }

}  // namespace

// ---- CSkinRepeatButton ----

IMPLEMENT_DYNAMIC(CSkinRepeatButton, CButton)

BEGIN_MESSAGE_MAP(CSkinRepeatButton, CButton)
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_TIMER()
ON_WM_DESTROY()
END_MESSAGE_MAP()

void CSkinRepeatButton::PreSubclassWindow() {
    // The style must be read before it is overwritten: a plain push button (0) is no toggle and a
    // check box (2 or 3) is, but BS_OWNERDRAW is 0xB, whose low two bits would turn every button
    // into a toggle.
    DWORD style = GetStyle();
    m_toggle = (style & 0x3) != 0;
    ::SetWindowLong(m_hWnd, GWL_STYLE, static_cast<LONG>((style & ~0xFFu) | BS_OWNERDRAW));
    CButton::PreSubclassWindow();
}

void CSkinRepeatButton::SetToolTipText(UINT nID, BOOL bActivate) {
    CString text;
    text.LoadString(nID);
    if (text.IsEmpty()) return;
    if (!m_toolTip.GetSafeHwnd()) {
        m_toolTip.Create(this);
        CRect rc;
        GetClientRect(rc);
        m_toolTip.AddTool(this, text, rc, 1);
    } else {
        m_toolTip.UpdateTipText(text, this, 1);
    }
    m_toolTip.Activate(bActivate);
}

LRESULT CSkinRepeatButton::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        // The check state is answered from m_checked, because a native button with the owner-draw
        // style holds none.
        case BM_GETCHECK:
            return m_checked ? BST_CHECKED : BST_UNCHECKED;
        case BM_SETCHECK:
            m_checked = wParam == BST_CHECKED;
            Invalidate();
            return 0;
        case WM_LBUTTONDBLCLK:
            // The second press of a double click is a press like the first.
            message = WM_LBUTTONDOWN;
            break;
        default:
            break;
    }
    if (IsMouseMessage(message)) {
        if (m_toolTip.GetSafeHwnd()) {
            MSG msg{m_hWnd, message, wParam, lParam, 0, {}};
            m_toolTip.RelayEvent(&msg);
        }
        if (m_forwardMouse) {
            if (CWnd* parent = GetParent()) {
                // The casts keep the sign: with the mouse captured x can be -5, packed as 0xFFFB,
                // which would otherwise map as 65531.
                POINT pt{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
                MapWindowPoints(parent, &pt, 1);
                parent->PostMessage(message, wParam, MAKELPARAM(pt.x, pt.y));
            }
        }
    }
    return CButton::DefWindowProc(message, wParam, lParam);
}

void CSkinRepeatButton::OnMouseMove(UINT nFlags, CPoint point) {
    bool held = (nFlags & MK_LBUTTON) != 0;
    // A pointer that comes in with the button already down, or comes back after being dragged off,
    // starts no hover until the button is released.
    if (held && !m_hovering) {
        Default();
        return;
    }
    if (GetCapture() != this) {
        m_hovering = TRUE;
        SetCapture();
        m_pressed = held;
        Invalidate();
    } else {
        CRect rc;
        GetClientRect(rc);
        if (!rc.PtInRect(point)) {
            if (m_hovering) {
                m_hovering = FALSE;
                m_pressed = FALSE;
                Invalidate();
            }
            // Capture lets this handler see the pointer leave. While the button is held it stays,
            // so that the release still reaches OnLButtonUp.
            if (!held) ::ReleaseCapture();
        }
    }
    Default();
}

void CSkinRepeatButton::OnLButtonDown(UINT, CPoint) {
    m_pressed = TRUE;
    if (m_autoRepeat) SetTimer(kRepeatTimer, kRepeatFirstMs);
    Default();
}

void CSkinRepeatButton::OnLButtonUp(UINT, CPoint point) {
    CRect rc;
    GetClientRect(rc);
    if (rc.PtInRect(point)) {
        // The flip comes before Default, because the native button sends its click from there and
        // the parent's handler reads the new state.
        if (m_toggle) m_checked = !m_checked;
        m_hovering = FALSE;
    }
    if (m_autoRepeat) KillTimer(kRepeatTimer);
    m_pressed = FALSE;
    Invalidate();
    Default();
}

void CSkinRepeatButton::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent != kRepeatTimer) {
        Default();
        return;
    }
    // A held button repeats only while the pointer is over it, and goes on when it comes back.
    CPoint pointer;
    ::GetCursorPos(&pointer);
    ScreenToClient(&pointer);
    CRect rc;
    GetClientRect(rc);
    CWnd* parent = GetParent();
    if (parent && rc.PtInRect(pointer))
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), 0), reinterpret_cast<LPARAM>(m_hWnd));
    // Setting the same timer id replaces the running timer: the first repeat comes 500 ms after
    // the press, later ones about 100 ms apart.
    SetTimer(kRepeatTimer, kRepeatNextMs);
}

void CSkinRepeatButton::OnDestroy() {
    if (m_autoRepeat) KillTimer(kRepeatTimer);
    Default();
}

// ---- CSkinSlider ----

IMPLEMENT_DYNAMIC(CSkinSlider, CButton)

BEGIN_MESSAGE_MAP(CSkinSlider, CButton)
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_SIZE()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

LRESULT CSkinSlider::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case TBM_GETPOS:
            return m_pos;
        case TBM_GETRANGEMIN:
            return m_min;
        case TBM_GETRANGEMAX:
            return m_max;
        default:
            return CButton::DefWindowProc(message, wParam, lParam);
    }
}

CRect CSkinSlider::ThumbRect(int nPos) const {
    int offset = 0;
    // Whole-number scaling: travel width 200, range 0 to 100 and position 25 give offset 50. An
    // empty range keeps the thumb at the left end and avoids a division by zero.
    if (m_max > m_min) offset = m_travel.Width() * (nPos - m_min) / (m_max - m_min);
    int left = m_travel.left + offset - m_thumbWidth / 2;
    return CRect(left, m_travel.top, left + m_thumbWidth, m_travel.bottom);
}

void CSkinSlider::SetPos(int nPos) {
    if (nPos < m_min) nPos = m_min;
    if (nPos > m_max) nPos = m_max;
    m_pos = nPos;
    // Before the window exists only the number is kept; Layout later derives the thumb from it.
    if (!m_hWnd) return;
    InvalidateRect(m_thumb);
    m_thumb = ThumbRect(m_pos);
    InvalidateRect(m_thumb);
}

void CSkinSlider::TrackTo(int x) {
    // A travel of no width maps no click to a position.
    if (m_travel.right <= m_travel.left) return;
    // The reverse of ThumbRect: travel 0 to 200, range 0 to 100 and x 50 give 25. A drag past the
    // left edge to x -10 gives -5, which is raised to 0.
    int pos = m_min + (x - m_travel.left) * (m_max - m_min) / (m_travel.right - m_travel.left);
    if (pos > m_max) pos = m_max;
    if (pos < m_min) pos = m_min;
    SetPos(pos);
    // wParam carries the position itself, not a scroll code.
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_HSCROLL, static_cast<WPARAM>(pos), reinterpret_cast<LPARAM>(m_hWnd));
}

void CSkinSlider::OnLButtonDown(UINT, CPoint point) {
    if (!m_thumb.PtInRect(point)) TrackTo(point.x);
    Default();
}

void CSkinSlider::OnMouseMove(UINT nFlags, CPoint point) {
    // An equality, not a bit test: a drag counts only with the left button alone, without Shift or
    // Ctrl.
    if ((nFlags & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON | MK_SHIFT | MK_CONTROL)) == MK_LBUTTON) TrackTo(point.x);
    Default();
}

void CSkinSlider::Layout(int cx, int cy) {
    int top = (cy - m_thumbHeight) / 2;
    m_travel = CRect(m_thumbWidth / 2, top, cx - m_thumbWidth / 2, top + m_thumbHeight);
    m_thumb = ThumbRect(m_pos);
}

void CSkinSlider::PreSubclassWindow() {
    CRect rc;
    GetClientRect(rc);
    Layout(rc.Width(), rc.Height());
    CButton::PreSubclassWindow();
}

void CSkinSlider::OnSize(UINT, int cx, int cy) {
    Layout(cx, cy);
    Default();
}

BOOL CSkinSlider::OnEraseBkgnd(CDC* pDC) {
    CRect rc;
    GetClientRect(rc);
    if (m_painter && m_painter(pDC->GetSafeHdc(), this, rc, m_painterContext)) return TRUE;
    return static_cast<BOOL>(Default());
}
