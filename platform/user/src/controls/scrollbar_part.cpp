// A scroll bar inside a control's client area: layout, painting, hit-testing, tracking.
#include "scrollbar_part.h"

namespace user::detail {
namespace {
// Layout, painting and hit-testing all derive the arrows and the thumb from the bar's rectangle,
// range, page and position on each call, so they agree without stored geometry. PressBar records
// the held part and pointer, RepeatBar and DragBar work from that record, and ReleaseBar ends it.
// None of them writes the position: they return the new one, and the caller has to store it for
// the next call to build on.
constexpr int kMinThumb = 8;

int Along(const ScrollBarPart& b, POINT p) { return b.vertical ? p.y : p.x; }
int Start(const ScrollBarPart& b) { return b.vertical ? b.rc.top : b.rc.left; }
int Length(const ScrollBarPart& b) { return b.vertical ? b.rc.bottom - b.rc.top : b.rc.right - b.rc.left; }
int Breadth(const ScrollBarPart& b) { return b.vertical ? b.rc.right - b.rc.left : b.rc.bottom - b.rc.top; }
// Arrows are square until the bar gets too short, then they share its length: 20 long and 16 broad
// gives two arrows of 10 and no track.
int ArrowLength(const ScrollBarPart& b) { return std::min(Breadth(b), Length(b) / 2); }

// The thumb's start and length along the bar; length 0 when there is nothing to scroll.
std::pair<int, int> Thumb(const ScrollBarPart& b) {
    int arrow = ArrowLength(b);
    int track = Length(b) - 2 * arrow;
    if (b.range <= b.page || track <= 0) return {Start(b) + arrow, 0};
    // The thumb is to the track as the page is to the range: track 100, page 10 and range 50 give
    // 20. Small results are raised to kMinThumb, itself capped at the track because std::clamp
    // needs its lower bound not to exceed the upper.
    int len = std::clamp(track * b.page / std::max(1, b.range), std::min(kMinThumb, track), track);
    // Spreads the positions over the room the thumb leaves free. With track 100, thumb 20, MaxPos
    // 40 and position 20 the offset is 80 * 20 / 40 = 40.
    int offset = (track - len) * std::clamp(b.pos, 0, b.MaxPos()) / std::max(1, b.MaxPos());
    return {Start(b) + arrow + offset, len};
}

RECT Span(const ScrollBarPart& b, int from, int to) {
    return b.vertical ? RECT{b.rc.left, from, b.rc.right, to} : RECT{from, b.rc.top, to, b.rc.bottom};
}

void Button(HDC dc, RECT r, bool down) {
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(dc, &r, down ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
}
}  // namespace

RECT ThumbRect(const ScrollBarPart& bar) {
    auto [at, len] = Thumb(bar);
    return Span(bar, at, at + len);
}

// The arrows are tested first, so they are still hit when there is no thumb; the track between
// them then answers None.
BarPart HitTestBar(const ScrollBarPart& bar, POINT p) {
    if (!bar.Shown() || !PtInRect(&bar.rc, p)) return BarPart::None;
    int a = Along(bar, p), arrow = ArrowLength(bar);
    if (a < Start(bar) + arrow) return BarPart::LineBack;
    if (a >= Start(bar) + Length(bar) - arrow) return BarPart::LineForward;
    auto [at, len] = Thumb(bar);
    if (len == 0) return BarPart::None;
    if (a < at) return BarPart::PageBack;
    if (a >= at + len) return BarPart::PageForward;
    return BarPart::Thumb;
}

void PaintScrollBar(HDC dc, const ScrollBarPart& bar) {
    if (!bar.Shown()) return;
    FillRect(dc, &bar.rc, GetSysColorBrush(COLOR_SCROLLBAR));
    int arrow = ArrowLength(bar), s = Start(bar), e = s + Length(bar);
    bool can = bar.range > bar.page;
    COLORREF ink = GetSysColor(can ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    RECT back = Span(bar, s, s + arrow), fwd = Span(bar, e - arrow, e);
    Button(dc, back, bar.pressed == BarPart::LineBack);
    Button(dc, fwd, bar.pressed == BarPart::LineForward);
    DrawArrow(dc, back, bar.vertical ? 0 : 2, ink);
    DrawArrow(dc, fwd, bar.vertical ? 1 : 3, ink);
    auto [at, len] = Thumb(bar);
    if (len == 0) return;
    // The stretch of track between the arrow and the thumb is darkened while a page press is held
    // there.
    if (bar.pressed == BarPart::PageBack || bar.pressed == BarPart::PageForward) {
        RECT held = bar.pressed == BarPart::PageBack ? Span(bar, s + arrow, at) : Span(bar, at + len, e - arrow);
        FillRect(dc, &held, GetSysColorBrush(COLOR_BTNSHADOW));
    }
    Button(dc, Span(bar, at, at + len), false);
}

int PressBar(ScrollBarPart& bar, POINT p, int lineStep) {
    bar.pressed = HitTestBar(bar, p);
    bar.pointer = p;
    if (bar.pressed == BarPart::Thumb) {
        // Remembers where inside the thumb it was caught, so DragBar can move it without a jump.
        bar.grab = Along(bar, p) - Thumb(bar).first;
        return bar.pos;
    }
    // The first step is the same as a repeated one; RepeatBar relies on the part and pointer
    // stored just above.
    return RepeatBar(bar, lineStep);
}

int RepeatBar(ScrollBarPart& bar, int lineStep) {
    // Tested afresh against the present position, since the thumb may have moved since the press.
    BarPart under = HitTestBar(bar, bar.pointer);
    int step = 0;
    switch (bar.pressed) {
        case BarPart::LineBack:
            step = under == BarPart::LineBack ? -lineStep : 0;
            break;
        case BarPart::LineForward:
            step = under == BarPart::LineForward ? lineStep : 0;
            break;
        case BarPart::PageBack:
            step = under == BarPart::PageBack ? -std::max(1, bar.page) : 0;
            break;
        case BarPart::PageForward:
            step = under == BarPart::PageForward ? std::max(1, bar.page) : 0;
            break;
        default:
            break;
    }
    return std::clamp(bar.pos + step, 0, bar.MaxPos());
}

int DragBar(ScrollBarPart& bar, POINT p) {
    bar.pointer = p;
    if (bar.pressed != BarPart::Thumb) return bar.pos;
    int arrow = ArrowLength(bar);
    int track = Length(bar) - 2 * arrow;
    int len = Thumb(bar).second;
    // A thumb that fills the track cannot move, and the division below would be by zero.
    if (track <= len) return bar.pos;
    // Where the thumb's start would be, counted from the start of the track. With track 100, thumb
    // 20 and MaxPos 40, an offset of 41 gives (41 * 80 + 80) / 160 = 21. Offsets before or past
    // the track are caught by the clamp.
    int offset = Along(bar, p) - bar.grab - (Start(bar) + arrow);
    // Rounded to the nearest unit, so the thumb stays under the pointer.
    int pos = (offset * bar.MaxPos() * 2 + (track - len)) / (2 * (track - len));
    return std::clamp(pos, 0, bar.MaxPos());
}

void ReleaseBar(ScrollBarPart& bar) { bar.pressed = BarPart::None; }

}  // namespace user::detail
