#pragma once
// The pictures that say what the suite is: the start window's background and the splash.
#include "image.h"

namespace skingen {

// The start window: the product's name in a dark band, and down the left third the tapes
// and the camcorder going onto a disc, with a note for the sound; the column of buttons
// and texts to the right stays a calm light ground.
Image StarterBackground(int width, int height);
// The splash: the product's name over the same picture of tapes going onto a disc.
Image Splash(int width, int height);

}  // namespace skingen
