// CFolderBrowser: the shell's folder chooser with an edit box in which the user may type a folder.
#include "ui/folder_browser.h"

#include "ui/folder_rules.h"
#include "win32/windows.h"

#include <cstring>

namespace {
// Runs the shell's folder chooser and puts an edit box and its own OK handling into it. DoModal
// blocks in the shell, which reports back through BrowseCallback; initialization subclasses the
// chooser, adds the edit box and selects the start folder. From then on selections fill the edit
// box, edits update m_path, and OK goes through CheckFolder. The outcome travels in m_accepted and
// m_path, not in the item the shell returns.
constexpr int kFolderListId = 14145;
constexpr int kStatusId = 14147;
constexpr UINT kFlags = BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT;

void CopyPath(char* to, const char* from) {
    std::strncpy(to, from, MAX_PATH - 1);
    // strncpy writes no terminator when the source fills the whole count.
    to[MAX_PATH - 1] = '\0';
}
}  // namespace

BEGIN_MESSAGE_MAP(CFolderBrowserWnd, CWnd)
ON_EN_CHANGE(CFolderBrowser::IDC_FOLDER_EDIT, OnEditChange)
ON_COMMAND(IDOK, OnOK)
END_MESSAGE_MAP()

void CFolderBrowserWnd::OnEditChange() {
    char text[MAX_PATH] = {};
    ::GetDlgItemText(m_hWnd, CFolderBrowser::IDC_FOLDER_EDIT, text, sizeof text);
    // This happens on every edit, before any check, so m_path can hold unaccepted text after a
    // cancel; only DoModal's result tells whether it counts.
    std::memcpy(m_owner->m_path, text, sizeof text);
    SendMessage(BFFM_ENABLEOK, 0, text[0] != '\0');
}

void CFolderBrowserWnd::OnOK() {
    // The whole text is checked: a path cut to the buffer would name another folder.
    CString typed;
    GetDlgItemText(CFolderBrowser::IDC_FOLDER_EDIT, typed);
    // Any nonzero answer, including -1 for a declined creation, leaves the chooser open and
    // m_accepted FALSE.
    if (m_owner->CheckFolder(typed) != 0) {
        ::SetFocus(::GetDlgItem(m_hWnd, CFolderBrowser::IDC_FOLDER_EDIT));
        return;
    }
    CopyPath(m_owner->m_path, typed);
    m_owner->m_accepted = TRUE;
    ::EndDialog(m_hWnd, 1);
}

CFolderBrowser::CFolderBrowser(BOOL editEnabled, LPCSTR caption, LPCSTR prompt, LPCSTR startFolder, CWnd* owner)
    : m_caption(caption ? caption : ""),
      m_hasCaption(caption != nullptr),
      m_startFolder(startFolder ? startFolder : ""),
      m_hasStartFolder(startFolder != nullptr),
      m_prompt(prompt ? prompt : ""),
      m_editEnabled(editEnabled),
      m_chooserWnd(this) {
    CWnd* safeOwner = CWnd::GetSafeOwner(owner);
    m_owner = safeOwner ? safeOwner->m_hWnd : nullptr;
    m_info.hwndOwner = m_owner;
    m_info.pidlRoot = nullptr;
    m_info.pszDisplayName = m_displayName;
    // Points into the member copy, which lives as long as m_info; a NULL prompt stays NULL rather
    // than becoming empty text.
    m_info.lpszTitle = prompt ? static_cast<LPCSTR>(m_prompt) : nullptr;
    m_info.ulFlags = kFlags;
    m_info.lpfn = &CFolderBrowser::BrowseCallback;
    // Comes back as the callback's data argument, which BrowseCallback casts to this class.
    m_info.lParam = reinterpret_cast<LPARAM>(this);
}

