#pragma once
// The render of every built effect, on raw pictures. Each returns the
// effect's result (1 unless its description says otherwise).
#include "frame.h"
#include "transitions/trans_render.h"

namespace transitions {

using RenderFn = int (*)(const Frame& f, const TransSettings& s, double p);

// The pictures a class that honours `invert` draws with: A underneath, B
// arriving, q its own progress.
struct Oriented {
    const BYTE* A;
    const BYTE* B;
    double q;
};
inline Oriented Orient(const Frame& f, const TransSettings& s, double p) {
    if (s.invert != 0) return {f.to, f.from, 1.0 - p};
    return {f.from, f.to, p};
}

// Fade and zoom.
int RenderFade(const Frame& f, const TransSettings& s, double p);
int RenderFadeOutIn(const Frame& f, const TransSettings& s, double p);
int RenderZoomIn(const Frame& f, const TransSettings& s, double p);
int RenderZoomOver(const Frame& f, const TransSettings& s, double p);
int RenderZoomTrails(const Frame& f, const TransSettings& s, double p);
int RenderLens(const Frame& f, const TransSettings& s, double p);

// Turning hands.
int RenderClock(const Frame& f, const TransSettings& s, double p);
int RenderBlade(const Frame& f, const TransSettings& s, double p);
int RenderDoubleSweep(const Frame& f, const TransSettings& s, double p);
int RenderSwishEdge(const Frame& f, const TransSettings& s, double p);
int RenderWindshieldI(const Frame& f, const TransSettings& s, double p);
int RenderWindshieldII(const Frame& f, const TransSettings& s, double p);

// Stretch and expand.
int RenderStretchSide(const Frame& f, const TransSettings& s, double p);
int RenderStretchSlideWiping(const Frame& f, const TransSettings& s, double p);
int RenderStretchBarnDoor(const Frame& f, const TransSettings& s, double p);
int RenderExpandShow(const Frame& f, const TransSettings& s, double p);
int RenderExpandShowCover(const Frame& f, const TransSettings& s, double p);

// Four corners and quadrants.
int RenderFourCorners(const Frame& f, const TransSettings& s, double p);
int RenderQuadQuarto(const Frame& f, const TransSettings& s, double p);
int RenderQuadTwoStep(const Frame& f, const TransSettings& s, double p);
int RenderQuadReveal(const Frame& f, const TransSettings& s, double p);

// Sweeps about the centre.
int RenderSweepWhirler(const Frame& f, const TransSettings& s, double p);
int RenderSweepTurner(const Frame& f, const TransSettings& s, double p);
int RenderWheel(const Frame& f, const TransSettings& s, double p);

// Circles and diagonal quadrants.
int RenderCircle(const Frame& f, const TransSettings& s, double p);
int RenderMulticircle(const Frame& f, const TransSettings& s, double p);
int RenderTunnel(const Frame& f, const TransSettings& s, double p);
int RenderQuadDiagonal(const Frame& f, const TransSettings& s, double p);

// The render of a catalogue index; null where none is built.
RenderFn RenderForIndex(int index);

}  // namespace transitions
