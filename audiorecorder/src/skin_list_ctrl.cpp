/*
 * Paints a list's column header from a bitmap strip and prepares the list and a button while their
 * windows are being subclassed. The list's PreSubclassWindow connects the two controls: it
 * attaches the header object to the existing header window, gives it its parent, then its bitmap
 * and sort column. From there mouse messages change the hot column and invalidate the header, and
 * OnPaint lays the background and calls DrawItem for the text and arrow of each column.
 */
#include "skin_list_ctrl.h"

#include "recorder_resource.h"

// --- CSkinHeaderCtrl ------------------------------------------------------------

BEGIN_MESSAGE_MAP(CSkinHeaderCtrl, CHeaderCtrl)
ON_WM_CREATE()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

namespace {
// Where the strip keeps each part (x positions), normal and hot.
constexpr int kEdge = 5;
// Index 0 is the normal look, 1 the hot one. The normal look uses strip columns 0 to 4 for the
// left edge, 5 for the fill and 6 to 10 for the right edge; the hot look repeats this 11 pixels
// further on.
constexpr int kFillX[2] = {5, 16};
constexpr int kLeftX[2] = {0, 11};
constexpr int kRightX[2] = {6, 17};
}  // namespace

CSkinHeaderCtrl::~CSkinHeaderCtrl() { strip.bitmap.DeleteObject(); }

void CSkinHeaderCtrl::SetBitmap(UINT id) {
    strip.bitmap.DeleteObject();
    // Stays FALSE when the load fails, and OnPaint then draws nothing.
    strip.loaded = FALSE;
    if (strip.bitmap.LoadBitmap(id)) {
        BITMAP info = {};
        strip.bitmap.GetBitmap(&info);
        strip.width = info.bmWidth;
        strip.height = info.bmHeight;
        strip.loaded = TRUE;
    }
    if (m_hWnd) Invalidate();
}

int CSkinHeaderCtrl::SetSortColumn(int column, BOOL ascending) {
    const int previous = sortColumn;
    sortColumn = column;
    sortAscending = ascending;
    HDITEM item = {};
    item.mask = HDI_FORMAT | HDI_BITMAP;
    if (m_hWnd && GetItem(column, &item) && !item.hbm) {
        item.mask = HDI_FORMAT;
        item.fmt |= HDF_OWNERDRAW;
        SetItem(column, &item);
        Invalidate();
    }
    return previous;
}

void CSkinHeaderCtrl::FitToParent() {
    if (!parent || !m_hWnd) return;
    CRect client, own;
    parent->GetClientRect(&client);
    GetWindowRect(&own);
    SetWindowPos(nullptr, 0, 0, client.Width(), own.Height(), SWP_NOMOVE | SWP_NOZORDER);
}

int CSkinHeaderCtrl::OnCreate(LPCREATESTRUCT create) {
    if (CHeaderCtrl::OnCreate(create) == -1) return -1;
    parent = GetOwner();
    backgroundColour = ::GetSysColor(COLOR_BTNFACE);
    FitToParent();
    return 0;
}

BOOL CSkinHeaderCtrl::OnEraseBkgnd(CDC*) { return TRUE; }

LRESULT CSkinHeaderCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_MOUSELEAVE) {
        OnMouseLeave();
        return 0;
    }
    const LRESULT result = CHeaderCtrl::WindowProc(message, wParam, lParam);
    // The base class has applied the new size by now. The whole picture is laid out from the
    // client size, so all of it is repainted.
    if (message == WM_WINDOWPOSCHANGED) Invalidate(FALSE);
    return result;
}

void CSkinHeaderCtrl::OnPaint() {
    // Constructed before the check below because it validates the update region; without it
    // Windows would keep sending WM_PAINT.
    CPaintDC dc(this);
    if (!strip.loaded) return;
    CRect client;
    GetClientRect(&client);
    if (client.Height() > strip.height) dc.FillSolidRect(&client, backgroundColour);
    CDC memory;
    memory.CreateCompatibleDC(&dc);
    CBitmap* old = memory.SelectObject(&strip.bitmap);
    // The strip stands on the bottom edge: a 24 pixel header and a 20 pixel strip give 4, and the
    // rows above keep the background colour.
    const int top = client.bottom - strip.height;
    for (int x = 0; x < client.Width(); ++x) dc.BitBlt(x, top, 1, strip.height, &memory, kFillX[0], 0, SRCCOPY);
    CFont* font = GetFont();
    for (int i = 0; i < GetItemCount(); ++i) {
        CRect r;
        GetItemRect(i, &r);
        const int look = tracking && i == hotColumn ? 1 : 0;
        for (int x = r.left; x < r.right; ++x) dc.BitBlt(x, top, 1, strip.height, &memory, kFillX[look], 0, SRCCOPY);
        dc.BitBlt(r.left, top, kEdge, strip.height, &memory, kLeftX[look], 0, SRCCOPY);
        dc.BitBlt(r.right - kEdge, top, kEdge, strip.height, &memory, kRightX[look], 0, SRCCOPY);
        CFont* oldFont = font ? dc.SelectObject(font) : nullptr;
        DRAWITEMSTRUCT draw = {};
        draw.CtlType = 100;
        draw.itemID = static_cast<UINT>(i);
        draw.itemAction = ODA_DRAWENTIRE;
        draw.hwndItem = m_hWnd;
        draw.hDC = dc.m_hDC;
        draw.rcItem = r;
        DrawItem(&draw);
        if (oldFont) dc.SelectObject(oldFont);
    }
    memory.SelectObject(old);
}

