#pragma once
// A random order of the numbers 0 ... count - 1, drawn the way Random Blocks
// and Solid Lines draw theirs: reseed the effects' random source, then draw
// rand() mod count and keep each number the first time it comes up. A
// presence map makes each draw constant time, and once the draws stop
// finding new numbers quickly the missing ones are placed by drawing among
// the missing ones, so the order is complete after a bounded number of draws
// whatever the range of the source.
#include <cstdint>

#include "renders_families.h"

namespace transitions {

void DrawCellOrder(CellOrder& order, int64_t count);

}  // namespace transitions
