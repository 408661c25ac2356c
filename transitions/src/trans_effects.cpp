// The effect classes: runtime records, constructors with the catalogue's
// starting values, and renders forwarding to the raw render of their entry.
#include "transitions/trans_effects.h"

#include <new>

#include "transitions/trans_catalogue.h"

// One row per effect, in catalogue order: its class, its catalogue index, the
// blind-show variant it draws and the mode of the zoom-boxes/multi-spin pair.
#define TRANS_EFFECTS(X)                                   \
    X(C_T_3D_Rotate, 0, nullptr, 0)                        \
    X(C_T_3D_RevolvingCube, 1, nullptr, 0)                 \
    X(C_T_DoorOpen, 2, nullptr, 0)                         \
    X(C_T_DoorClose, 3, nullptr, 0)                        \
    X(C_T_BarnDoorOpen, 4, nullptr, 0)                     \
    X(C_T_BarnDoorClose, 5, nullptr, 0)                    \
    X(C_T_Tumble, 6, nullptr, 0)                           \
    X(C_T_Rolling, 7, nullptr, 0)                          \
    X(C_T_Wipe, 8, nullptr, 0)                             \
    X(C_T_DiagonalBase_Diagonal, 9, nullptr, 0)            \
    X(C_T_DiagonalBase_Slide, 10, nullptr, 0)              \
    X(C_T_ZipWipe, 11, nullptr, 0)                         \
    X(C_T_QuadReveal, 12, nullptr, 0)                      \
    X(C_T_QuadTwoStep, 13, nullptr, 0)                     \
    X(C_T_Circle, 14, nullptr, 0)                          \
    X(C_T_Box, 15, nullptr, 0)                             \
    X(C_T_SpreadOut, 16, nullptr, 0)                       \
    X(C_T_SpreadOutII, 17, nullptr, 0)                     \
    X(C_T_Fade, 18, nullptr, 0)                            \
    X(C_T_FadeOutIn, 19, nullptr, 0)                       \
    X(C_T_WipeSplit, 20, nullptr, 0)                       \
    X(C_T_SlicesWipe, 21, nullptr, 0)                      \
    X(C_T_FourCornersBase_wipe, 22, nullptr, 0)            \
    X(C_T_BlindShowBase_BlindShowI, 23, "BlindShowI", 0)   \
    X(C_T_BlindShowBase_BlindShowII, 24, "BlindShowII", 0) \
    X(C_T_BlindShowBase_LineCross, 25, "LineCross", 0)     \
    X(C_T_BlindShowBase_BoxLineI, 26, "BoxLineI", 0)       \
    X(C_T_BlindShowBase_BoxLineII, 27, "BoxLineII", 0)     \
    X(C_T_BlindShowBase_BoxLineIII, 28, "BoxLineIII", 0)   \
    X(C_T_BlindShowBase_CrossFlex, 29, "CrossFlex", 0)     \
    X(C_T_BlindShowBase_Alternation, 30, "Alternation", 0) \
    X(C_T_QuadQuartoBase_wipe, 31, nullptr, 0)             \
    X(C_T_Tunnel, 32, nullptr, 0)                          \
    X(C_T_BlindVer, 33, nullptr, 0)                        \
    X(C_T_BlindHor, 34, nullptr, 0)                        \
    X(C_T_QuadDiagonal, 35, nullptr, 0)                    \
    X(C_T_Clock, 36, nullptr, 0)                           \
    X(C_T_SwishEdge, 37, nullptr, 0)                       \
    X(C_T_DoubleSweep, 38, nullptr, 0)                     \
    X(C_T_SweepTurner, 39, nullptr, 0)                     \
    X(C_T_SweepWhirler, 40, nullptr, 0)                    \
    X(C_T_Blade, 41, nullptr, 0)                           \
    X(C_T_Wheel, 42, nullptr, 0)                           \
    X(C_T_WindshieldI, 43, nullptr, 0)                     \
    X(C_T_WindshieldII, 44, nullptr, 0)                    \
    X(C_T_Slide, 45, nullptr, 0)                           \
    X(C_T_Swap, 46, nullptr, 0)                            \
    X(C_T_SlicesStretch, 47, nullptr, 0)                   \
    X(C_T_StretchSplit, 48, nullptr, 0)                    \
    X(C_T_Shuffle, 49, nullptr, 0)                         \
    X(C_T_QuadQuartoBase_slide1, 50, nullptr, 0)           \
    X(C_T_QuadQuartoBase_slide2, 51, nullptr, 0)           \
    X(C_T_QuadQuartoBase_slide3, 52, nullptr, 0)           \
    X(C_T_Mesh, 53, nullptr, 0)                            \
    X(C_T_FourCornersBase_slide, 54, nullptr, 0)           \
    X(C_T_CrossZoom, 55, nullptr, 0)                       \
    X(C_T_ZoomIn, 56, nullptr, 0)                          \
    X(C_T_ZoomOver, 57, nullptr, 0)                        \
    X(C_T_StretchSlideWiping, 58, nullptr, 0)              \
    X(C_T_StretchSide, 59, nullptr, 0)                     \
    X(C_T_StretchBarnDoor, 60, nullptr, 0)                 \
    X(C_T_FourCornersBase_stretch, 61, nullptr, 0)         \
    X(C_T_Spin, 62, nullptr, 0)                            \
    X(C_T_SpinIII, 63, nullptr, 0)                         \
    X(C_T_ExpandShow, 64, nullptr, 0)                      \
    X(C_T_ExpandShowCover, 65, nullptr, 0)                 \
    X(C_T_A_NoName100, 66, nullptr, 0)                     \
    X(C_T_GlassBlock, 67, nullptr, 0)                      \
    X(C_T_CrossRotate, 68, nullptr, 0)                     \
    X(C_T_CheckDoors, 69, nullptr, 0)                      \
    X(C_T_Diffusion, 70, nullptr, 0)                       \
    X(C_T_RandomPixels, 71, nullptr, 0)                    \
    X(C_T_noname3, 72, nullptr, 12041)                     \
    X(C_T_noname4, 73, nullptr, 12042)                     \
    X(C_T_Rotate, 74, nullptr, 0)                          \
    X(C_T_Lens, 75, nullptr, 0)                            \
    X(C_T_SolidLines, 76, nullptr, 0)                      \
    X(C_T_Funnel, 77, nullptr, 0)                          \
    X(C_T_CheckerBoard, 78, nullptr, 0)                    \
    X(C_T_Multicircle, 79, nullptr, 0)                     \
    X(C_T_ZoomTrails, 80, nullptr, 0)                      \
    X(C_T_Radiator, 81, nullptr, 0)                        \
    X(C_T_BlockTiles, 82, nullptr, 0)                      \
    X(C_T_CheckerboardTriangle, 83, nullptr, 0)

