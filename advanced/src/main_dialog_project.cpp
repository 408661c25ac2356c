// The project and the file list, as far as the main window's pages and exit need
// them: no project is loaded or saved and the list keeps no files.
#include "main_dialog.h"

void CMainDialog::InitProjectPath() {}
void CMainDialog::LoadDefaults() {}
BOOL CMainDialog::LoadProjectPart(const CString&, int) { return FALSE; }
// Nothing is written, so nothing is reported as saved: the exit question's Yes keeps the window.
BOOL CMainDialog::OnSaveProject() { return FALSE; }
BOOL CMainDialog::OnAddMediaFile(LPCSTR, MediaFileInfo*) { return FALSE; }
BOOL CMainDialog::OnAddMediaPath(LPCSTR) { return FALSE; }
void CMainDialog::DeleteListFile(const char*) {}
