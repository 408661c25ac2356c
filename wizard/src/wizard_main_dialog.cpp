// The wizard's main window: layout, first page, settings, staying awake, the system menu
// and the pre-close step.
#include "wizard/wizard_main_dialog.h"

#include <cstring>

#include "capture/cpu_info.h"
#include "ui/minimized_icon.h"
#include "ui/program_files.h"
#include "ui/registry_helpers.h"
#include "ui/system_info_launcher.h"
#include "win32/shell.h"
#include "wizard/wizard_about.h"
#include "wizard/wizard_globals.h"
#include "wizard/wizard_startup.h"

namespace {
// The step caption formats of the pages, in the frame's order (of string 153; none for
// the information pages).
constexpr const char* kStepFormats[] = {nullptr,   "%s 0.", "%s 1.",   "%s 2.",   "%s 2-1.", nullptr,
                                        "%s 2-2.", "%s 3.", "%s 3-1.", "%s 3-1.", "%s 4.",   "%s 5."};
constexpr const char* kFilterModules[] = {"kvmpeg2enc.so", "KVColorSpaceConverter.so", "KVVideoDownSampler.so"};
}  // namespace

void CWizardPages::AddTo(CWizardFrameDialog& frame) {
    // The order counts twice: it sets the neighbours for Back and Next, and each position must
    // match its entry in kStepFormats. The page at index 4, connectDevice, gets "%s 2-1.", which
    // becomes "Step 2-1.".
    CWizardPageDialog* pages[] = {&noWriter,      &selectWriter,    &insertDisc,    &videoDevice,
                                  &connectDevice, &noCaptureDevice, &captureDevice, &videoTest,
                                  &audioTest,     &audioTest2,      &recordSetting, &recordBurn};
    const CString step = WizardString(IDS_STEP, "Step");
    for (size_t i = 0; i < std::size(pages); ++i) {
        CString caption;
        // The two information pages, noWriter and noCaptureDevice, have no format and get an empty
        // caption.
        if (kStepFormats[i]) caption.Format(kStepFormats[i], static_cast<LPCSTR>(step));
        pages[i]->SetStepCaption(caption);
        frame.AddPage(pages[i], pages[i]->GetDialogId());
    }
}

BEGIN_MESSAGE_MAP(CWizardMainDialog, CWizardFrameDialog)
ON_WM_SYSCOMMAND()
ON_WM_PAINT()
ON_WM_QUERYDRAGICON()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_CLOSE()
ON_WM_DESTROY()
ON_BN_CLICKED(IDC_WIZARD_CANCEL, OnMainCancel)
ON_BN_CLICKED(IDC_WIZARD_FINISH, OnMainFinish)
END_MESSAGE_MAP()

CWizardMainDialog::CWizardMainDialog(CWnd* parent) : CWizardFrameDialog(IDD_WIZARD_MAIN, parent) {
    // Only the id is stored; the frame looks the control up at each ShowPage, so this can be set
    // before the window exists.
    SetPlaceholderId(IDC_WIZARD_PLACEHOLDER);
}

CWizardMainDialog::~CWizardMainDialog() = default;

