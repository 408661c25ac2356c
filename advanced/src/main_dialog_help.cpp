// The Help menu's commands and the hand-off of selected files to the converter.
#include <cstdio>

#include "app_globals.h"
#include "main_dialog.h"
#include "ui/about_dialog.h"
#include "ui/program_files.h"
#include "ui/system_info_launcher.h"

namespace {
enum { IDS_PRODUCT_VERSION = 66, IDS_SUPPORT_ADDRESS = 70, IDS_LANGUAGE_ID = 77 };
}  // namespace

void CMainDialog::OnHelp() {
    OpenSuiteHelp(GetSafeHwnd(), g_appPath);
    m_btnHelp.Refresh();
}

// Both parts come from the string table, so a translated resource can change address and language
// without a change here.
void CMainDialog::OnOnlineSupport() {
    CString address, language;
    address.LoadString(IDS_SUPPORT_ADDRESS);
    language.LoadString(IDS_LANGUAGE_ID);
    OpenWithDesktop(GetSafeHwnd(), SupportAddress(address, language));
    m_btnHelp.Refresh();
}

// The texts are set before DoModal, which returns only when the box is closed.
void CMainDialog::OnAbout() {
    CAboutDialog about(this);
    about.m_strProductName = g_launcherTitle;
    CString version;
    version.LoadString(IDS_PRODUCT_VERSION);
    about.m_strProductVersion = version + " : 3.0.16";
    about.DoModal();
}

void CMainDialog::OnCheckComputerSpec() {
    CSystemInfoLauncher launcher;
    launcher.Run();
}

void CMainDialog::OnIpod() { StartConverter(true); }
void CMainDialog::OnPsp() { StartConverter(false); }

// Keeps to one converter window. If the wanted mode is already open it is brought to the front and
// keeps the list it was started with; if the other mode is open it is closed first.
void CMainDialog::StartConverter(bool ipod) {
    CSkinButton& button = ipod ? m_btnIpod : m_btnPsp;
    const char* sameTitle = ipod ? "iPod Conversion" : "PSP Conversion";
    const char* otherTitle = ipod ? "PSP Conversion" : "iPod Conversion";
    // "#32770" is the window class of every standard dialog, so the title alone tells the two
    // modes apart. It must match the converter's caption exactly.
    if (HWND running = ::FindWindow("#32770", sameTitle)) {
        ::SetForegroundWindow(running);
        button.Refresh();
        return;
    }
    // SendMessage returns only after the other window has handled WM_CLOSE, so the new list and
    // process come after that.
    if (HWND other = ::FindWindow("#32770", otherTitle)) ::SendMessage(other, WM_CLOSE, 0, 0);
    const CString list = WriteFileListTemp();
    // The converter's argument vector: the list's path, then the mode.
    const std::string parameters = win32::QuoteArgument(list.GetString()) + (ipod ? " /IPOD" : " /PSP");
    CString program;
    // Nothing is put between folder and name, so g_appPath has to end with its separator.
    program.Format("%sPortavid.exe", g_appPath.GetString());
    ShellExecute(nullptr, nullptr, program, parameters.c_str(), nullptr, SW_SHOWNORMAL);
    button.Refresh();
}

// Writes the selected paths, one per line, and returns the file's name. With nothing selected the
// file is empty.
CString CMainDialog::WriteFileListTemp() {
    // A file of its own each time (never a fixed name in the shared folder); the
    // previous one goes.
    if (!m_listFile.IsEmpty()) ::DeleteFile(m_listFile);
    // Cleared at once, so a failure below does not leave the name of a deleted file behind.
    m_listFile.Empty();
    char folder[MAX_PATH] = {}, path[MAX_PATH] = {};
    GetTempPath(MAX_PATH, folder);
    // With 0 as the number, GetTempFileName picks an unused name and creates the file itself.
    if (!GetTempFileName(folder, "filelist", 0, path)) return CString(path);
    m_listFile = path;
    // Binary mode keeps the written "\r\n" as it is; text mode on Windows would add a second "\r".
    FILE* file = std::fopen(path, "wb");
    if (!file) return m_listFile;
    for (int item = m_fileList.GetNextItem(-1, LVNI_SELECTED); item >= 0;
         item = m_fileList.GetNextItem(item, LVNI_SELECTED))
        std::fprintf(file, "%s\r\n", m_fileList.GetItemText(item, 1).GetString());
    std::fclose(file);
    return m_listFile;
}
