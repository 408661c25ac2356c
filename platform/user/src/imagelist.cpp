// Image lists: equal-sized images kept with their transparency, shared by the
// list view, the header and the programs (workers add and replace images while
// the window thread draws them, so every call takes the list's lock).
#include <QPainter>

#include "images.h"

#include <set>

using namespace user::detail;

namespace {

// The mutex guards all the other fields, including the size, which ImageList_SetIconSize can
// change. Code reaches them through Locked, except while a list is being created.
struct ImageListObj {
    std::mutex m;
    int cx = 16, cy = 16;
    UINT flags = 0;
    std::vector<QImage> images;  // ARGB32; alpha 0 where the mask says transparent
    COLORREF bk = CLR_NONE;
    bool masked() const { return (flags & ILC_MASK) != 0; }
};

// Guards only the set of live lists. The order is this lock first and then a list's own; taking
// them the other way round could deadlock.
std::mutex& TableLock() {
    static std::mutex m;
    return m;
}
std::set<ImageListObj*>& Table() {
    static auto* t = new std::set<ImageListObj*>;
    return *t;
}

// The list behind a handle, locked; null (and invalid-handle error) otherwise.
struct Locked {
    ImageListObj* list = nullptr;
    std::unique_lock<std::mutex> lock;
    // The list's lock is taken while the table's is still held, so ImageList_Destroy cannot delete
    // the list between the lookup and the lock. Both members stay empty on a bad handle, so test
    // the object before using the arrow. The mutex is not recursive: a second Locked for the same
    // list on one thread would hang.
    explicit Locked(HIMAGELIST h) {
        std::lock_guard<std::mutex> g(TableLock());
        auto* l = reinterpret_cast<ImageListObj*>(h);
        if (!h || !Table().count(l)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return;
        }
        list = l;
        lock = std::unique_lock<std::mutex>(l->m);
    }
    ImageListObj* operator->() const { return list; }
    explicit operator bool() const { return list != nullptr; }
};

// Opaque black, so areas a bitmap does not cover are solid instead of transparent.
QImage Blank(int cx, int cy) {
    QImage img(cx, cy, QImage::Format_ARGB32);
    img.fill(0xff000000u);
    return img;
}

// Cuts a bitmap's pixels into images of the list's size: one per cx columns, at least one.
std::vector<QImage> Cut(const QImage& pixels, int cx, int cy) {
    std::vector<QImage> out;
    // A bitmap 50 wide with cx 16 gives 3 images and its last 2 columns are dropped. One only 10
    // wide still gives one image, with the rest left black.
    int n = std::max(1, pixels.width() / std::max(1, cx));
    for (int k = 0; k < n; ++k) {
        QImage img = Blank(cx, cy);
        QPainter p(&img);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(QPoint(0, 0), pixels, QRect(k * cx, 0, cx, cy));
        // The painter has to let go of the image before it is copied into the result.
        p.end();
        out.push_back(img);
    }
    return out;
}

// Pixels where the mask is white become transparent.
void ApplyMask(std::vector<QImage>& images, const QImage& mask, int cx) {
    // The mask is one strip laid out like the source bitmap, so image k starts at column k * cx.
    // For k 2, cx 16 and x 5 the mask column is 37. Pixels to the right of or below a smaller mask
    // stay as they were.
    for (size_t k = 0; k < images.size(); ++k) {
        QImage& img = images[k];
        for (int y = 0; y < img.height() && y < mask.height(); ++y) {
            auto* p = reinterpret_cast<uint32_t*>(img.scanLine(y));
            auto* m = reinterpret_cast<const uint32_t*>(mask.constScanLine(y));
            for (int x = 0; x < img.width(); ++x) {
                int mx = static_cast<int>(k) * cx + x;
                if (mx >= mask.width()) break;
                uint32_t v = m[mx];
                int lum = ((v >> 16) & 0xff) + ((v >> 8) & 0xff) + (v & 0xff);
                // Compares average brightness with 128, so a mask that is not purely black and
                // white works too: 0x808080 sums to 384 and becomes transparent, while 0x7f7f7f
                // sums to 381 and stays.
                if (lum >= 3 * 128) p[x] = 0x00000000u;
            }
        }
    }
}

void KeyOut(std::vector<QImage>& images, COLORREF key) {
    // A COLORREF keeps red in its low byte and the image keeps it high. RGB(255, 128, 0) is
    // 0x000080ff as a COLORREF and 0xff8000 as the key here. Alpha is left out of the comparison,
    // which needs an exact match.
    uint32_t k = ToRgb32(key) & 0xffffffu;
    for (QImage& img : images)
        for (int y = 0; y < img.height(); ++y) {
            auto* p = reinterpret_cast<uint32_t*>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x)
                if ((p[x] & 0xffffffu) == k) p[x] = 0x00000000u;
        }
}

// Taking a Locked makes the caller hold the list's lock. Returns the index of the first new image:
// adding 3 to a list of 4 returns 4.
int Append(Locked& l, std::vector<QImage>&& images) {
    int first = static_cast<int>(l->images.size());
    for (QImage& img : images) l->images.push_back(std::move(img));
    return first;
}

