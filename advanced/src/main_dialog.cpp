// The main window: its layout, painting, start-up, message routing, menus and exit.
#include "main_dialog.h"

#include "app_globals.h"
#include "capture/compressor_list.h"
#include "capture/sound_card_manager.h"
#include "capture_settings.h"
#include "register_components.h"
#include "splash_dialog.h"
#include "ui/minimized_icon.h"
#include "ui/registry_helpers.h"
#include "user/devicechange.h"

namespace {

enum {
    IDC_CAPTURE = 1000,
    IDC_EDIT = 1001,
    IDC_BURN = 1002,
    IDC_FILE_LIST = 1003,
    IDC_PROJECT = 1034,
    IDC_EXIT = 1035,
    IDC_HELP_BUTTON = 1037,
    IDC_MINIMIZE = 1038,
    IDC_ADD = 1090,
    IDC_DELETE = 1091,
    IDC_PSP = 1092,
    IDC_IPOD = 1093,
};
enum { IDM_PROJECT_MENU = 141, IDM_HELP_MENU = 186, IDI_PROGRAM = 128 };
enum { ID_OPEN_PROJECT = 32771, ID_SAVE_PROJECT = 32772, ID_NEW_PROJECT = 32773 };
enum { ID_HELP_CONTENTS = 32779, ID_ABOUT = 32780, ID_ONLINE_SUPPORT = 32783, ID_COMPUTER_SPEC = 32785 };
enum { IDS_SAVE_BEFORE_EXIT = 20, IDS_ABOUT = 65 };
enum { IDR_BACKGROUND = 143, IDR_EXTRA_BACKGROUND = 1007 };

// The eleven buttons: control, strip, cell size, place and tooltip.
struct ButtonLayout {
    UINT id, strip;
    int cellWidth, cellHeight, x, y, width, height;
    UINT tooltip;
};
// InitMainDialog pairs these rows with its own array of button members by position and does not
// look at the id, so both must keep the same order.
const ButtonLayout kButtons[] = {
    {IDC_PROJECT, 155, 132, 28, 16, 27, 132, 28, 26},    {IDC_CAPTURE, 160, 189, 40, 162, 27, 189, 40, 27},
    {IDC_EDIT, 154, 188, 40, 352, 27, 186, 40, 28},      {IDC_BURN, 153, 187, 40, 539, 27, 187, 40, 29},
    {IDC_HELP_BUTTON, 156, 21, 21, 873, 13, 21, 21, 33}, {IDC_MINIMIZE, 159, 19, 21, 894, 13, 19, 21, 31},
    {IDC_EXIT, 161, 20, 21, 913, 13, 20, 21, 32},        {IDC_ADD, 148, 40, 35, 787, 624, 40, 35, 41},
    {IDC_DELETE, 149, 32, 35, 827, 624, 32, 35, 42},     {IDC_IPOD, 151, 37, 35, 859, 624, 37, 35, 43},
    {IDC_PSP, 150, 38, 35, 896, 624, 38, 35, 44},
};

// Controls disabled while a recording runs or a component is busy, in this order
// (the minimise button always stays enabled).
constexpr UINT kEnabledWithWork[] = {IDC_PROJECT,   IDC_CAPTURE, IDC_EDIT, IDC_BURN, IDC_HELP_BUTTON, IDC_EXIT,
                                     IDC_FILE_LIST, IDC_PSP,     IDC_IPOD, IDC_ADD,  IDC_DELETE};

// The Help popup, loaded once and kept for the life of the process.
CMenu& HelpMenu() {
    static CMenu menu;
    return menu;
}

}  // namespace

