// CSkinSpinButton: an up-down control drawn from a strip of four cells.
#include "ui/skin_spin_button.h"

#include "background_capture.h"

BEGIN_MESSAGE_MAP(CSkinSpinButton, CSpinButtonCtrl)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_ENABLE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

CSkinSpinButton::CSkinSpinButton(UINT bitmapId) : m_bitmapId(bitmapId) {
    m_strip.Attach(::LoadBitmap(AfxGetResourceHandle(), MAKEINTRESOURCE(bitmapId)));
}

CSkinSpinButton::~CSkinSpinButton() = default;

void CSkinSpinButton::PreSubclassWindow() {
    CSpinButtonCtrl::PreSubclassWindow();
    if (GetStyle() & WS_DISABLED) {
        m_disabled = TRUE;
        m_look = 3;
    }
    ModifyStyle(0, UDS_WRAP | UDS_SETBUDDYINT | UDS_ALIGNLEFT);
}

BOOL CSkinSpinButton::PreTranslateMessage(MSG* pMsg) {
    // A fast second click is a second press.
    if (pMsg->message == WM_LBUTTONDBLCLK && pMsg->hwnd == m_hWnd) pMsg->message = WM_LBUTTONDOWN;
    return CSpinButtonCtrl::PreTranslateMessage(pMsg);
}

void CSkinSpinButton::PaintLook(HDC dc) {
    if (m_needsCut && m_strip.m_hObject) {
        ui_controls::CutCells(static_cast<HBITMAP>(m_strip.m_hObject), 4, m_cells);
        m_needsCut = FALSE;
    }
    CRect client;
    GetClientRect(&client);
    const HBITMAP cell = static_cast<HBITMAP>(m_cells[m_look].m_hObject);
    BITMAP info{};
    if (!cell || !::GetObject(cell, sizeof info, &info)) return;
    const int w = client.Width(), h = client.Height();
    if (h >= info.bmHeight) {
        ui_controls::BlitBitmap(dc, 0, 0, w, h, cell);
        return;
    }
    // Aligned to a lower buddy the control takes the buddy's height: each half of the
    // control shows the middle of its half of the cell, so both arrows show whole.
    HDC mem = ::CreateCompatibleDC(dc);
    HGDIOBJ old = ::SelectObject(mem, cell);
    const int cellUpper = info.bmHeight / 2, cellLower = info.bmHeight - cellUpper;
    const int upper = h / 2, lower = h - upper;
    ::BitBlt(dc, 0, 0, w, upper, mem, 0, (cellUpper - upper) / 2, SRCCOPY);
    ::BitBlt(dc, 0, upper, w, lower, mem, 0, cellUpper + (cellLower - lower) / 2, SRCCOPY);
    ::SelectObject(mem, old);
    ::DeleteDC(mem);
}

void CSkinSpinButton::OnPaint() {
    CPaintDC dc(this);
    PaintLook(dc.m_hDC);
}

BOOL CSkinSpinButton::OnEraseBkgnd(CDC*) { return TRUE; }

void CSkinSpinButton::ShowLook(int look) {
    if (look == m_look) return;
    m_look = look;
    CWindowDC dc(this);
    PaintLook(dc.m_hDC);
}

void CSkinSpinButton::OnEnable(BOOL enable) {
    m_disabled = !enable;
    ShowLook(enable ? 0 : 3);
}

void CSkinSpinButton::OnLButtonDown(UINT flags, CPoint point) {
    CRect client;
    GetClientRect(&client);
    m_pressed = TRUE;
    ShowLook(point.y < client.bottom - client.Height() / 2 ? 1 : 2);
    CSpinButtonCtrl::OnLButtonDown(flags, point);
}

void CSkinSpinButton::OnLButtonUp(UINT flags, CPoint point) {
    CRect client;
    GetClientRect(&client);
    m_pressed = FALSE;
    // Released outside, the pressed look stays until the next change.
    if (client.PtInRect(point)) ShowLook(0);
    CSpinButtonCtrl::OnLButtonUp(flags, point);
}

void CSkinSpinButton::OnLButtonDblClk(UINT, CPoint) { Default(); }
