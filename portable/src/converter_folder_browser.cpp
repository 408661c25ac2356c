// Portavid's output folder chooser and its folder check.
#include "portable/converter_folder_browser.h"

#include "ui/folder_rules.h"
#include "user/shlobj.h"

namespace {

// Checks a chosen output folder and creates it once the user agrees, and sets up the folder
// browser. ValidateOrCreateOutputFolder returns 0 for a usable folder, -1 when the user declines,
// and otherwise the code of CreateFolderPath after a warning box.
enum { IDS_ASK_CREATE = 104, IDS_INVALID = 105, IDS_NOT_CREATED = 106 };

int Ask(const char* path, UINT stringId, UINT type) {
    CString tail, text;
    tail.LoadString(stringId);
    text.Format("\"%s\" %s", path, static_cast<LPCSTR>(tail));
    return ::MessageBox(nullptr, text, "", type);
}

int Report(const char* path, int code) {
    Ask(path, code == 1 ? IDS_INVALID : IDS_NOT_CREATED, MB_OK | MB_ICONWARNING);
    return code;
}

}  // namespace

int ValidateOrCreateOutputFolder(const char* path) {
    if (!path) path = "";
    // A bad path has to be caught here, before the user is asked whether to create it.
    if (int code = CreateFolderPath(path, TRUE)) return Report(path, code);
    if (FolderExists(path)) return 0;
    if (Ask(path, IDS_ASK_CREATE, MB_YESNO | MB_ICONQUESTION) != IDYES) return -1;
    if (int code = CreateFolderPath(path, FALSE)) return Report(path, code);
    return 0;
}

CConverterFolderBrowser::CConverterFolderBrowser(LPCSTR caption, LPCSTR prompt, LPCSTR startFolder, CWnd* owner)
    : CFolderBrowser(TRUE, caption, prompt, startFolder, owner) {
    m_info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_DONTGOBELOWDOMAIN;
}
