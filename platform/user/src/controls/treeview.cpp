// The "SysTreeView32" class: items, expansion, selection, label editing, and
// the mouse and keyboard of a person walking the tree.
#include "treeview.h"

#include <strings.h>

#include <cstring>

namespace user::detail {

namespace {

constexpr UINT kEndTypeAhead = 1000;  // ms between letters that still extend the search

TreeState* StateOf(HWND hwnd) { return ControlState<TreeState>(hwnd); }

// A handle is the node's address, and it is looked up in the live set before anything is read
// through it, so null or the handle of a deleted item gives nullptr. The root answers to TVI_ROOT
// and is not in the set. Callers run this again after notifying the parent, because the parent can
// delete items while it handles the message.
TreeNode* NodeOf(TreeState* st, HTREEITEM item) {
    if (item == TVI_ROOT) return &st->root;
    auto* n = reinterpret_cast<TreeNode*>(item);
    return st->live.count(n) ? n : nullptr;
}

// Searches the siblings one by one. The root has no parent, so callers must rule it out first.
int IndexIn(const TreeNode* n) {
    const auto& kids = n->parent->kids;
    for (size_t i = 0; i < kids.size(); ++i)
        if (kids[i].get() == n) return static_cast<int>(i);
    return -1;
}

// ---- notifications ----

void FillItem(const TreeNode* n, TVITEMA* item) {
    // The text is left out; the label editing notifications add TVIF_TEXT and their own buffer
    // afterwards.
    item->mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN;
    // A null node gives an empty item, as when there is no old or no new selection.
    item->hItem = n ? HandleOf(n) : nullptr;
    item->state = n ? n->state : 0;
    item->stateMask = TVIS_EXPANDED | TVIS_EXPANDEDONCE | TVIS_SELECTED | TVIS_BOLD;
    item->lParam = n ? n->param : 0;
    item->iImage = n ? n->image : 0;
    item->iSelectedImage = n ? n->selectedImage : 0;
    // Reports whether the item shows a button rather than the children value the parent stored, as
    // GetItem does.
    item->cChildren = n ? (HasButton(n) ? 1 : 0) : 0;
}

// Returns the parent's answer. For the codes sent before a change, callers take nonzero as a
// refusal. The parent may send messages back to the tree during the call, so node pointers held
// across it need another check against the live set.
LRESULT NotifyTree(HWND hwnd, UINT code, UINT action, const TreeNode* oldItem, const TreeNode* newItem) {
    NMTREEVIEWA nm{};
    nm.action = action;
    FillItem(oldItem, &nm.itemOld);
    FillItem(newItem, &nm.itemNew);
    return NotifyParent(hwnd, &nm.hdr, code);
}

// ---- the rows shown ----

TreeGeometry Layout(HWND hwnd, TreeState* st, std::vector<TreeNode*>* rows) {
    *rows = ShownRows(st);
    // The geometry depends on the number of rows, and the top row is clamped against both. The
    // rows are a snapshot: after an item is expanded, collapsed, inserted or deleted, Layout has
    // to run again.
    TreeGeometry g = GeometryOf(hwnd, st, static_cast<int>(rows->size()));
    ClampTop(st, g, static_cast<int>(rows->size()));
    return g;
}

// Gives -1 for an item that is not shown, such as one inside a collapsed parent, and for a null
// caret.
int RowIndex(const std::vector<TreeNode*>& rows, const TreeNode* n) {
    auto it = std::find(rows.begin(), rows.end(), n);
    return it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
}

// Expands every ancestor and scrolls the item into view; true when it scrolled.
bool EnsureVisible(HWND hwnd, TreeState* st, TreeNode* n);
void Delete(HWND hwnd, TreeState* st, TreeNode* n);

// ---- expansion ----

bool Select(HWND hwnd, TreeState* st, TreeNode* n, UINT cause);

// Opens, closes or toggles an item in the order ask, change, tell. It returns false for a null
// node, the root, an item with nothing to open, or a refusal by the parent. Asking for the state
// the item already has sends no notification and still returns true.
bool Expand(HWND hwnd, TreeState* st, TreeNode* n, UINT how) {
    if (!n || n == &st->root) return false;
    // Collapse is 1, expand is 2 and toggle is both bits, so this mask keeps the action and drops
    // the reset flag, which is read from how below.
    UINT action = how & TVE_TOGGLE;
    if (action == TVE_TOGGLE) action = IsExpanded(n) ? TVE_COLLAPSE : TVE_EXPAND;
    const bool reset = action == TVE_COLLAPSE && (how & TVE_COLLAPSERESET);
    if (action == TVE_EXPAND && !IsExpanded(n) && !HasButton(n)) return false;
    // The parent hears of real changes only.
    if ((action == TVE_EXPAND) != IsExpanded(n)) {
        // Asked before any state changes, so a refusal leaves the item as it was. A parent can
        // also use this moment to insert the children of an item that is about to open.
        if (NotifyTree(hwnd, TVN_ITEMEXPANDING, action, nullptr, n)) return false;
        if (!NodeOf(st, HandleOf(n))) return false;  // the parent deleted it
        // The second bit stays set when the item collapses again, and so records that it was open
        // at some time; the reset below clears it.
        if (action == TVE_EXPAND) n->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
        else n->state &= ~TVIS_EXPANDED;
        // The selection never hides inside a collapsed item: it moves up to it.
        if (action == TVE_COLLAPSE)
            for (TreeNode* a = st->caret ? st->caret->parent : nullptr; a; a = a->parent)
                if (a == n) {
                    // The walk starts at the caret's parent, so a selection on the collapsing item
                    // itself is left alone. It stops here because Select may have changed the
                    // caret it started from.
                    Select(hwnd, st, n, TVC_UNKNOWN);
                    break;
                }
        NotifyTree(hwnd, TVN_ITEMEXPANDED, action, nullptr, n);
    }
    // Checked again because the parent may have deleted the item during the notifications above.
    // The reset also applies to an item that was already closed.
    if (reset && NodeOf(st, HandleOf(n))) {
        while (!n->kids.empty()) Delete(hwnd, st, n->kids.back().get());
        // With its children gone the item counts as one that has not been opened yet.
        n->state &= ~TVIS_EXPANDEDONCE;
    }
    Repaint(hwnd);
    return true;
}

// ---- insertion and deletion ----

TreeNode* Insert(HWND hwnd, TreeState* st, const TVINSERTSTRUCTA* in) {
    if (!in) return nullptr;
    // Both a null parent and TVI_ROOT mean the top level. A handle that is no longer live is
    // refused rather than falling back to the root.
    TreeNode* parent = in->hParent ? NodeOf(st, in->hParent) : &st->root;
    if (!parent) return nullptr;
    auto node = std::make_unique<TreeNode>();
    const TVITEMA& it = in->item;
    if ((it.mask & TVIF_TEXT) && it.pszText) node->text = it.pszText;
    if (it.mask & TVIF_IMAGE) node->image = it.iImage;
    if (it.mask & TVIF_SELECTEDIMAGE) node->selectedImage = it.iSelectedImage;
    if (it.mask & TVIF_CHILDREN) node->children = it.cChildren;
    if (it.mask & TVIF_PARAM) node->param = it.lParam;
    // The selected bit is not accepted here, because the selection is also held in the caret and
    // only Select keeps the two in step.
    if (it.mask & TVIF_STATE) node->state = it.state & it.stateMask & (TVIS_BOLD | TVIS_EXPANDED);
    node->parent = parent;
    auto& kids = parent->kids;
    // The end of the list is the default. It serves TVI_LAST and null, and also an insert-after
    // handle that is dead or belongs to another parent.
    size_t at = kids.size();
    if (in->hInsertAfter == TVI_FIRST) {
        at = 0;
    } else if (in->hInsertAfter == TVI_SORT) {
        // Walks past every sibling that sorts before or equal to the new text, ignoring case, so
        // equal names keep their order of insertion. With "apple" and "Pear" present, "pear" goes
        // in at 2. The siblings must already be in order for the result to be sorted.
        at = 0;
        while (at < kids.size() && strcasecmp(kids[at]->text.c_str(), node->text.c_str()) <= 0) ++at;
    } else if (in->hInsertAfter && in->hInsertAfter != TVI_LAST) {
        // The special values were compared before this point because they are constants, not
        // addresses of nodes.
        TreeNode* after = NodeOf(st, in->hInsertAfter);
        if (after && after->parent == parent) at = static_cast<size_t>(IndexIn(after)) + 1;
    }
    // Taken before the move below empties the pointer. The parent's list owns the node; the live
    // set and the handle only refer to it.
    TreeNode* raw = node.get();
    kids.insert(kids.begin() + static_cast<std::ptrdiff_t>(at), std::move(node));
    // From here on NodeOf accepts the handle, and the item counts in TVM_GETCOUNT.
    st->live.insert(raw);
    Repaint(hwnd);
    return raw;
}

void EndEdit(HWND hwnd, TreeState* st, bool cancel);

// Removes a whole branch, children before their parent and the last child first, with a
// TVN_DELETEITEM for each item. Called on the root it empties the tree but keeps the root itself.
void Delete(HWND hwnd, TreeState* st, TreeNode* n) {
    if (st->editing) {
        // Walks up from the item being edited, so the edit is cancelled when that item or any item
        // above it goes. This happens first, while the edited node still exists.
        for (TreeNode* a = st->editing; a; a = a->parent)
            if (a == n) {
                EndEdit(hwnd, st, true);
                break;
            }
    }
    while (!n->kids.empty()) Delete(hwnd, st, n->kids.back().get());
    // The loop above has already removed everything below the root, which is part of the state and
    // is neither announced nor freed.
    if (n == &st->root) {
        st->caret = nullptr;
        st->top = 0;
        return;
    }
    // Sent while the node is still in place, so the parent receives its lParam and can release
    // what it keeps there.
    NotifyTree(hwnd, TVN_DELETEITEM, 0, n, nullptr);
    if (!st->live.count(n)) return;  // deleted while the parent was told
    // The caret and the pressed item are plain pointers and must not outlive the node. The caret
    // is simply emptied, without a selection notification.
    if (st->caret == n) st->caret = nullptr;
    if (st->pressed == n) st->pressed = nullptr;
    st->live.erase(n);
    auto& kids = n->parent->kids;
    // This erase frees the node, so it comes last, and n must not be used afterwards by this
    // method or its callers.
    kids.erase(kids.begin() + IndexIn(n));
}

// ---- selection ----

bool Select(HWND hwnd, TreeState* st, TreeNode* n, UINT cause) {
    // The root cannot be selected; naming it clears the selection, as null does.
    if (n == &st->root) n = nullptr;
    // Selecting the current item again succeeds without notifying the parent and only brings it
    // into view.
    if (n == st->caret) {
        if (n) EnsureVisible(hwnd, st, n);
        return true;
    }
    TreeNode* old = st->caret;
    // Nothing has changed yet, so a refusal needs no undoing.
    if (NotifyTree(hwnd, TVN_SELCHANGING, cause, old, n)) return false;
    // The parent may have deleted the new item while it was being asked, and the old one as well,
    // hence the checks on both.
    if (n && !NodeOf(st, HandleOf(n))) return false;
    if (old && st->live.count(old)) old->state &= ~TVIS_SELECTED;
    // The caret and the selected bit change together: the bit has just left the old node and is
    // set on the new one below.
    st->caret = n;
    if (n) {
        n->state |= TVIS_SELECTED;
        EnsureVisible(hwnd, st, n);
    }
    Repaint(hwnd);
    // EnsureVisible may have expanded items and notified the parent again, so the old item is
    // checked once more before it is described.
    NotifyTree(hwnd, TVN_SELCHANGED, cause, st->live.count(old) ? old : nullptr, n);
    return true;
}

bool EnsureVisible(HWND hwnd, TreeState* st, TreeNode* n) {
    // Opens the closed items above n, from the nearest upward. The parent can refuse any of them,
    // in which case n has no row and the result is false.
    for (TreeNode* a = n->parent; a && a != &st->root; a = a->parent)
        if (!IsExpanded(a)) Expand(hwnd, st, a, TVE_EXPAND);
    // Measured only after the expansions, since they add rows and shift the ones below.
    std::vector<TreeNode*> rows;
    TreeGeometry g = Layout(hwnd, st, &rows);
    int row = RowIndex(rows, n);
    if (row < 0) return false;
    int before = st->top;
    // Scrolls as little as needed: an item above the window becomes the top row, one below it
    // becomes the last that fits. With top 0, 10 rows fitting and the item in row 12, top becomes
    // 12 - 10 + 1 = 3, showing rows 3 to 12.
    if (row < st->top) st->top = row;
    else if (row >= st->top + g.fit) st->top = row - g.fit + 1;
    ClampTop(st, g, static_cast<int>(rows.size()));
    if (st->top != before) Repaint(hwnd);
    return st->top != before;
}

// ---- items as asked and set ----

BOOL GetItem(TreeState* st, TVITEMA* item) {
    if (!item) return FALSE;
    TreeNode* n = NodeOf(st, item->hItem);
    if (!n || n == &st->root) return FALSE;
    if ((item->mask & TVIF_TEXT) && item->pszText && item->cchTextMax > 0) {
        // Leaves room for the terminator: a buffer of 5 receives "fold" from "folder".
        size_t len = std::min(n->text.size(), static_cast<size_t>(item->cchTextMax - 1));
        std::memcpy(item->pszText, n->text.data(), len);
        item->pszText[len] = '\0';
    }
    if (item->mask & TVIF_IMAGE) item->iImage = n->image;
    if (item->mask & TVIF_SELECTEDIMAGE) item->iSelectedImage = n->selectedImage;
    if (item->mask & TVIF_CHILDREN) item->cChildren = HasButton(n) ? 1 : 0;
    if (item->mask & TVIF_PARAM) item->lParam = n->param;
    // Hands back only the bits the caller asked for in stateMask.
    if (item->mask & TVIF_STATE) item->state = n->state & item->stateMask;
    return TRUE;
}

BOOL SetItem(HWND hwnd, TreeState* st, const TVITEMA* item) {
    if (!item) return FALSE;
    TreeNode* n = NodeOf(st, item->hItem);
    if (!n || n == &st->root) return FALSE;
    if ((item->mask & TVIF_TEXT) && item->pszText) n->text = item->pszText;
    if (item->mask & TVIF_IMAGE) n->image = item->iImage;
    if (item->mask & TVIF_SELECTEDIMAGE) n->selectedImage = item->iSelectedImage;
    if (item->mask & TVIF_CHILDREN) n->children = item->cChildren;
    if (item->mask & TVIF_PARAM) n->param = item->lParam;
    if (item->mask & TVIF_STATE) {
        // The selected and expanded bits are ignored here: they change through Select and Expand,
        // which ask the parent and keep the caret and the rows in step.
        UINT mask = item->stateMask & (TVIS_BOLD | TVIS_EXPANDEDONCE);
        // Bits outside the mask keep their value. Setting bold with only bold in the mask leaves
        // the expanded bit as it was.
        n->state = (n->state & ~mask) | (item->state & mask);
    }
    Repaint(hwnd);
    return TRUE;
}

TreeNode* Next(TreeState* st, TreeNode* n, UINT how) {
    // These relations need no starting item and are answered before n is tested for null.
    switch (how) {
        case TVGN_ROOT:
            return st->root.kids.empty() ? nullptr : st->root.kids.front().get();
        case TVGN_CARET:
            return st->caret;
        case TVGN_FIRSTVISIBLE: {
            std::vector<TreeNode*> rows = ShownRows(st);
            // The stored top row may lie past the end when items were removed since the last
            // layout, so it is checked here.
            return st->top < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(st->top)] : nullptr;
        }
        case TVGN_LASTVISIBLE: {
            std::vector<TreeNode*> rows = ShownRows(st);
            // The last of all rows shown by expansion, which may lie below the bottom of the
            // window.
            return rows.empty() ? nullptr : rows.back();
        }
    }
    if (!n) return nullptr;
    switch (how) {
        case TVGN_CHILD:
            return n->kids.empty() ? nullptr : n->kids.front().get();
        case TVGN_PARENT:
            // The root stays hidden from callers: a top-level item reports no parent.
            return n->parent == &st->root ? nullptr : n->parent;
        case TVGN_NEXT:
        case TVGN_PREVIOUS: {
            // The root has no parent and so no siblings to search.
            if (n == &st->root) return nullptr;
            int i = IndexIn(n) + (how == TVGN_NEXT ? 1 : -1);
            const auto& kids = n->parent->kids;
            return i >= 0 && i < static_cast<int>(kids.size()) ? kids[static_cast<size_t>(i)].get() : nullptr;
        }
        case TVGN_NEXTVISIBLE:
        case TVGN_PREVIOUSVISIBLE: {
            std::vector<TreeNode*> rows = ShownRows(st);
            int i = RowIndex(rows, n);
            // An item inside a collapsed parent has no row, and so no visible neighbours.
            if (i < 0) return nullptr;
            i += how == TVGN_NEXTVISIBLE ? 1 : -1;
            return i >= 0 && i < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(i)] : nullptr;
        }
    }
    return nullptr;
}

