#pragma once
// The test pages: the live video with the input cable choice (131), the sound card's
// recording lines (134, and 143 for sound cards without both speakers and wave input),
// and the small question dialog (152) that asks whether the user sees or hears anything.
#include <memory>
#include <string>
#include <vector>

#include "wizard/wizard_controls.h"
#include "wizard/wizard_page.h"
#include "wizard/wizard_resource.h"

// The preview's capture size by the line family (1: 525 lines) and the resolution index.
struct CaptureSize {
    int width, height;
};
CaptureSize PreviewCaptureSize(int lineFamily, int resolution);

// The page after the video test: 136 when the sound comes with the video device or from
// a USB audio device, else 134 for a sound card with speakers and wave input, else 143.
// `soundPage` stands for 136 (the record setting page asks 131 when going back).
UINT PageForSound(BOOL deviceAudio, const char* audioDeviceName, DWORD deviceFlags, UINT soundPage);
UINT NextAfterVideo();

// "Can you see your video?" / "Can you hear any sound?": Yes is IDOK, No IDCANCEL.
class CCheckSignalDialog : public CDialog {
public:
    explicit CCheckSignalDialog(CWnd* parent = nullptr) : CDialog(IDD_CHECK_SIGNAL, parent) {}
    UINT m_questionId = 0;
    UINT m_hintIds[3] = {};

protected:
    BOOL OnInitDialog() override;

private:
    CWizardTextStatic m_question;
};

class CVideoTestPage : public CWizardPageDialog {
public:
    CVideoTestPage() : CWizardPageDialog(IDD_VIDEO_TEST, IDJ_VIDEO_TEST) {}
    void OnSetActive() override;
    int OnWizardBack() override { return IDD_SELECT_CAPTURE_DEVICE; }
    int OnWizardNext() override;

    BOOL OpenPreview();
    // Routes the chosen input and, when it has no signal but the other one has, takes
    // the other one; a signal either way clears "Show message box".
    void SyncCableChoice();
    afx_msg void OnComposite();
    afx_msg void OnSVideo();

protected:
    BOOL OnInitDialog() override;
    DECLARE_MESSAGE_MAP()

private:
    void ShowCable();
};

// The audio test pages; the second lists the microphone lines first.
class CAudioTestPage : public CWizardPageDialog {
public:
    CAudioTestPage() : CAudioTestPage(IDD_AUDIO_TEST, IDJ_AUDIO_TEST) {}
    void OnSetActive() override;
    int OnWizardNext() override;
    int OnWizardBack() override { return 0; }
    // The recording lines as the page lists them.
    virtual std::vector<std::string> ListLines();
    // Only the checked line is heard on the speakers.
    void MonitorCheckedLine();
    int CheckedLine() const;
    const std::vector<std::unique_ptr<CButton>>& Lines() const { return m_lines; }
    afx_msg void OnLine(UINT id);

protected:
    CAudioTestPage(UINT dialogId, UINT pictureId) : CWizardPageDialog(dialogId, pictureId) {}
    BOOL OnInitDialog() override;
    virtual int CheckBoxX() const { return 389; }
    virtual int FirstColumnX() const { return 151; }
    DECLARE_MESSAGE_MAP()

private:
    std::vector<std::unique_ptr<CButton>> m_lines;
};

class CAudioTestPage2 : public CAudioTestPage {
public:
    CAudioTestPage2() : CAudioTestPage(IDD_AUDIO_TEST2, IDJ_AUDIO_TEST2) {}
    std::vector<std::string> ListLines() override;
    int OnWizardBack() override { return IDD_VIDEO_TEST; }

protected:
    int CheckBoxX() const override { return 386; }
    int FirstColumnX() const override { return 200; }
};
