// The catalogue rows, in list order. A field the catalogue leaves open starts
// at 0; percent 70 and line counts 0 are the base class's values.
#include "transitions/trans_catalogue.h"

#include "transitions/trans_base.h"

// Keeps the starting values of every effect in one table and fills a list with one object per row.
// A row's position is the effect's index: constructors read their defaults by it,
// CreateTransEffect picks the class by it, and RenderEntry passes it on to select the raw render.
// BuildTransEffectList walks the table from the top, so a list it has filled has the same order as
// the rows.
#define G3 TRANS_GROUP_3D
#define GS TRANS_GROUP_SLIDE
#define GW TRANS_GROUP_WIPE
#define GT TRANS_GROUP_STRETCH
#define GF TRANS_GROUP_FX

// Moving or inserting a row shifts the index of all rows after it, so the effect table in
// trans_effects.cpp has to change with it; the compile-time checks there cover that table's own
// numbering, not the class names written here. Display names are not unique: "Slide" stands at
// index 10 among the wipes and at 45 among the slides, and "Four Corners" occurs in three groups.
// Only the class name or the index identifies an effect. As an example, row 11, "Zip Wipe", starts
// with direction 12043, percent 40, 20 horzlines and 7 vertlines.
const TransCatalogueEntry g_transCatalogue[kTransEffectCount] = {
    // display name, class, group, direction, percent, horzlines, vertlines, bgcolor, invert
    {"Rotate", "C_T_3D_Rotate", G3, 12045, 70, 0, 0, 0, 0},
    {"Revolving Cube", "C_T_3D_RevolvingCube", G3, 12046, 70, 0, 0, 0, 0},
    {"Door Open", "C_T_DoorOpen", G3, 12044, 70, 0, 0, 0, 0},
    {"Door Close", "C_T_DoorClose", G3, 12044, 70, 0, 0, 0, 0},
    {"Barn Door Open", "C_T_BarnDoorOpen", G3, 12045, 50, 0, 0, 0, 0},
    {"Barn Door Close", "C_T_BarnDoorClose", G3, 12043, 70, 0, 0, 0, 0},
    {"Tumble", "C_T_Tumble", G3, 12046, 50, 0, 0, 0, 0},
    {"Rolling", "C_T_Rolling", G3, 12045, 40, 0, 0, 0, 0},
    {"Wipe", "C_T_Wipe", GW, 12044, 70, 0, 0, 0, 0},
    {"Diagonal", "C_T_DiagonalBase_Diagonal", GW, 12048, 40, 0, 0, 0, 0},
    {"Slide", "C_T_DiagonalBase_Slide", GW, 12044, 50, 0, 0, 0, 0},
    {"Zip Wipe", "C_T_ZipWipe", GW, 12043, 40, 20, 7, 0, 0},
    {"Reveal", "C_T_QuadReveal", GW, 0, 30, 0, 0, 0, 0},
    {"Two Step", "C_T_QuadTwoStep", GW, 0, 30, 0, 0, 0, 0},
    {"Circle", "C_T_Circle", GW, 12047, 40, 0, 0, 0, 0},
    {"Box", "C_T_Box", GW, 12047, 50, 0, 0, 0, 0},
    {"Spread Out", "C_T_SpreadOut", GW, 0, 40, 0, 0, 0, 0},
    {"Spread Out II", "C_T_SpreadOutII", GW, 0, 40, 0, 0, 0, 0},
    {"Cross Dissolve", "C_T_Fade", GW, 0, 50, 0, 0, 0, 0},
    {"Color Fade", "C_T_FadeOutIn", GW, 0, 70, 0, 0, 0, 0},
    {"Split", "C_T_WipeSplit", GW, 12044, 40, 0, 0, 0, 1},
    {"Slices", "C_T_SlicesWipe", GW, 12044, 30, 5, 5, 0, 0},
    {"Four Corners", "C_T_FourCornersBase_wipe", GW, 12048, 70, 0, 0, 0, 0},
    {"BlindShow", "C_T_BlindShowBase_BlindShowI", GW, 12046, 70, 3, 3, 0, 0},
    {"BlindShow Flex", "C_T_BlindShowBase_BlindShowII", GW, 12046, 70, 3, 3, 0, 0},
    {"Line Cross", "C_T_BlindShowBase_LineCross", GW, 12044, 70, 3, 3, 0, 0},
    {"BoxLine", "C_T_BlindShowBase_BoxLineI", GW, 12048, 30, 3, 3, 0, 0},
    {"BoxLine Flex", "C_T_BlindShowBase_BoxLineII", GW, 12048, 30, 3, 3, 0, 0},
    {"BoxLine In & Out", "C_T_BlindShowBase_BoxLineIII", GW, 12046, 70, 3, 3, 0, 0},
    {"Cross Flex", "C_T_BlindShowBase_CrossFlex", GW, 0, 70, 3, 3, 0, 0},
    {"Alternation", "C_T_BlindShowBase_Alternation", GW, 0, 70, 3, 3, 0, 0},
    {"Pinwheel", "C_T_QuadQuartoBase_wipe", GW, 12048, 30, 0, 0, 0, 0},
    {"Tunnel", "C_T_Tunnel", GW, 12044, 40, 0, 0, 0, 0},
    {"Blind Vertical", "C_T_BlindVer", GW, 12046, 50, 7, 7, 0, 0},
    {"Blind Horizontal", "C_T_BlindHor", GW, 12044, 50, 7, 7, 0, 0},
    {"Quad Diagonal", "C_T_QuadDiagonal", GW, 0, 30, 0, 0, 0, 0},
    {"Clock", "C_T_Clock", GW, 12044, 70, 0, 0, 0, 0},
    {"Swish", "C_T_SwishEdge", GW, 12044, 40, 0, 0, 0, 0},
    {"Double Sweep", "C_T_DoubleSweep", GW, 12044, 70, 0, 0, 0, 0},
    {"Turner", "C_T_SweepTurner", GW, 0, 70, 0, 0, 0, 0},
    {"Whirler", "C_T_SweepWhirler", GW, 0, 70, 0, 0, 0, 0},
    {"Blade", "C_T_Blade", GW, 12044, 70, 0, 0, 0, 0},
    {"Propeller", "C_T_Wheel", GW, 0, 70, 0, 0, 0, 0},
    {"Wind Shield Edge", "C_T_WindshieldI", GW, 12044, 25, 0, 0, 0, 0},
    {"Wind Shield Corner", "C_T_WindshieldII", GW, 12048, 30, 0, 0, 0, 0},
    {"Slide", "C_T_Slide", GS, 12044, 50, 0, 0, 0, 0},
    {"Swap", "C_T_Swap", GS, 12044, 50, 0, 0, 0, 0},
    {"Slices", "C_T_SlicesStretch", GS, 12046, 50, 5, 5, 0, 0},
    {"Split", "C_T_StretchSplit", GS, 12044, 40, 0, 0, 0, 0},
    {"Shuffle", "C_T_Shuffle", GS, 12044, 70, 0, 0, 0, 0},
    {"Oblong Cross", "C_T_QuadQuartoBase_slide1", GS, 12049, 50, 0, 0, 0, 0},
    {"Four Sides", "C_T_QuadQuartoBase_slide2", GS, 12050, 70, 0, 0, 0, 0},
    {"Pinwheel", "C_T_QuadQuartoBase_slide3", GS, 12055, 70, 0, 0, 0, 0},
    {"Mesh", "C_T_Mesh", GS, 12044, 30, 0, 0, 0, 0},
    {"Four Corners", "C_T_FourCornersBase_slide", GS, 12049, 70, 0, 0, 0, 0},
    {"Cross Zoom", "C_T_CrossZoom", GT, 12047, 70, 0, 0, 0, 0},
    {"Zoom", "C_T_ZoomIn", GT, 12047, 70, 0, 0, 0, 0},
    {"Zoom Over", "C_T_ZoomOver", GT, 12047, 70, 0, 0, 0, 0},
    {"Slide Wiping", "C_T_StretchSlideWiping", GT, 12044, 70, 0, 0, 0, 0},
    {"Side", "C_T_StretchSide", GT, 12044, 70, 0, 0, 0, 0},
    {"Barn Door", "C_T_StretchBarnDoor", GT, 12044, 70, 0, 0, 0, 0},
    {"Four Corners", "C_T_FourCornersBase_stretch", GT, 12050, 70, 0, 0, 0, 0},
    {"Spin", "C_T_Spin", GT, 0, 70, 0, 0, 0, 1},
    {"Spin In, Zoom Out", "C_T_SpinIII", GT, 12044, 70, 0, 0, 0, 0},
    {"Expand Show", "C_T_ExpandShow", GT, 12044, 70, 0, 0, 0, 0},
    {"Expand Show Cover", "C_T_ExpandShowCover", GT, 12044, 70, 0, 0, 0, 0},
    {"Twine", "C_T_A_NoName100", GF, 0, 70, 0, 0, 0, 0},
    {"Glass Block", "C_T_GlassBlock", GF, 12044, 70, 5, 7, 0, 0},
    {"Cross Rotate", "C_T_CrossRotate", GF, 0, 70, 0, 0, 0, 0},
    {"Check Doors", "C_T_CheckDoors", GF, 0, 70, 0, 0, 0, 0},
    {"Diffusion", "C_T_Diffusion", GF, 0, 70, 0, 0, 0, 0},
    {"Random Blocks", "C_T_RandomPixels", GF, 0, 50, 20, 10, 0, 0},
    {"Zoom Boxes", "C_T_noname3", GF, 0, 20, 20, 17, 0, 0},
    {"Multi-Spin", "C_T_noname4", GF, 0, 30, 20, 17, 0, 0},
    {"Rotate", "C_T_Rotate", GF, 12044, 20, 0, 0, 0, 0},
    {"Lens", "C_T_Lens", GF, 0, 30, 0, 0, 0, 0},
    {"Solid Lines", "C_T_SolidLines", GF, 12044, 70, 0, 0, 0, 0},
    {"Funnel", "C_T_Funnel", GF, 12044, 50, 0, 0, 0, 0},
    {"Checker Board", "C_T_CheckerBoard", GF, 12045, 30, 10, 10, 0, 0},
    {"Multicircle", "C_T_Multicircle", GF, 0, 50, 15, 15, 0, 0},
    {"Zoom Trails", "C_T_ZoomTrails", GF, 0, 50, 10, 0, 0, 0},
    {"Radiator", "C_T_Radiator", GF, 0, 70, 0, 0, 0, 0},
    {"Block Tiles", "C_T_BlockTiles", GF, 0, 40, 50, 50, 0, 0},
    {"Checkerboard Triangle", "C_T_CheckerboardTriangle", GF, 12044, 70, 5, 5, 0, 0},
};

// Creates one object per catalogue row and stores plain pointers to them. A CObList does not
// delete the objects it points to, so whoever empties the list also has to delete the effects.
BOOL BuildTransEffectList(CObList& list, CKvEditTransCtrl* owner) {
    // A list that already has entries is left as it is, so calling this again neither duplicates
    // the effects nor resets settings changed since; the owner passed to such a call is not
    // applied either.
    if (!list.IsEmpty()) return TRUE;
    for (int index = 0; index < kTransEffectCount; ++index) {
        CTransBase* effect = CreateTransEffect(index);
        // The loop keeps index within the range that CreateTransEffect accepts, so a null here
        // means that memory for the object could not be had.
        if (!effect) return FALSE;
        // The constructor has already loaded direction, percent, line counts, bgcolor and invert.
        // Owner and name are not part of ApplyCatalogueDefaults, so they are filled in here; an
        // effect made directly through CreateTransEffect still has a null owner.
        effect->owner = owner;
        effect->name = g_transCatalogue[index].displayName;
        // Appending keeps list position equal to catalogue index: the object at position 8 is the
        // one for row 8, "Wipe".
        list.AddTail(effect);
    }
    return TRUE;
}
