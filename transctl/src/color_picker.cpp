/*
 * Draws a button filled with a colour and runs the popup in which another is picked from a grid of
 * swatches or from optional default and custom entries. A click creates the popup, which takes the
 * mouse capture and reports each newly highlighted colour to the button. When it ends it destroys
 * itself first and then sends the button one message, chosen or cancelled, with the final colour.
 * The button forgets the popup, takes that colour and tells its parent of the closing and then of
 * the result.
 */
#include "color_picker.h"

#include <algorithm>

#include "user/commdlg.h"

namespace {

// The name is shown as the swatch's tool tip.
struct PaletteEntry {
    COLORREF color;
    const char* name;
};

// In grid order, 8 to a row.
constexpr PaletteEntry kPalette[CColorPickerPopup::kColorCount] = {
    {RGB(0, 0, 0), "검정색"},
    {RGB(165, 42, 0), "갈색"},
    {RGB(0, 64, 64), "어두운 올리브색"},
    {RGB(0, 85, 0), "어두운 녹색"},
    {RGB(0, 0, 94), "암록청색"},
    {RGB(0, 0, 139), "어두운 청색"},
    {RGB(75, 0, 130), "남색"},
    {RGB(40, 40, 40), "어두운 회색"},
    {RGB(139, 0, 0), "어두운 빨강색"},
    {RGB(255, 104, 32), "오렌지색"},
    {RGB(139, 139, 0), "어두운 노란색"},
    {RGB(0, 147, 0), "녹색"},
    {RGB(56, 142, 142), "암록색"},
    {RGB(0, 0, 255), "파란색"},
    {RGB(123, 123, 192), "파란회색"},
    {RGB(102, 102, 102), "회색-40"},
    {RGB(255, 0, 0), "빨간색"},
    {RGB(255, 173, 91), "밝은 오렌지색"},
    {RGB(50, 205, 50), "라임색"},
    {RGB(60, 179, 113), "바다 녹색"},
    {RGB(127, 255, 212), "연한 녹청색"},
    {RGB(125, 158, 192), "밝은 파란색"},
    {RGB(128, 0, 128), "보라색"},
    {RGB(127, 127, 127), "회색-50"},
    {RGB(255, 192, 203), "핑크색"},
    {RGB(255, 215, 0), "금색"},
    {RGB(255, 255, 0), "노란색"},
    {RGB(0, 255, 0), "밝은 녹색"},
    {RGB(64, 224, 208), "청록색"},
    {RGB(192, 255, 255), "하늘색"},
    {RGB(72, 0, 72), "진한 보라색"},
    {RGB(192, 192, 192), "밝은 회색"},
    {RGB(255, 228, 225), "장미색"},
    {RGB(210, 180, 140), "황갈색"},
    {RGB(255, 255, 224), "베이지색"},
    {RGB(152, 251, 152), "엷은 녹색"},
    {RGB(175, 238, 238), "엷은 청록색"},
    {RGB(104, 131, 139), "엷은 파란색"},
    {RGB(230, 230, 250), "연보라색"},
    {RGB(255, 255, 255), "흰색"},
};

}  // namespace

// ---- CColorPicker ----

IMPLEMENT_DYNCREATE(CColorPicker, CButton)

BEGIN_MESSAGE_MAP(CColorPicker, CButton)
ON_WM_CREATE()
ON_CONTROL_REFLECT(BN_CLICKED, OnClicked)
ON_MESSAGE(WM_COLOR_CHOSEN, OnColorChosen)
ON_MESSAGE(WM_COLOR_CANCELLED, OnColorCancelled)
ON_MESSAGE(WM_COLOR_CHANGED, OnColorChanged)
END_MESSAGE_MAP()

CColorPicker::CColorPicker() : m_color(::GetSysColor(COLOR_BTNFACE)), m_textColor(::GetSysColor(COLOR_BTNTEXT)) {}

// May be called before the window exists; the colour is then simply there at the first paint. The
// parent is not told.
void CColorPicker::SetColor(COLORREF color) {
    m_color = color;
    if (m_hWnd) Invalidate();
}

