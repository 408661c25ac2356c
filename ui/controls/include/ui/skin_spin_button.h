#pragma once
// CSkinSpinButton: an up-down control drawn from a strip of four cells
// (normal, upper arrow pressed, lower arrow pressed, disabled).
#include "mfc/afxcmn.h"
#include "mfc/afxwin.h"

class CSkinSpinButton : public CSpinButtonCtrl {
public:
    // Loads the strip from the current resource handle; a strip that does not
    // load leaves the control unpainted.
    explicit CSkinSpinButton(UINT bitmapId);
    ~CSkinSpinButton() override;

    int GetLook() const { return m_look; }
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    void PreSubclassWindow() override;
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnEnable(BOOL enable);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    void ShowLook(int look);
    void PaintLook(HDC dc);

    UINT m_bitmapId;
    CBitmap m_strip;
    BOOL m_disabled = FALSE;
    int m_look = 0;
    CBitmap m_cells[4];
    BOOL m_pressed = FALSE;
    BOOL m_needsCut = TRUE;
};
