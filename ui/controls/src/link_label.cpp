// CLinkLabel: a static label with its own font and colours that can flash and open a link.
#include "ui/link_label.h"

#include "ui/program_files.h"

#include <cstring>
#include <strings.h>

// Gives a static control its own colours, font, flashing and clickable address. The setters return
// the label so that calls can be chained; those for the font edit one stored LOGFONT and rebuild
// the GDI font from it. Painting stays with the static control, which asks CtlColor for font,
// colours and brush. One timer drives both kinds of flashing, and m_flashMode tells OnTimer and
// CtlColor which is meant: 1 for text, 2 for background. A click opens an address only after
// IsOpenableUrl has accepted it. Setters that change the window itself need it to exist already.
BEGIN_MESSAGE_MAP(CLinkLabel, CStatic)
ON_WM_CTLCOLOR_REFLECT()
ON_WM_TIMER()
ON_WM_LBUTTONDOWN()
ON_WM_SETCURSOR()
END_MESSAGE_MAP()

namespace {
constexpr UINT_PTR kFlashTimer = 1;
// One phase lasts half a second, so a full blink takes a second.
constexpr UINT kFlashMs = 500;
}  // namespace

CLinkLabel::CLinkLabel() : m_textColor(::GetSysColor(COLOR_WINDOWTEXT)) {
    m_background.CreateSolidBrush(::GetSysColor(COLOR_BTNFACE));
    // Both brushes start with the same colour and SetBkColor replaces just the other one, so a
    // background flash becomes visible once a different colour is set.
    m_flashBrush.CreateSolidBrush(::GetSysColor(COLOR_BTNFACE));
    ::GetObject(::GetStockObject(DEFAULT_GUI_FONT), sizeof m_logFont, &m_logFont);
    m_font.CreateFontIndirect(&m_logFont);
}

CLinkLabel::~CLinkLabel() = default;

