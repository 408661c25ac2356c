// Which render of the 3-D, strip and slide, cell and random families draws
// each catalogue index.
#include "renders_families.h"

namespace transitions {

namespace {

// A constant table pairs catalogue indexes with renders, and a linear search over it answers with
// the function or null. RenderForIndex calls that search only after its own table has no match, so
// null here means that the index has no render at all.
struct FamilyEntry {
    int index;
    RenderFn fn;
};

// The indexes absent here, such as 12 to 14, are those of kRenders; together the two tables cover
// 0 to 83 without overlap. An index added to both would be drawn by the kRenders entry. Indexes 9
// and 10 share one render and differ only by their settings.
const FamilyEntry kFamilyRenders[] = {
    {0, RenderSlab},          {1, RenderRevolvingCube}, {2, RenderDoorOpen},
    {3, RenderDoorClose},     {4, RenderBarnDoorOpen},  {5, RenderBarnDoorClose},
    {6, RenderTumble},        {7, RenderRolling},       {8, RenderWipe},
    {9, RenderDiagonal},      {10, RenderDiagonal},     {11, RenderZipWipe},
    {15, RenderBox},          {16, RenderSpreadOut},    {17, RenderSpreadOutII},
    {20, RenderWipeSplit},    {21, RenderSlicesWipe},   {23, RenderBlindShowI},
    {24, RenderBlindShowII},  {25, RenderLineCross},    {26, RenderBoxLineI},
    {27, RenderBoxLineII},    {28, RenderBoxLineIII},   {29, RenderCrossFlex},
    {30, RenderAlternation},  {33, RenderBlindVer},     {34, RenderBlindHor},
    {45, RenderSlide},        {46, RenderSwap},         {47, RenderSlicesStretch},
    {48, RenderStretchSplit}, {49, RenderShuffle},      {53, RenderMesh},
    {55, RenderCrossZoom},    {62, RenderSpin},         {63, RenderSpinInZoomOut},
    {66, RenderTwine},        {67, RenderGlassBlock},   {68, RenderCrossRotate},
    {69, RenderCheckDoors},   {70, RenderDiffusion},    {71, RenderRandomBlocks},
    {72, RenderZoomBoxes},    {73, RenderMultiSpin},    {74, RenderFlip},
    {76, RenderSolidLines},   {77, RenderFunnel},       {78, RenderCheckerBoard},
    {81, RenderRadiator},     {82, RenderBlockTiles},   {83, RenderCheckerboardTriangle},
};

}  // namespace

RenderFn FamilyRenderForIndex(int index) {
    for (const FamilyEntry& e : kFamilyRenders)
        if (e.index == index) return e.fn;
    // Callers must test for null before calling the result, as TransRenderFrame does.
    return nullptr;
}

}  // namespace transitions