// ---- hit testing ----

HTREEITEM HitTest(HWND hwnd, TreeState* st, TVHITTESTINFO* info) {
    if (!info) return nullptr;
    info->hItem = nullptr;
    std::vector<TreeNode*> rows;
    TreeGeometry g = Layout(hwnd, st, &rows);
    POINT p = info->pt;
    // Exactly one side is reported, with left and right tested before above and below, so a point
    // past the top left corner counts as left.
    if (p.x < g.content.left) info->flags = TVHT_TOLEFT;
    else if (p.x >= g.content.right) info->flags = TVHT_TORIGHT;
    else if (p.y < g.content.top) info->flags = TVHT_ABOVE;
    else if (p.y >= g.content.bottom) info->flags = TVHT_BELOW;
    else info->flags = 0;
    if (info->flags) return nullptr;
    // Rows have equal height, so a division finds the row. With top 5, rows of 18 pixels and a
    // point 40 pixels down, this is 5 + 2 = 7.
    int row = st->top + (p.y - g.content.top) / g.rowHeight;
    // The point is inside the content area but below the last row.
    if (row >= static_cast<int>(rows.size())) {
        info->flags = TVHT_NOWHERE;
        return nullptr;
    }
    TreeNode* n = rows[static_cast<size_t>(row)];
    TreeItemParts parts = PartsOf(hwnd, st, g, n, row);
    // The most specific part comes first; what is left of the row is split into indent and right
    // by the label's left edge. The item is returned in all these cases, so callers who care about
    // the part must look at the flags.
    if (PtInRect(&parts.button, p)) info->flags = TVHT_ONITEMBUTTON;
    else if (PtInRect(&parts.image, p)) info->flags = TVHT_ONITEMICON;
    else if (PtInRect(&parts.label, p)) info->flags = TVHT_ONITEMLABEL;
    else if (p.x < parts.label.left) info->flags = TVHT_ONITEMINDENT;
    else info->flags = TVHT_ONITEMRIGHT;
    info->hItem = HandleOf(n);
    return info->hItem;
}

