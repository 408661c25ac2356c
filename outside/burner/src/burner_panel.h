#pragma once
// The burner's window in the host's Burn page: titles with Add and Remove, the
// disc kind and TV standard, the drive with its disc, Burn, progress and state.
#include <string>
#include <vector>

#include "disc_kind.h"
#include "pack/component_base.h"

namespace burner {

class CBurnerComponent;

class CBurnerPanel : public pack::CComponentPanel {
public:
    explicit CBurnerPanel(CBurnerComponent& owner) : m_owner(owner) {}

    BOOL Create(DWORD style, const RECT& rect, HWND parent);
    void ShowTitles(const std::vector<std::string>& titles);
    void ShowKind(DiscKind kind, bool ntsc);
    DiscKind SelectedKind() const;
    bool SelectedNtsc() const;
    void ShowDrives(const std::vector<std::string>& names, int selected);
    int SelectedDrive() const;
    void ShowDiscState(const std::string& text);
    void ShowStatus(const std::string& text);
    void ShowProgress(int percent);
    void EnableForJob(bool running);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    afx_msg void OnAdd();
    afx_msg void OnRemove();
    afx_msg void OnBurn();
    afx_msg void OnKindChanged();
    afx_msg void OnDriveChanged();
    afx_msg void OnRefresh();
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg LRESULT OnJobPhase(WPARAM phase, LPARAM);
    afx_msg LRESULT OnJobDone(WPARAM result, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    CBurnerComponent& m_owner;
    CListBox m_titles;
    CComboBox m_kind;
    CComboBox m_standard;
    CComboBox m_drive;
};

// The top-level "Message" window shown while a recording for the disc runs;
// its button 7 (a message box's No) closes it.
class CRecordingMessage : public CDialog {
public:
    BOOL ShowMessage();
    void Close();

protected:
    void OnOK() override { Close(); }
    void OnCancel() override { Close(); }
    afx_msg void OnNo() { Close(); }
    DECLARE_MESSAGE_MAP()
};

}  // namespace burner
