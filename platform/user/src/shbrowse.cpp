// The folder chooser: a dialog of the window layer with a tree of folders, the
// callback messages and chooser messages of SHBrowseForFolder, and the steps
// tests queue to drive it.
#include "shbrowse.h"

#include "win32/text.h"

#include <QGuiApplication>

#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace user::detail;

// ---- the steps tests queue ----

namespace {
// Shows a modal folder dialog and returns the chosen folder as an item list. SHBrowseForFolder
// lays out the controls and lends the dialog a Chooser from its own stack, which ChooserProc finds
// again through the window's user slot. A click, a callback's message or a queued step selects in
// the tree first, and the tree's notification is where the path is recorded and the callback told.
// OK stores the accepted folder before ending the dialog, and the call then reads it. Test steps
// run one per private message, each posting the next, so other messages are handled between them.
struct Step {
    enum Kind { Select, Type, Ok, Cancel, Inspect } kind;
    std::string text;
    std::function<void(HWND)> look;
};
user::detail::StepQueue<Step> g_steps;
std::mutex g_lock;  // guards g_shown
std::vector<std::string> g_shown;

void Queue(Step step) { g_steps.Push(std::move(step)); }
}  // namespace

// A null path is queued as an empty string. Steps may be queued before the chooser is opened; it
// starts on them once it is set up.
void UserQueueFolderChooserSelect(const char* path) { Queue({Step::Select, path ? path : "", {}}); }
void UserQueueFolderChooserType(const char* text) { Queue({Step::Type, text ? text : "", {}}); }
void UserQueueFolderChooserOk() { Queue({Step::Ok, {}, {}}); }
void UserQueueFolderChooserCancel() { Queue({Step::Cancel, {}, {}}); }
void UserQueueFolderChooserInspect(std::function<void(HWND)> look) { Queue({Step::Inspect, {}, std::move(look)}); }

std::vector<std::string> UserTakeShownFolderChoosers() {
    std::lock_guard<std::mutex> g(g_lock);
    std::vector<std::string> out;
    // The swap empties the list under the lock, so each title is handed out once and a second call
    // returns nothing new.
    out.swap(g_shown);
    return out;
}

// ---- the chooser ----

