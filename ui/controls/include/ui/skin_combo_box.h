#pragma once
// CSkinComboBox: a drop-down list drawn over the dialog background with a
// framed text area and an arrow cut from a three-cell strip (normal, pressed,
// disabled).
#include "mfc/afxwin.h"

class CSkinComboBox : public CComboBox {
public:
    // Loads the arrow strip from the current resource handle; a strip that does
    // not load leaves the arrow undrawn.
    explicit CSkinComboBox(UINT arrowBitmapId);
    ~CSkinComboBox() override;

    void SetFrameColor(COLORREF color) { m_frameColor = color; }
    void SetBackgroundBrush(HBRUSH brush) { m_parentBrush = brush; }
    void SetTextColor(COLORREF color) { m_textColor = color; }
    int GetLook() const { return m_look; }
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // The arrow cell's width, and the cell height the arrow is centred on.
    static constexpr int kArrowWidth = 16;
    static constexpr int kCellHeight = 27;

protected:
    void PreSubclassWindow() override;
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnEnable(BOOL enable);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnKillFocusReflect();
    DECLARE_MESSAGE_MAP()

private:
    void ShowLook(int look);
    void Draw(HDC dc);

    HBRUSH m_parentBrush = nullptr;
    COLORREF m_textColor = RGB(0, 0, 0);
    char m_caption[256] = {};
    HFONT m_parentFont = nullptr;  // the dialog's, never deleted here
    BOOL m_disabled = FALSE;
    int m_look = 0;
    UINT m_arrowId;
    CBitmap m_arrowStrip;
    int m_clientWidth = 0;
    CBitmap m_cells[3];
    CBitmap m_background;
    BOOL m_pressed = FALSE;
    BOOL m_needsCut = TRUE;
    COLORREF m_frameColor;
};
