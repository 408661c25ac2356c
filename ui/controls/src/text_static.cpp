// CTextStatic: a label that draws its text over the dialog background it captured at its first paint.
#include "ui/text_static.h"

#include "background_capture.h"
#include "skin_face.h"

#include <cstring>

// The text lives in a fixed buffer that subclassing fills from the window and the setters
// overwrite, so text set before subclassing is lost. Painting lays the saved background over the
// whole client area before the text, which is how a changed text leaves no trace of the old one.
BEGIN_MESSAGE_MAP(CTextStatic, CStatic)
ON_WM_PAINT()
END_MESSAGE_MAP()

void CTextStatic::StoreText(LPCSTR text) {
    if (!text) text = "";
    std::strncpy(m_text, text, sizeof m_text - 1);
    // strncpy writes no terminator when the text fills the whole count, so a longer text is cut
    // here.
    m_text[sizeof m_text - 1] = '\0';
}

void CTextStatic::SetTextStyle(LPCSTR text, int height, COLORREF color, UINT format, int weight) {
    StoreText(text);
    m_height = height;
    m_color = color;
    m_format = format;
    m_weight = weight;
}

void CTextStatic::SetText(LPCSTR text) {
    StoreText(text);
    if (m_hWnd) Invalidate(TRUE);
}

CString CTextStatic::TextFaceName() const { return ui_controls::SkinFaceName(); }

void CTextStatic::PreSubclassWindow() {
    CStatic::PreSubclassWindow();
    GetWindowText(m_text, sizeof m_text);
}

void CTextStatic::OnPaint() {
    CPaintDC dc(this);
    if (!m_captured) {
        ui_controls::CaptureBackground(this, m_parentBrush, dc.m_hDC, m_background);
        m_captured = TRUE;
    }
    CRect client;
    GetClientRect(&client);
    ui_controls::BlitBitmap(dc.m_hDC, 0, 0, client.Width(), client.Height(),
                            static_cast<HBITMAP>(m_background.m_hObject));

    CFont font;
    font.CreateFont(-m_height, 0, 0, 0, m_weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, m_fontQuality, DEFAULT_PITCH, TextFaceName());
    int saved = dc.SaveDC();
    dc.SetBkMode(TRANSPARENT);
    dc.SelectObject(&font);
    dc.SetTextColor(m_color);
    dc.DrawText(m_text, -1, &client, m_format | m_forcedFormat);
    // Restoring takes the font out of the device context before CFont's destructor deletes it.
    dc.RestoreDC(saved);
}
