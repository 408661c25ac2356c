// Device contexts: their kinds, selected objects, drawing state and clipping.
#include "internal.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <unordered_set>

using namespace user::detail;

namespace {
// Guards the set behind Dcs(). The mutex is not recursive, so code that holds it must not call
// GetDC_, which locks it again. It is allocated once and never freed, so it stays usable during
// static destruction.
std::mutex& DcLock() {
    static auto* m = new std::mutex;
    return *m;
}
// An HDC is the address of its DCObj, and membership in this set is what tells a live handle from
// a stale one. Hold DcLock() while touching it.
std::unordered_set<DCObj*>& Dcs() {
    static auto* s = new std::unordered_set<DCObj*>;
    return *s;
}

// The 1x1 bitmap a memory DC holds until another is selected. It is shared by many DCs, so the
// stock flag matters: SelectObject skips the one-DC-at-a-time check for it. The image is 32-bit
// even though the bitmap reports one bit per pixel.
HBITMAP DefaultBitmap() {
    static HBITMAP b = [] {
        auto* o = new BitmapObj;
        o->image = QImage(1, 1, QImage::Format_RGB32);
        o->image.fill(0xffffffffu);
        o->mono = true;
        o->bitsPixel = 1;
        o->stock = true;
        return static_cast<HBITMAP>(AddObject(o));
    }();
    return b;
}

// The one-pixel image that Target hands out for a ScreenDC. Done paints it black again, so nothing
// drawn there lasts.
QImage& ScreenImage() {
    static QImage* img = [] {
        auto* i = new QImage(1, 1, QImage::Format_RGB32);
        i->fill(0xff000000u);
        return i;
    }();
    return *img;
}

// Only a memory DC starts with a bitmap; for the other kinds Target finds the pixels without one.
// The DC enters the set last, after its stock objects are in place.
HDC NewDC(DCObj::Kind kind, HWND hwnd) {
    auto* d = new DCObj;
    d->kind = kind;
    d->hwnd = hwnd;
    d->s.pen = static_cast<HPEN>(GetStockObject(BLACK_PEN));
    d->s.brush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    d->s.font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    d->s.bitmap = kind == DCObj::MemoryDC ? DefaultBitmap() : nullptr;
    d->s.palette = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    std::lock_guard<std::mutex> g(DcLock());
    Dcs().insert(d);
    return reinterpret_cast<HDC>(d);
}

int RegionKind(const QRegion& r) {
    return r.isEmpty() ? NULLREGION : r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// The shift from logical to device coordinates; there is no scaling. With viewport x 10 and window
// origin x 4 the offset is 6, so logical 5 lands on device 11.
QPoint Offset(DCObj* d) { return QPoint(d->s.viewport.x - d->s.windowOrg.x, d->s.viewport.y - d->s.windowOrg.y); }
}  // namespace

namespace user::detail {

// The handle is only compared with the set and not dereferenced, so a stale or random value yields
// null. The lock covers the lookup alone, not later use of the returned pointer.
DCObj* GetDC_(HDC dc) {
    if (!dc) return nullptr;
    std::lock_guard<std::mutex> g(DcLock());
    auto* d = reinterpret_cast<DCObj*>(dc);
    return Dcs().count(d) ? d : nullptr;
}

// A null window gives a ScreenDC. The limit region is stored either way, but EffectiveClip applies
// it only when paint is true.
HDC NewWindowDC(HWND hwnd, bool paint, const QRegion& limit) {
    HDC dc = NewDC(hwnd ? DCObj::WindowDC : DCObj::ScreenDC, hwnd);
    DCObj* d = GetDC_(dc);
    d->paint = paint;
    d->hasLimit = paint;
    d->limit = limit;
    return dc;
}

void FreeDC(HDC dc) {
    DCObj* d = GetDC_(dc);
    if (!d) return;
    // The back pointer must go before the DC does, or the bitmap would still name a deleted DC as
    // its holder.
    if (BitmapObj* b = GetBitmap(d->s.bitmap)) b->selectedInto = nullptr;
    {
        std::lock_guard<std::mutex> g(DcLock());
        // Unregister before deleting, so that no lookup can return a pointer to freed memory.
        Dcs().erase(d);
    }
    delete d;
}

// Finds the image a DC draws on, or null when its window no longer exists. The bitmap output is
// filled only for a memory DC and nulled otherwise. Call Done after drawing, because it completes
// the work for memory and screen DCs.
QImage* Target(DCObj* dc, BitmapObj** bitmap) {
    if (bitmap) *bitmap = nullptr;
    switch (dc->kind) {
        case DCObj::WindowDC: {
            std::lock_guard<std::recursive_mutex> g(Lock());
            Window* w = Find(dc->hwnd);
            return w ? &w->surface : nullptr;
        }
        case DCObj::MemoryDC: {
            BitmapObj* b = GetBitmap(dc->s.bitmap);
            // The selected handle may no longer resolve to a bitmap. The DC then drops back to the
            // default one, so b can be used below.
            if (!b) {
                dc->s.bitmap = DefaultBitmap();
                b = GetBitmap(dc->s.bitmap);
            }
            b->pull();
            if (bitmap) *bitmap = b;
            return &b->image;
        }
        case DCObj::ScreenDC:
            return &ScreenImage();
    }
    return nullptr;
}

// Ends a drawing operation begun with Target. Window DCs need nothing here, since their surface
// was drawn on directly.
void Done(DCObj* dc) {
    if (dc->kind == DCObj::MemoryDC) {
        if (BitmapObj* b = GetBitmap(dc->s.bitmap)) {
            if (b->mono) {
                // A monochrome bitmap keeps only black and white.
                for (int y = 0; y < b->image.height(); ++y) {
                    auto* p = reinterpret_cast<uint32_t*>(b->image.scanLine(y));
                    for (int x = 0; x < b->image.width(); ++x) {
                        uint32_t v = p[x];
                        // The weights add up to 100, so lum runs from 0 to 25500 and 12750 is the
                        // midpoint. Pure red gives 7650 and turns black; pure green gives 15045
                        // and turns white.
                        int lum = ((v >> 16) & 0xff) * 30 + ((v >> 8) & 0xff) * 59 + (v & 0xff) * 11;
                        p[x] = lum >= 12750 ? 0xffffffffu : 0xff000000u;
                    }
                }
            }
            b->push();
        }
    } else if (dc->kind == DCObj::ScreenDC) {
        ScreenImage().fill(0xff000000u);
    }
}

// Intersects the target bounds with the paint limit and the selected clip, all in device
// coordinates. A clip that is set but empty blocks all drawing, unlike having no clip.
QRegion EffectiveClip(DCObj* dc, const QImage& target) {
    QRegion r(target.rect());
    if (dc->hasLimit) r &= dc->limit;
    if (dc->s.hasClip) r &= dc->s.clip;
    return r;
}

void ReleaseBitmapSelection(BitmapObj* bitmap) { bitmap->selectedInto = nullptr; }

// Fills an area given in device coordinates. The image must have 32-bit pixels, because rows are
// written as uint32_t. A null or BS_NULL brush, or an empty area, leaves the image untouched.
void FillWithBrush(QImage& img, const QRegion& area, BrushObj* brush, POINT brushOrg, COLORREF dcBrush) {
    if (!brush || brush->style == BS_NULL || area.isEmpty()) return;
    if (brush->style == BS_SOLID) {
        // The DC's own brush colour wins, then a system colour index of zero or more, then the
        // stored colour. System colours are looked up at fill time, so the brush follows later
        // changes to them.
        uint32_t v =
            ToRgb32(brush->dcBrush ? dcBrush : (brush->sysColor >= 0 ? GetSysColor(brush->sysColor) : brush->color));
        for (const QRect& r : area) {
            QRect c = r.intersected(img.rect());
            for (int y = c.top(); y <= c.bottom(); ++y) {
                auto* p = reinterpret_cast<uint32_t*>(img.scanLine(y));
                // QRect::right() is the last column inside the rectangle, hence the + 1 for
                // std::fill's end pointer.
                std::fill(p + c.left(), p + c.right() + 1, v);
            }
        }
        return;
    }
    if ((brush->style == BS_PATTERN || brush->style == BS_DIBPATTERN) && !brush->pattern.isNull()) {
        const QImage& pat = brush->pattern;
        int pw = pat.width(), ph = pat.height();
        for (const QRect& r : area) {
            QRect c = r.intersected(img.rect());
            for (int y = c.top(); y <= c.bottom(); ++y) {
                auto* p = reinterpret_cast<uint32_t*>(img.scanLine(y));
                // The % operator keeps the sign of a negative value, so the height is added and
                // the remainder taken again. With y 3, origin 5 and height 8: -2, then 6, a valid
                // row.
                int py = ((y - brushOrg.y) % ph + ph) % ph;
                auto* src = reinterpret_cast<const uint32_t*>(pat.constScanLine(py));
                for (int x = c.left(); x <= c.right(); ++x) p[x] = src[((x - brushOrg.x) % pw + pw) % pw] | 0xff000000u;
            }
        }
        return;
    }
    if (brush->style == BS_HATCHED) {
        uint32_t v = ToRgb32(brush->color);
        for (const QRect& r : area) {
            QRect c = r.intersected(img.rect());
            for (int y = c.top(); y <= c.bottom(); ++y) {
                auto* p = reinterpret_cast<uint32_t*>(img.scanLine(y));
                for (int x = c.left(); x <= c.right(); ++x) {
                    // Hatches repeat in 8x8 cells anchored at the brush origin. With origin 0,
                    // HS_HORIZONTAL colours rows 4, 12, 20 and so on.
                    int hx = ((x - brushOrg.x) % 8 + 8) % 8, hy = ((y - brushOrg.y) % 8 + 8) % 8;
                    bool on = false;
                    switch (brush->hatch) {
                        case HS_HORIZONTAL:
                            on = hy == 4;
                            break;
                        case HS_VERTICAL:
                            on = hx == 4;
                            break;
                        case HS_FDIAGONAL:
                            on = hx == hy;
                            break;
                        case HS_BDIAGONAL:
                            on = hx == 7 - hy;
                            break;
                        case HS_CROSS:
                            on = hx == 4 || hy == 4;
                            break;
                        case HS_DIAGCROSS:
                            on = hx == hy || hx == 7 - hy;
                            break;
                    }
                    // Pixels between the hatch lines keep their content; a caller that wants a
                    // background colour there must fill it first.
                    if (on) p[x] = v;
                }
            }
        }
    }
}

}  // namespace user::detail

HDC CreateCompatibleDC(HDC) { return NewDC(DCObj::MemoryDC, nullptr); }

HDC CreateDC(LPCSTR, LPCSTR, LPCSTR, const void*) { return NewDC(DCObj::ScreenDC, nullptr); }

BOOL DeleteDC(HDC dc) {
    if (!GetDC_(dc)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    FreeDC(dc);
    return TRUE;
}

// Pushes a copy of the drawing state and returns the new depth, which is also the level number
// RestoreDC accepts. Zero means failure.
int SaveDC(HDC dc) {
    DCObj* d = GetDC_(dc);
    if (!d) return 0;
    d->saved.push_back(d->s);
    return static_cast<int>(d->saved.size());
}

BOOL RestoreDC(HDC dc, int saved) {
    DCObj* d = GetDC_(dc);
    if (!d || d->saved.empty()) return FALSE;
    int n = static_cast<int>(d->saved.size());
    // Negative numbers count back from the newest level, positive ones count from 1. With three
    // saved, -1 gives index 2 and 1 gives index 0; 0 gives -1 and is refused.
    int index = saved < 0 ? n + saved : saved - 1;
    if (index < 0 || index >= n) return FALSE;
    HBITMAP before = d->s.bitmap;
    d->s = d->saved[index];
    // The restored level is dropped along with those above it. Restoring level 2 of 3 leaves one,
    // so each level can be restored only once.
    d->saved.resize(index);
    // The restored state may name another bitmap, so the back pointers have to move with it.
    if (before != d->s.bitmap) {
        if (BitmapObj* b = GetBitmap(before)) b->selectedInto = nullptr;
        if (BitmapObj* b = GetBitmap(d->s.bitmap)) b->selectedInto = dc;
    }
    return TRUE;
}

// The object's own type picks the slot, and the former occupant is returned so the caller can put
// it back. A region is different: the result is the clip's region kind cast to a handle.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    DCObj* d = GetDC_(dc);
    GdiObject* o = GetGdi(object);
    if (!d || !o) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    HGDIOBJ old = nullptr;
    switch (o->type) {
        case OBJ_PEN:
            old = d->s.pen;
            d->s.pen = static_cast<HPEN>(object);
            break;
        case OBJ_BRUSH:
            old = d->s.brush;
            d->s.brush = static_cast<HBRUSH>(object);
            break;
        case OBJ_FONT:
            old = d->s.font;
            d->s.font = static_cast<HFONT>(object);
            break;
        case OBJ_PAL:
            old = d->s.palette;
            d->s.palette = static_cast<HPALETTE>(object);
            break;
        case OBJ_REGION:
            return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(SelectClipRgn(dc, static_cast<HRGN>(object))));
        case OBJ_BITMAP: {
            if (d->kind != DCObj::MemoryDC) return nullptr;
            auto* b = static_cast<BitmapObj*>(o);
            // A bitmap can be in one DC at a time. The GetDC_ test lets it through when the
            // recorded holder no longer exists.
            if (b->selectedInto && b->selectedInto != dc && GetDC_(b->selectedInto) && !b->stock) return nullptr;
            old = d->s.bitmap;
            if (old == object) return old;
            if (BitmapObj* ob = GetBitmap(static_cast<HBITMAP>(old)); ob && !ob->stock) ob->selectedInto = nullptr;
            d->s.bitmap = static_cast<HBITMAP>(object);
            if (!b->stock) b->selectedInto = dc;
            // The clip was set for the previous bitmap, so the new one starts unclipped. Selecting
            // the same bitmap again returns earlier and keeps the clip.
            d->s.hasClip = false;
            break;
        }
        default:
            return nullptr;
    }
    return old;
}

