// The scroll bars that controls draw themselves: geometry, hit test, painting
// and the repeat of a held press.
#include "view_scrollbar.h"

namespace user::detail {

namespace {
// Turns a bar's range, page and position into pixel boxes, and turns pointer positions back into
// parts and scroll positions. ViewBarPartsOf is the one source of geometry: hit test, painting and
// thumb drag all call it, so they agree on where each box lies. A held press lives in the owner's
// ViewBarTrack, from ViewBarBeginPress through moves and timer ticks to ViewBarEndPress. Nothing
// here stores the position: the owner takes the value from ViewBarStep or ViewBarDragPos, puts it
// in its ViewBar and passes that in on the next call.
constexpr UINT kFirstRepeatMs = 350;
constexpr UINT kRepeatMs = 50;
constexpr UINT kUpArrowOff = 1, kDownArrowOff = 2;

// Along the bar: its start, its end, and a point's coordinate.
int Start(const ViewBar& b, const RECT& r) { return b.vertical ? r.top : r.left; }
int End(const ViewBar& b, const RECT& r) { return b.vertical ? r.bottom : r.right; }
int Along(const ViewBar& b, POINT p) { return b.vertical ? p.y : p.x; }
RECT Span(const ViewBar& b, int from, int to) {
    return b.vertical ? RECT{b.rect.left, from, b.rect.right, to} : RECT{from, b.rect.top, to, b.rect.bottom};
}
bool AllOff(const ViewBar& b) {
    return (b.disabledArrows & (kUpArrowOff | kDownArrowOff)) == (kUpArrowOff | kDownArrowOff);
}

// An arrow or thumb box, raised or (held) sunken; framed only in the flat look.
void Box(HDC dc, RECT r, bool flat, bool down) {
    if (r.right <= r.left || r.bottom <= r.top) return;
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    if (flat) FrameRect(dc, &r, GetSysColorBrush(down ? COLOR_3DDKSHADOW : COLOR_BTNSHADOW));
    else DrawEdge(dc, &r, down ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
}
}  // namespace

ViewBarParts ViewBarPartsOf(const ViewBar& b) {
    ViewBarParts p;
    if (!b.Shown()) return p;
    int start = Start(b, b.rect), end = End(b, b.rect);
    int thickness = b.vertical ? b.rect.right - b.rect.left : b.rect.bottom - b.rect.top;
    // On a short bar the arrows share the length and leave no track: a bar 20 long and 16 thick
    // gets two arrows of 10.
    int arrow = std::min(b.arrow > 0 ? b.arrow : thickness, (end - start) / 2);
    p.lineUp = Span(b, start, start + arrow);
    p.lineDown = Span(b, end - arrow, end);
    p.track = Span(b, start + arrow, end - arrow);
    p.thumb = Span(b, start + arrow, start + arrow);  // none until it has something to scroll and room
    int length = std::max(0, end - start - 2 * arrow);
    int maxPos = b.MaxPos();
    // This test also protects the arithmetic below: a MaxPos above 0 means the range is above 0
    // for the division, and a length of at least minThumb keeps the clamp's bounds in order.
    if (maxPos <= 0 || length < b.minThumb || (b.page <= 0 && b.pagelessThumb <= 0)) return p;
    // With a length of 200, a range of 100 and a page of 20 the thumb is 40 long. The product is
    // taken in long long because pixels times units can pass the range of int.
    int thumb = b.page > 0 ? static_cast<int>(static_cast<long long>(length) * b.page / b.range) : b.pagelessThumb;
    thumb = std::clamp(thumb, b.minThumb, length);
    int room = length - thumb;
    // The thumb travels over the track less its own length. With arrows of 16, a room of 160, pos
    // 40 and maxPos 80, it starts 16 + 80 = 96 pixels into the bar. An out-of-range pos is drawn
    // at the nearer end.
    int at = start + arrow + static_cast<int>(static_cast<long long>(room) * std::clamp(b.pos, 0, maxPos) / maxPos);
    p.thumb = Span(b, at, at + thumb);
    return p;
}

ViewBarPart ViewBarHit(const ViewBar& b, POINT p) {
    if (!b.Shown() || !PtInRect(&b.rect, p)) return ViewBarPart::None;
    ViewBarParts parts = ViewBarPartsOf(b);
    if (PtInRect(&parts.lineUp, p)) return ViewBarPart::LineUp;
    if (PtInRect(&parts.lineDown, p)) return ViewBarPart::LineDown;
    if (PtInRect(&parts.thumb, p)) return ViewBarPart::Thumb;
    // Without a thumb there is no side to page towards, so the bare track answers None and a press
    // on it does nothing.
    if (Start(b, parts.thumb) == End(b, parts.thumb)) return ViewBarPart::None;
    return Along(b, p) < Start(b, parts.thumb) ? ViewBarPart::PageUp : ViewBarPart::PageDown;
}

bool ViewBarPartEnabled(const ViewBar& b, ViewBarPart part) {
    if (AllOff(b)) return false;
    if (part == ViewBarPart::LineUp) return !(b.disabledArrows & kUpArrowOff);
    if (part == ViewBarPart::LineDown) return !(b.disabledArrows & kDownArrowOff);
    return true;
}

// The position for a thumb whose leading edge is at `edge`.
static int ViewBarPosForThumb(const ViewBar& b, int edge) {
    ViewBarParts parts = ViewBarPartsOf(b);
    // The same room as in ViewBarPartsOf, read back from the finished boxes, which makes this the
    // inverse of the thumb placement there.
    int room = (End(b, parts.track) - Start(b, parts.track)) - (End(b, parts.thumb) - Start(b, parts.thumb));
    if (room <= 0 || Start(b, parts.thumb) == End(b, parts.thumb)) return 0;
    int offset = std::clamp(edge - Start(b, parts.track), 0, room);
    // Adding half the room rounds to the nearest position. With a room of 160 and a MaxPos of 80,
    // offset 80 gives 40 and offset 81 gives 41 instead of falling back to 40.
    return static_cast<int>((static_cast<long long>(offset) * b.MaxPos() + room / 2) / room);
}

int ViewBarStep(const ViewBar& b, ViewBarPart part, int line) {
    int pos = b.pos;
    switch (part) {
        case ViewBarPart::LineUp:
            pos -= line;
            break;
        case ViewBarPart::LineDown:
            pos += line;
            break;
        case ViewBarPart::PageUp:
            // A page smaller than a line, such as the page of 0 on a bar without one, still moves
            // by a line.
            pos -= std::max(line, b.page);
            break;
        case ViewBarPart::PageDown:
            pos += std::max(line, b.page);
            break;
        default:
            break;
    }
    return std::clamp(pos, 0, b.MaxPos());
}

void PaintViewBar(HWND hwnd, HDC dc, const ViewBar& b, ViewBarPart pressed) {
    if (!b.Shown()) return;
    ViewBarParts p = ViewBarPartsOf(b);
    HBRUSH track = CreateSolidBrush(b.background == CLR_INVALID ? GetSysColor(COLOR_SCROLLBAR) : b.background);
    FillRect(dc, &b.rect, track);
    DeleteObject(track);
    // ViewBarPartsOf still gives a thumb when both arrows are disabled; it is left out here, and
    // with it the darkened track.
    bool thumb = Start(b, p.thumb) < End(b, p.thumb) && !AllOff(b);
    // The held part of the track darkens, as the desktop shows a page press.
    if (thumb && (pressed == ViewBarPart::PageUp || pressed == ViewBarPart::PageDown)) {
        RECT r = pressed == ViewBarPart::PageUp ? Span(b, Start(b, p.track), Start(b, p.thumb))
                                                : Span(b, End(b, p.thumb), End(b, p.track));
        FillRect(dc, &r, GetSysColorBrush(COLOR_3DDKSHADOW));
    }
    Box(dc, p.lineUp, b.flat, pressed == ViewBarPart::LineUp);
    Box(dc, p.lineDown, b.flat, pressed == ViewBarPart::LineDown);
    if (thumb) Box(dc, p.thumb, b.flat, false);
    bool scrolls = IsWindowEnabled(hwnd) && b.MaxPos() > 0;
    COLORREF on = GetSysColor(COLOR_BTNTEXT), off = GetSysColor(COLOR_GRAYTEXT);
    RECT up = p.lineUp, down = p.lineDown;
    // A held arrow's glyph moves in with the sunken box.
    if (pressed == ViewBarPart::LineUp) OffsetRect(&up, 1, 1);
    if (pressed == ViewBarPart::LineDown) OffsetRect(&down, 1, 1);
    DrawArrow(dc, up, b.vertical ? 0 : 2, scrolls && ViewBarPartEnabled(b, ViewBarPart::LineUp) ? on : off);
    DrawArrow(dc, down, b.vertical ? 1 : 3, scrolls && ViewBarPartEnabled(b, ViewBarPart::LineDown) ? on : off);
}

ViewBarPart ViewBarBeginPress(HWND hwnd, ViewBarTrack* t, const ViewBar& bar, int which, POINT p, bool capture) {
    ViewBarPart part = ViewBarHit(bar, p);
    // A miss or a disabled part returns before the track is touched, so a refused press needs no
    // clean-up.
    if (part == ViewBarPart::None || !ViewBarPartEnabled(bar, part)) return ViewBarPart::None;
    t->which = which;
    t->part = part;
    t->last = p;
    ViewBarParts parts = ViewBarPartsOf(bar);
    // The distance from the thumb's leading edge to the pointer. Gripping a thumb that starts at
    // 96 by pixel 110 stores 14, and ViewBarDragPos takes it off again so the thumb doesn't jump
    // to the pointer.
    t->grip = Along(bar, p) - Start(bar, parts.thumb);
    t->captured = capture;
    if (capture) SetCapture(hwnd);
    if (part != ViewBarPart::Thumb) SetTimer(hwnd, kViewBarRepeatTimer, kFirstRepeatMs, nullptr);
    return part;
}

bool ViewBarRepeatDue(HWND hwnd, ViewBarTrack* t, const ViewBar& bar) {
    if (t->which < 0 || t->part == ViewBarPart::Thumb || t->part == ViewBarPart::None) {
        KillTimer(hwnd, kViewBarRepeatTimer);
        return false;
    }
    // Setting the same timer id again replaces the long first delay with the short one. The timer
    // runs on even when the answer is false, so stepping resumes if the pointer returns to the
    // held part.
    SetTimer(hwnd, kViewBarRepeatTimer, kRepeatMs, nullptr);
    // A page press stops once the thumb has come under the pointer.
    return ViewBarHit(bar, t->last) == t->part;
}

ViewBarPart ViewBarShownPressed(const ViewBarTrack& t, const ViewBar& bar, int which) {
    if (t.which != which || t.which < 0) return ViewBarPart::None;
    // A dragged thumb stays pressed wherever the pointer goes; other parts look released while it
    // is off them.
    return t.part == ViewBarPart::Thumb || ViewBarHit(bar, t.last) == t.part ? t.part : ViewBarPart::None;
}

int ViewBarDragPos(const ViewBar& bar, const ViewBarTrack& t) {
    return ViewBarPosForThumb(bar, Along(bar, t.last) - t.grip);
}

bool ViewBarMove(ViewBarTrack* t, const ViewBar& bar, POINT p) {
    ViewBarPart before = ViewBarShownPressed(*t, bar, t->which);
    t->last = p;
    return ViewBarShownPressed(*t, bar, t->which) != before;
}

bool ViewBarEndPress(HWND hwnd, ViewBarTrack* t) {
    // Worked out before the fields are reset below. The reset comes before ReleaseCapture, so a
    // nested call made from there finds no press held.
    bool held = t->which >= 0, release = held && t->captured;
    t->which = -1;
    t->part = ViewBarPart::None;
    t->captured = false;
    KillTimer(hwnd, kViewBarRepeatTimer);
    // The capture is given back only if this window still has it, so one since taken by another
    // window is left alone.
    if (release && GetCapture() == hwnd) ReleaseCapture();
    return held;
}

}  // namespace user::detail