BOOL ItemRect(HWND hwnd, TreeState* st, BOOL textOnly, RECT* rect) {
    if (!rect) return FALSE;
    HTREEITEM item;
    std::memcpy(&item, rect, sizeof item);  // the caller puts the item where the rectangle goes
    // The handle had to be copied out first, because the same memory receives the result below.
    TreeNode* n = NodeOf(st, item);
    if (!n || n == &st->root) return FALSE;
    std::vector<TreeNode*> rows;
    TreeGeometry g = Layout(hwnd, st, &rows);
    int row = RowIndex(rows, n);
    // An item in a collapsed parent has no rectangle. One that is merely scrolled out of the
    // window still has a row and gets one.
    if (row < 0) return FALSE;
    TreeItemParts parts = PartsOf(hwnd, st, g, n, row);
    *rect = textOnly ? parts.label : parts.row;
    return TRUE;
}

// ---- label editing ----

LRESULT CALLBACK LabelEditProc(HWND edit, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND tree = GetParent(edit);
    TreeState* st = tree ? StateOf(tree) : nullptr;
    // The box's own procedure, saved by BeginEdit when it put this one in its place. EndEdit
    // leaves it stored, so the messages sent while the box is destroyed still find it.
    WNDPROC base = st && st->editProc ? st->editProc : EditProc;
    switch (msg) {
        case WM_GETDLGCODE:
            // Without this a dialog would take Enter and Escape for its default and cancel buttons
            // before the box saw them.
            return CallWindowProc(base, edit, msg, wParam, lParam) | DLGC_WANTALLKEYS;
        case WM_KEYDOWN:
            // The comparison with st->edit ignores a box whose edit has already ended. Enter keeps
            // the text and Escape drops it.
            if (st && st->edit == edit && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
                EndEdit(tree, st, wParam == VK_ESCAPE);
                return 0;
            }
            break;
        case WM_CHAR:
            // The characters that belong to Enter and Escape (27) were dealt with as keys and must
            // not reach the box as input.
            if (wParam == '\r' || wParam == 27) return 0;
            break;
        case WM_KILLFOCUS: {
            // Runs first because EndEdit destroys the window. Losing the focus keeps the text, as
            // Enter does.
            LRESULT r = CallWindowProc(base, edit, msg, wParam, lParam);
            if (st && st->edit == edit) EndEdit(tree, st, false);
            return r;
        }
    }
    return CallWindowProc(base, edit, msg, wParam, lParam);
}

