// The skin's look: every strip and background is drawn here from one palette.
#include "draw.h"

#include <algorithm>
#include <cmath>

#include "shapes.h"

namespace skingen {
namespace {

// The palette: slate blue bodies, a green bar, dark grey for disabled bodies (the captions
// of disabled buttons are light greys), grey for the edges of list headers.
struct Palette {
    Rgb bodyTop, bodyBottom, border;
    Rgb hoverTop, hoverBottom;
    Rgb pressedTop, pressedBottom;
    Rgb disabledTop, disabledBottom, disabledBorder;
    Rgb trackTop, trackBottom, fillTop, fillBottom;
    Rgb arrow, arrowDisabled;
    Rgb backTop, backBottom, band;
    Rgb disabledEdge;
};
constexpr Palette kLook{
    {74, 124, 186},  {40, 82, 140},   {24, 52, 94},    {92, 144, 206},  {50, 98, 160}, {30, 64, 112},   {52, 96, 154},
    {76, 80, 88},    {56, 60, 68},    {132, 136, 144}, {58, 62, 70},    {84, 88, 98},  {120, 200, 110}, {52, 142, 64},
    {255, 255, 255}, {206, 210, 216}, {236, 240, 246}, {198, 208, 222}, {44, 72, 112}, {36, 40, 48},
};

// Whether x, y lies inside a w by h rectangle with corners rounded by radius r.
bool InsideRounded(int x, int y, int w, int h, int r) {
    int cx = x < r ? r - 1 : (x >= w - r ? w - r : x);
    int cy = y < r ? r - 1 : (y >= h - r ? h - r : y);
    double dx = x - cx, dy = y - cy;
    return dx * dx + dy * dy <= (r - 0.5) * (r - 0.5);
}
bool OnRoundedEdge(int x, int y, int w, int h, int r) {
    return InsideRounded(x, y, w, h, r) && (!InsideRounded(x - 1, y, w, h, r) || !InsideRounded(x + 1, y, w, h, r) ||
                                            !InsideRounded(x, y - 1, w, h, r) || !InsideRounded(x, y + 1, w, h, r) ||
                                            x == 0 || y == 0 || x == w - 1 || y == h - 1);
}

int CornerRadius(int w, int h) { return std::max(1, std::min({8, w / 4, h / 4})); }

// A rounded body with a vertical gradient and a border `edge` pixels wide; outside the
// corners the cell shows `outside`.
Image Body(int w, int h, Rgb top, Rgb bottom, Rgb border, Rgb outside, int shift = 0, int edge = 1) {
    Image cell(w, h, outside);
    int r = CornerRadius(w, h);
    const int inner = std::max(1, r - (edge - 1));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!InsideRounded(x, y, w, h, r)) continue;
            // Past the first ring of the border, the body inset by the rest of it.
            const int e = edge - 1, iw = w - 2 * e, ih = h - 2 * e;
            const bool onEdge =
                OnRoundedEdge(x, y, w, h, r) ||
                (e > 0 && (!InsideRounded(x - e, y - e, iw, ih, inner) || OnRoundedEdge(x - e, y - e, iw, ih, inner)));
            double t = h > 1 ? static_cast<double>(std::clamp(y - shift, 0, h - 1)) / (h - 1) : 0.0;
            cell.Set(x, y, onEdge ? border : Mix(top, bottom, t));
        }
    // A soft highlight along the top inner edge.
    for (int x = r; x < w - r; ++x)
        if (h > 2 * edge) cell.Set(x, edge + shift, Mix(cell.Get(x, edge + shift), {255, 255, 255}, 0.35));
    return cell;
}

// A filled triangle pointing up (or down) centred in the w by h box at ox, oy.
// `rows` 0 sizes the arrow to its box.
void Arrow(Image& img, int ox, int oy, int w, int h, bool up, Rgb c, int rows = 0) {
    int half = rows > 0 ? rows : std::max(1, std::min(w / 4, h / 3));
    int cx = ox + w / 2, cy = oy + h / 2;
    for (int row = 0; row < half; ++row) {
        int y = up ? cy - half / 2 + row : cy + half / 2 - row;
        for (int x = cx - row; x <= cx + row; ++x) img.Set(x, y, c);
    }
}

}  // namespace