BEGIN_MESSAGE_MAP(CMainDialog, CPageContainerDialog)
ON_WM_PAINT()
ON_WM_QUERYDRAGICON()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_CLOSE()
ON_WM_SYSCOMMAND()
AFX_ENTRY(WM_TIMER, 0, 0, 0, AFX_THIS(t)->OnStartupTimer(static_cast<UINT_PTR>(wParam)))
ON_BN_CLICKED(IDC_CAPTURE, OnCapture)
ON_BN_CLICKED(IDC_EDIT, OnEdit)
ON_BN_CLICKED(IDC_BURN, OnBurn)
ON_BN_CLICKED(IDC_PROJECT, OnProjectButton)
ON_BN_CLICKED(IDC_EXIT, OnExitButton)
ON_BN_CLICKED(IDC_HELP_BUTTON, OnHelpButton)
ON_BN_CLICKED(IDC_MINIMIZE, OnMinimizeButton)
ON_BN_CLICKED(IDC_IPOD, OnIpod)
ON_BN_CLICKED(IDC_PSP, OnPsp)
ON_BN_CLICKED(IDC_ADD, OnAddButton)
ON_BN_CLICKED(IDC_DELETE, OnDeleteButton)
ON_NOTIFY(LVN_KEYDOWN, IDC_FILE_LIST, OnFileListKeyDown)
ON_NOTIFY(NM_DBLCLK, IDC_FILE_LIST, OnFileListDoubleClick)
ON_NOTIFY(LVN_BEGINDRAG, IDC_FILE_LIST, OnFileListBeginDrag)
ON_COMMAND(ID_NEW_PROJECT, OnNewProject)
ON_COMMAND(ID_OPEN_PROJECT, OnOpenProject)
ON_COMMAND(ID_SAVE_PROJECT, OnSaveProject)
ON_COMMAND(ID_HELP_CONTENTS, OnHelp)
ON_COMMAND(ID_ABOUT, OnAbout)
ON_COMMAND(ID_ONLINE_SUPPORT, OnOnlineSupport)
ON_COMMAND(ID_COMPUTER_SPEC, OnCheckComputerSpec)
END_MESSAGE_MAP()

CMainDialog::CMainDialog(CWnd* pParent) : CPageContainerDialog(IDD, pParent) {
    // Without an application object the icon comes from the executable's own resources.
    m_icon = AfxGetApp() ? AfxGetApp()->LoadIcon(IDI_PROGRAM)
                         : ::LoadIcon(GetModuleHandle(nullptr), MAKEINTRESOURCE(IDI_PROGRAM));
}

// After a normal exit the components and the drag list are already gone; both steps accept null,
// so running them again does nothing. The global is cleared only if it still points to this
// window.
CMainDialog::~CMainDialog() {
    ReleaseComponents();
    delete m_dragFiles;
    if (g_mainDialog == this) g_mainDialog = nullptr;
}

void CMainDialog::DoDataExchange(CDataExchange* pDX) {
    CPageContainerDialog::DoDataExchange(pDX);
    // Binds the members to their controls; InitMainDialog moves and skins them, so this exchange
    // has to run before it.
    DDX_Control(pDX, IDC_PSP, m_btnPsp);
    DDX_Control(pDX, IDC_IPOD, m_btnIpod);
    DDX_Control(pDX, IDC_DELETE, m_btnDelete);
    DDX_Control(pDX, IDC_ADD, m_btnAdd);
    DDX_Control(pDX, IDC_PROJECT, m_btnProject);
    DDX_Control(pDX, IDC_MINIMIZE, m_btnMinimize);
    DDX_Control(pDX, IDC_HELP_BUTTON, m_btnHelp);
    DDX_Control(pDX, IDC_EXIT, m_btnExit);
    DDX_Control(pDX, IDC_EDIT, m_btnEdit);
    DDX_Control(pDX, IDC_CAPTURE, m_btnCapture);
    DDX_Control(pDX, IDC_BURN, m_btnBurn);
    DDX_Control(pDX, IDC_FILE_LIST, m_fileList);
}

BOOL CMainDialog::OnInitDialog() {
    // Calls CDialog directly to get the controls bound first. The container's own OnInitDialog
    // runs at the very end, once the capture page has been added.
    CDialog::OnInitDialog();
    SetIcon(m_icon, TRUE);
    SetIcon(m_icon, FALSE);
    // Adds the system menu that the next step extends.
    ModifyStyle(0, WS_MINIMIZEBOX | WS_SYSMENU);
    if (CMenu* system = GetSystemMenu(FALSE)) {
        CString about;
        about.LoadString(IDS_ABOUT);
        system->AppendMenu(MF_SEPARATOR);
        // Windows uses the low four bits of a system command itself, so an added id must be a
        // multiple of 16; kSystemAbout is 16.
        system->AppendMenu(MF_STRING, kSystemAbout, about + " " + g_appTitle);
    }
    RegisterComponents();
    InitMainDialog();
    g_soundCardManager.Refresh();
    g_mainDialog = this;
    CreateCodecLists();
    InitProjectPath();
    LoadDefaults();
    AddPage(&m_recordPage, kCapturePageKey);
    // Loading the project and showing the page wait for this timer, because a modal dialog becomes
    // visible only after OnInitDialog returns.
    SetTimer(kTimerStartup, 100);
    if (g_splashDialog) g_splashDialog->SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE);
    // Centres the window: on a 1280 x 1024 screen it lands at 165, 172. A screen narrower than 950
    // gives a negative left edge.
    SetWindowPos(nullptr, (GetSystemMetrics(SM_CXSCREEN) - 950) / 2, (GetSystemMetrics(SM_CYSCREEN) - 680) / 2, 950,
                 680, SWP_NOZORDER);
    Invalidate();
    // Held for the life of the window; CanExit and OnCloseOwner release it.
    m_displayAwake.KeepDisplayAwake();
    return CPageContainerDialog::OnInitDialog();
}

