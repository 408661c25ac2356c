// Icons: made from bitmaps, loaded from resources or the stock set, drawn and
// kept with windows (WM_SETICON).
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "host.h"
#include "images.h"
#include "icons_internal.h"

#include "win32/resource.h"

using namespace user::detail;

namespace {

// The system's icons, drawn once: 32 x 32 with an alpha channel.
QImage StockImage(uintptr_t id) {
    // Everything is drawn onto a transparent canvas, so whatever the shapes leave uncovered keeps
    // alpha 0 and shows the background through.
    QImage img(32, 32, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font("Sans");
    font.setBold(true);
    font.setPixelSize(22);
    p.setFont(font);
    // Shared by the three round icons. The circle runs from 2.5 to 29.5, and half of the 1.5 wide
    // outline takes it to 1.75 and 30.25, so it is not cut off by the 32 pixel canvas.
    auto badge = [&](QColor fill, const char* glyph) {
        p.setPen(QPen(fill.darker(140), 1.5));
        p.setBrush(fill);
        p.drawEllipse(QRectF(2.5, 2.5, 27, 27));
        p.setPen(Qt::white);
        p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, QString::fromLatin1(glyph));
    };
    switch (id) {
        case 32513:
            // The byte D7 is the multiplication sign in Latin-1, which is why the lambda decodes
            // its glyph with fromLatin1; the lone byte is not valid UTF-8.
            badge(QColor(200, 40, 40), "\xD7");
            break;  // IDI_HAND: a cross
        case 32514:
            badge(QColor(40, 90, 200), "?");
            break;  // IDI_QUESTION
        case 32516:
            badge(QColor(40, 90, 200), "i");
            break;     // IDI_ASTERISK
        case 32515: {  // IDI_EXCLAMATION: a yellow triangle
            QPainterPath tri;
            tri.moveTo(16, 2.5);
            tri.lineTo(30, 29);
            tri.lineTo(2, 29);
            tri.closeSubpath();
            p.setPen(QPen(QColor(150, 110, 0), 1.5));
            p.setBrush(QColor(250, 200, 30));
            p.drawPath(tri);
            p.setPen(Qt::black);
            // The painter holds its own copy of the font, so a changed size takes effect only once
            // setFont is called again. The text box starts at row 7 to move the mark down into the
            // wide part of the triangle.
            font.setPixelSize(18);
            p.setFont(font);
            p.drawText(QRect(0, 7, 32, 24), Qt::AlignCenter, QStringLiteral("!"));
            break;
        }
        // IsStockId lets through 32512 to 32518, so 32512, 32517 and 32518 all end up here.
        default: {  // IDI_APPLICATION and anything else: a small window
            p.setPen(QPen(QColor(60, 60, 60), 1));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(3.5, 5.5, 25, 21));
            p.fillRect(QRectF(4, 6, 24, 5), QColor(40, 90, 200));
            break;
        }
    }
    return img;
}

// Makes each stock icon on first request and returns the same handle afterwards. The mutex stays
// held while the icon is drawn, so two threads asking for one id cannot make two. The icon is
// created as shared, which keeps the cached handle valid when a program destroys it.
HICON StockIcon(uintptr_t id) {
    static std::mutex m;
    static std::map<uintptr_t, HICON> made;
    std::lock_guard<std::mutex> g(m);
    HICON& slot = made[id];
    if (!slot) slot = NewIcon(StockImage(id), true, 16, 16, true);
    return slot;
}

bool IsStockId(uintptr_t id) { return id >= 32512 && id <= 32518; }

// Tries the group resource first and then the single icon. A type that is absent, empty, too large
// or not decodable moves on to the next, and a null image comes back when neither works.
QImage ResourceImage(HINSTANCE instance, LPCSTR name) {
    for (LPCSTR type : {RT_GROUP_ICON, RT_ICON}) {
        HRSRC res = FindResource(instance, name, type);
        if (!res) continue;
        HGLOBAL g = LoadResource(instance, res);
        const auto* data = g ? static_cast<const uchar*>(LockResource(g)) : nullptr;
        DWORD size = SizeofResource(instance, res);
        // The limit is 64 << 20 = 67108864 bytes, which also keeps the cast to int below in range.
        if (!data || size == 0 || size > (64u << 20)) continue;
        QImage img;
        if (img.loadFromData(data, static_cast<int>(size))) return img.convertToFormat(QImage::Format_ARGB32);
    }
    return QImage();
}

