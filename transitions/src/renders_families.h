#pragma once
// The renders of the 3-D, strip and slide, cell and random families, on raw
// pictures, with the same contract as renders.h. Each family has one shared
// render; the entries below are thin per-effect doors onto it.
#include <vector>

#include "renders.h"

namespace transitions {

// Doors (tapered faces).
int RenderDoorOpen(const Frame& f, const TransSettings& s, double p);
int RenderDoorClose(const Frame& f, const TransSettings& s, double p);
int RenderBarnDoorOpen(const Frame& f, const TransSettings& s, double p);
int RenderBarnDoorClose(const Frame& f, const TransSettings& s, double p);
int RenderCheckDoors(const Frame& f, const TransSettings& s, double p);

// Flip, slab and cube.
int RenderFlip(const Frame& f, const TransSettings& s, double p);
int RenderSlab(const Frame& f, const TransSettings& s, double p);
int RenderRevolvingCube(const Frame& f, const TransSettings& s, double p);

// Spin, tumble and rolling.
int RenderSpin(const Frame& f, const TransSettings& s, double p);
int RenderSpinInZoomOut(const Frame& f, const TransSettings& s, double p);
int RenderTumble(const Frame& f, const TransSettings& s, double p);
int RenderRolling(const Frame& f, const TransSettings& s, double p);

// Blinds, mesh and checkerboard triangle.
int RenderBlindHor(const Frame& f, const TransSettings& s, double p);
int RenderBlindVer(const Frame& f, const TransSettings& s, double p);
int RenderMesh(const Frame& f, const TransSettings& s, double p);
int RenderCheckerboardTriangle(const Frame& f, const TransSettings& s, double p);

// Edge, box and diagonal wipes.
int RenderWipe(const Frame& f, const TransSettings& s, double p);
int RenderBox(const Frame& f, const TransSettings& s, double p);
int RenderDiagonal(const Frame& f, const TransSettings& s, double p);
int RenderSlicesWipe(const Frame& f, const TransSettings& s, double p);

// Slides and pushes.
int RenderSlide(const Frame& f, const TransSettings& s, double p);
int RenderSwap(const Frame& f, const TransSettings& s, double p);
int RenderSlicesStretch(const Frame& f, const TransSettings& s, double p);

// Band sweeps, one door per variant.
int RenderBlindShowI(const Frame& f, const TransSettings& s, double p);
int RenderBlindShowII(const Frame& f, const TransSettings& s, double p);
int RenderLineCross(const Frame& f, const TransSettings& s, double p);
int RenderBoxLineI(const Frame& f, const TransSettings& s, double p);
int RenderBoxLineII(const Frame& f, const TransSettings& s, double p);
int RenderBoxLineIII(const Frame& f, const TransSettings& s, double p);
int RenderCrossFlex(const Frame& f, const TransSettings& s, double p);
int RenderAlternation(const Frame& f, const TransSettings& s, double p);

// The random order of cells (Random Blocks) or lines (Solid Lines) that an
// effect keeps between frames and transitions.
using CellOrder = std::vector<int>;

// Cells and random effects.
int RenderRandomBlocksWith(const Frame& f, const TransSettings& s, double p, CellOrder& order);
int RenderRandomBlocks(const Frame& f, const TransSettings& s, double p);  // per-thread order
int RenderZipWipe(const Frame& f, const TransSettings& s, double p);
int RenderCheckerBoard(const Frame& f, const TransSettings& s, double p);
int RenderDiffusion(const Frame& f, const TransSettings& s, double p);

// Cross zoom, cross rotate and funnel.
int RenderCrossZoom(const Frame& f, const TransSettings& s, double p);
int RenderCrossRotate(const Frame& f, const TransSettings& s, double p);
int RenderFunnel(const Frame& f, const TransSettings& s, double p);

// Shuffle, spread, split and twine.
int RenderShuffle(const Frame& f, const TransSettings& s, double p);
int RenderSpreadOut(const Frame& f, const TransSettings& s, double p);
int RenderSpreadOutII(const Frame& f, const TransSettings& s, double p);
int RenderWipeSplit(const Frame& f, const TransSettings& s, double p);
int RenderStretchSplit(const Frame& f, const TransSettings& s, double p);
int RenderTwine(const Frame& f, const TransSettings& s, double p);

// Boxes, blocks, lines and fins.
int RenderZoomBoxes(const Frame& f, const TransSettings& s, double p);
int RenderMultiSpin(const Frame& f, const TransSettings& s, double p);
int RenderGlassBlock(const Frame& f, const TransSettings& s, double p);
int RenderBlockTiles(const Frame& f, const TransSettings& s, double p);
int RenderSolidLinesWith(const Frame& f, const TransSettings& s, double p, CellOrder& order);
int RenderSolidLines(const Frame& f, const TransSettings& s, double p);  // per-thread order
int RenderRadiator(const Frame& f, const TransSettings& s, double p);

// The render of a catalogue index of these families; null for the others.
RenderFn FamilyRenderForIndex(int index);

}  // namespace transitions
