// The folder chooser's tree: top-level folders, subfolders listed when an item
// opens, the way down to a folder, and new folders made and renamed.
#include "shbrowse.h"

#include "images.h"
#include "win32/files.h"

#include <QPainter>
#include <QPainterPath>

#include <filesystem>

namespace fs = std::filesystem;

namespace user::detail {

// "/a/./b/../c/" becomes "/a/c/" and then "/a/c". The length test keeps the root's single slash,
// and an empty path stays empty.
std::string NormalFolder(const std::string& path) {
    std::string out = fs::path(path).lexically_normal().string();
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

bool IsFolder(const std::string& path) {
    // INVALID_FILE_ATTRIBUTES has the directory bit set too, so it has to be ruled out before that
    // bit is tested.
    const DWORD attributes = GetFileAttributes(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Expects a path without a trailing slash, as NormalFolder gives it: "/a/b" yields "b", while
// "/a/b/" would yield an empty name.
std::string FolderName(const std::string& folder) {
    return folder == "/" ? folder : folder.substr(folder.find_last_of('/') + 1);
}

std::string JoinFolder(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

namespace {

// The values double as indexes into the image list, so their order must match the order in which
// the constructor adds the pictures.
enum Image { kClosed, kOpen, kHome, kDrive };

// Dot folders are the desktop's hidden ones: listed only when asked for by path.
bool Shown(const std::string& name) { return !name.empty() && name[0] != '.'; }

// Calls use(name) for each shown subfolder until it returns false. A folder that cannot be read
// gives no calls, and an error midway ends the walk without being reported.
template <class Use>
void ForEachSubfolder(const std::string& folder, Use use) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::string name = it->path().filename().string();
        // The type check has its own error code so that one unreadable entry is passed over, where
        // an error in ec would end the loop. is_directory follows links, so a link to a folder is
        // listed as one.
        std::error_code typeError;
        if (Shown(name) && it->is_directory(typeError) && !use(name)) return;
    }
}

bool HasSubfolder(const std::string& folder) {
    bool any = false;
    // The lambda sets the flag and returns its negation, false, which stops the walk at the first
    // subfolder instead of reading the whole folder.
    ForEachSubfolder(folder, [&](const std::string&) { return !(any = true); });
    return any;
}

bool Exists(const std::string& path) {
    std::error_code ec;
    // The link itself is examined, not its target, so a dangling link still counts as a name
    // already taken.
    return fs::exists(fs::symlink_status(path, ec));
}

// The chooser's small pictures, drawn once per tree.
HICON DrawIcon16(Image which) {
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QColor edge(150, 110, 20), body(240, 200, 80), light(252, 226, 130);
    switch (which) {
        case kClosed:
        case kOpen:
            p.setPen(edge);
            p.setBrush(body);
            p.drawRect(1, 2, 5, 2);
            p.drawRect(1, 4, 13, 9);
            // The open folder is the closed drawing with a lighter flap painted over its front.
            if (which == kOpen) {
                QPainterPath flap;
                flap.moveTo(3, 7);
                flap.lineTo(15, 7);
                flap.lineTo(13, 13);
                flap.lineTo(1, 13);
                flap.closeSubpath();
                p.setBrush(light);
                p.drawPath(flap);
            }
            break;
        case kHome: {
            QPainterPath roof;
            roof.moveTo(1, 8);
            roof.lineTo(8, 1);
            roof.lineTo(15, 8);
            roof.closeSubpath();
            p.setPen(QColor(120, 40, 30));
            p.setBrush(QColor(200, 70, 50));
            p.drawPath(roof);
            p.setPen(QColor(90, 90, 90));
            p.setBrush(QColor(235, 230, 215));
            p.drawRect(3, 8, 10, 6);
            p.setBrush(QColor(120, 80, 40));
            p.drawRect(7, 10, 2, 4);
            break;
        }
        case kDrive:
            p.setPen(QColor(80, 80, 80));
            p.setBrush(QColor(200, 200, 205));
            p.drawRect(1, 5, 13, 7);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(40, 180, 60));
            p.drawRect(11, 9, 2, 2);
            break;
    }
    p.end();
    return NewIcon(image, true, 0, 0);
}

}  // namespace

FolderTree::FolderTree(HWND tree) : tree_(tree) {
    images_ = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 4, 0);
    for (Image which : {kClosed, kOpen, kHome, kDrive}) {
        HICON icon = DrawIcon16(which);
        // Index -1 appends, which makes each picture's position equal to its Image value. The list
        // keeps its own copy, so the icon can be destroyed at once.
        ImageList_ReplaceIcon(images_, -1, icon);
        DestroyIcon(icon);
    }
    SendMessage(tree_, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images_));
}

FolderTree::~FolderTree() {
    // The tree window may already be gone when this object dies. If it is still there, it must let
    // go of the image list before the list is destroyed.
    if (IsWindow(tree_)) SendMessage(tree_, TVM_SETIMAGELIST, TVSIL_NORMAL, 0);
    ImageList_Destroy(images_);
    for (PIDLIST_ABSOLUTE list : lists_) ILFree(list);
}

