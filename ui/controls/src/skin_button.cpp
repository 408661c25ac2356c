// CSkinButton: an owner-drawn push button whose looks are cells of one bitmap strip.
#include "ui/skin_button.h"

#include "skin_face.h"

#include <algorithm>
#include <climits>
#include <limits>
#include <cstring>
#include <vector>

// Cuts a bitmap strip into five cells and paints the button from one of them. Loading fills the
// cells and shapes the window after cell 1, whose key-coloured pixels are left out. Mouse handlers
// keep m_hover and m_pressed up to date and invalidate the window; DrawItem then combines these
// flags with the item state and the latched look to choose a cell and caption colour. Mouse
// capture is held while the pointer hovers, so that its leaving is noticed. A bitmap must be
// loaded before anything is drawn.
BEGIN_MESSAGE_MAP(CSkinButton, CButton)
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_SETCURSOR()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

namespace {
// Strip cell shown for a look of SetState / SetDisabledCell.
int CellOfLook(int look) {
    // Cell 1 holds the shape, so looks 1 to 3 sit one cell further on; look 1, for example, is
    // cell 2. Unknown looks fall back to the normal cell 0.
    switch (look) {
        case 1:
            return 2;
        case 2:
            return 3;
        case 3:
            return 4;
        case 4:
            return 1;
        default:
            return 0;
    }
}
// Index into the caption colours (cells 0, 2, 3, 4); the shape cell uses the last.
int ColorOfCell(int cell) {
    switch (cell) {
        case 2:
            return 1;
        case 3:
            return 2;
        case 0:
            return 0;
        default:
            return 3;
    }
}

constexpr LONG kLongMax = std::numeric_limits<LONG>::max();

// Rectangles gathered for the region, flushed into it every kFlushCount.
class RegionBuilder {
public:
    static constexpr size_t kBlock = 100;
    // Large shapes are built in parts: 4500 rectangles make two full batches of 2000, and Finish
    // adds the last 500.
    static constexpr size_t kFlushCount = 2000;

    void Add(LONG left, LONG top, LONG right, LONG bottom) {
        if (rects_.size() == rects_.capacity()) rects_.reserve(rects_.capacity() + kBlock);
        rects_.push_back(RECT{left, top, right, bottom});
        bounds_.left = std::min(bounds_.left, left);
        bounds_.top = std::min(bounds_.top, top);
        bounds_.right = std::max(bounds_.right, right);
        bounds_.bottom = std::max(bounds_.bottom, bottom);
        // Equality is enough because each call adds exactly one rectangle.
        if (rects_.size() == kFlushCount) Flush();
    }
    // Combines what is left and hands the region over; NULL when no pixel was kept.
    HRGN Finish() {
        Flush();
        HRGN out = result_;
        // Ownership passes to the caller; clearing the member keeps the destructor from deleting
        // the region.
        result_ = nullptr;
        return out;
    }
    ~RegionBuilder() {
        if (result_) DeleteObject(result_);
    }

private:
    // Lays out the batch as ExtCreateRegion expects it, a header followed directly by the
    // rectangles, then merges the result. The first part becomes the region itself; later ones are
    // ORed in and deleted, as CombineRgn copies what it needs.
    void Flush() {
        if (rects_.empty()) return;
        std::vector<BYTE> block(sizeof(RGNDATAHEADER) + rects_.size() * sizeof(RECT));
        RGNDATAHEADER header{};
        header.dwSize = sizeof(RGNDATAHEADER);
        header.iType = RDH_RECTANGLES;
        header.nCount = static_cast<DWORD>(rects_.size());
        header.nRgnSize = 0;
        header.rcBound = bounds_;
        std::memcpy(block.data(), &header, sizeof header);
        std::memcpy(block.data() + sizeof header, rects_.data(), rects_.size() * sizeof(RECT));
        HRGN part =
            ExtCreateRegion(nullptr, static_cast<DWORD>(block.size()), reinterpret_cast<const RGNDATA*>(block.data()));
        if (part) {
            if (!result_) {
                result_ = part;
            } else {
                CombineRgn(result_, result_, part, RGN_OR);
                DeleteObject(part);
            }
        }
        rects_.clear();
        // The bounds describe one batch, so they start over with the next.
        bounds_ = RECT{kLongMax, kLongMax, 0, 0};
    }