// Opens an edit box over the item's label and returns it, or null when the parent refuses, the
// item is deleted meanwhile, or it has no row to show. EndEdit closes the box and settles the
// text.
HWND BeginEdit(HWND hwnd, TreeState* st, TreeNode* n) {
    if (!n || n == &st->root) return nullptr;
    // One edit at a time: the text of an earlier one is offered to the parent before the new one
    // starts.
    if (st->edit) EndEdit(hwnd, st, false);
    SetFocus(hwnd);
    NMTVDISPINFOA info{};
    FillItem(n, &info.item);
    info.item.mask |= TVIF_TEXT;
    // A copy, so that a parent writing into the buffer does not change the item's own text.
    std::string text = n->text;
    info.item.pszText = text.data();
    if (NotifyParent(hwnd, &info.hdr, TVN_BEGINLABELEDIT) || !NodeOf(st, HandleOf(n))) return nullptr;
    EnsureVisible(hwnd, st, n);
    // Laid out after EnsureVisible, which may have opened items or scrolled.
    std::vector<TreeNode*> rows;
    TreeGeometry g = Layout(hwnd, st, &rows);
    int row = RowIndex(rows, n);
    if (row < 0) return nullptr;
    TreeItemParts parts = PartsOf(hwnd, st, g, n, row);
    RECT r = parts.label;
    // At least 40 pixels wider than the label, and up to 160 wide where the content area has room.
    // A label from 20 to 70 with content ending at 300 gives max(110, min(300, 180)) = 180; one
    // from 20 to 200 gives 240.
    r.right = std::max<LONG>(r.right + 40, std::min<LONG>(g.content.right, r.left + 160));
    HWND edit = CreateWindowEx(0, WC_EDIT, n->text.c_str(), WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, r.left,
                               r.top, r.right - r.left, r.bottom - r.top, hwnd, nullptr, nullptr, nullptr);
    if (!edit) return nullptr;
    SendMessage(edit, WM_SETFONT, reinterpret_cast<WPARAM>(ControlFont(hwnd)), FALSE);
    st->editProc =
        reinterpret_cast<WNDPROC>(SetWindowLongPtr(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&LabelEditProc)));
    // Set before the focus moves to the box, so that LabelEditProc recognises it as the current
    // edit from its first focus change on.
    st->edit = edit;
    st->editing = n;
    SetFocus(edit);
    // Selects the whole text, so typing replaces it.
    SendMessage(edit, EM_SETSEL, 0, -1);
    Repaint(hwnd);
    return edit;
}