// A mask bitmap's white pixels make the image's pixels transparent.
QImage Masked(const QImage& color, const QImage& mask) {
    // The mask is read as 32-bit pixels, so it must come from BitmapPixels or be in an equivalent
    // format. Only pure white counts as transparent: a mask pixel of 0xfffefefe leaves the image
    // pixel opaque. Pixels beyond a smaller mask keep the alpha they had.
    QImage out = color.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height() && y < mask.height(); ++y) {
        auto* p = reinterpret_cast<uint32_t*>(out.scanLine(y));
        auto* m = reinterpret_cast<const uint32_t*>(mask.constScanLine(y));
        for (int x = 0; x < out.width() && x < mask.width(); ++x)
            if ((m[x] & 0xffffff) == 0xffffff) p[x] = 0;
            else p[x] |= 0xff000000u;
    }
    return out;
}

// Makes a bitmap holding a copy of the image; whoever receives the handle has to delete it. The
// pixels are replaced directly in the bitmap object, then push() carries them to the DIB bits
// where there are any.
HBITMAP BitmapOf(const QImage& img) {
    HDC screen = GetDC(nullptr);
    HBITMAP b = CreateCompatibleBitmap(screen, img.width(), img.height());
    ReleaseDC(nullptr, screen);
    if (BitmapObj* obj = GetBitmap(b)) {
        obj->image = img.convertToFormat(QImage::Format_RGB32);
        obj->push();
    }
    return b;
}

}  // namespace

namespace user::detail {

// The index is significant: 0 is the small icon and 1 the big one, and IconDefault turns wParam
// into that index.
const char* const kIconProps[] = {"user.IconSmall", "user.IconBig"};

// Reads the property map directly, since the caller already holds the lock. The first non-null
// handle wins, in the order big, small, class icon, class small icon. A handle whose icon has been
// destroyed gives a null image, and the widget then keeps what it has.
void ApplyWindowIcon(Window* w) {
    if (!w || !w->widget) return;
    HICON icon = nullptr;
    for (const char* name : {kIconProps[1], kIconProps[0]}) {
        auto it = w->props.find(name);
        if (!icon && it != w->props.end()) icon = static_cast<HICON>(it->second);
    }
    if (!icon && w->cls) icon = w->cls->icon ? w->cls->icon : w->cls->iconSm;
    QImage img = IconPixels(icon);
    if (!img.isNull()) w->widget->setWindowIcon(QIcon(QPixmap::fromImage(img)));
}

// Returns true with *result filled in when the message was one of the two icon messages, and false
// so that the caller goes on with its other default handling.
bool IconDefault(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    const char* const* kProps = kIconProps;
    if (msg == WM_SETICON) {
        int kind = wParam == ICON_BIG ? 1 : 0;
        // The previous handle is the message's reply, so it has to be read before the property is
        // overwritten or removed.
        HICON old = static_cast<HICON>(GetProp(hwnd, kProps[kind]));
        HICON icon = reinterpret_cast<HICON>(lParam);
        if (icon) SetProp(hwnd, kProps[kind], icon);
        else RemoveProp(hwnd, kProps[kind]);
        // The desktop shows the big icon (or the small one) for a shown top-level window.
        HICON shown = static_cast<HICON>(GetProp(hwnd, kProps[1]));
        // Setting the small icon leaves the desktop's picture alone while a big one is present,
        // because the lookup is repeated here instead of using the icon just set.
        if (!shown) shown = static_cast<HICON>(GetProp(hwnd, kProps[0]));
        QImage img = IconPixels(shown);
        HostWidget* widget = nullptr;
        {
            // The lock covers only the table lookup and is released before Qt is called.
            std::lock_guard<std::recursive_mutex> g(Lock());
            if (Window* w = Find(hwnd)) widget = w->widget;
        }
        // Qt widgets may be touched only on the GUI thread. A call from another thread still
        // stores the property but does not change the widget here.
        if (widget && IsGuiThread()) widget->setWindowIcon(img.isNull() ? QIcon() : QIcon(QPixmap::fromImage(img)));
        *result = reinterpret_cast<LRESULT>(old);
        return true;
    }
    if (msg == WM_GETICON) {
        HICON icon = static_cast<HICON>(GetProp(hwnd, kProps[wParam == ICON_BIG ? 1 : 0]));
        // Only ICON_SMALL2 falls back to the big icon; asking for the plain small icon returns
        // null when none was set.
        if (!icon && wParam == 2 /* ICON_SMALL2 */) icon = static_cast<HICON>(GetProp(hwnd, kProps[1]));
        *result = reinterpret_cast<LRESULT>(icon);
        return true;
    }
    return false;
}

}  // namespace user::detail