// Lists are freed only in the destructor, even when their item is deleted or renamed, so an lParam
// read from the tree stays valid for the life of this object.
PIDLIST_ABSOLUTE FolderTree::Keep(const std::string& folder) {
    PIDLIST_ABSOLUTE list = MakeItemList(folder);
    if (list) lists_.push_back(list);
    return list;
}

HTREEITEM FolderTree::Insert(HTREEITEM parent, const std::string& folder, const std::string& label, int image) {
    PIDLIST_ABSOLUTE list = Keep(folder);
    if (!list) return nullptr;
    TVINSERTSTRUCT in{};
    in.hParent = parent;
    // Top-level items keep the order in which they were added; folders below them are sorted by
    // label.
    in.hInsertAfter = parent == TVI_ROOT ? TVI_LAST : TVI_SORT;
    in.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    std::string text = label;
    in.item.pszText = text.data();
    in.item.lParam = reinterpret_cast<LPARAM>(list);
    // Looking for one subfolder is enough to give the item its expand button; the children
    // themselves are inserted by Fill when the item opens.
    in.item.cChildren = HasSubfolder(folder) ? 1 : 0;
    in.item.iImage = image;
    // A plain folder shows the open picture while selected; the home and drive pictures stay the
    // same.
    in.item.iSelectedImage = image == kClosed ? kOpen : image;
    return reinterpret_cast<HTREEITEM>(SendMessage(tree_, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&in)));
}

HTREEITEM FolderTree::AddTop(const std::string& folder, const std::string& label, Look look) {
    HTREEITEM item = Insert(TVI_ROOT, folder, label, look == Home ? kHome : look == Drive ? kDrive : kClosed);
    // Only items that were really inserted are recorded, since Reach starts its descent from these
    // handles.
    if (item) tops_.emplace_back(folder, item);
    return item;
}

// The result is empty for a null item, a failed query or a list that PathOfItemList refuses;
// callers test for that before using it.
std::string FolderTree::PathOf(HTREEITEM item) const {
    TVITEM it{};
    it.mask = TVIF_PARAM;
    it.hItem = item;
    std::string path;
    if (item && SendMessage(tree_, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&it)))
        PathOfItemList(reinterpret_cast<PCIDLIST_ABSOLUTE>(it.lParam), &path);
    return path;
}

// Matches the label exactly, case included, and not the path. This works because items below the
// top level are labelled with their folder's bare name; top-level labels are free text.
HTREEITEM FolderTree::Child(HTREEITEM parent, const std::string& name) const {
    char text[1024];
    for (auto c = reinterpret_cast<HTREEITEM>(
             SendMessage(tree_, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(parent)));
         c;
         c = reinterpret_cast<HTREEITEM>(SendMessage(tree_, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(c)))) {
        TVITEM it{};
        it.mask = TVIF_TEXT;
        it.hItem = c;
        it.pszText = text;
        it.cchTextMax = sizeof text;
        if (SendMessage(tree_, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&it)) && name == text) return c;
    }
    return nullptr;
}

// Brings the item's children in line with the folder: new subfolders added,
// vanished ones dropped (hidden ones reached by path stay while they exist).
void FolderTree::Fill(HTREEITEM item) {
    std::string folder = PathOf(item);
    if (folder.empty()) return;
    // Vanished items are gathered first and deleted afterwards, because the loop needs the current
    // item to ask for its next sibling.
    std::vector<HTREEITEM> gone;
    for (auto c = reinterpret_cast<HTREEITEM>(
             SendMessage(tree_, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item)));
         c;
         c = reinterpret_cast<HTREEITEM>(SendMessage(tree_, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(c))))
        if (!IsFolder(PathOf(c))) gone.push_back(c);
    for (HTREEITEM c : gone) SendMessage(tree_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(c));
    ForEachSubfolder(folder, [&](const std::string& name) {
        // A child that is already there is left alone, so its handle and anything listed below it
        // survive a refill.
        if (!Child(item, name)) Insert(item, JoinFolder(folder, name), name, kClosed);
        return true;
    });
    // With no children left, the item's child count is cleared so that it no longer offers to
    // expand.
    if (!SendMessage(tree_, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item))) {
        TVITEM it{};
        it.mask = TVIF_CHILDREN;
        it.hItem = item;
        it.cChildren = 0;
        SendMessage(tree_, TVM_SETITEM, 0, reinterpret_cast<LPARAM>(&it));
    }
}

void FolderTree::Expanding(const NMTREEVIEW* nm) {
    if (nm && nm->action == TVE_EXPAND) Fill(nm->itemNew.hItem);
}

