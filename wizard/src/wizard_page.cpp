// The page base: fonts, title, picture behind the page and its controls, dragging the wizard.
#include "wizard/wizard_page.h"

#include "wizard/wizard_frame.h"
#include "wizard/wizard_globals.h"
#include "wizard/wizard_resource.h"

// Gives wizard pages their shared look and lets a press on the page drag the whole wizard.
// OnInitDialog builds the fonts, title and pictures, so a derived page calls it before placing
// controls. The picture is kept twice: as a bitmap that OnEraseBkgnd paints, and as a pattern
// brush that OnCtlColor hands to controls. Without a frame or a loadable picture, both fall back
// to the plain dialog look.
BEGIN_MESSAGE_MAP(CWizardPageDialog, CDialog)
ON_WM_ERASEBKGND()
ON_WM_CTLCOLOR()
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CWizardPageDialog::CWizardPageDialog(UINT dialogId, UINT pictureId)
    : CDialog(dialogId, nullptr), m_pictureId(pictureId), m_dialogId(dialogId) {}

CWizardPageDialog::~CWizardPageDialog() = default;

BOOL CWizardPageDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    const CString face = WizardFaceName();
    const int titleHeight = WizardNumber(IDS_TITLE_HEIGHT, 20);
    const int textHeight = WizardNumber(IDS_TEXT_HEIGHT, 12);
    const int textWeight = WizardNumber(IDS_TEXT_WEIGHT, 500);
    // A negative height asks for the character height, without the internal leading that a
    // positive cell height includes.
    m_titleFont.CreateFont(-titleHeight, 0, 0, 0, 700, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DRAFT_QUALITY, DEFAULT_PITCH, face);
    m_pageFont.CreateFont(-textHeight, 0, 0, 0, textWeight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                          CLIP_DEFAULT_PRECIS, DRAFT_QUALITY, DEFAULT_PITCH, face);
    SetWindowPos(nullptr, 0, 0, kWidth, kHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    // The caption goes before the text from the dialog template: "2." and "Disc" give "2. Disc".
    // It has to be set before the dialog is created.
    if (CWnd* title = GetDlgItem(IDC_PAGE_TITLE)) {
        title->SetFont(&m_titleFont);
        CString own;
        title->GetWindowText(own);
        CString text;
        text.Format("%s %s", static_cast<LPCSTR>(m_stepCaption), static_cast<LPCSTR>(own));
        title->SetWindowText(text);
        title->MoveWindow(66, 14, 620, 50);
    }
    HINSTANCE module = WizardResourceModule();
    HBITMAP picture = nullptr;
    // Attach hands the bitmap to m_background, which deletes it with the page.
    if (m_frame && m_frame->LoadJpegBitmap(module, m_pictureId, &picture)) m_background.Attach(picture);
    SetBackgroundBrush(module, m_pictureId);
    return TRUE;
}

void CWizardPageDialog::SetPageFontOn(std::initializer_list<int> controls) {
    for (int id : controls)
        if (CWnd* c = GetDlgItem(id)) c->SetFont(&m_pageFont);
}

void CWizardPageDialog::PlaceControls(std::initializer_list<ControlPlace> places) {
    for (const ControlPlace& p : places) {
        CWnd* c = GetDlgItem(p.id);
        if (!c) continue;
        c->MoveWindow(p.x, p.y, p.w, p.h);
        // Any other font value leaves the control's font as it is.
        if (p.font == ControlPlace::kPageFont) c->SetFont(&m_pageFont);
        if (p.font == ControlPlace::kTitleFont) c->SetFont(&m_titleFont);
    }
}

// Returns the id of the pressed button, such as IDYES, for the caller to compare.
int CWizardPageDialog::Ask(UINT stringId, UINT type) {
    return ::MessageBox(m_hWnd, WizardString(stringId), g_appTitle, type);
}

void CWizardPageDialog::SetBackgroundBrush(HINSTANCE module, UINT pictureId) {
    HBITMAP picture = nullptr;
    if (!m_frame || !m_frame->LoadJpegBitmap(module, pictureId, &picture)) return;
    // The old brush goes only after the new picture has loaded, so a failed load keeps the
    // previous background. Attach needs an empty object.
    m_backgroundBrush.DeleteObject();
    m_backgroundBrush.Attach(::CreatePatternBrush(picture));
    ::DeleteObject(picture);
}

BOOL CWizardPageDialog::OnEraseBkgnd(CDC* pDC) {
    if (!m_background.m_hObject) return CDialog::OnEraseBkgnd(pDC);
    CDC memory;
    memory.CreateCompatibleDC(pDC);
    CBitmap* old = memory.SelectObject(&m_background);
    pDC->BitBlt(0, 0, kWidth, kHeight, &memory, 0, 0, SRCCOPY);
    // A bitmap cannot be deleted while selected into a device context, so the old one goes back
    // first.
    memory.SelectObject(old);
    return TRUE;
}

HBRUSH CWizardPageDialog::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    if (nCtlColor == CTLCOLOR_LISTBOX || !m_backgroundBrush.m_hObject) return CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    // Line the pattern up with the page so the control shows the picture behind it.
    CRect control;
    pWnd->GetWindowRect(&control);
    ScreenToClient(&control);
    // For a control at (66, 110) the origin becomes (-66, -110), so its top left corner shows
    // picture pixel (66, 110).
    pDC->SetBrushOrg(-control.left, -control.top);
    pDC->SetBkMode(TRANSPARENT);
    // The brush still belongs to the page; the control only borrows it for painting.
    return static_cast<HBRUSH>(m_backgroundBrush.m_hObject);
}

void CWizardPageDialog::OnLButtonDown(UINT nFlags, CPoint point) {
    CDialog::OnLButtonDown(nFlags, point);
    // A press reported on the caption makes Windows start its own move loop for the frame.
    if (m_frame && m_frame->m_hWnd) m_frame->PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(point.x, point.y));
}
