#pragma once
// The advanced mode's main window: a borderless, skinned 950 x 680 page container
// with the page buttons, the Project and Help menus, the file list and the pages:
// 0 the capture page (key 130), 1 the editor and 2 the burner component.
#include "capture_page.h"
#include "component_host.h"
#include "mfc/afxcmn.h"
#include "ui/flat_scroll_wrapper.h"
#include "ui/page_container_dialog.h"
#include "ui/skin_button.h"
#include "ui/system_helpers.h"

class CMainDialog : public CPageContainerDialog, public CComponentHostOwner {
public:
    enum { IDD = 102, kCapturePageKey = 130, kPlaceholder = 1004 };
    enum { kTimerStartup = 434, kSystemAbout = 16 };

    explicit CMainDialog(CWnd* pParent = nullptr);
    ~CMainDialog() override;

    // Pages.
    afx_msg void OnCapture();
    afx_msg void OnEdit();
    afx_msg void OnBurn();
    BOOL LeavePage();
    void ShowSavedPage();
    void ShowCapturePage();
    void UpdatePageButtons();
    int CurrentPage() const { return m_page; }

    // Components.
    void CreateEditor();
    void CreateBurner();
    IPackComponent* Editor() const { return m_editor; }
    IPackComponent* Burner() const { return m_burner; }
    BOOL IsFileBusy(const char* path);
    void SendBurnerStop();
    int LpcmAudio() const { return m_lpcmAudio; }
    BOOL CanExit();

    // Help menu and the converter.
    afx_msg void OnHelp();
    afx_msg void OnOnlineSupport();
    afx_msg void OnAbout();
    afx_msg void OnCheckComputerSpec();
    afx_msg void OnIpod();
    afx_msg void OnPsp();
    CString WriteFileListTemp();

    // The project.
    void InitProjectPath();
    void LoadDefaults();
    BOOL IsOutputOnNtfs();
    BOOL LoadProjectPart(const CString& path, int part);
    BOOL LoadProject(const CString& path);
    BOOL SaveProjectFile();
    afx_msg BOOL OnNewProject();
    afx_msg BOOL OnOpenProject();
    afx_msg BOOL OnSaveProject();
    const CString& ProjectPath() const { return m_projectPath; }

    // The file list.
    BOOL IsInList(const char* path);
    void AddFileRecord(const MediaFileInfo* info);
    BOOL RemoveFileRecord(const char* path);
    BOOL DeleteSelectedFiles();
    void ClearFileList();
    BOOL MakeMpegThumbnail(const char* path, HBITMAP* out, int width, int height);
    BOOL MakeStillThumbnail(const char* path, HBITMAP* out, int width, int height);
    CListCtrl& FileList() { return m_fileList; }
    CImageList& Thumbnails() { return m_thumbnails; }

    // Container hooks.
    void OnCloseOwner() override;
    BOOL OnAddMediaFile(LPCSTR path, MediaFileInfo* info) override;
    BOOL OnAddMediaPath(LPCSTR path) override;
    void OnEnableControls(BOOL enable) override;

    // What the components' host callback asks of the window.
    void DeleteListFile(const char* path) override;
    void SendOutputSet(const char* type, const char* subtype) override;
    void SetLpcmAudio(int lpcm) override { m_lpcmAudio = lpcm; }
    HWND OwnerWindow() override { return GetSafeHwnd(); }

protected:
    // Creates the editor or the burner component with its host and window.
    virtual IPackComponent* NewComponent(int kind);
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    DROPEFFECT GetDropEffect(CPoint point) override;
    void OnDropFiles(HGLOBAL hFileList) override;

    afx_msg void OnPaint();
    afx_msg HCURSOR OnQueryDragIcon() { return m_icon; }
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnClose() { OnExitButton(); }
    afx_msg void OnStartupTimer(UINT_PTR id);
    afx_msg void OnSysCommand(UINT id, LPARAM lParam);
    afx_msg void OnProjectButton();
    afx_msg void OnExitButton();
    afx_msg void OnHelpButton();
    afx_msg void OnMinimizeButton();
    afx_msg void OnAddButton();
    afx_msg void OnDeleteButton();
    afx_msg void OnFileListKeyDown(NMHDR* header, LRESULT* result);
    afx_msg void OnFileListDoubleClick(NMHDR* header, LRESULT* result);
    afx_msg void OnFileListBeginDrag(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    void InitMainDialog();
    void CreateThumbnailList();
    // Moves the item's file to the trash, then drops item and record; FALSE keeps all three.
    BOOL RemoveListItem(int item);
    // Where the project dialogs open: the project's folder, else the output folder.
    CString ProjectDialogFolder() const;
    void CreateCodecLists();
    void DestroyCodecLists();
    void ReleaseComponents();
    // The active component: the editor on page 1, the burner on page 2, else NULL.
    IPackComponent* PageComponent() const;
    void StartConverter(bool ipod);

    CSkinButton m_btnPsp, m_btnIpod, m_btnDelete, m_btnAdd, m_btnProject, m_btnMinimize, m_btnHelp, m_btnExit,
        m_btnEdit, m_btnCapture, m_btnBurn;
    CListCtrl m_fileList;
    CFlatScrollWrapper m_flatScroll;
    int m_lpcmAudio = 0;
    IPackComponent* m_burner = nullptr;
    CRecordPage m_recordPage;
    IPackComponent* m_editor = nullptr;
    CImageList m_thumbnails;
    CString m_projectPath;
    CBitmap m_background;
    CStringArray* m_dragFiles = nullptr;
    int m_page = -1;
    HICON m_icon = nullptr;
    CDisplayAwakeKeeper m_displayAwake;
    // The list file last handed to the converter (removed when the next is written).
    CString m_listFile;
};