namespace {
// One look of a button: its face from top to bottom and its edge.
struct Face {
    Rgb top, bottom, border;
};
struct ButtonFaces {
    Face normal, hover, pressed, disabled;
    int edge;
};
constexpr Rgb kSilverTop{252, 253, 255}, kSilverBottom{204, 210, 220};
constexpr Rgb kNavyTop{36, 62, 104}, kNavyBottom{16, 30, 58};
constexpr Face kLightDisabled{{246, 247, 249}, {226, 229, 234}, {150, 156, 166}};

ButtonFaces FacesOf(ButtonStyle style) {
    const Face blue{kLook.bodyTop, kLook.bodyBottom, kLook.border};
    const Face darkDisabled{kLook.disabledTop, kLook.disabledBottom, kLook.disabledEdge};
    switch (style) {
        case ButtonStyle::Blue:
            break;
        case ButtonStyle::Silver:
            // The lit face is the lightest and framed in blue: a red caption keeps to it.
            return {{kSilverTop, kSilverBottom, {60, 90, 140}},
                    {{255, 255, 255}, {226, 232, 242}, {40, 100, 200}},
                    {{214, 220, 230}, {242, 245, 250}, {40, 100, 200}},
                    darkDisabled,
                    2};
        case ButtonStyle::SilverNavyLit:
            return {{kSilverTop, kSilverBottom, {30, 60, 110}},
                    {kNavyTop, kNavyBottom, {74, 187, 247}},
                    {kNavyBottom, kNavyTop, {74, 187, 247}},
                    kLightDisabled,
                    2};
        case ButtonStyle::BlueNavyLit:
            return {
                blue, {kNavyTop, kNavyBottom, {1, 179, 59}}, {kNavyBottom, kNavyTop, {1, 179, 59}}, kLightDisabled, 2};
    }
    return {blue,
            {kLook.hoverTop, kLook.hoverBottom, kLook.border},
            {kLook.pressedTop, kLook.pressedBottom, kLook.border},
            darkDisabled,
            1};
}
}  // namespace

