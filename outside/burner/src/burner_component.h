/*
 * Declares the COM object that joins the burner's window, the host's text commands and the burn
 * job. CBurnerPanel turns clicks, its timer and the job's window messages into calls here, while
 * SendCommand brings in the host's text. Both routes share the title list, disc kind, TV standard
 * and drive number. A recording session adds its own folder and file until the capture ends.
 */
#pragma once
// The burner stand-in: the IPackComponent object with its titles, the disc kind,
// the drive of the disc library, the text commands, and the job that burns.
#include <memory>
#include <string>
#include <vector>

#include "burn_job.h"
#include "burner_panel.h"
#include "discburn/kvVideoDVD.h"
#include "pack/component_base.h"

namespace burner {

class CBurnerComponent final : public pack::CPackComponentBase {
public:
    CBurnerComponent();
    ~CBurnerComponent() override;

    STDMETHODIMP Create(DWORD style, RECT* rect, HWND parent) override;
    STDMETHODIMP Destroy() override;
    STDMETHODIMP_(int) IsBusy(int) override { return m_job.Running() ? 1 : 0; }
    STDMETHODIMP LoadProject(IPackProfile* profile) override;
    STDMETHODIMP SaveProject(IPackProfile* profile) override;
    STDMETHODIMP_(int) SendCommand(const char* target, const char* command) override;
    STDMETHODIMP DropFiles(HDROP drop) override;

    // The window's actions.
    void AddTitles(const std::vector<std::string>& paths);
    // The panel passes its list box selection unchanged, so index is -1 when no title is selected.
    void RemoveTitle(int index);
    void SetKind(DiscKind kind, bool ntsc);
    void ChooseDrive(int index);
    void ListDrives() { ShowDrives(); }
    void RefreshDisc();
    void BurnTitles();
    void OnJobPhase(JobPhase phase);
    void JobDone(JobResult result);
    void PollProgress();

protected:
    pack::CComponentPanel& Panel() override { return m_panel; }

private:
    int CheckDrive(char letter);
    int DiscLock(const std::vector<pack::CommandPair>& pairs);
    int ShowOption(const std::vector<pack::CommandPair>& pairs);
    int EndCapture(bool ok);
    int OutputSet(const std::vector<pack::CommandPair>& pairs);
    bool IsFileBusy(const std::string& path) const;
    void Reset();
    bool StartJob(BurnRequest request);
    std::string WorkRoot();
    int DriveCount();
    void ShowDrives();

    // Stays above m_job, whose initializer takes it. Members are destroyed in reverse order, so
    // the job goes before the library.
    CKVVideoDVD m_library;
    bool m_libraryReady = false;
    BurnJob m_job{m_library};
    std::vector<std::string> m_titles;
    DiscKind m_kind = DiscKind::Dvd;
    bool m_ntsc = true;
    int m_drive = 0;
    // A record-and-burn session: "show option" accepted, then "burning file", then "EndCapture".
    bool m_sessionOpen = false;
    std::string m_sessionFolder;
    std::string m_recording;
    CBurnerPanel m_panel;
    CRecordingMessage m_message;
};

HRESULT CreateBurnerComponent(REFIID riid, void** ppv);

}  // namespace burner
