// Update regions, WM_PAINT, window DCs, window regions, and composing a window
// with its children into one image (for the desktop and for grabs).
#include "internal.h"
#include "host.h"

#include <QPainter>

#include <cstdlib>
#include <cstdio>

using namespace user::detail;

namespace {
// The top-level window whose widget is being painted on this thread, if any.
thread_local HWND g_composing = nullptr;

// A window's pixels changed: its part of the top-level widget needs refreshing,
// unless that widget is painting them right now.
void PixelsChanged(HWND hwnd) {
    if (g_composing && TopLevelOf(hwnd) == g_composing) return;
    ScheduleRepaintWithin(hwnd);
}

// In the window's own coordinates, starting at 0,0 and covering its full rectangle: a rect of
// 10,20,110,70 gives an area 100 wide and 50 high.
QRegion ClientArea(Window* w) { return QRegion(0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top); }

void InvalidateTree(HWND hwnd, const QRegion& area, bool erase) {
    std::vector<std::pair<HWND, QRegion>> children;
    {
        // The children are only collected under the lock; the recursion works on handles and looks
        // each one up again, so no Window pointer outlives the lock.
        std::lock_guard<std::recursive_mutex> g(Lock());
        Window* w = Find(hwnd);
        if (!w) return;
        QRegion r = area.intersected(ClientArea(w));
        // Ends the descent for a child that lies outside the area.
        if (r.isEmpty()) return;
        w->update += r;
        // Only ever set here: a later call without erase does not cancel an erase already asked
        // for. BeginPaint clears it.
        if (erase) w->eraseNeeded = true;
        // Without WS_CLIPCHILDREN the parent paints under its children, so they are painted again too.
        if (!(w->style & WS_CLIPCHILDREN))
            for (HWND c : w->children)
                if (Window* cw = Find(c)) children.emplace_back(c, r.translated(-cw->rect.left, -cw->rect.top));
    }
    for (auto& [c, r] : children) InvalidateTree(c, r, erase);
}

// Draws the window as last painted, then its visible children over it, with the
// window's top-left corner at the painter's origin and nothing outside its rectangle.
// The caller holds the window lock.
void DrawTree(QPainter& p, Window* w) {
    const QRect area(0, 0, std::max(1, int(w->rect.right - w->rect.left)),
                     std::max(1, int(w->rect.bottom - w->rect.top)));
    // This clip stays on the painter after the return; the save and restore around each child's
    // call keep it from reaching the siblings.
    p.setClipRect(area, Qt::IntersectClip);
    std::vector<Window*> shown;
    QRegion uncovered(area);  // what no rectangular child hides
    // Walks the list backwards, and the children are drawn in that order, so the first child in
    // the list is drawn last and lies on top.
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
        Window* c = Find(*it);
        if (!c || !(c->style & WS_VISIBLE) || c->rect.right <= c->rect.left || c->rect.bottom <= c->rect.top) continue;
        shown.push_back(c);
        // A child with a window region may leave parts of its rectangle open, so the parent must
        // still be drawn beneath it.
        if (!c->hasRegion)
            uncovered -= QRect(c->rect.left, c->rect.top, c->rect.right - c->rect.left, c->rect.bottom - c->rect.top);
    }
    p.save();
    p.setClipRegion(uncovered, Qt::IntersectClip);
    // The surface can be smaller than the window; the part it does not reach becomes black instead
    // of keeping whatever the target held.
    if (!w->surface.rect().contains(area)) p.fillRect(area, Qt::black);
    p.drawImage(QPoint(0, 0), w->surface, area);
    p.restore();
    for (Window* c : shown) {
        // Shifts the origin to the child's corner, so the recursive call and the child's region
        // both work in the child's coordinates.
        p.save();
        p.translate(c->rect.left, c->rect.top);
        if (c->hasRegion) p.setClipRegion(c->region, Qt::IntersectClip);
        DrawTree(p, c);
        p.restore();
    }
}

