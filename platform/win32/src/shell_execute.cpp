// ShellExecute: programs of the installation folder are started with an argument
// vector; files, folders and URLs are handed to xdg-open. Never through a shell.
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <string>

#include "posix_util.h"
#include "process_spawn.h"
#include "win32/error.h"
#include "win32/module.h"
#include "win32/process.h"
#include "win32/shell.h"
#include "win32/sync.h"

using namespace win32::detail;

namespace {

HINSTANCE Result(INT_PTR code) { return reinterpret_cast<HINSTANCE>(code); }

// "scheme:..." with a scheme of two letters or more (so no drive-letter look-alike).
bool IsUrl(const std::string& text) {
    size_t colon = text.find(':');
    if (colon == std::string::npos || colon < 2) return false;
    for (size_t i = 0; i < colon; ++i) {
        char c = text[i];
        if (!(isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.')) return false;
    }
    return isalpha(static_cast<unsigned char>(text[0])) != 0;
}

bool EndsWith(const std::string& name, const char* tail) {
    const size_t n = strlen(tail);
    return name.size() > n && strcasecmp(name.c_str() + name.size() - n, tail) == 0;
}
bool EndsWithExe(const std::string& name) { return EndsWith(name, ".exe"); }

// A compiled help file "X.chm" is the HTML help folder "X.help" beside it, opened
// at its index page.
std::string HelpIndexFor(const std::string& chm) { return chm.substr(0, chm.size() - 4) + ".help/index.html"; }

INT_PTR ErrorToShellCode(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
            return SE_ERR_FNF;
        case ERROR_PATH_NOT_FOUND:
            return SE_ERR_PNF;
        case ERROR_ACCESS_DENIED:
            return SE_ERR_ACCESSDENIED;
        case ERROR_NOT_ENOUGH_MEMORY:
            return SE_ERR_OOM;
        default:
            return SE_ERR_NOASSOC;
    }
}

HINSTANCE Start(SpawnRequest& request) {
    HANDLE process = SpawnProcess(request, nullptr);
    if (!process) {
        DWORD error = GetLastError();
        return Result(ErrorToShellCode(error));
    }
    // Nobody waits for it here; its reaper collects it when it ends.
    CloseHandle(process);
    return Result(42);
}

// How long the opener may take to fail before it counts as started: long enough for it
// to find no handler, short enough for a window's thread to wait on.
constexpr DWORD kOpenerVerdictMs = 1500;

// The opener hands the item on and exits: its failure (no handler, the handler failed)
// shows only in its exit code. One still running after a moment is opening it.
HINSTANCE StartOpener(SpawnRequest& request) {
    HANDLE process = SpawnProcess(request, nullptr);
    if (!process) {
        // No opener installed: nothing is associated with the item.
        if (GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND)
            SetLastError(ERROR_NO_ASSOCIATION);
        return Result(ErrorToShellCode(GetLastError()));
    }
    DWORD code = STILL_ACTIVE;
    if (WaitForSingleObject(process, kOpenerVerdictMs) == WAIT_OBJECT_0 && !GetExitCodeProcess(process, &code))
        code = 0;
    CloseHandle(process);
    if (code == 0 || code == STILL_ACTIVE) return Result(42);
    // Its documented codes: 2 the item does not exist; 1 bad arguments, 3 no tool for
    // it, 4 the action failed.
    SetLastError(code == 2 ? ERROR_FILE_NOT_FOUND : ERROR_NO_ASSOCIATION);
    return Result(ErrorToShellCode(GetLastError()));
}

// Control panel items: the desktop's own settings program for the same thing, the first
// one installed.
struct SettingsProgram {
    const char* item;
    const char* program;
    const char* argument;
};
constexpr SettingsProgram kSettingsPrograms[] = {
    {"mmsys.cpl", "pavucontrol", nullptr},
    {"mmsys.cpl", "pavucontrol-qt", nullptr},
    {"mmsys.cpl", "gnome-control-center", "sound"},
    {"mmsys.cpl", "systemsettings", "kcm_pulseaudio"},
};

bool IsControlPanelItem(const std::string& name) {
    return name.find('/') == std::string::npos && EndsWith(name, ".cpl");
}

// Nothing opens when no settings program for the item is installed.
HINSTANCE OpenControlPanelItem(const std::string& item, SpawnRequest& request) {
    for (const SettingsProgram& s : kSettingsPrograms) {
        if (strcasecmp(item.c_str(), s.item) != 0) continue;
        const std::string program = ResolveProgram(s.program, true);
        if (program.empty()) continue;
        request.program = program;
        request.argv = {program};
        if (s.argument) request.argv.push_back(s.argument);
        return Start(request);
    }
    SetLastError(ERROR_FILE_NOT_FOUND);
    return Result(SE_ERR_FNF);
}

}  // namespace

extern "C" {

HINSTANCE ShellExecute(HWND, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR lpParameters, LPCSTR lpDirectory, INT) {
    if (lpOperation && *lpOperation && strcasecmp(lpOperation, "open") != 0 &&
        strcasecmp(lpOperation, "explore") != 0) {
        SetLastError(ERROR_NO_ASSOCIATION);
        return Result(SE_ERR_NOASSOC);
    }
    if (!lpFile || !*lpFile) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return Result(SE_ERR_FNF);
    }
    const std::string file = lpFile;
    SpawnRequest request;
    if (lpDirectory && *lpDirectory) {
        if (!IsDirectory(lpDirectory)) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return Result(SE_ERR_PNF);
        }
        request.workingFolder = lpDirectory;
    }

    if (IsControlPanelItem(file)) return OpenControlPanelItem(file, request);
    if (!IsUrl(file)) {
        // A program: "X.exe" anywhere, or an executable of the installation folder.
        std::string program;
        std::string installed = win32::InstallationFolder() + win32::MapModuleName(NameOf(file));
        if (EndsWithExe(file)) {
            program = ResolveProgram(file, false);
        } else if (!HasFolder(file) || FolderOf(file) + "/" == win32::InstallationFolder()) {
            struct stat st;
            if (stat(installed.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(installed.c_str(), X_OK) == 0)
                program = installed;
        }
        if (!program.empty()) {
            request.program = program;
            request.argv = win32::SplitCommandLine(
                (win32::QuoteArgument(program) + " " + (lpParameters ? lpParameters : "")).c_str());
            return Start(request);
        }
        if (EndsWithExe(file)) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return Result(SE_ERR_FNF);
        }
        std::string path = file;
        if (!HasFolder(path) && !request.workingFolder.empty()) path = request.workingFolder + "/" + path;
        if (EndsWith(path, ".chm")) path = HelpIndexFor(path);
        if (!Exists(path)) {
            FailWithErrno(path.c_str());
            if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_FILE_NOT_FOUND);
            return Result(ErrorToShellCode(GetLastError()));
        }
        request.argv = {"xdg-open", path};
    } else {
        request.argv = {"xdg-open", file};
    }
    request.program = "xdg-open";
    return StartOpener(request);
}

}  // extern "C"
