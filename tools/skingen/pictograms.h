#pragma once
// Pictures of the things a person connects: the capture hardware, the plugs, the
// tape players and the computer, each drawn to fit any box.
#include "image.h"
#include "shapes.h"

namespace skingen {

enum class Pictogram {
    UsbDevice,  // a capture box with its USB plug
    PciCard,    // a capture card with its edge connector and bracket
    Composite,  // RCA plugs: yellow video, white and red sound
    SVideo,     // the round four-pin plug, from the side and face on
    Vcr,        // a video recorder with a tape going in
    Camcorder,
    Computer,          // a monitor and a tower
    ComputerWithCard,  // the same with the tower open on the capture card
    InternalWriter,    // a disc drive for a drive bay
    ExternalWriter,    // a drive of its own with its USB cable
    Disc,
    Speaker  // a loudspeaker box with the sound coming out of it
};

// Draws `what` as large as fits, centred in the box x, y, w, h of `image`.
void DrawPictogram(Image& image, Pictogram what, double x, double y, double w, double h);

// Where a pictogram drawn into that box has its parts that cables meet, in pixels.
// The video output of a tape player, the input jacks of the capture box or of the card's
// bracket, the capture box's USB plug, and the computer's rear ports.
enum class Port { PlayerOut, BoxIn, BoxUsb, CardIn, ComputerUsb };
Point PortOf(Pictogram what, Port port, double x, double y, double w, double h);

}  // namespace skingen
