// The writer and disc pages and the erase dialog.
#include "wizard/writer_pages.h"

#include <cstring>

#include "ui/registry_helpers.h"
#include "wizard/wizard_frame.h"
#include "wizard/wizard_globals.h"

namespace {
// Leads the user from choosing a writer to having a blank disc in it. The writer page chooses the
// drive on g_burner and records it in g_driveIndex; the disc page then tests whatever that drive
// holds. Its check goes from readiness to disc type to blankness, and a used rewritable disc is
// passed to the erase dialog. Only a disc that gets through all of this is locked in the drive.
// Each page sets the frame's buttons again whenever it becomes active.
constexpr auto kPage = CWizardPageDialog::ControlPlace::kPageFont;
constexpr char kWriterValue[] = "DVDDeviceName";
constexpr COLORREF kHighlight = RGB(10, 10, 250);
// The bar has nine units per percent.
constexpr int kEraseBarEnd = 900;

struct DiscRow {
    int type;
    DiscAcceptance acceptance;
};
// Each row gives a disc type, its class, the capability the drive must support for it, and whether
// it is dual layer. Type 16 is the only dual-layer row.
constexpr DiscRow kDiscTable[] = {
    {5, {DiscClass::WriteOnce, 14, FALSE}},  {8, {DiscClass::Rewritable, 15, FALSE}},
    {9, {DiscClass::Rewritable, 15, FALSE}}, {10, {DiscClass::Rewritable, 17, FALSE}},
    {11, {DiscClass::WriteOnce, 16, FALSE}}, {16, {DiscClass::WriteOnce, 19, TRUE}},
};
}  // namespace

DiscAcceptance AcceptanceOfDiscType(int discType) {
    for (const DiscRow& row : kDiscTable)
        if (row.type == discType) return row.acceptance;
    // An unlisted type is refused. CheckDisc tests the class first, so the capability of 0 is
    // never asked of the drive.
    return {DiscClass::Refused, 0, FALSE};
}

// --- No writer -------------------------------------------------------------------

BOOL CNoWriterPage::OnInitDialog() {
    CWizardPageDialog::OnInitDialog();
    PlaceControls({{IDC_PAGE_TEXT, 66, 110, 620, 100, kPage},
                   {IDC_PAGE_LABEL1, 100, 430, 217, 20, kPage},
                   {IDC_PAGE_LABEL2, 385, 430, 249, 20, kPage}});
    return TRUE;
}

// Finish is the only one of the four buttons left enabled, as there is nothing to go on with.
void CNoWriterPage::OnSetActive() {
    CWizardFrameDialog* frame = GetFrame();
    frame->EnableBack(FALSE);
    frame->EnableNext(FALSE);
    frame->EnableFinish(TRUE);
    frame->ShowFinishButton(TRUE);
    frame->EnableCancel(FALSE);
}

// --- Select a writer -------------------------------------------------------------

BOOL CSelectWriterPage::OnInitDialog() {
    // Must come first: it creates the page font used for the text and the radio buttons below.
    CWizardPageDialog::OnInitDialog();
    PlaceControls({{IDC_WRITER_TEXT, 66, 110, 620, 50, kPage}});
    g_driveCount = g_burner.GetDriveCount();
    char remembered[kRegStringBufferSize] = {};
    ReadRegString(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, kWriterValue, remembered, nullptr);
    BOOL anyChecked = FALSE;
    for (int i = 0; i < g_driveCount; ++i) {
        // The vector holds pointers, so its growth never moves a CButton that is attached to a
        // window.
        auto button = std::make_unique<CButton>();
        const char* name = g_burner.GetDriveName(static_cast<unsigned char>(i));
        // Rows are 20 pixels high and 30 apart: drive 2 spans 220 to 240.
        const CRect place(76, 160 + 30 * i, 576, 180 + 30 * i);
        button->Create(name ? name : "", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, place, this, IDC_FIRST_CHOICE + i);
        button->SetFont(&GetPageFont());
        // With two drives of the same name, only the first is checked. The drive itself is chosen
        // in OnWizardNext.
        if (*remembered && name && std::strcmp(name, remembered) == 0 && !anyChecked) {
            button->SetCheck(BST_CHECKED);
            anyChecked = TRUE;
        }
        m_writers.push_back(std::move(button));
    }
    // A remembered writer that is gone counts as none remembered, so Next never burns on
    // a drive nobody chose.
    if (!anyChecked) {
        g_burner.ChooseDrive(0);
        g_driveIndex = 0;
        if (!m_writers.empty()) m_writers[0]->SetCheck(BST_CHECKED);
    }
    return TRUE;
}

