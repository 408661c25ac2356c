// The effect classes: runtime records, constructors with the catalogue's
// starting values, and renders forwarding to the raw render of their entry.
#include "transitions/trans_effects.h"

#include <new>

#include "transitions/trans_catalogue.h"

#define TRANS_EFFECT_IMPL(cls, index, extra)                                                                         \
    IMPLEMENT_DYNCREATE(cls, CTransBase)                                                                             \
    cls::cls() {                                                                                                     \
        ApplyCatalogueDefaults(index);                                                                               \
        extra;                                                                                                       \
    }                                                                                                                \
    int cls::Render(const BITMAPINFOHEADER* header, const BYTE* from, const BYTE* to, BYTE* dest, double progress) { \
        return RenderEntry(index, header, from, to, dest, progress, TRANS_EFFECT_MODE);                              \
    }

#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_3D_Rotate, 0, (void)0)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_3D_RevolvingCube, 1, (void)0)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_DoorOpen, 2, (void)0)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_DoorClose, 3, (void)0)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_BarnDoorOpen, 4, (void)0)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_BarnDoorClose, 5, (void)0)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_Tumble, 6, (void)0)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_Rolling, 7, (void)0)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_Wipe, 8, (void)0)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_DiagonalBase_Diagonal, 9, (void)0)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_DiagonalBase_Slide, 10, (void)0)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_ZipWipe, 11, (void)0)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_QuadReveal, 12, (void)0)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_QuadTwoStep, 13, (void)0)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_Circle, 14, (void)0)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_Box, 15, (void)0)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_SpreadOut, 16, (void)0)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_SpreadOutII, 17, (void)0)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_Fade, 18, (void)0)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_FadeOutIn, 19, (void)0)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_WipeSplit, 20, (void)0)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_SlicesWipe, 21, (void)0)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_FourCornersBase_wipe, 22, (void)0)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_BlindShowBase_BlindShowI, 23, variant = "BlindShowI")
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_BlindShowBase_BlindShowII, 24, variant = "BlindShowII")
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_BlindShowBase_LineCross, 25, variant = "LineCross")
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_BlindShowBase_BoxLineI, 26, variant = "BoxLineI")
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_BlindShowBase_BoxLineII, 27, variant = "BoxLineII")
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_BlindShowBase_BoxLineIII, 28, variant = "BoxLineIII")
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_BlindShowBase_CrossFlex, 29, variant = "CrossFlex")
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_BlindShowBase_Alternation, 30, variant = "Alternation")
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_QuadQuartoBase_wipe, 31, (void)0)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_Tunnel, 32, (void)0)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_BlindVer, 33, (void)0)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_BlindHor, 34, (void)0)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_QuadDiagonal, 35, (void)0)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_Clock, 36, (void)0)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_SwishEdge, 37, (void)0)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_DoubleSweep, 38, (void)0)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_SweepTurner, 39, (void)0)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_SweepWhirler, 40, (void)0)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_Blade, 41, (void)0)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_Wheel, 42, (void)0)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_WindshieldI, 43, (void)0)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_WindshieldII, 44, (void)0)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_Slide, 45, (void)0)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_Swap, 46, (void)0)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_SlicesStretch, 47, (void)0)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_StretchSplit, 48, (void)0)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_Shuffle, 49, (void)0)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_QuadQuartoBase_slide1, 50, (void)0)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_QuadQuartoBase_slide2, 51, (void)0)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_QuadQuartoBase_slide3, 52, (void)0)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_Mesh, 53, (void)0)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_FourCornersBase_slide, 54, (void)0)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_CrossZoom, 55, (void)0)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_ZoomIn, 56, (void)0)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_ZoomOver, 57, (void)0)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_StretchSlideWiping, 58, (void)0)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_StretchSide, 59, (void)0)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_StretchBarnDoor, 60, (void)0)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_FourCornersBase_stretch, 61, (void)0)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_Spin, 62, (void)0)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_SpinIII, 63, (void)0)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_ExpandShow, 64, (void)0)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_ExpandShowCover, 65, (void)0)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_A_NoName100, 66, (void)0)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_GlassBlock, 67, (void)0)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_CrossRotate, 68, (void)0)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_CheckDoors, 69, (void)0)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_Diffusion, 70, (void)0)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_RandomPixels, 71, (void)0)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE mode
TRANS_EFFECT_IMPL(C_T_noname3, 72, mode = 12041)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE mode
TRANS_EFFECT_IMPL(C_T_noname4, 73, mode = 12042)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_Rotate, 74, (void)0)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_Lens, 75, (void)0)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_SolidLines, 76, (void)0)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_Funnel, 77, (void)0)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_CheckerBoard, 78, (void)0)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_Multicircle, 79, (void)0)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_ZoomTrails, 80, (void)0)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_Radiator, 81, (void)0)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_BlockTiles, 82, (void)0)
#undef TRANS_EFFECT_MODE
#define TRANS_EFFECT_MODE 0
TRANS_EFFECT_IMPL(C_T_CheckerboardTriangle, 83, (void)0)
#undef TRANS_EFFECT_MODE

