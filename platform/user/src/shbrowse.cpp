// The folder chooser: a dialog of the window layer listing the folders of one
// folder at a time, with the callback messages and the chooser messages of
// SHBrowseForFolder, and the steps tests queue to drive it.
#include "internal.h"

#include <QGuiApplication>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

using namespace user::detail;

namespace fs = std::filesystem;

// ---- item lists ----

namespace {
// The blob: [cb][path NUL] [0]. Allocated with malloc, which is the task
// allocator of the COM layer, so CoTaskMemFree frees it as well as ILFree.
PIDLIST_ABSOLUTE MakeList(const std::string& path) {
    size_t item = sizeof(USHORT) + path.size() + 1;
    if (item > 0xFFFF) return nullptr;
    auto* p = static_cast<BYTE*>(std::calloc(1, item + sizeof(USHORT)));
    if (!p) return nullptr;
    USHORT cb = static_cast<USHORT>(item);
    std::memcpy(p, &cb, sizeof cb);
    std::memcpy(p + sizeof cb, path.c_str(), path.size() + 1);
    return reinterpret_cast<PIDLIST_ABSOLUTE>(p);
}

// The path a list names; false for a list that is not one of ours.
bool PathOf(PCIDLIST_ABSOLUTE pidl, std::string* path) {
    if (!pidl) return false;
    const BYTE* p = reinterpret_cast<const BYTE*>(pidl);
    USHORT cb;
    std::memcpy(&cb, p, sizeof cb);
    if (cb <= sizeof(USHORT) + 1) return false;
    const char* text = reinterpret_cast<const char*>(p + sizeof cb);
    size_t length = cb - sizeof(USHORT) - 1;
    if (text[length] != '\0' || std::memchr(text, 0, length) || text[0] != '/') return false;
    path->assign(text, length);
    return true;
}
}  // namespace

PIDLIST_ABSOLUTE ILCreateFromPath(LPCSTR pszPath) {
    if (!pszPath || pszPath[0] != '/') return nullptr;
    return MakeList(pszPath);
}

UINT ILGetSize(PCIDLIST_ABSOLUTE pidl) {
    if (!pidl) return 0;
    const BYTE* p = reinterpret_cast<const BYTE*>(pidl);
    UINT size = 0;
    for (;;) {
        USHORT cb;
        std::memcpy(&cb, p + size, sizeof cb);
        if (!cb) return size + sizeof(USHORT);
        size += cb;
    }
}

PIDLIST_ABSOLUTE ILClone(PCIDLIST_ABSOLUTE pidl) {
    if (!pidl) return nullptr;
    UINT size = ILGetSize(pidl);
    void* copy = std::malloc(size);
    if (copy) std::memcpy(copy, pidl, size);
    return static_cast<PIDLIST_ABSOLUTE>(copy);
}

void ILFree(PIDLIST_ABSOLUTE pidl) { std::free(pidl); }

BOOL SHGetPathFromIDList(PCIDLIST_ABSOLUTE pidl, LPSTR pszPath) {
    if (!pszPath) return FALSE;
    std::string path;
    if (!PathOf(pidl, &path) || path.size() >= MAX_PATH) {
        pszPath[0] = '\0';
        return FALSE;
    }
    std::memcpy(pszPath, path.c_str(), path.size() + 1);
    return TRUE;
}

// ---- the steps tests queue ----

namespace {
struct Step {
    enum Kind { Select, Type, Ok, Cancel, Inspect } kind;
    std::string text;
    std::function<void(HWND)> look;
};
std::mutex g_lock;
std::deque<Step> g_steps;
std::vector<std::string> g_shown;

void Queue(Step step) {
    std::lock_guard<std::mutex> g(g_lock);
    g_steps.push_back(std::move(step));
}

bool TakeStep(Step* step) {
    std::lock_guard<std::mutex> g(g_lock);
    if (g_steps.empty()) return false;
    *step = std::move(g_steps.front());
    g_steps.pop_front();
    return true;
}

bool Offscreen() { return QGuiApplication::platformName() == QLatin1String("offscreen"); }
}  // namespace

void UserQueueFolderChooserSelect(const char* path) { Queue({Step::Select, path ? path : "", {}}); }
void UserQueueFolderChooserType(const char* text) { Queue({Step::Type, text ? text : "", {}}); }
void UserQueueFolderChooserOk() { Queue({Step::Ok, {}, {}}); }
void UserQueueFolderChooserCancel() { Queue({Step::Cancel, {}, {}}); }
void UserQueueFolderChooserInspect(std::function<void(HWND)> look) { Queue({Step::Inspect, {}, std::move(look)}); }

std::vector<std::string> UserTakeShownFolderChoosers() {
    std::lock_guard<std::mutex> g(g_lock);
    std::vector<std::string> out;
    out.swap(g_shown);
    return out;
}

// ---- the chooser ----

