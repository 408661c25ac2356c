// CSkinComboBox: a drop-down list drawn over the dialog background from a three-cell strip.
#include "ui/skin_combo_box.h"

#include "background_capture.h"

// Replaces the painting of a drop-down list while the base class keeps handling its list and
// selection. Mouse, enable and focus handlers choose a look, and ShowLook repaints at once when it
// changes. Looks 0, 1 and 2, for normal, pressed and disabled, are also the indices of the arrow
// cells. Draw builds the picture from back to front: captured background, arrow, frame and text.
BEGIN_MESSAGE_MAP(CSkinComboBox, CComboBox)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_ENABLE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDBLCLK()
ON_CBN_KILLFOCUS_REFLECT(OnKillFocusReflect)
END_MESSAGE_MAP()

CSkinComboBox::CSkinComboBox(UINT arrowBitmapId)
    : m_arrowId(arrowBitmapId), m_frameColor(::GetSysColor(COLOR_3DDKSHADOW)) {
    m_arrowStrip.Attach(::LoadBitmap(AfxGetResourceHandle(), MAKEINTRESOURCE(arrowBitmapId)));
}

CSkinComboBox::~CSkinComboBox() = default;

void CSkinComboBox::PreSubclassWindow() {
    CComboBox::PreSubclassWindow();
    // The enable message reports changes only, so a control created disabled has to be recognised
    // from its style.
    if (GetStyle() & WS_DISABLED) {
        m_disabled = TRUE;
        m_look = 2;
    }
    GetWindowText(m_caption, sizeof m_caption);
    // The font is the parent's; it is borrowed for drawing and not deleted here.
    if (CWnd* parent = GetParent()) m_parentFont = reinterpret_cast<HFONT>(parent->SendMessage(WM_GETFONT));
}

BOOL CSkinComboBox::PreTranslateMessage(MSG* pMsg) {
    // Turns the second click of a quick pair into an ordinary press, so that it gets the same
    // handling as the first.
    if (pMsg->message == WM_LBUTTONDBLCLK && pMsg->hwnd == m_hWnd) pMsg->message = WM_LBUTTONDOWN;
    return CComboBox::PreTranslateMessage(pMsg);
}

void CSkinComboBox::Draw(HDC dc) {
    // The cells are cut at the first paint and kept; without a loaded strip this is skipped.
    if (m_needsCut && m_arrowStrip.m_hObject) {
        ui_controls::CutCells(static_cast<HBITMAP>(m_arrowStrip.m_hObject), 3, m_cells);
        m_needsCut = FALSE;
    }
    CRect client;
    GetClientRect(&client);
    m_clientWidth = client.Width();
    // The background is taken again at every paint: the dialog behind may change.
    ui_controls::CaptureBackground(this, m_parentBrush, dc, m_background);
    ui_controls::BlitBitmap(dc, 0, 0, client.Width(), client.Height(), static_cast<HBITMAP>(m_background.m_hObject));

    // The arrow is centred on a 27-pixel cell; a lower control cuts the cell at the top.
    const int h = client.Height();
    const int arrowX = client.right - kArrowWidth;
    // A control 31 high puts the cell at y = 2. One 21 high shows 21 rows of the cell starting at
    // row 3, so the arrow stays in the middle.
    if (h >= kCellHeight)
        ui_controls::BlitBitmap(dc, arrowX, (h - kCellHeight) / 2, kArrowWidth, kCellHeight,
                                static_cast<HBITMAP>(m_cells[m_look].m_hObject));
    else
        ui_controls::BlitBitmap(dc, arrowX, 0, kArrowWidth, h, static_cast<HBITMAP>(m_cells[m_look].m_hObject), 0,
                                (kCellHeight - h) / 2);

    HPEN pen = ::CreatePen(PS_SOLID, 1, m_frameColor);
    // The former pen is kept to be selected again below, since a pen still in use by a DC cannot
    // be deleted.
    HGDIOBJ oldPen = ::SelectObject(dc, pen);
    // The client rectangle excludes its right and bottom edges, so the last visible pixels are one
    // less.
    const int r = client.right - 1, b = client.bottom - 1;
    ::MoveToEx(dc, 0, 0, nullptr);
    ::LineTo(dc, r, 0);
    ::LineTo(dc, r, b);
    ::LineTo(dc, 0, b);
    ::LineTo(dc, 0, 0);
    ::MoveToEx(dc, r - kArrowWidth, 0, nullptr);
    ::LineTo(dc, r - kArrowWidth, b);
    ::SelectObject(dc, oldPen);
    ::DeleteObject(pen);

    // Read again at each paint, because the selection may have changed the text.
    GetWindowText(m_caption, sizeof m_caption);
    int saved = ::SaveDC(dc);
    if (m_parentFont) ::SelectObject(dc, m_parentFont);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, m_textColor);
    // The text starts four pixels in and ends at the line beside the arrow, so a long entry does
    // not run over it.
    RECT text{client.left + 4, client.top, r - kArrowWidth, client.bottom};
    ::DrawText(dc, m_caption, -1, &text, DT_SINGLELINE | DT_VCENTER);
    ::RestoreDC(dc, saved);
}

void CSkinComboBox::OnPaint() {
    // CPaintDC also marks the area as painted; without it Windows would keep sending paint
    // messages.
    CPaintDC dc(this);
    Draw(dc.m_hDC);
}

// Draw covers the whole client area with the captured background, so erasing first would only
// cause flicker.
BOOL CSkinComboBox::OnEraseBkgnd(CDC*) { return TRUE; }

void CSkinComboBox::ShowLook(int look) {
    // OnMouseMove asks for a look at every move outside the control; this check prevents a repaint
    // each time.
    if (look == m_look) return;
    m_look = look;
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

void CSkinComboBox::OnEnable(BOOL enable) {
    m_disabled = !enable;
    ShowLook(enable ? 0 : 2);
}

void CSkinComboBox::OnLButtonDown(UINT flags, CPoint point) {
    CRect client;
    GetClientRect(&client);
    m_pressed = TRUE;
    // Comes before the base call, which may open the list, so the pressed arrow is already visible
    // by then.
    ShowLook(client.PtInRect(point) ? 1 : 0);
    CComboBox::OnLButtonDown(flags, point);
}

void CSkinComboBox::OnLButtonUp(UINT flags, CPoint point) {
    CRect client;
    GetClientRect(&client);
    m_pressed = FALSE;
    if (client.PtInRect(point)) ShowLook(0);
    CComboBox::OnLButtonUp(flags, point);
}

void CSkinComboBox::OnMouseMove(UINT flags, CPoint point) {
    CRect client;
    GetClientRect(&client);
    if (!client.PtInRect(point)) ShowLook(0);
    CComboBox::OnMouseMove(flags, point);
}

// Double clicks that did not pass through PreTranslateMessage go to the default handling.
void CSkinComboBox::OnLButtonDblClk(UINT, CPoint) { Default(); }

// Clears a pressed look left behind when focus goes elsewhere, without making a disabled control
// look enabled.
void CSkinComboBox::OnKillFocusReflect() { ShowLook(m_disabled ? 2 : 0); }