int CFolderBrowser::DoModal() {
    // Cleared on each run, so an earlier acceptance cannot leak into a cancelled one.
    m_accepted = FALSE;
    PIDLIST_ABSOLUTE chosen = ::SHBrowseForFolder(&m_info);
    ::ILFree(chosen);
    m_chooser = nullptr;
    return m_accepted ? 1 : -1;
}

int CALLBACK CFolderBrowser::BrowseCallback(HWND hwnd, UINT msg, LPARAM lParam, LPARAM data) {
    auto* self = reinterpret_cast<CFolderBrowser*>(data);
    if (msg == BFFM_INITIALIZED) self->OnInitialized(hwnd);
    if (msg == BFFM_SELCHANGED) self->OnSelectionChanged(reinterpret_cast<PCIDLIST_ABSOLUTE>(lParam));
    return 0;
}

int CFolderBrowser::CheckFolder(const char* path) { return ValidateOrCreateFolder(path); }

void CFolderBrowser::AttachChooser(HWND chooser) {
    m_chooser = chooser;
    // From here the chooser's edit notifications and OK command reach CFolderBrowserWnd's message
    // map first.
    m_chooserWnd.SubclassWindow(chooser);
}

HWND CFolderBrowser::CreateFolderEdit() {
    HWND listWnd = ::GetDlgItem(m_chooser, kFolderListId);
    if (!listWnd) return nullptr;
    RECT list{};
    ::GetWindowRect(listWnd, &list);
    ::MapWindowPoints(nullptr, m_chooser, reinterpret_cast<POINT*>(&list), 2);
    // The box is 20 high and starts 35 above the list, leaving a gap of 15: a list at 60 puts it
    // from 25 to 45.
    HWND edit = ::CreateWindowEx(WS_EX_CLIENTEDGE, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL,
                                 list.left, list.top - 35, list.right - list.left, 20, m_chooser,
                                 reinterpret_cast<HMENU>(static_cast<UINT_PTR>(IDC_FOLDER_EDIT)), nullptr, nullptr);
    ::ShowWindow(edit, SW_SHOW);
    ::EnableWindow(edit, m_editEnabled);
    ::SendMessage(edit, WM_SETFONT, static_cast<WPARAM>(::SendMessage(m_chooser, WM_GETFONT, 0, 0)), TRUE);
    return edit;
}

void CFolderBrowser::SelectStartFolder() {
    char current[MAX_PATH] = {};
    // The flag keeps an empty start folder apart from none: only a NULL one falls back to the
    // current directory.
    LPCSTR start = m_hasStartFolder ? static_cast<LPCSTR>(m_startFolder) : nullptr;
    if (!start && ::GetCurrentDirectory(sizeof current, current)) start = current;
    if (start) ::SendMessage(m_chooser, BFFM_SETSELECTION, TRUE, reinterpret_cast<LPARAM>(start));
}

void CFolderBrowser::OnInitialized(HWND chooser) {
    if (m_hasCaption) ::SetWindowText(chooser, m_caption);
    // Must come before the next steps, which find the chooser through m_chooser. The edit box in
    // turn precedes the selection, so that a selection notice has a box to fill.
    AttachChooser(chooser);
    ::ShowWindow(::GetDlgItem(chooser, kStatusId), SW_HIDE);
    CreateFolderEdit();
    SelectStartFolder();
}

void CFolderBrowser::OnSelectionChanged(PCIDLIST_ABSOLUTE item) {
    // Only a folder with an absolute path counts.
    char path[MAX_PATH] = {};
    // An emptied path disables OK and clears both the status text and the edit box below. Setting
    // the edit text also raises its change notification, which brings m_path up to date.
    if (!::SHGetPathFromIDList(item, path) || path[0] != '/') path[0] = '\0';
    ::SendMessage(m_chooser, BFFM_ENABLEOK, 0, path[0] != '\0');
    ::SendMessage(m_chooser, BFFM_SETSTATUSTEXT, 0, reinterpret_cast<LPARAM>(path));
    ::SetDlgItemText(m_chooser, IDC_FOLDER_EDIT, path);
}