namespace {
constexpr UINT kRunStep = WM_APP + 0x3F21;  // private: the next queued step
constexpr int kWidth = 340, kHeight = 440;
constexpr char kCaption[] = "Browse For Folder";

struct Chooser {
    // Borrowed from the caller of SHBrowseForFolder, who is blocked in that call for as long as
    // the dialog runs.
    LPBROWSEINFOA info = nullptr;
    std::string root;       // the folder the user stays in; empty: home and the whole file system
    std::string selection;  // the folder selected in the tree
    std::string result;     // what OK accepted
    // Made in Start, once the tree control exists. Until then it is null, and messages that need
    // it are ignored.
    std::unique_ptr<FolderTree> folders;
    bool starting = false;  // selections made before the callback hears of the chooser are not announced
};

// Null until WM_INITDIALOG has stored the pointer, so handlers for messages that can come earlier
// must test it.
Chooser* Of(HWND hwnd) { return reinterpret_cast<Chooser*>(GetWindowLongPtr(hwnd, DWLP_USER)); }

HWND TreeOf(HWND hwnd) { return GetDlgItem(hwnd, IDC_BROWSE_FOLDERS); }

bool UnderRoot(const Chooser* c, const std::string& path) {
    if (c->root.empty() || c->root == "/") return true;
    // The slash after the root is checked so that a sibling with the same beginning is refused.
    // With root /a/b, /a/b and /a/b/c pass but /a/bc does not.
    return path == c->root || (path.size() > c->root.size() && path.compare(0, c->root.size(), c->root) == 0 &&
                               path[c->root.size()] == '/');
}

int Callback(HWND hwnd, Chooser* c, UINT msg, LPARAM lParam) {
    // Without a callback the answer is 0, which PressedOk reads as leave to close.
    if (!c->info->lpfn) return 0;
    return c->info->lpfn(hwnd, msg, lParam, c->info->lParam);
}

void SelectionChanged(HWND hwnd, Chooser* c) {
    // The list lives only for the length of the call, so a callback that wants to keep it must
    // copy it.
    PIDLIST_ABSOLUTE pidl = MakeItemList(c->selection);
    Callback(hwnd, c, BFFM_SELCHANGED, reinterpret_cast<LPARAM>(pidl));
    ILFree(pidl);
}

// Opens the tree down to the folder and selects it, scrolled into view; the
// tree's selection change announces it. False for a folder the chooser does not offer.
bool SelectFolder(HWND hwnd, Chooser* c, const std::string& path, bool open) {
    std::string folder = NormalFolder(path);
    // Relative paths and folders outside the root are refused before the tree is touched, so
    // neither a callback nor a step can lead the user out of the root.
    if (folder.empty() || folder[0] != '/' || !UnderRoot(c, folder)) return false;
    HTREEITEM item = c->folders->Reach(folder);
    if (!item) return false;
    HWND tree = TreeOf(hwnd);
    // The tree answers with TVN_SELCHANGED, and TreeNotify records the path there. Setting the
    // selection here as well would make that look like no change and silence the callback.
    SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
    if (open) SendMessage(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
    SendMessage(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
    return true;
}

void Warn(HWND hwnd, const std::string& text) {
    char caption[256] = "";
    GetWindowText(hwnd, caption, sizeof caption);
    MessageBox(hwnd, text.c_str(), caption, MB_OK | MB_ICONWARNING);
}

void MakeNewFolder(HWND hwnd, Chooser* c) {
    HWND tree = TreeOf(hwnd);
    auto parent = reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
    // With nothing selected there is no parent, and this ends in the same warning as a failed
    // creation.
    HTREEITEM made = parent ? c->folders->MakeFolder(parent) : nullptr;
    if (!made) {
        Warn(hwnd, "A new folder cannot be made in \"" + c->selection + "\".");
        return;
    }
    // Selected before editing, so the new folder is already the chooser's selection while its name
    // is typed. The rename then updates the path.
    SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(made));
    SendMessage(tree, TVM_EDITLABEL, 0, reinterpret_cast<LPARAM>(made));
}

// The tree's notifications; the answer for DWLP_MSGRESULT.
LRESULT TreeNotify(HWND hwnd, Chooser* c, NMHDR* hdr) {
    switch (hdr->code) {
        case TVN_ITEMEXPANDING:
            c->folders->Expanding(reinterpret_cast<NMTREEVIEW*>(hdr));
            return FALSE;
        case TVN_SELCHANGED: {
            auto* nm = reinterpret_cast<NMTREEVIEW*>(hdr);
            std::string folder = c->folders->PathOf(nm->itemNew.hItem);
            // Choosing the same folder again is not announced, and an item without a path leaves
            // the last selection standing.
            if (folder.empty() || folder == c->selection) return 0;
            c->selection = folder;
            // The box shows only the folder's own name. PressedOk compares against the same name
            // to tell typed text from this one.
            if (c->info->ulFlags & BIF_EDITBOX) SetDlgItemText(hwnd, IDC_BROWSE_EDIT, FolderName(folder).c_str());
            if (!c->starting) SelectionChanged(hwnd, c);
            return 0;
        }
        case TVN_BEGINLABELEDIT:
            // A true answer forbids the edit, hence the negation.
            return !c->folders->MayRename(reinterpret_cast<NMTVDISPINFO*>(hdr)->item.hItem);
        case TVN_ENDLABELEDIT: {
            auto* info = reinterpret_cast<NMTVDISPINFO*>(hdr);
            // No text means the edit was cancelled, so the old label stays and nothing is renamed
            // on disk.
            if (!info->item.pszText) return FALSE;
            std::string why;
            if (!c->folders->Rename(info->item.hItem, info->item.pszText, &why)) {
                // Returning FALSE puts the old label back. The reason is shown only when Rename
                // gave one.
                if (!why.empty()) Warn(hwnd, why);
                return FALSE;
            }
            HWND tree = TreeOf(hwnd);
            // Renaming the selected folder changes its path though not the selected item, so the
            // tree sends no selection change. The path is refreshed and announced here instead.
            if (reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, TVGN_CARET, 0)) == info->item.hItem) {
                c->selection = c->folders->PathOf(info->item.hItem);
                SelectionChanged(hwnd, c);
            }
            SendMessage(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(info->item.hItem));
            return TRUE;
        }
    }
    return 0;
}

void Finish(HWND hwnd, Chooser* c, const std::string& folder) {
    c->result = folder;
    EndDialog(hwnd, IDOK);
}