// Finishes the edit and asks the parent what to do with the text. Without an open edit it does
// nothing.
void EndEdit(HWND hwnd, TreeState* st, bool cancel) {
    HWND edit = st->edit;
    TreeNode* n = st->editing;
    if (!edit) return;
    // Cleared first: destroying the box takes its focus away, which would end the edit again.
    st->edit = nullptr;
    st->editing = nullptr;
    // The text and the focus are read now because both are lost when the box is destroyed.
    std::string text = TextOf(edit);
    bool hadFocus = GetFocus() == edit;
    // The item may have been deleted while its label was being edited; the box then closes without
    // a notification.
    if (n && NodeOf(st, HandleOf(n))) {
        NMTVDISPINFOA info{};
        FillItem(n, &info.item);
        info.item.mask |= TVIF_TEXT;
        // A null text tells the parent that the edit was cancelled.
        info.item.pszText = cancel ? nullptr : text.data();
        info.item.cchTextMax = static_cast<int>(text.size() + 1);
        // The label changes only when the parent answers nonzero. Zero leaves the old text, and
        // the item is checked again because the parent may have deleted it.
        if (NotifyParent(hwnd, &info.hdr, TVN_ENDLABELEDIT) && !cancel && NodeOf(st, HandleOf(n))) n->text = text;
    }
    DestroyWindow(edit);
    // The focus returns to the tree only if the box still had it; otherwise the user has already
    // gone elsewhere.
    if (hadFocus && IsWindow(hwnd)) SetFocus(hwnd);
    Repaint(hwnd);
}

// ---- mouse and keyboard ----

void ScrollTo(HWND hwnd, TreeState* st, int top) {
    std::vector<TreeNode*> rows;
    TreeGeometry g = Layout(hwnd, st, &rows);
    int before = st->top;
    // Any value may be passed in: a wheel turn at row 1 asks for -2, and ClampTop brings it back
    // into range.
    st->top = top;
    ClampTop(st, g, static_cast<int>(rows.size()));
    if (st->top != before) Repaint(hwnd);
}

// One step of the part held on the scroll bar.
void StepBar(HWND hwnd, TreeState* st, ViewBarPart part) {
    std::vector<TreeNode*> rows;
    TreeGeometry g = Layout(hwnd, st, &rows);
    ScrollTo(hwnd, st, ViewBarStep(BarOf(st, g, static_cast<int>(rows.size())), part, 1));
}

// A press on the scroll bar; false when the point is not on it.
bool PressBar(HWND hwnd, TreeState* st, POINT p) {
    std::vector<TreeNode*> rows;
    TreeGeometry g = Layout(hwnd, st, &rows);
    if (!PtInRect(&g.bar, p)) return false;
    ViewBarPart part = ViewBarBeginPress(hwnd, &st->bar, BarOf(st, g, static_cast<int>(rows.size())), 0, p);
    // Arrows and the channel step at once and then repeat from the timer in TreeViewProc. The
    // thumb moves only in DragBar.
    if (part != ViewBarPart::None && part != ViewBarPart::Thumb) StepBar(hwnd, st, part);
    Repaint(hwnd);
    return true;
}

void DragBar(HWND hwnd, TreeState* st, POINT p) {
    std::vector<TreeNode*> rows;
    TreeGeometry g = Layout(hwnd, st, &rows);
    ViewBar bar = BarOf(st, g, static_cast<int>(rows.size()));
    // The held part looks pressed only while the pointer is on it.
    if (ViewBarMove(&st->bar, bar, p)) Repaint(hwnd);
    if (st->bar.part == ViewBarPart::Thumb) ScrollTo(hwnd, st, ViewBarDragPos(bar, st->bar));
}

