#pragma once
// Nearest-neighbour scaled drawing with explicit clipping, shared by every
// effect that draws a picture (or a part of it) at another size.
#include "frame.h"

namespace transitions {

// Draws src scaled into the w x h box at destination (dx, dy): box pixel
// (k, j) takes src pixel (sx0 + round(k * rx), sy0 + round(j * ry)).
// The drawing ends at the first box row j >= H or whose destination row lies
// outside the frame; box columns k >= W are not drawn, nor are destination
// columns outside the frame; a pixel whose source lies outside the picture is
// not drawn (the source index only grows along a row, so the rest of that row
// is not drawn either). Empty or negative boxes draw nothing.
//
// A hole, when given, is a destination rectangle [x0, x1) x [y0, y1) that is
// left alone: for callers that draw every pixel of it afterwards anyway.
struct DrawHole {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
void DrawScaled(const Frame& f, const BYTE* src, int dx, int dy, int w, int h, float rx, float ry, int sx0 = 0,
                int sy0 = 0, int kOff = 0, int jOff = 0, const DrawHole& hole = DrawHole());

// The whole picture scaled to w x h, centred at (cen(W - w), cen(H - h)).
void DrawStretchedCentred(const Frame& f, const BYTE* src, int w, int h, const DrawHole& hole = DrawHole());
// The destination rectangle that DrawStretchedCentred fills completely for a
// box no larger than the frame.
DrawHole StretchedCentredBox(const Frame& f, int w, int h);

// The source rectangle [x0, x1) x [y0, y1) of src scaled to w x h with its
// top-left corner at dest pixel (dx, dy).
void StretchPixelRect(const Frame& f, const BYTE* src, int x0, int y0, int x1, int y1, int w, int h, int dx, int dy);

}  // namespace transitions
