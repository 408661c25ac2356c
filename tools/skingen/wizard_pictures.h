#pragma once
// The wizard's pictures: how the tape player reaches the computer, and the pages that
// show the hardware they name.
#include "image.h"

namespace skingen {

// The player (bit 2: camcorder, else VCR), its video and sound cables (bit 0: S-Video,
// else composite) and the capture hardware (bit 1: a PCI card inside the computer, else
// a USB box plugged into it), with close-ups of the connector and of the hardware.
Image Connection(int width, int height, int variant);
// A wizard page (as WizardPage) with the USB capture box and the PCI card drawn above
// the places where the pages name them.
Image HardwarePage(int width, int height, int variant);
// A wizard page with an internal and an external disc writer above where the page names them.
Image WriterPage(int width, int height, int variant);
// A wizard page with a disc on its way into a writer, left of the page's text.
Image DiscPage(int width, int height, int variant);
// The video test page: under each of its two inputs the plug that goes into it.
Image VideoTestPage(int width, int height, int variant);
// The audio test page: the player's sound cables going to the computer, and the speaker
// that plays what comes in, above the list of the sound card's inputs.
Image AudioTestPage(int width, int height, int variant);

}  // namespace skingen