// Mixes each colour channel toward the given colour and keeps alpha, so transparent pixels stay
// transparent. A channel of 200 blended 25 percent toward 100 becomes (200 * 75 + 100 * 25) / 100
// = 175.
QImage Blend(const QImage& src, COLORREF toward, int percent) {
    QImage out = src.copy();
    uint32_t t = ToRgb32(toward);
    for (int y = 0; y < out.height(); ++y) {
        auto* p = reinterpret_cast<uint32_t*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            uint32_t v = p[x];
            auto mix = [&](int shift) {
                int a = (v >> shift) & 0xff, b = (t >> shift) & 0xff;
                return static_cast<uint32_t>((a * (100 - percent) + b * percent) / 100) << shift;
            };
            p[x] = (v & 0xff000000u) | mix(16) | mix(8) | mix(0);
        }
    }
    return out;
}

}  // namespace

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int) {
    if (cx <= 0 || cy <= 0 || cx > 4096 || cy > 4096) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* l = new ImageListObj;
    l->cx = cx;
    l->cy = cy;
    l->flags = flags;
    // The initial count only reserves memory, up to 1024 entries; the list starts with no images.
    l->images.reserve(static_cast<size_t>(std::clamp(initial, 0, 1024)));
    std::lock_guard<std::mutex> g(TableLock());
    Table().insert(l);
    return reinterpret_cast<HIMAGELIST>(l);
}