void CSkinHeaderCtrl::DrawItem(LPDRAWITEMSTRUCT draw) {
    CDC* dc = CDC::FromHandle(draw->hDC);
    const CRect item(draw->rcItem);
    const int saved = dc->SaveDC();
    dc->IntersectClipRect(&item);
    dc->SetBkMode(TRANSPARENT);
    char text[256] = {};
    HDITEM info = {};
    info.mask = HDI_TEXT | HDI_FORMAT;
    info.pszText = text;
    info.cchTextMax = sizeof(text) - 1;
    GetItem(static_cast<int>(draw->itemID), &info);
    UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOCLIP | DT_NOPREFIX | DT_END_ELLIPSIS;
    if (info.fmt & HDF_CENTER) format |= DT_CENTER;
    else if (info.fmt & HDF_RIGHT) format |= DT_RIGHT;
    const bool sorted = static_cast<int>(draw->itemID) == sortColumn;
    CRect textRect = item;
    textRect.DeflateRect(margin, 0);
    // With a margin of 6, a sorted column's text ends 24 pixels before the right edge, clear of
    // the arrow. At a width of 30 nothing is left (30 - 12 - 18 = 0) and the text is skipped.
    if (sorted) textRect.right -= 3 * margin;
    if (!textRect.IsRectEmpty()) dc->DrawText(text, -1, &textRect, format);
    if (sorted) {
        // A small arrow of single pixels, 8 to 16 pixels left of the right edge.
        const int cx = item.right - 12, cy = item.top + item.Height() / 2;
        for (int row = 0; row < 4; ++row) {
            // Row n is 2n + 1 pixels wide. Ascending runs down from cy - 2, so the point is on
            // top; descending runs up from cy + 1, so it is at the foot.
            const int y = sortAscending ? cy - 2 + row : cy + 1 - row;
            for (int x = cx - row; x <= cx + row; ++x) dc->SetPixel(x, y, RGB(0, 0, 0));
        }
    }
    dc->RestoreDC(saved);
}

void CSkinHeaderCtrl::OnMouseMove(UINT flags, CPoint point) {
    CHeaderCtrl::OnMouseMove(flags, point);
    // A left button already held when the pointer arrives belongs to a drag begun elsewhere, so no
    // column lights up.
    if ((flags & MK_LBUTTON) && !tracking) return;
    hotColumn = -1;
    for (int i = 0; i < GetItemCount(); ++i) {
        CRect r;
        GetItemRect(i, &r);
        if (r.PtInRect(point)) hotColumn = i;
    }
    if (::GetCapture() != m_hWnd && ::GetActiveWindow() && parent) {
        // One TME_LEAVE request yields one WM_MOUSELEAVE, so it is made once per visit;
        // OnMouseLeave clears the flag for the next.
        if (!tracking) {
            TRACKMOUSEEVENT track = {sizeof(track), TME_LEAVE, m_hWnd, 0};
            ::TrackMouseEvent(&track);
        }
        tracking = 1;
        if (hotColumn != lastHotColumn) Invalidate();
    }
    lastHotColumn = hotColumn;
}

// The pointer went onto the list or elsewhere: no column stays hot.
void CSkinHeaderCtrl::OnMouseLeave() {
    if (tracking) {
        tracking = 0;
        hotColumn = lastHotColumn = -1;
        Invalidate();
    }
}

// --- CSkinListCtrl --------------------------------------------------------------

CSkinListCtrl::~CSkinListCtrl() {
    images.DeleteImageList();
    images.Detach();
}

void CSkinListCtrl::PreSubclassWindow() {
    if (CHeaderCtrl* h = GetHeaderCtrl()) {
        header.SubclassWindow(h->m_hWnd);
        // Must precede FitToParent, which returns at once without a parent. OnCreate cannot set it
        // here, since the window already exists.
        header.parent = this;
        header.FitToParent();
        header.SetBitmap(IDB_HEADER);
        header.SetBackgroundColour(RGB(210, 210, 210));
        header.SetSortColumn(0, FALSE);
    }
    images.Create(16, 16, ILC_COLOR32, 1, 1);
    SetImageList(&images, LVSIL_SMALL);
    images.Add(LoadRecorderIcon(IDI_RECORDED_FILE));
    SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_FLATSB);
    CListCtrl::PreSubclassWindow();
}

HICON LoadRecorderIcon(UINT id) {
    if (HICON icon = ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(id))) return icon;
    return ::LoadIcon(::GetModuleHandle(nullptr), MAKEINTRESOURCE(id));
}

// --- CRecorderSkinButton --------------------------------------------------------

void CRecorderSkinButton::PreSubclassWindow() {
    // A caption font chosen before subclassing is kept.
    if (!HasCaptionFont()) SetCaptionFont("Arial", 20, 500);
    CSkinButton::PreSubclassWindow();
}
