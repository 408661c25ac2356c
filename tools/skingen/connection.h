#pragma once
// The wizard's pictures of how the tape player reaches the computer.
#include "image.h"

namespace skingen {

// The player (bit 2: camcorder, else VCR), its video and sound cables (bit 0: S-Video,
// else composite) and the capture hardware (bit 1: a PCI card inside the computer, else
// a USB box plugged into it), with close-ups of the connector and of the hardware.
Image Connection(int width, int height, int variant);
// A wizard page (as WizardPage) with the USB capture box and the PCI card drawn above
// the places where the pages name them.
Image HardwarePage(int width, int height, int variant);

}  // namespace skingen
