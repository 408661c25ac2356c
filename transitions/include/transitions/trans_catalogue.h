#pragma once
// The catalogue: the fixed, ordered list of the 84 effects. The index is what
// the host stores; each row fixes the display name, the class, the property
// page group and the starting field values (0 where the row leaves a field
// open).
#include "mfc/afx.h"
#include "transitions/trans_render.h"

class CTransBase;
class CKvEditTransCtrl;

// Property page groups (there is no group 3).
enum TransGroup {
    TRANS_GROUP_3D = 0,
    TRANS_GROUP_SLIDE = 1,
    TRANS_GROUP_WIPE = 2,
    TRANS_GROUP_STRETCH = 4,
    TRANS_GROUP_FX = 5
};

struct TransCatalogueEntry {
    const char* displayName;
    const char* className;
    int group;
    LONG direction;
    double percent;
    LONG horzlines;
    LONG vertlines;
    COLORREF bgcolor;
    LONG invert;
};

extern const TransCatalogueEntry g_transCatalogue[kTransEffectCount];

// A new effect object of the class of catalogue entry `index` (its
// constructor sets the row's starting values); NULL for an index outside
// 0 ... 83 or when memory runs out.
CTransBase* CreateTransEffect(int index);

// Builds the control's effect list once: when `list` is empty, appends one
// effect per catalogue index in order, each with `owner` and its display
// name. A list that already holds effects is left alone. FALSE when an
// effect could not be created (the list then holds those created so far).
BOOL BuildTransEffectList(CObList& list, CKvEditTransCtrl* owner);