void Press(HWND hwnd, TreeState* st, POINT p, bool doubleClick) {
    if (GetFocus() != hwnd) SetFocus(hwnd);
    // The bar comes before the items, so a press on it does not touch the selection.
    if (PressBar(hwnd, st, p)) return;
    TVHITTESTINFO hit{};
    hit.pt = p;
    TreeNode* n = NodeOf(st, HitTest(hwnd, st, &hit));
    // The button acts on the press itself and leaves the selection where it is, unless that lies
    // inside the item being closed.
    if (n && (hit.flags & TVHT_ONITEMBUTTON)) {
        Expand(hwnd, st, n, TVE_TOGGLE);
        return;
    }
    // Beside the item's image and label a row answers only when the whole row selects.
    bool onItem = (hit.flags & TVHT_ONITEM) || (StyleOf(hwnd) & TVS_FULLROWSELECT);
    if (n && !onItem) n = nullptr;
    if (doubleClick) {
        NMHDR hdr{};
        // Nonzero from the parent means it handled the double click, and the item then does not
        // toggle.
        if (!NotifyParent(hwnd, &hdr, NM_DBLCLK) && n && NodeOf(st, HandleOf(n))) Expand(hwnd, st, n, TVE_TOGGLE);
        return;
    }
    // The click (or the drag) is known when the button comes up (or the pointer moves away).
    st->pressed = n;
    st->downPt = p;
    SetCapture(hwnd);
}

// The button came up where it went down: the parent hears of the click first, then
// the item is selected unless the parent took the click for itself.
void Release(HWND hwnd, TreeState* st) {
    // Copied and cleared before the capture is released, because WM_CAPTURECHANGED clears the
    // field as well.
    TreeNode* n = st->pressed;
    st->pressed = nullptr;
    if (GetCapture() == hwnd) ReleaseCapture();
    NMHDR hdr{};
    if (NotifyParent(hwnd, &hdr, NM_CLICK)) return;
    if (n && NodeOf(st, HandleOf(n))) Select(hwnd, st, n, TVC_BYMOUSE);
}

void MovePressed(HWND hwnd, TreeState* st, POINT p) {
    TreeNode* n = st->pressed;
    // The press stays a click until the pointer goes beyond the system's drag distance on either
    // axis. With a distance of 4, a move of 4 pixels is still a click and one of 5 is not.
    if (!n || (std::abs(p.x - st->downPt.x) <= GetSystemMetrics(SM_CXDRAG) &&
               std::abs(p.y - st->downPt.y) <= GetSystemMetrics(SM_CYDRAG)))
        return;
    // Giving up the press and the capture means the coming button release is not reported as a
    // click, even when dragging is disabled by the style.
    st->pressed = nullptr;
    if (GetCapture() == hwnd) ReleaseCapture();
    if (!NodeOf(st, HandleOf(n)) || (StyleOf(hwnd) & TVS_DISABLEDRAGDROP)) return;
    NMTREEVIEWA nm{};
    nm.action = TVC_BYMOUSE;
    FillItem(n, &nm.itemNew);
    // The place where the button went down, not where the pointer is now.
    nm.ptDrag = st->downPt;
    NotifyParent(hwnd, &nm.hdr, TVN_BEGINDRAG);
}

void ExpandAll(HWND hwnd, TreeState* st, TreeNode* n) {
    if (!NodeOf(st, HandleOf(n))) return;
    Expand(hwnd, st, n, TVE_EXPAND);
    // The size is read on every round, so children that the parent inserts while an item opens are
    // visited too.
    for (size_t k = 0; k < n->kids.size(); ++k) ExpandAll(hwnd, st, n->kids[k].get());
}

// Selects the first shown item after the caret whose text starts with what was typed.
void TypeAhead(HWND hwnd, TreeState* st, char c) {
    DWORD now = Now();
    // Unsigned subtraction gives the right interval even when the millisecond counter wraps round
    // to zero.
    if (now - st->typedAt > kEndTypeAhead) st->typed.clear();
    st->typedAt = now;
    // The same single letter again is not added, so "b" pressed twice goes on to the next item
    // starting with "b" instead of looking for "bb".
    bool repeat = st->typed.size() == 1 && st->typed[0] == c;
    if (!repeat) st->typed.push_back(c);
    std::vector<TreeNode*> rows = ShownRows(st);
    if (rows.empty()) return;
    int n = static_cast<int>(rows.size());
    int from = std::max(0, RowIndex(rows, st->caret));
    // A new search may match the caret itself; a repeated letter moves on.
    int first = st->typed.size() > 1 && !repeat ? 0 : 1;
    // A longer search starts at the caret, so an item found by "b" stays selected if it also
    // matches "ba". Otherwise it starts one row on and comes back to the caret last: with 4 rows
    // and the caret in row 2, the order is 3, 0, 1, 2.
    for (int k = first; k <= n; ++k) {
        TreeNode* r = rows[static_cast<size_t>((from + k) % n)];
        if (strncasecmp(r->text.c_str(), st->typed.c_str(), st->typed.size()) == 0) {
            Select(hwnd, st, r, TVC_BYKEYBOARD);
            return;
        }
    }
}

