#pragma once
// The tree view control ("SysTreeView32"): items with children that expand on
// demand, one selected item, in-place label editing, and its notifications.
#include "user/controls.h"
#include "user/imagelist.h"

#define WC_TREEVIEW "SysTreeView32"

#define TVS_HASBUTTONS 0x0001
#define TVS_HASLINES 0x0002
#define TVS_LINESATROOT 0x0004
#define TVS_EDITLABELS 0x0008
#define TVS_DISABLEDRAGDROP 0x0010
#define TVS_SHOWSELALWAYS 0x0020
#define TVS_FULLROWSELECT 0x1000

struct _TREEITEM;
typedef struct _TREEITEM* HTREEITEM;

#define TVI_ROOT (reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x10000)))
#define TVI_FIRST (reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x0FFFF)))
#define TVI_LAST (reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x0FFFE)))
#define TVI_SORT (reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x0FFFD)))

#define TVIF_TEXT 0x0001
#define TVIF_IMAGE 0x0002
#define TVIF_PARAM 0x0004
#define TVIF_STATE 0x0008
#define TVIF_HANDLE 0x0010
#define TVIF_SELECTEDIMAGE 0x0020
#define TVIF_CHILDREN 0x0040

#define TVIS_SELECTED 0x0002
#define TVIS_CUT 0x0004
#define TVIS_DROPHILITED 0x0008
#define TVIS_BOLD 0x0010
#define TVIS_EXPANDED 0x0020
#define TVIS_EXPANDEDONCE 0x0040

#define TVE_COLLAPSE 0x0001
#define TVE_EXPAND 0x0002
#define TVE_TOGGLE 0x0003
#define TVE_COLLAPSERESET 0x8000

#define TVGN_ROOT 0x0000
#define TVGN_NEXT 0x0001
#define TVGN_PREVIOUS 0x0002
#define TVGN_PARENT 0x0003
#define TVGN_CHILD 0x0004
#define TVGN_FIRSTVISIBLE 0x0005
#define TVGN_NEXTVISIBLE 0x0006
#define TVGN_PREVIOUSVISIBLE 0x0007
#define TVGN_DROPHILITE 0x0008
#define TVGN_CARET 0x0009
#define TVGN_LASTVISIBLE 0x000A

#define TVC_UNKNOWN 0x0000
#define TVC_BYMOUSE 0x0001
#define TVC_BYKEYBOARD 0x0002

#define TVSIL_NORMAL 0
#define TVSIL_STATE 2

#define TVHT_NOWHERE 0x0001
#define TVHT_ONITEMICON 0x0002
#define TVHT_ONITEMLABEL 0x0004
#define TVHT_ONITEMINDENT 0x0008
#define TVHT_ONITEMBUTTON 0x0010
#define TVHT_ONITEMRIGHT 0x0020
#define TVHT_ONITEMSTATEICON 0x0040
#define TVHT_ONITEM (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON)
#define TVHT_ABOVE 0x0100
#define TVHT_BELOW 0x0200
#define TVHT_TORIGHT 0x0400
#define TVHT_TOLEFT 0x0800

typedef struct tagTVITEMA {
    UINT mask;
    HTREEITEM hItem;
    UINT state;
    UINT stateMask;
    LPSTR pszText;
    int cchTextMax;
    int iImage;
    int iSelectedImage;
    int cChildren;  // 0: no expand button until children are inserted
    LPARAM lParam;
} TVITEMA, TVITEM, *LPTVITEM, TV_ITEM;

typedef struct tagTVINSERTSTRUCTA {
    HTREEITEM hParent;       // TVI_ROOT or NULL for a top-level item
    HTREEITEM hInsertAfter;  // TVI_FIRST, TVI_LAST, TVI_SORT or a sibling
    TVITEMA item;
} TVINSERTSTRUCTA, TVINSERTSTRUCT, *LPTVINSERTSTRUCT;

typedef struct tagTVHITTESTINFO {
    POINT pt;
    UINT flags;
    HTREEITEM hItem;
} TVHITTESTINFO, *LPTVHITTESTINFO;

