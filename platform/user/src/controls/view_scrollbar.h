#pragma once
// The one scroll bar that controls draw themselves (views, lists, the flat bars):
// arrows, track and thumb sized by range and page, hit-testing, painting with
// pressed and disabled looks, and the held press that steps, pages (with repeat
// while held) or drags the thumb.
#include "common.h"

namespace user::detail {

struct ViewBar {
    bool vertical = true;
    RECT rect{};    // in the owner's client coordinates; empty when the bar is not shown
    int range = 0;  // the content's extent, in the owner's units
    int page = 0;   // the extent shown at once
    int pos = 0;    // the first unit shown, 0 .. MaxPos()

    // Sizes along the bar.
    int arrow = 0;          // each arrow box; 0 makes it as long as the bar is thick
    int minThumb = 8;       // a shorter thumb has no room and is not drawn
    int pagelessThumb = 0;  // the thumb's length when there is no page; 0: no thumb then

    // Looks.
    COLORREF background = CLR_INVALID;  // the track; CLR_INVALID for the system's scroll bar colour
    bool flat = false;                  // boxes framed instead of raised
    UINT disabledArrows = 0;            // bit 1 the up/left arrow, bit 2 the down/right one; both: the whole bar

    bool Shown() const { return rect.right > rect.left && rect.bottom > rect.top; }
    // A page of 0 still shows one unit at a time.
    int MaxPos() const { return std::max(0, range - std::max(page, 1)); }
};

enum class ViewBarPart { None, LineUp, LineDown, PageUp, PageDown, Thumb };

struct ViewBarParts {
    RECT lineUp{}, lineDown{}, track{}, thumb{};  // thumb empty when there is none
};

ViewBarParts ViewBarPartsOf(const ViewBar& bar);
ViewBarPart ViewBarHit(const ViewBar& bar, POINT p);
// False for a disabled arrow, and for every part of a bar whose arrows are both disabled.
bool ViewBarPartEnabled(const ViewBar& bar, ViewBarPart part);
// The position after one step of a line or page part; `line` is one line in the bar's units.
int ViewBarStep(const ViewBar& bar, ViewBarPart part, int line);
// `pressed` is drawn held (only while the pointer is on it, see ViewBarShownPressed).
void PaintViewBar(HWND hwnd, HDC dc, const ViewBar& bar, ViewBarPart pressed);

// A button held on one of the owner's bars.
struct ViewBarTrack {
    int which = -1;  // the owner's bar; -1 when no press is held
    ViewBarPart part = ViewBarPart::None;
    int grip = 0;           // for the thumb: where in it the pointer holds it
    POINT last{};           // where the pointer is now
    bool captured = false;  // the press took the capture and gives it back
};

// The owner's timer for repeating steps while a button is held on an arrow or the track.
constexpr UINT_PTR kViewBarRepeatTimer = 0x5642;

// Starts a press on bar `which` at `p`: takes the capture (unless `capture` is
// false: the owner holds it already) and, for arrows and track, starts the repeat
// timer. Returns the part pressed; None, and nothing held, off the bar or on a
// disabled part.
ViewBarPart ViewBarBeginPress(HWND hwnd, ViewBarTrack* t, const ViewBar& bar, int which, POINT p, bool capture = true);
// The repeat timer fired: true when the held part should step again (the pointer is
// still on it, as the thumb moves towards it); the repeat goes on at its faster rate.
bool ViewBarRepeatDue(HWND hwnd, ViewBarTrack* t, const ViewBar& bar);
// The part to draw held on bar `which`: the thumb while dragged, an arrow or the
// track while the pointer is on it.
ViewBarPart ViewBarShownPressed(const ViewBarTrack& t, const ViewBar& bar, int which);
// Where a dragged thumb takes the position: its grip kept under the pointer.
int ViewBarDragPos(const ViewBar& bar, const ViewBarTrack& t);
// The pointer moved with the press held: true when the bar's look changed (the
// pointer came onto or left the held part).
bool ViewBarMove(ViewBarTrack* t, const ViewBar& bar, POINT p);
// The press ends: timer and capture (when taken) go. False when none was held.
bool ViewBarEndPress(HWND hwnd, ViewBarTrack* t);

}  // namespace user::detail