void PressedOk(HWND hwnd, Chooser* c) {
    // FALSE keeps the text being typed, so an unfinished rename is carried out first and the
    // selection read below has the new name.
    SendMessage(TreeOf(hwnd), TVM_ENDEDITLABELNOW, FALSE, 0);
    if (c->info->ulFlags & BIF_EDITBOX) {
        char typed[MAX_PATH * 2] = {};
        GetDlgItemText(hwnd, IDC_BROWSE_EDIT, typed, sizeof typed);
        std::string text = typed;
        // The selection's own name, as the tree put it there, stands for the selection.
        if (!text.empty() && text != FolderName(c->selection)) {
            // Text with a leading slash stands alone; anything else is taken below the selection.
            // With /a/b selected, "c" means /a/b/c and "/d" means /d.
            std::string folder = NormalFolder(text[0] == '/' ? text : JoinFolder(c->selection, text));
            if (IsFolder(folder) && UnderRoot(c, folder)) {
                Finish(hwnd, c, folder);
            } else if (c->info->ulFlags & BIF_VALIDATE) {
                // An answer of 0 closes the chooser as cancelled; any other keeps it open for
                // another try. Only a caller that asked for validation gets this, and for others
                // bad text falls back to the selection.
                if (Callback(hwnd, c, BFFM_VALIDATEFAILEDA, reinterpret_cast<LPARAM>(text.c_str())) == 0)
                    EndDialog(hwnd, IDCANCEL);
            } else {
                Finish(hwnd, c, c->selection);
            }
            return;
        }
    }
    Finish(hwnd, c, c->selection);
}

void RunStep(HWND hwnd, Chooser* c) {
    Step step;
    if (!g_steps.Take(&step)) {
        // With no steps left and no screen, nobody could close the dialog and the call would never
        // return. On a real screen the user simply carries on.
        if (OnOffscreenPlatform()) EndDialog(hwnd, IDCANCEL);
        return;
    }
    switch (step.kind) {
        case Step::Select:
            // As a person would click it: the tree opens down to the folder.
            SelectFolder(hwnd, c, step.text, false);
            break;
        case Step::Type:
            // The edit box may be the chooser's own or one its caller added.
            if (HWND edit = GetDlgItem(hwnd, IDC_BROWSE_EDIT)) {
                // A disabled box or button is passed over, as it would be for a person, and the
                // step is used up all the same.
                if (IsWindowEnabled(edit)) SetWindowText(edit, step.text.c_str());
            }
            break;
        case Step::Ok:
        case Step::Cancel: {
            int id = step.kind == Step::Ok ? IDOK : IDCANCEL;
            HWND button = GetDlgItem(hwnd, id);
            if (button && IsWindowEnabled(button))
                SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
            break;
        }
        case Step::Inspect:
            if (step.look) step.look(hwnd);
            break;
    }
    // The step may have ended the dialog, so the next one is asked for only while the window is
    // there and visible. Posting instead of calling lets messages caused by this step run first.
    if (IsWindow(hwnd) && IsWindowVisible(hwnd)) PostMessage(hwnd, kRunStep, 0, 0);
}

// The path a BFFM_SETSELECTION or BFFM_SETEXPANDED names: text or an item list.
bool PathFromMessage(UINT msg, WPARAM wParam, LPARAM lParam, std::string* path) {
    // A zero wParam says that lParam is an item list; otherwise it is text, and null text is
    // refused.
    if (!wParam) return PathOfItemList(reinterpret_cast<PCIDLIST_ABSOLUTE>(lParam), path);
    if (!lParam) return false;
    if (msg == BFFM_SETSELECTIONW) *path = win32::WideToUtf8(reinterpret_cast<const char16_t*>(lParam));
    else *path = reinterpret_cast<LPCSTR>(lParam);
    return true;
}

void Start(HWND hwnd, Chooser* c) {
    c->folders = std::make_unique<FolderTree>(TreeOf(hwnd));
    HTREEITEM first = nullptr;
    if (!c->root.empty()) {
        first = c->folders->AddTop(c->root, c->root == "/" ? "File System" : FolderName(c->root),
                                   c->root == "/" ? FolderTree::Drive : FolderTree::Plain);
    } else {
        const char* home = std::getenv("HOME");
        // HOME counts only as an absolute path to an existing folder. If it is the root itself it
        // is skipped, since that entry is added below anyway.
        std::string folder = home && *home == '/' ? NormalFolder(home) : std::string();
        if (folder != "/" && IsFolder(folder)) first = c->folders->AddTop(folder, "Home", FolderTree::Home);
        HTREEITEM system = c->folders->AddTop("/", "File System", FolderTree::Drive);
        if (!first) first = system;
    }
    HWND tree = TreeOf(hwnd);
    // Selecting the first folder records it but keeps the callback quiet, as it has not yet been
    // told that the chooser is ready.
    c->starting = true;
    SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(first));
    SendMessage(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(first));
    c->starting = false;
}

