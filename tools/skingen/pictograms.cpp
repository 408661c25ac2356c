// Pictures of the capture hardware, plugs, tape players and the computer, in design units.
#include "pictograms.h"

#include <algorithm>
#include <cmath>

#include "shapes.h"

namespace skingen {
namespace {

constexpr Rgb kInk{22, 24, 30};
constexpr Rgb kDark{40, 42, 50};
constexpr Rgb kSteelTop{232, 234, 238}, kSteelBottom{150, 154, 164}, kSteelEdge{96, 100, 110};
constexpr Rgb kYellow{246, 204, 32}, kYellowDark{196, 150, 10};
constexpr Rgb kWhiteJack{244, 244, 240}, kWhiteDark{176, 178, 180};
constexpr Rgb kRed{222, 52, 44}, kRedDark{150, 28, 24};
constexpr Rgb kGold{232, 186, 60};

struct Design {
    double width, height;
};
Design DesignOf(Pictogram what) {
    switch (what) {
        case Pictogram::UsbDevice:
            return {132, 56};
        case Pictogram::PciCard:
            return {130, 64};
        case Pictogram::Composite:
            return {120, 62};
        case Pictogram::SVideo:
            return {132, 64};
        case Pictogram::Vcr:
            return {124, 56};
        case Pictogram::Camcorder:
            return {120, 66};
        case Pictogram::Computer:
        case Pictogram::ComputerWithCard:
            return {232, 164};
        case Pictogram::InternalWriter:
            return {124, 46};
        case Pictogram::ExternalWriter:
            return {136, 58};
        case Pictogram::Disc:
            return {60, 60};
        case Pictogram::Speaker:
            return {86, 80};
    }
    return {1, 1};
}

// The pen that draws the design as large as fits, centred in the box.
Pen Fitted(Image& image, Pictogram what, double x, double y, double w, double h) {
    const Design d = DesignOf(what);
    const double s = std::min(w / d.width, h / d.height);
    return Pen(image, x + (w - d.width * s) / 2, y + (h - d.height * s) / 2, s);
}

// One RCA plug lying along y, its tip at the right: cable, coloured body, steel skirt, pin.
void RcaPlug(Pen& p, double x, double y, double size, Rgb body, Rgb bodyDark) {
    const double k = size;
    p.Line({x, y}, {x + 28 * k, y}, 5 * k, bodyDark);
    p.Panel(x + 24 * k, y - 7 * k, x + 58 * k, y + 7 * k, 3 * k, body, bodyDark, Mix(bodyDark, kInk, 0.4), 0.8 * k);
    for (int ridge = 0; ridge < 3; ++ridge)
        p.Rect(x + (30 + 6 * ridge) * k, y - 7 * k, x + (31.5 + 6 * ridge) * k, y + 7 * k, Mix(bodyDark, kInk, 0.2));
    p.Panel(x + 58 * k, y - 5.5 * k, x + 76 * k, y + 5.5 * k, 1.5 * k, kSteelTop, kSteelBottom, kSteelEdge, 0.7 * k);
    p.RoundRect(x + 76 * k, y - 1.8 * k, x + 90 * k, y + 1.8 * k, 1.8 * k, kSteelTop, kSteelBottom);
}

// A round jack seen face on: a coloured collar around a dark hole.
void Jack(Pen& p, double cx, double cy, double r, Rgb collar) {
    p.Circle(cx, cy, r, Mix(collar, kInk, 0.35));
    p.Circle(cx, cy, r * 0.82, collar);
    p.Circle(cx, cy, r * 0.38, kInk);
}

// The four-pin plug face on: steel shell, black insulator, four gold pins and the key.
void SVideoFace(Pen& p, double cx, double cy, double r) {
    p.Circle(cx, cy, r, kSteelEdge);
    p.Circle(cx, cy, r * 0.92, kSteelTop);
    p.Circle(cx, cy, r * 0.78, kInk);
    const double pin = r * 0.13;
    p.Circle(cx - r * 0.40, cy - r * 0.28, pin, kGold);
    p.Circle(cx + r * 0.40, cy - r * 0.28, pin, kGold);
    p.Circle(cx - r * 0.46, cy + r * 0.22, pin, kGold);
    p.Circle(cx + r * 0.46, cy + r * 0.22, pin, kGold);
    p.Rect(cx - r * 0.14, cy + r * 0.18, cx + r * 0.14, cy + r * 0.62, Rgb{92, 94, 102});
}

void UsbDevice(Pen& p) {
    // The box, its four input jacks on the front face.
    p.Panel(0, 10, 66, 50, 6, Rgb{86, 136, 204}, Rgb{38, 78, 140}, Rgb{20, 44, 84}, 1.2);
    p.Rect(4, 14, 62, 16, Rgb{140, 182, 236});
    Jack(p, 11, 34, 5, kYellow);
    Jack(p, 24, 34, 5, kWhiteJack);
    Jack(p, 37, 34, 5, kRed);
    SVideoFace(p, 53, 34, 6.5);
    // A short cable to the USB plug: a black grip and the steel shell with its two holes.
    p.Curve({66, 30}, {76, 30}, {78, 30}, {88, 30}, 4.5, kInk);
    p.Panel(86, 21, 106, 39, 3, Rgb{70, 72, 80}, kInk, kInk, 0.8);
    // The USB mark on the grip: a stem, two arms, a round and a square end.
    p.Line({90, 30}, {103, 30}, 1.1, Rgb{230, 232, 236});
    p.Polygon({{104.5, 30}, {101.5, 28.2}, {101.5, 31.8}}, Rgb{230, 232, 236});
    p.Path({{93, 30}, {96, 26.5}, {99, 26.5}}, 1.0, Rgb{230, 232, 236});
    p.Circle(99.5, 26.5, 1.2, Rgb{230, 232, 236});
    p.Path({{95, 30}, {98, 33.5}, {100, 33.5}}, 1.0, Rgb{230, 232, 236});
    p.Rect(99.5, 32.5, 101.5, 34.5, Rgb{230, 232, 236});
    p.Circle(90, 30, 1.4, Rgb{230, 232, 236});
    p.Panel(106, 22, 132, 38, 1, kSteelTop, kSteelBottom, kSteelEdge, 0.9);
    p.Rect(111, 26, 117, 31, kDark);
    p.Rect(122, 26, 128, 31, kDark);
}

void PciCard(Pen& p) {
    // The board with its edge connector: gold fingers with a notch.
    p.Rect(26, 50, 122, 57, Rgb{26, 104, 54});
    for (double x = 28; x + 2 < 120; x += 3.4)
        if (x < 58 || x > 63) p.Rect(x, 51, x + 2.2, 62, kGold);
    p.Panel(8, 6, 126, 52, 2, Rgb{46, 150, 78}, Rgb{28, 112, 58}, Rgb{16, 72, 36}, 1);
    // Traces, the tuner's steel can and two chips.
    for (int i = 0; i < 4; ++i) p.Line({44, 42.0 + i * 2.2}, {120, 42.0 + i * 2.2}, 0.7, Rgb{80, 180, 110});
    p.Panel(14, 11, 44, 38, 1.5, kSteelTop, kSteelBottom, kSteelEdge, 0.8);
    p.Circle(29, 24.5, 2.5, kSteelEdge);
    for (int i = 0; i < 6; ++i) {
        p.Rect(56 + i * 3.6, 13, 57.6 + i * 3.6, 16, kSteelBottom);
        p.Rect(56 + i * 3.6, 37, 57.6 + i * 3.6, 40, kSteelBottom);
    }
    p.RoundRect(54, 16, 78, 37, 1, Rgb{44, 46, 54}, kInk);
    p.RoundRect(88, 18, 106, 32, 1, Rgb{44, 46, 54}, kInk);
    // The steel bracket at the back with its jacks.
    p.Panel(0, 0, 9, 60, 1, kSteelTop, kSteelBottom, kSteelEdge, 0.8);
    p.Rect(0, 0, 16, 3.5, kSteelEdge);
    Jack(p, 4.5, 14, 3.6, kYellow);
    SVideoFace(p, 4.5, 26, 3.9);
    Jack(p, 4.5, 38, 3.2, kWhiteJack);
    Jack(p, 4.5, 48, 3.2, kRed);
}

void Composite(Pen& p) {
    // The yellow video plug in front, the white and red sound plugs behind it.
    RcaPlug(p, 18, 12, 0.78, kWhiteJack, kWhiteDark);
    RcaPlug(p, 18, 50, 0.78, kRed, kRedDark);
    RcaPlug(p, 0, 31, 1.3, kYellow, kYellowDark);
}

void SVideo(Pen& p) {
    // From the side: cable, moulded body, steel skirt and pins; then face on.
    p.Line({0, 32}, {30, 32}, 8, kInk);
    p.Panel(26, 19, 60, 45, 5, Rgb{76, 78, 88}, kInk, kInk, 0.8);
    p.Panel(60, 22, 72, 42, 1.5, kSteelTop, kSteelBottom, kSteelEdge, 0.7);
    for (double y : {26.0, 30.0, 34.0, 38.0}) p.Rect(72, y - 0.8, 80, y + 0.8, kGold);
    SVideoFace(p, 108, 32, 24);
}

void Vcr(Pen& p) {
    // A tape going into the slot: black shell, white label, two reel windows.
    p.RoundRect(26, 0, 74, 30, 2, Rgb{52, 52, 58}, kInk);
    p.Rect(31, 3, 69, 9, Rgb{236, 236, 230});
    for (double x : {40.0, 60.0}) {
        p.Circle(x, 17, 5.5, Rgb{190, 192, 198});
        p.Circle(x, 17, 2.2, kDark);
    }
    // The body, the slot, the clock and the buttons.
    p.Panel(0, 20, 124, 51, 4, Rgb{112, 116, 126}, Rgb{58, 62, 72}, Rgb{30, 32, 38}, 1.2);
    p.Rect(4, 23, 120, 24.5, Rgb{150, 154, 164});
    p.Rect(22, 26, 78, 31.5, Rgb{14, 14, 18});
    p.Rect(22, 31.5, 78, 33, Rgb{130, 134, 144});
    p.RoundRect(84, 26, 116, 36, 1.5, Rgb{12, 40, 34});
    for (int digit = 0; digit < 4; ++digit) {
        const double x = 87 + digit * 7 + (digit > 1 ? 1.5 : 0);
        p.Rect(x, 28, x + 4, 34, Rgb{90, 240, 140});
        p.Rect(x + 1, 29, x + 3, 30.5, Rgb{12, 40, 34});
        p.Rect(x + 1, 31.5, x + 3, 33, Rgb{12, 40, 34});
    }
    p.Circle(100.5, 29.5, 0.6, Rgb{90, 240, 140});
    p.Circle(100.5, 32.5, 0.6, Rgb{90, 240, 140});
    for (int b = 0; b < 4; ++b) p.RoundRect(56 + b * 9, 40, 63 + b * 9, 45, 1.5, Rgb{206, 208, 214}, kSteelBottom);
    p.Polygon({{67.5, 41}, {67.5, 44}, {70.5, 42.5}}, Rgb{40, 150, 70});
    p.Circle(10, 42.5, 3, Rgb{206, 208, 214});
    p.Circle(10, 42.5, 1.2, Rgb{60, 200, 90});
    p.Rect(8, 51, 20, 55, kInk);
    p.Rect(104, 51, 116, 55, kInk);
}

void Camcorder(Pen& p) {
    // The hand strap, the body and the viewfinder at the back.
    p.RoundRect(98, 20, 110, 56, 5, Rgb{50, 50, 56}, kInk);
    p.Panel(30, 14, 104, 58, 9, Rgb{116, 120, 130}, Rgb{54, 58, 68}, Rgb{28, 30, 36}, 1.2);
    p.Panel(70, 3, 108, 16, 3, Rgb{96, 100, 110}, Rgb{48, 52, 60}, Rgb{28, 30, 36}, 1);
    p.RoundRect(106, 1, 118, 18, 4, Rgb{40, 40, 46}, kInk);
    // The lens barrel, its hood and the glass.
    p.Panel(8, 20, 40, 52, 3, Rgb{72, 74, 84}, Rgb{28, 30, 36}, kInk, 1);
    p.Panel(1, 15, 12, 57, 2, Rgb{58, 60, 68}, kInk, kInk, 1);
    p.Ellipse(5, 36, 3.8, 16, Rgb{40, 80, 150});
    p.Ellipse(4.5, 30, 1.4, 5, Rgb{170, 206, 245});
    // The flip-out screen and the red record button.
    p.Panel(46, 23, 86, 49, 2, Rgb{44, 46, 54}, kInk, kInk, 1);
    p.RoundRect(49, 26, 83, 46, 1, Rgb{100, 170, 240}, Rgb{36, 80, 150});
    p.Polygon({{49, 46}, {62, 34}, {70, 40}, {76, 35}, {83, 42}, {83, 46}}, Rgb{60, 150, 80});
    p.Circle(93, 50, 3.4, kRed);
    p.Rect(40, 10, 56, 14, Rgb{60, 62, 70});
}

void Computer(Pen& p, bool openOnCard) {
    // The monitor on its stand.
    p.Polygon({{142, 118}, {158, 118}, {164, 146}, {136, 146}}, Rgb{70, 74, 84});
    p.RoundRect(118, 144, 182, 152, 3, Rgb{90, 94, 104}, Rgb{50, 54, 62});
    p.Panel(88, 26, 232, 122, 5, Rgb{56, 60, 70}, Rgb{30, 32, 38}, kInk, 1.2);
    p.RoundRect(95, 33, 225, 114, 1, Rgb{120, 190, 250}, Rgb{40, 100, 180});
    p.Polygon({{95, 114}, {130, 80}, {152, 98}, {176, 74}, {225, 108}, {225, 114}}, Rgb{70, 160, 90});
    p.Circle(200, 52, 8, Rgb{255, 236, 150});
    // The tower, its rear to the left where the cables come in.
    p.Panel(0, 0, 78, 164, 5, Rgb{222, 226, 232}, Rgb{170, 174, 184}, Rgb{90, 94, 104}, 1.4);
    if (openOnCard) {
        // The side panel off: the dark inside, the board and the capture card in its slot.
        p.RoundRect(6, 8, 72, 156, 2, Rgb{52, 56, 64}, Rgb{34, 36, 42});
        p.Rect(14, 16, 66, 120, Rgb{30, 76, 48});
        p.Rect(20, 80, 60, 82, Rgb{20, 20, 24});
        p.Rect(20, 96, 60, 98, Rgb{20, 20, 24});
        p.Panel(6, 84, 58, 94, 1, Rgb{60, 180, 96}, Rgb{30, 120, 60}, Rgb{16, 72, 36}, 0.6);
        for (double x = 20; x < 56; x += 3) p.Rect(x, 94, x + 1.8, 97, kGold);
        p.Rect(0, 80, 6, 98, kSteelBottom);
        p.Panel(44, 22, 64, 42, 1, Rgb{190, 194, 200}, Rgb{140, 144, 152}, kSteelEdge, 0.6);
        p.Circle(54, 32, 6, Rgb{70, 74, 84});
        p.Rect(12, 130, 66, 150, Rgb{64, 68, 78});
    } else {
        for (int bay = 0; bay < 2; ++bay) p.RoundRect(10, 12 + bay * 14, 68, 22 + bay * 14, 1.5, Rgb{140, 144, 154});
        p.Circle(39, 60, 6, Rgb{120, 124, 134});
        p.Circle(39, 60, 3.5, Rgb{60, 200, 100});
        for (int vent = 0; vent < 6; ++vent) p.Rect(14, 110 + vent * 7, 64, 112 + vent * 7, Rgb{150, 154, 164});
        // The USB ports at the rear.
        p.Rect(0, 84, 7, 100, kSteelBottom);
        p.Rect(1.5, 86, 5.5, 90, kInk);
        p.Rect(1.5, 94, 5.5, 98, kInk);
    }
}

// A recordable disc: a silver face with a faint rainbow, the clear ring and the hole.
void Disc(Pen& p, double cx, double cy, double r) {
    p.Circle(cx, cy, r, kSteelEdge);
    p.Fill(
        cx - r, cy - r, cx + r, cy + r, [=](double x, double y) { return std::hypot(x - cx, y - cy) <= r - 0.8; },
        [=](double x, double y) {
            // The sheen turns with the angle; rings of it fade towards the middle.
            const double turn = std::atan2(y - cy, x - cx);
            const Rgb tint = Mix(Rgb{200, 220, 250}, Rgb{250, 214, 236}, 0.5 + 0.5 * std::sin(turn * 2));
            return Mix(kSteelTop, tint, 0.55 + 0.35 * std::cos(turn * 3));
        });
    p.Circle(cx, cy, r * 0.34, Rgb{206, 210, 218});
    p.Circle(cx, cy, r * 0.30, Rgb{236, 238, 242});
    p.Circle(cx, cy, r * 0.13, kSteelEdge);
    p.Circle(cx, cy, r * 0.11, Rgb{250, 250, 252});
}

void InternalWriter(Pen& p) {
    // The sheet-metal top going back, the black front with its tray, disc mark, light and button.
    p.Polygon({{6, 0}, {118, 0}, {124, 8}, {0, 8}}, Rgb{186, 190, 198});
    p.Panel(0, 8, 124, 46, 2, Rgb{70, 72, 82}, Rgb{30, 32, 38}, kInk, 1);
    p.Rect(4, 12, 120, 13.2, Rgb{110, 114, 124});
    p.RoundRect(10, 20, 96, 26, 1, Rgb{14, 14, 18});
    p.Rect(10, 26, 96, 27, Rgb{96, 100, 110});
    Disc(p, 20, 36, 6);
    p.Circle(104, 22, 1.6, Rgb{80, 230, 110});
    p.RoundRect(98, 32, 116, 38, 1.5, Rgb{190, 194, 202}, kSteelBottom);
}

void ExternalWriter(Pen& p) {
    // A disc going into the slot on top of a silver box; its cable ends in a USB plug.
    Disc(p, 46, 16, 16);
    p.Panel(0, 20, 96, 54, 6, Rgb{232, 234, 240}, Rgb{170, 174, 186}, Rgb{100, 104, 116}, 1);
    p.Rect(12, 20, 80, 22.5, kInk);
    p.Circle(86, 46, 1.8, Rgb{80, 230, 110});
    p.RoundRect(62, 42, 78, 48, 1.5, Rgb{200, 204, 212}, kSteelBottom);
    p.Curve({96, 38}, {106, 38}, {108, 38}, {116, 38}, 3.5, kInk);
    p.Panel(114, 32, 124, 44, 2, Rgb{70, 72, 80}, kInk, kInk, 0.6);
    p.Panel(124, 33, 136, 43, 0.8, kSteelTop, kSteelBottom, kSteelEdge, 0.6);
}

void Speaker(Pen& p) {
    // The box with its tweeter and cone, then three arcs of sound to its right.
    p.Panel(0, 4, 44, 76, 4, Rgb{84, 88, 98}, Rgb{40, 42, 50}, kInk, 1.2);
    p.Circle(22, 20, 6, Rgb{30, 32, 38});
    p.Circle(22, 20, 3, Rgb{150, 154, 164});
    p.Circle(22, 52, 16, Rgb{30, 32, 38});
    p.Circle(22, 52, 12, Rgb{70, 74, 84});
    p.Circle(22, 52, 5, Rgb{150, 154, 164});
    for (int wave = 0; wave < 3; ++wave) {
        const double r = 12 + wave * 11;
        std::vector<Point> arc;
        for (int i = -6; i <= 6; ++i) {
            const double a = i * 0.11;
            arc.push_back({44 + r * std::cos(a), 40 + r * std::sin(a)});
        }
        p.Path(arc, 4, Rgb{60, 110, 190});
    }
}

}  // namespace

void DrawPictogram(Image& image, Pictogram what, double x, double y, double w, double h) {
    Pen p = Fitted(image, what, x, y, w, h);
    switch (what) {
        case Pictogram::UsbDevice:
            return UsbDevice(p);
        case Pictogram::PciCard:
            return PciCard(p);
        case Pictogram::Composite:
            return Composite(p);
        case Pictogram::SVideo:
            return SVideo(p);
        case Pictogram::Vcr:
            return Vcr(p);
        case Pictogram::Camcorder:
            return Camcorder(p);
        case Pictogram::Computer:
            return Computer(p, false);
        case Pictogram::ComputerWithCard:
            return Computer(p, true);
        case Pictogram::InternalWriter:
            return InternalWriter(p);
        case Pictogram::ExternalWriter:
            return ExternalWriter(p);
        case Pictogram::Disc:
            return Disc(p, 30, 30, 30);
        case Pictogram::Speaker:
            return Speaker(p);
    }
}

Point PortOf(Pictogram what, Port port, double x, double y, double w, double h) {
    const Design d = DesignOf(what);
    const double s = std::min(w / d.width, h / d.height);
    const double ox = x + (w - d.width * s) / 2, oy = y + (h - d.height * s) / 2;
    Point at{0, 0};
    switch (port) {
        case Port::PlayerOut:
            at = what == Pictogram::Camcorder ? Point{104, 40} : Point{124, 38};
            break;
        case Port::BoxIn:
            at = {0, 34};
            break;
        case Port::BoxUsb:
            at = {132, 30};
            break;
        case Port::CardIn:
            at = {0, 89};
            break;
        case Port::ComputerUsb:
            at = {0, 92};
            break;
    }
    return {ox + at.x * s, oy + at.y * s};
}

}  // namespace skingen
