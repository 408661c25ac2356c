#pragma once
// CSkinButton: an owner-drawn push button whose looks are cells of one bitmap
// strip (normal, shape, highlighted, pressed, last) and whose window shape is
// cut out of the shape cell by a key colour.
#include "mfc/afxwin.h"

class CSkinButton : public CButton {
public:
    CSkinButton();
    ~CSkinButton() override;

    // Cuts the strip found through the resource chain (or in `module`) into its
    // five cells and shapes the window from cell 1. FALSE when it does not load.
    BOOL LoadBitmaps(UINT bitmapId, int cellWidth, int cellHeight, BOOL firstCellOnly);
    BOOL LoadBitmapsFromModule(HINSTANCE module, UINT bitmapId, int cellWidth, int cellHeight, BOOL firstCellOnly);

    // The region of the pixels of `bitmap` outside [key, key + tolerance] per
    // channel; NULL when the bitmap cannot be read.
    static HRGN CreateRegionFromBitmap(HBITMAP bitmap, COLORREF key, COLORREF tolerance);

    void SetToolTipText(CString* text, BOOL activate = TRUE);
    void SetToolTipTextId(UINT stringId, BOOL activate = TRUE);

    // look 0 normal, 1 highlighted, 2 pressed, 3 last.
    void SetState(int look);
    void Refresh();
    // look 0..3 as SetState, 4 the shape cell.
    void SetDisabledCell(int look) { m_disabledLook = look; }
    void SetKeyColor(COLORREF key) { m_keyColor = key; }
    void SetCellSize(int width, int height) { m_cellWidth = width, m_cellHeight = height; }
    void SetShowCaption(BOOL show) { m_showCaption = show ? 1 : 0; }
    void SetCaptionColor(COLORREF c) {
        m_captionColor[0] = m_captionColor[1] = m_captionColor[2] = m_captionColor[3] = c;
    }
    void SetHoverCaptionColor(COLORREF c) { m_captionColor[1] = c; }
    void SetPressedCaptionColor(COLORREF c) { m_captionColor[2] = c; }
    void SetDisabledCaptionColor(COLORREF c) { m_captionColor[3] = c; }
    void SetCaptionFont(LPCSTR face, int height, int weight);
    void SetBitmapOrigin(int x, int y);
    BOOL IsLoaded() const { return m_loaded != 0; }
    // The character height the caption was last drawn with.
    int GetDrawnCaptionHeight() const { return m_drawnCaptionHeight; }
    // The smallest character height a caption is shrunk to when it does not fit its cell.
    static constexpr int kMinCaptionHeight = 9;
    BOOL HasCaptionFont() const { return m_captionFont.m_hObject != nullptr; }
    BOOL IsHovering() const { return m_hover != 0; }
    BOOL IsPressed() const { return m_pressed != 0; }

    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    void PreSubclassWindow() override;
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT hitTest, UINT message);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    DECLARE_MESSAGE_MAP()

private:
    BOOL CutStrip(HBITMAP strip, int cellWidth, int cellHeight, BOOL firstCellOnly);
    void EnsureToolTip();
    void DrawCaption(HDC dc, COLORREF color);
    void DeleteCells();

    HCURSOR m_handCursor = nullptr;
    CToolTipCtrl m_toolTip;
    CFont m_captionFont;
    CString m_captionFace;  // what m_captionFont was made from, to make a smaller one
    int m_captionHeight = 0;
    int m_captionWeight = 0;
    int m_drawnCaptionHeight = 0;
    CBitmap m_cells[5];
    BYTE m_showCaption = 0;
    BYTE m_loaded = 0;
    BYTE m_pressed = 0;
    BYTE m_hover = 0;
    int m_originX = 0;
    int m_originY = 0;
    int m_cellWidth = 0;
    int m_cellHeight = 0;
    int m_disabledLook = 3;
    int m_latchedLook = 0;
    COLORREF m_keyColor = RGB(255, 0, 0);
    // Caption colours of cells 0, 2, 3 and 4.
    COLORREF m_captionColor[4] = {RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255)};
};