HGDIOBJ GetCurrentObject(HDC dc, UINT type) {
    DCObj* d = GetDC_(dc);
    if (!d) return nullptr;
    switch (type) {
        case OBJ_PEN:
            return d->s.pen;
        case OBJ_BRUSH:
            return d->s.brush;
        case OBJ_FONT:
            return d->s.font;
        case OBJ_BITMAP:
            return d->s.bitmap;
        case OBJ_PAL:
            return d->s.palette;
    }
    return nullptr;
}

// The DC matters only for BITSPIXEL, where a memory DC reports the depth of its bitmap. The other
// answers are the same even for an invalid handle.
int GetDeviceCaps(HDC dc, int index) {
    DCObj* d = GetDC_(dc);
    switch (index) {
        case HORZRES:
            return GetSystemMetrics(SM_CXSCREEN);
        case VERTRES:
            return GetSystemMetrics(SM_CYSCREEN);
        case BITSPIXEL: {
            if (d && d->kind == DCObj::MemoryDC)
                if (BitmapObj* b = GetBitmap(d->s.bitmap)) return b->mono ? 1 : 32;
            return 32;
        }
        case PLANES:
            return 1;
        case NUMCOLORS:
            return -1;
        case LOGPIXELSX:
        case LOGPIXELSY:
            return 96;
        case RASTERCAPS:
            return 0;
        case SIZEPALETTE:
            return 0;
    }
    return 0;
}

