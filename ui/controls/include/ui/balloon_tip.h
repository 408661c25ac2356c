#pragma once
// CBalloonTip: the speech-bubble hint a page shows near its top edge; an
// ellipse with a pointer on its left, text inside, closed only by its owner.
#include "mfc/afxwin.h"

class CBalloonTip : public CDialog {
public:
    enum { IDD = 180 };
    static constexpr int kWidth = 280;
    static constexpr int kHeight = 140;

    explicit CBalloonTip(CWnd* parent);
    ~CBalloonTip() override;

    // Creates the balloon modeless as a child of the parent, from layout 180 of
    // the resource chain, or from the built-in one when the program has none.
    BOOL CreateTip();
    // Ends the balloon; Enter and Escape never do.
    void Close();

    CRect GetTextRect() const { return CRect(m_textLeft, m_textTop, m_textRight, m_textBottom); }
    const CString& GetText() const { return m_text; }
    // Whether the text is drawn on one line (it fits the text rectangle's width).
    BOOL TextFitsOneLine();

    static constexpr COLORREF kFillColor = 0xE0FDD5;
    static constexpr COLORREF kFrameColor = 0x356A00;

protected:
    // A program's own balloon: its layout, size, text (a string id) and face name.
    CBalloonTip(CWnd* parent, UINT templateId, int width, int height, UINT textId, const CString& face);
    // Makes the window's shape of the ellipse and the pointer; ERROR when they cannot be combined.
    virtual int CombineShape(CRgn& out);
    // Whether a balloon whose shape could not be made paints its ellipse all the same.
    virtual BOOL PaintWhenUnshaped() { return FALSE; }
    BOOL IsShaped() const { return m_shaped; }

    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    DECLARE_MESSAGE_MAP()

private:
    UINT m_templateId = IDD;
    int m_width = kWidth;
    int m_height = kHeight;
    DLGLAYOUT m_fallbackLayout = {};
    CFont m_font;
    CRgn m_ellipse;
    CRgn m_pointer;
    CRgn m_window;
    int m_textLeft = 0, m_textTop = 0, m_textRight = 0, m_textBottom = 0;
    int m_fontHeight = 16;
    CString m_fontFace;
    CString m_text;
    COLORREF m_fillColor = kFillColor;
    COLORREF m_frameColor = kFrameColor;
    COLORREF m_textColor = 0;
    UINT m_textFormat = DT_CENTER;
    BOOL m_shaped = FALSE;
};
