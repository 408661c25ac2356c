/*
 * Declares the concrete effects behind the catalogue, nearly all of them stamped out by two local
 * macros: one writes a complete class, the other only the common body for classes that add
 * members. An object is driven through CTransBase: the constructor fills the inherited fields, the
 * caller may change them, and the virtual Render then turns two pictures and a progress value into
 * one frame. State that must survive from one frame to the next lives in the effect object itself,
 * so a transition has to keep using the same object. Both macros are undefined after their last
 * use, so they do not leak into including files.
 */
#pragma once
// The 84 effect classes of the catalogue. Each derives from CTransBase, has a
// runtime class record under its own name with CTransBase as its base, sets
// its catalogue starting values in its constructor and overrides Render.
// The family bases below carry a shared member or render and have no record
// of their own.
#include "transitions/trans_base.h"

// The blind-show family: one render that draws by `variant`.
class C_T_BlindShowBase : public CTransBase {
public:
    // The family base declares no constructor, so the choice of drawing has to come from the
    // derived constructor or from a later write to this public member, in either case before
    // Render runs.
    CString variant;
};

// Families whose render picks its drawing by `direction`.
class C_T_DiagonalBase : public CTransBase {};
// Adds nothing to CTransBase; direction is the inherited field. With no runtime class record here,
// a runtime class check on a derived effect can match the effect itself or CTransBase but not the
// family.
class C_T_FourCornersBase : public CTransBase {};
class C_T_QuadQuartoBase : public CTransBase {};

// Zoom boxes (mode 12041) and multi-spin (mode 12042).
class C_T_nonameBase : public CTransBase {
public:
    // Stays 0 until a derived class or a caller sets it. RenderEntry belongs to CTransBase and
    // cannot see this field, and its own mode parameter defaults to 0, so the value has to be
    // passed on explicitly.
    LONG mode = 0;
};

// TRANS_EFFECT_CLASS(C_T_Wipe, CTransBase) becomes class C_T_Wipe with a runtime record, a public
// default constructor and a Render override. Dynamic creation needs that constructor to take no
// arguments. The override keyword turns a changed Render signature in CTransBase into a compile
// error instead of a silently unused method. The expansion ends in its own semicolon, so the uses
// below carry none.
#define TRANS_EFFECT_CLASS(cls, base)                                                            \
    class cls : public base {                                                                    \
        DECLARE_DYNCREATE(cls)                                                                   \
    public:                                                                                      \
        cls();                                                                                   \
        int Render(const BITMAPINFOHEADER* header, const BYTE* from, const BYTE* to, BYTE* dest, \
                   double progress) override;                                                    \
    };

