#pragma once
// The capture device pages: how the tape player is connected (139), the picture of that
// connection (338, whose Next detects the devices), no capture device (141) and the
// choice of the video and audio device (129).
#include <string>
#include <vector>

#include "wizard/wizard_controls.h"
#include "wizard/wizard_page.h"
#include "wizard/wizard_resource.h"

// The picture of page 338 for the choices (source 0 VCR / 1 camcorder, bus 0 USB 2.0 /
// 1 PCI, connector 0 composite / 1 S-Video); *fromExtra tells whether it is a picture of
// the extra library, which only USB connections take when that library is loaded.
UINT ConnectionPicture(int source, int bus, int connector, BOOL extraLoaded, BOOL* fromExtra);
// "USB 2.0   +   S-Video   +   Camcorder".
CString ConnectionSummary(int source, int bus, int connector);

// The wizard's guess of the devices that belong to the capture hardware, from the listed
// names: the audio device starts as the default one, the video device as the first one.
struct CaptureDeviceGuess {
    std::string video;
    std::string audio;
};
CaptureDeviceGuess GuessCaptureDevices(const std::vector<std::string>& videoNames,
                                       const std::vector<std::string>& audioNames, const std::string& defaultAudio,
                                       BOOL usbBus);
// Counts the analog capture devices and guesses the devices into g_videoDeviceName and
// g_audioDeviceName; the page to show next (141 none, 129 some).
UINT DetectCaptureDevices();

// The names a capture engine list call gives.
std::vector<std::string> ListedVideoDevices();
std::vector<std::string> ListedAudioDevices();

class CSelectVideoDevicePage : public CWizardPageDialog {
public:
    CSelectVideoDevicePage();
    void OnSetActive() override;
    int OnWizardNext() override;

    // Disables the chosen button of each pair (it shows its pressed picture).
    void UpdateChoiceButtons();
    afx_msg void OnVcr();
    afx_msg void OnCamcorder();
    afx_msg void OnUsb();
    afx_msg void OnPci();
    afx_msg void OnComposite();
    afx_msg void OnSVideo();

protected:
    BOOL OnInitDialog() override;
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    DECLARE_MESSAGE_MAP()

private:
    void Choose(int& choice, int value, int firstLabel, int secondLabel);

    CWizardSkinButton m_buttons[6];
};

class CConnectDevicePage : public CWizardPageDialog {
public:
    CConnectDevicePage() : CWizardPageDialog(IDD_CONNECT_DEVICE, IDJ_CONNECT_DEVICE) {}
    void OnSetActive() override;
    int OnWizardBack() override;
    int OnWizardNext() override;
    BOOL HasConnectionPicture() const { return m_connection.m_hObject != nullptr; }

protected:
    BOOL OnInitDialog() override;
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    DECLARE_MESSAGE_MAP()

private:
    CBitmap m_connection;
};

class CNoCaptureDevicePage : public CWizardPageDialog {
public:
    CNoCaptureDevicePage();
    void OnSetActive() override;

protected:
    BOOL OnInitDialog() override;
};

class CSelectCaptureDevicePage : public CWizardPageDialog {
public:
    CSelectCaptureDevicePage() : CWizardPageDialog(IDD_SELECT_CAPTURE_DEVICE, IDJ_NO_CAPTURE_DEVICE) {}
    void OnSetActive() override;
    int OnWizardNext() override;
    int OnWizardBack() override { return IDD_CONNECT_DEVICE; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

private:
    CComboBox m_videoList;
    CComboBox m_audioList;
};
