// Regions over QRegion.
#include "internal.h"

#include <QPainterPath>
#include <QPolygon>

#include <cstring>

using namespace user::detail;

namespace {
// A region of exactly one rectangle is simple and any larger count is complex, so an L shape,
// which takes two rectangles, reports COMPLEXREGION. The empty test comes first and gives
// NULLREGION.
int Kind(const QRegion& r) { return r.isEmpty() ? NULLREGION : r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION; }

// Unites many rectangles in a balanced tree of unions rather than one by one.
QRegion UniteAll(const std::vector<QRect>& rects, size_t lo, size_t hi) {
    // The range is half open, [lo, hi). An empty list gives an empty region here, and a single
    // item must stop below: with one item mid equals lo, so the right half would be the same range
    // again without end. Five rectangles split into two and three.
    if (hi - lo == 0) return QRegion();
    if (hi - lo == 1) return QRegion(rects[lo]);
    size_t mid = (lo + hi) / 2;
    return UniteAll(rects, lo, mid).united(UniteAll(rects, mid, hi));
}

// What turns the DC's logical coordinates into image pixels: a viewport origin of 10 with a window
// origin of 30 shifts a region by -20.
QPoint Offset(DCObj* d) { return QPoint(d->s.viewport.x - d->s.windowOrg.x, d->s.viewport.y - d->s.windowOrg.y); }
}  // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    // Right and bottom are exclusive: edges 10 and 50 give width 40, pixels 10 to 49. Equal edges
    // give an empty region object, not a failure.
    return NewRegion(QRegion(left, top, right - left, bottom - top));
}

HRGN CreateRectRgnIndirect(const RECT* r) {
    if (!r) return nullptr;
    return CreateRectRgn(r->left, r->top, r->right, r->bottom);
}

HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int widthEllipse, int heightEllipse) {
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    QPainterPath path;
    // The ellipse sizes are full diameters while Qt takes radii, hence the halving.
    path.addRoundedRect(QRectF(left, top, right - left, bottom - top), widthEllipse / 2.0, heightEllipse / 2.0);
    return NewRegion(QRegion(path.toFillPolygon().toPolygon()));
}

HRGN CreateEllipticRgn(int left, int top, int right, int bottom) {
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    if (right == left || bottom == top) return NewRegion(QRegion());
    return NewRegion(QRegion(QRect(left, top, right - left, bottom - top), QRegion::Ellipse));
}

HRGN CreateEllipticRgnIndirect(const RECT* r) {
    if (!r) return nullptr;
    return CreateEllipticRgn(r->left, r->top, r->right, r->bottom);
}

HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode) {
    if (!points || count < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    QPolygon poly;
    for (int i = 0; i < count; ++i) poly << QPoint(points[i].x, points[i].y);
    // Fewer than three points enclose no area, so the caller gets a valid empty region rather than
    // an error. Any mode other than WINDING fills odd-even.
    return NewRegion(count < 3 ? QRegion() : QRegion(poly, fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill));
}

HRGN ExtCreateRegion(const XFORM* xform, DWORD count, const RGNDATA* data) {
    // The size of the buffer is checked before any header field is read, as the later tests depend
    // on those fields being there.
    if (!data || count < sizeof(RGNDATAHEADER) || data->rdh.dwSize < sizeof(RGNDATAHEADER) ||
        data->rdh.iType != RDH_RECTANGLES) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The rectangle count must fit in the bytes given.
    uint64_t need = uint64_t(data->rdh.dwSize) + uint64_t(data->rdh.nCount) * sizeof(RECT);
    if (need > count) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The rectangles start where the header says it ends, so a header longer than RGNDATAHEADER is
    // skipped whole.
    const auto* base = reinterpret_cast<const uint8_t*>(data) + data->rdh.dwSize;
    std::vector<QRect> rects;
    rects.reserve(data->rdh.nCount);
    for (DWORD i = 0; i < data->rdh.nCount; ++i) {
        RECT r;
        // Copied out bytewise because dwSize comes from the caller and may leave the rectangles
        // unaligned for a RECT.
        memcpy(&r, base + size_t(i) * sizeof(RECT), sizeof r);
        if (r.right <= r.left || r.bottom <= r.top) continue;
        if (xform) {
            // Only the scale and shift parts of the transform are applied, with fractions cut off
            // by the cast: 5 * 1.5 + 1 = 8.5 becomes 8.
            r.left = static_cast<LONG>(r.left * xform->eM11 + xform->eDx);
            r.right = static_cast<LONG>(r.right * xform->eM11 + xform->eDx);
            r.top = static_cast<LONG>(r.top * xform->eM22 + xform->eDy);
            r.bottom = static_cast<LONG>(r.bottom * xform->eM22 + xform->eDy);
        }
        rects.emplace_back(r.left, r.top, r.right - r.left, r.bottom - r.top);
    }
    return NewRegion(UniteAll(rects, 0, rects.size()));
}

int CombineRgn(HRGN dst, HRGN src1, HRGN src2, int mode) {
    RegionObj* d = GetRegion(dst);
    RegionObj* a = GetRegion(src1);
    RegionObj* b = GetRegion(src2);
    // RGN_COPY takes src1 alone, so src2 may be an invalid handle in that mode only.
    if (!d || !a || (mode != RGN_COPY && !b)) return ERROR;
    QRegion r;
    switch (mode) {
        case RGN_AND:
            r = a->rgn.intersected(b->rgn);
            break;
        case RGN_OR:
            r = a->rgn.united(b->rgn);
            break;
        case RGN_XOR:
            r = a->rgn.xored(b->rgn);
            break;
        case RGN_DIFF:
            r = a->rgn.subtracted(b->rgn);
            break;
        case RGN_COPY:
            r = a->rgn;
            break;
        default:
            return ERROR;
    }
    // Written only once the result is complete, so dst may be the same region as either source,
    // and an unknown mode leaves it untouched.
    d->rgn = r;
    return Kind(r);
}

BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom) {
    RegionObj* r = GetRegion(region);
    if (!r) return FALSE;
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    // Replaces the contents in place, so the handle stays valid for whoever holds it.
    r->rgn = QRegion(left, top, right - left, bottom - top);
    return TRUE;
}

int OffsetRgn(HRGN region, int dx, int dy) {
    RegionObj* r = GetRegion(region);
    if (!r) return ERROR;
    r->rgn.translate(dx, dy);
    return Kind(r->rgn);
}

int GetRgnBox(HRGN region, LPRECT rect) {
    RegionObj* r = GetRegion(region);
    if (!r || !rect) return ERROR;
    // QRect's right() and bottom() name the last pixel inside, while a RECT's edges lie one past
    // it. A region from 10 to 50 has right() 49, and adding 1 restores 50.
    QRect b = r->rgn.boundingRect();
    *rect = r->rgn.isEmpty() ? RECT{0, 0, 0, 0} : RECT{b.left(), b.top(), b.right() + 1, b.bottom() + 1};
    return Kind(r->rgn);
}

DWORD GetRegionData(HRGN region, DWORD count, LPRGNDATA data) {
    RegionObj* r = GetRegion(region);
    if (!r) return 0;
    DWORD n = static_cast<DWORD>(r->rgn.rectCount());
    DWORD size = sizeof(RGNDATAHEADER) + n * sizeof(RECT);
    // A null or short buffer is left unwritten and the needed size returned, so a caller can ask
    // first and allocate after. Zero means an invalid region.
    if (!data || count < size) return size;
    data->rdh.dwSize = sizeof(RGNDATAHEADER);
    data->rdh.iType = RDH_RECTANGLES;
    data->rdh.nCount = n;
    data->rdh.nRgnSize = n * sizeof(RECT);
    GetRgnBox(region, &data->rdh.rcBound);
    auto* out = reinterpret_cast<uint8_t*>(data) + sizeof(RGNDATAHEADER);
    size_t i = 0;
    for (const QRect& q : r->rgn) {
        // Same step from inclusive to exclusive edges as in GetRgnBox, so that ExtCreateRegion
        // rebuilds an equal region from this data.
        RECT rc{q.left(), q.top(), q.right() + 1, q.bottom() + 1};
        memcpy(out + i++ * sizeof(RECT), &rc, sizeof rc);
    }
    return size;
}

