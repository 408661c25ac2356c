// The project: defaults, loading and saving the project file with the editor's
// and burner's groups, the Project menu's commands and the remembered path.
#include "app_globals.h"
#include "capture_defaults.h"
#include "capture_settings.h"
#include "main_dialog.h"
#include "mfc/filedlg.h"
#include "project_file.h"
#include "ui/registry_helpers.h"
#include "win32/process.h"

namespace {

const char kProjectFilter[] = "Project File (*.ilj)|*.ilj||";

}  // namespace

// Also empties the file list, so a caller that still needs the records must save first, as
// OnNewProject does.
void CMainDialog::LoadDefaults() {
    ResetCaptureDefaults();
    ClearFileList();
}

BOOL CMainDialog::IsOutputOnNtfs() { return IsFolderOnNtfs(g_outputFolder); }

// The first command line argument wins over the path remembered in the registry. An argument that
// is too long leaves the path empty and does not fall back to the registry.
void CMainDialog::InitProjectPath() {
    CWinApp* app = AfxGetApp();
    std::vector<std::string> args = win32::SplitCommandLine(app && app->m_lpCmdLine ? app->m_lpCmdLine : "");
    if (!args.empty() && !args.front().empty()) {
        // A path that does not fit is not cut into another file's name.
        m_projectPath = args.front().size() < MAX_PATH ? CString(args.front().c_str()) : CString();
        return;
    }
    // The buffer's size is not tied to MAX_PATH, hence the separate length test; a value that
    // fails it leaves m_projectPath unchanged.
    char stored[kRegStringBufferSize] = {};
    if (ReadRegString(HKEY_CURRENT_USER, SUITE_REGISTRY_KEY, "ProjectFile", stored, nullptr) &&
        strlen(stored) < MAX_PATH)
        m_projectPath = stored;
}

// Part 0 is the capture group with the file list, 1 the editor, 2 the burner. An empty path loads
// from an empty store. A component not yet created is passed over; OnEdit or OnBurn loads its part
// on the first visit.
BOOL CMainDialog::LoadProjectPart(const CString& path, int part) {
    CProfileStore store;
    if (path.IsEmpty()) store.OpenEmpty();
    else if (!store.Open(path, FALSE)) return FALSE;

    if (part == 1 || part == 2) {
        IPackComponent* component = part == 1 ? m_editor : m_burner;
        if (component) PassGroupToComponent(store, part == 1 ? "Editor" : "Burner", component, TRUE);
    } else if (part == 0) {
        // Defaults come first, since they clear the list that ReadCaptureGroup then fills through
        // OnAddMediaFile. Files that no longer exist are dropped there.
        LoadDefaults();
        if (!path.IsEmpty()) {
            store.SelectGroup("Capture");
            ReadCaptureGroup(store, [this](const char* file, MediaFileInfo& record) { OnAddMediaFile(file, &record); });
        }
    }
    store.Write();
    return TRUE;
}

// Stops at the first part that fails; the parts before it stay loaded.
BOOL CMainDialog::LoadProject(const CString& path) {
    for (int part = 0; part < 3; ++part)
        if (!LoadProjectPart(path, part)) return FALSE;
    return TRUE;
}

// Groups of components that were never created are not passed on. The path is remembered in the
// registry only after the file has been written.
BOOL CMainDialog::SaveProjectFile() {
    CProfileStore store;
    if (!store.Open(m_projectPath, TRUE)) return FALSE;
    store.SelectGroup("Capture");
    WriteCaptureGroup(store);
    if (m_editor) PassGroupToComponent(store, "Editor", m_editor, FALSE);
    if (m_burner) PassGroupToComponent(store, "Burner", m_burner, FALSE);
    if (!store.Write()) return FALSE;
    WriteRegString(HKEY_CURRENT_USER, SUITE_REGISTRY_KEY, "ProjectFile", m_projectPath);
    return TRUE;
}

BOOL CMainDialog::OnNewProject() {
    // Saved before anything is cleared and while m_projectPath still names the old file. The
    // result only goes to the caller; the reset goes on either way.
    BOOL saved = SaveProjectFile();
    LoadDefaults();
    if (m_burner) m_burner->SendCommand("Flarebox", "reset");
    // The empty path makes the existing editor and burner read their groups from an empty store.
    LoadProject(CString());
    ShowCapturePage();
    m_projectPath.Empty();
    WriteRegString(HKEY_CURRENT_USER, SUITE_REGISTRY_KEY, "ProjectFile", "");
    return saved;
}

CString CMainDialog::ProjectDialogFolder() const {
    if (!m_projectPath.IsEmpty()) {
        int slash = m_projectPath.ReverseFind('/');
        // "/home/a.ilj" has its last slash at 5 and gives "/home/". A file directly under the root
        // has it at 0 and falls through to the output folder.
        if (slash > 0) return m_projectPath.Left(slash + 1);
    }
    return CString(g_outputFolder);
}

BOOL CMainDialog::OnOpenProject() {
    CFileDialog dialog(TRUE, "ilj", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kProjectFilter, this);
    // lpstrInitialDir only points at this text, so the variable must live until DoModal returns.
    CString folder = ProjectDialogFolder();
    dialog.m_ofn.lpstrInitialDir = folder;
    if (dialog.DoModal() != IDOK) return FALSE;
    m_projectPath = dialog.GetPathName();
    if (!LoadProject(m_projectPath)) return FALSE;
    ShowSavedPage();
    return FALSE;
}

BOOL CMainDialog::OnSaveProject() {
    CFileDialog dialog(FALSE, "ilj", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kProjectFilter, this);
    CString folder = ProjectDialogFolder();
    dialog.m_ofn.lpstrInitialDir = folder;
    if (dialog.DoModal() != IDOK) return FALSE;
    // Set before the call because SaveProjectFile takes its target from m_projectPath.
    m_projectPath = dialog.GetPathName();
    return SaveProjectFile();
}