// Defines a setter that returns the old value, or 0 for an invalid DC. New values are stored
// unchecked, unlike in SetBkMode.
#define DC_SETTER(Type, Name, Field) \
    Type Name(HDC dc, Type value) {  \
        DCObj* d = GetDC_(dc);       \
        if (!d) return 0;            \
        Type old = d->s.Field;       \
        d->s.Field = value;          \
        return old;                  \
    }

COLORREF SetTextColor(HDC dc, COLORREF color) {
    DCObj* d = GetDC_(dc);
    if (!d) return CLR_INVALID;
    COLORREF old = d->s.textColor;
    // Masking the top byte means a stored colour can never equal CLR_INVALID, which stays reserved
    // for errors.
    d->s.textColor = color & 0xFFFFFF;
    return old;
}
COLORREF GetTextColor(HDC dc) {
    DCObj* d = GetDC_(dc);
    return d ? d->s.textColor : CLR_INVALID;
}
COLORREF SetBkColor(HDC dc, COLORREF color) {
    DCObj* d = GetDC_(dc);
    if (!d) return CLR_INVALID;
    COLORREF old = d->s.bkColor;
    d->s.bkColor = color & 0xFFFFFF;
    return old;
}
COLORREF GetBkColor(HDC dc) {
    DCObj* d = GetDC_(dc);
    return d ? d->s.bkColor : CLR_INVALID;
}
int SetBkMode(HDC dc, int mode) {
    DCObj* d = GetDC_(dc);
    if (!d || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    int old = d->s.bkMode;
    d->s.bkMode = mode;
    return old;
}
int GetBkMode(HDC dc) {
    DCObj* d = GetDC_(dc);
    return d ? d->s.bkMode : 0;
}
DC_SETTER(int, SetStretchBltMode, stretchMode)
DC_SETTER(int, SetPolyFillMode, polyFill)
DC_SETTER(int, SetROP2, rop2)
DC_SETTER(UINT, SetTextAlign, textAlign)
int GetStretchBltMode(HDC dc) {
    DCObj* d = GetDC_(dc);
    return d ? d->s.stretchMode : 0;
}
COLORREF SetDCBrushColor(HDC dc, COLORREF color) {
    DCObj* d = GetDC_(dc);
    if (!d) return CLR_INVALID;
    COLORREF old = d->s.dcBrushColor;
    d->s.dcBrushColor = color & 0xFFFFFF;
    return old;
}
COLORREF SetDCPenColor(HDC dc, COLORREF color) {
    DCObj* d = GetDC_(dc);
    if (!d) return CLR_INVALID;
    COLORREF old = d->s.dcPenColor;
    d->s.dcPenColor = color & 0xFFFFFF;
    return old;
}

// Defines a setter for an origin. The old point is optional and is written before the new one
// replaces it.
#define DC_POINT(Name, Field)                      \
    BOOL Name(HDC dc, int x, int y, LPPOINT old) { \
        DCObj* d = GetDC_(dc);                     \
        if (!d) return FALSE;                      \
        if (old) *old = d->s.Field;                \
        d->s.Field = POINT{x, y};                  \
        return TRUE;                               \
    }
DC_POINT(SetBrushOrgEx, brushOrg)
DC_POINT(SetViewportOrgEx, viewport)
DC_POINT(SetWindowOrgEx, windowOrg)

BOOL GetBrushOrgEx(HDC dc, LPPOINT org) {
    DCObj* d = GetDC_(dc);
    if (!d || !org) return FALSE;
    *org = d->s.brushOrg;
    return TRUE;
}
BOOL GetViewportOrgEx(HDC dc, LPPOINT org) {
    DCObj* d = GetDC_(dc);
    if (!d || !org) return FALSE;
    *org = d->s.viewport;
    return TRUE;
}
BOOL OffsetViewportOrgEx(HDC dc, int x, int y, LPPOINT old) {
    DCObj* d = GetDC_(dc);
    if (!d) return FALSE;
    if (old) *old = d->s.viewport;
    d->s.viewport.x += x;
    d->s.viewport.y += y;
    return TRUE;
}

// ---- clipping (device coordinates) ----

int SelectClipRgn(HDC dc, HRGN region) { return ExtSelectClipRgn(dc, region, RGN_COPY); }

// Combines a region with the current clip. The region is taken in device coordinates, so Offset is
// not applied. A null region is accepted only with RGN_COPY and removes the clip.
int ExtSelectClipRgn(HDC dc, HRGN region, int mode) {
    DCObj* d = GetDC_(dc);
    if (!d) return ERROR;
    if (!region) {
        if (mode != RGN_COPY) return ERROR;
        d->s.hasClip = false;
        d->s.clip = QRegion();
        return SIMPLEREGION;
    }
    RegionObj* r = GetRegion(region);
    if (!r) return ERROR;
    QImage* img = Target(d);
    QRegion all = img ? QRegion(img->rect()) : QRegion();
    // Without a clip, combining starts from the whole target, so RGN_DIFF cuts a hole in the full
    // image. RGN_COPY may reach past the image; EffectiveClip trims that later.
    QRegion cur = d->s.hasClip ? d->s.clip : all;
    switch (mode) {
        case RGN_COPY:
            cur = r->rgn;
            break;
        case RGN_AND:
            cur &= r->rgn;
            break;
        case RGN_OR:
            cur |= r->rgn;
            break;
        case RGN_XOR:
            cur ^= r->rgn;
            break;
        case RGN_DIFF:
            cur -= r->rgn;
            break;
        default:
            return ERROR;
    }
    d->s.hasClip = true;
    d->s.clip = cur;
    return RegionKind(cur);
}

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
    DCObj* d = GetDC_(dc);
    if (!d) return ERROR;
    QImage* img = Target(d);
    QRegion cur = d->s.hasClip ? d->s.clip : (img ? QRegion(img->rect()) : QRegion());
    QPoint o = Offset(d);
    // The rectangle is logical and excludes its right and bottom edges, while QRegion wants a
    // position and a size. With an x offset of 10, left 0 and right 20 cover device columns 10 to
    // 29.
    cur &= QRegion(left + o.x(), top + o.y(), right - left, bottom - top);
    d->s.hasClip = true;
    d->s.clip = cur;
    return RegionKind(cur);
}