QImage ComposeNoPaint(HWND hwnd) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    Window* w = Find(hwnd);
    if (!w) return QImage();
    const int width = std::max(1, int(w->rect.right - w->rect.left)),
              height = std::max(1, int(w->rect.bottom - w->rect.top));
    // A window without children is its own surface: shared, not copied.
    if (w->children.empty() && w->surface.width() == width && w->surface.height() == height) return w->surface;
    // A new QImage has undefined pixels; DrawTree has to cover the whole area, which is what its
    // black fill helps to ensure.
    QImage img(width, height, QImage::Format_RGB32);
    QPainter p(&img);
    DrawTree(p, w);
    return img;
}
}  // namespace

namespace user::detail {

void PaintPending(HWND hwnd, bool children) {
    bool paint = false;
    std::vector<HWND> kids;
    {
        std::lock_guard<std::recursive_mutex> g(Lock());
        Window* w = Find(hwnd);
        // A hidden window ends the walk here, so its children are not painted either.
        if (!w || !(w->style & WS_VISIBLE)) return;
        // Only the thread that owns the window sends it WM_PAINT. Windows of other threads and
        // those with redraw off keep their update region, but their children are still visited.
        if (w->threadId == CurrentThreadId() && !w->update.isEmpty() && !w->redrawOff) paint = true;
        // Copied because a paint handler may create or destroy windows; a handle that has died by
        // then is skipped by the lookup in its own call.
        if (children) kids = w->children;
    }
    if (paint) {
        // Sent with this function's lock released, since the handler runs arbitrary window code.
        // The parent paints before its children, which BeginPaint counts on when it copies the
        // parent's pixels.
        SendMessage(hwnd, WM_PAINT, 0, 0);
        std::lock_guard<std::recursive_mutex> g(Lock());
        // Looked up again, as the handler may have destroyed the window. Clearing here means that
        // a handler that never calls BeginPaint does not leave the window pending for ever.
        if (Window* w = Find(hwnd)) w->update = QRegion();
    }
    for (HWND c : kids) PaintPending(c, true);
}

QImage Compose(HWND hwnd) {
    PaintPending(hwnd, true);
    return ComposeNoPaint(hwnd);
}

void ComposeOnto(QPainter& p, HWND hwnd) {
    // What the windows paint now is drawn just below: their EndPaint asks for no
    // second refresh.
    const HWND outer = g_composing;
    // The previous value is put back afterwards, so a composition started from inside another one
    // does not end the outer one's suppression.
    g_composing = hwnd;
    PaintPending(hwnd, true);
    g_composing = outer;
    std::lock_guard<std::recursive_mutex> g(Lock());
    if (Window* w = Find(hwnd)) DrawTree(p, w);
}

}  // namespace user::detail

BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase) {
    if (!hwnd) {
        // A null window means every top-level window; each call below then has a real handle, so
        // this goes one level deep.
        for (HWND h : TopLevelWindows()) InvalidateRgn(h, region, erase);
        return TRUE;
    }
    QRegion area;
    {
        std::lock_guard<std::recursive_mutex> g(Lock());
        Window* w = FindOrFail(hwnd);
        if (!w) return FALSE;
        // The region is copied here, so the caller's handle is no longer needed once the lock is
        // released.
        area = region ? RegionOf(region) : ClientArea(w);
    }
    // This only records what is stale; the call after it asks for the repaint that will lead to
    // WM_PAINT.
    InvalidateTree(hwnd, area, erase != FALSE);
    ScheduleRepaintWithin(hwnd);
    return TRUE;
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    if (!hwnd) {
        for (HWND h : TopLevelWindows()) InvalidateRect(h, rect, erase);
        return TRUE;
    }
    QRegion area;
    {
        std::lock_guard<std::recursive_mutex> g(Lock());
        Window* w = FindOrFail(hwnd);
        if (!w) return FALSE;
        // The right and bottom of a RECT are exclusive, so plain differences give the size:
        // 10,10,30,20 is 20 wide and 10 high.
        area =
            rect ? QRegion(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top) : ClientArea(w);
    }
    InvalidateTree(hwnd, area, erase != FALSE);
    ScheduleRepaintWithin(hwnd);
    return TRUE;
}