// A GDI font cannot be altered, so it is made anew from m_logFont. That structure keeps the
// attributes set earlier: making the text bold does not lose its italics or size.
void CLinkLabel::RebuildFont() {
    m_font.DeleteObject();
    m_font.CreateFontIndirect(&m_logFont);
    if (m_hWnd) RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

CLinkLabel& CLinkLabel::SetText(const CString& text) {
    if (m_hWnd) SetWindowText(text);
    return *this;
}

CLinkLabel& CLinkLabel::SetTextColor(COLORREF color) {
    m_textColor = color;
    if (m_hWnd) RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    return *this;
}

// No redraw is requested here, unlike in SetTextColor; the new brush shows at the next paint.
CLinkLabel& CLinkLabel::SetBkColor(COLORREF color) {
    m_background.DeleteObject();
    m_background.CreateSolidBrush(color);
    return *this;
}

CLinkLabel& CLinkLabel::SetFontBold(BOOL bold) {
    m_logFont.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    RebuildFont();
    return *this;
}

CLinkLabel& CLinkLabel::SetFontItalic(BOOL italic) {
    m_logFont.lfItalic = italic ? 1 : 0;
    RebuildFont();
    return *this;
}

CLinkLabel& CLinkLabel::SetFontUnderline(BOOL underline) {
    m_logFont.lfUnderline = underline ? 1 : 0;
    RebuildFont();
    return *this;
}

CLinkLabel& CLinkLabel::SetFontSize(int size) {
    // A negative height asks for the character height without internal leading: size 14 becomes
    // -14.
    m_logFont.lfHeight = -size;
    RebuildFont();
    return *this;
}

CLinkLabel& CLinkLabel::SetFontName(const CString& face) {
    // strncpy writes no terminator when the name fills the space, hence the explicit one below; a
    // longer face name is cut.
    std::strncpy(m_logFont.lfFaceName, face, sizeof m_logFont.lfFaceName - 1);
    m_logFont.lfFaceName[sizeof m_logFont.lfFaceName - 1] = '\0';
    RebuildFont();
    return *this;
}

CLinkLabel& CLinkLabel::SetSunken(BOOL sunken) {
    if (m_hWnd) ModifyStyleEx(sunken ? 0 : WS_EX_STATICEDGE, sunken ? WS_EX_STATICEDGE : 0, SWP_DRAWFRAME);
    return *this;
}

CLinkLabel& CLinkLabel::SetBorder(BOOL border) {
    if (m_hWnd) ModifyStyle(border ? 0 : WS_BORDER, border ? WS_BORDER : 0, SWP_DRAWFRAME);
    return *this;
}

void CLinkLabel::StopFlash() {
    if (!m_flashing) return;
    // Flashing text may be stopped during its blank half, so the saved text is put back.
    if (m_flashMode == 1 && m_hWnd) SetWindowText(m_savedText);
    if (m_hWnd) KillTimer(kFlashTimer);
}

CLinkLabel& CLinkLabel::FlashText(BOOL flash) {
    // Must come before the text is read: if a text flash is running in its blank phase, the empty
    // string would otherwise be saved as the label's text.
    StopFlash();
    if (flash) {
        if (m_hWnd) GetWindowText(m_savedText);
        m_flashPhase = FALSE;
        if (m_hWnd) SetTimer(kFlashTimer, kFlashMs);
        m_flashMode = 1;
        m_flashing = TRUE;
    }
    return *this;
}

CLinkLabel& CLinkLabel::FlashBackground(BOOL flash) {
    StopFlash();
    if (flash) {
        m_flashPhase = FALSE;
        if (m_hWnd) SetTimer(kFlashTimer, kFlashMs);
        m_flashMode = 2;
        m_flashing = TRUE;
    }
    return *this;
}

CLinkLabel& CLinkLabel::SetLink(BOOL link) {
    m_link = link;
    // Without SS_NOTIFY a static control lets mouse clicks fall through to its parent, and
    // OnLButtonDown would not be reached.
    if (m_hWnd) ModifyStyle(link ? 0 : SS_NOTIFY, link ? SS_NOTIFY : 0);
    return *this;
}

CLinkLabel& CLinkLabel::SetLinkCursor(HCURSOR cursor) {
    m_linkCursor = cursor;
    return *this;
}

// Returning null leaves the colours to the default handling. The returned brush still belongs to
// the label and must outlive the paint.
HBRUSH CLinkLabel::CtlColor(CDC* pDC, UINT nCtlColor) {
    if (nCtlColor != CTLCOLOR_STATIC || !pDC) return nullptr;
    pDC->SelectObject(&m_font);
    pDC->SetTextColor(m_textColor);
    // Lets the returned brush show behind the letters instead of a box in the DC's background
    // colour.
    pDC->SetBkMode(TRANSPARENT);
    if (m_flashMode == 2 && !m_flashPhase) return static_cast<HBRUSH>(m_flashBrush.m_hObject);
    return static_cast<HBRUSH>(m_background.m_hObject);
}

void CLinkLabel::OnTimer(UINT_PTR id) {
    if (id != kFlashTimer) {
        CStatic::OnTimer(id);
        return;
    }
    // The phase before the tick picks the text. It starts FALSE, so the first tick blanks the
    // label and the second brings the saved text back.
    BOOL previous = m_flashPhase;
    m_flashPhase = !m_flashPhase;
    if (m_flashMode == 1) {
        SetWindowText(previous ? m_savedText : CString());
    } else if (m_flashMode == 2) {
        Invalidate(FALSE);
        UpdateWindow();
    }
}

BOOL CLinkLabel::IsOpenableUrl(LPCSTR text) {
    if (!text) return FALSE;
    static const char* const kSchemes[] = {"http://", "https://", "ftp://", "mailto:"};
    for (const char* scheme : kSchemes) {
        size_t n = std::strlen(scheme);
        if (::strncasecmp(text, scheme, n) == 0 && text[n] != '\0') {
            // No blanks or control characters: one address, nothing more.
            for (const char* p = text; *p; ++p)
                if (static_cast<unsigned char>(*p) <= ' ') return FALSE;
            return TRUE;
        }
    }
    return FALSE;
}

// An explicit m_linkUrl wins over the window text. Both go through the same test, and an empty
// result means there is nothing to open.
CString CLinkLabel::GetLinkToOpen() const {
    CString target = m_linkUrl;
    if (target.IsEmpty() && m_hWnd) GetWindowText(target);
    return IsOpenableUrl(target) ? target : CString();
}

void CLinkLabel::OnLButtonDown(UINT flags, CPoint point) {
    // Only a web or mail address is opened: the label's text is never run.
    CString target = GetLinkToOpen();
    if (!target.IsEmpty()) OpenWithDesktop(m_hWnd, target);
    CStatic::OnLButtonDown(flags, point);
}

BOOL CLinkLabel::OnSetCursor(CWnd* pWnd, UINT hitTest, UINT message) {
    if (m_linkCursor) {
        ::SetCursor(m_linkCursor);
        // TRUE tells Windows the cursor is settled; going on to the base class could replace it.
        return TRUE;
    }
    return CStatic::OnSetCursor(pWnd, hitTest, message);
}