INT_PTR CALLBACK ChooserProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Chooser* c = Of(hwnd);
    switch (msg) {
        case WM_INITDIALOG: {
            // Stored before anything else, because filling the tree sends notifications that come
            // back into this procedure and need the pointer.
            SetWindowLongPtr(hwnd, DWLP_USER, lParam);
            c = reinterpret_cast<Chooser*>(lParam);
            if (!(c->info->ulFlags & BIF_STATUSTEXT)) ShowWindow(GetDlgItem(hwnd, IDC_BROWSE_STATUS), SW_HIDE);
            Start(hwnd, c);
            const std::string start = c->selection;
            Callback(hwnd, c, BFFM_INITIALIZED, 0);
            // The first selection is announced once, unless the callback chose another.
            if (c->selection == start) SelectionChanged(hwnd, c);
            // Posted and not run here, so the first step comes after the dialog has finished its
            // setup.
            PostMessage(hwnd, kRunStep, 0, 0);
            return TRUE;
        }
        case WM_COMMAND:
            if (!c) return FALSE;
            switch (LOWORD(wParam)) {
                case IDOK:
                    PressedOk(hwnd, c);
                    return TRUE;
                case IDCANCEL:
                    EndDialog(hwnd, IDCANCEL);
                    return TRUE;
                case IDC_BROWSE_NEWFOLDER:
                    if (HIWORD(wParam) == BN_CLICKED) MakeNewFolder(hwnd, c);
                    return TRUE;
            }
            return FALSE;
        case WM_NOTIFY: {
            auto* hdr = reinterpret_cast<NMHDR*>(lParam);
            // Notifications can arrive while the tree exists but the chooser's data does not, and
            // other controls send them too; both are left to default handling.
            if (!c || !c->folders || !hdr || hdr->idFrom != IDC_BROWSE_FOLDERS) return FALSE;
            // A dialog procedure's return value only says that the message was handled. The tree
            // reads its real answer, such as a refused edit, from this slot.
            SetWindowLongPtr(hwnd, DWLP_MSGRESULT, TreeNotify(hwnd, c, hdr));
            return TRUE;
        }
        case BFFM_SETSTATUSTEXTA:
            SetDlgItemText(hwnd, IDC_BROWSE_STATUS, reinterpret_cast<LPCSTR>(lParam));
            return TRUE;
        case BFFM_SETSTATUSTEXTW:
            SetDlgItemText(hwnd, IDC_BROWSE_STATUS,
                           win32::WideToUtf8(reinterpret_cast<const char16_t*>(lParam)).c_str());
            return TRUE;
        case BFFM_ENABLEOK:
            EnableWindow(GetDlgItem(hwnd, IDOK), lParam != 0);
            return TRUE;
        case BFFM_SETOKTEXT:
            SetDlgItemText(hwnd, IDOK, reinterpret_cast<LPCSTR>(lParam));
            return TRUE;
        case BFFM_SETSELECTIONA:
        case BFFM_SETSELECTIONW:
        case BFFM_SETEXPANDED: {
            std::string path;
            if (c && c->folders && PathFromMessage(msg, wParam, lParam, &path))
                SelectFolder(hwnd, c, path, msg == BFFM_SETEXPANDED);
            return TRUE;
        }
        case kRunStep:
            if (c) RunStep(hwnd, c);
            return TRUE;
    }
    return FALSE;
}