BOOL ValidateRgn(HWND hwnd, HRGN region) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    Window* w = FindOrFail(hwnd);
    if (!w) return FALSE;
    // Only the update region shrinks. A pending erase stays set for the next BeginPaint, and
    // children keep their own update regions.
    if (region) w->update -= RegionOf(region);
    else w->update = QRegion();
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    Window* w = FindOrFail(hwnd);
    if (!w) return FALSE;
    if (rect) w->update -= QRegion(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    else w->update = QRegion();
    return TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
    if (!IsWindow(hwnd)) return FALSE;
    // Paints this window alone; children with pending updates wait for the scheduled repaint.
    PaintPending(hwnd, false);
    ScheduleRepaintWithin(hwnd);
    return TRUE;
}

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags) {
    if (!hwnd) return FALSE;
    if (flags & RDW_INVALIDATE) {
        // The region wins when both are given; with neither, the whole window is invalidated.
        if (region) InvalidateRgn(hwnd, region, (flags & RDW_ERASE) != 0);
        else InvalidateRect(hwnd, rect, (flags & RDW_ERASE) != 0);
        // InvalidateTree stops at a WS_CLIPCHILDREN window, so with this flag the children are
        // invalidated explicitly, each over its full area.
        if (flags & RDW_ALLCHILDREN) {
            std::vector<HWND> kids;
            {
                std::lock_guard<std::recursive_mutex> g(Lock());
                if (Window* w = Find(hwnd)) kids = w->children;
            }
            // RDW_UPDATENOW is removed so that the children are not painted one by one here; the
            // outer call paints after all the marking is done.
            for (HWND c : kids) RedrawWindow(c, nullptr, nullptr, flags & ~RDW_UPDATENOW);
        }
    }
    if (flags & RDW_VALIDATE) {
        if (region) ValidateRgn(hwnd, region);
        else ValidateRect(hwnd, rect);
    }
    // Comes after invalidating and validating, so it paints what is left. An immediate erase is
    // handled as a full paint, since erasing happens inside BeginPaint.
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) PaintPending(hwnd, (flags & RDW_NOCHILDREN) == 0);
    ScheduleRepaintWithin(hwnd);
    return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    Window* w = FindOrFail(hwnd);
    if (!w) return FALSE;
    QRect b = w->update.boundingRect();
    // QRect::right and bottom are inclusive, hence the + 1: an area from x 10 with width 20 has
    // right() 29 and yields 30.
    if (rect) *rect = b.isEmpty() ? RECT{0, 0, 0, 0} : RECT{b.left(), b.top(), b.right() + 1, b.bottom() + 1};
    return !w->update.isEmpty();
}

int GetUpdateRgn(HWND hwnd, HRGN region, BOOL) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    Window* w = FindOrFail(hwnd);
    RegionObj* r = GetRegion(region);
    if (!w || !r) return ERROR;
    // Replaces the contents of the caller's existing region; the window's update region is left as
    // it was.
    r->rgn = w->update;
    return r->rgn.isEmpty() ? NULLREGION : r->rgn.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
    if (!ps) return nullptr;
    QRegion area;
    bool erase;
    {
        std::lock_guard<std::recursive_mutex> g(Lock());
        Window* w = FindOrFail(hwnd);
        if (!w) return nullptr;
        area = w->update;
        erase = w->eraseNeeded;
        // The region is taken over and emptied before any drawing, so GetUpdateRect and
        // GetUpdateRgn no longer report this area while the handler paints.
        w->update = QRegion();
        w->eraseNeeded = false;
        // What lies under a child is the parent's painting, as on the desktop
        // where a child that does not paint a pixel shows its parent there.
        if ((w->style & WS_CHILD) && !area.isEmpty()) {
            if (Window* p = Find(w->parent)) {
                QPainter painter(&w->surface);
                // Only the stale area gets the parent's pixels; the rest of the child's surface
                // keeps what it painted earlier.
                painter.setClipRegion(area);
                // The source is offset by the child's position: for a child at 30,40 its pixel 0,0
                // comes from the parent's 30,40.
                painter.drawImage(QPoint(0, 0), p->surface,
                                  QRect(w->rect.left, w->rect.top, w->surface.width(), w->surface.height()));
            }
        }
    }
    HDC dc = NewWindowDC(hwnd, true, area);
    *ps = PAINTSTRUCT{};
    ps->hdc = dc;
    QRect b = area.boundingRect();
    ps->rcPaint = b.isEmpty() ? RECT{0, 0, 0, 0} : RECT{b.left(), b.top(), b.right() + 1, b.bottom() + 1};
    // Sent outside the lock and after hdc and rcPaint are filled in. A handler that returns 0 did
    // not erase, so fErase becomes TRUE and the painter has to do it.
    ps->fErase = erase ? (SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0) : FALSE;
    return dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
    if (ps && ps->hdc) FreeDC(ps->hdc);
    // Asks for a refresh of the top-level widget, except during ComposeOnto, which draws the new
    // pixels itself.
    PixelsChanged(hwnd);
    return TRUE;
}