void CMainDialog::InitMainDialog() {
    SetWindowText(g_appTitle);
    HBITMAP background = nullptr;
    // The extra library's picture wins when that library is loaded; otherwise the language library
    // supplies it, or the executable if there is none. If loading fails, m_background stays empty
    // and OnPaint draws nothing.
    if (g_extraLibrary ? LoadJpegBitmap(g_extraLibrary, IDR_EXTRA_BACKGROUND, &background)
                       : LoadJpegBitmap(g_languageLibrary ? g_languageLibrary : GetModuleHandle(nullptr),
                                        IDR_BACKGROUND, &background))
        m_background.Attach(background);
    // The region leaves out its right and bottom edges, so 951 and 681 cover the full 950 x 680.
    // Windows owns the region after this call, and it must not be deleted here.
    SetWindowRgn(CreateRoundRectRgn(0, 0, 951, 681, 7, 7), TRUE);

    m_fileList.MoveWindow(794, 86, 137, 537);
    CreateThumbnailList();
    // The placeholder marks the page area below the button bar, down to the window's bottom edge
    // (71 + 609 = 680). GetDropEffect also uses its rectangle to decide where files may be
    // dropped. WS_CLIPCHILDREN keeps it from painting over windows placed inside it.
    if (CWnd* placeholder = GetDlgItem(kPlaceholder)) {
        placeholder->MoveWindow(3, 71, 781, 609);
        placeholder->ModifyStyle(0, WS_CLIPCHILDREN);
    }
    CSkinButton* buttons[] = {&m_btnProject, &m_btnCapture, &m_btnEdit,   &m_btnBurn, &m_btnHelp, &m_btnMinimize,
                              &m_btnExit,    &m_btnAdd,     &m_btnDelete, &m_btnIpod, &m_btnPsp};
    for (size_t i = 0; i < std::size(kButtons); ++i) {
        const ButtonLayout& b = kButtons[i];
        CSkinButton& button = *buttons[i];
        button.MoveWindow(b.x, b.y, b.width, b.height);
        button.LoadBitmaps(b.strip, b.cellWidth, b.cellHeight, FALSE);
        button.SetShowCaption(TRUE);
        button.SetToolTipTextId(b.tooltip, TRUE);
    }
    UpdatePageButtons();
    // Loaded once; OnHelpButton later changes an item of this same menu.
    if (!HelpMenu().m_hMenu) HelpMenu().LoadMenu(IDM_HELP_MENU);
}

void CMainDialog::OnPaint() {
    if (PaintMinimizedIcon(*this, m_icon)) return;
    // Constructed before the background test on purpose: it validates the update region, and
    // without that Windows would keep sending WM_PAINT when there is no picture.
    CPaintDC dc(this);
    if (!m_background.GetSafeHandle()) return;
    CDC memory;
    memory.CreateCompatibleDC(&dc);
    CBitmap* old = memory.SelectObject(&m_background);
    dc.BitBlt(0, 0, 950, 680, &memory, 0, 0, SRCCOPY);
    // The old bitmap goes back before the memory DC is destroyed, which leaves m_background free
    // to be selected at the next paint. OnEraseBkgnd erases nothing, so this copy is the whole
    // background.
    memory.SelectObject(old);
}

void CMainDialog::OnLButtonDown(UINT, CPoint point) {
    Default();
    // Any free spot drags the window, as its caption would.
    PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(point.x, point.y));
}

void CMainDialog::OnStartupTimer(UINT_PTR id) {
    if (id == kTimerStartup) {
        // Stopped first, so that the timer cannot fire again while the project loads. The project
        // comes before the page, and the splash is given its closing timer only when both are
        // done; the pointer is then dropped because this window no longer needs it.
        KillTimer(kTimerStartup);
        LoadProjectPart(m_projectPath, 0);
        ShowSavedPage();
        if (g_splashDialog) {
            g_splashDialog->SetTimer(CSplashDialog::kTimerClose, 1000);
            g_splashDialog = nullptr;
        }
        SetForegroundWindow();
    }
    Default();
}

void CMainDialog::OnSysCommand(UINT id, LPARAM) {
    // The remaining system commands, such as move and minimise, must reach the default handling or
    // they would stop working.
    if (LOWORD(id) == kSystemAbout) OnAbout();
    else Default();
}