namespace {
constexpr UINT kRunStep = WM_APP + 0x3F21;  // private: the next queued step
constexpr int kWidth = 340, kHeight = 360;

struct Chooser {
    LPBROWSEINFOA info = nullptr;
    std::string root = "/";         // the user stays at or below it
    std::string current;            // the folder whose subfolders are listed
    std::string selection;          // the folder chosen in the list
    std::vector<std::string> rows;  // the folder each list row stands for
    std::string result;             // what OK accepted
};

Chooser* Of(HWND hwnd) { return reinterpret_cast<Chooser*>(GetWindowLongPtr(hwnd, DWLP_USER)); }

bool IsFolder(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

std::string Parent(const std::string& path) {
    if (path == "/") return path;
    size_t slash = path.find_last_of('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string Join(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// "/a/b/" -> "/a/b"; "." and ".." resolved without touching the disc.
std::string Normal(const std::string& path) {
    std::string out = fs::path(path).lexically_normal().string();
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

bool UnderRoot(const Chooser* c, const std::string& path) {
    if (c->root == "/") return true;
    return path == c->root || (path.size() > c->root.size() && path.compare(0, c->root.size(), c->root) == 0 &&
                               path[c->root.size()] == '/');
}

int Callback(HWND hwnd, Chooser* c, UINT msg, LPARAM lParam) {
    if (!c->info->lpfn) return 0;
    return c->info->lpfn(hwnd, msg, lParam, c->info->lParam);
}

void SelectionChanged(HWND hwnd, Chooser* c) {
    PIDLIST_ABSOLUTE pidl = MakeList(c->selection);
    Callback(hwnd, c, BFFM_SELCHANGED, reinterpret_cast<LPARAM>(pidl));
    ILFree(pidl);
}

// Lists the folder: its own row first, then one row per subfolder, sorted.
void Fill(HWND hwnd, Chooser* c, const std::string& folder) {
    c->current = folder;
    c->rows.clear();
    HWND list = GetDlgItem(hwnd, IDC_BROWSE_FOLDERS);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    c->rows.push_back(folder);
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(folder.c_str()));
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::error_code typeError;
        if (it->is_directory(typeError)) names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        c->rows.push_back(Join(folder, name));
        std::string row = "    " + name;
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str()));
    }
}

// Shows the folder with its subfolders and makes it the selection.
bool SelectFolder(HWND hwnd, Chooser* c, const std::string& path, bool notify) {
    std::string folder = Normal(path);
    if (folder.empty() || folder[0] != '/' || !IsFolder(folder) || !UnderRoot(c, folder)) return false;
    Fill(hwnd, c, folder);
    c->selection = folder;
    SendDlgItemMessage(hwnd, IDC_BROWSE_FOLDERS, LB_SETCURSEL, 0, 0);
    if (notify) SelectionChanged(hwnd, c);
    return true;
}

void RowChosen(HWND hwnd, Chooser* c, bool open) {
    LRESULT row = SendDlgItemMessage(hwnd, IDC_BROWSE_FOLDERS, LB_GETCURSEL, 0, 0);
    if (row < 0 || static_cast<size_t>(row) >= c->rows.size()) return;
    std::string folder = c->rows[static_cast<size_t>(row)];
    if (open) {
        // Opening the folder's own row goes up a level.
        if (row == 0 && folder != c->root) folder = Parent(folder);
        SelectFolder(hwnd, c, folder, true);
        return;
    }
    if (folder == c->selection) return;
    c->selection = folder;
    SelectionChanged(hwnd, c);
}

void Finish(HWND hwnd, Chooser* c, const std::string& folder) {
    c->result = folder;
    EndDialog(hwnd, IDOK);
}

void PressedOk(HWND hwnd, Chooser* c) {
    if (c->info->ulFlags & BIF_EDITBOX) {
        char typed[MAX_PATH * 2] = {};
        GetDlgItemText(hwnd, IDC_BROWSE_EDIT, typed, sizeof typed);
        std::string text = typed;
        if (!text.empty()) {
            std::string folder = Normal(text[0] == '/' ? text : Join(c->selection, text));
            if (IsFolder(folder) && UnderRoot(c, folder)) {
                Finish(hwnd, c, folder);
            } else if (c->info->ulFlags & BIF_VALIDATE) {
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
    if (!TakeStep(&step)) {
        if (Offscreen()) EndDialog(hwnd, IDCANCEL);
        return;
    }
    switch (step.kind) {
        case Step::Select: {
            // As a click in the list would: the row of the folder when listed, else the folder shown.
            auto it = std::find(c->rows.begin(), c->rows.end(), Normal(step.text));
            if (it != c->rows.end() && it != c->rows.begin()) {
                SendDlgItemMessage(hwnd, IDC_BROWSE_FOLDERS, LB_SETCURSEL, static_cast<WPARAM>(it - c->rows.begin()),
                                   0);
                RowChosen(hwnd, c, false);
            } else {
                SelectFolder(hwnd, c, step.text, true);
            }
            break;
        }
        case Step::Type:
            // The edit box may be the chooser's own or one its caller added.
            if (HWND edit = GetDlgItem(hwnd, IDC_BROWSE_EDIT)) {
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
    if (IsWindow(hwnd) && IsWindowVisible(hwnd)) PostMessage(hwnd, kRunStep, 0, 0);
}

INT_PTR CALLBACK ChooserProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Chooser* c = Of(hwnd);
    switch (msg) {
        case WM_INITDIALOG: {
            SetWindowLongPtr(hwnd, DWLP_USER, lParam);
            c = reinterpret_cast<Chooser*>(lParam);
            if (!(c->info->ulFlags & BIF_STATUSTEXT)) ShowWindow(GetDlgItem(hwnd, IDC_BROWSE_STATUS), SW_HIDE);
            std::string start = c->root;
            SelectFolder(hwnd, c, start, false);
            Callback(hwnd, c, BFFM_INITIALIZED, 0);
            // The first selection is announced once, unless the callback chose another.
            if (c->selection == start) SelectionChanged(hwnd, c);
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
                case IDC_BROWSE_FOLDERS:
                    if (HIWORD(wParam) == LBN_SELCHANGE) RowChosen(hwnd, c, false);
                    if (HIWORD(wParam) == LBN_DBLCLK) RowChosen(hwnd, c, true);
                    return TRUE;
            }
            return FALSE;
        case BFFM_SETSTATUSTEXTA:
            SetDlgItemText(hwnd, IDC_BROWSE_STATUS, reinterpret_cast<LPCSTR>(lParam));
            return TRUE;
        case BFFM_ENABLEOK:
            EnableWindow(GetDlgItem(hwnd, IDOK), lParam != 0);
            return TRUE;
        case BFFM_SETOKTEXT:
            SetDlgItemText(hwnd, IDOK, reinterpret_cast<LPCSTR>(lParam));
            return TRUE;
        case BFFM_SETSELECTIONA:
        case BFFM_SETEXPANDED: {
            if (!c) return FALSE;
            std::string path;
            if (wParam) {
                if (lParam) path = reinterpret_cast<LPCSTR>(lParam);
            } else if (!PathOf(reinterpret_cast<PCIDLIST_ABSOLUTE>(lParam), &path)) {
                return TRUE;
            }
            if (path != c->selection) SelectFolder(hwnd, c, path, true);
            return TRUE;
        }
        case kRunStep:
            if (c) RunStep(hwnd, c);
            return TRUE;
    }
    return FALSE;
}

std::string DisplayName(const std::string& folder) {
    return folder == "/" ? folder : folder.substr(folder.find_last_of('/') + 1);
}
}  // namespace

PIDLIST_ABSOLUTE SHBrowseForFolder(LPBROWSEINFOA lpbi) {
    if (!lpbi || !EnsureApp()) return nullptr;
    Chooser chooser;
    chooser.info = lpbi;
    std::string root;
    if (lpbi->pidlRoot && PathOf(lpbi->pidlRoot, &root) && IsFolder(root)) chooser.root = Normal(root);
    {
        std::lock_guard<std::mutex> g(g_lock);
        g_shown.push_back(lpbi->lpszTitle ? lpbi->lpszTitle : "");
    }

    const bool edit = (lpbi->ulFlags & BIF_EDITBOX) != 0;
    const short listBottom = edit ? 270 : 300;
    std::vector<DLGITEMLAYOUT> items = {
        {IDC_BROWSE_PROMPT, "Static", lpbi->lpszTitle ? lpbi->lpszTitle : "", WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, 12,
         10, kWidth - 24, 32},
        {IDC_BROWSE_STATUS, "Static", "", WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, 12, 46, kWidth - 24, 16},
        {IDC_BROWSE_FOLDERS, "ListBox", "",
         WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_HASSTRINGS, 0, 12, 100, kWidth - 24,
         static_cast<short>(listBottom - 100)},
    };
    if (edit) {
        items.push_back({IDC_BROWSE_EDIT, "Edit", "", WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL,
                         WS_EX_CLIENTEDGE, 12, 280, kWidth - 24, 22});
    }
    items.push_back(
        {IDOK, "Button", "OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, kWidth - 184, kHeight - 40, 80, 26});
    items.push_back(
        {IDCANCEL, "Button", "Cancel", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, kWidth - 92, kHeight - 40, 80, 26});
    DLGLAYOUT layout{};
    layout.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
    layout.cx = kWidth;
    layout.cy = kHeight;
    layout.caption = "Browse For Folder";
    layout.items = items.data();
    layout.itemCount = static_cast<UINT>(items.size());

    INT_PTR answer =
        DialogBoxIndirectParam(nullptr, &layout, lpbi->hwndOwner, ChooserProc, reinterpret_cast<LPARAM>(&chooser));
    if (answer != IDOK) return nullptr;
    // A caller that ended the chooser itself (through its own OK handling) gets the selection.
    std::string folder = chooser.result.empty() ? chooser.selection : chooser.result;
    if (folder.empty()) return nullptr;
    if (lpbi->pszDisplayName) {
        std::string name = DisplayName(folder);
        size_t n = std::min<size_t>(name.size(), MAX_PATH - 1);
        std::memcpy(lpbi->pszDisplayName, name.data(), n);
        lpbi->pszDisplayName[n] = '\0';
    }
    lpbi->iImage = 0;
    return MakeList(folder);
}
