#pragma once
// A button that shows a colour as a sunken swatch and, when clicked, opens a
// popup with a 40-colour grid, an "Automatic" entry and a "More Colors..." entry.
// The outcome reaches the picker's parent as the WM_COLOR_ messages below
// (wParam the colour, lParam the picker's control id).
#include "mfc/afxwin.h"

#define WM_COLOR_CHANGED 2025
#define WM_COLOR_DROPDOWN 2026
#define WM_COLOR_CLOSEUP 2027
#define WM_COLOR_CHOSEN 2028
#define WM_COLOR_CANCELLED 2029

class CColorPickerPopup;

class CColorPicker : public CButton {
    DECLARE_DYNCREATE(CColorPicker)
public:
    CColorPicker();

    COLORREF GetColor() const { return m_color; }
    void SetColor(COLORREF color);
    BOOL IsActive() const { return m_active; }
    // The open popup, or NULL.
    CColorPickerPopup* GetPopup() const { return m_popup; }

    CString m_defaultText = "Automatic";
    CString m_customText = "More Colors...";

protected:
    void PreSubclassWindow() override;
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnClicked();
    afx_msg LRESULT OnColorChosen(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnColorCancelled(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnColorChanged(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void MakeOwnerDrawnAndSize();
    void TellParent(UINT message, COLORREF color);

    BOOL m_active = FALSE;
    COLORREF m_color;
    COLORREF m_textColor;
    CColorPickerPopup* m_popup = nullptr;
    friend class CColorPickerPopup;
};

// Exchanges a colour with a picker: read when saving, shown otherwise.
void DDX_ColorPicker(CDataExchange* pDX, int nIDC, COLORREF& crColour);

class CColorPickerPopup : public CWnd {
public:
    // Opens the popup with its top-left corner at `point` (screen coordinates).
    CColorPickerPopup(CPoint point, COLORREF color, CColorPicker* picker, LPCSTR defaultText, LPCSTR customText);

    // Entries: 0 ... 39 the palette, kCustomEntry, kDefaultEntry, kNoEntry.
    static constexpr int kColorCount = 40;
    static constexpr int kNoEntry = -1;
    static constexpr int kCustomEntry = -2;
    static constexpr int kDefaultEntry = -3;

    int HighlightedEntry() const { return m_highlighted; }
    int ChosenEntry() const { return m_chosen; }
    // The rectangle of an entry in client coordinates.
    CRect EntryRect(int entry) const;
    static COLORREF PaletteColor(int index);
    static LPCSTR PaletteName(int index);

protected:
    void PostNcDestroy() override { delete this; }

    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    DECLARE_MESSAGE_MAP()

private:
    void Layout(CPoint point);
    int HitTest(CPoint point) const;
    void Highlight(int entry);
    void End(UINT message);
    void DrawEntry(CDC* dc, int entry);

    int m_columns = 8;
    int m_rows = 5;
    int m_boxSize = 18;
    int m_margin;
    int m_highlighted = kNoEntry;
    int m_chosen = kNoEntry;
    CString m_defaultText;
    CString m_customText;
    CRect m_customRect;
    CRect m_defaultRect;
    CRect m_windowRect;
    CFont m_font;
    COLORREF m_initialColor;
    COLORREF m_currentColor;
    CToolTipCtrl m_toolTip;
    CColorPicker* m_picker;
    BOOL m_ending = FALSE;
};