// The order of these lines carries no meaning; an effect's index comes from its row in
// g_transCatalogue. A line here only declares the class, whose constructor, Render and runtime
// record still need definitions elsewhere.
TRANS_EFFECT_CLASS(C_T_3D_Rotate, CTransBase)
TRANS_EFFECT_CLASS(C_T_3D_RevolvingCube, CTransBase)
TRANS_EFFECT_CLASS(C_T_DoorOpen, CTransBase)
TRANS_EFFECT_CLASS(C_T_DoorClose, CTransBase)
TRANS_EFFECT_CLASS(C_T_BarnDoorOpen, CTransBase)
TRANS_EFFECT_CLASS(C_T_BarnDoorClose, CTransBase)
TRANS_EFFECT_CLASS(C_T_Tumble, CTransBase)
TRANS_EFFECT_CLASS(C_T_Rolling, CTransBase)
TRANS_EFFECT_CLASS(C_T_Wipe, CTransBase)
TRANS_EFFECT_CLASS(C_T_DiagonalBase_Diagonal, C_T_DiagonalBase)
TRANS_EFFECT_CLASS(C_T_DiagonalBase_Slide, C_T_DiagonalBase)
TRANS_EFFECT_CLASS(C_T_ZipWipe, CTransBase)
TRANS_EFFECT_CLASS(C_T_QuadReveal, CTransBase)
TRANS_EFFECT_CLASS(C_T_QuadTwoStep, CTransBase)
TRANS_EFFECT_CLASS(C_T_Circle, CTransBase)
TRANS_EFFECT_CLASS(C_T_Box, CTransBase)
TRANS_EFFECT_CLASS(C_T_SpreadOut, CTransBase)
TRANS_EFFECT_CLASS(C_T_SpreadOutII, CTransBase)
TRANS_EFFECT_CLASS(C_T_Fade, CTransBase)
TRANS_EFFECT_CLASS(C_T_FadeOutIn, CTransBase)
TRANS_EFFECT_CLASS(C_T_WipeSplit, CTransBase)
TRANS_EFFECT_CLASS(C_T_SlicesWipe, CTransBase)
TRANS_EFFECT_CLASS(C_T_FourCornersBase_wipe, C_T_FourCornersBase)
TRANS_EFFECT_CLASS(C_T_BlindShowBase_BlindShowI, C_T_BlindShowBase)
TRANS_EFFECT_CLASS(C_T_BlindShowBase_BlindShowII, C_T_BlindShowBase)
TRANS_EFFECT_CLASS(C_T_BlindShowBase_LineCross, C_T_BlindShowBase)
TRANS_EFFECT_CLASS(C_T_BlindShowBase_BoxLineI, C_T_BlindShowBase)
TRANS_EFFECT_CLASS(C_T_BlindShowBase_BoxLineII, C_T_BlindShowBase)
TRANS_EFFECT_CLASS(C_T_BlindShowBase_BoxLineIII, C_T_BlindShowBase)
TRANS_EFFECT_CLASS(C_T_BlindShowBase_CrossFlex, C_T_BlindShowBase)
TRANS_EFFECT_CLASS(C_T_BlindShowBase_Alternation, C_T_BlindShowBase)
TRANS_EFFECT_CLASS(C_T_QuadQuartoBase_wipe, C_T_QuadQuartoBase)
TRANS_EFFECT_CLASS(C_T_Tunnel, CTransBase)
TRANS_EFFECT_CLASS(C_T_BlindVer, CTransBase)
TRANS_EFFECT_CLASS(C_T_BlindHor, CTransBase)
TRANS_EFFECT_CLASS(C_T_QuadDiagonal, CTransBase)
TRANS_EFFECT_CLASS(C_T_Clock, CTransBase)
TRANS_EFFECT_CLASS(C_T_SwishEdge, CTransBase)
TRANS_EFFECT_CLASS(C_T_DoubleSweep, CTransBase)
TRANS_EFFECT_CLASS(C_T_SweepTurner, CTransBase)
TRANS_EFFECT_CLASS(C_T_SweepWhirler, CTransBase)
TRANS_EFFECT_CLASS(C_T_Blade, CTransBase)
TRANS_EFFECT_CLASS(C_T_Wheel, CTransBase)
TRANS_EFFECT_CLASS(C_T_WindshieldI, CTransBase)
TRANS_EFFECT_CLASS(C_T_WindshieldII, CTransBase)
TRANS_EFFECT_CLASS(C_T_Slide, CTransBase)
TRANS_EFFECT_CLASS(C_T_Swap, CTransBase)
TRANS_EFFECT_CLASS(C_T_SlicesStretch, CTransBase)
TRANS_EFFECT_CLASS(C_T_StretchSplit, CTransBase)
TRANS_EFFECT_CLASS(C_T_Shuffle, CTransBase)
TRANS_EFFECT_CLASS(C_T_QuadQuartoBase_slide1, C_T_QuadQuartoBase)
TRANS_EFFECT_CLASS(C_T_QuadQuartoBase_slide2, C_T_QuadQuartoBase)
TRANS_EFFECT_CLASS(C_T_QuadQuartoBase_slide3, C_T_QuadQuartoBase)
TRANS_EFFECT_CLASS(C_T_Mesh, CTransBase)
TRANS_EFFECT_CLASS(C_T_FourCornersBase_slide, C_T_FourCornersBase)
TRANS_EFFECT_CLASS(C_T_CrossZoom, CTransBase)
TRANS_EFFECT_CLASS(C_T_ZoomIn, CTransBase)
TRANS_EFFECT_CLASS(C_T_ZoomOver, CTransBase)
TRANS_EFFECT_CLASS(C_T_StretchSlideWiping, CTransBase)
TRANS_EFFECT_CLASS(C_T_StretchSide, CTransBase)
TRANS_EFFECT_CLASS(C_T_StretchBarnDoor, CTransBase)
TRANS_EFFECT_CLASS(C_T_FourCornersBase_stretch, C_T_FourCornersBase)
TRANS_EFFECT_CLASS(C_T_Spin, CTransBase)
TRANS_EFFECT_CLASS(C_T_ExpandShow, CTransBase)
TRANS_EFFECT_CLASS(C_T_ExpandShowCover, CTransBase)
TRANS_EFFECT_CLASS(C_T_A_NoName100, CTransBase)
TRANS_EFFECT_CLASS(C_T_GlassBlock, CTransBase)
TRANS_EFFECT_CLASS(C_T_CrossRotate, CTransBase)
TRANS_EFFECT_CLASS(C_T_CheckDoors, CTransBase)
TRANS_EFFECT_CLASS(C_T_Diffusion, CTransBase)
TRANS_EFFECT_CLASS(C_T_Rotate, CTransBase)
TRANS_EFFECT_CLASS(C_T_Lens, CTransBase)
TRANS_EFFECT_CLASS(C_T_Funnel, CTransBase)
TRANS_EFFECT_CLASS(C_T_CheckerBoard, CTransBase)
TRANS_EFFECT_CLASS(C_T_Multicircle, CTransBase)
TRANS_EFFECT_CLASS(C_T_ZoomTrails, CTransBase)
TRANS_EFFECT_CLASS(C_T_Radiator, CTransBase)
TRANS_EFFECT_CLASS(C_T_BlockTiles, CTransBase)
TRANS_EFFECT_CLASS(C_T_CheckerboardTriangle, CTransBase)