void CSelectWriterPage::OnSetActive() {
    CWizardFrameDialog* frame = GetFrame();
    frame->EnableBack(FALSE);
    frame->EnableFinish(FALSE);
    frame->EnableNext(TRUE);
    frame->SetStepNumber(0);
    frame->ShowFinishButton(FALSE);
    frame->EnableCancel(TRUE);
}

int CSelectWriterPage::OnWizardNext() {
    for (int i = 0; i < kChoosable && i < static_cast<int>(m_writers.size()); ++i) {
        if (m_writers[i]->GetCheck() != BST_CHECKED) continue;
        g_burner.ChooseDrive(static_cast<unsigned char>(i));
        g_driveIndex = i;
        CString name;
        m_writers[i]->GetWindowText(name);
        // Saved under the exact name shown, which OnInitDialog compares on the next run.
        WriteRegString(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, kWriterValue, name);
        break;
    }
    return 0;
}

// --- Insert a blank disc ---------------------------------------------------------

BEGIN_MESSAGE_MAP(CInsertDiscPage, CWizardPageDialog)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

BOOL CInsertDiscPage::OnInitDialog() {
    CWizardPageDialog::OnInitDialog();
    PlaceControls({{IDC_PAGE_TEXT, 320, 370, 420, 40, kPage}, {IDC_DISC_EXAMPLE, 320, 410, 420, 40, kPage}});
    return TRUE;
}

HBRUSH CInsertDiscPage::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    HBRUSH brush = CWizardPageDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    // Set after the base call, which prepares the device context and supplies the brush.
    if (pWnd->GetDlgCtrlID() == IDC_DISC_EXAMPLE) pDC->SetTextColor(kHighlight);
    return brush;
}

void CInsertDiscPage::OnSetActive() {
    CWizardFrameDialog* frame = GetFrame();
    // Going back only makes sense when there is another writer to choose.
    frame->EnableBack(g_driveCount > 1);
    frame->EnableFinish(FALSE);
    frame->EnableNext(TRUE);
    frame->SetStepNumber(1);
    frame->ShowFinishButton(FALSE);
    // Undoes the lock from OnWizardNext when the user comes back, so the disc can be changed.
    g_burner.UnlockMedium();
}

// Returns -1 when the disc is not accepted, and locks the drive only after every check has passed.
int CInsertDiscPage::OnWizardNext() {
    if (!CheckDisc()) return -1;
    g_burner.LockMedium();
    return 0;
}

BOOL CInsertDiscPage::CheckDisc() {
    CWaitCursor wait;
    // Repeats without a limit until the drive is ready or the user declines. Each yes loads the
    // tray and waits three seconds before the next test.
    while (!g_burner.TestUnitReady()) {
        if (Ask(IDS_NOT_READY, MB_YESNO | MB_ICONQUESTION | MB_SETFOREGROUND) != IDYES) {
            g_burner.UnloadMedium();
            return FALSE;
        }
        g_burner.LoadMedium();
        ::Sleep(3000);
    }
    // Cleared before the new disc is judged, so an earlier dual-layer disc leaves no trace.
    g_dualLayer = FALSE;
    const DiscAcceptance disc = AcceptanceOfDiscType(g_burner.GetDiscType());
    // Both must hold: the type is listed and this drive supports its capability.
    if (disc.discClass == DiscClass::Refused || !g_burner.SupportDisc(static_cast<unsigned char>(disc.capability))) {
        g_burner.UnloadMedium();
        Ask(IDS_MEDIA_NOT_APPLICABLE, MB_OK | MB_SETFOREGROUND);
        g_burner.UnloadMedium();
        return FALSE;
    }
    if (disc.dualLayer) g_dualLayer = TRUE;
    return CheckBlank();
}

