// The open and save dialogs: the OPENFILENAME contract, the first folder, and the
// answers tests queue; the dialog a person sees is filedialog_shown.cpp. Also the
// colour chooser.
#include "filedialog_shown.h"

#include <QColorDialog>
#include <QGuiApplication>

#include <fnmatch.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <filesystem>

#include "win32/shell.h"

using namespace user::detail;

namespace fs = std::filesystem;

namespace {
// Guards g_answers, g_shown and g_colors, which tests may fill from another thread; t_error is per
// thread and needs no lock.
std::mutex g_lock;
std::deque<std::vector<std::string>> g_answers;
std::vector<std::string> g_shown;
// Cleared when a dialog call starts, so after a FALSE return zero means cancelled and nonzero
// means failed.
thread_local DWORD t_error = 0;

std::string BaseName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether the folder holds a file that one of the filters shows.
bool HoldsFilteredFile(const std::string& folder, const std::vector<FileFilter>& filters) {
    std::error_code ec;
    // The error_code forms keep an unreadable folder from throwing: it simply counts as holding
    // nothing. An entry whose type can't be read is skipped, as increment sets ec afresh.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::string name = it->path().filename().string();
        for (const FileFilter& f : filters)
            for (const std::string& pattern : f.patterns)
                if (fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0) return true;
    }
    return false;
}

// Where the dialog opens and the name it starts with: the folder of a path given
// as the file name, else the initial folder, else the current folder when it holds
// files of the filters' kinds, else the documents folder.
void FirstPlace(const OPENFILENAME* ofn, const std::vector<FileFilter>& filters, std::string* folder,
                std::string* name) {
    std::string file;
    // strnlen keeps the read inside the caller's buffer when it holds no terminator.
    if (ofn->lpstrFile && ofn->nMaxFile > 0) file.assign(ofn->lpstrFile, strnlen(ofn->lpstrFile, ofn->nMaxFile));
    const size_t slash = file.find_last_of('/');
    *name = slash == std::string::npos ? file : file.substr(slash + 1);
    // The slash stays on the folder, so "/a.mpg" gives "/" and not an empty string. If the folder
    // doesn't exist, the name is still kept and the search moves on to the next candidate.
    if (slash != std::string::npos && IsFolder(file.substr(0, slash + 1))) {
        *folder = file.substr(0, slash + 1);
        return;
    }
    if (ofn->lpstrInitialDir && IsFolder(ofn->lpstrInitialDir)) {
        *folder = ofn->lpstrInitialDir;
        return;
    }
    char current[4096];
    // With no filters nothing can match, so the current folder is passed over here.
    if (getcwd(current, sizeof current) && HoldsFilteredFile(current, filters)) {
        *folder = current;
        return;
    }
    char documents[MAX_PATH] = {};
    if (SUCCEEDED(SHGetFolderPath(nullptr, CSIDL_PERSONAL, nullptr, 0, documents)) && IsFolder(documents)) {
        *folder = documents;
        return;
    }
    const char* home = getenv("HOME");
    *folder = home && IsFolder(home) ? home : (getcwd(current, sizeof current) ? current : "/");
}