namespace {

// What a family's constructor sets beyond the catalogue's starting values.
void SetFamilyMembers(CTransBase&, const char*, LONG) {}
// Overload resolution prefers the nearest base class, so classes derived from C_T_BlindShowBase
// land here and not in the empty CTransBase version. C_T_BlindShowBase_BoxLineI, for instance,
// gets the variant "BoxLineI".
void SetFamilyMembers(C_T_BlindShowBase& effect, const char* variant, LONG) { effect.variant = variant; }
// Chosen in the same way for the zoom-boxes/multi-spin pair: C_T_noname3 receives 12041 and
// C_T_noname4 receives 12042.
void SetFamilyMembers(C_T_nonameBase& effect, const char*, LONG mode) { effect.mode = mode; }

// The mode a render passes on: the object's own where the family has one.
LONG RenderMode(const CTransBase&) { return 0; }
// Read from the object at each render, not from the table, so a mode changed after construction
// counts from the next frame on. Every other family passes 0.
LONG RenderMode(const C_T_nonameBase& effect) { return effect.mode; }

}  // namespace

// Each row becomes a constructor and a Render with the row's index built in as a constant. The
// CTransBase constructor runs first with neutral values, then the catalogue's defaults replace
// them, and the family members come last. Inside these bodies *this has the concrete class as its
// static type, which is what lets the compiler choose the right SetFamilyMembers and RenderMode;
// through a CTransBase reference the general versions would be picked for every effect.
#define TRANS_EFFECT_IMPL(cls, index, variant, mode)                                                                 \
    IMPLEMENT_DYNCREATE(cls, CTransBase)                                                                             \
    cls::cls() {                                                                                                     \
        ApplyCatalogueDefaults(index);                                                                               \
        SetFamilyMembers(*this, variant, mode);                                                                      \
    }                                                                                                                \
    int cls::Render(const BITMAPINFOHEADER* header, const BYTE* from, const BYTE* to, BYTE* dest, double progress) { \
        return RenderEntry(index, header, from, to, dest, progress, RenderMode(*this));                              \
    }
// Each class named in the table must be declared in the header with a default constructor and this
// Render, or the expansion does not compile.
TRANS_EFFECTS(TRANS_EFFECT_IMPL)
#undef TRANS_EFFECT_IMPL

namespace {

// Gives every class a creation function of one and the same type, so that functions for different
// classes can stand in a single array.
template <class T>
CTransBase* Make() {
    // The nothrow form turns a failed allocation into a null pointer, which BuildTransEffectList
    // reports as FALSE.
    return new (std::nothrow) T;
}

#define TRANS_EFFECT_FACTORY(cls, index, variant, mode) Make<cls>,
// Built from the same rows as the classes, so entry i creates the class of row i. The comma after
// the last entry is allowed in an initialiser list.
CTransBase* (*const kFactories[])() = {TRANS_EFFECTS(TRANS_EFFECT_FACTORY)};
#undef TRANS_EFFECT_FACTORY
// A row too few or too many stops the build. CreateTransEffect checks its index against
// kTransEffectCount alone, so the array must have exactly that length for the lookup to stay
// inside it.
static_assert(sizeof(kFactories) / sizeof(kFactories[0]) == kTransEffectCount);

// The table's indices are its rows' positions.
#define TRANS_EFFECT_INDEX(cls, index, variant, mode) index,
// Collects the index column by itself so that it can be compared with the row positions. It comes
// from the same table as kFactories, so the size check above holds for it too.
constexpr int kIndices[] = {TRANS_EFFECTS(TRANS_EFFECT_INDEX)};
#undef TRANS_EFFECT_INDEX
// Runs during compilation only as used here. If rows 8 and 9 changed places, kIndices[8] would be
// 9 and the result false.
constexpr bool InCatalogueOrder() {
    for (int i = 0; i < kTransEffectCount; ++i)
        if (kIndices[i] != i) return false;
    return true;
}
// Without this check a misplaced row would still compile: CreateTransEffect(8) could then return a
// class whose constructor and Render use entry 9, while BuildTransEffectList names it after row 8.
static_assert(InCatalogueOrder());

}  // namespace

// The object comes from new and belongs to the caller. It already carries its catalogue defaults
// and its variant or mode.
CTransBase* CreateTransEffect(int index) {
    // An index outside the catalogue gives null, just as a failed allocation does, so the caller
    // cannot tell the two apart from the result.
    if (index < 0 || index >= kTransEffectCount) return nullptr;
    return kFactories[index]();
}
