#pragma once
// CKvEditTransPropPage: the control's property page, the effect browser. A
// skinned list shows the effects of one group with rendered icons, hovering a
// row animates it, dragging a row hands out a reference to the control class with
// the effect index, and the parameter panel of the edited control's current
// effect is docked at the bottom. Icons and animations are rendered by two
// workers, each with a control of its own; they hand their pictures to the page
// as posted messages, so the page's thread never waits on them for long.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "mfc/afxctl.h"
#include "skin/skin_host.h"
#include "skin_widgets.h"
#include "worker_thread.h"

// Worker to page messages; wParam carries the generation (high 32 bits) and the
// row or frame number, lParam the picture, which the page frees.
#define WM_TRANS_PREVIEW_FRAME (WM_USER + 5)
#define WM_TRANS_ICON_READY (WM_USER + 6)
// Worker to page: it could not create its control (wParam the HRESULT).
#define WM_TRANS_WORKER_FAILED (WM_USER + 7)

// The group key of effect index 0 ... 83 on the page, -1 outside.
int TransPageGroupKey(int index);
// The text a dragged row hands over: "{class id};index=n".
CString TransDragText(int effectIndex);

// The two source pictures a worker renders from, copied for its own use.
struct TransSourceFrames {
    LONG width = 0;
    LONG height = 0;
    std::vector<BYTE> first;
    std::vector<BYTE> second;
};

class CKvEditTransPropPage : public COlePropertyPage {
    DECLARE_DYNCREATE(CKvEditTransPropPage)
    DECLARE_OLECREATE_EX(CKvEditTransPropPage)

public:
    CKvEditTransPropPage();
    ~CKvEditTransPropPage() override;

    // What tests and the panel look at.
    CListCtrl& List() { return m_list; }
    int CurrentGroup() const { return m_currentGroup; }
    int ViewMode() const { return m_viewMode; }
    HWND DockedPanel() const { return m_panelWindow; }
    int AppliedSkinVersion() const { return m_skinVersion; }
    int HoveredRow() const { return m_hoveredRow; }
    int AnimatedRow() const { return m_animatedRow; }
    int FramesReady() const { return m_framesReady; }
    CImageList* ListImages() const { return m_listImages.get(); }
    BOOL IconWorkerRunning() const { return m_iconWorker.Running(); }
    BOOL PreviewWorkerRunning() const { return m_previewWorker.Running(); }
    void SelectGroup(int key);
    // Sets the hovered row as the mouse over the list does (-1 for none).
    void HoverRow(int row);

    static constexpr UINT_PTR kAnimationTimer = 34;
    static constexpr UINT_PTR kPanelTimer = 35;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnObjectsChanged() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnGroupButton(UINT nID);
    afx_msg void OnViewButton(UINT nID);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnPaint();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnMove(int x, int y);
    afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnDestroy();
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    afx_msg void OnBeginDrag(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnListClick(NMHDR*, LRESULT* pResult) { *pResult = 0; }
    afx_msg LRESULT OnIconReady(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnPreviewFrame(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnWorkerFailed(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnPanelClosing(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnGetPanelFrame(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void ApplySkin();
    void OpenPanel();
    void RestoreListLayout(BOOL closePanel);
    void ArrangeIconGrid();
    void SetListView(UINT buttonId);
    void StartIconThread();
    void StopIconThread();
    void StartPreviewThread();
    void StopPreviewThread();
    void PublishHover();
    void DropWorkerMessages();
    BOOL CopySourceFrames(TransSourceFrames* out) const;
    ISkinHost* SkinHost();

    // Buttons: the five groups, then the three views.
    CSkinRepeatButton m_buttons[8];
    CListCtrl m_list;
    LONG m_cellWidth = 48;
    LONG m_cellHeight = 56;
    int m_viewMode = 0;
    std::unique_ptr<CImageList> m_listImages;
    ISkinHost* m_pSkinHost = nullptr;
    int m_skinVersion = 0;
    int m_currentGroup = 0;
    HWND m_panelWindow = nullptr;
    int m_hoveredRow = -1;
    int m_animatedRow = -1;
    int m_framesReady = 0;
    HBITMAP m_sourceFrames[2] = {};
    std::unique_ptr<CImageList> m_frameImages;
    HBITMAP m_panelFrames[2] = {};
    BOOL m_measureList = TRUE;
    CRect m_listRect;

    // The workers and what they read: the hover token (the preview generation in
    // the high 32 bits and the effect index, or -1 for no row) is the only field
    // they share with this thread.
    TransWorkerThread m_iconWorker;
    TransWorkerThread m_previewWorker;
    uint32_t m_iconGeneration = 0;
    uint32_t m_previewGeneration = 0;
    int m_previewRow = -1;
    std::shared_ptr<std::atomic<int64_t>> m_hoverToken;
    BOOL m_previewFailed = FALSE;
};