    std::vector<RECT> rects_ = [] {
        std::vector<RECT> v;
        v.reserve(kBlock);
        return v;
    }();
    // An inverted start: the first rectangle replaces all four sides through min and max. This
    // relies on coordinates not being negative.
    RECT bounds_{kLongMax, kLongMax, 0, 0};
    HRGN result_ = nullptr;
};
}  // namespace

CSkinButton::CSkinButton() = default;

CSkinButton::~CSkinButton() { DeleteCells(); }

void CSkinButton::DeleteCells() {
    for (CBitmap& cell : m_cells) cell.DeleteObject();
}

// Returns a region of the pixels outside the key colour range, owned by the caller, or NULL when
// the bitmap cannot be read or no pixel is kept. The tolerance widens the range upwards only,
// channel by channel: a key value of 250 with tolerance 10 covers 250 to 255.
HRGN CSkinButton::CreateRegionFromBitmap(HBITMAP bitmap, COLORREF key, COLORREF tolerance) {
    BITMAP info{};
    if (!bitmap || !GetObject(bitmap, sizeof info, &info) || info.bmWidth <= 0 || info.bmHeight <= 0) return nullptr;
    const int width = info.bmWidth, height = info.bmHeight;

    // Copying into a 32-bit section gives one known pixel layout whatever format the source bitmap
    // has.
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = height;  // bottom-up
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dib || !bits) return nullptr;
    HDC src = CreateCompatibleDC(nullptr);
    HDC dst = CreateCompatibleDC(nullptr);
    HGDIOBJ oldSrc = SelectObject(src, bitmap);
    HGDIOBJ oldDst = SelectObject(dst, dib);
    BitBlt(dst, 0, 0, width, height, src, 0, 0, SRCCOPY);
    // Both bitmaps leave their DCs before these are deleted, since a selected bitmap cannot be
    // freed or used in another DC.
    SelectObject(src, oldSrc);
    SelectObject(dst, oldDst);
    DeleteDC(src);
    DeleteDC(dst);
    // GDI may queue drawing calls; the copy has to be finished before the memory is read directly.
    GdiFlush();

    auto high = [](int v, int t) { return std::min(255, v + t); };
    const int lr = GetRValue(key), lg = GetGValue(key), lb = GetBValue(key);
    const int hr = high(lr, GetRValue(tolerance)), hg = high(lg, GetGValue(tolerance)),
              hb = high(lb, GetBValue(tolerance));
    const size_t stride = (static_cast<size_t>(width) * 4 + 3) & ~size_t{3};
    const BYTE* pixels = static_cast<const BYTE*>(bits);

    RegionBuilder builder;
    for (int y = 0; y < height; ++y) {
        // Rows are stored from the bottom up: in a bitmap 10 high, y = 0 is found in stored row 9.
        const BYTE* row = pixels + static_cast<size_t>(height - 1 - y) * stride;
        int x = 0;
        while (x < width) {
            auto transparent = [&](int px) {
                // A 32-bit BI_RGB pixel is stored as blue, green, red and an unused byte.
                int b = row[px * 4], g = row[px * 4 + 1], r = row[px * 4 + 2];
                return r >= lr && r <= hr && g >= lg && g <= hg && b >= lb && b <= hb;
            };
            while (x < width && transparent(x)) ++x;
            int start = x;
            while (x < width && !transparent(x)) ++x;
            // One rectangle per run of kept pixels, one row high, with right and bottom exclusive:
            // pixels 3 to 6 of row y give {3, y, 7, y + 1}. A row ending in transparent pixels
            // leaves an empty run, which is skipped.
            if (x > start) builder.Add(start, y, x, y + 1);
        }
    }
    // Not earlier, because the scan reads straight from the section's memory.
    DeleteObject(dib);
    return builder.Finish();
}

BOOL CSkinButton::LoadBitmaps(UINT bitmapId, int cellWidth, int cellHeight, BOOL firstCellOnly) {
    HINSTANCE module = AfxFindResourceHandle(MAKEINTRESOURCE(bitmapId), RT_BITMAP);
    return LoadBitmapsFromModule(module, bitmapId, cellWidth, cellHeight, firstCellOnly);
}