int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom) {
    DCObj* d = GetDC_(dc);
    if (!d) return ERROR;
    QImage* img = Target(d);
    QRegion cur = d->s.hasClip ? d->s.clip : (img ? QRegion(img->rect()) : QRegion());
    QPoint o = Offset(d);
    // With no earlier clip this leaves the whole target minus the rectangle.
    cur -= QRegion(left + o.x(), top + o.y(), right - left, bottom - top);
    d->s.hasClip = true;
    d->s.clip = cur;
    return RegionKind(cur);
}

// Reports the bounds of what can really be drawn, paint limit included, in logical coordinates.
// The return value describes the region itself, not its bounding box.
int GetClipBox(HDC dc, LPRECT rect) {
    DCObj* d = GetDC_(dc);
    if (!d || !rect) return ERROR;
    QImage* img = Target(d);
    QRegion r = img ? EffectiveClip(d, *img) : QRegion();
    // The shift is negated to go from device back to logical. Qt's right and bottom are inclusive,
    // so 1 is added below: columns 0 to 99 give a right edge of 100.
    QRect b = r.boundingRect().translated(-Offset(d));
    *rect = b.isEmpty() ? RECT{0, 0, 0, 0} : RECT{b.left(), b.top(), b.right() + 1, b.bottom() + 1};
    return RegionKind(r);
}

// Copies only the clip the program selected, not the paint limit. It returns 1 when copied, 0 with
// the region unchanged when no clip is set, and -1 for a bad handle.
int GetClipRgn(HDC dc, HRGN region) {
    DCObj* d = GetDC_(dc);
    RegionObj* r = GetRegion(region);
    if (!d || !r) return -1;
    if (!d->s.hasClip) return 0;
    r->rgn = d->s.clip;
    return 1;
}

// The third argument is ignored. The handle must be a palette, or the DC keeps its current one and
// null is returned.
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL) {
    DCObj* d = GetDC_(dc);
    if (!d || !GetGdi(palette, OBJ_PAL)) return nullptr;
    HPALETTE old = d->s.palette;
    d->s.palette = palette;
    return old;
}

// Zero means that no palette entries were remapped, so a valid DC always gets that answer.
UINT RealizePalette(HDC dc) { return GetDC_(dc) ? 0 : GDI_ERROR; }