BOOL CMainDialog::PreTranslateMessage(MSG* pMsg) {
    // The active component sees each message before the dialog's own keyboard handling, and S_OK
    // means it has used the message up. The capture page has no component and goes straight to the
    // base class.
    if (IPackComponent* component = PageComponent())
        if (component->PreTranslateMessage(pMsg) == S_OK) return TRUE;
    return CPageContainerDialog::PreTranslateMessage(pMsg);
}

LRESULT CMainDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_DEVICECHANGE:
            if (wParam == DBT_DEVICEARRIVAL || wParam == DBT_DEVICEREMOVECOMPLETE) {
                // The device type is tested before the flags because those fields exist only for
                // volumes. Just media changes, such as a disc put in or taken out, are passed on,
                // and only while the capture page is showing and has a window.
                const auto* volume = reinterpret_cast<const DEV_BROADCAST_VOLUME*>(lParam);
                CPageDialog* capture = FindPage(kCapturePageKey);
                if (volume && volume->dbcv_devicetype == DBT_DEVTYP_VOLUME && (volume->dbcv_flags & DBTF_MEDIA) &&
                    capture && capture->GetSafeHwnd() && m_page == 0)
                    capture->SendMessage(message, wParam, lParam);
            }
            break;
        case WM_POWERBROADCAST:
            // No sleep while the program runs.
            if (wParam == PBT_APMQUERYSUSPEND || wParam == PBT_APMSUSPEND) return BROADCAST_QUERY_DENY;
            break;
        case WM_PACK_CLOSE:
            // With the burner page active and wParam 0, the burner is told to stop and the whole
            // window closes without a question. On the capture page the message is forwarded to
            // that page instead; on the editor page nothing extra happens.
            if (g_currentPage == 2 && wParam == 0) {
                SendBurnerStop();
                OnCloseOwner();
            } else if (g_currentPage == 0) {
                CPageDialog* capture = FindPage(kCapturePageKey);
                if (capture && capture->GetSafeHwnd()) capture->SendMessage(message, wParam, lParam);
            }
            break;
    }
    // The watched messages still reach the base class, except for the suspend requests refused
    // above.
    return CPageContainerDialog::WindowProc(message, wParam, lParam);
}

// Can return null on pages 1 and 2 as well, while the component does not exist, so callers must
// test the result.
IPackComponent* CMainDialog::PageComponent() const {
    if (g_currentPage == 1) return m_editor;
    if (g_currentPage == 2) return m_burner;
    return nullptr;
}

DROPEFFECT CMainDialog::GetDropEffect(CPoint point) {
    CWnd* placeholder = GetDlgItem(kPlaceholder);
    if (!placeholder) return DROPEFFECT_NONE;
    CRect area;
    placeholder->GetWindowRect(&area);
    ScreenToClient(&area);
    if (!area.PtInRect(point)) return DROPEFFECT_NONE;
    // The component expects coordinates relative to its page: with the placeholder at 3, 71, a
    // client point of 103, 171 becomes 100, 100. The effect starts as "none", which is also the
    // answer when the page has no component.
    POINT inPage{point.x - area.left, point.y - area.top};
    IPackComponent* component = m_page == 1 ? m_editor : m_page == 2 ? m_burner : nullptr;
    DWORD effect = DROPEFFECT_NONE;
    if (component) component->QueryDrop(&inPage, &effect);
    return effect;
}

void CMainDialog::OnDropFiles(HGLOBAL hFileList) {
    IPackComponent* component = m_page == 1 ? m_editor : m_page == 2 ? m_burner : nullptr;
    // The memory handle of a file drop is itself the HDROP, so a cast is enough. Drops on the
    // capture page are ignored.
    if (component) component->DropFiles(static_cast<HDROP>(hFileList));
}

void CMainDialog::OnEnableControls(BOOL enable) {
    for (UINT id : kEnabledWithWork)
        if (CWnd* control = GetDlgItem(id)) control->EnableWindow(enable);
}

void CMainDialog::OnProjectButton() {
    CMenu menu;
    if (menu.LoadMenu(IDM_PROJECT_MENU)) {
        CRect button;
        m_btnProject.GetWindowRect(&button);
        // Opens along the button's lower edge. The call returns once the menu has closed, so the
        // menu can be destroyed right after it; the choice arrives as a WM_COMMAND for the message
        // map.
        menu.GetSubMenu(0)->TrackPopupMenu(TPM_RIGHTBUTTON, button.left, button.bottom, this);
        menu.DestroyMenu();
    }
    m_btnProject.Refresh();
}

