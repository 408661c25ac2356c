// The step strip, the press-play balloon and the wizard's variants of the skinned button and label.
#include "wizard/wizard_controls.h"

#include <cstdio>

#include "wizard/wizard_globals.h"
#include "wizard/wizard_resource.h"

// --- CStripButton ---------------------------------------------------------------

CStripButton::~CStripButton() = default;

void CStripButton::PreSubclassWindow() {
    // Without the owner-draw style Windows would paint a normal button and DrawItem would not be
    // called.
    SendMessage(BM_SETSTYLE, GetButtonStyle() | BS_OWNERDRAW, TRUE);
    CButton::PreSubclassWindow();
}

// Cuts a bitmap of cells stacked downwards into one bitmap per state. With cells 31 high, state 4
// is copied from y = 124. If the bitmap cannot be loaded, m_loaded stays FALSE and the button
// draws nothing.
void CStripButton::LoadStrip(UINT bitmapId, int cellWidth, int cellHeight, int states) {
    for (CBitmap& cell : m_cells) cell.DeleteObject();
    m_loaded = FALSE;
    // Capped because m_cells has a fixed size.
    m_states = states > kMaxStates ? kMaxStates : states;
    m_cellWidth = cellWidth;
    m_cellHeight = cellHeight;
    CBitmap strip;
    if (!strip.LoadBitmap(bitmapId)) return;
    CDC source, target;
    source.CreateCompatibleDC(nullptr);
    target.CreateCompatibleDC(nullptr);
    CBitmap* oldSource = source.SelectObject(&strip);
    for (int i = 0; i < m_states; ++i) {
        // The cells are made to match the screen. A new memory DC holds a monochrome bitmap, so
        // matching that one would lose the colours.
        HDC screen = ::GetDC(nullptr);
        m_cells[i].Attach(::CreateCompatibleBitmap(screen, cellWidth, cellHeight));
        ::ReleaseDC(nullptr, screen);
        CBitmap* oldTarget = target.SelectObject(&m_cells[i]);
        target.BitBlt(0, 0, cellWidth, cellHeight, &source, 0, i * cellHeight, SRCCOPY);
        // The cell must be released here, as a bitmap selected into one DC cannot be selected into
        // another when DrawItem needs it.
        target.SelectObject(oldTarget);
    }
    source.SelectObject(oldSource);
    m_loaded = TRUE;
}

void CStripButton::SetState(int state) {
    m_state = state;
    if (m_hWnd) Invalidate();
}

// State 0 doubles as the picture for a disabled button and for any state outside the loaded cells,
// so the index into m_cells stays valid.
int CStripButton::DrawnState() const {
    if (m_state < 0 || m_state >= m_states) return 0;
    if (m_hWnd && !IsWindowEnabled()) return 0;
    return m_state;
}

void CStripButton::DrawItem(LPDRAWITEMSTRUCT item) {
    if (!m_loaded) return;
    CDC* dc = CDC::FromHandle(item->hDC);
    CDC memory;
    memory.CreateCompatibleDC(dc);
    CBitmap* old = memory.SelectObject(&m_cells[DrawnState()]);
    dc->BitBlt(0, 0, m_cellWidth, m_cellHeight, &memory, 0, 0, SRCCOPY);
    memory.SelectObject(old);
}

// --- CWizardBalloonTip ----------------------------------------------------------

CWizardBalloonTip::CWizardBalloonTip(CWnd* parent)
    : CBalloonTip(parent, IDD_WIZARD_BALLOON, kWizardWidth, kWizardHeight, IDS_PRESS_PLAY, WizardFaceName()) {}

BOOL CWizardBalloonTip::PaintWhenUnshaped() {
    // Told once, not at every paint: a message box here would paint again under itself.
    if (!m_failureLogged) {
        std::fprintf(stderr, "ERROR in Combining Region\n");
        m_failureLogged = TRUE;
    }
    return TRUE;
}

// --- CWizardSkinButton ----------------------------------------------------------

void CWizardSkinButton::PreSubclassWindow() {
    // A font set before subclassing is kept, which is how the main dialog's LayOut gives its
    // buttons their own.
    if (!HasCaptionFont()) SetCaptionFont(WizardFaceName(), WizardNumber(IDS_BUTTON_TEXT_HEIGHT, 20), 500);
    CSkinButton::PreSubclassWindow();
}

// --- CWizardTextStatic ----------------------------------------------------------

CWizardTextStatic::CWizardTextStatic() {
    m_fontQuality = ANTIALIASED_QUALITY;
    m_forcedFormat = 0;
}

void CWizardTextStatic::SetText(LPCSTR text, int height, COLORREF color, UINT format, int weight) {
    SetTextStyle(text, height, color, format, weight);
    // Text may be set before the window exists; the first paint then shows it.
    if (m_hWnd) Invalidate(TRUE);
}

CString CWizardTextStatic::TextFaceName() const { return WizardFaceName(); }
