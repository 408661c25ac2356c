#pragma once
#include "frame.h"

namespace transitions {

// The clipped rectangle copy: dest rows r = top ... bottom - 1 take src rows
// s = srcTop + (r - top); the copy ends at the first row where r or s leaves
// the picture. Within a row, columns c = left ... right - 1 take src columns
// t = srcLeft + (c - left); the row ends at the first c or t outside.
void CopyPixelRect(int w, int h, BYTE* dest, const BYTE* src, int left, int top, int right, int bottom, int srcLeft,
                   int srcTop);

}  // namespace transitions
