// GDI objects: the handle table, stock objects, pens, brushes, fonts, palettes.
#include "internal.h"

#include <QFontMetrics>
#include <QGuiApplication>

#include <algorithm>
#include <cstring>
#include <unordered_set>

using namespace user::detail;

namespace {
// Allocated once and never deleted, so the lock stays usable while other static objects are being
// destroyed at exit. Objects() follows the same pattern.
std::mutex& ObjLock() {
    static auto* m = new std::mutex;
    return *m;
}
// The set of live objects, which decides whether a handle is valid. Access it only while holding
// ObjLock().
std::unordered_set<GdiObject*>& Objects() {
    static auto* s = new std::unordered_set<GdiObject*>;
    return *s;
}

// The object is not registered yet; its handle resolves only after AddObject(). The same goes for
// MakePen and MakeFont.
BrushObj* MakeBrush(int style, COLORREF color) {
    auto* b = new BrushObj;
    b->style = style;
    b->color = color;
    return b;
}
PenObj* MakePen(int style, int width, COLORREF color) {
    auto* p = new PenObj;
    p->style = style;
    p->width = width;
    p->color = color;
    return p;
}

FontObj* MakeFont(const LOGFONT& lf) {
    auto* f = new FontObj;
    f->lf = lf;
    // A caller's face name may fill the whole array, so it is terminated in the copy before
    // MakeQFont reads that copy.
    f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
    f->font = MakeQFont(f->lf);
    return f;
}

LOGFONT Logfont(LONG height, LONG weight, const char* face) {
    LOGFONT lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfCharSet = DEFAULT_CHARSET;
    // Copying one byte less than the array holds keeps the final zero from the initialisation.
    strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return lf;
}

HGDIOBJ Stock(int index) {
    static HGDIOBJ table[20] = {};
    static std::once_flag once;
    // The table is built on first use, by one thread, and is only read afterwards. Nothing called
    // from inside may call Stock() again, as re-entering the same once flag would deadlock.
    std::call_once(once, [] {
        GdiObject* objs[20] = {};
        objs[WHITE_BRUSH] = MakeBrush(BS_SOLID, RGB(255, 255, 255));
        objs[LTGRAY_BRUSH] = MakeBrush(BS_SOLID, RGB(192, 192, 192));
        objs[GRAY_BRUSH] = MakeBrush(BS_SOLID, RGB(128, 128, 128));
        objs[DKGRAY_BRUSH] = MakeBrush(BS_SOLID, RGB(64, 64, 64));
        objs[BLACK_BRUSH] = MakeBrush(BS_SOLID, RGB(0, 0, 0));
        objs[NULL_BRUSH] = MakeBrush(BS_NULL, 0);
        objs[WHITE_PEN] = MakePen(PS_SOLID, 1, RGB(255, 255, 255));
        objs[BLACK_PEN] = MakePen(PS_SOLID, 1, RGB(0, 0, 0));
        objs[NULL_PEN] = MakePen(PS_NULL, 1, 0);
        objs[OEM_FIXED_FONT] = MakeFont(Logfont(12, FW_NORMAL, "Monospace"));
        objs[ANSI_FIXED_FONT] = MakeFont(Logfont(12, FW_NORMAL, "Monospace"));
        objs[ANSI_VAR_FONT] = MakeFont(Logfont(12, FW_NORMAL, "MS Sans Serif"));
        objs[SYSTEM_FONT] = MakeFont(Logfont(16, FW_BOLD, "System"));
        objs[DEVICE_DEFAULT_FONT] = MakeFont(Logfont(16, FW_NORMAL, "System"));
        auto* pal = new PaletteObj;
        pal->entries.resize(20);
        objs[DEFAULT_PALETTE] = pal;
        objs[SYSTEM_FIXED_FONT] = MakeFont(Logfont(16, FW_NORMAL, "Monospace"));
        objs[DEFAULT_GUI_FONT] = MakeFont(Logfont(-11, FW_NORMAL, "MS Shell Dlg"));
        auto* dcb = MakeBrush(BS_SOLID, RGB(255, 255, 255));
        // The flag marks a brush whose colour belongs to the DC, in the same way as dcPen below,
        // for which Canvas::penColor() reads the DC's colour instead of the stored one.
        dcb->dcBrush = true;
        objs[DC_BRUSH] = dcb;
        auto* dcp = MakePen(PS_SOLID, 1, 0);
        dcp->dcPen = true;
        objs[DC_PEN] = dcp;
        for (int i = 0; i < 20; ++i)
            if (objs[i]) {
                // Marked before it is registered, so DeleteObject never gets to free a stock
                // object. Slots without an object stay null.
                objs[i]->stock = true;
                table[i] = AddObject(objs[i]);
            }
    });
    return index >= 0 && index < 20 ? table[index] : nullptr;
}
}  // namespace