void Key(HWND hwnd, TreeState* st, UINT vk) {
    NMTVKEYDOWN kd{};
    kd.wVKey = static_cast<WORD>(vk);
    // The parent hears of the key first. Rows and caret are read afterwards, because it may change
    // the tree in its handler.
    NotifyParent(hwnd, &kd.hdr, TVN_KEYDOWN);
    std::vector<TreeNode*> rows;
    TreeGeometry g = Layout(hwnd, st, &rows);
    if (rows.empty()) return;
    int count = static_cast<int>(rows.size());
    int at = RowIndex(rows, st->caret);
    TreeNode* n = st->caret;
    // Clamping makes moves past either end stop at the first or last row.
    auto row = [&](int i) { return rows[static_cast<size_t>(std::clamp(i, 0, count - 1))]; };
    switch (vk) {
        case VK_UP:
            Select(hwnd, st, at < 0 ? row(0) : row(at - 1), TVC_BYKEYBOARD);
            break;
        case VK_DOWN:
            // Without a caret at is -1, so this selects the first row.
            Select(hwnd, st, row(at + 1), TVC_BYKEYBOARD);
            break;
        case VK_HOME:
            Select(hwnd, st, row(0), TVC_BYKEYBOARD);
            break;
        case VK_END:
            Select(hwnd, st, row(count - 1), TVC_BYKEYBOARD);
            break;
        case VK_PRIOR:
            // A page is one row less than fits, so one row stays in view as a link: with 10 rows
            // fitting, row 20 goes to row 11.
            Select(hwnd, st, row(at - (g.fit - 1)), TVC_BYKEYBOARD);
            break;
        case VK_NEXT:
            Select(hwnd, st, row(at + (g.fit - 1)), TVC_BYKEYBOARD);
            break;
        case VK_LEFT:
            // Collapses an open item, else goes to its parent.
            if (n && IsExpanded(n)) Expand(hwnd, st, n, TVE_COLLAPSE);
            else if (n && n->parent != &st->root) Select(hwnd, st, n->parent, TVC_BYKEYBOARD);
            break;
        case VK_RIGHT:
            // Expands a closed item, else goes to its first child.
            if (n && !IsExpanded(n)) Expand(hwnd, st, n, TVE_EXPAND);
            else if (n && !n->kids.empty()) Select(hwnd, st, n->kids.front().get(), TVC_BYKEYBOARD);
            break;
        case VK_ADD:
            if (n) Expand(hwnd, st, n, TVE_EXPAND);
            break;
        case VK_SUBTRACT:
        case 0xBD:  // the window system reports the keypad's minus as the minus key
            if (n) Expand(hwnd, st, n, TVE_COLLAPSE);
            break;
        case VK_MULTIPLY:
            // The whole branch under the selection opens.
            if (n) ExpandAll(hwnd, st, n);
            break;
        case VK_F2:
            if (n && (StyleOf(hwnd) & TVS_EDITLABELS)) BeginEdit(hwnd, st, n);
            break;
    }
}

LRESULT TreeMessage(HWND hwnd, TreeState* st, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case TVM_INSERTITEMA:
            return reinterpret_cast<LRESULT>(
                HandleOf(Insert(hwnd, st, reinterpret_cast<const TVINSERTSTRUCTA*>(lParam))));
        case TVM_DELETEITEM: {
            // Null and TVI_ROOT both empty the tree, while a handle that is no longer live is
            // refused, so a stale handle cannot delete everything.
            TreeNode* n = NodeOf(st, reinterpret_cast<HTREEITEM>(lParam));
            if (!n && lParam) return FALSE;
            Delete(hwnd, st, n ? n : &st->root);
            Repaint(hwnd);
            return TRUE;
        }
        case TVM_EXPAND:
            return Expand(hwnd, st, NodeOf(st, reinterpret_cast<HTREEITEM>(lParam)), static_cast<UINT>(wParam));
        case TVM_GETITEMRECT:
            return ItemRect(hwnd, st, static_cast<BOOL>(wParam), reinterpret_cast<RECT*>(lParam));
        case TVM_GETCOUNT:
            // The root is not in the live set, so only real items are counted, including those
            // inside collapsed ones.
            return static_cast<LRESULT>(st->live.size());
        case TVM_GETINDENT:
            return st->indent;
        case TVM_SETINDENT:
            st->indent = std::max(8, static_cast<int>(wParam));
            Repaint(hwnd);
            return 0;
        case TVM_GETIMAGELIST:
            return reinterpret_cast<LRESULT>(wParam == TVSIL_STATE ? st->stateImages : st->images);
        case TVM_SETIMAGELIST: {
            // A reference, so the same code replaces either list. The previous one is returned to
            // the caller and not destroyed here.
            HIMAGELIST& slot = wParam == TVSIL_STATE ? st->stateImages : st->images;
            HIMAGELIST old = slot;
            slot = reinterpret_cast<HIMAGELIST>(lParam);
            Repaint(hwnd);
            return reinterpret_cast<LRESULT>(old);
        }
        case TVM_GETNEXTITEM: {
            TreeNode* n = lParam ? NodeOf(st, reinterpret_cast<HTREEITEM>(lParam)) : nullptr;
            // Null is allowed because some relations need no starting item; a stale handle must
            // not be taken for null.
            if (lParam && !n) return 0;
            return reinterpret_cast<LRESULT>(HandleOf(Next(st, n, static_cast<UINT>(wParam) & 0xFF)));
        }
        case TVM_SELECTITEM: {
            TreeNode* n = lParam ? NodeOf(st, reinterpret_cast<HTREEITEM>(lParam)) : nullptr;
            if (lParam && !n) return FALSE;
            // A null item clears the selection.
            if ((wParam & 0xFF) == TVGN_CARET) return Select(hwnd, st, n, TVC_UNKNOWN);
            if ((wParam & 0xFF) == TVGN_FIRSTVISIBLE && n) {
                // Opens the items above n first, since an item without a row cannot be scrolled
                // to. ScrollTo then puts it at the top, or as near as the end of the list allows.
                EnsureVisible(hwnd, st, n);
                std::vector<TreeNode*> rows = ShownRows(st);
                ScrollTo(hwnd, st, RowIndex(rows, n));
                return TRUE;
            }
            return FALSE;
        }
        case TVM_GETITEMA:
            return GetItem(st, reinterpret_cast<TVITEMA*>(lParam));
        case TVM_SETITEMA:
            return SetItem(hwnd, st, reinterpret_cast<const TVITEMA*>(lParam));
        case TVM_EDITLABELA:
            return reinterpret_cast<LRESULT>(BeginEdit(hwnd, st, NodeOf(st, reinterpret_cast<HTREEITEM>(lParam))));
        case TVM_GETEDITCONTROL:
            return reinterpret_cast<LRESULT>(st->edit);
        case TVM_ENDEDITLABELNOW:
            if (!st->edit) return FALSE;
            EndEdit(hwnd, st, wParam != 0);
            return TRUE;
        case TVM_GETVISIBLECOUNT: {
            std::vector<TreeNode*> rows;
            return Layout(hwnd, st, &rows).fit;
        }
        case TVM_HITTEST:
            return reinterpret_cast<LRESULT>(HitTest(hwnd, st, reinterpret_cast<TVHITTESTINFO*>(lParam)));
        case TVM_SORTCHILDREN: {
            TreeNode* n = lParam ? NodeOf(st, reinterpret_cast<HTREEITEM>(lParam)) : &st->root;
            if (!n) return FALSE;
            // Sorts only the direct children, ignoring case, and equal names keep their order. The
            // nodes themselves do not move in memory, so handles, the caret and parent pointers
            // stay valid.
            std::stable_sort(n->kids.begin(), n->kids.end(), [](const auto& a, const auto& b) {
                return strcasecmp(a->text.c_str(), b->text.c_str()) < 0;
            });
            Repaint(hwnd);
            return TRUE;
        }
        case TVM_ENSUREVISIBLE: {
            TreeNode* n = NodeOf(st, reinterpret_cast<HTREEITEM>(lParam));
            return n && n != &st->root ? EnsureVisible(hwnd, st, n) : FALSE;
        }
        case TVM_SETITEMHEIGHT: {
            std::vector<TreeNode*> rows;
            // The height in use is measured before the change, since that is what the caller gets
            // back.
            int old = Layout(hwnd, st, &rows).rowHeight;
            // Read as signed 16 bits, so that -1 arrives as a negative number and is stored as 0.
            st->itemHeight = static_cast<int>(static_cast<SHORT>(wParam));
            if (st->itemHeight < 0) st->itemHeight = 0;
            Repaint(hwnd);
            return old;
        }
        case TVM_GETITEMHEIGHT: {
            std::vector<TreeNode*> rows;
            return Layout(hwnd, st, &rows).rowHeight;
        }
        case TVM_GETITEMSTATE: {
            TreeNode* n = NodeOf(st, reinterpret_cast<HTREEITEM>(wParam));
            return n && n != &st->root ? (n->state & static_cast<UINT>(lParam)) : 0;
        }
    }
    return 0;
}

}  // namespace