BOOL CSkinButton::LoadBitmapsFromModule(HINSTANCE module, UINT bitmapId, int cellWidth, int cellHeight,
                                        BOOL firstCellOnly) {
    HBITMAP strip = ::LoadBitmap(module, MAKEINTRESOURCE(bitmapId));
    if (!strip) {
        // The earlier cells are still held, but this flag makes DrawItem paint nothing.
        m_loaded = 0;
        return FALSE;
    }
    BOOL ok = CutStrip(strip, cellWidth, cellHeight, firstCellOnly);
    ::DeleteObject(strip);
    return ok;
}

// Copies the cells out of the strip, which stays the caller's to delete. Cells lie side by side,
// so with a width of 80 cell 3 starts at x = 240.
BOOL CSkinButton::CutStrip(HBITMAP strip, int cellWidth, int cellHeight, BOOL firstCellOnly) {
    // A reload replaces the cells; the old ones are freed, not left behind.
    DeleteCells();
    m_cellWidth = cellWidth;
    m_cellHeight = cellHeight;
    HDC screen = ::GetDC(nullptr);
    HDC src = CreateCompatibleDC(screen);
    HDC dst = CreateCompatibleDC(screen);
    HGDIOBJ oldSrc = SelectObject(src, strip);
    for (int i = 0; i < 5; ++i) {
        // Made for the screen DC, not for dst: a fresh memory DC holds a monochrome bitmap, and
        // one compatible with it would have no colours.
        m_cells[i].Attach(CreateCompatibleBitmap(screen, cellWidth, cellHeight));
        if (i > 0 && firstCellOnly) continue;
        HGDIOBJ oldDst = SelectObject(dst, m_cells[i].m_hObject);
        BitBlt(dst, 0, 0, cellWidth, cellHeight, src, i * cellWidth, 0, SRCCOPY);
        SelectObject(dst, oldDst);
    }
    SelectObject(src, oldSrc);
    DeleteDC(src);
    DeleteDC(dst);
    ::ReleaseDC(nullptr, screen);

    m_loaded = 1;
    // A tolerance of 0 cuts away just the pixels that match m_keyColor exactly.
    HRGN region = CreateRegionFromBitmap(static_cast<HBITMAP>(m_cells[1].m_hObject), m_keyColor, 0);
    if (region) {
        // The window owns the region from here on.
        if (!m_hWnd || !::SetWindowRgn(m_hWnd, region, TRUE)) DeleteObject(region);
    }
    return TRUE;
}

// Does nothing for a null text or before the window exists. The tool is added once under id 1, and
// later calls change its text through the same id.
void CSkinButton::SetToolTipText(CString* text, BOOL activate) {
    if (!text) return;
    EnsureToolTip();
    if (!m_toolTip.m_hWnd) return;
    if (m_toolTip.GetToolCount() == 0) {
        CRect client;
        GetClientRect(&client);
        m_toolTip.AddTool(this, *text, &client, 1);
    }
    m_toolTip.UpdateTipText(*text, this, 1);
    m_toolTip.Activate(activate);
}

void CSkinButton::SetToolTipTextId(UINT stringId, BOOL activate) {
    CString text;
    text.LoadString(stringId);
    // A missing or empty string leaves the present tip as it is.
    if (text.IsEmpty()) return;
    SetToolTipText(&text, activate);
}

// Can be called repeatedly: it creates the tip once, when there is a window, and leaves it
// inactive until SetToolTipText turns it on.
void CSkinButton::EnsureToolTip() {
    if (m_toolTip.m_hWnd || !m_hWnd) return;
    if (m_toolTip.Create(this)) m_toolTip.Activate(FALSE);
}

void CSkinButton::SetState(int look) {
    m_latchedLook = look;
    Refresh();
}

void CSkinButton::Refresh() {
    m_hover = 0;
    if (m_hWnd) Invalidate();
}