// The controls, placed for the flags: the prompt, a line that holds the status
// (or the edit box a caller puts 35 to 15 pixels above the tree), the tree,
// the chooser's own edit box, and the buttons.
std::vector<DLGITEMLAYOUT> Controls(LPBROWSEINFOA lpbi) {
    const bool prompt = lpbi->lpszTitle && *lpbi->lpszTitle;
    const bool edit = (lpbi->ulFlags & BIF_EDITBOX) != 0;
    const bool newFolder = (lpbi->ulFlags & BIF_NEWDIALOGSTYLE) && !(lpbi->ulFlags & BIF_NONEWFOLDERBUTTON);
    // With a prompt the tree starts at 86, without one at 46. The status line sits 28 above it and
    // is 18 high, which leaves a gap of 10.
    const short promptBottom = prompt ? 46 : 6;
    const short treeTop = promptBottom + 40;
    const short buttonsTop = kHeight - 40;
    const short editTop = buttonsTop - 36;
    // The buttons start at 400 and the edit box at 364, so the tree ends at 354 with the box and
    // at 388 without it.
    const short treeBottom = edit ? editTop - 10 : buttonsTop - 12;
    const short inner = kWidth - 24;
    std::vector<DLGITEMLAYOUT> items = {
        {IDC_BROWSE_PROMPT, "Static", prompt ? lpbi->lpszTitle : "",
         static_cast<DWORD>((prompt ? WS_VISIBLE : 0) | SS_LEFT | SS_NOPREFIX), 0, 12, 10, inner,
         static_cast<short>(promptBottom - 10)},
        {IDC_BROWSE_STATUS, "Static", "", WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_PATHELLIPSIS | SS_NOPREFIX, 0, 12,
         static_cast<short>(treeTop - 28), inner, 18},
        {IDC_BROWSE_FOLDERS, WC_TREEVIEW, "",
         WS_VISIBLE | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS | TVS_EDITLABELS,
         WS_EX_CLIENTEDGE, 12, treeTop, inner, static_cast<short>(treeBottom - treeTop)},
    };
    if (edit) {
        items.push_back({0xFFFF, "Static", "Folder:", WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, 12,
                         static_cast<short>(editTop + 3), 52, 18});
        // The box starts at 66 and is 262 wide, so it ends at 328, level with the right edge of
        // the tree and of Cancel.
        items.push_back({IDC_BROWSE_EDIT, "Edit", "", WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 66,
                         editTop, static_cast<short>(kWidth - 78), 22});
    }
    if (newFolder) {
        items.push_back({IDC_BROWSE_NEWFOLDER, "Button", "Make New Folder", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0,
                         12, buttonsTop, 120, 26});
    }
    items.push_back(
        {IDOK, "Button", "OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, kWidth - 184, buttonsTop, 80, 26});
    items.push_back(
        {IDCANCEL, "Button", "Cancel", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, kWidth - 92, buttonsTop, 80, 26});
    return items;
}
}  // namespace

PIDLIST_ABSOLUTE SHBrowseForFolder(LPBROWSEINFOA lpbi) {
    if (!lpbi || !EnsureApp()) return nullptr;
    // Lives on this stack frame. The dialog keeps a pointer to it, which holds because the dialog
    // call returns only once the dialog has ended.
    Chooser chooser;
    chooser.info = lpbi;
    std::string root;
    // A root that cannot be turned into an existing folder is ignored, and the user then gets home
    // and the whole file system.
    if (lpbi->pidlRoot && PathOfItemList(lpbi->pidlRoot, &root) && IsFolder(root)) chooser.root = NormalFolder(root);
    {
        std::lock_guard<std::mutex> g(g_lock);
        g_shown.push_back(lpbi->lpszTitle ? lpbi->lpszTitle : "");
    }

    std::vector<DLGITEMLAYOUT> items = Controls(lpbi);
    DLGLAYOUT layout{};
    layout.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
    layout.cx = kWidth;
    layout.cy = kHeight;
    layout.caption = kCaption;
    // The layout only points into the vector, so the vector must stay alive and unchanged until
    // the dialog has closed.
    layout.items = items.data();
    layout.itemCount = static_cast<UINT>(items.size());

    INT_PTR answer =
        DialogBoxIndirectParam(nullptr, &layout, lpbi->hwndOwner, ChooserProc, reinterpret_cast<LPARAM>(&chooser));
    // Cancelling, or a dialog that could not be opened, gives null and leaves the caller's
    // structure as it was.
    if (answer != IDOK) return nullptr;
    // A caller that ended the chooser itself (through its own OK handling) gets the selection.
    std::string folder = chooser.result.empty() ? chooser.selection : chooser.result;
    if (folder.empty()) return nullptr;
    if (lpbi->pszDisplayName) {
        std::string name = FolderName(folder);
        // The caller's buffer must hold MAX_PATH bytes. A longer name is cut to MAX_PATH - 1 so
        // that the closing zero fits.
        size_t n = std::min<size_t>(name.size(), MAX_PATH - 1);
        std::memcpy(lpbi->pszDisplayName, name.data(), n);
        lpbi->pszDisplayName[n] = '\0';
    }
    lpbi->iImage = 0;
    // The caller owns the returned list and has to free it.
    return MakeItemList(folder);
}
