#pragma once
// What the audio-CD and data-disc burn dialogs share: the writer list, the file list and
// its size total, the disc check before a burn, the progress timer, the end of a burn or
// an erase reported by the library and the enabling of the controls. Each dialog reaches
// its own library through DiscWriterCalls.
#include "audiocd/kvAudioCD.h"
#include "drop_file_list.h"
#include "mfc/afxcmn.h"
#include "mfc/afxwin.h"

// The calls of the two burning libraries that the shared dialog body makes.
class DiscWriterCalls {
public:
    virtual ~DiscWriterCalls() = default;
    virtual unsigned char GetDriveCount() = 0;
    virtual char* GetDriveName(unsigned char index) = 0;
    virtual int ChooseDrive(unsigned char index) = 0;
    virtual int IsErasable() = 0;
    virtual int TestUnitReady() = 0;
    virtual unsigned char GetDiscType() = 0;
    virtual int SupportDisc(unsigned char capability) = 0;
    virtual unsigned long GetFreeDiscBlock() = 0;
    virtual int LoadMedium() = 0;
    virtual int UnloadMedium() = 0;
    virtual unsigned long GetBlocksToWrite() = 0;
    virtual unsigned long GetBlocksWritten() = 0;
    virtual unsigned long GetErrorCode() = 0;
    virtual int StartErase(int quick, BurnDoneCallback callback, void* user) = 0;
    virtual void Free() = 0;
};

template <class Library>
class DiscWriterCallsOf : public DiscWriterCalls {
public:
    explicit DiscWriterCallsOf(Library& library) : l(library) {}
    unsigned char GetDriveCount() override { return l.GetDriveCount(); }
    char* GetDriveName(unsigned char index) override { return l.GetDriveName(index); }
    int ChooseDrive(unsigned char index) override { return l.ChooseDrive(index); }
    int IsErasable() override { return l.IsErasable(); }
    int TestUnitReady() override { return l.TestUnitReady(); }
    unsigned char GetDiscType() override { return l.GetDiscType(); }
    int SupportDisc(unsigned char capability) override { return l.SupportDisc(capability); }
    unsigned long GetFreeDiscBlock() override { return l.GetFreeDiscBlock(); }
    int LoadMedium() override { return l.LoadMedium(); }
    int UnloadMedium() override { return l.UnloadMedium(); }
    unsigned long GetBlocksToWrite() override { return l.GetBlocksToWrite(); }
    unsigned long GetBlocksWritten() override { return l.GetBlocksWritten(); }
    unsigned long GetErrorCode() override { return l.GetErrorCode(); }
    int StartErase(int quick, BurnDoneCallback callback, void* user) override {
        return l.StartErase(quick, callback, user);
    }
    void Free() override { l.Free(); }

private:
    Library& l;
};

// The capability a disc type needs of the writer in each mode, 0 when none is tested.
unsigned char NeededCapability(unsigned char discType, BOOL dvdMode);
// The 8.3 name of a file: the first 8 characters of its name, then the dot and the first
// 3 characters of its extension when it has one ("recording_of_today.mp3" -> "recordin.mp3").
CString ShortFileName(const CString& name, const CString& extension);
// A disc label of the local time: two-digit year, English month abbreviation, day,
// '_', hours, minutes, seconds ("08Jan16_142530").
CString DiscLabelOf(const SYSTEMTIME& time);

class CDiscBurnDialog : public CDialog {
public:
    // Posted to the dialog by the library's callbacks, which run on its thread:
    // wParam the result (1 failure), lParam JOB_BURN or JOB_ERASE.
    static constexpr UINT WM_BURN_JOB_DONE = WM_APP + 0x127;
    enum { JOB_BURN = 0, JOB_ERASE = 1 };
    static constexpr UINT_PTR kProgressTimer = 2000;

    CDiscBurnDialog(UINT templateId, UINT burnButtonId, CWnd* parent);

    CStringList inputPaths{10};
    CDropFileList& FileList() { return fileList; }
    BOOL IsBusy() const { return busy; }
    ULONGLONG TotalBytes() const { return totalBytes; }

    // The library's callback for either job, posting the result to the dialog.
    static void __stdcall PostBurnDone(int result, void* dialog);
    static void __stdcall PostEraseDone(int result, void* dialog);

protected:
    virtual DiscWriterCalls& Writer() = 0;
    virtual CKVAudioCD& Validator() = 0;
    // Blocks the listed files need on the disc (without the 150 kept free).
    virtual ULONGLONG NeededBlocks();
    virtual void OnBurnDone(int result);
    virtual void OnEraseDone(int result);

    void DoDataExchange(CDataExchange* pDX) override;
    // List columns, styles and drop flags.
    void SetUpFileList();
    // FALSE when there is no writer (then the dialog has been ended).
    BOOL FillDrives(UINT noWriterString);
    void AddInputPaths();
    void UpdateTotalSize();
    void EnableControls(BOOL enable);
    BOOL CheckDiscForBurn();
    // The rows' paths, top to bottom.
    std::vector<CString> RowPaths();
    void StartProgress();
    void ShowMessage(const CString& text);
    static CString Text(UINT id);

    void OnOK() override;
    void OnCancel() override;
    afx_msg void OnDriveChange();
    afx_msg void OnAdd();
    afx_msg void OnDelete();
    afx_msg void OnEject();
    afx_msg void OnLoad();
    afx_msg void OnErase();
    afx_msg void OnTimer(UINT_PTR id);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    DECLARE_MESSAGE_MAP()

    ULONGLONG totalBytes = 0;
    BOOL dvdMode = FALSE;
    CProgressCtrl progress;
    CDropFileList fileList;
    CComboBox driveCombo;
    CString totalText;
    CButton finalizeCheck;
    UINT burnButtonId;
    BOOL busy = FALSE;
};
