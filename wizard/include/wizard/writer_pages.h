#pragma once
// The pages that make sure of the writer and the disc: no writer (140), choose a writer
// (138) and insert a blank disc (130), with the erase dialog (337) for a rewritable disc
// that is not empty. Everything goes through the one burner g_burner.
#include <memory>
#include <vector>

#include "ui/skin_progress.h"
#include "wizard/wizard_page.h"
#include "wizard/wizard_resource.h"

class CNoWriterPage : public CWizardPageDialog {
public:
    CNoWriterPage() : CWizardPageDialog(IDD_NO_WRITER, IDJ_NO_WRITER) {}
    void OnSetActive() override;

protected:
    BOOL OnInitDialog() override;
};

class CSelectWriterPage : public CWizardPageDialog {
public:
    static constexpr int kChoosable = 10;  // ids 9000..9009

    CSelectWriterPage() : CWizardPageDialog(IDD_SELECT_WRITER, IDJ_SELECT_WRITER) {}
    void OnSetActive() override;
    int OnWizardNext() override;

protected:
    BOOL OnInitDialog() override;

private:
    std::vector<std::unique_ptr<CButton>> m_writers;
};

class CInsertDiscPage : public CWizardPageDialog {
public:
    CInsertDiscPage() : CWizardPageDialog(IDD_INSERT_DISC, IDJ_INSERT_DISC) {}
    void OnSetActive() override;
    int OnWizardNext() override;

    // Waits for the drive, checks the disc against the writer and that it is blank.
    BOOL CheckDisc();
    // A non-blank rewritable disc is offered for erasing.
    BOOL CheckBlank();

protected:
    BOOL OnInitDialog() override;
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    DECLARE_MESSAGE_MAP()
};

// The class of a disc type as the insert page takes it.
enum class DiscClass { Refused, WriteOnce, Rewritable };
struct DiscAcceptance {
    DiscClass discClass;
    int capability;  // asked with SupportDisc; 0 for a refused type
    BOOL dualLayer;
};
DiscAcceptance AcceptanceOfDiscType(int discType);

// The erase progress shown after n one-second ticks: the bar position (0..900) and the
// percentage text's number (0..99).
struct EraseDisplay {
    int bar;
    int percent;
};
EraseDisplay EraseDisplayAt(int ticks);

// "Erasing...": a quick erase of the disc in g_burner; IDOK when it succeeded, IDCANCEL
// when it failed or was refused.
class CEraseDialog : public CDialog {
public:
    static constexpr UINT kTimer = 100;

    explicit CEraseDialog(CWnd* parent = nullptr) : CDialog(IDD_ERASE, parent) {}
    // One tick of the erase timer (tests call it to run faster than the clock).
    void OnTimer(UINT_PTR id);

protected:
    BOOL OnInitDialog() override;
    DECLARE_MESSAGE_MAP()

private:
    CSkinProgress m_progress;
    int m_ticks = 0;
};
