#pragma once
// The list view's state and the pieces its files share: layout, painting and
// notifications. Coordinates are the list's client coordinates.
#include "common.h"
#include "view_scrollbar.h"

namespace user::detail {

struct LvItem {
    std::vector<std::string> text;  // by sub-item; [0] is the label
    std::vector<bool> callback;     // the text is asked of the parent (LPSTR_TEXTCALLBACK)
    int image = -1;
    LPARAM param = 0;
    UINT state = 0;
    POINT pos{0, 0};  // icon views: the item's cell in view coordinates
    int indent = 0;
};

struct LvColumn {
    int fmt = LVCFMT_LEFT;
    int cx = 0;
    std::string text;
    int subItem = 0;
    int image = -1;
};

struct ListViewState {
    std::vector<LvItem> items;
    std::vector<LvColumn> columns;
    HIMAGELIST normal = nullptr, small = nullptr, stateImages = nullptr;
    HWND header = nullptr;
    DWORD exStyle = 0;
    COLORREF bk = CLR_DEFAULT, text = CLR_DEFAULT, textBk = CLR_DEFAULT;
    int hot = -1;
    int mark = -1;  // selection mark: the anchor of shift-clicks
    int scrollY = 0;
    int scrollX = 0;         // report view: how far the columns are scrolled left
    std::vector<int> order;  // the columns in the order shown (a copy of the header's)
    ViewBarTrack bar;        // a press held on a scroll bar (0 vertical, 1 horizontal)
    // Type-ahead: the letters typed in quick succession.
    std::string typed;
    DWORD typedAt = 0;
    SIZE spacing{0, 0};       // icon spacing; 0 for the default
    int listColumnWidth = 0;  // LVS_LIST column width; 0 for the default
    // A button held down on an item: click or the start of a drag.
    bool buttonDown = false;
    bool dragStarted = false;
    bool deselectOnUp = false;
    int downItem = -1;
    POINT downPt{0, 0};
    bool trackingLeave = false;
};

ListViewState* ListViewStateOf(HWND hwnd);
inline DWORD ViewOf(HWND hwnd) { return StyleOf(hwnd) & LVS_TYPEMASK; }
inline bool IsIconView(HWND hwnd) { return ViewOf(hwnd) == LVS_ICON; }

// ---- layout (listview_layout.cpp) ----
int LvRowHeight(HWND hwnd, ListViewState* st);
int LvHeaderBottom(HWND hwnd, ListViewState* st);
SIZE LvSpacing(HWND hwnd, ListViewState* st);
SIZE LvDefaultSpacing(HWND hwnd, ListViewState* st);
POINT LvGridSlot(HWND hwnd, ListViewState* st, int index);
RECT LvItemBounds(HWND hwnd, ListViewState* st, int i);  // the whole item or row
RECT LvIconRect(HWND hwnd, ListViewState* st, int i);
RECT LvLabelRect(HWND hwnd, ListViewState* st, int i);
RECT LvStateRect(HWND hwnd, ListViewState* st, int i);  // empty without state images or checkboxes
RECT LvSubItemRect(HWND hwnd, ListViewState* st, int i, int column);
int LvTotalColumnWidth(ListViewState* st);
int LvHitTest(HWND hwnd, ListViewState* st, POINT p, UINT* flags, int* subItem);
int LvContentHeight(HWND hwnd, ListViewState* st);
void LvClampScroll(HWND hwnd, ListViewState* st);
void LvEnsureVisible(HWND hwnd, ListViewState* st, int i, bool partialOk);
void LvLayoutHeader(HWND hwnd, ListViewState* st);

// Where items show (below the header, beside the scroll bars) and the bars themselves.
struct LvGeometry {
    RECT view{};
    ViewBar v, h;  // v in rows for the report view (pixels for the others), h in pixels
    int vUnit = 1;
};
LvGeometry LvGeometryOf(HWND hwnd, ListViewState* st);
// Scrolls to the pixel offsets, clamped; the header follows horizontally.
void LvScrollTo(HWND hwnd, ListViewState* st, int x, int y);
// The left edge of a column in the shown order, from the first column's left edge.
int LvColumnLeft(ListViewState* st, int column);
// Takes the header's column order into the list's copy.
void LvSyncOrder(ListViewState* st);

// ---- texts and notifications (listview.cpp) ----
std::string LvItemText(HWND hwnd, ListViewState* st, int i, int sub);
LRESULT LvNotifyItem(HWND hwnd, UINT code, int item, int sub, UINT newState, UINT oldState, UINT changed, POINT pt,
                     LPARAM param);
bool LvShowsChecks(ListViewState* st);

// ---- painting (listview_paint.cpp) ----
void LvPaint(HWND hwnd, HDC dc, ListViewState* st);

}  // namespace user::detail
