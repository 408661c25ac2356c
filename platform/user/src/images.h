#pragma once
// Pixels in and out of DCs for image lists and icons: images with an alpha
// channel (0 = transparent) composed onto whatever a DC draws into.
#include "internal.h"

namespace user::detail {

// A copy of a bitmap's pixels (RGB32, opaque); a null image for a bad handle.
QImage BitmapPixels(HBITMAP bitmap);
// Draws `image` (ARGB32) at x, y of the DC in logical units, scaled to w x h when
// those differ from its size, honouring the DC's clip and origin.
bool DrawImageOnDC(HDC dc, int x, int y, int w, int h, const QImage& image);

// Icons and cursors: one ARGB32 image each.
struct IconObj {
    QImage image;
    bool icon = true;
    int hotX = 0, hotY = 0;
    bool shared = false;  // stock and resource icons live for the process
};
HICON NewIcon(const QImage& image, bool isIcon, int hotX, int hotY, bool shared = false);
// A copy of the icon's image; a null image when the handle is not an icon.
QImage IconPixels(HICON icon);
// A copy of the icon's record; false when the handle is not an icon.
bool IconInfoOf(HICON icon, IconObj* out);
// Deletes an icon (shared ones stay); false when the handle is not an icon.
bool FreeIcon(HICON icon);

}  // namespace user::detail