BOOL CWizardMainDialog::OnInitDialog() {
    CWizardFrameDialog::OnInitDialog();
    // Undone in PreClose and again in OnDestroy, which also covers closings that skip PreClose.
    m_displayAwake.KeepDisplayAwake();
    ModifyStyle(0, WS_MINIMIZEBOX | WS_SYSMENU);
    // FALSE asks for this window's own copy of the system menu, so other windows keep theirs. The
    // choices come back through OnSysCommand.
    if (CMenu* menu = GetSystemMenu(FALSE)) {
        menu->InsertMenu(0, MF_BYCOMMAND | MF_STRING, IDM_WIZARD_HELP, WizardString(IDS_HELP_ITEM, "&Help"));
        menu->InsertMenu(0, MF_BYCOMMAND | MF_STRING, IDM_WIZARD_SUPPORT,
                         WizardString(IDS_SUPPORT_ITEM, "Online support"));
        menu->InsertMenu(0, MF_BYCOMMAND | MF_STRING, IDM_WIZARD_COMPUTER_SPEC,
                         WizardString(IDS_COMPUTER_SPEC_ITEM, "Check your computer spec"));
        menu->InsertMenu(0, MF_BYCOMMAND | MF_STRING, IDM_WIZARD_ABOUT, g_suiteTitle);
    }
    m_icon = ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(IDI_WIZARD));
    if (!m_icon) m_icon = ::LoadIcon(nullptr, IDI_APPLICATION);
    SetIcon(m_icon, TRUE);
    SetIcon(m_icon, FALSE);
    RegisterFilters();

    SetWindowText(g_appTitle);
    HBITMAP picture = nullptr;
    // The wizard does not run without its frame picture. EndDialog here closes the dialog before
    // it is shown, and no drive or sound card has been touched yet.
    if (!LoadJpegBitmap(WizardResourceModule(), IDJ_WIZARD_FRAME, &picture)) {
        EndDialog(0);
        return TRUE;
    }
    m_framePicture.Attach(picture);
    LayOut();

    // The order matters: the reset clears the drive count that ChooseFirstPage then fills in. The
    // first page is shown before ReadSettings, so its OnSetActive still sees quality, cable and
    // the sound device name in their cleared state.
    ResetWizardSettings();
    ChooseFirstPage();
    ReadSettings();
    return TRUE;
}

void CWizardMainDialog::LayOut() {
    if (CWnd* placeholder = GetDlgItem(IDC_WIZARD_PLACEHOLDER)) placeholder->MoveWindow(16, 11, 763, 540);
    const CString face = WizardFaceName();
    const int height = WizardNumber(IDS_BUTTON_TEXT_HEIGHT, 20);
    // Next and Finish share one place and one strip, as only one of them is shown at a time.
    const struct {
        CWizardSkinButton* button;
        int id, x, width;
        UINT strip;
    } buttons[] = {{&m_back, IDC_WIZARD_BACK, 201, 191, IDB_WIZARD_BACK},
                   {&m_next, IDC_WIZARD_NEXT, 392, 182, IDB_WIZARD_NEXT},
                   {&m_cancel, IDC_WIZARD_CANCEL, 575, 188, IDB_WIZARD_CANCEL},
                   {&m_finish, IDC_WIZARD_FINISH, 392, 182, IDB_WIZARD_NEXT}};
    for (const auto& b : buttons) {
        // The font goes in before subclassing, because PreSubclassWindow would otherwise set the
        // default one with weight 500.
        b.button->SetCaptionFont(face, height, 0);
        b.button->SubclassDlgItem(b.id, this);
        b.button->LoadBitmaps(b.strip, b.width, 34, FALSE);
        b.button->SetShowCaption(TRUE);
        b.button->SetCaptionColor(RGB(255, 255, 255));
        b.button->SetDisabledCaptionColor(RGB(160, 160, 160));
        b.button->MoveWindow(b.x, 559, b.width, 34);
    }
    m_steps.SubclassDlgItem(IDC_STEP_STRIP, this);
    m_steps.LoadStrip(IDB_WIZARD_STEPS, 128, 31, CStripButton::kMaxStates);
    m_steps.MoveWindow(20, 559, 128, 31);
    // Comes last, since the loop has just given both Next and Finish their full size.
    ShowFinishButton(FALSE);
}

// The number of writers picks the start: none leads to the information page, one is chosen without
// asking and goes straight to the disc page, and more lead to the selection page.
void CWizardMainDialog::ChooseFirstPage() {
    // The burner must be initialised before its drives can be counted.
    g_burner.Initialize();
    g_burner.SetBurnMode(4);
    g_driveCount = g_burner.GetDriveCount();
    if (g_driveCount == 0) {
        m_firstPage = IDD_NO_WRITER;
    } else if (g_driveCount == 1) {
        g_burner.ChooseDrive(0);
        g_driveIndex = 0;
        m_firstPage = IDD_INSERT_DISC;
    } else {
        m_firstPage = IDD_SELECT_WRITER;
    }
    ShowPageById(m_firstPage);
}