// Puts the answer into the caller's buffers as the Win32 dialog does.
BOOL Deliver(LPOPENFILENAME ofn, const std::vector<std::string>& paths) {
    if (paths.empty()) return FALSE;
    std::string block;
    // One path is stored whole. For "/d/a.mpg" nFileOffset is 3 and nFileExtension 5. Without
    // OFN_ALLOWMULTISELECT, paths after the first are dropped.
    if (paths.size() == 1 || !(ofn->Flags & OFN_ALLOWMULTISELECT)) {
        block = paths[0];
        block.push_back('\0');
        size_t slash = paths[0].find_last_of('/');
        ofn->nFileOffset = static_cast<WORD>(slash == std::string::npos ? 0 : slash + 1);
        size_t dot = paths[0].find_last_of('.');
        // A dot before the file name belongs to a folder: "/v1.2/clip" has no extension and gets
        // 0.
        ofn->nFileExtension = static_cast<WORD>(dot == std::string::npos || dot < ofn->nFileOffset ? 0 : dot + 1);
    } else {
        // Several files become the folder, then bare names: "/d", "a.mpg", "b.mpg", each ended by
        // a zero byte, with nFileOffset 3 at the first name. The folder comes from the first path
        // alone, so the paths must share it.
        std::string folder = paths[0].substr(0, paths[0].find_last_of('/'));
        block = folder;
        block.push_back('\0');
        ofn->nFileOffset = static_cast<WORD>(folder.size() + 1);
        ofn->nFileExtension = 0;
        for (const std::string& p : paths) {
            block += BaseName(p);
            block.push_back('\0');
        }
    }
    // The second zero byte ends the list and counts towards the size needed: "/d/a.mpg" takes 10
    // bytes, not 8.
    block.push_back('\0');
    if (!ofn->lpstrFile || block.size() > ofn->nMaxFile) {
        // Too small: the first two bytes say how many are needed.
        if (ofn->lpstrFile && ofn->nMaxFile >= 2) {
            // The size is capped at 0xFFFF because only a WORD is written.
            WORD need = static_cast<WORD>(std::min<size_t>(block.size(), 0xFFFF));
            memcpy(ofn->lpstrFile, &need, 2);
        }
        t_error = FNERR_BUFFERTOOSMALL;
        return FALSE;
    }
    memcpy(ofn->lpstrFile, block.data(), block.size());
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
        std::string title = BaseName(paths[0]);
        // A title too long for its buffer is cut without an error, unlike the path.
        size_t n = std::min<size_t>(title.size(), ofn->nMaxFileTitle - 1);
        memcpy(ofn->lpstrFileTitle, title.data(), n);
        ofn->lpstrFileTitle[n] = 0;
    }
    return TRUE;
}

// A queued answer wins over a real dialog. When neither is possible the answer stays empty, and
// Deliver returns FALSE with no error, just as for a cancel.
BOOL Run(LPOPENFILENAME ofn, bool save) {
    t_error = 0;
    if (!ofn || ofn->lStructSize < sizeof(OPENFILENAME)) {
        t_error = CDERR_INITIALIZATION;
        return FALSE;
    }
    const std::string title = ofn->lpstrTitle ? ofn->lpstrTitle : (save ? "Save As" : "Open");
    std::vector<std::string> answer;
    bool answered = false;
    {
        // The lock is released before the dialog opens: its message loop can run code that takes
        // this non-recursive mutex again.
        std::lock_guard<std::mutex> g(g_lock);
        g_shown.push_back(title);
        if (!g_answers.empty()) {
            answer = g_answers.front();
            g_answers.pop_front();
            answered = true;
        }
    }
    const char* extension = ofn->lpstrDefExt ? ofn->lpstrDefExt : "";
    if (answered) {
        if (save && !answer.empty()) answer[0] = WithDefaultExtension(answer[0], extension);
    } else if (EnsureApp() && IsGuiThread() && (!OnOffscreenPlatform() || FileDialogStepsQueued())) {
        FileDialogSetup setup;
        setup.save = save;
        setup.flags = ofn->Flags;
        setup.title = title;
        setup.filters = ParseFilterBlock(ofn->lpstrFilter);
        FirstPlace(ofn, setup.filters, &setup.folder, &setup.name);
        // nFilterIndex counts from 1 and the setup from 0; a zero index selects the first filter.
        setup.filter = ofn->nFilterIndex > 0 ? static_cast<int>(ofn->nFilterIndex) - 1 : 0;
        setup.defaultExtension = extension;
        setup.owner = ofn->hwndOwner;
        int chosen = -1;
        answer = ShowFileDialog(setup, &chosen);
        // chosen stays -1 when there are no filters, leaving the caller's index alone. Otherwise
        // the index is written back even after a cancel.
        if (chosen >= 0) ofn->nFilterIndex = static_cast<DWORD>(chosen + 1);
    }
    return Deliver(ofn, answer);
}
}  // namespace

