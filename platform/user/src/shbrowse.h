#pragma once
// What the folder chooser's files share: the item lists that name folders, and
// the chooser's folder tree over a tree view control.
#include "internal.h"

#include <set>

namespace user::detail {

// A list naming the folder; NULL when the path does not fit one item.
PIDLIST_ABSOLUTE MakeItemList(const std::string& path);
// The path a list names; false for a list that is not one of ours.
bool PathOfItemList(PCIDLIST_ABSOLUTE pidl, std::string* path);

// The folders of the chooser as a tree: top-level folders, each item's
// subfolders listed the first time it opens, and new folders made and renamed.
// Every item's lParam is the item list of its folder, owned by this object.
class FolderTree {
public:
    explicit FolderTree(HWND tree);
    ~FolderTree();
    FolderTree(const FolderTree&) = delete;
    FolderTree& operator=(const FolderTree&) = delete;

    enum Look { Plain, Home, Drive };
    // A top-level item for the folder, shown as `label`.
    HTREEITEM AddTop(const std::string& folder, const std::string& label, Look look);
    // The item of an existing folder below a top-level one, opening its
    // ancestors on the way; NULL for a folder outside them or gone.
    HTREEITEM Reach(const std::string& folder);
    std::string PathOf(HTREEITEM item) const;

    // TVN_ITEMEXPANDING: lists the folder's subfolders the first time.
    void Expanding(const NMTREEVIEW* nm);
    // Makes "New Folder" (or "New Folder (2)"...) in the item's folder and
    // shows it; NULL when the folder cannot take one.
    HTREEITEM MakeFolder(HTREEITEM parent);
    // Only the folders made here may be renamed.
    bool MayRename(HTREEITEM item) const;
    // Renames the item's folder; false with the reason for the person when it cannot.
    bool Rename(HTREEITEM item, const std::string& name, std::string* why);

private:
    HTREEITEM Insert(HTREEITEM parent, const std::string& folder, const std::string& label, int image);
    HTREEITEM Child(HTREEITEM parent, const std::string& name) const;
    void Fill(HTREEITEM item);
    PIDLIST_ABSOLUTE Keep(const std::string& folder);

    HWND tree_;
    HIMAGELIST images_ = nullptr;
    std::vector<PIDLIST_ABSOLUTE> lists_;
    std::vector<std::pair<std::string, HTREEITEM>> tops_;
    std::set<std::string> made_;
};

// "/a/b/" -> "/a/b"; "." and ".." resolved without touching the disc.
std::string NormalFolder(const std::string& path);
// The last component of a folder's path; "/" for the root.
std::string FolderName(const std::string& folder);
std::string JoinFolder(const std::string& folder, const std::string& name);

}  // namespace user::detail