// Fills in the defaults first and then lets stored values replace them, so a first run with an
// empty registry still gets usable settings.
void CWizardMainDialog::ReadSettings() {
    g_inputCable = 1;
    g_quality = 0;
    g_cpuRating = GetCpuClass();
    // A class other than 1 or 2 is treated as the slowest. This must precede the resolution, which
    // is read with the rating as its argument.
    if (g_cpuRating != 1 && g_cpuRating != 2) g_cpuRating = 0;
    g_resolution = ReadResolutionSetting(g_cpuRating);
    g_showVideoCheck = g_showAudioCheck = TRUE;
    ReadVideoStandardSetting();
    // The default of 1 survives when no value is stored. A stored value is taken as it is, and
    // OpenPreview later turns anything but 1 or 2 into 1.
    DWORD cable = static_cast<DWORD>(g_inputCable);
    if (ReadRegDword(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "InputCable", &cable, cable))
        g_inputCable = static_cast<int>(cable);
    g_sourceKind = g_deviceBus = g_connector = 0;
    const BOOL soundCards = g_soundCardManager.Refresh();
    // With no default device the name stays empty from the reset. A long name is cut to fit the
    // buffer with its terminator.
    if (const char* name = g_soundCardManager.GetDefaultAudioDeviceName())
        lstrcpyn(g_audioDeviceName, name, kWizardNameChars);
    // Only a notice: the wizard goes on, since sound can also come from the capture device.
    if (!soundCards) ::MessageBox(m_hWnd, "No Sound Card", g_appTitle, MB_OK);
}

// Starts one silent registration per filter and does not wait for it or look at the result. The
// quotes keep a path with spaces in one piece. Nothing is put between path and module, so
// g_appPath must end in '/': "/opt/app/" gives "/opt/app/kvmpeg2enc.so".
void CWizardMainDialog::RegisterFilters() {
    const char* lead = " ";
    for (const char* module : kFilterModules) {
        CString parameters;
        parameters.Format("%s/s \"%s%s\"", lead, static_cast<LPCSTR>(g_appPath), module);
        ::ShellExecute(nullptr, "open", "regsvr32.exe", parameters, nullptr, SW_SHOWNORMAL);
        lead = "  ";
    }
}

void CWizardMainDialog::SetStepNumber(int n) {
    m_steps.SetState(n);
    m_steps.Invalidate();
}