#define TV_FIRST 0x1100
#define TVM_INSERTITEMA (TV_FIRST + 0)  // lParam TVINSERTSTRUCT*; the new item or NULL
#define TVM_DELETEITEM (TV_FIRST + 1)   // lParam the item (TVI_ROOT: all)
#define TVM_EXPAND (TV_FIRST + 2)       // wParam TVE_*, lParam the item
#define TVM_GETITEMRECT (TV_FIRST + 4)  // wParam TRUE: the text only; lParam RECT* holding the item in
#define TVM_GETCOUNT (TV_FIRST + 5)
#define TVM_GETINDENT (TV_FIRST + 6)
#define TVM_SETINDENT (TV_FIRST + 7)         // wParam pixels
#define TVM_GETIMAGELIST (TV_FIRST + 8)      // wParam TVSIL_*
#define TVM_SETIMAGELIST (TV_FIRST + 9)      // wParam TVSIL_*, lParam the list; the previous one
#define TVM_GETNEXTITEM (TV_FIRST + 10)      // wParam TVGN_*, lParam the item
#define TVM_SELECTITEM (TV_FIRST + 11)       // wParam TVGN_CARET or TVGN_FIRSTVISIBLE, lParam the item
#define TVM_GETITEMA (TV_FIRST + 12)         // lParam TVITEM* with hItem and mask
#define TVM_SETITEMA (TV_FIRST + 13)         // lParam TVITEM*
#define TVM_EDITLABELA (TV_FIRST + 14)       // lParam the item; the edit box or NULL
#define TVM_GETEDITCONTROL (TV_FIRST + 15)   // the edit box of the label being edited
#define TVM_GETVISIBLECOUNT (TV_FIRST + 16)  // whole rows that fit
#define TVM_HITTEST (TV_FIRST + 17)          // lParam TVHITTESTINFO*
#define TVM_SORTCHILDREN (TV_FIRST + 19)     // lParam the parent (by text, ignoring case)
#define TVM_ENSUREVISIBLE (TV_FIRST + 20)    // lParam the item
#define TVM_ENDEDITLABELNOW (TV_FIRST + 22)  // wParam TRUE: cancel
#define TVM_SETITEMHEIGHT (TV_FIRST + 27)    // wParam pixels, -1 for the font's; the previous one
#define TVM_GETITEMHEIGHT (TV_FIRST + 28)
#define TVM_GETITEMSTATE (TV_FIRST + 39)  // wParam the item, lParam the state bits asked
#define TVM_INSERTITEM TVM_INSERTITEMA
#define TVM_GETITEM TVM_GETITEMA
#define TVM_SETITEM TVM_SETITEMA
#define TVM_EDITLABEL TVM_EDITLABELA

#define TVN_FIRST (0U - 400U)
#define TVN_SELCHANGINGA (TVN_FIRST - 1)      // NMTREEVIEW; non-zero keeps the old selection
#define TVN_SELCHANGEDA (TVN_FIRST - 2)       // NMTREEVIEW
#define TVN_ITEMEXPANDINGA (TVN_FIRST - 5)    // NMTREEVIEW, action TVE_*; non-zero refuses
#define TVN_ITEMEXPANDEDA (TVN_FIRST - 6)     // NMTREEVIEW
#define TVN_BEGINDRAGA (TVN_FIRST - 7)        // NMTREEVIEW, itemNew the item, ptDrag where it was pressed
#define TVN_DELETEITEMA (TVN_FIRST - 9)       // NMTREEVIEW, itemOld the item going
#define TVN_BEGINLABELEDITA (TVN_FIRST - 10)  // NMTVDISPINFO; non-zero refuses
#define TVN_ENDLABELEDITA (TVN_FIRST - 11)    // NMTVDISPINFO, pszText NULL when cancelled; non-zero keeps the text
#define TVN_KEYDOWN (TVN_FIRST - 12)          // NMTVKEYDOWN
#define TVN_SELCHANGING TVN_SELCHANGINGA
#define TVN_SELCHANGED TVN_SELCHANGEDA
#define TVN_ITEMEXPANDING TVN_ITEMEXPANDINGA
#define TVN_ITEMEXPANDED TVN_ITEMEXPANDEDA
#define TVN_DELETEITEM TVN_DELETEITEMA
#define TVN_BEGINDRAG TVN_BEGINDRAGA
#define TVN_BEGINLABELEDIT TVN_BEGINLABELEDITA
#define TVN_ENDLABELEDIT TVN_ENDLABELEDITA

typedef struct tagNMTREEVIEWA {
    NMHDR hdr;
    UINT action;  // TVC_* for selection changes, TVE_* for expansion
    TVITEMA itemOld;
    TVITEMA itemNew;
    POINT ptDrag;
} NMTREEVIEWA, NMTREEVIEW, *LPNMTREEVIEW;

typedef struct tagTVDISPINFOA {
    NMHDR hdr;
    TVITEMA item;
} NMTVDISPINFOA, NMTVDISPINFO, *LPNMTVDISPINFO;

typedef struct tagTVKEYDOWN {
    NMHDR hdr;
    WORD wVKey;
    UINT flags;
} NMTVKEYDOWN, *LPNMTVKEYDOWN;