// Face, height and weight are kept beside the font because DrawCaption builds smaller versions
// from them.
void CSkinButton::SetCaptionFont(LPCSTR face, int height, int weight) {
    m_captionFace = face;
    m_captionHeight = height;
    m_captionWeight = weight;
    m_captionFont.DeleteObject();
    m_captionFont.CreateFont(-height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DRAFT_QUALITY, DEFAULT_PITCH, face);
}

void CSkinButton::SetBitmapOrigin(int x, int y) {
    m_originX = x;
    m_originY = y;
    if (m_hWnd) Invalidate();
}

void CSkinButton::PreSubclassWindow() {
    // Owner drawing makes the system send draw requests, which arrive in DrawItem, instead of
    // painting a standard button.
    SendMessage(BM_SETSTYLE, GetButtonStyle() | BS_OWNERDRAW, TRUE);
    CButton::PreSubclassWindow();
    // The system hand cursor is shared: it is not ours to destroy.
    m_handCursor = ::LoadCursor(nullptr, IDC_HAND);
    // A font chosen before the window was attached is kept.
    if (!m_captionFont.m_hObject) SetCaptionFont(ui_controls::SkinFaceName(), 20, 500);
}

BOOL CSkinButton::PreTranslateMessage(MSG* pMsg) {
    EnsureToolTip();
    // The tip control sees no mouse messages of the button by itself; relaying them here lets it
    // time its appearance.
    if (m_toolTip.m_hWnd) m_toolTip.RelayEvent(pMsg);
    return CButton::PreTranslateMessage(pMsg);
}

// States are tried in order: disabled, pressed, hovered, then the latched look. Nothing is drawn
// until a strip has been loaded.
void CSkinButton::DrawItem(LPDRAWITEMSTRUCT dis) {
    if (!m_loaded || !dis) return;
    int cell;
    int srcX = 0, srcY = 0, dstX = m_originX, dstY = m_originY;
    // Pushed by the pointer or by the Space key: the button says so in the item state.
    const bool pressed = (dis->itemState & ODS_SELECTED) || (m_hover && m_pressed);
    if (dis->itemState & ODS_DISABLED) {
        cell = CellOfLook(m_disabledLook);
        // The origin changes its meaning here. With (4, 2) an enabled button draws its cell at (4,
        // 2), while a disabled one draws from point (4, 2) of the cell to the corner.
        srcX = m_originX, srcY = m_originY, dstX = 0, dstY = 0;
        m_hover = 0;
    } else if (pressed) {
        // With look 1 latched a press keeps showing cell 2; otherwise it shows cell 3.
        cell = m_latchedLook == 1 ? 2 : 3;
    } else if (m_hover) {
        cell = m_latchedLook == 2 ? 3 : 2;
    } else {
        // Look 4 would pick the shape cell, so anything above 3 is shown as normal.
        cell = CellOfLook(m_latchedLook <= 3 ? m_latchedLook : 0);
    }
    // A disabled button takes the last colour whichever cell its look selects.
    COLORREF color = m_captionColor[(dis->itemState & ODS_DISABLED) ? 3 : ColorOfCell(cell)];

    HDC dc = dis->hDC;
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, m_cells[cell].m_hObject);
    BitBlt(dc, dstX, dstY, m_cellWidth, m_cellHeight, mem, srcX, srcY, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);

    if (m_showCaption) DrawCaption(dc, color);
}