void CWizardMainDialog::ShowFinishButton(BOOL show) {
    CWnd* finish = GetDlgItem(IDC_WIZARD_FINISH);
    CWnd* next = GetDlgItem(IDC_WIZARD_NEXT);
    // Both buttons are needed for the swap; if one is missing, neither is moved.
    if (!finish || !next) return;
    CWnd* shown = show ? finish : next;
    CWnd* hidden = show ? next : finish;
    // At the width of its strip, which a narrower window would clip.
    shown->SetWindowPos(nullptr, 394, 560, 182, 34, SWP_NOZORDER | SWP_NOACTIVATE);
    // Out of sight: no size.
    hidden->SetWindowPos(nullptr, -1, 560, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The current page is asked first, so that a refusal leaves the preview, disc and sound card as
// they were.
BOOL CWizardMainDialog::PreClose() {
    if (CWizardPageDialog* page = GetCurrentPage(); page && !page->OnQueryCancel()) return FALSE;
    if (g_captureEngine.m_capturing) return TRUE;
    // Closing the graph here frees the capture device before the page windows that show the
    // preview are destroyed.
    if (g_captureEngine.m_graphBuilt) g_captureEngine.Close();
    // Without a drive there is no medium to unlock.
    if (g_driveCount > 0) g_burner.UnlockMedium();
    g_soundCardManager.Release();
    m_displayAwake.LetDisplaySleep();
    return TRUE;
}

// This class's message map is searched before the frame's, so the Cancel button arrives here and
// PreClose runs ahead of the frame's procedure. Finish works the same way.
void CWizardMainDialog::OnMainCancel() {
    if (PreClose()) RunCancelProcedure();
}

void CWizardMainDialog::OnMainFinish() {
    if (PreClose()) RunFinishProcedure();
}

// The Escape key arrives here and the window's close box in OnClose, so both go through the same
// steps as the Cancel button.
void CWizardMainDialog::OnCancel() { OnMainCancel(); }

void CWizardMainDialog::OnClose() { OnMainCancel(); }

void CWizardMainDialog::OnDestroy() {
    // Every way out lets the screen saver and sleep return, not only the pre-close step.
    m_displayAwake.LetDisplaySleep();
    CWizardFrameDialog::OnDestroy();
}

LRESULT CWizardMainDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Refuses a request to suspend on every page, whether or not anything is being recorded.
    if (message == WM_POWERBROADCAST && (wParam == PBT_APMQUERYSUSPEND || wParam == 4)) return BROADCAST_QUERY_DENY;
    return CWizardFrameDialog::WindowProc(message, wParam, lParam);
}

void CWizardMainDialog::OnSysCommand(UINT nID, LPARAM lParam) {
    switch (nID) {
        case IDM_WIZARD_ABOUT: {
            CWizardAboutDialog about(this);
            about.DoModal();
            return;
        }
        case IDM_WIZARD_HELP:
            OpenSuiteHelp(m_hWnd, g_appPath);
            return;
        case IDM_WIZARD_SUPPORT: {
            // The address depends on the language id in the string table; when none comes back,
            // the command does nothing.
            const CString address = SupportAddress(WizardString(IDS_SUPPORT_ADDRESS), WizardString(IDS_LANGUAGE_ID));
            if (!address.IsEmpty()) OpenWithDesktop(m_hWnd, address);
            return;
        }
        case IDM_WIZARD_COMPUTER_SPEC:
            CheckComputerSpec();
            return;
        // Everything else must reach the base class, or moving, minimising and closing from the
        // menu would stop working.
        default:
            CWizardFrameDialog::OnSysCommand(nID, lParam);
    }
}

void CWizardMainDialog::OnPaint() {
    if (!PaintMinimizedIcon(*this, m_icon)) CWizardFrameDialog::OnPaint();
}

HCURSOR CWizardMainDialog::OnQueryDragIcon() { return static_cast<HCURSOR>(m_icon); }

BOOL CWizardMainDialog::OnEraseBkgnd(CDC* pDC) {
    // Until OnInitDialog has attached the picture, the default background is used.
    if (!m_framePicture.m_hObject) return CWizardFrameDialog::OnEraseBkgnd(pDC);
    CDC memory;
    memory.CreateCompatibleDC(pDC);
    CBitmap* old = memory.SelectObject(&m_framePicture);
    // The frame around the page area; the page paints the rest.
    const CRect strips[] = {{0, 0, 788, 11}, {0, 0, 17, 600}, {770, 0, 788, 600}, {0, 551, 788, 600}};
    // Source and target use the same coordinates, so the strips join into one picture. They run
    // along the edges of the placeholder, at 16, 11 and 763 by 540, and leaving out the middle
    // avoids flicker under the page.
    for (const CRect& r : strips) pDC->BitBlt(r.left, r.top, r.Width(), r.Height(), &memory, r.left, r.top, SRCCOPY);
    // A bitmap can be selected into one DC at a time, so it is released for the next paint.
    memory.SelectObject(old);
    return TRUE;
}

void CWizardMainDialog::OnLButtonDown(UINT nFlags, CPoint point) {
    CWizardFrameDialog::OnLButtonDown(nFlags, point);
    // A press on the bare frame is passed on as one on the title bar, so the window can be dragged
    // by its body.
    PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(point.x, point.y));
}
