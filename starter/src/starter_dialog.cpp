// CStarterDialog: the skinned start window and the starting of the programs.
#include "starter/starter_dialog.h"

#include "starter/starter_about.h"
#include "ui/minimized_icon.h"
#include "ui/program_files.h"
#include "ui/page_container_dialog.h"

namespace {

enum { IDS_START_FAILED = 111 };

// One button's skin and place. The cell size is both the size of one picture in the bitmap and the
// size of the button; x and y are client pixels.
struct ButtonLook {
    int id;
    UINT bitmap;
    int cellWidth, cellHeight;
    COLORREF caption, hover, disabled;
    int x, y;
};
// The three big buttons and Exit.
constexpr ButtonLook kButtons[] = {
    {CStarterDialog::IDC_WIZARD, CStarterDialog::IDB_BIG_BUTTON, 378, 38, RGB(10, 10, 10), RGB(74, 187, 247),
     RGB(116, 121, 124), 303, 121},
    {CStarterDialog::IDC_ADVANCED, CStarterDialog::IDB_BIG_BUTTON, 378, 38, RGB(10, 10, 10), RGB(74, 187, 247),
     RGB(116, 121, 124), 303, 260},
    {CStarterDialog::IDC_RECORDER, CStarterDialog::IDB_BIG_BUTTON, 378, 38, RGB(10, 10, 10), RGB(74, 187, 247),
     RGB(116, 121, 124), 303, 401},
    {IDOK, CStarterDialog::IDB_EXIT_BUTTON, 188, 34, RGB(255, 255, 255), RGB(1, 179, 59), RGB(116, 121, 124), 575, 559},
};

struct StaticPlace {
    int id;
    int x, y, width, height;
};
// Client pixels, matched to the picture and the buttons: 1005 is 80 wide from 303, so 1007 starts
// right beside it at 383.
constexpr StaticPlace kStatics[] = {
    {1004, 303, 170, 600, 60},
    {1005, 303, 310, 80, 80},
    {1007, 383, 310, 400, 80},
    {1006, 303, 453, 378, 80},
};

}  // namespace

BEGIN_MESSAGE_MAP(CStarterDialog, CDialog)
ON_BN_CLICKED(IDC_ADVANCED, OnAdvancedMode)
ON_BN_CLICKED(IDC_WIZARD, OnWizardMode)
ON_BN_CLICKED(IDC_RECORDER, OnAudioRecorder)
ON_WM_TIMER()
ON_WM_ERASEBKGND()
ON_WM_CTLCOLOR()
ON_WM_LBUTTONDOWN()
ON_WM_SYSCOMMAND()
ON_WM_PAINT()
ON_WM_QUERYDRAGICON()
ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

CStarterDialog::CStarterDialog(const CString& title, const CString& appPath, CWnd* pParent)
    : CDialog(IDD, pParent), m_title(title), m_appPath(appPath) {
    // The icon is looked for among the loaded resource modules, so those must be in place before
    // the dialog is constructed.
    m_hIcon =
        ::LoadIcon(AfxFindResourceHandle(MAKEINTRESOURCE(IDI_STARTER), RT_GROUP_ICON), MAKEINTRESOURCE(IDI_STARTER));
}

CStarterDialog::~CStarterDialog() {
    // The dialog owns both objects for its whole life: OnCtlColor hands out the same brush again
    // and again, and OnEraseBkgnd draws from the bitmap.
    if (m_patternBrush) ::DeleteObject(m_patternBrush);
    if (m_background) ::DeleteObject(m_background);
}

BOOL CStarterDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    // The system menu must exist before the About entry can be put at its top.
    ModifyStyle(0, WS_SYSMENU);
    SetWindowText(m_title);
    if (CMenu* menu = GetSystemMenu(FALSE)) menu->InsertMenu(0, MF_BYPOSITION | MF_STRING, IDM_ABOUT, m_title);
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);

    const HINSTANCE skins = AfxFindResourceHandle(MAKEINTRESOURCE(IDR_BACKGROUND), RT_RCDATA);
    // If the picture cannot be loaded the brush stays null, and OnCtlColor leaves the children to
    // the base class.
    if (CPageContainerDialog::LoadJpegBitmap(skins, IDR_BACKGROUND, &m_background))
        m_patternBrush = ::CreatePatternBrush(m_background);
    SetWindowPos(nullptr, 0, 0, kWidth, kHeight, SWP_NOMOVE | SWP_NOZORDER);

    // Row i of the table dresses m_buttons[i], so the table may not have more rows than that array
    // has buttons.
    for (size_t i = 0; i < std::size(kButtons); ++i) {
        const ButtonLook& look = kButtons[i];
        CStarterButton& button = m_buttons[i];
        // Subclassing comes first: the calls below act on the control that is attached here.
        button.SubclassDlgItem(look.id, this);
        button.LoadBitmaps(look.bitmap, look.cellWidth, look.cellHeight, FALSE);
        button.SetShowCaption(TRUE);
        button.SetCaptionColor(look.caption);
        button.SetHoverCaptionColor(look.hover);
        button.SetPressedCaptionColor(look.hover);
        button.SetDisabledCaptionColor(look.disabled);
        button.MoveWindow(look.x, look.y, look.cellWidth, look.cellHeight);
    }
    for (const StaticPlace& place : kStatics)
        if (CWnd* item = GetDlgItem(place.id)) item->MoveWindow(place.x, place.y, place.width, place.height);
    return TRUE;
}

