/*
 * Runs two kinds of burn job: an audio CD made from the listed tracks, and a data CD or DVD that
 * holds them as files. Each dialog fills its drive and file lists when it opens; its burn button
 * locks the controls, checks the disc, hands the rows to the burner and starts the job. The end of
 * a job comes back through PostBurnDone as a posted message, and the base class then shows the
 * result and unlocks the controls. A path that leaves a burn handler without a running job must
 * unlock them itself, because a busy dialog refuses to close.
 */
#include "burn_dialogs.h"

#include <cmath>

#include "media_duration_probe.h"
#include "mfc/filefind.h"
#include "recorder_resource.h"

namespace {
// In sectors: 150 at 75 a second are two seconds.
constexpr unsigned short kTrackGap = 150;
constexpr int kSectorsPerSecond = 75;
}  // namespace

// --- CAudioCDBurnDialog ---------------------------------------------------------

BEGIN_MESSAGE_MAP(CAudioCDBurnDialog, CDiscBurnDialog)
ON_BN_CLICKED(IDC_AUDIO_BURN, OnBurn)
END_MESSAGE_MAP()

CAudioCDBurnDialog::CAudioCDBurnDialog(CWnd* parent) : CDiscBurnDialog(IDD_AUDIO_CD_BURN, IDC_AUDIO_BURN, parent) {}

ULONGLONG CAudioCDBurnDialog::AudioSectorsFor(const std::vector<CString>& paths) {
    ULONGLONG sectors = 0;
    for (const CString& path : paths) {
        CMediaDurationProbe probe;
        // A file that cannot be opened counts as 0 seconds but still takes its gap. A track of
        // 200.5 seconds needs 15037.5 sectors, rounded up to 15038, and 15188 with the gap.
        const double seconds = probe.Open(path) ? probe.GetDuration() : 0.0;
        sectors += static_cast<ULONGLONG>(std::ceil(seconds * kSectorsPerSecond)) + kTrackGap;
    }
    return sectors;
}

BOOL CAudioCDBurnDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    dvdMode = FALSE;
    SetUpFileList();
    // On FALSE the dialog is already ending, so the lists are not filled.
    if (!FillDrives(IDS_NO_CD_WRITER)) return TRUE;
    AddInputPaths();
    UpdateTotalSize();
    SetWindowText(Text(IDS_BURN_AUDIO_CD));
    EnableControls(TRUE);
    return TRUE;
}

void CAudioCDBurnDialog::OnOK() {
    if (busy) return;
    burner.Free();
    fileList.DeleteAllItems();
    inputPaths.RemoveAll();
    CDiscBurnDialog::OnOK();
}

void CAudioCDBurnDialog::OnBurn() {
    KillTimer(kProgressTimer);
    EnableControls(FALSE);
    burner.Free();
    burner.ChooseDrive(static_cast<unsigned char>(driveCombo.GetCurSel()));
    const std::vector<CString> paths = RowPaths();
    if (paths.empty()) {
        ShowMessage(Text(IDS_SELECT_FILE));
        EnableControls(TRUE);
        return;
    }
    burner.SetFinalizeDisc(1);  // an audio CD is always closed
    if (!CheckDiscForBurn()) {
        EnableControls(TRUE);
        return;
    }
    // The loop copies each path because GetBuffer needs a string it may write to.
    for (CString path : paths) burner.AddAudio(path.GetBuffer(), 0, kTrackGap);
    if (burner.StartBurn(&CDiscBurnDialog::PostBurnDone, this)) {
        StartProgress();
    } else {
        ShowMessage(Text(IDS_BURN_FAILED));
        EnableControls(TRUE);
    }
}

// --- CDataDiscBurnDialog --------------------------------------------------------

BEGIN_MESSAGE_MAP(CDataDiscBurnDialog, CDiscBurnDialog)
ON_BN_CLICKED(IDC_DATA_BURN, OnBurn)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CDataDiscBurnDialog::CDataDiscBurnDialog(CWnd* parent) : CDiscBurnDialog(IDD_DATA_DISC_BURN, IDC_DATA_BURN, parent) {}

BOOL CDataDiscBurnDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    // Comes before the drives are listed and is paired with Uninitialize in OnDestroy, which also
    // runs when FillDrives ends the dialog early.
    burner.Initialize();
    SetUpFileList();
    dvdMode = mode == MODE_DVD;
    SetWindowText(Text(dvdMode ? IDS_BURN_DVD : IDS_BURN_CD));
    burner.SetBurnMode(dvdMode ? 0 : 1);
    if (!FillDrives(dvdMode ? IDS_NO_DVD_WRITER : IDS_NO_CD_WRITER)) return TRUE;
    AddInputPaths();
    EnableControls(TRUE);
    UpdateTotalSize();
    return TRUE;
}

void CDataDiscBurnDialog::OnOK() {
    if (busy) return;
    burner.Free();
    CDiscBurnDialog::OnOK();
}

void CDataDiscBurnDialog::OnDestroy() {
    CDiscBurnDialog::OnDestroy();
    burner.Uninitialize();
}

void CDataDiscBurnDialog::OnBurn() {
    KillTimer(kProgressTimer);
    EnableControls(FALSE);
    const std::vector<CString> paths = RowPaths();
    if (paths.empty()) {
        ShowMessage(Text(IDS_SELECT_FILE));
        EnableControls(TRUE);
        return;
    }
    if (!CheckDiscForBurn()) {
        EnableControls(TRUE);
        return;
    }
    burner.Free();
    burner.LoadSession();
    SYSTEMTIME now = {};
    ::GetLocalTime(&now);
    CString label = DiscLabelOf(now);
    burner.SetDiscLabel(label.GetBuffer());
    burner.SetFinalizeDisc(finalizeCheck.GetCheck() == BST_CHECKED ? 1 : 0);
    for (CString path : paths) {
        CFileFind finder;
        if (!finder.FindFile(path)) {
            // A file that went away is named rather than left out without a word.
            CString text;
            text.Format("%s\n%s", static_cast<LPCSTR>(Text(IDS_BURN_FAILED)), static_cast<LPCSTR>(path));
            ShowMessage(text);
            burner.Free();
            EnableControls(TRUE);
            return;
        }
        // FindFile only opens the search; the name and attributes can be read after FindNextFile.
        // Its result is not tested because it is FALSE for the last match, which a single path is.
        finder.FindNextFile();
        // The list accepts folders as well, but only files are put on the disc.
        if (finder.IsDirectory()) continue;
        const CString fileName = finder.GetFileName();
        // Splits at the last dot: "take.one.mp3" becomes "take.one" and ".mp3". Without a dot the
        // extension stays empty.
        const int dot = fileName.ReverseFind('.');
        const CString name = dot >= 0 ? fileName.Left(dot) : fileName;
        const CString extension = dot >= 0 ? fileName.Mid(dot) : CString();
        CString longName = name + extension;
        CString shortName = ShortFileName(name, extension);
        char root[] = "\\";
        burner.AddFile(root, path.GetBuffer(), longName.GetBuffer(), shortName.GetBuffer());
    }
    burner.Ready();
    if (burner.StartBurnData(&CDiscBurnDialog::PostBurnDone, this)) {
        StartProgress();
    } else {
        ShowMessage(Text(IDS_BURN_FAILED));
        EnableControls(TRUE);
    }
}
