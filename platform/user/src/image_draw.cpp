// Composing images with transparency onto device contexts.
#include <QPainter>

#include "images.h"

namespace user::detail {

QImage BitmapPixels(HBITMAP bitmap) {
    BitmapObj* b = GetBitmap(bitmap);
    if (!b) return QImage();
    // A program can write to a DIB section's bits directly, so they are brought into the image
    // before it is copied.
    b->pull();
    return b->image.convertToFormat(QImage::Format_RGB32);
}

bool DrawImageOnDC(HDC dc, int x, int y, int w, int h, const QImage& image) {
    DCObj* d = GetDC_(dc);
    if (!d) return false;
    // Having nothing to draw counts as success; only a bad DC or a missing target fails.
    if (image.isNull() || w <= 0 || h <= 0) return true;
    QImage* target = Target(d);
    if (!target) return false;
    // With x 10, viewport 5 and window origin 3 the image lands at 12. The size is not
    // transformed.
    QPoint origin(x + d->s.viewport.x - d->s.windowOrg.x, y + d->s.viewport.y - d->s.windowOrg.y);
    {
        // The inner scope ends the painter before Done is called.
        QPainter p(target);
        p.setClipRegion(EffectiveClip(d, *target));
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        if (w == image.width() && h == image.height()) p.drawImage(origin, image);
        else p.drawImage(QRect(origin, QSize(w, h)), image);
    }
    Done(d);
    return true;
}

}  // namespace user::detail