Image ButtonStrip(int w, int h, ButtonStyle style) {
    const ButtonFaces faces = FacesOf(style);
    Image strip(w * 5, h);
    const Rgb outside = kLook.backTop;
    auto body = [&](const Face& f, int shift) {
        return Body(w, h, f.top, f.bottom, f.border, outside, shift, faces.edge);
    };
    strip.Paste(body(faces.normal, 0), 0, 0);
    Image shape(w, h, kShapeKey);
    int r = CornerRadius(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (InsideRounded(x, y, w, h, r)) shape.Set(x, y, {255, 255, 255});
    strip.Paste(shape, w, 0);
    strip.Paste(body(faces.hover, 0), 2 * w, 0);
    // The pressed body is drawn a row lower.
    strip.Paste(body(faces.pressed, 1), 3 * w, 0);
    strip.Paste(body(faces.disabled, 0), 4 * w, 0);
    return strip;
}

Image ProgressStrip(int w, int h) {
    Image strip(w, h);
    int half = h / 2;
    for (int y = 0; y < half; ++y) {
        double t = half > 1 ? static_cast<double>(y) / (half - 1) : 0.0;
        for (int x = 0; x < w; ++x) {
            strip.Set(x, y, Mix(kLook.trackTop, kLook.trackBottom, t));
            strip.Set(x, half + y, Mix(kLook.fillTop, kLook.fillBottom, t));
        }
    }
    return strip;
}

Image StepStrip(int w, int h, int states) {
    Image strip(w, h * states, kLook.backTop);
    constexpr int kMarks = 6;
    const int gap = std::max(2, w / 32), mark = std::max(2, (w - gap * (kMarks + 1)) / kMarks);
    const int markH = std::max(2, h / 3), top = (h - markH) / 2;
    for (int state = 0; state < states; ++state) {
        strip.Paste(Body(w, h, kLook.bodyTop, kLook.bodyBottom, kLook.border, kLook.backTop), 0, state * h);
        for (int m = 0; m < kMarks; ++m) {
            const Rgb c = m < state ? kLook.fillTop : kLook.trackTop;
            const int x0 = gap + m * (mark + gap);
            for (int y = 0; y < markH; ++y)
                for (int x = 0; x < mark; ++x) strip.Set(x0 + x, state * h + top + y, c);
        }
    }
    return strip;
}

Image SpinStrip(int w, int h) {
    Image strip(w * 4, h);
    for (int cell = 0; cell < 4; ++cell) {
        int upperH = h / 2, lowerH = h - upperH;
        bool disabled = cell == 3;
        Rgb top = disabled ? kLook.disabledTop : kLook.bodyTop,
            bottom = disabled ? kLook.disabledBottom : kLook.bodyBottom;
        Rgb border = disabled ? kLook.disabledBorder : kLook.border;
        Image upper = cell == 1 ? Body(w, upperH, kLook.pressedTop, kLook.pressedBottom, border, kLook.backTop, 1)
                                : Body(w, upperH, top, bottom, border, kLook.backTop);
        Image lower = cell == 2 ? Body(w, lowerH, kLook.pressedTop, kLook.pressedBottom, border, kLook.backTop, 1)
                                : Body(w, lowerH, top, bottom, border, kLook.backTop);
        Rgb arrow = disabled ? kLook.arrowDisabled : kLook.arrow;
        // Large arrows: beside a low field the control shows each half squeezed.
        const int rows = std::max(2, std::min(w * 3 / 8, std::min(upperH, lowerH) * 2 / 5));
        Arrow(upper, 0, 0, w, upperH, true, arrow, rows);
        Arrow(lower, 0, 0, w, lowerH, false, arrow, rows);
        strip.Paste(upper, cell * w, 0);
        strip.Paste(lower, cell * w, upperH);
    }
    return strip;
}

Image ComboArrowStrip(int w, int h) {
    Image strip(w * 3, h);
    const Rgb tops[3] = {kLook.bodyTop, kLook.pressedTop, kLook.disabledTop};
    const Rgb bottoms[3] = {kLook.bodyBottom, kLook.pressedBottom, kLook.disabledBottom};
    for (int cell = 0; cell < 3; ++cell) {
        Image c(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                c.Set(x, y, Mix(tops[cell], bottoms[cell], h > 1 ? static_cast<double>(y) / (h - 1) : 0.0));
        Arrow(c, 0, 0, w, h, false, cell == 2 ? kLook.arrowDisabled : kLook.arrow);
        strip.Paste(c, cell * w, 0);
    }
    return strip;
}

Rgb BandRow(int y, int bandHeight) {
    return Mix(kLook.band, kLook.bodyBottom, bandHeight > 0 ? static_cast<double>(y) / bandHeight : 0.0);
}

Image Background(int w, int h, int bandHeight) {
    Image img(w, h);
    int band = std::min(h, bandHeight);
    for (int y = 0; y < h; ++y) {
        double t = h > 1 ? static_cast<double>(y) / (h - 1) : 0.0;
        Rgb row = y < band ? BandRow(y, band) : Mix(kLook.backTop, kLook.backBottom, t);
        for (int x = 0; x < w; ++x) img.Set(x, y, row);
    }
    return img;
}

namespace {
// The wizard puts its pages 11 rows below the top of its window; the band of the window
// runs on for 10 rows into each page, clear of the page title 14 rows down the page.
constexpr int kPageTop = 11, kPageBand = 10, kFrameBand = kPageTop + kPageBand;
}  // namespace

Image WizardFrame(int w, int h) { return Background(w, h, kFrameBand); }

namespace {
Rgb Tint(int variant) {
    static constexpr Rgb kTints[] = {{70, 130, 180}, {60, 160, 120}, {180, 120, 60}, {150, 90, 170},
                                     {90, 150, 200}, {200, 90, 90},  {110, 170, 70}, {120, 120, 190}};
    return kTints[static_cast<unsigned>(variant) % std::size(kTints)];
}
void FillRounded(Image& img, int x0, int y0, int w, int h, Rgb top, Rgb bottom) {
    const int r = CornerRadius(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (InsideRounded(x, y, w, h, r) && x0 + x < img.Width() && y0 + y < img.Height())
                img.Set(
                    x0 + x, y0 + y,
                    OnRoundedEdge(x, y, w, h, r) ? kLook.border : Mix(top, bottom, h > 1 ? double(y) / (h - 1) : 0));
}
}  // namespace

Image WizardPage(int w, int h, int variant) {
    Image img = Background(w, h, 0);
    for (int y = 0; y < kPageBand && y < h; ++y)
        for (int x = 0; x < w; ++x) img.Set(x, y, BandRow(kPageTop + y, kFrameBand));
    const Rgb tint = Tint(variant);
    // A rule in the page's tint under the title and a soft glow in the lower right corner,
    // both clear of where the pages put their texts and controls.
    for (int y = 64; y < 67 && y < h; ++y)
        for (int x = 40; x < w - 40; ++x) img.Set(x, y, Mix(tint, img.Get(x, y), double(x - 40) / (w - 80)));
    for (int y = h * 3 / 4; y < h; ++y)
        for (int x = w * 3 / 4; x < w; ++x) {
            const double dx = double(w - x) / (w / 4), dy = double(h - y) / (h / 4);
            const double d = std::min(1.0, std::sqrt(dx * dx + dy * dy));
            img.Set(x, y, Mix(Mix(tint, {255, 255, 255}, 0.5), img.Get(x, y), d));
        }
    return img;
}

Image Logo(int w, int h) {
    Image img = Body(w, h, kLook.hoverTop, kLook.bodyBottom, kLook.border, kLook.backTop);
    // Perforations along the top and bottom edges.
    const int hole = std::max(2, h / 10);
    for (int x = hole * 2; x + hole < w - hole; x += hole * 3)
        for (int dy = 0; dy < hole; ++dy)
            for (int dx = 0; dx < hole; ++dx) {
                img.Set(x + dx, hole + dy, kLook.backTop);
                img.Set(x + dx, h - 2 * hole + dy, kLook.backTop);
            }
    // A play arrow in the middle.
    const int cx = w / 2, cy = h / 2, half = std::max(2, h / 4);
    for (int y = -half; y <= half; ++y)
        for (int x = 0; x <= 2 * (half - std::abs(y)); ++x) img.Set(cx - half / 2 + x, cy + y, kLook.arrow);
    return img;
}

Image ScenePicture(int w, int h, int variant) {
    Image img(w, h);
    const bool warm = variant == 0;
    const Rgb skyTop = warm ? Rgb{250, 120, 60} : Rgb{70, 140, 230};
    const Rgb skyBottom = warm ? Rgb{255, 214, 120} : Rgb{190, 225, 255};
    const Rgb ground = warm ? Rgb{70, 40, 60} : Rgb{60, 160, 70};
    const Rgb groundDark = warm ? Rgb{40, 24, 40} : Rgb{36, 110, 44};
    const int horizon = h * 2 / 3;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            Rgb c;
            if (y < horizon) {
                c = Mix(skyTop, skyBottom, horizon > 1 ? static_cast<double>(y) / (horizon - 1) : 0.0);
            } else {
                // Stripes across the ground make motion visible.
                c = ((x / std::max(1, w / 8)) + (y / std::max(1, h / 10))) % 2 ? ground : groundDark;
            }
            img.Set(x, y, c);
        }
    }
    // The sun (warm) or a white cloud (cool) in the sky, off centre.
    const double cx = warm ? w * 0.7 : w * 0.3, cy = horizon * 0.45, r = std::max(2.0, std::min(w, h) * 0.18);
    for (int y = 0; y < horizon; ++y)
        for (int x = 0; x < w; ++x) {
            double dx = x - cx, dy = (y - cy) * (warm ? 1.0 : 1.8);
            if (dx * dx + dy * dy <= r * r) img.Set(x, y, warm ? Rgb{255, 250, 210} : Rgb{250, 252, 255});
        }
    // A dark frame keeps the edges apart from whatever surrounds the picture.
    for (int x = 0; x < w; ++x) {
        img.Set(x, 0, kLook.border);
        img.Set(x, h - 1, kLook.border);
    }
    for (int y = 0; y < h; ++y) {
        img.Set(0, y, kLook.border);
        img.Set(w - 1, y, kLook.border);
    }
    return img;
}

Image Backdrop(int w, int h, std::span<const Panel> panels) {
    Image img = Background(w, h);
    for (const Panel& p : panels) {
        Image inset = Body(p.width, p.height, kLook.backTop, Mix(kLook.backTop, kLook.backBottom, 0.5), kLook.border,
                           kLook.backBottom);
        const int r = CornerRadius(p.width, p.height);
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                if (InsideRounded(x, y, p.width, p.height, r)) img.Set(p.x + x, p.y + y, inset.Get(x, y));
    }
    return img;
}

Image DarkPanels(int w, int h, std::span<const Panel> panels) {
    // No dark band: the capture page's status line of green and black texts runs along the top.
    Image img = Background(w, h, 0);
    for (const Panel& p : panels) FillRounded(img, p.x, p.y, p.width, p.height, kLook.band, kLook.bodyBottom);
    return img;
}

Image ToolboxGlyph(int w, int h) {
    Image img(w, h, {192, 192, 192});
    for (int y = 1; y < h - 4; ++y)
        for (int x = 1; x < w - 5; ++x) img.Set(x, y, {0, 0, 128});
    for (int y = 4; y < h - 1; ++y)
        for (int x = 5; x < w - 1; ++x) img.Set(x, y, x + y < w ? Rgb{255, 255, 0} : Rgb{0, 128, 0});
    return img;
}

Image GlyphButtonStrip(int w, int h, Glyph glyph) {
    Image strip = ButtonStrip(w, h);
    for (int cell = 0; cell < 5; ++cell) {
        if (cell == 1) continue;  // the shape cell stays as it is
        // The pressed body is drawn a row lower; its sign goes with it.
        DrawGlyph(strip, glyph, cell * w, cell == 3 ? 1 : 0, w, h, cell == 4);
    }
    return strip;
}

Image PictureButtonStrip(int w, int h, Pictogram what) {
    Image strip(w * 5, h, kLook.backTop);
    const int r = CornerRadius(w, h);
    Image shape(w, h, kShapeKey);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (InsideRounded(x, y, w, h, r)) shape.Set(x, y, {255, 255, 255});
    strip.Paste(shape, w, 0);
    struct Look {
        int cell;
        Rgb top, bottom, outline;
        double edge;
    };
    const Look looks[] = {
        {0, {255, 255, 255}, {226, 232, 242}, {120, 136, 164}, 1},  // normal
        {2, {246, 250, 255}, {206, 222, 246}, {60, 110, 200}, 2},   // the pointer over it
        {3, {222, 234, 255}, {186, 208, 248}, {20, 70, 210}, 4},    // chosen
        {4, {255, 255, 255}, {226, 232, 242}, {120, 136, 164}, 1},  // disabled, greyed below
    };
    for (const Look& look : looks) {
        const int x0 = look.cell * w;
        Pen(strip, x0, 0, 1).Panel(0, 0, w, h, r, look.top, look.bottom, look.outline, look.edge);
        DrawPictogram(strip, what, x0 + 12, 8, w - 24, h - 16);
        if (look.cell == 3) {
            // A tick in a round badge in the top right corner says "this one".
            Pen badge(strip, x0, 0, 1);
            badge.Circle(w - 17, 16, 11, look.outline);
            badge.Path({{w - 23.0, 16}, {w - 19.0, 21}, {w - 11.0, 11}}, 3, {255, 255, 255});
        }
    }
    for (int y = 0; y < h; ++y)
        for (int x = 4 * w; x < 5 * w; ++x) {
            const Rgb c = strip.Get(x, y);
            const double luma = 0.3 * c.r + 0.59 * c.g + 0.11 * c.b;
            const uint8_t grey = static_cast<uint8_t>(std::lround(luma * 0.5 + 230 * 0.5));
            strip.Set(x, y, {grey, grey, grey});
        }
    return strip;
}

Image MeterStrip(int width, int height, int bands) {
    const int cell = width / (bands + 1);
    Image strip(width, height, {8, 12, 20});
    for (int band = 0; band <= bands; ++band) {
        const bool unlit = band == bands;
        // Each band leans a little further from green towards cyan.
        const double lean = bands > 1 ? static_cast<double>(band) / (bands - 1) : 0.0;
        for (int y = 0; y < height; ++y) {
            if (y % 3 == 2) continue;  // the gaps between the segments
            const double t = height > 1 ? 1.0 - static_cast<double>(y) / (height - 1) : 0.0;
            Rgb lit = t < 0.6    ? Mix({40, 200, 60}, {40, 190, 190}, lean * 0.5)
                      : t < 0.85 ? Rgb{235, 210, 40}
                                 : Rgb{235, 50, 40};
            const Rgb c = unlit ? Rgb{34, 44, 58} : lit;
            for (int x = 2; x < cell - 2; ++x) strip.Set(band * cell + x, y, c);
        }
    }
    return strip;
}

Image HeaderStrip(int w, int h) {
    Image strip(w, h);
    const int half = w / 2;
    for (int look = 0; look < 2; ++look) {
        const Rgb top = look ? Rgb{226, 236, 250} : Rgb{244, 244, 246};
        const Rgb bottom = look ? Rgb{170, 196, 232} : Rgb{200, 202, 208};
        for (int y = 0; y < h; ++y) {
            const Rgb row = Mix(top, bottom, h > 1 ? static_cast<double>(y) / (h - 1) : 0.0);
            for (int x = 0; x < half; ++x) {
                Rgb c = row;
                if (y == h - 1) c = kLook.disabledBorder;
                if (x == half - 1) c = kLook.disabledBorder;  // the edge between two columns
                if (x == 0) c = Mix(row, {255, 255, 255}, 0.6);
                strip.Set(look * half + x, y, c);
            }
        }
    }
    return strip;
}

Image NoteIcon(int w, int h) {
    Image img(w, h, {255, 255, 255});
    const double r = std::min(w, h) / 2.0 - 0.5, cx = (w - 1) / 2.0, cy = (h - 1) / 2.0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double d = std::hypot(x - cx, y - cy);
            if (d <= r)
                img.Set(x, y, d <= r * 0.25 ? Rgb{255, 255, 255} : Mix(kLook.hoverTop, kLook.bodyBottom, d / r));
        }
    return img;
}

Image RecorderBackground(int w, int h) {
    Image img = Background(w, h);
    auto panel = [&](int x0, int y0, int x1, int y1, Rgb top, Rgb bottom, Rgb border) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const bool edge = x == x0 || y == y0 || x == x1 - 1 || y == y1 - 1;
                img.Set(x, y, edge ? border : Mix(top, bottom, static_cast<double>(y - y0) / std::max(1, y1 - y0 - 1)));
            }
    };
    panel(18, 48, 142, 258, kLook.bodyTop, kLook.bodyBottom, kLook.border);   // REC and Stop
    panel(160, 53, 650, 120, {8, 12, 20}, {20, 26, 36}, kLook.border);        // the level meter's well
    for (int x = 18; x < w - 18; ++x) img.Set(x, 296, kLook.disabledBorder);  // above the file list
    return img;
}

Image Icon(int w, int h) {
    Image img = Body(w, h, kLook.bodyTop, kLook.bodyBottom, kLook.border, kLook.backTop);
    const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0, r = std::min(w, h) / 4.0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) img.Set(x, y, {236, 64, 52});
    return img;
}

}  // namespace skingen