BOOL PtInRegion(HRGN region, int x, int y) {
    RegionObj* r = GetRegion(region);
    return r && r->rgn.contains(QPoint(x, y));
}

BOOL RectInRegion(HRGN region, const RECT* rect) {
    RegionObj* r = GetRegion(region);
    return r && rect &&
           r->rgn.intersects(QRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top));
}

BOOL EqualRgn(HRGN a, HRGN b) {
    RegionObj* x = GetRegion(a);
    RegionObj* y = GetRegion(b);
    return x && y && x->rgn == y->rgn;
}

BOOL FillRgn(HDC dc, HRGN region, HBRUSH brush) {
    DCObj* d = GetDC_(dc);
    RegionObj* r = GetRegion(region);
    uintptr_t v = reinterpret_cast<uintptr_t>(brush);
    // A brush value from 1 to 31 is not a handle but a system colour index plus one: COLOR_WINDOW
    // + 1, which is 6, asks for system colour 5.
    BrushObj* b = GetBrush(v > 0 && v <= 31 ? GetSysColorBrush(int(v - 1)) : brush);
    if (!d || !r || !b) return FALSE;
    QImage* img = Target(d);
    if (!img) return FALSE;
    // The region is moved to image pixels before it meets the clip. translated() returns a copy,
    // so the caller's region keeps its coordinates.
    FillWithBrush(*img, r->rgn.translated(Offset(d)) & EffectiveClip(d, *img), b, d->s.brushOrg, d->s.dcBrushColor);
    Done(d);
    return TRUE;
}

BOOL PaintRgn(HDC dc, HRGN region) {
    DCObj* d = GetDC_(dc);
    return d && FillRgn(dc, region, d->s.brush);
}

BOOL FrameRgn(HDC dc, HRGN region, HBRUSH brush, int width, int height) {
    RegionObj* r = GetRegion(region);
    if (!r || width < 0 || height < 0) return FALSE;
    // The frame is what erosion by width x height takes away from the region.
    QRegion inner = r->rgn;
    // A pixel stays in inner only if its neighbours up to width away on both sides are in the
    // region too. For a 10 x 10 square with width 1 and height 2, inner is 8 x 6 and the frame is
    // the other 52 pixels. A zero width or height adds no frame in that direction.
    for (int k = 1; k <= width; ++k) inner &= r->rgn.translated(k, 0) & r->rgn.translated(-k, 0);
    for (int k = 1; k <= height; ++k) inner &= r->rgn.translated(0, k) & r->rgn.translated(0, -k);
    // The frame stays in logical coordinates, since FillRgn applies the offset and clip itself.
    // This temporary region is owned here and deleted whether or not the fill succeeds.
    HRGN frame = NewRegion(r->rgn - inner);
    BOOL ok = FillRgn(dc, frame, brush);
    DeleteObject(frame);
    return ok;
}

BOOL InvertRgn(HDC dc, HRGN region) {
    DCObj* d = GetDC_(dc);
    RegionObj* r = GetRegion(region);
    if (!d || !r) return FALSE;
    QImage* img = Target(d);
    if (!img) return FALSE;
    // The loops below write straight into scan lines without bounds checks, so they rely on the
    // clip to keep each rectangle inside the image. QRect edges are inclusive, hence <= in both
    // loops.
    for (const QRect& q : r->rgn.translated(Offset(d)) & EffectiveClip(d, *img))
        for (int y = q.top(); y <= q.bottom(); ++y) {
            auto* p = reinterpret_cast<uint32_t*>(img->scanLine(y));
            // Flips the three colour bytes and forces alpha to opaque: 0xff0000ff becomes
            // 0xffffff00. A second call restores the colours.
            for (int x = q.left(); x <= q.right(); ++x) p[x] = 0xff000000u | (~p[x] & 0xFFFFFF);
        }
    Done(d);
    return TRUE;
}