#undef TRANS_EFFECT_IMPL

namespace {

template <class T>
CTransBase* Make() {
    return new (std::nothrow) T;
}

CTransBase* (*const kFactories[kTransEffectCount])() = {
    Make<C_T_3D_Rotate>,
    Make<C_T_3D_RevolvingCube>,
    Make<C_T_DoorOpen>,
    Make<C_T_DoorClose>,
    Make<C_T_BarnDoorOpen>,
    Make<C_T_BarnDoorClose>,
    Make<C_T_Tumble>,
    Make<C_T_Rolling>,
    Make<C_T_Wipe>,
    Make<C_T_DiagonalBase_Diagonal>,
    Make<C_T_DiagonalBase_Slide>,
    Make<C_T_ZipWipe>,
    Make<C_T_QuadReveal>,
    Make<C_T_QuadTwoStep>,
    Make<C_T_Circle>,
    Make<C_T_Box>,
    Make<C_T_SpreadOut>,
    Make<C_T_SpreadOutII>,
    Make<C_T_Fade>,
    Make<C_T_FadeOutIn>,
    Make<C_T_WipeSplit>,
    Make<C_T_SlicesWipe>,
    Make<C_T_FourCornersBase_wipe>,
    Make<C_T_BlindShowBase_BlindShowI>,
    Make<C_T_BlindShowBase_BlindShowII>,
    Make<C_T_BlindShowBase_LineCross>,
    Make<C_T_BlindShowBase_BoxLineI>,
    Make<C_T_BlindShowBase_BoxLineII>,
    Make<C_T_BlindShowBase_BoxLineIII>,
    Make<C_T_BlindShowBase_CrossFlex>,
    Make<C_T_BlindShowBase_Alternation>,
    Make<C_T_QuadQuartoBase_wipe>,
    Make<C_T_Tunnel>,
    Make<C_T_BlindVer>,
    Make<C_T_BlindHor>,
    Make<C_T_QuadDiagonal>,
    Make<C_T_Clock>,
    Make<C_T_SwishEdge>,
    Make<C_T_DoubleSweep>,
    Make<C_T_SweepTurner>,
    Make<C_T_SweepWhirler>,
    Make<C_T_Blade>,
    Make<C_T_Wheel>,
    Make<C_T_WindshieldI>,
    Make<C_T_WindshieldII>,
    Make<C_T_Slide>,
    Make<C_T_Swap>,
    Make<C_T_SlicesStretch>,
    Make<C_T_StretchSplit>,
    Make<C_T_Shuffle>,
    Make<C_T_QuadQuartoBase_slide1>,
    Make<C_T_QuadQuartoBase_slide2>,
    Make<C_T_QuadQuartoBase_slide3>,
    Make<C_T_Mesh>,
    Make<C_T_FourCornersBase_slide>,
    Make<C_T_CrossZoom>,
    Make<C_T_ZoomIn>,
    Make<C_T_ZoomOver>,
    Make<C_T_StretchSlideWiping>,
    Make<C_T_StretchSide>,
    Make<C_T_StretchBarnDoor>,
    Make<C_T_FourCornersBase_stretch>,
    Make<C_T_Spin>,
    Make<C_T_SpinIII>,
    Make<C_T_ExpandShow>,
    Make<C_T_ExpandShowCover>,
    Make<C_T_A_NoName100>,
    Make<C_T_GlassBlock>,
    Make<C_T_CrossRotate>,
    Make<C_T_CheckDoors>,
    Make<C_T_Diffusion>,
    Make<C_T_RandomPixels>,
    Make<C_T_noname3>,
    Make<C_T_noname4>,
    Make<C_T_Rotate>,
    Make<C_T_Lens>,
    Make<C_T_SolidLines>,
    Make<C_T_Funnel>,
    Make<C_T_CheckerBoard>,
    Make<C_T_Multicircle>,
    Make<C_T_ZoomTrails>,
    Make<C_T_Radiator>,
    Make<C_T_BlockTiles>,
    Make<C_T_CheckerboardTriangle>,
};

}  // namespace

CTransBase* CreateTransEffect(int index) {
    if (index < 0 || index >= kTransEffectCount) return nullptr;
    return kFactories[index]();
}
