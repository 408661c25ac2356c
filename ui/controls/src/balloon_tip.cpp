// CBalloonTip: the speech-bubble hint a page shows near its top edge.
#include "ui/balloon_tip.h"

#include "skin_face.h"

// Shapes, places and paints a modeless balloon. CreateTip leads to OnInitDialog, which fixes the
// size first, because the regions, the text rectangle and the centring are all computed from it.
// OnPaint later reuses the stored ellipse, pointer, font and rectangle, so these must outlive
// initialization. A subclass can replace the shape through CombineShape, and the result of that
// call decides whether painting takes place at all.
BEGIN_MESSAGE_MAP(CBalloonTip, CDialog)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

namespace {
// The stored constant of the inscribed rectangle, a little above sqrt(1/2).
constexpr double kInscribed = 0.7071085623775818;
}  // namespace

CBalloonTip::CBalloonTip(CWnd* parent) : CBalloonTip(parent, IDD, kWidth, kHeight, 53, ui_controls::SkinFaceName()) {}

CBalloonTip::CBalloonTip(CWnd* parent, UINT templateId, int width, int height, UINT textId, const CString& face)
    : CDialog(templateId, parent), m_templateId(templateId), m_width(width), m_height(height), m_fontFace(face) {
    m_text.LoadString(textId);
    // A child window without controls, for a program without the layout.
    m_fallbackLayout = {WS_CHILD, 0, 0,       0, static_cast<short>(width), static_cast<short>(height), "", nullptr,
                        nullptr,  8, nullptr, 0};
}

CBalloonTip::~CBalloonTip() = default;

BOOL CBalloonTip::CreateTip() {
    HINSTANCE module = AfxFindResourceHandle(MAKEINTRESOURCE(m_templateId), RT_DIALOG);
    if (::FindDialogLayout(module, MAKEINTRESOURCE(m_templateId))) return Create(m_templateId, m_pParentWnd);
    return CreateIndirect(&m_fallbackLayout, m_pParentWnd);
}

void CBalloonTip::Close() {
    // The qualified call gets past this class's empty OnCancel, which is what keeps Escape from
    // ending the balloon.
    CDialog::OnCancel();
    // A modeless dialog that ended is no longer shown.
    if (m_hWnd) ShowWindow(SW_HIDE);
}

BOOL CBalloonTip::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowPos(nullptr, 0, 0, m_width, m_height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    CRect client;
    GetClientRect(&client);
    const int L = client.left, T = client.top, R = client.right, B = client.bottom;
    const int W = R - L - 10, H = B - T;

    m_ellipse.CreateEllipticRgn(L + 10, T, R, B);
    // The tip lies on the left edge, and the base reaches 5 pixels past the ellipse's left bound
    // at L + 10 so that the two overlap. With a client height of 140 the corners are (0, 60), (15,
    // 65) and (15, 75).
    POINT corners[3] = {{L, B / 2 - 10}, {L + 15, B / 2 - 5}, {L + 15, B / 2 + 5}};
    m_pointer.CreatePolygonRgn(corners, 3, ALTERNATE);
    // CombineRgn writes only into a region that already exists, hence the empty one.
    m_window.CreateRectRgn(0, 0, 0, 0);
    if (CombineShape(m_window) != ERROR) {
        // The window owns the region from here on.
        if (SetWindowRgn(static_cast<HRGN>(m_window.m_hObject), TRUE)) m_window.Detach();
        m_shaped = TRUE;
    }

    // Half the sides of the largest rectangle inside the ellipse. A client area of 280 by 140
    // gives W 270, dy 49 and dx 95, so the text spans 50 to 240 across and 21 to 119 down.
    const int dy = static_cast<int>(H * 0.5 * kInscribed);
    const int dx = static_cast<int>(W * 0.5 * kInscribed);
    m_textTop = H / 2 - dy;
    m_textBottom = H / 2 + dy;
    m_textLeft = W / 2 - dx + 10;
    m_textRight = W / 2 + dx + 10;

    m_font.CreateFont(m_fontHeight, 0, 0, 0, FW_DONTCARE, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                      CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, m_fontFace);

    if (CWnd* parent = GetParent()) {
        CRect parentRect, own;
        parent->GetWindowRect(&parentRect);
        GetWindowRect(&own);
        SetWindowPos(nullptr, (parentRect.Width() - own.Width()) / 2, 5, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return TRUE;
}

BOOL CBalloonTip::TextFitsOneLine() {
    CClientDC dc(this);
    CFont* old = dc.SelectObject(&m_font);
    CSize size = dc.GetTextExtent(m_text);
    dc.SelectObject(old);
    // The comparison is strict: text exactly as wide as the rectangle is wrapped.
    return size.cx < m_textRight - m_textLeft;
}

int CBalloonTip::CombineShape(CRgn& out) { return out.CombineRgn(&m_ellipse, &m_pointer, RGN_OR); }

void CBalloonTip::OnPaint() {
    CPaintDC dc(this);
    // A failed shape leaves the balloon rectangular, unpainted unless the program says.
    if (!m_shaped && !PaintWhenUnshaped()) return;
    CRgn shape;
    // Combined afresh, since m_window gives up its handle once the system accepts the region.
    shape.CreateRectRgn(0, 0, 0, 0);
    if (m_shaped) shape.CombineRgn(&m_ellipse, &m_pointer, RGN_OR);
    else shape.CopyRgn(&m_ellipse);
    CBrush fill(m_fillColor), frame(m_frameColor);
    dc.FillRgn(&shape, &fill);
    dc.FrameRgn(&shape, &frame, 2, 1);

    const BOOL oneLine = TextFitsOneLine();
    // RestoreDC deselects m_font again, so the DC does not keep hold of a font the balloon owns.
    int saved = dc.SaveDC();
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(m_textColor);
    dc.SelectObject(&m_font);
    CRect text = GetTextRect();
    dc.DrawText(m_text, &text, oneLine ? (m_textFormat | DT_VCENTER | DT_SINGLELINE) : (m_textFormat | DT_WORDBREAK));
    dc.RestoreDC(saved);
}

BOOL CBalloonTip::OnEraseBkgnd(CDC*) { return TRUE; }
