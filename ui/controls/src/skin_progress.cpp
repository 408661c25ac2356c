// CSkinProgress: an owner-drawn bar painted from a two-row strip.
#include "ui/skin_progress.h"

#include <algorithm>

// Turns an owner-drawn button into a display bar that understands common progress-bar messages.
// WindowProc swallows clicks and keys and routes position and range messages to the setters, which
// store the values. A repaint then reaches DrawItem, where FilledWidth converts the position into
// pixels and the two rows of the strip are joined at that point. SetBitmap must have succeeded
// before the bar shows anything.
void CSkinProgress::PreSubclassWindow() {
    SendMessage(BM_SETSTYLE, GetButtonStyle() | BS_OWNERDRAW, FALSE);
    CButton::PreSubclassWindow();
}

LRESULT CSkinProgress::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_LBUTTONUP:
        case WM_KEYDOWN:
        case WM_KEYUP:
            // Not a button to press: the window under it is a bar.
            return 0;
        case WM_GETDLGCODE:
            // Makes the dialog treat the control as static text, not as a push button that could
            // become the default.
            return DLGC_STATIC;
        case PBM_SETPOS: {
            // Saved first because the sender expects the previous position as the answer.
            const int old = m_pos;
            SetPos(static_cast<int>(wParam));
            return old;
        }
        case PBM_GETPOS:
            return m_pos;
        case PBM_SETRANGE:
        case PBM_SETRANGE32: {
            // Each limit keeps its low 16 bits only, so an old maximum of 70000 is returned as
            // 4464.
            const LRESULT old = MAKELRESULT(m_min, m_max);
            // The older message packs both limits into lParam as signed 16-bit values, so the word
            // 0xFFFF means -1; the newer one passes them separately.
            if (message == PBM_SETRANGE)
                SetRange(static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam)));
            else SetRange(static_cast<int>(wParam), static_cast<int>(lParam));
            if (m_hWnd) RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
            return old;
        }
        default:
            break;
    }
    return CButton::WindowProc(message, wParam, lParam);
}

// A failed load leaves the size at zero and m_loaded FALSE, which DrawItem checks. Nothing is
// redrawn here.
void CSkinProgress::SetBitmap(UINT bitmapId) {
    m_strip.DeleteObject();
    m_loaded = m_strip.LoadBitmap(bitmapId);
    BITMAP info{};
    if (m_loaded && m_strip.GetBitmap(&info)) {
        m_width = info.bmWidth;
        m_height = info.bmHeight;
    } else {
        m_loaded = FALSE;
        m_width = m_height = 0;
    }
}

void CSkinProgress::SetPos(int pos) {
    m_pos = pos;
    if (m_hWnd) RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CSkinProgress::SetExtra(int first, int second) {
    m_extra1 = first;
    m_extra2 = second;
    if (m_hWnd) RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

int CSkinProgress::FilledWidth() const {
    // An empty range would divide by zero; it shows an empty bar. A position
    // outside the range never reaches past the strip.
    long long span = static_cast<long long>(m_max) - m_min;
    if (span == 0) return 0;
    // Widened before multiplying, as position times width can exceed an int. With range 0 to 200,
    // position 50 and a strip 300 wide this gives 75.
    long long filled = static_cast<long long>(m_pos) * m_width / span;
    // In the same example position 250 would give 375 and is held at 300.
    return static_cast<int>(std::clamp<long long>(filled, 0, m_width));
}

void CSkinProgress::DrawItem(LPDRAWITEMSTRUCT dis) {
    if (!m_loaded || !dis) return;
    const int filled = FilledWidth();
    // The upper half of the strip is the empty bar and the lower half the full one; a strip 20
    // high makes a bar of 10.
    const int half = m_height / 2;
    HDC mem = CreateCompatibleDC(dis->hDC);
    HGDIOBJ old = SelectObject(mem, m_strip.m_hObject);
    BitBlt(dis->hDC, 0, 0, filled, half, mem, 0, half, SRCCOPY);
    // Source and target share the same x, so the picture stays in place while the boundary moves:
    // at 75 of 300 filled, this copies the remaining 225 columns.
    BitBlt(dis->hDC, filled, 0, m_width - filled, half, mem, filled, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
}
