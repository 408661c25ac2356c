#pragma once
// CTextStatic: a label that draws its text over the dialog background it
// captured at its first paint.
#include "mfc/afxwin.h"

class CTextStatic : public CStatic {
public:
    CTextStatic() = default;

    // Stores the style without repainting; the text is cut to 255 characters.
    void SetTextStyle(LPCSTR text, int height, COLORREF color, UINT format, int weight);
    // Replaces the text and repaints.
    void SetText(LPCSTR text);
    void SetBackgroundBrush(HBRUSH brush) { m_parentBrush = brush; }
    LPCSTR GetText() const { return m_text; }

protected:
    // The face the text is drawn in: the skin's (string 64).
    virtual CString TextFaceName() const;
    void PreSubclassWindow() override;
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

    BYTE m_fontQuality = DEFAULT_QUALITY;
    // Added to the drawing format.
    UINT m_forcedFormat = DT_VCENTER | DT_SINGLELINE;

private:
    void StoreText(LPCSTR text);

    int m_weight = 700;
    int m_height = 10;
    COLORREF m_color = RGB(0, 0, 0);
    UINT m_format = DT_CENTER;
    char m_text[256] = {};
    HBRUSH m_parentBrush = nullptr;
    BOOL m_captured = FALSE;
    CBitmap m_background;
};
