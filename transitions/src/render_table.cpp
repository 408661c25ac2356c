// Which render draws each catalogue index, and the raw entry point.
#include <cmath>

#include "renders.h"
#include "renders_families.h"

namespace transitions {

namespace {

// A catalogue index is turned into a drawing function, which is then run on the caller's raw
// pictures. Both entry points at the end go through RenderForIndex, which searches the table here
// before asking FamilyRenderForIndex, so an index reported as built is one that can be drawn.
// TransRenderFrame checks pointers and size before filling a Frame, and the render relies on that.
struct RenderEntry {
    int index;
    RenderFn fn;
};

// The scaling and angular families; the others are in render_table_families.cpp.
const RenderEntry kRenders[] = {
    {12, RenderQuadReveal},
    {13, RenderQuadTwoStep},
    {14, RenderCircle},
    {18, RenderFade},
    {19, RenderFadeOutIn},
    {22, RenderFourCorners},
    {31, RenderQuadQuarto},
    {32, RenderTunnel},
    {35, RenderQuadDiagonal},
    {36, RenderClock},
    {37, RenderSwishEdge},
    {38, RenderDoubleSweep},
    {39, RenderSweepTurner},
    {40, RenderSweepWhirler},
    {41, RenderBlade},
    {42, RenderWheel},
    {43, RenderWindshieldI},
    {44, RenderWindshieldII},
    {50, RenderQuadQuarto},
    {51, RenderQuadQuarto},
    {52, RenderQuadQuarto},
    {54, RenderFourCorners},
    {56, RenderZoomIn},
    {57, RenderZoomOver},
    {58, RenderStretchSlideWiping},
    {59, RenderStretchSide},
    {60, RenderStretchBarnDoor},
    {61, RenderFourCorners},
    {64, RenderExpandShow},
    {65, RenderExpandShowCover},
    {75, RenderLens},
    {79, RenderMulticircle},
    {80, RenderZoomTrails},
};

}  // namespace

RenderFn RenderForIndex(int index) {
    // The search is linear, so the table needs no order, but the first match wins.
    for (const RenderEntry& e : kRenders)
        if (e.index == index) return e.fn;
    return FamilyRenderForIndex(index);
}

}  // namespace transitions

BOOL TransRenderBuilt(int index) { return transitions::RenderForIndex(index) != nullptr ? TRUE : FALSE; }

int TransRenderFrame(int index, LONG width, LONG height, const BYTE* from, const BYTE* to, BYTE* dest,
                     const TransSettings& settings, double progress) {
    transitions::RenderFn fn = transitions::RenderForIndex(index);
    // A return of 0 from these checks means dest has not been written.
    if (!fn || !from || !to || !dest) return 0;
    if (width <= 0 || height <= 0 || width > kTransMaxDimension || height > kTransMaxDimension) return 0;
    // NaN fails every comparison and would slip past tests such as p < 0.01. Infinities and values
    // outside 0 to 1 are passed on unchanged.
    if (std::isnan(progress)) progress = 0;
    transitions::Frame f;
    f.w = width;
    f.h = height;
    f.from = from;
    f.to = to;
    f.dest = dest;
    // The index is not passed on, so entries that share a function, such as 31 and 50, can differ
    // only through the settings.
    return fn(f, settings, progress);
}