HDC GetDC(HWND hwnd) {
    // A null window is let through to NewWindowDC; only a handle that is not a window fails.
    if (hwnd && !IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return NewWindowDC(hwnd, false, QRegion());
}

// Window and client coordinates share one origin here, so the same DC serves both.
HDC GetWindowDC(HWND hwnd) { return GetDC(hwnd); }

HDC GetDCEx(HWND hwnd, HRGN clip, DWORD) {
    HDC dc = GetDC(hwnd);
    if (dc && clip) SelectClipRgn(dc, clip);
    return dc;
}

int ReleaseDC(HWND hwnd, HDC dc) {
    if (!dc) return 0;
    FreeDC(dc);
    // A DC released without a window has nothing on the desktop to refresh.
    if (hwnd) PixelsChanged(hwnd);
    return 1;
}

HWND WindowFromDC(HDC dc) {
    DCObj* d = GetDC_(dc);
    return d ? d->hwnd : nullptr;
}

int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw) {
    QRegion r;
    bool has = region != nullptr;
    if (has) {
        // Checked before the window is touched, so a bad handle leaves the old shape in place. A
        // null region is valid and removes the shape.
        if (!GetRegion(region)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return 0;
        }
        r = RegionOf(region);
    }
    bool child;
    RECT old{};
    {
        std::lock_guard<std::recursive_mutex> g(Lock());
        Window* w = FindOrFail(hwnd);
        // Returning here leaves the region undeleted: the caller still owns it when the call
        // fails.
        if (!w) return 0;
        w->hasRegion = has;
        w->region = r;
        child = (w->style & WS_CHILD) != 0;
        old = w->rect;
    }
    // The window owns the region from now on.
    if (region) DeleteObject(region);
    if (child) {
        // The old rectangle is in the parent's coordinates. The parent has to repaint there,
        // because a smaller shape uncovers some of its pixels.
        if (redraw) InvalidateRect(GetParent(hwnd), &old, TRUE);
        ScheduleRepaint(hwnd);
    } else {
        SyncWidget(hwnd);
    }
    if (redraw) InvalidateRect(hwnd, nullptr, TRUE);
    return 1;
}

int GetWindowRgn(HWND hwnd, HRGN region) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    Window* w = FindOrFail(hwnd);
    RegionObj* r = GetRegion(region);
    // A window without a region is reported as ERROR, unlike one whose region is empty, which
    // gives NULLREGION.
    if (!w || !r || !w->hasRegion) return ERROR;
    r->rgn = w->region;
    return r->rgn.isEmpty() ? NULLREGION : r->rgn.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// No pixels are moved: the whole window is invalidated and paints itself at its new position, so
// the offsets and rectangles go unused.
BOOL ScrollWindow(HWND hwnd, int, int, const RECT*, const RECT*) { return InvalidateRect(hwnd, nullptr, TRUE); }

// ---- grabs ----

