#pragma once
// CLinkLabel: a static label with its own font and colours that can flash its
// text or background and opens a web link when clicked.
#include "mfc/afxwin.h"

class CLinkLabel : public CStatic {
public:
    CLinkLabel();
    ~CLinkLabel() override;

    CLinkLabel& SetText(const CString& text);
    CLinkLabel& SetTextColor(COLORREF color);
    CLinkLabel& SetBkColor(COLORREF color);
    CLinkLabel& SetFontBold(BOOL bold);
    CLinkLabel& SetFontItalic(BOOL italic);
    CLinkLabel& SetFontUnderline(BOOL underline);
    CLinkLabel& SetFontSize(int size);
    CLinkLabel& SetFontName(const CString& face);
    CLinkLabel& SetSunken(BOOL sunken);
    CLinkLabel& SetBorder(BOOL border);
    CLinkLabel& FlashText(BOOL flash);
    CLinkLabel& FlashBackground(BOOL flash);
    CLinkLabel& SetLink(BOOL link);
    CLinkLabel& SetLinkCursor(HCURSOR cursor);
    void SetLinkUrl(const CString& url) { m_linkUrl = url; }

    const LOGFONT& GetLogFont() const { return m_logFont; }
    // What a click opens: the link target, or the window text when there is
    // none, and only when it is a web or mail address; empty otherwise.
    CString GetLinkToOpen() const;
    static BOOL IsOpenableUrl(LPCSTR text);

protected:
    afx_msg HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT hitTest, UINT message);
    DECLARE_MESSAGE_MAP()

private:
    void RebuildFont();
    void StopFlash();

    COLORREF m_textColor;
    CBrush m_background;
    CBrush m_flashBrush;
    LOGFONT m_logFont{};
    CFont m_font;
    CString m_savedText;
    BOOL m_flashPhase = FALSE;
    BOOL m_flashing = FALSE;
    BOOL m_link = TRUE;
    int m_flashMode = 0;  // 0 none, 1 text, 2 background
    HCURSOR m_linkCursor = nullptr;
    CString m_linkUrl;
};
