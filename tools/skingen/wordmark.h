#pragma once
// The product's name drawn as a picture, in round-ended strokes of one width.
#include "image.h"

namespace skingen {

// Draws the name with the top of its capital at y and its left at x, `capHeight` pixels
// high; returns the width it took.
double DrawWordmark(Image& image, double x, double y, double capHeight, Rgb colour);
// The width the name takes at that height.
double WordmarkWidth(double capHeight);

}  // namespace skingen