// Moves the colour between a dialog's variable and the control, in the direction the exchange asks
// for. A control with no CColorPicker object attached is passed over, and the variable keeps its
// value.
void DDX_ColorPicker(CDataExchange* pDX, int nIDC, COLORREF& crColour) {
    HWND control = pDX->PrepareCtrl(nIDC);
    auto* picker = static_cast<CColorPicker*>(CWnd::FromHandlePermanent(control));
    if (!picker || !picker->IsKindOf(RUNTIME_CLASS(CColorPicker))) return;
    if (pDX->m_bSaveAndValidate) crColour = picker->GetColor();
    else picker->SetColor(crColour);
}

// The button's own creation comes first; if it fails, its result is returned and nothing is
// restyled.
int CColorPicker::OnCreate(LPCREATESTRUCT) {
    int result = static_cast<int>(Default());
    if (result == 0) MakeOwnerDrawnAndSize();
    return result;
}

// Serves a control that already exists, such as one from a dialog template, whose WM_CREATE has
// passed before this object is attached.
void CColorPicker::PreSubclassWindow() {
    MakeOwnerDrawnAndSize();
    CButton::PreSubclassWindow();
}

// The button type is a number in the style's low bits, not a set of flags, so the old type is
// cleared before BS_OWNERDRAW is put in.
void CColorPicker::MakeOwnerDrawnAndSize() {
    ::SetWindowLong(m_hWnd, GWL_STYLE,
                    static_cast<LONG>((GetStyle() & ~static_cast<DWORD>(BS_TYPEMASK)) | BS_OWNERDRAW));
    int cxEdge = ::GetSystemMetrics(SM_CXEDGE), cyEdge = ::GetSystemMetrics(SM_CYEDGE);
    // With edges of 2 and scroll thumbs of 17, s is max(10, 17) = 17, so the height becomes 17 + 4
    // = 21 and the width at least 2 * (2 + 17) = 38. A wider control keeps its width; the height
    // is always replaced.
    int s = std::max(std::max(5 * cxEdge, ::GetSystemMetrics(SM_CXHTHUMB)),
                     std::max(5 * cyEdge, ::GetSystemMetrics(SM_CYVTHUMB)));
    CRect rc;
    GetWindowRect(rc);
    int width = std::max(rc.Width(), 2 * (cxEdge + s));
    int height = s + 2 * cyEdge;
    SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CColorPicker::DrawItem(LPDRAWITEMSTRUCT dis) {
    CDC* dc = CDC::FromHandle(dis->hDC);
    CRect rc(dis->rcItem);
    UINT state = dis->itemState;
    if (m_active) state |= ODS_SELECTED;
    // BF_ADJUST shrinks rc to the inside of the edge, so the fill below does not cover it.
    dc->DrawEdge(rc, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    bool disabled = (state & ODS_DISABLED) != 0;
    // CLR_DEFAULT is a marker and not a colour to paint with, so it shows as the button face.
    COLORREF fill = disabled || m_color == CLR_DEFAULT ? ::GetSysColor(COLOR_BTNFACE) : m_color;
    dc->FillSolidRect(rc, fill);
    CString text;
    GetWindowText(text);
    if (!text.IsEmpty()) {
        dc->SetBkMode(TRANSPARENT);
        // Disabled text is embossed: a light copy one pixel down and right, then the
        // shadow-coloured text over it.
        if (disabled) {
            CRect shifted = rc;
            shifted.OffsetRect(1, 1);
            dc->SetTextColor(::GetSysColor(COLOR_3DHILIGHT));
            dc->DrawText(text, shifted, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            dc->SetTextColor(::GetSysColor(COLOR_3DSHADOW));
        } else {
            dc->SetTextColor(m_textColor);
        }
        dc->DrawText(text, rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    if (state & ODS_FOCUS) {
        CRect focus = rc;
        focus.DeflateRect(1, 1);
        dc->DrawFocusRect(focus);
    }
}

// m_active stays set until the popup's closing message arrives, so further clicks cannot open a
// second popup.
void CColorPicker::OnClicked() {
    if (m_active) return;
    m_active = TRUE;
    CRect rc;
    GetWindowRect(rc);
    // The popup shows itself in its constructor and deletes itself when its window is destroyed;
    // m_popup does not own it.
    m_popup = new CColorPickerPopup(CPoint(rc.left, rc.bottom), m_color, this, m_defaultText, m_customText);
    TellParent(WM_COLOR_DROPDOWN, m_color);
}

// The colour goes in wParam and the control's id in lParam, so a parent with several pickers can
// tell them apart.
void CColorPicker::TellParent(UINT message, COLORREF color) {
    if (CWnd* parent = GetParent()) parent->SendMessage(message, color, GetDlgCtrlID());
}

// The picker's state and colour are settled before the parent is told, so a handler there that
// reads the colour gets the new one.
LRESULT CColorPicker::OnColorChosen(WPARAM wParam, LPARAM) {
    m_active = FALSE;
    m_popup = nullptr;
    SetColor(static_cast<COLORREF>(wParam));
    TellParent(WM_COLOR_CLOSEUP, static_cast<COLORREF>(wParam));
    TellParent(WM_COLOR_CHOSEN, static_cast<COLORREF>(wParam));
    return 0;
}

// The popup sends the colour it was opened with, so setting it undoes whatever was previewed.
LRESULT CColorPicker::OnColorCancelled(WPARAM wParam, LPARAM) {
    m_active = FALSE;
    m_popup = nullptr;
    SetColor(static_cast<COLORREF>(wParam));
    TellParent(WM_COLOR_CLOSEUP, static_cast<COLORREF>(wParam));
    TellParent(WM_COLOR_CANCELLED, static_cast<COLORREF>(wParam));
    return 0;
}

LRESULT CColorPicker::OnColorChanged(WPARAM wParam, LPARAM) {
    // The picker's own colour changes only when the popup ends.
    TellParent(WM_COLOR_CHANGED, static_cast<COLORREF>(wParam));
    return 0;
}

// ---- CColorPickerPopup ----

BEGIN_MESSAGE_MAP(CColorPickerPopup, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_KEYDOWN()
END_MESSAGE_MAP()

COLORREF CColorPickerPopup::PaletteColor(int index) {
    return index >= 0 && index < kColorCount ? kPalette[index].color : CLR_DEFAULT;
}

LPCSTR CColorPickerPopup::PaletteName(int index) {
    return index >= 0 && index < kColorCount ? kPalette[index].name : "";
}

// Must be made with new, since it ends by deleting itself. The order matters: Layout needs the
// window to measure text and move it, and the tool tips need the rectangles that Layout sets.
CColorPickerPopup::CColorPickerPopup(CPoint point, COLORREF color, CColorPicker* picker, LPCSTR defaultText,
                                     LPCSTR customText)
    : m_margin(::GetSystemMetrics(SM_CXEDGE)),
      m_defaultText(defaultText ? defaultText : ""),
      m_customText(customText ? customText : ""),
      m_initialColor(color),
      m_currentColor(color),
      m_picker(picker) {
    // A margin of 2 gives max(18, 11) = 18; only margins of 6 and more enlarge the box.
    m_boxSize = std::max(18, 2 * m_margin + 7);
    // The system's message font is the default GUI font here.
    m_font.Attach(::GetStockObject(DEFAULT_GUI_FONT));
    LPCSTR cls =
        AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW), static_cast<HBRUSH>(::GetStockObject(LTGRAY_BRUSH)));
    // The 100 by 100 size is provisional; Layout sets the real one.
    CreateEx(0, cls, "", WS_POPUP | WS_VISIBLE, point.x, point.y, 100, 100, picker->GetSafeHwnd(), nullptr);
    Layout(point);
    m_toolTip.Create(this);
    // Tool ids start at 1 because a tool with a rectangle needs an id other than 0.
    for (int i = 0; i < kColorCount; ++i) m_toolTip.AddTool(this, kPalette[i].name, EntryRect(i), i + 1);
    for (int i = 0; i < kColorCount && m_chosen == kNoEntry; ++i)
        if (kPalette[i].color == color) m_chosen = i;
    // The colour is not in the palette. CLR_DEFAULT marks the default entry if there is one;
    // otherwise the custom entry is marked, if present.
    if (m_chosen == kNoEntry) {
        if (color == CLR_DEFAULT && !m_defaultText.IsEmpty()) m_chosen = kDefaultEntry;
        else if (!m_customText.IsEmpty()) m_chosen = kCustomEntry;
    }
    // With the capture, a button release outside the popup still arrives here and can cancel it.
    SetCapture();
}

// Sets the rows, the two text rectangles and the window's place; EntryRect depends on all but the
// last. Rows round up: 40 colours in 8 columns make (40 + 7) / 8 = 5.
void CColorPickerPopup::Layout(CPoint point) {
    const int m = m_margin, b = m_boxSize;
    m_rows = (kColorCount + m_columns - 1) / m_columns;
    int entryHeight = 0, textWidth = 0;
    if (!m_defaultText.IsEmpty() || !m_customText.IsEmpty()) {
        CClientDC dc(this);
        CFont* old = dc.SelectObject(&m_font);
        CSize d = dc.GetTextExtent(m_defaultText), c = dc.GetTextExtent(m_customText);
        dc.SelectObject(old);
        entryHeight = std::max(d.cy, c.cy) + 4 * m + 2;
        textWidth = std::max(d.cx, c.cx) + 2 * m;
    }
    int width = m_columns * b + 2 * m;
    int height = m_rows * b + 2 * m;
    m_defaultRect.SetRectEmpty();
    m_customRect.SetRectEmpty();
    if (!m_defaultText.IsEmpty()) {
        width = std::max(width, textWidth);
        // textWidth already covers both labels, so width is final here. The height grows by this
        // rectangle plus two margins, the same amount by which EntryRect moves the grid down; the
        // two must stay in step.
        m_defaultRect = CRect(m, m, m + width - 2 * m, entryHeight + 2 * m);
        height += entryHeight + 3 * m;
    }
    if (!m_customText.IsEmpty()) {
        width = std::max(width, textWidth);
        // Starts one margin below the grid; DrawEntry puts the dividing line in that gap.
        m_customRect = CRect(m, height, width - m, height + m + entryHeight);
        height += entryHeight + 3 * m;
    }
    // Stay on the screen: open above the picker when there is no room below.
    CRect rc(point, CSize(width, height));
    int screenWidth = ::GetSystemMetrics(SM_CXSCREEN), screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
    // The left side is checked last, so a popup wider than the screen keeps its left part visible.
    if (rc.right > screenWidth) rc.OffsetRect(screenWidth - rc.right, 0);
    if (rc.left < 0) rc.OffsetRect(-rc.left, 0);
    if (rc.bottom > screenHeight) {
        CRect picker;
        m_picker->GetWindowRect(picker);
        // The popup starts at the picker's bottom, so it rises by both heights: from 521, with
        // heights 94 and 21, it moves to 406 and ends at 500, the picker's top.
        rc.OffsetRect(0, -(rc.Height() + picker.Height()));
    }
    MoveWindow(rc);
    m_windowRect = rc;
}

// In client coordinates. A text entry that is not shown, or no entry, gives an empty rectangle.
// With 8 columns, boxes of 18, a margin of 2 and no default entry, entry 10 is in row 1, column 2:
// top 20, left 38.
CRect CColorPickerPopup::EntryRect(int entry) const {
    if (entry == kDefaultEntry) return m_defaultRect;
    if (entry == kCustomEntry) return m_customRect;
    if (entry < 0 || entry >= kColorCount) return CRect();
    int top = (entry / m_columns) * m_boxSize + m_margin;
    if (!m_defaultRect.IsRectEmpty()) top += m_defaultRect.bottom - m_defaultRect.top + 2 * m_margin;
    int left = (entry % m_columns) * m_boxSize + m_margin;
    return CRect(left, top, left + m_boxSize, top + m_boxSize);
}

// An empty rectangle contains no point, so hidden text entries are never hit; the margins give
// kNoEntry.
int CColorPickerPopup::HitTest(CPoint point) const {
    if (m_customRect.PtInRect(point)) return kCustomEntry;
    if (m_defaultRect.PtInRect(point)) return kDefaultEntry;
    for (int i = 0; i < kColorCount; ++i)
        if (EntryRect(i).PtInRect(point)) return i;
    return kNoEntry;
}

// Repaints the old and the new entry and previews the colour to the picker. The custom entry
// previews the initial colour, as its own is known only after the colour dialog in End.
void CColorPickerPopup::Highlight(int entry) {
    InvalidateRect(EntryRect(m_highlighted));
    m_highlighted = entry;
    InvalidateRect(EntryRect(m_highlighted));
    if (entry == kDefaultEntry) m_currentColor = CLR_DEFAULT;
    else if (entry == kCustomEntry) m_currentColor = m_initialColor;
    else if (entry >= 0) m_currentColor = kPalette[entry].color;
    m_picker->SendMessage(WM_COLOR_CHANGED, m_currentColor, 0);
}

// Off all entries the last highlight stays, and a move within the same entry sends nothing.
void CColorPickerPopup::OnMouseMove(UINT, CPoint point) {
    int entry = HitTest(point);
    if (entry != kNoEntry && entry != m_highlighted) Highlight(entry);
}

// Under capture the point may lie outside the client area, so it is compared in screen
// coordinates. A release inside, even on a margin, takes the current colour, which is the initial
// one if nothing was highlighted.
void CColorPickerPopup::OnLButtonUp(UINT, CPoint point) {
    ClientToScreen(&point);
    End(m_windowRect.PtInRect(point) ? WM_COLOR_CHOSEN : WM_COLOR_CANCELLED);
}

void CColorPickerPopup::OnKeyDown(UINT nChar, UINT, UINT) {
    const bool hasDefault = !m_defaultText.IsEmpty(), hasCustom = !m_customText.IsEmpty();
    // lastRow is the first entry of the bottom row, (5 - 1) * 8 = 32 for 5 rows of 8; Up from the
    // custom entry lands there.
    const int last = kColorCount - 1, lastRow = (m_rows - 1) * m_columns;
    int e = m_highlighted, next = e;
    switch (nChar) {
        case VK_RETURN:
        case VK_SPACE:
            End(WM_COLOR_CHOSEN);
            return;
        case VK_ESCAPE:
            m_currentColor = m_initialColor;
            End(WM_COLOR_CANCELLED);
            return;
        // Left and Right follow the index order, so they run on from one row to the next, with the
        // default entry before the grid and the custom one after it.
        case VK_RIGHT:
            if (e == kNoEntry || e == kDefaultEntry) next = 0;
            else if (e >= 0 && e < last) next = e + 1;
            else if (e == last && hasCustom) next = kCustomEntry;
            break;
        case VK_LEFT:
            if (e == kNoEntry) next = 0;
            else if (e == kCustomEntry) next = last;
            else if (e > 0) next = e - 1;
            else if (e == 0 && hasDefault) next = kDefaultEntry;
            break;
        // From entry 35 of 40 in 8 columns, 35 + 8 = 43 is past the last, so Down goes to the
        // custom entry or, without one, stays.
        case VK_DOWN:
            if (e == kNoEntry || e == kDefaultEntry) next = 0;
            else if (e >= 0 && e + m_columns <= last) next = e + m_columns;
            else if (e >= 0 && hasCustom) next = kCustomEntry;
            break;
        case VK_UP:
            if (e == kNoEntry) next = 0;
            else if (e == kCustomEntry) next = lastRow;
            else if (e >= m_columns) next = e - m_columns;
            else if (e >= 0 && hasDefault) next = kDefaultEntry;
            break;
        default:
            Default();
            return;
    }
    if (next != e) Highlight(next);
}

// m_ending stops a second call while this one runs, since the colour dialog handles messages of
// its own before the window is gone.
void CColorPickerPopup::End(UINT message) {
    if (m_ending) return;
    m_ending = TRUE;
    ::ReleaseCapture();
    if (message == WM_COLOR_CANCELLED) {
        m_currentColor = m_initialColor;
    } else if (m_highlighted == kCustomEntry) {
        // Static, so the dialog's custom colours last from one popup to the next.
        static COLORREF custom[16];
        CHOOSECOLOR cc{};
        cc.lStructSize = sizeof cc;
        cc.hwndOwner = m_hWnd;
        cc.rgbResult = m_initialColor == CLR_DEFAULT ? RGB(0, 0, 0) : m_initialColor;
        cc.lpCustColors = custom;
        cc.Flags = CC_FULLOPEN | CC_ANYCOLOR | CC_RGBINIT;
        // Cancelling the dialog brings back the initial colour, but the picker still receives the
        // message passed in.
        m_currentColor = ::ChooseColor(&cc) ? cc.rgbResult : m_initialColor;
    }
    // Copied to locals because the members are gone after DestroyWindow.
    CColorPicker* picker = m_picker;
    COLORREF color = m_currentColor;
    DestroyWindow();  // deletes this object
    picker->SendMessage(message, color, 0);
}

// The empty-rectangle test lets OnPaint ask for both text entries whether or not they are shown.
void CColorPickerPopup::DrawEntry(CDC* dc, int entry) {
    CRect rc = EntryRect(entry);
    if (rc.IsRectEmpty()) return;
    bool isText = entry == kDefaultEntry || entry == kCustomEntry;
    COLORREF back = ::GetSysColor(COLOR_3DFACE);
    if (entry == m_chosen && entry != m_highlighted) back = ::GetSysColor(isText ? COLOR_3DLIGHT : COLOR_HIGHLIGHT);
    dc->FillSolidRect(rc, back);
    if (isText) {
        // A shadow line with a light one under it forms a groove, drawn in the margin above rc and
        // so outside the entry's own rectangle.
        if (entry == kCustomEntry) {
            CPen shadow(PS_SOLID, 1, ::GetSysColor(COLOR_3DSHADOW)), light(PS_SOLID, 1, ::GetSysColor(COLOR_3DHILIGHT));
            CPen* old = dc->SelectObject(&shadow);
            dc->MoveTo(rc.left + m_margin, rc.top - m_margin);
            dc->LineTo(rc.right - m_margin, rc.top - m_margin);
            dc->SelectObject(&light);
            dc->MoveTo(rc.left + m_margin, rc.top - m_margin + 1);
            dc->LineTo(rc.right - m_margin, rc.top - m_margin + 1);
            // The old pen goes back before the two local pens are destroyed.
            dc->SelectObject(old);
        } else {
            CRect frame = rc;
            frame.DeflateRect(2 * m_margin, 2 * m_margin);
            CBrush shadow(::GetSysColor(COLOR_3DSHADOW));
            dc->FrameRect(frame, &shadow);
        }
        CFont* old = dc->SelectObject(&m_font);
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(::GetSysColor(COLOR_BTNTEXT));
        dc->DrawText(entry == kDefaultEntry ? m_defaultText : m_customText, rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        dc->SelectObject(old);
    } else {
        CRect swatch = rc;
        // A box of 18 with a margin of 2 leaves a 12-pixel swatch, with the background visible
        // around it.
        swatch.DeflateRect(m_margin + 1, m_margin + 1);
        CBrush frame(::GetSysColor(COLOR_3DSHADOW));
        dc->FillSolidRect(swatch, kPalette[entry].color);
        dc->FrameRect(swatch, &frame);
    }
    // Drawn last, over the background; an entry both highlighted and chosen looks raised.
    if (entry == m_highlighted) dc->DrawEdge(rc, EDGE_RAISED, BF_RECT);
    else if (entry == m_chosen) dc->DrawEdge(rc, EDGE_SUNKEN, BF_RECT);
}

void CColorPickerPopup::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(client);
    dc.FillSolidRect(client, ::GetSysColor(COLOR_3DFACE));
    DrawEntry(&dc, kDefaultEntry);
    for (int i = 0; i < kColorCount; ++i) DrawEntry(&dc, i);
    DrawEntry(&dc, kCustomEntry);
    dc.DrawEdge(client, EDGE_RAISED, BF_RECT);
}