void CSkinButton::DrawCaption(HDC dc, COLORREF color) {
    int saved = SaveDC(dc);
    ::SetBkMode(dc, TRANSPARENT);
    char text[256] = {};
    GetWindowText(text, 256);
    if (m_captionFont.m_hObject) SelectObject(dc, m_captionFont.m_hObject);
    // A caption wider than its cell is drawn in a smaller font, down to a size that
    // still reads. At that size it may use the cell's margins too; what is still too
    // wide is cut short with an ellipsis rather than made unreadable.
    RECT r{0, 0, m_cellWidth, m_cellHeight};
    UINT format = DT_SINGLELINE | DT_VCENTER | DT_CENTER;
    CFont smaller;
    m_drawnCaptionHeight = m_captionHeight;
    SIZE extent{};
    // Leaves two pixels free on each side.
    const int room = m_cellWidth - 4;
    if (m_captionHeight > kMinCaptionHeight && room > 0 && ::GetTextExtentPoint32(dc, text, lstrlen(text), &extent) &&
        extent.cx > room) {
        // Width grows roughly with height, so the search starts near its end: height 20, room 96
        // and a text 120 wide give 16. Real fonts do not scale exactly, so the loop measures and
        // steps down as needed.
        int height = std::max(kMinCaptionHeight, m_captionHeight * room / extent.cx);
        const HGDIOBJ full = ::GetCurrentObject(dc, OBJ_FONT);
        for (;; --height) {
            // A font is let go only once it is no longer selected.
            ::SelectObject(dc, full);
            smaller.DeleteObject();
            smaller.CreateFont(-height, 0, 0, 0, m_captionWeight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                               OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DRAFT_QUALITY, DEFAULT_PITCH, m_captionFace);
            SelectObject(dc, smaller.m_hObject);
            // A failed measurement counts as width 0, which ends the search at this size.
            if (!::GetTextExtentPoint32(dc, text, lstrlen(text), &extent)) extent.cx = 0;
            if (extent.cx <= room || height <= kMinCaptionHeight) break;
        }
        m_drawnCaptionHeight = height;
        // In a cell 100 wide, a text of 98 at the smallest size is still drawn whole; one of 101
        // is fitted between x = 2 and x = 98 with an ellipsis.
        if (extent.cx > m_cellWidth) {
            r = RECT{2, 0, m_cellWidth - 2, m_cellHeight};
            format |= DT_END_ELLIPSIS;
        }
    }
    ::SetTextColor(dc, color);
    ::DrawText(dc, text, -1, &r, format);
    // Also puts the DC's former font back, so that the smaller font is no longer selected when it
    // is destroyed on return.
    RestoreDC(dc, saved);
}

void CSkinButton::OnMouseMove(UINT flags, CPoint point) {
    CButton::OnMouseMove(flags, point);
    // Read after the base class has run, as its handling may change the capture.
    const bool captured = ::GetCapture() == m_hWnd;
    // A drag that started elsewhere does not light the button; its own press held
    // outside and brought back does.
    if ((flags & MK_LBUTTON) && !m_hover && !captured) return;
    if (!captured) {
        if (!GetParent() && !::GetWindow(m_hWnd, GW_OWNER)) return;
        m_hover = 1;
        // With the capture, moves outside the button still arrive here, and that is how the end of
        // hovering is detected.
        SetCapture();
        if (flags & MK_LBUTTON) m_pressed = 1;
        Invalidate();
        return;
    }
    POINT screen = point;
    ClientToScreen(&screen);
    // Asking for the window under the pointer also takes account of overlapping windows and the
    // shaped outline, which a test against the client rectangle would miss.
    if (::WindowFromPoint(screen) != m_hWnd) {
        if (m_hover) {
            m_hover = 0;
            m_pressed = 0;
            Invalidate();
        }
        // During a press the capture is kept, so that the release, or a return to the button, is
        // still seen.
        if (!(flags & MK_LBUTTON)) ::ReleaseCapture();
    } else if (!m_hover) {
        m_hover = 1;
        m_pressed = (flags & MK_LBUTTON) ? 1 : 0;
        Invalidate();
    }
}

void CSkinButton::OnLButtonDown(UINT flags, CPoint point) {
    // Set before the base call so that a repaint it triggers already shows the pressed cell.
    m_pressed = 1;
    CButton::OnLButtonDown(flags, point);
}

void CSkinButton::OnLButtonUp(UINT flags, CPoint point) {
    m_pressed = 0;
    CButton::OnLButtonUp(flags, point);
    // Drops the highlight as well; a further mouse move over the button lights it again.
    Refresh();
}

BOOL CSkinButton::OnSetCursor(CWnd* pWnd, UINT hitTest, UINT message) {
    if (m_handCursor) {
        ::SetCursor(m_handCursor);
        return TRUE;
    }
    return CButton::OnSetCursor(pWnd, hitTest, message);
}

// Reporting the background as erased avoids a flash of plain colour before DrawItem paints.
BOOL CSkinButton::OnEraseBkgnd(CDC*) { return TRUE; }