HBITMAP UserGrabWindow(HWND hwnd) {
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // Pending paints run first, so the grab shows the current state, not the last one painted.
    QImage img = Compose(hwnd);
    QRegion shape;
    bool shaped;
    {
        std::lock_guard<std::recursive_mutex> g(Lock());
        Window* w = Find(hwnd);
        shaped = w->hasRegion;
        shape = w->region;
    }
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = img.width();
    // A positive height makes the bitmap bottom-up, which is why the rows are written in reverse
    // below.
    bi.bmiHeader.biHeight = img.height();
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bmp) return nullptr;
    // Rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes 16.
    int stride = ((img.width() * 3) + 3) & ~3;
    auto* out = static_cast<uint8_t*>(bits);
    for (int y = 0; y < img.height(); ++y) {
        const auto* src = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
        // With a height of 10, image row 0 goes to bitmap row 9.
        uint8_t* row = out + size_t(img.height() - 1 - y) * stride;
        for (int x = 0; x < img.width(); ++x) {
            // Pixels outside the window's region come out black, as a 24-bit bitmap has no
            // transparency.
            uint32_t p = (shaped && !shape.contains(QPoint(x, y))) ? 0 : src[x];
            // Stored as blue, green, red: 0x112233 becomes the bytes 33, 22, 11.
            row[3 * x] = p & 0xff;
            row[3 * x + 1] = (p >> 8) & 0xff;
            row[3 * x + 2] = (p >> 16) & 0xff;
        }
    }
    GetBitmap(bmp)->pull();
    return bmp;
}

BOOL UserSaveBitmapFile(HBITMAP bitmap, const char* path) {
    BitmapObj* b = GetBitmap(bitmap);
    if (!b || !path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    b->pull();
    const QImage& img = b->image;
    int stride = ((img.width() * 3) + 3) & ~3;
    BITMAPFILEHEADER fh{};
    BITMAPINFOHEADER ih{};
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof fh + sizeof ih;
    // For an image 5 wide and 10 high the rows add 16 * 10 = 160 bytes to the two headers.
    fh.bfSize = fh.bfOffBits + DWORD(stride) * img.height();
    ih.biSize = sizeof ih;
    ih.biWidth = img.width();
    ih.biHeight = img.height();
    ih.biPlanes = 1;
    ih.biBitCount = 24;
    ih.biSizeImage = DWORD(stride) * img.height();
    FILE* f = fopen(path, "wb");
    if (!f) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    bool ok = fwrite(&fh, sizeof fh, 1, f) == 1 && fwrite(&ih, sizeof ih, 1, f) == 1;
    // Starts zeroed and only the first 3 * width bytes are rewritten, so the padding in the file
    // is always zero.
    std::vector<uint8_t> row(stride, 0);
    // Bottom row first, to match the positive height in the header; the first failed write ends
    // the loop.
    for (int y = img.height() - 1; ok && y >= 0; --y) {
        const auto* src = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            row[3 * x] = src[x] & 0xff;
            row[3 * x + 1] = (src[x] >> 8) & 0xff;
            row[3 * x + 2] = (src[x] >> 16) & 0xff;
        }
        ok = fwrite(row.data(), 1, row.size(), f) == row.size();
    }
    // fclose stands first so that the file is closed even after a failed write, and an error while
    // flushing the last buffer still counts as failure.
    ok = (fclose(f) == 0) && ok;
    if (!ok) SetLastError(ERROR_WRITE_FAULT);
    return ok;
}

BOOL UserGrabWindowToFile(HWND hwnd, const char* path) {
    HBITMAP b = UserGrabWindow(hwnd);
    if (!b) return FALSE;
    BOOL ok = UserSaveBitmapFile(b, path);
    // The grab belongs to this function, so it is deleted whether or not the save worked.
    DeleteObject(b);
    return ok;
}

COLORREF UserBitmapPixel(HBITMAP bitmap, int x, int y) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    COLORREF c = GetPixel(dc, x, y);
    // The bitmap must be out of the DC before the DC is deleted, so that the caller gets it back
    // unselected.
    SelectObject(dc, old);
    DeleteDC(dc);
    return c;
}

BOOL UserSaveGrabForPeople(HWND hwnd, const char* name) {
    const char* dir = getenv("LUMETRA_GRAB_DIR");
    // Without a directory or a name nothing is saved and the call still counts as a success, so
    // callers need not check whether grabs are wanted.
    if (!dir || !*dir || !name) return TRUE;
    return UserGrabWindowToFile(hwnd, (std::string(dir) + "/" + name).c_str());
}