void CMainDialog::OnHelpButton() {
    CMenu* popup = HelpMenu().GetSubMenu(0);
    if (!popup) return;
    // Replaces the caption of the About item with g_launcherTitle and keeps its id, so the command
    // still leads to OnAbout. Repeating this at each opening does no harm.
    popup->ModifyMenu(ID_ABOUT, MF_BYCOMMAND | MF_STRING, ID_ABOUT, g_launcherTitle);
    CRect button;
    m_btnHelp.GetWindowRect(&button);
    popup->TrackPopupMenu(TPM_RIGHTBUTTON, button.left + 3, button.top + 20, this);
}

void CMainDialog::OnMinimizeButton() {
    ShowWindow(SW_MINIMIZE);
    m_btnMinimize.Refresh();
}

void CMainDialog::OnExitButton() {
    // Closing by WM_CLOSE also comes through here. OnOK and OnCancel are empty, so Enter and Esc
    // do not end the dialog.
    if (CanExit()) EndDialog(IDOK);
    else m_btnExit.Refresh();
}

// More than a query: when it returns TRUE, the components, lists and sound card manager have been
// released, so the caller must close the window. Each FALSE return comes before that teardown and
// leaves everything usable.
BOOL CMainDialog::CanExit() {
    // A running recording or a busy component refuses the exit without a message, before the user
    // is asked anything.
    if (g_captureEngine.m_capturing) return FALSE;
    for (IPackComponent* component : {m_editor, m_burner})
        if (component && component->IsBusy(0)) return FALSE;
    CString question;
    question.LoadString(IDS_SAVE_BEFORE_EXIT);
    const int answer = ::MessageBox(GetSafeHwnd(), question, g_appTitle, MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL) return FALSE;
    // Yes goes on only if the save succeeds, so a failed save keeps the program open; No goes on
    // without saving.
    if (answer == IDYES && !OnSaveProject()) return FALSE;
    // The page is hidden while its component still exists; releasing comes after.
    HideActivePage();
    ReleaseComponents();
    // Gives up the image list handle without destroying it.
    m_thumbnails.Detach();
    delete m_dragFiles;
    m_dragFiles = nullptr;
    DestroyCodecLists();
    g_soundCardManager.Release();
    // Keeps the input chosen in the video setting dialogs for a later start; the WMV texts follow
    // from the fixed fields of g_wmvInfo.
    WriteRegDword(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "InputCable", static_cast<DWORD>(g_inputCable));
    WriteRegString(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "WMV_Title", g_wmvInfo.title);
    WriteRegString(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "WMV_Author", g_wmvInfo.author);
    WriteRegString(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "WMV_Copyright", g_wmvInfo.copyright);
    WriteRegString(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "WMV_Description", g_wmvInfo.description);
    m_displayAwake.LetDisplaySleep();
    return TRUE;
}

// The unconditional way out: it asks nothing, does not check for running work, and ends the dialog
// itself, where CanExit leaves that to its caller.
void CMainDialog::OnCloseOwner() {
    HideActivePage();
    ReleaseComponents();
    m_thumbnails.Detach();
    delete m_dragFiles;
    m_dragFiles = nullptr;
    g_soundCardManager.Release();
    WriteRegDword(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "InputCable", static_cast<DWORD>(g_inputCable));
    m_displayAwake.LetDisplaySleep();
    EndDialog(IDOK);
}

void CMainDialog::ReleaseComponents() {
    for (IPackComponent** component : {&m_editor, &m_burner}) {
        // A component that was never created, or is already released, is skipped, so the exit
        // paths and the destructor can all call this.
        if (!*component) continue;
        (*component)->Destroy();
        (*component)->Close();
        // The member is cleared before the last Release, so code that asks for the component
        // during that call finds null instead of a dying object.
        IPackComponent* gone = *component;
        *component = nullptr;
        gone->Release();
    }
}

void CMainDialog::CreateCodecLists() {
    // Lists that already exist are kept, so a repeated call creates nothing twice.
    if (!g_audioCodecList) g_audioCodecList = new CAudioCodecList;
    if (!g_videoCodecList) g_videoCodecList = new CVideoCodecList;
}

void CMainDialog::DestroyCodecLists() {
    // The pointers are nulled as well as deleted: the AVI compressor dialog tests them, and
    // CreateCodecLists builds new lists only when they are null.
    delete g_videoCodecList;
    g_videoCodecList = nullptr;
    delete g_audioCodecList;
    g_audioCodecList = nullptr;
}