// Reads pairs of name and patterns: "Movies", "*.mpg; *.avi" gives one filter with the patterns
// "*.mpg" and "*.avi". The block must end with an empty string.
std::vector<FileFilter> user::detail::ParseFilterBlock(const char* block) {
    std::vector<FileFilter> out;
    if (!block) return out;
    // Each step reads one string and moves to the byte after its terminator; an
    // empty string is the block's last, so nothing after it is read.
    for (const char* p = block; *p;) {
        FileFilter f;
        f.name = p;
        p += f.name.size() + 1;
        // A name with no pattern string after it is dropped.
        if (!*p) break;
        const std::string patterns = p;
        p += patterns.size() + 1;
        for (size_t at = 0; at <= patterns.size();) {
            size_t end = patterns.find(';', at);
            if (end == std::string::npos) end = patterns.size();
            std::string one = patterns.substr(at, end - at);
            one.erase(0, one.find_first_not_of(' '));
            // For a piece of nothing but spaces, the line above has emptied it; npos + 1 then
            // wraps to 0, which is a valid erase position.
            one.erase(one.find_last_not_of(' ') + 1);
            if (one == "*.*") one = "*";  // every file, with or without an extension
            if (!one.empty()) f.patterns.push_back(one);
            at = end + 1;
        }
        out.push_back(std::move(f));
    }
    return out;
}

// Looks for a dot in the base name only: "/v1.2/clip" with "avi" becomes "/v1.2/clip.avi", while
// "clip.mpg" stays as it is. The extension is given without its dot.
std::string user::detail::WithDefaultExtension(const std::string& path, const char* extension) {
    if (!extension || !*extension || BaseName(path).find('.') != std::string::npos) return path;
    return path + "." + extension;
}

BOOL GetOpenFileName(LPOPENFILENAME ofn) { return Run(ofn, false); }
BOOL GetSaveFileName(LPOPENFILENAME ofn) { return Run(ofn, true); }
DWORD CommDlgExtendedError() { return t_error; }

// An empty list acts as a cancelled dialog.
void UserQueueFileDialogAnswer(const std::vector<std::string>& paths) {
    std::lock_guard<std::mutex> g(g_lock);
    g_answers.push_back(paths);
}

// Hands over the titles recorded since the last call and leaves the record empty.
std::vector<std::string> UserTakeShownFileDialogs() {
    std::lock_guard<std::mutex> g(g_lock);
    std::vector<std::string> out;
    out.swap(g_shown);
    return out;
}

namespace {
// Whether a colour is chosen, and which; false stands for a cancel.
std::deque<std::pair<bool, COLORREF>> g_colors;
}

BOOL ChooseColor(LPCHOOSECOLOR cc) {
    t_error = 0;
    if (!cc || cc->lStructSize < sizeof(CHOOSECOLOR)) {
        t_error = CDERR_INITIALIZATION;
        return FALSE;
    }
    {
        std::lock_guard<std::mutex> g(g_lock);
        if (!g_colors.empty()) {
            // Copies the pair, since pop_front destroys the queued one.
            auto [choose, color] = g_colors.front();
            g_colors.pop_front();
            if (choose) cc->rgbResult = color & 0xFFFFFF;
            return choose;
        }
    }
    // With no answer queued and no way to show the chooser, the caller sees a cancel: FALSE with
    // no error.
    if (!EnsureApp() || OnOffscreenPlatform() || !IsGuiThread()) return FALSE;
    QColor initial = (cc->Flags & CC_RGBINIT) ? ToQColor(cc->rgbResult) : QColor(Qt::white);
    QColor c = QColorDialog::getColor(initial, nullptr);
    // Qt returns an invalid colour on cancel; rgbResult then keeps the caller's value.
    if (!c.isValid()) return FALSE;
    cc->rgbResult = RGB(c.red(), c.green(), c.blue());
    return TRUE;
}

void UserQueueColorAnswer(BOOL choose, COLORREF color) {
    std::lock_guard<std::mutex> g(g_lock);
    g_colors.emplace_back(choose != FALSE, color);
}