BOOL CInsertDiscPage::CheckBlank() {
    const DiscClass discClass = AcceptanceOfDiscType(g_burner.GetDiscType()).discClass;
    if (discClass == DiscClass::Refused) {
        Ask(IDS_MEDIA_NOT_APPLICABLE, MB_OK);
        return FALSE;
    }
    // No used blocks means the disc is blank, whatever its class.
    if (g_burner.GetTotalDiscBlock() == 0) return TRUE;
    // A used write-once disc cannot be erased, so the user is asked for another instead.
    if (discClass == DiscClass::WriteOnce) {
        g_burner.UnloadMedium();
        Ask(IDS_NOT_BLANK, MB_OK);
        return FALSE;
    }
    if (Ask(IDS_ASK_ERASE, MB_YESNO | MB_ICONQUESTION | MB_SETFOREGROUND) != IDYES) {
        g_burner.UnloadMedium();
        return FALSE;
    }
    CEraseDialog erase(this);
    // The erase dialog ends with IDOK only after the drive has reported success.
    if (erase.DoModal() == IDOK) return TRUE;
    g_burner.UnloadMedium();
    Ask(IDS_ERASE_FAILED, MB_OK);
    return FALSE;
}

// --- Erasing ---------------------------------------------------------------------

EraseDisplay EraseDisplayAt(int n) {
    // Estimates progress from the tick count alone, not from the drive. Tick 100 gives 350, so the
    // bar stands at 350 and the text at 38 percent. From tick 258 on (903) both limits apply, and
    // the display holds at 900 and 99 percent.
    double v;
    if (n < 630) v = 3.5 * n;
    else if (n < 810) v = n + 630;
    else if (n < 855) v = 0.25 * n + 810;
    else if (n < 882) v = 0.15 * n + 855;
    else v = 0.1 * n + 882;
    const float shown = static_cast<float>(v);
    int percent = static_cast<int>(shown * 0.11111111f);
    // 100 percent is left for OnTimer to show once the erase has really succeeded.
    if (percent > 99) percent = 99;
    int bar = static_cast<int>(shown);
    if (bar > kEraseBarEnd) bar = kEraseBarEnd;
    return {bar, percent};
}

BEGIN_MESSAGE_MAP(CEraseDialog, CDialog)
ON_WM_TIMER()
END_MESSAGE_MAP()

BOOL CEraseDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(g_appTitle);
    // The control must be attached before its bitmap, range and position can be set.
    m_progress.SubclassDlgItem(IDC_ERASE_PROGRESS, this);
    m_progress.SetBitmap(IDB_WIZARD_PROGRESS);
    m_progress.SetRange(0, kEraseBarEnd);
    m_progress.SetPos(0);
    SetDlgItemText(IDC_ERASE_PERCENT, "00 %");
    // A refused erase never ends by itself: it fails at once.
    if (g_burner.StartErase(1, nullptr, nullptr) != 1) {
        // Returning here keeps the timer from starting; DoModal then gives IDCANCEL, which
        // CheckBlank reports as a failed erase.
        EndDialog(IDCANCEL);
        return TRUE;
    }
    SetTimer(kTimer, 1000, nullptr);
    return TRUE;
}

void CEraseDialog::OnTimer(UINT_PTR id) {
    if (id != kTimer) return;
    if (g_burner.TestEraseEnd() == 1) {
        // Stopped first, so no further tick can follow once the end has been handled.
        KillTimer(kTimer);
        // An erase that has ended may still have failed, so success is asked for separately.
        if (!g_burner.TestEraseSuccess()) {
            EndDialog(IDCANCEL);
            return;
        }
        SetDlgItemText(IDC_ERASE_PERCENT, "100 %");
        m_progress.SetPos(kEraseBarEnd);
        ::Sleep(1000);
        EndDialog(IDOK);
        return;
    }
    // The first tick shows position 0, and the count rises afterwards.
    const EraseDisplay shown = EraseDisplayAt(m_ticks++);
    CString text;
    // Two digits at least, matching the "00 %" shown at the start: 7 becomes "07 %".
    text.Format("%02d %%", shown.percent);
    SetDlgItemText(IDC_ERASE_PERCENT, text);
    m_progress.SetPos(shown.bar);
}
