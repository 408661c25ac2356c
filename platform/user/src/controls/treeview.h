#pragma once
// The tree view's items, state and geometry, shared by its message and painting files.
#include "common.h"
#include "view_scrollbar.h"
#include "user/treeview.h"

#include <set>

namespace user::detail {

struct TreeNode {
    std::string text;
    int image = 0;
    int selectedImage = 0;
    int children = 0;  // cChildren as set; a node holding items shows its button anyway
    UINT state = 0;    // TVIS_EXPANDED, TVIS_EXPANDEDONCE, TVIS_BOLD
    LPARAM param = 0;
    TreeNode* parent = nullptr;
    std::vector<std::unique_ptr<TreeNode>> kids;
};

struct TreeState {
    TreeNode root;                   // the hidden parent of the top-level items
    std::set<const TreeNode*> live;  // every item handed out as an HTREEITEM
    TreeNode* caret = nullptr;       // the selected item
    int top = 0;                     // the first row shown
    int indent = 19;
    int itemHeight = 0;  // 0 follows the font and the images
    HIMAGELIST images = nullptr;
    HIMAGELIST stateImages = nullptr;
    // The label being edited in place.
    HWND edit = nullptr;
    TreeNode* editing = nullptr;
    WNDPROC editProc = nullptr;
    // A press held on the scroll bar.
    ViewBarTrack bar;
    // A press on an item, which becomes a click or a drag once the button is released or moved.
    TreeNode* pressed = nullptr;
    POINT downPt{0, 0};
    // Type-ahead: the letters typed in quick succession.
    std::string typed;
    DWORD typedAt = 0;
};

inline HTREEITEM HandleOf(const TreeNode* n) { return reinterpret_cast<HTREEITEM>(const_cast<TreeNode*>(n)); }
inline bool IsExpanded(const TreeNode* n) { return (n->state & TVIS_EXPANDED) != 0; }
inline bool HasButton(const TreeNode* n) { return n->children > 0 || !n->kids.empty(); }
int DepthOf(const TreeNode* n);  // 0 for a top-level item
// The items shown, top to bottom: those whose ancestors are all expanded.
std::vector<TreeNode*> ShownRows(TreeState* st);

struct TreeGeometry {
    RECT content{};  // where rows are drawn: inside the border, left of the scroll bar
    RECT bar{};      // the scroll bar; empty when every row fits
    int rowHeight = 1;
    int fit = 1;  // whole rows that fit
};
TreeGeometry GeometryOf(HWND hwnd, TreeState* st, int rowCount);
void ClampTop(TreeState* st, const TreeGeometry& g, int rowCount);

// An item's parts on its row (the row's index among the shown rows).
struct TreeItemParts {
    RECT row{};
    RECT button{};  // empty without a button
    RECT image{};   // empty without images
    RECT label{};
    int level = 0;  // indent columns before the image
};
TreeItemParts PartsOf(HWND hwnd, TreeState* st, const TreeGeometry& g, const TreeNode* n, int row);

// The scroll bar, in rows.
ViewBar BarOf(TreeState* st, const TreeGeometry& g, int rowCount);

void PaintTree(HWND hwnd, HDC dc, TreeState* st);

}  // namespace user::detail