HTREEITEM FolderTree::Reach(const std::string& folder) {
    const std::pair<std::string, HTREEITEM>* top = nullptr;
    for (const auto& t : tops_) {
        // The match has to end at a component boundary: "/home/a" covers "/home/a/x" but not
        // "/home/ab".
        bool within = t.first == "/" || folder == t.first ||
                      (folder.size() > t.first.size() && folder.compare(0, t.first.size(), t.first) == 0 &&
                       folder[t.first.size()] == '/');
        // The longest match wins. With "/" and "/home/a" both at the top, "/home/a/x" is reached
        // from "/home/a".
        if (within && (!top || t.first.size() > top->first.size())) top = &t;
    }
    if (!top || folder.empty() || folder[0] != '/' || !IsFolder(folder)) return nullptr;
    HTREEITEM item = top->second;
    std::string at = top->first;
    // pos is the start of the next component. From "/home/a" to "/home/a/x/y" it begins at 8 and
    // takes "x", moves to 10 and takes "y", then reaches 12, past the end. The root already ends
    // in a slash, hence 1.
    size_t pos = at == "/" ? 1 : at.size() + 1;
    while (at != folder && pos < folder.size()) {
        size_t slash = folder.find('/', pos);
        if (slash == std::string::npos) slash = folder.size();
        std::string name = folder.substr(pos, slash - pos);
        pos = slash + 1;
        std::string path = JoinFolder(at, name);
        // Expanding comes before the lookup so that the subfolders can be listed by Expanding;
        // otherwise an unopened item would have no children to search.
        SendMessage(tree_, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
        HTREEITEM child = Child(item, name);
        if (!child) child = Insert(item, path, name, kClosed);  // a hidden folder, or one made since
        if (!child) return nullptr;
        item = child;
        at = path;
    }
    return item;
}

HTREEITEM FolderTree::MakeFolder(HTREEITEM parent) {
    std::string base = PathOf(parent);
    if (base.empty()) return nullptr;
    // Tries up to 999 names: with "New Folder" and "New Folder (2)" taken, the third pass makes
    // "New Folder (3)".
    for (int n = 1; n < 1000; ++n) {
        std::string name = n == 1 ? "New Folder" : "New Folder (" + std::to_string(n) + ")";
        std::string path = JoinFolder(base, name);
        if (Exists(path)) continue;
        std::error_code ec;
        // create_directory returns false without an error when the directory already exists, so
        // that case moves on to the next number, while a real error gives up.
        if (!fs::create_directory(path, ec)) {
            if (!ec) continue;  // made by someone else meanwhile
            return nullptr;
        }
        made_.insert(path);
        // The new item is in place before the parent opens, so a Fill started by the expansion
        // finds the name and adds no second item.
        HTREEITEM item = Child(parent, name);
        if (!item) item = Insert(parent, path, name, kClosed);
        SendMessage(tree_, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(parent));
        return item;
    }
    return nullptr;
}

bool FolderTree::MayRename(HTREEITEM item) const { return made_.count(PathOf(item)) != 0; }

bool FolderTree::Rename(HTREEITEM item, const std::string& name, std::string* why) {
    std::string old = PathOf(item);
    if (old.empty() || old == "/") return false;
    // A slash would move the folder elsewhere instead of renaming it, and "." and ".." name
    // existing folders.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos || name.size() > 255) {
        *why = "A folder name cannot be empty, \".\" or \"..\", and cannot hold a \"/\".";
        return false;
    }
    size_t slash = old.find_last_of('/');
    // Renaming "/a/b" to "c" gives "/a/c"; for "/a" the last slash is at 0, so the parent is the
    // root and the target is "/c".
    std::string target = JoinFolder(slash == 0 ? "/" : old.substr(0, slash), name);
    if (target == old) return true;
    // This is checked first because a rename on the file system can silently replace an existing
    // empty folder.
    if (Exists(target)) {
        *why = "There is already a file or folder named \"" + name + "\" here.";
        return false;
    }
    std::error_code ec;
    fs::rename(old, target, ec);
    if (ec) {
        *why = "\"" + FolderName(old) + "\" could not be renamed: " + ec.message() + ".";
        return false;
    }
    // The record follows the folder to its new name, so that it can be renamed again.
    made_.erase(old);
    made_.insert(target);
    TVITEM it{};
    it.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN;
    it.hItem = item;
    std::string text = name;
    it.pszText = text.data();
    // The item gets a fresh list for the new path; the old one remains in lists_ until the
    // destructor frees it.
    it.lParam = reinterpret_cast<LPARAM>(Keep(target));
    it.cChildren = HasSubfolder(target) ? 1 : 0;
    SendMessage(tree_, TVM_SETITEM, 0, reinterpret_cast<LPARAM>(&it));
    // Whatever was listed below it carries the old path.
    SendMessage(tree_, TVM_EXPAND, TVE_COLLAPSE | TVE_COLLAPSERESET, reinterpret_cast<LPARAM>(item));
    // The new label may belong elsewhere among its siblings, so the parent's children are sorted
    // again.
    SendMessage(tree_, TVM_SORTCHILDREN, 0,
                SendMessage(tree_, TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(item)));
    return true;
}

}  // namespace user::detail
