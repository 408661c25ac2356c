// The small signs of the skinned buttons, drawn smooth-edged into a box.
#include "glyphs.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "shapes.h"

namespace skingen {

void DrawGlyph(Image& image, Glyph glyph, double x, double y, double w, double h, bool muted) {
    // Muted signs sit on the dark grey of a disabled button: a light grey, dimmer than white.
    const Rgb white = muted ? Rgb{164, 168, 176} : Rgb{250, 250, 250};
    const double cx = x + w / 2, cy = y + h / 2, size = std::min(w, h);
    Pen p(image, 0, 0, 1);
    switch (glyph) {
        case Glyph::Record:
            p.Circle(cx, cy, size / 4 + 0.5, muted ? white : Rgb{226, 36, 36});
            return;
        case Glyph::Stop:
            p.Rect(cx - size / 4, cy - size / 4, cx + size / 4 + 1, cy + size / 4 + 1, white);
            return;
        case Glyph::Settings: {
            // A gear of eight teeth around a hole.
            const double outer = size * 0.36, inner = outer * 0.74, hole = outer * 0.32;
            p.Fill(
                cx - outer, cy - outer, cx + outer, cy + outer,
                [=](double px, double py) {
                    const double d = std::hypot(px - cx, py - cy);
                    if (d < hole || d > outer) return false;
                    if (d <= inner) return true;
                    const double turn = std::atan2(py - cy, px - cx) / (2 * std::numbers::pi) * 8 + 8.25;
                    const double phase = turn - std::floor(turn);
                    // Teeth narrow a little towards their tips.
                    const double half = 0.25 - 0.06 * (d - inner) / (outer - inner);
                    return std::abs(phase - 0.5) < half;
                },
                [=](double, double) { return white; });
            return;
        }
        case Glyph::Folder: {
            // A yellow folder: the back with its tab, then the front leaning over it.
            const double fw = std::min(w * 0.62, h * 0.95), fh = fw * 0.7;
            const double left = cx - fw / 2, top = cy - fh / 2;
            const Rgb back = muted ? Rgb{130, 132, 136} : Rgb{226, 170, 40};
            const Rgb front = muted ? Rgb{164, 168, 176} : Rgb{252, 212, 84};
            p.Polygon({{left, top + fh * 0.12},
                       {left + fw * 0.38, top + fh * 0.12},
                       {left + fw * 0.46, top + fh * 0.26},
                       {left + fw, top + fh * 0.26},
                       {left + fw, top + fh},
                       {left, top + fh}},
                      back);
            p.Polygon({{left + fw * 0.08, top + fh * 0.42},
                       {left + fw * 1.04, top + fh * 0.42},
                       {left + fw * 0.96, top + fh},
                       {left, top + fh}},
                      front);
            return;
        }
        case Glyph::Minimize:
            p.RoundRect(cx - w * 0.26, y + h * 0.64, cx + w * 0.26, y + h * 0.64 + std::max(2.0, h * 0.12), 1, white);
            return;
    }
}

}  // namespace skingen