namespace user::detail {

HGDIOBJ AddObject(GdiObject* object) {
    // From here on the table holds the object until DeleteObject frees it. The handle is simply
    // the address of the GdiObject, which GetGdi casts back.
    std::lock_guard<std::mutex> g(ObjLock());
    Objects().insert(object);
    return object;
}

GdiObject* GetGdi(HGDIOBJ handle, DWORD type) {
    if (!handle) return nullptr;
    std::lock_guard<std::mutex> g(ObjLock());
    auto* o = static_cast<GdiObject*>(handle);
    // Membership is checked before the pointer is followed, so a stale or made-up handle gives
    // null instead of a read from freed memory. Type 0 accepts any kind. The lock ends on return,
    // so the result must not be used after the object is deleted.
    if (!Objects().count(o)) return nullptr;
    return (type == 0 || o->type == type) ? o : nullptr;
}

HRGN NewRegion(const QRegion& region) {
    auto* r = new RegionObj;
    r->rgn = region;
    // The caller owns the new handle and releases it with DeleteObject.
    return static_cast<HRGN>(AddObject(r));
}

QRegion RegionOf(HRGN h) {
    RegionObj* r = GetRegion(h);
    // Returns a copy, so changing it leaves the object alone. An unknown handle reads as an empty
    // region.
    return r ? r->rgn : QRegion();
}

// A COLORREF keeps red in its lowest byte, so its value cannot be handed to Qt as an RGB number;
// RGB(255, 0, 0) is 0x0000FF.
QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

QFont MakeQFont(const LOGFONT& lf) {
    // Qt's font classes need the application object, so it has to exist before the first QFont is
    // made.
    EnsureApp();
    QFont f;
    const char* face = lf.lfFaceName;
    std::string name(face, strnlen(face, LF_FACESIZE));
    // Qt tries the families in order, with the requested name first. The fixed-pitch names in the
    // next branch fall back to a fixed-pitch face, so text laid out in columns stays aligned.
    if (name.empty() || name == "System" || name == "MS Shell Dlg" || name == "MS Shell Dlg 2" ||
        name == "MS Sans Serif")
        f.setFamilies({QString::fromUtf8(name.c_str()), QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")});
    else if (name == "Monospace" || name == "Courier New" || name == "Courier")
        f.setFamilies(
            {QString::fromUtf8(name.c_str()), QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Monospace")});
    else f.setFamilies({QString::fromUtf8(name.c_str()), QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")});
    LONG h = lf.lfHeight;
    // A negative height gives the character size in pixels directly.
    if (h < 0) {
        f.setPixelSize(std::max<LONG>(1, -h));
    } else if (h > 0) {
        // A positive height is the cell height: character height plus internal leading.
        f.setPixelSize(h);
        QFontMetrics fm(f);
        int cell = fm.ascent() + fm.descent();
        // Scales the size by the ratio of wanted to measured cell, rounded to nearest. For h = 16
        // and a measured cell of 19 this is (256 + 9) / 19 = 13. The 64-bit product keeps a large
        // h from overflowing.
        if (cell > 0 && cell != h) f.setPixelSize(std::max(1, static_cast<int>((int64_t(h) * h + cell / 2) / cell)));
    } else {
        f.setPixelSize(12);
    }
    // A weight of 0 leaves Qt's default. Others are clamped to 1 to 1000, the range QFont accepts.
    if (lf.lfWeight > 0) f.setWeight(static_cast<QFont::Weight>(std::clamp<LONG>(lf.lfWeight, 1, 1000)));
    f.setItalic(lf.lfItalic != 0);
    f.setUnderline(lf.lfUnderline != 0);
    f.setStrikeOut(lf.lfStrikeOut != 0);
    if (lf.lfQuality == NONANTIALIASED_QUALITY) f.setStyleStrategy(QFont::NoAntialias);
    return f;
}

HFONT DefaultGuiFont() { return static_cast<HFONT>(Stock(DEFAULT_GUI_FONT)); }

BitmapObj::~BitmapObj() {
    // Only a DIB owns its bits, and they must come from the malloc family because free() releases
    // them. The pointer GetObject reports in bmBits dies with the object.
    if (dib) free(bits);
}

}  // namespace user::detail

HGDIOBJ GetStockObject(int index) { return Stock(index); }

DWORD GetObjectType(HGDIOBJ object) {
    // DCs are not in the object table, so they are looked up separately once the table has no
    // match.
    if (GdiObject* o = GetGdi(object)) return o->type;
    if (DCObj* d = GetDC_(static_cast<HDC>(object))) return d->kind == DCObj::MemoryDC ? OBJ_MEMDC : OBJ_DC;
    return 0;
}

BOOL DeleteObject(HGDIOBJ object) {
    GdiObject* o = GetGdi(object);
    if (!o) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Stock objects are shared, so the call reports success and keeps them.
    if (o->stock) return TRUE;
    // Both conditions count: a bitmap whose DC no longer exists can still be deleted.
    if (o->type == OBJ_BITMAP && static_cast<BitmapObj*>(o)->selectedInto &&
        GetDC_(static_cast<BitmapObj*>(o)->selectedInto)) {
        // Still selected into a DC: deleting it would leave the DC drawing into nothing.
        SetLastError(ERROR_BUSY);
        return FALSE;
    }
    // System colour brushes are shared like stock objects, so they too are kept with a success
    // result.
    if (o->type == OBJ_BRUSH && static_cast<BrushObj*>(o)->sysColor >= 0) return TRUE;
    {
        // The handle is withdrawn before the memory is freed, so from then on GetGdi finds
        // nothing. In the reverse order a lookup could return a freed object.
        std::lock_guard<std::mutex> g(ObjLock());
        Objects().erase(o);
    }
    delete o;
    return TRUE;
}

int GetObject(HGDIOBJ object, int size, LPVOID buffer) {
    GdiObject* o = GetGdi(object);
    if (!o) return 0;
    switch (o->type) {
        case OBJ_BITMAP: {
            auto* b = static_cast<BitmapObj*>(o);
            // A DIB fills the larger structure only when the caller's size allows it; with a
            // smaller size it is described by a plain BITMAP below.
            if (b->dib && size >= int(sizeof(DIBSECTION))) {
                if (!buffer) return sizeof(DIBSECTION);
                DIBSECTION ds{};
                ds.dsBm.bmWidth = b->header.biWidth;
                // A negative biHeight marks a top-down DIB, so the sign is dropped to report the
                // height.
                ds.dsBm.bmHeight = std::abs(b->header.biHeight);
                ds.dsBm.bmWidthBytes = b->stride();
                ds.dsBm.bmPlanes = 1;
                ds.dsBm.bmBitsPixel = b->header.biBitCount;
                ds.dsBm.bmBits = b->bits;
                ds.dsBmih = b->header;
                memcpy(buffer, &ds, sizeof ds);
                return sizeof ds;
            }
            if (!buffer) return sizeof(BITMAP);
            if (size < int(sizeof(BITMAP))) return 0;
            BITMAP bm{};
            bm.bmWidth = b->dib ? b->header.biWidth : b->image.width();
            bm.bmHeight = b->dib ? std::abs(b->header.biHeight) : b->image.height();
            bm.bmPlanes = 1;
            bm.bmBitsPixel = static_cast<WORD>(b->bitsPixel);
            // Rows of a bitmap that is not a DIB are counted in whole 16-bit words: 17 pixels at 1
            // bit give (17 + 15) / 16 * 2 = 4 bytes.
            bm.bmWidthBytes = b->dib ? b->stride() : ((bm.bmWidth * b->bitsPixel + 15) / 16) * 2;
            bm.bmBits = b->dib ? b->bits : nullptr;
            memcpy(buffer, &bm, sizeof bm);
            return sizeof bm;
        }
        case OBJ_PEN: {
            if (!buffer) return sizeof(LOGPEN);
            if (size < int(sizeof(LOGPEN))) return 0;
            auto* p = static_cast<PenObj*>(o);
            LOGPEN lp{static_cast<UINT>(p->style), POINT{p->width, 0}, p->color};
            memcpy(buffer, &lp, sizeof lp);
            return sizeof lp;
        }
        case OBJ_BRUSH: {
            if (!buffer) return sizeof(LOGBRUSH);
            if (size < int(sizeof(LOGBRUSH))) return 0;
            auto* b = static_cast<BrushObj*>(o);
            LOGBRUSH lb{static_cast<UINT>(b->style), b->color, static_cast<ULONG_PTR>(b->hatch)};
            memcpy(buffer, &lb, sizeof lb);
            return sizeof lb;
        }
        case OBJ_FONT: {
            auto* f = static_cast<FontObj*>(o);
            if (!buffer) return sizeof(LOGFONT);
            // Unlike the cases above, a buffer that is too small is not refused: it gets the first
            // bytes of the structure, and the result says how many.
            int n = std::min<int>(size, sizeof(LOGFONT));
            memcpy(buffer, &f->lf, n);
            return n;
        }
        case OBJ_PAL: {
            if (!buffer || size < 2) return 2;
            // For a palette the answer is just its number of entries, as a 16-bit value;
            // GetPaletteEntries returns the colours.
            WORD n = static_cast<WORD>(static_cast<PaletteObj*>(o)->entries.size());
            memcpy(buffer, &n, 2);
            return 2;
        }
    }
    return 0;
}

// ---- pens and brushes ----

HPEN CreatePen(int style, int width, COLORREF color) {
    if ((style & PS_STYLE_MASK) > PS_INSIDEFRAME) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // A negative width becomes 0, which Canvas::qpen() later draws as one pixel. The mask leaves
    // only the three colour bytes.
    return static_cast<HPEN>(AddObject(MakePen(style & PS_STYLE_MASK, std::max(0, width), color & 0xFFFFFF)));
}

HPEN CreatePenIndirect(const LOGPEN* pen) {
    if (!pen) return nullptr;
    return CreatePen(static_cast<int>(pen->lopnStyle), pen->lopnWidth.x, pen->lopnColor);
}

HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD, const DWORD*) {
    // Only line style, width and brush colour carry over to the pen; without a brush it is black.
    return CreatePen(static_cast<int>(style & PS_STYLE_MASK), static_cast<int>(width), brush ? brush->lbColor : 0);
}

HBRUSH CreateSolidBrush(COLORREF color) {
    return static_cast<HBRUSH>(AddObject(MakeBrush(BS_SOLID, color & 0xFFFFFF)));
}

HBRUSH CreateHatchBrush(int style, COLORREF color) {
    auto* b = MakeBrush(BS_HATCHED, color & 0xFFFFFF);
    b->hatch = style;
    return static_cast<HBRUSH>(AddObject(b));
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
    BitmapObj* bmp = GetBitmap(bitmap);
    if (!bmp) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    bmp->pull();
    auto* b = MakeBrush(BS_PATTERN, 0);
    // copy() gives the brush its own pixels, so the bitmap can be changed or deleted afterwards
    // without altering the pattern.
    b->pattern = bmp->image.copy();
    b->monoPattern = bmp->mono;
    return static_cast<HBRUSH>(AddObject(b));
}

namespace user::detail {
bool DibToImage(const BITMAPINFOHEADER& h, const RGBQUAD* colors, const void* bits, QImage& out);
size_t DibColorCount(const BITMAPINFOHEADER& h);
}  // namespace user::detail

HBRUSH CreateDIBPatternBrushPt(const void* packedDib, UINT) {
    if (!packedDib) return nullptr;
    auto* h = static_cast<const BITMAPINFOHEADER*>(packedDib);
    // The colour table is located through biSize, so a header shorter than BITMAPINFOHEADER is
    // refused before its other fields are read.
    if (h->biSize < sizeof(BITMAPINFOHEADER)) return nullptr;
    auto* colors = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const uint8_t*>(packedDib) + h->biSize);
    size_t n = DibColorCount(*h);
    // With BI_BITFIELDS three 4-byte masks follow the header. Each is as large as an RGBQUAD, so
    // counting them as 3 colours moves `bits` 12 bytes on, to the first pixel.
    if (h->biCompression == BI_BITFIELDS) n = 3;
    const void* bits = colors + n;
    QImage img;
    if (!DibToImage(*h, colors, bits, img)) return nullptr;
    auto* b = MakeBrush(BS_DIBPATTERN, 0);
    b->pattern = img;
    return static_cast<HBRUSH>(AddObject(b));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
    if (!brush) return nullptr;
    switch (brush->lbStyle) {
        case BS_SOLID:
            return CreateSolidBrush(brush->lbColor);
        case BS_NULL:
            // Returns the shared stock brush; the caller may still pass it to DeleteObject, which
            // leaves it in place.
            return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
        case BS_HATCHED:
            return CreateHatchBrush(static_cast<int>(brush->lbHatch), brush->lbColor);
        case BS_PATTERN:
            // What lbHatch holds depends on the style: a hatch number above, a bitmap handle here
            // and a pointer to a packed DIB below.
            return CreatePatternBrush(reinterpret_cast<HBITMAP>(brush->lbHatch));
        case BS_DIBPATTERNPT:
            return CreateDIBPatternBrushPt(reinterpret_cast<const void*>(brush->lbHatch), DIB_RGB_COLORS);
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
}

// ---- palettes ----

HPALETTE CreatePalette(const LOGPALETTE* palette) {
    if (!palette || palette->palNumEntries == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* p = new PaletteObj;
    // palPalEntry is declared with one element but runs on past the structure, so the caller must
    // supply palNumEntries entries in memory.
    p->entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
    return static_cast<HPALETTE>(AddObject(p));
}

HPALETTE CreateHalftonePalette(HDC) {
    auto* p = new PaletteObj;
    // Builds a cube of 6 levels per channel, 216 colours in steps of 51 from 0 to 255. Blue
    // changes fastest, so a colour sits at index r * 36 + g * 6 + b.
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b) p->entries.push_back(PALETTEENTRY{BYTE(r * 51), BYTE(g * 51), BYTE(b * 51), 0});
    while (p->entries.size() < 256) {
        // The last 40 entries are a grey ramp: index 216 gives 0 and index 255 gives 39 * 255 / 39
        // = 255.
        BYTE v = static_cast<BYTE>((p->entries.size() - 216) * 255 / 39);
        p->entries.push_back(PALETTEENTRY{v, v, v, 0});
    }
    return static_cast<HPALETTE>(AddObject(p));
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, LPPALETTEENTRY entries) {
    auto* p = static_cast<PaletteObj*>(GetGdi(palette, OBJ_PAL));
    if (!p) return 0;
    // Without a buffer the result is the palette's size. Otherwise it is the number copied, which
    // is less than count near the end and 0 when start lies beyond it.
    if (!entries) return static_cast<UINT>(p->entries.size());
    UINT n = 0;
    for (UINT i = start; i < p->entries.size() && n < count; ++i) entries[n++] = p->entries[i];
    return n;
}

// ---- fonts ----

HFONT CreateFontIndirect(const LOGFONT* font) {
    if (!font) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return static_cast<HFONT>(AddObject(MakeFont(*font)));
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                 DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                 DWORD pitchAndFamily, LPCSTR face) {
    LOGFONT lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = static_cast<BYTE>(italic);
    lf.lfUnderline = static_cast<BYTE>(underline);
    lf.lfStrikeOut = static_cast<BYTE>(strikeOut);
    lf.lfCharSet = static_cast<BYTE>(charSet);
    lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    lf.lfQuality = static_cast<BYTE>(quality);
    lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    // The structure starts zeroed, so the shortened copy stays terminated. A null face leaves the
    // name empty, and MakeQFont then picks its default sans-serif families.
    if (face) strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}