LRESULT CALLBACK TreeViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    TreeState* st = StateOf(hwnd);
    if (!st) return DefWindowProc(hwnd, msg, wParam, lParam);
    LRESULT fr;
    if (FontMessage(hwnd, msg, wParam, lParam, &fr)) return fr;
    // The tree's own messages form one numeric range and are answered in TreeMessage; those it
    // does not know return 0 and do not reach the default procedure.
    if (msg >= TV_FIRST && msg <= TVM_GETITEMSTATE) return TreeMessage(hwnd, st, msg, wParam, lParam);
    switch (msg) {
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT:
            return PaintControl(hwnd, st, PaintTree);
        case WM_GETDLGCODE:
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            Press(hwnd, st, PointOf(lParam), msg == WM_LBUTTONDBLCLK);
            return 0;
        case WM_MOUSEMOVE:
            // A hold on the scroll bar takes the moves before a pressed item does.
            if (st->bar.which >= 0) DragBar(hwnd, st, PointOf(lParam));
            else if (st->pressed) MovePressed(hwnd, st, PointOf(lParam));
            return 0;
        case WM_LBUTTONUP:
            if (ViewBarEndPress(hwnd, &st->bar)) {
                Repaint(hwnd);
            } else if (GetCapture() == hwnd) {
                Release(hwnd, st);
            }
            return 0;
        case WM_CAPTURECHANGED:
            if (reinterpret_cast<HWND>(lParam) != hwnd) {
                // Another window took the capture, so the press is dropped without a click or a
                // selection.
                st->pressed = nullptr;
                if (ViewBarEndPress(hwnd, &st->bar)) Repaint(hwnd);
            }
            return 0;
        case WM_TIMER:
            if (wParam == kViewBarRepeatTimer) {
                std::vector<TreeNode*> rows;
                TreeGeometry g = Layout(hwnd, st, &rows);
                // Acts on the bar's own timer and only when a repeat is due; the step uses the
                // part that is still held.
                if (ViewBarRepeatDue(hwnd, &st->bar, BarOf(st, g, static_cast<int>(rows.size()))))
                    StepBar(hwnd, st, st->bar.part);
                return 0;
            }
            break;
        case WM_MOUSEWHEEL:
            // Three rows per message in the direction of the turn, whatever its size.
            ScrollTo(hwnd, st, st->top + (static_cast<SHORT>(HIWORD(wParam)) > 0 ? -3 : 3));
            return 0;
        case WM_KEYDOWN:
            Key(hwnd, st, static_cast<UINT>(wParam));
            return 0;
        case WM_CHAR:
            // Printable ASCII without the space; other characters do not take part in the search.
            if (wParam > ' ' && wParam < 0x7F) TypeAhead(hwnd, st, static_cast<char>(wParam));
            return 0;
        case WM_SETFOCUS:
        case WM_KILLFOCUS: {
            NMHDR hdr{};
            NotifyParent(hwnd, &hdr, msg == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS);
            Repaint(hwnd);
            return 0;
        }
        case WM_SIZE:
        case WM_ENABLE:
            Repaint(hwnd);
            return 0;
        case WM_DESTROY:
            // The edit is cancelled before the items go, so its text is not stored.
            if (st->edit) EndEdit(hwnd, st, true);
            // Deletes every item one by one, so the parent gets a TVN_DELETEITEM for each and can
            // free its own data.
            Delete(hwnd, st, &st->root);
            return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace user::detail
