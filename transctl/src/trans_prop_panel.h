#pragma once
// CTransPropPanel: the one parameter panel of the process, a skinned child window
// in which the user edits the settings of one effect object (direction, line
// counts, background colour, reverse, and the host's transition time) with a
// looping live preview. Every change goes into the effect at once; Apply keeps
// the changes, Close undoes those made since binding.
#include <atomic>
#include <vector>

#include "color_picker.h"
#include "frame_buffers.h"
#include "mfc/afxcmn.h"
#include "skin/skin_host.h"
#include "skin_widgets.h"
#include "transctl/kvedittrans.h"
#include "transitions/trans_base.h"

class CKvEditTransCtrl;

// Panel to its parent page: give the list its full size back (the panel closes).
#define WM_TRANS_PANEL_CLOSING (WM_USER + 80)
// Panel to its parent page: the page's preview frame wParam (0 or 1), an HBITMAP
// the page keeps, or 0.
#define WM_TRANS_GET_PANEL_FRAME (WM_USER + 81)
// To the panel: preview frame wParam (0 ... 14) as a new bitmap of the fitted size,
// rendered first when it is not cached yet; 0 without a bound effect or frames.
#define WM_TRANS_PANEL_PREVIEW (WM_USER + 82)

class CTransPropPanel : public CDialog {
public:
    explicit CTransPropPanel(CWnd* pParent);
    ~CTransPropPanel() override;

    // Binds the panel to an effect and a skin object (may be NULL).
    void BindEffect(CTransBase* effect, IUnknown* skin);
    CTransBase* BoundEffect() const { return m_pEffect; }
    LONG Direction() const { return m_direction; }
    int PreviewFrameIndex() const { return m_frameIndex; }
    // Draws the preview frame of the current index (the timer's work).
    void DrawPreview();
    // The cached preview frame `index` as a new bitmap of the fitted size, or NULL.
    HBITMAP CachedPreviewFrame(int index);

    static constexpr UINT_PTR kPreviewTimer = 33;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnCancel() override;
    void PostNcDestroy() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    afx_msg void OnDirection(UINT nID);
    afx_msg void OnReverse();
    afx_msg void OnTimeDec();
    afx_msg void OnTimeInc();
    afx_msg void OnSave() {}
    afx_msg LRESULT OnColorChosen(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnTimeNotify(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnPreviewRequest(WPARAM wParam, LPARAM lParam);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
    afx_msg void OnClose();
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void EnableForEffect();
    void LoadFromEffect();
    void ApplyToEffect();
    void ReadTimeRange();
    void OnTimeSlider();
    void DropPreviewCache();
    void SetSkinText(LPCWSTR element, LPCSTR text);
    void ClosePanel();
    ITransTimeHost* TimeHost() const;
    CKvEditTransCtrl* Owner() const;
    CSkinRepeatButton* DirectionButton(LONG direction);
    static BOOL PaintSliderBackground(HDC dc, CWnd* slider, const RECT& client, void* context);

    COLORREF m_color = 0;
    CTransBase* m_pEffect = nullptr;
    LONG m_direction = 0;
    BOOL m_elementsBound = FALSE;
    ISkinHost* m_pSkin = nullptr;
    // The parent page's preview frames, as pixel rows of the frame size.
    std::vector<BYTE> m_previewFirst;
    std::vector<BYTE> m_previewSecond;
    TransFrameSet m_frames;
    BOOL m_haveFrames = FALSE;
    CImageList m_previewCache;
    CSize m_previewSize;
    int m_frameIndex = 0;
    LONG m_saved[5] = {};
    CSkinSlider m_timeSlider;
    CSpinButtonCtrl m_horzSpin;
    CSpinButtonCtrl m_vertSpin;
    CSkinRepeatButton m_buttons[14];
    CStatic m_preview;
    CColorPicker m_colorButton;
    int m_invert = 0;
};

// The process's one panel, NULL when there is none.
extern CTransPropPanel* g_pTransPropPanel;

// Closes the panel (without restoring values) when it shows an effect of `owner`.
// Safe from any thread: a control that never showed the panel sends nothing.
void CloseTransPropPanelOf(CKvEditTransCtrl* owner);
