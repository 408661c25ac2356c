#pragma once
// The transition renders on raw pictures: two equal-size 24-bit pictures,
// rows of exactly width * 3 bytes stored bottom-up, blended into a third at a
// progress from 0 (the outgoing picture) to 1 (the incoming one). The effect
// classes (trans_base.h) forward to these; tests and benchmarks call them
// directly.
#include <vector>

#include "win32/types.h"

// The direction codes: where the transition travels to.
enum TransDirection : LONG {
    TRANS_DIR_DOWN = 12043,        // new picture enters at the top edge
    TRANS_DIR_UP = 12044,          // ... at the bottom edge
    TRANS_DIR_RIGHT = 12045,       // ... at the left edge
    TRANS_DIR_LEFT = 12046,        // ... at the right edge
    TRANS_DIR_OUT = 12047,         // ... at the centre
    TRANS_DIR_DOWN_RIGHT = 12048,  // ... at the top-left corner
    TRANS_DIR_DOWN_LEFT = 12049,   // ... at the top-right corner
    TRANS_DIR_UP_RIGHT = 12050,    // ... at the bottom-left corner
    TRANS_DIR_UP_LEFT = 12055,     // ... at the bottom-right corner
};

// The five parameter-text fields of an effect, plus the drawing mode of the
// two effects that share the box render.
struct TransSettings {
    LONG horzlines = 0;
    LONG vertlines = 0;
    LONG direction = 0;
    COLORREF bgcolor = 0;
    LONG invert = 0;
    LONG mode = 0;
    // The random order of cells or lines that an effect object keeps between frames;
    // null draws with an order kept per thread.
    std::vector<int>* cellOrder = nullptr;
};

// Number of catalogue entries (effect indexes 0 ... 83).
constexpr int kTransEffectCount = 84;

// Pictures larger than this in either dimension are not drawn.
constexpr LONG kTransMaxDimension = 32767;

// Renders one frame of the effect at catalogue index `index`. Returns the
// effect's result (nonzero when it drew); 0 for pictures of zero or negative
// size, null buffers, or an index whose render is not built. NaN progress is
// taken as 0.
int TransRenderFrame(int index, LONG width, LONG height, const BYTE* from, const BYTE* to, BYTE* dest,
                     const TransSettings& settings, double progress);

// TRUE when the effect at `index` has a render (the others draw nothing).
BOOL TransRenderBuilt(int index);

// The clipped rectangle copy shared by the renders: copies src's pixels from
// the rectangle at (srcLeft, srcTop) into dstRect of dest (rows from the top,
// right and bottom exclusive). Never reads or writes outside the pictures.
void TransCopyPixelRect(LONG width, LONG height, BYTE* dest, const BYTE* src, const RECT& dstRect, LONG srcLeft,
                        LONG srcTop);