BOOL ImageList_Destroy(HIMAGELIST himl) {
    auto* l = reinterpret_cast<ImageListObj*>(himl);
    {
        std::lock_guard<std::mutex> g(TableLock());
        // Erasing from the table is both the validity check and the claim: of two threads
        // destroying one handle, only one succeeds. From here on no new call can find the list, so
        // waiting once for its lock is enough before the delete.
        if (!himl || !Table().erase(l)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
    }
    { std::lock_guard<std::mutex> wait(l->m); }  // a call that found the list before has finished
    delete l;
    return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST himl) {
    Locked l(himl);
    return l ? static_cast<int>(l->images.size()) : 0;
}

BOOL ImageList_SetImageCount(HIMAGELIST himl, UINT newCount) {
    Locked l(himl);
    if (!l || newCount > 100000) return FALSE;
    // Growing adds opaque black images at the end; shrinking drops the last ones.
    l->images.resize(newCount, Blank(l->cx, l->cy));
    return TRUE;
}

int ImageList_Add(HIMAGELIST himl, HBITMAP image, HBITMAP mask) {
    // The bitmaps are read before the list is locked, so the list's lock is not held during GDI
    // work.
    QImage pixels = BitmapPixels(image);
    QImage maskPixels = mask ? BitmapPixels(mask) : QImage();
    Locked l(himl);
    if (!l || pixels.isNull()) return -1;
    auto images = Cut(pixels, l->cx, l->cy);
    // A mask is ignored unless the list was created with ILC_MASK; its images then stay fully
    // opaque.
    if (l->masked() && !maskPixels.isNull()) ApplyMask(images, maskPixels, l->cx);
    return Append(l, std::move(images));
}

int ImageList_AddMasked(HIMAGELIST himl, HBITMAP image, COLORREF maskColor) {
    QImage pixels = BitmapPixels(image);
    Locked l(himl);
    if (!l || pixels.isNull()) return -1;
    auto images = Cut(pixels, l->cx, l->cy);
    if (l->masked()) KeyOut(images, maskColor);
    return Append(l, std::move(images));
}

BOOL ImageList_Replace(HIMAGELIST himl, int i, HBITMAP image, HBITMAP mask) {
    QImage pixels = BitmapPixels(image);
    QImage maskPixels = mask ? BitmapPixels(mask) : QImage();
    Locked l(himl);
    if (!l || pixels.isNull() || i < 0 || i >= static_cast<int>(l->images.size())) return FALSE;
    auto images = Cut(pixels, l->cx, l->cy);
    if (l->masked() && !maskPixels.isNull()) ApplyMask(images, maskPixels, l->cx);
    // Only the first piece is used when the bitmap is wider than one image.
    l->images[static_cast<size_t>(i)] = images.front();
    return TRUE;
}

int ImageList_ReplaceIcon(HIMAGELIST himl, int i, HICON icon) {
    QImage pixels = IconPixels(icon);
    Locked l(himl);
    // The count is cast to int because i may be -1, which an unsigned comparison would turn into a
    // huge number.
    if (!l || pixels.isNull() || i < -1 || i >= static_cast<int>(l->images.size())) return -1;
    QImage img = pixels.size() == QSize(l->cx, l->cy)
                     ? pixels
                     : pixels.scaled(l->cx, l->cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Smooth scaling can hand back another pixel format, and the drawing code reads the images as
    // ARGB32.
    img = img.convertToFormat(QImage::Format_ARGB32);
    if (i == -1) {
        l->images.push_back(img);
        return static_cast<int>(l->images.size()) - 1;
    }
    l->images[static_cast<size_t>(i)] = img;
    return i;
}

BOOL ImageList_Remove(HIMAGELIST himl, int i) {
    Locked l(himl);
    if (!l) return FALSE;
    if (i == -1) {
        l->images.clear();
        return TRUE;
    }
    if (i < 0 || i >= static_cast<int>(l->images.size())) return FALSE;
    // Later images move down by one, so indices a program keeps for them must be adjusted.
    l->images.erase(l->images.begin() + i);
    return TRUE;
}

BOOL ImageList_DrawEx(HIMAGELIST himl, int i, HDC dc, int x, int y, int dx, int dy, COLORREF bk, COLORREF fg,
                      UINT style) {
    QImage img;
    COLORREF listBk;
    {
        // The lock is held only while the image and background colour are copied. Drawing happens
        // after it is released, so workers can change the list meanwhile.
        Locked l(himl);
        if (!l || i < 0 || i >= static_cast<int>(l->images.size())) return FALSE;
        img = l->images[static_cast<size_t>(i)];
        listBk = l->bk;
    }
    if (bk == CLR_DEFAULT) bk = listBk;
    // dx and dy crop from the top left and do not scale; 0 means the full extent. With dx 8 and dy
    // 0 a 16 x 16 image is cut to its left 8 x 16 part.
    if (dx > 0 || dy > 0) img = img.copy(0, 0, dx > 0 ? dx : img.width(), dy > 0 ? dy : img.height());
    // Drawing the mask ends here, so blending and the background colour do not apply to it.
    if (style & ILD_MASK) {
        QImage mask(img.size(), QImage::Format_ARGB32);
        for (int yy = 0; yy < img.height(); ++yy) {
            auto* s = reinterpret_cast<const uint32_t*>(img.constScanLine(yy));
            auto* d = reinterpret_cast<uint32_t*>(mask.scanLine(yy));
            for (int xx = 0; xx < img.width(); ++xx) d[xx] = (s[xx] >> 24) ? 0xff000000u : 0xffffffffu;
        }
        return DrawImageOnDC(dc, x, y, mask.width(), mask.height(), mask);
    }
    if (style & (ILD_BLEND25 | ILD_BLEND50)) {
        COLORREF toward = (fg == CLR_DEFAULT || fg == CLR_NONE) ? GetSysColor(COLOR_HIGHLIGHT) : fg;
        // Blending comes before the background is filled in, so only the image is tinted. With
        // both blend flags set, 50 percent wins.
        img = Blend(img, toward, (style & ILD_BLEND50) ? 50 : 25);
    }
    // Without a background colour, or with ILD_TRANSPARENT, the DC's own pixels show through the
    // clear parts. Otherwise an opaque fill replaces them.
    if (!(style & ILD_TRANSPARENT) && bk != CLR_NONE) {
        QImage under(img.size(), QImage::Format_ARGB32);
        under.fill(ToRgb32(bk));
        QPainter p(&under);
        p.drawImage(QPoint(0, 0), img);
        p.end();
        img = under;
    }
    return DrawImageOnDC(dc, x, y, img.width(), img.height(), img);
}

BOOL ImageList_Draw(HIMAGELIST himl, int i, HDC dc, int x, int y, UINT style) {
    return ImageList_DrawEx(himl, i, dc, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, style);
}

BOOL ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy) {
    Locked l(himl);
    if (!l || !cx || !cy) return FALSE;
    *cx = l->cx;
    *cy = l->cy;
    return TRUE;
}

BOOL ImageList_SetIconSize(HIMAGELIST himl, int cx, int cy) {
    Locked l(himl);
    if (!l || cx <= 0 || cy <= 0 || cx > 4096 || cy > 4096) return FALSE;
    l->cx = cx;
    l->cy = cy;
    // Images of the old size cannot stay, as the rest of the code relies on one size per list.
    l->images.clear();
    return TRUE;
}

HICON ImageList_GetIcon(HIMAGELIST himl, int i, UINT) {
    QImage img;
    {
        Locked l(himl);
        if (!l || i < 0 || i >= static_cast<int>(l->images.size())) return nullptr;
        img = l->images[static_cast<size_t>(i)];
    }
    // The icon is a separate, unshared copy that the caller must destroy; later changes to the
    // list do not reach it.
    return NewIcon(img, true, img.width() / 2, img.height() / 2);
}

COLORREF ImageList_SetBkColor(HIMAGELIST himl, COLORREF bk) {
    Locked l(himl);
    // CLR_NONE is also the value of a list without a background, so callers cannot tell a bad
    // handle by the result alone.
    if (!l) return CLR_NONE;
    COLORREF old = l->bk;
    l->bk = bk;
    return old;
}

COLORREF ImageList_GetBkColor(HIMAGELIST himl) {
    Locked l(himl);
    return l ? l->bk : CLR_NONE;
}
