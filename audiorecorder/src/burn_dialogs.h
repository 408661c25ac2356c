#pragma once
// The two burn dialogs the main window opens with the selected recordings: an audio CD
// through kvAudioCD, a data CD or DVD through kvDataCDDVD.
#include "datadisc/kvDataCDDVD.h"
#include "disc_burn_dialog.h"

class CAudioCDBurnDialog : public CDiscBurnDialog {
public:
    explicit CAudioCDBurnDialog(CWnd* parent = nullptr);
    // Sectors an audio CD needs for the tracks: each track's playing time at 75 sectors
    // a second, rounded up, plus its 150-sector gap.
    static ULONGLONG AudioSectorsFor(const std::vector<CString>& paths);

protected:
    DiscWriterCalls& Writer() override { return calls; }
    CKVAudioCD& Validator() override { return burner; }
    ULONGLONG NeededBlocks() override { return AudioSectorsFor(RowPaths()); }
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnBurn();
    DECLARE_MESSAGE_MAP()

private:
    CKVAudioCD burner;
    DiscWriterCallsOf<CKVAudioCD> calls{burner};
};

class CDataDiscBurnDialog : public CDiscBurnDialog {
public:
    enum { MODE_CD = 0, MODE_DVD = 1 };
    explicit CDataDiscBurnDialog(CWnd* parent = nullptr);
    int mode = MODE_CD;

protected:
    DiscWriterCalls& Writer() override { return calls; }
    CKVAudioCD& Validator() override { return validator; }
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnBurn();
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    CKVDataCDDVD burner;
    CKVAudioCD validator;
    DiscWriterCallsOf<CKVDataCDDVD> calls{burner};
};
