#pragma once
// A scroll bar drawn and worked inside a control's own client area: its parts,
// painting, hit-testing and the positions a press, a held button and a thumb
// drag lead to.
#include "common.h"

namespace user::detail {

enum class BarPart { None, LineBack, PageBack, Thumb, PageForward, LineForward };

struct ScrollBarPart {
    bool vertical = true;
    RECT rc{};      // in the owner's client coordinates
    int range = 0;  // units of content
    int page = 1;   // units shown at once
    int pos = 0;    // first unit shown, 0 .. MaxPos
    // While the left button is held on the bar.
    BarPart pressed = BarPart::None;
    int grab = 0;  // for a thumb drag: the pointer's offset into the thumb
    POINT pointer{};

    int MaxPos() const { return std::max(0, range - page); }
    bool Shown() const { return rc.right > rc.left && rc.bottom > rc.top; }
};

RECT ThumbRect(const ScrollBarPart& bar);
BarPart HitTestBar(const ScrollBarPart& bar, POINT p);
void PaintScrollBar(HDC dc, const ScrollBarPart& bar);

// A press of the left button at p: records the part held and answers the new
// position (the same one for the thumb, which only starts a drag).
int PressBar(ScrollBarPart& bar, POINT p, int lineStep);
// The button still held (a repeat): the held part's step again while the pointer
// is over it; a page step stops once the thumb reaches the pointer.
int RepeatBar(ScrollBarPart& bar, int lineStep);
// The pointer moved to p with the button held: where a dragged thumb takes the position.
int DragBar(ScrollBarPart& bar, POINT p);
void ReleaseBar(ScrollBarPart& bar);

}  // namespace user::detail
