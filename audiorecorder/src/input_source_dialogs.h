#pragma once
// The analog input choice of a video device: TV, Composite or S-Video with a tuner,
// Composite or S-Video without one. A radio button routes the crossbar at once.
#include "mfc/afxwin.h"

class CInputSourceDialog : public CDialog {
public:
    explicit CInputSourceDialog(CWnd* parent = nullptr) : CDialog(149, parent) {}
    int source = 1;  // 0 TV, 1 Composite, 2 S-Video

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    afx_msg void OnTv();
    afx_msg void OnComposite();
    afx_msg void OnSVideo();
    afx_msg void OnDeviceProperties();
    afx_msg void OnTunerProperties();
    DECLARE_MESSAGE_MAP()

private:
    void Route(int physicalType, int value);
};

class CInputSourceNoTunerDialog : public CDialog {
public:
    explicit CInputSourceNoTunerDialog(CWnd* parent = nullptr) : CDialog(342, parent) {}
    int source = 0;  // 0 Composite, 1 S-Video

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    afx_msg void OnComposite();
    afx_msg void OnSVideo();
    afx_msg void OnDeviceProperties();
    DECLARE_MESSAGE_MAP()

private:
    void Route(int physicalType, int value);
};
