// The wizard's connection pictures and the pages that show hardware, drawn from the pictograms.
#include "wizard_pictures.h"

#include <cmath>

#include "draw.h"
#include "pictograms.h"
#include "shapes.h"

namespace skingen {
namespace {

constexpr Rgb kPaper{250, 251, 253};
constexpr Rgb kBubbleEdge{150, 166, 196};
constexpr Rgb kYellowCable{236, 190, 20}, kBlackCable{30, 32, 38}, kUsbCable{70, 74, 86};
constexpr Rgb kWhiteCable{226, 228, 230}, kRedCable{208, 50, 42};

// A round close-up of one part, with a thin pointer to where that part is in the picture.
void Bubble(Image& img, double cx, double cy, double r, Pictogram what, Point to) {
    Pen p(img, 0, 0, 1);
    const double dx = to.x - cx, dy = to.y - cy, d = std::hypot(dx, dy);
    if (d > r) p.Line({cx + dx / d * r, cy + dy / d * r}, to, 2, kBubbleEdge);
    p.Circle(to.x, to.y, 4, kBubbleEdge);
    p.Circle(cx, cy, r, kBubbleEdge);
    p.Circle(cx, cy, r - 2.5, {255, 255, 255});
    DrawPictogram(img, what, cx - r * 0.84, cy - r * 0.6, r * 1.68, r * 1.2);
}

// A cable from `a` to `b` that sags between them, with its outline.
void Cable(Image& img, Point a, Point b, double sag, double width, Rgb colour) {
    Pen p(img, 0, 0, 1);
    const Point c1{a.x + (b.x - a.x) * 0.35, a.y + sag}, c2{a.x + (b.x - a.x) * 0.65, b.y + sag};
    p.Curve(a, c1, c2, b, width + 2, Mix(colour, {0, 0, 0}, 0.45));
    p.Curve(a, c1, c2, b, width, colour);
}

}  // namespace

Image Connection(int w, int h, int variant) {
    const bool svideo = variant & 1, pci = variant & 2, camcorder = variant & 4;
    Image img(w, h, kPaper);
    // A floor line under the things on the table.
    Pen(img, 0, 0, 1).Rect(12, h - 34, w - 12, h - 32, Rgb{214, 220, 232});

    const double sx = w / 735.0, sy = h / 390.0;
    const Pictogram source = camcorder ? Pictogram::Camcorder : Pictogram::Vcr;
    const double srcX = 14 * sx, srcY = (camcorder ? 168 : 196) * sy, srcW = 212 * sx,
                 srcH = (camcorder ? 150 : 124) * sy;
    const Pictogram computer = pci ? Pictogram::ComputerWithCard : Pictogram::Computer;
    const double pcX = 494 * sx, pcY = 150 * sy, pcW = 231 * sx, pcH = 205 * sy;
    const double boxX = 318 * sx, boxY = 262 * sy, boxW = 140 * sx, boxH = 70 * sy;

    DrawPictogram(img, source, srcX, srcY, srcW, srcH);
    DrawPictogram(img, computer, pcX, pcY, pcW, pcH);
    if (!pci) DrawPictogram(img, Pictogram::UsbDevice, boxX, boxY, boxW, boxH);

    // Video and sound from the player to the capture box's jacks or the card's bracket.
    const Point out = PortOf(source, Port::PlayerOut, srcX, srcY, srcW, srcH);
    const Point in = pci ? PortOf(computer, Port::CardIn, pcX, pcY, pcW, pcH)
                         : PortOf(Pictogram::UsbDevice, Port::BoxIn, boxX, boxY, boxW, boxH);
    const double sag = (pci ? 70 : 40) * sy;
    Cable(img, {out.x, out.y + 12 * sy}, {in.x, in.y + 12 * sy}, sag, 3 * sy, kWhiteCable);
    Cable(img, {out.x, out.y + 20 * sy}, {in.x, in.y + 20 * sy}, sag, 3 * sy, kRedCable);
    Cable(img, {out.x, out.y}, {in.x, in.y}, sag, (svideo ? 8 : 6) * sy, svideo ? kBlackCable : kYellowCable);
    const Point videoMiddle{(out.x + in.x) / 2, (out.y + in.y) / 2 + sag * 0.75};

    // The capture box plugs into the computer's USB port.
    Point busPart{in.x + 30 * sx, in.y};
    if (!pci) {
        const Point usb = PortOf(Pictogram::UsbDevice, Port::BoxUsb, boxX, boxY, boxW, boxH);
        const Point port = PortOf(computer, Port::ComputerUsb, pcX, pcY, pcW, pcH);
        Cable(img, usb, port, 0, 5 * sy, kUsbCable);
        busPart = {boxX + boxW * 0.3, boxY};
    } else {
        busPart = {pcX + 30 * sx, in.y};
    }

    // Close-ups of the connector and of the capture hardware, with pointers to them.
    Bubble(img, 200 * sx, 90 * sy, 80 * sy, svideo ? Pictogram::SVideo : Pictogram::Composite, videoMiddle);
    Bubble(img, 400 * sx, 90 * sy, 80 * sy, pci ? Pictogram::PciCard : Pictogram::UsbDevice, busPart);
    return img;
}

Image HardwarePage(int w, int h, int variant) {
    Image img = WizardPage(w, h, variant);
    // Above the labels "USB 2.0 Capture Device" (x 100) and "PCI Capture Card" (x 416),
    // which sit 470 pixels down the page.
    DrawPictogram(img, Pictogram::UsbDevice, 100, 350, 210, 110);
    DrawPictogram(img, Pictogram::PciCard, 416, 350, 230, 110);
    return img;
}

Image WriterPage(int w, int h, int variant) {
    Image img = WizardPage(w, h, variant);
    // Above "Internal DVD Writer" (x 100) and "External DVD Writer" (x 385), 430 down the page.
    DrawPictogram(img, Pictogram::InternalWriter, 100, 300, 217, 115);
    DrawPictogram(img, Pictogram::ExternalWriter, 385, 300, 249, 115);
    return img;
}

Image DiscPage(int w, int h, int variant) {
    Image img = WizardPage(w, h, variant);
    // Left of the page's text: a disc on its way into a writer.
    Pen p(img, 0, 0, 1);
    DrawPictogram(img, Pictogram::InternalWriter, 40, 330, 250, 100);
    DrawPictogram(img, Pictogram::Disc, 88, 150, 120, 120);
    p.Rect(143, 282, 153, 318, Rgb{60, 150, 90});
    p.Polygon({{131, 316}, {165, 316}, {148, 340}}, Rgb{60, 150, 90});
    return img;
}

Image VideoTestPage(int w, int h, int variant) {
    Image img = WizardPage(w, h, variant);
    // Under "Composite" (66, 150) and "S-Video" (66, 320), left of the video window at 379.
    DrawPictogram(img, Pictogram::Composite, 70, 182, 250, 110);
    DrawPictogram(img, Pictogram::SVideo, 70, 352, 250, 110);
    return img;
}

Image AudioTestPage(int w, int h, int variant) {
    Image img = WizardPage(w, h, variant);
    // Between the page's text (down to 150) and its list of inputs (from 330).
    const double vcrX = 96, vcrY = 196, vcrW = 190, vcrH = 90;
    const double pcX = 420, pcY = 158, pcW = 180, pcH = 160;
    DrawPictogram(img, Pictogram::Vcr, vcrX, vcrY, vcrW, vcrH);
    DrawPictogram(img, Pictogram::Computer, pcX, pcY, pcW, pcH);
    DrawPictogram(img, Pictogram::Speaker, 618, 210, 96, 90);
    const Point out = PortOf(Pictogram::Vcr, Port::PlayerOut, vcrX, vcrY, vcrW, vcrH);
    const Point in = PortOf(Pictogram::Computer, Port::ComputerUsb, pcX, pcY, pcW, pcH);
    Cable(img, {out.x, out.y}, {in.x, in.y}, 30, 4, kWhiteCable);
    Cable(img, {out.x, out.y + 8}, {in.x, in.y + 8}, 30, 4, kRedCable);
    return img;
}

}  // namespace skingen