#undef TRANS_EFFECT_CLASS

#define TRANS_EFFECT_CLASS_BODY(cls) \
    DECLARE_DYNCREATE(cls)           \
public:                              \
    cls();                           \
    int Render(const BITMAPINFOHEADER* header, const BYTE* from, const BYTE* to, BYTE* dest, double progress) override;

// Random Blocks and Solid Lines keep their random order of cells or lines
// between frames.
class C_T_RandomPixels : public CTransBase {
    // The argument must be the name of the enclosing class, since it also names the constructor.
    // The body leaves access at public, so cellOrder is public and the hook below needs its own
    // protected label.
    TRANS_EFFECT_CLASS_BODY(C_T_RandomPixels)
    std::vector<int> cellOrder;

protected:
    // Hands out the address of the member, so the effect keeps ownership and the pointer is good
    // only while the effect lives. The base version returns nullptr, meaning that no order is
    // kept.
    std::vector<int>* KeptCellOrder() override { return &cellOrder; }
};

// Holds its own vector instead of sharing one through a common base, so each object has a separate
// order.
class C_T_SolidLines : public CTransBase {
    TRANS_EFFECT_CLASS_BODY(C_T_SolidLines)
    std::vector<int> cellOrder;

protected:
    std::vector<int>* KeptCellOrder() override { return &cellOrder; }
};

// Adds no member, so it can differ from C_T_noname4 only in its constructor and its Render; both
// can reach the inherited mode.
class C_T_noname3 : public C_T_nonameBase {
    TRANS_EFFECT_CLASS_BODY(C_T_noname3)
};

class C_T_noname4 : public C_T_nonameBase {
    TRANS_EFFECT_CLASS_BODY(C_T_noname4)
};

// DrawScaled is virtual and public, so a derived class can replace the scaling step without
// touching Render. The lower limit of 1 keeps the drawn size from vanishing: a 720 x 480 picture
// at scale 0.25 gives 180 x 120, while at 0.001 the products 0.72 and 0.48 round to 1 and 0, and
// the limit makes that 1 x 1.
class C_T_SpinIII : public CTransBase {
    TRANS_EFFECT_CLASS_BODY(C_T_SpinIII)
    // Draws src scaled to max(round(W * scale), 1) x max(round(H * scale), 1)
    // at (x0, y0) into dst; width and height are not read.
    virtual int DrawScaled(const BITMAPINFOHEADER* header, BYTE* dst, const BYTE* src, int x0, int y0, int width,
                           int height, double scale);
};

#undef TRANS_EFFECT_CLASS_BODY