// Builds an icon from copies of the bitmaps' pixels, so the caller keeps ownership of both bitmaps
// and may delete them afterwards. The mask is required even for a colour icon.
HICON CreateIconIndirect(PICONINFO info) {
    if (!info || !info->hbmMask) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    QImage mask = BitmapPixels(info->hbmMask);
    if (mask.isNull()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    QImage color;
    if (info->hbmColor) {
        color = BitmapPixels(info->hbmColor);
        if (color.isNull()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
    } else {
        // A monochrome icon: the AND mask above the XOR mask, twice the icon's height.
        int h = mask.height() / 2;
        // The lower half must be taken before the mask is cut down. With a 32 x 64 mask h is 32:
        // rows 32 to 63 become the colours and rows 0 to 31 the mask.
        color = mask.copy(0, h, mask.width(), h);
        mask = mask.copy(0, 0, mask.width(), h);
    }
    // The caller's hot spot counts only for cursors. An icon gets its centre, so a 48 x 48 icon
    // has 24, 24.
    int hx = info->fIcon ? color.width() / 2 : static_cast<int>(info->xHotspot);
    int hy = info->fIcon ? color.height() / 2 : static_cast<int>(info->yHotspot);
    return NewIcon(Masked(color, mask), info->fIcon != FALSE, hx, hy);
}

HICON CopyIcon(HICON icon) {
    IconObj obj;
    if (!IconInfoOf(icon, &obj)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // The shared flag is not passed on, so a copy of a stock or resource icon is an ordinary one
    // that DestroyIcon really deletes.
    return NewIcon(obj.image, obj.icon, obj.hotX, obj.hotY);
}

// Splits the icon's alpha channel back into a mask and a colour bitmap. Both are new bitmaps that
// the caller must delete.
BOOL GetIconInfo(HICON icon, PICONINFO info) {
    IconObj obj;
    if (!info || !IconInfoOf(icon, &obj)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    QImage mask(obj.image.size(), QImage::Format_RGB32);
    QImage color(obj.image.size(), QImage::Format_RGB32);
    for (int y = 0; y < obj.image.height(); ++y) {
        auto* s = reinterpret_cast<const uint32_t*>(obj.image.constScanLine(y));
        auto* m = reinterpret_cast<uint32_t*>(mask.scanLine(y));
        auto* c = reinterpret_cast<uint32_t*>(color.scanLine(y));
        for (int x = 0; x < obj.image.width(); ++x) {
            // Only alpha 0 counts as transparent. A half-transparent pixel 0x80ff0000 gives a
            // black mask pixel and the solid colour 0xffff0000, so partial alpha is lost here.
            // Transparent pixels get a white mask and black colour, which Masked turns back into
            // 0.
            bool clear = (s[x] >> 24) == 0;
            m[x] = clear ? 0xffffffffu : 0xff000000u;
            c[x] = clear ? 0xff000000u : (s[x] | 0xff000000u);
        }
    }
    info->fIcon = obj.icon;
    info->xHotspot = static_cast<DWORD>(obj.hotX);
    info->yHotspot = static_cast<DWORD>(obj.hotY);
    info->hbmMask = BitmapOf(mask);
    info->hbmColor = BitmapOf(color);
    return TRUE;
}

// The name is either a string pointer or a small integer in pointer form, and IS_INTRESOURCE has
// to tell them apart before it is read as text. Stock ids apply only without an instance; with
// one, the same number is looked up in that module's resources.
HICON LoadIcon(HINSTANCE instance, LPCSTR name) {
    uintptr_t id = reinterpret_cast<uintptr_t>(name);
    if (!instance && IS_INTRESOURCE(name) && IsStockId(id)) return StockIcon(id);
    QImage img = name ? ResourceImage(instance, name) : QImage();
    if (img.isNull()) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // Resource icons are shared, as LoadIcon's are: DestroyIcon leaves them.
    static std::mutex m;
    static std::map<std::pair<HINSTANCE, std::string>, HICON> loaded;
    // The text is copied into the key because the caller's buffer may change later. Integer 101
    // becomes "#101", the same key as the string "#101".
    std::string key = IS_INTRESOURCE(name) ? "#" + std::to_string(id) : std::string(name);
    std::lock_guard<std::mutex> g(m);
    // Repeated loads of one name from one instance return the same handle. A failed load returned
    // earlier, so it leaves no empty entry.
    HICON& slot = loaded[{instance, key}];
    if (!slot) slot = NewIcon(img, true, img.width() / 2, img.height() / 2, true);
    return slot;
}

// Succeeds for shared icons too, although FreeIcon keeps them.
BOOL DestroyIcon(HICON icon) {
    if (!FreeIcon(icon)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

// Works on a copy of the icon's record, so the icon table is not locked during drawing and another
// thread may destroy the icon meanwhile. The unnamed step argument is ignored.
BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT, HBRUSH flicker, UINT flags) {
    IconObj obj;
    if (!IconInfoOf(icon, &obj)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (flags == 0) flags = DI_NORMAL;
    // An explicit size wins, then the system size if DI_DEFAULTSIZE is set, then the image's own.
    // Width 0 without that flag draws a 48 pixel image 48 wide.
    int w = width > 0 ? width : ((flags & DI_DEFAULTSIZE) ? GetSystemMetrics(SM_CXICON) : obj.image.width());
    int h = height > 0 ? height : ((flags & DI_DEFAULTSIZE) ? GetSystemMetrics(SM_CYICON) : obj.image.height());
    QImage img = obj.image;
    // DI_NORMAL is the mask and image bits together, so exactly one of them set selects these
    // special cases. The mask alone is drawn as opaque black where the icon has pixels and opaque
    // white elsewhere.
    if ((flags & DI_NORMAL) == DI_MASK) {
        for (int yy = 0; yy < img.height(); ++yy) {
            auto* p = reinterpret_cast<uint32_t*>(img.scanLine(yy));
            for (int xx = 0; xx < img.width(); ++xx) p[xx] = (p[xx] >> 24) ? 0xff000000u : 0xffffffffu;
        }
    } else if ((flags & DI_NORMAL) == DI_IMAGE) {
        for (int yy = 0; yy < img.height(); ++yy) {
            auto* p = reinterpret_cast<uint32_t*>(img.scanLine(yy));
            // The image without its mask has no transparency, so clear pixels are painted black.
            for (int xx = 0; xx < img.width(); ++xx) p[xx] = (p[xx] >> 24) ? (p[xx] | 0xff000000u) : 0xff000000u;
        }
    }
    if (flicker) {
        // Drawn over the brush in an off-screen image, then copied as a whole.
        QImage under(w, h, QImage::Format_ARGB32);
        BrushObj* b = GetBrush(flicker);
        // Only the brush's colour is used, and white when the handle is not a brush. The fill is
        // opaque, so the finished picture replaces the whole w x h area in one step.
        under.fill(b ? ToRgb32(b->color) : 0xffffffffu);
        QPainter p(&under);
        p.drawImage(QRect(0, 0, w, h), img);
        p.end();
        img = under;
    }
    return DrawImageOnDC(dc, x, y, w, h, img) ? TRUE : FALSE;
}

// Zero sizes without DI_DEFAULTSIZE draw the icon at its image's own size, unscaled.
BOOL DrawIcon(HDC dc, int x, int y, HICON icon) { return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL); }
