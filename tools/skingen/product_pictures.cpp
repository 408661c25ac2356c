// The start window's background and the splash: the product's name and what it does, in pictures.
#include "product_pictures.h"

#include <algorithm>
#include <cmath>

#include "draw.h"
#include "pictograms.h"
#include "shapes.h"
#include "wordmark.h"

namespace skingen {
namespace {

constexpr Rgb kArrow{60, 150, 90};
constexpr Rgb kAccent{74, 187, 247};
constexpr Rgb kNameShadow{20, 34, 60};
constexpr Rgb kNote{44, 72, 112};

// An arrow from `from` to `to`, as thick as `width`, its head twice that.
void Arrow(Image& img, Point from, Point to, double width) {
    Pen p(img, 0, 0, 1);
    const double dx = to.x - from.x, dy = to.y - from.y, len = std::max(1.0, std::hypot(dx, dy));
    const double ux = dx / len, uy = dy / len, head = width * 2.2;
    const Point neck{to.x - ux * head, to.y - uy * head};
    p.Line(from, neck, width, kArrow);
    p.Polygon({{neck.x - uy * head, neck.y + ux * head}, {neck.x + uy * head, neck.y - ux * head}, to}, kArrow);
}

// Two beamed quavers, `size` high, their heads at the foot of the box.
void Notes(Image& img, double x, double y, double size, Rgb c) {
    Pen p(img, x, y, size / 100);
    p.Ellipse(18, 86, 18, 13, c);
    p.Ellipse(70, 76, 18, 13, c);
    p.Rect(31, 12, 38, 86, c);
    p.Rect(83, 2, 90, 76, c);
    p.Polygon({{31, 12}, {90, 2}, {90, 18}, {31, 28}}, c);
}

// The name in white with a soft shadow under it.
void Name(Image& img, double x, double y, double capHeight) {
    const double drop = std::max(1.0, capHeight / 22);
    DrawWordmark(img, x + drop, y + drop, capHeight, kNameShadow);
    DrawWordmark(img, x, y, capHeight, {255, 255, 255});
}

}  // namespace

Image StarterBackground(int w, int h) {
    // The band that carries the name, with a thin light rule under it.
    constexpr int kBand = 84;
    Image img = Background(w, h, kBand);
    Pen(img, 0, 0, 1).Rect(0, kBand, w, kBand + 2, kAccent);
    DrawPictogram(img, Pictogram::Disc, 28, 18, 48, 48);
    Name(img, 92, 20, 44);

    // Left of the buttons, level with the first one: a camcorder and a video recorder with
    // a tape, an arrow down to a disc beside the middle one, and by the last one the
    // recorder's sound going onto a disc too.
    DrawPictogram(img, Pictogram::Camcorder, 22, 112, 120, 72);
    DrawPictogram(img, Pictogram::Vcr, 150, 120, 124, 64);
    Arrow(img, {146, 196}, {146, 252}, 12);
    DrawPictogram(img, Pictogram::Disc, 76, 262, 140, 140);
    Notes(img, 48, 418, 96, kNote);
    Arrow(img, {160, 470}, {206, 470}, 10);
    DrawPictogram(img, Pictogram::Disc, 214, 432, 76, 76);
    return img;
}

Image Splash(int w, int h) {
    // A dark field for the name, and under it a light one with the tapes going onto a disc.
    const int field = h * 11 / 20;
    Image img = Background(w, h, field);
    Pen(img, 0, 0, 1).Rect(0, field, w, field + 3, kAccent);
    const double cap = std::min(h * 0.2, w * 0.8 * 100 / WordmarkWidth(100));
    Name(img, (w - WordmarkWidth(cap)) / 2, (field - cap) / 2, cap);

    const double row = field + (h - field) * 0.14, tall = (h - field) * 0.72;
    DrawPictogram(img, Pictogram::Camcorder, w * 0.06, row, w * 0.2, tall);
    DrawPictogram(img, Pictogram::Vcr, w * 0.28, row, w * 0.22, tall);
    Arrow(img, {w * 0.54, row + tall / 2}, {w * 0.66, row + tall / 2}, tall * 0.09);
    DrawPictogram(img, Pictogram::Disc, w * 0.7, row - tall * 0.04, tall * 1.08, tall * 1.08);
    return img;
}

}  // namespace skingen