void CStarterDialog::EnableLaunchButtons(BOOL enable) {
    for (int id : {IDC_WIZARD, IDC_ADVANCED, IDC_RECORDER})
        if (CWnd* button = GetDlgItem(id)) button->EnableWindow(enable);
}

void CStarterDialog::Launch(const char* program, UINT closeAfterMs) {
    // Disabled before the start, so that a second click cannot start another program while the
    // starter waits to close.
    EnableLaunchButtons(FALSE);
    // The folder already ends in '/', so the name is simply appended.
    const HINSTANCE started = ::ShellExecute(m_hWnd, "open", m_appPath + program, nullptr, nullptr, SW_SHOWNORMAL);
    // ShellExecute returns a number above 32 for success, not a real handle; 32 and below are
    // error codes.
    if (reinterpret_cast<INT_PTR>(started) <= 32) {
        // After a failure no timer runs and the window stays, so the buttons must work again for
        // another try.
        EnableLaunchButtons(TRUE);
        CString format, text;
        format.LoadString(IDS_START_FAILED);
        text.Format(format, static_cast<LPCSTR>(m_appPath + program));
        MessageBox(text, m_title, MB_OK | MB_ICONWARNING);
        return;
    }
    // The buttons stay disabled on this path; OnTimer closes the window when the time is up.
    SetTimer(kCloseTimer, closeAfterMs, nullptr);
}

void CStarterDialog::OnWizardMode() { Launch("LumetraWiz.exe", 1000); }
void CStarterDialog::OnAdvancedMode() { Launch("LumetraAdv.exe", 100); }
void CStarterDialog::OnAudioRecorder() { Launch("KVAudioRecorder.exe", 1000); }

// The Exit button has the id IDOK, so its click arrives here without an entry in the message map.
void CStarterDialog::OnOK() { EndDialog(IDOK); }

void CStarterDialog::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent != kCloseTimer) {
        CDialog::OnTimer(nIDEvent);
        return;
    }
    // A window timer repeats until it is killed; stopping it first keeps EndDialog from being
    // called twice.
    KillTimer(kCloseTimer);
    EndDialog(IDOK);
}

BOOL CStarterDialog::OnEraseBkgnd(CDC* pDC) {
    if (!m_background) return CDialog::OnEraseBkgnd(pDC);
    CDC memory;
    memory.CreateCompatibleDC(pDC);
    // The old bitmap is kept and selected back below, since a bitmap still selected into a DC
    // cannot be deleted by the destructor.
    HGDIOBJ old = ::SelectObject(memory.m_hDC, m_background);
    pDC->BitBlt(0, 0, kWidth, kHeight, &memory, 0, 0, SRCCOPY);
    ::SelectObject(memory.m_hDC, old);
    // TRUE tells Windows that the background is done, so it does not fill over the picture.
    return TRUE;
}

HBRUSH CStarterDialog::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    // List boxes keep their ordinary background, as does everything when there is no picture.
    if (nCtlColor == CTLCOLOR_LISTBOX || !m_patternBrush || !pWnd) return CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    // The pattern lines up with the window's background behind the child.
    CRect child;
    pWnd->GetWindowRect(&child);
    // In client coordinates the child's corner is its place on the picture: a text at (303, 170)
    // sets the brush origin to (-303, -170), so its first pixel shows the picture's pixel (303,
    // 170).
    ScreenToClient(&child);
    ::SetBrushOrgEx(pDC->m_hDC, -child.left, -child.top, nullptr);
    // Without this the text would be drawn on solid boxes over the pattern.
    pDC->SetBkMode(TRANSPARENT);
    return m_patternBrush;
}

void CStarterDialog::OnLButtonDown(UINT nFlags, CPoint point) {
    // A borderless window is dragged by any free spot.
    CDialog::OnLButtonDown(nFlags, point);
    // HTCAPTION makes Windows treat the press as one on a title bar and start moving the window.
    // It is posted, so this handler returns first.
    PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(point.x, point.y));
}

void CStarterDialog::OnSysCommand(UINT nID, LPARAM lParam) {
    // Windows uses the low four bits of a system command itself, so 16 to 31 all stand for
    // IDM_ABOUT.
    if (nID >= 16 && nID <= 31) {
        CStarterAboutDialog about(m_title, this);
        about.DoModal();
        return;
    }
    CDialog::OnSysCommand(nID, lParam);
}

void CStarterDialog::OnPaint() {
    // The icon is painted only when the helper takes the job; otherwise the base class must paint,
    // or the window would never be validated.
    if (!PaintMinimizedIcon(*this, m_hIcon)) CDialog::OnPaint();
}

HCURSOR CStarterDialog::OnQueryDragIcon() { return static_cast<HCURSOR>(m_hIcon); }

void CStarterDialog::OnHelp() { OpenSuiteHelp(m_hWnd, m_appPath); }
