/*
 * Shows the parameters of one effect in a skinned dialog and writes edits straight back to it,
 * while a small looping preview runs from two pictures fetched from the parent window.
 * ShowProperties of an effect leads to OpenTransPropPanel, which creates the single panel or
 * reuses the live one and then calls BindEffect. Binding picks enabled controls and spin ranges
 * from tables keyed by class name, loads the values and keeps a copy for Cancel. Parameter edits
 * go through ApplyToEffect, which also discards the cached preview frames; time changes go to the
 * owner's time host instead. OK, Cancel and WM_CLOSE differ in which values the effect is left
 * with.
 */
#include "trans_prop_panel.h"

#include <cstring>

#include "kvedittrans_ctrl.h"
#include "resource.h"
#include "transitions/trans_render.h"
#include "win32/text.h"

// The one open panel, or null. It is set only after the window has been created and cleared in
// ClosePanel, before the window is destroyed, so a request arriving in between builds a new panel
// instead of binding to a dying one.
CTransPropPanel* g_pTransPropPanel = nullptr;

namespace {

// The control whose effect the panel shows, readable from any thread.
std::atomic<CKvEditTransCtrl*> g_panelOwner{nullptr};

// One row per button. The row index is also the index into m_buttons, so a row's id, skin element,
// tip and direction all describe m_buttons[i].
struct PanelButton {
    UINT id;
    const char16_t* element;
    UINT tip;        // string id, 0 for none
    LONG direction;  // the direction code of a direction button, else 0
};

// DoDataExchange attaches the buttons in this order, so the row count must not exceed the size of
// m_buttons. A direction of 0 is how the loops below tell the other buttons from direction
// buttons.
constexpr PanelButton kButtons[14] = {
    {IDOK, u"TransApply", IDS_TIP_APPLY, 0},
    {IDCANCEL, u"TransPropClose", IDS_TIP_CLOSE_PANEL, 0},
    {IDC_DIR_DOWN, u"TransDirB", IDS_TIP_TOP_TO_BOTTOM, TRANS_DIR_DOWN},
    {IDC_DIR_UP, u"TransDirT", IDS_TIP_BOTTOM_TO_TOP, TRANS_DIR_UP},
    {IDC_DIR_RIGHT, u"TransDirR", IDS_TIP_LEFT_TO_RIGHT, TRANS_DIR_RIGHT},
    {IDC_DIR_LEFT, u"TransDirL", IDS_TIP_RIGHT_TO_LEFT, TRANS_DIR_LEFT},
    {IDC_DIR_CENTER, u"TransDirC", IDS_TIP_CENTER, TRANS_DIR_OUT},
    {IDC_DIR_DOWN_RIGHT, u"TransDirRB", IDS_TIP_UPPER_LEFT_TO_LOWER_RIGHT, TRANS_DIR_DOWN_RIGHT},
    {IDC_DIR_DOWN_LEFT, u"TransDirLB", IDS_TIP_UPPER_RIGHT_TO_LOWER_LEFT, TRANS_DIR_DOWN_LEFT},
    {IDC_DIR_UP_RIGHT, u"TransDirRT", IDS_TIP_LOWER_LEFT_TO_UPPER_RIGHT, TRANS_DIR_UP_RIGHT},
    {IDC_DIR_UP_LEFT, u"TransDirLT", IDS_TIP_LOWER_RIGHT_TO_UPPER_LEFT, TRANS_DIR_UP_LEFT},
    {IDC_REVERSE, u"TransReverse", IDS_TIP_REVERSE, 0},
    {IDC_TIME_DEC, u"TransTimeDec", 0, 0},
    {IDC_TIME_INC, u"TransTimeInc", 0, 0},
};

// The skin elements in the order they are attached on the first bind.
constexpr const char16_t* kAttachOrder[] = {
    u"TransPropPanel",  u"TransDirRT",   u"TransDirRB",   u"TransDirLT",    u"TransDirLB",
    u"TransPreview",    u"TransDirT",    u"TransDirL",    u"TransDirB",     u"TransDirC",
    u"TransDirR",       u"TransColor",   u"TransReverse", u"TransApply",    u"TransPropClose",
    u"TransTimeSlider", u"TransTimeInc", u"TransTimeDec", u"TransHorzSpin", u"TransVertSpin",
};

// The controls an effect class can enable, one bit each.
enum : unsigned {
    // kEnableBits below ties each bit to its dialog control; k231, for example, goes with
    // IDC_DIR_DOWN. A class combines them by or: kEdges | k241 is 0x00F | 0x200 = 0x20F, the four
    // edge directions plus the reverse button.
    k231 = 1u << 0,
    k232 = 1u << 1,
    k233 = 1u << 2,
    k234 = 1u << 3,
    k235 = 1u << 4,
    k236 = 1u << 5,
    k237 = 1u << 6,
    k238 = 1u << 7,
    k239 = 1u << 8,
    k241 = 1u << 9,
    k227 = 1u << 10,
    k269 = 1u << 11,
    k270 = 1u << 12,
    kEdges = k231 | k232 | k233 | k234,
    kCorners = k236 | k237 | k238 | k239,
    kSpins = k269 | k270,
};

// EnableForEffect touches just the controls listed here. A new bit needs a row in this table too,
// otherwise setting it for a class has no visible result.
constexpr struct {
    UINT id;
    unsigned bit;
} kEnableBits[] = {
    {IDC_DIR_DOWN, k231},       {IDC_DIR_LEFT, k232},     {IDC_DIR_RIGHT, k233},   {IDC_DIR_UP, k234},
    {IDC_DIR_CENTER, k235},     {IDC_DIR_UP_RIGHT, k236}, {IDC_DIR_UP_LEFT, k237}, {IDC_DIR_DOWN_LEFT, k238},
    {IDC_DIR_DOWN_RIGHT, k239}, {IDC_REVERSE, k241},      {IDC_COLOR, k227},       {IDC_HORZ_SPIN, k269},
    {IDC_VERT_SPIN, k270},
};

// The name is compared with the effect's runtime class name as a whole string, so a derived class
// does not pick up the row of its base.
struct ClassControls {
    const char* className;
    unsigned controls;
};

// What each effect class uses; every catalogue class is in exactly one row.
constexpr ClassControls kClassControls[] = {
    {"C_T_DoorOpen", kEdges},
    {"C_T_DoorClose", kEdges},
    {"C_T_Rolling", kEdges},
    {"C_T_Wipe", kEdges},
    {"C_T_DiagonalBase_Slide", kEdges},
    {"C_T_Clock", kEdges},
    {"C_T_DoubleSweep", kEdges},
    {"C_T_Swap", kEdges},
    {"C_T_Shuffle", kEdges},
    {"C_T_Mesh", kEdges},
    {"C_T_StretchSide", kEdges},
    {"C_T_StretchBarnDoor", kEdges},
    {"C_T_Funnel", kEdges},
    {"C_T_3D_Rotate", kEdges | k227},
    {"C_T_3D_RevolvingCube", kEdges | k227},
    {"C_T_Rotate", kEdges | k227},
    {"C_T_Tumble", kEdges | k241},
    {"C_T_Tunnel", kEdges | k241},
    {"C_T_WindshieldI", kEdges | k241},
    {"C_T_StretchSlideWiping", kEdges | k241},
    {"C_T_ZipWipe", kEdges | kSpins},
    {"C_T_BlindShowBase_BlindShowI", kEdges | kSpins},
    {"C_T_BlindShowBase_BlindShowII", kEdges | kSpins},
    {"C_T_BlindShowBase_BoxLineIII", kEdges | kSpins},
    {"C_T_CheckerBoard", kEdges | kSpins},
    {"C_T_CheckerboardTriangle", kEdges | kSpins},
    {"C_T_DiagonalBase_Diagonal", kCorners},
    {"C_T_BlindShowBase_BoxLineI", kCorners | kSpins},
    {"C_T_BlindShowBase_BoxLineII", kCorners | kSpins},
    {"C_T_WindshieldII", kCorners | k241},
    {"C_T_SwishEdge", kEdges | kCorners},
    {"C_T_CrossZoom", kEdges | kCorners | k235},
    {"C_T_ZoomOver", kEdges | kCorners | k235},
    {"C_T_Box", kEdges | kCorners | k235 | k241},
    {"C_T_ZoomIn", kEdges | kCorners | k235 | k241},
    {"C_T_Slide", kEdges | kCorners | k241},
    {"C_T_SlicesStretch", kEdges | k237 | k239 | kSpins | k241},
    {"C_T_BarnDoorOpen", k233 | k234},
    {"C_T_BarnDoorClose", k231 | k232},
    {"C_T_BlindShowBase_LineCross", k232 | k234 | kSpins},
    {"C_T_SlicesWipe", k232 | k234 | kSpins | k241},
    {"C_T_WipeSplit", k232 | k234 | k241},
    {"C_T_StretchSplit", k232 | k234 | k241},
    {"C_T_Blade", k232 | k234 | k241},
    {"C_T_ExpandShow", k232 | k234 | k241},
    {"C_T_ExpandShowCover", k232 | k234 | k241},
    {"C_T_SolidLines", k232 | k234},
    {"C_T_BlindVer", k232 | k233 | k235 | k269},
    {"C_T_BlindHor", k231 | k234 | k235 | k270},
    {"C_T_ZoomTrails", k269},
    {"C_T_BlindShowBase_CrossFlex", kSpins},
    {"C_T_BlindShowBase_Alternation", kSpins},
    {"C_T_GlassBlock", kSpins},
    {"C_T_RandomPixels", kSpins},
    {"C_T_Multicircle", kSpins},
    {"C_T_BlockTiles", kSpins},
    {"C_T_noname3", kSpins | k241},
    {"C_T_noname4", kSpins | k241},
    {"C_T_QuadTwoStep", k241},
    {"C_T_Circle", k241},
    {"C_T_FourCornersBase_wipe", k241},
    {"C_T_QuadQuartoBase_wipe", k241},
    {"C_T_QuadDiagonal", k241},
    {"C_T_QuadQuartoBase_slide1", k241},
    {"C_T_QuadQuartoBase_slide2", k241},
    {"C_T_QuadQuartoBase_slide3", k241},
    {"C_T_FourCornersBase_slide", k241},
    {"C_T_FourCornersBase_stretch", k241},
    {"C_T_Spin", k241},
    {"C_T_Lens", k241},
    {"C_T_Radiator", k241},
    {"C_T_FadeOutIn", k227},
    {"C_T_SpinIII", k227},
    {"C_T_CrossRotate", k227},
    {"C_T_QuadReveal", 0},
    {"C_T_SpreadOut", 0},
    {"C_T_SpreadOutII", 0},
    {"C_T_Fade", 0},
    {"C_T_SweepTurner", 0},
    {"C_T_SweepWhirler", 0},
    {"C_T_Wheel", 0},
    {"C_T_A_NoName100", 0},
    {"C_T_CheckDoors", 0},
    {"C_T_Diffusion", 0},
};

// One range serves both spins of the class; classes without a row use kDefaultSpinRange.
struct SpinRange {
    const char* className;
    int lower, upper;
};

constexpr SpinRange kSpinRanges[] = {
    {"C_T_RandomPixels", 1, 25}, {"C_T_GlassBlock", 1, 10},   {"C_T_noname3", 3, 50},
    {"C_T_noname4", 3, 50},      {"C_T_Multicircle", 10, 50},
};
// Stands outside the searched table, so its null class name is never passed to strcmp.
constexpr SpinRange kDefaultSpinRange = {nullptr, 1, 50};

const char* ClassNameOf(const CTransBase* effect) { return effect->GetRuntimeClass()->m_lpszClassName; }

// Linear search by class name. A class without a row yields 0, which leaves every control in
// kEnableBits disabled.
unsigned ControlsOf(const CTransBase* effect) {
    for (const ClassControls& row : kClassControls)
        if (std::strcmp(row.className, ClassNameOf(effect)) == 0) return row.controls;
    return 0;
}

// Returns a reference into constant tables, so the result stays valid for the life of the program
// and is never null.
const SpinRange& SpinRangeOf(const CTransBase* effect) {
    for (const SpinRange& row : kSpinRanges)
        if (std::strcmp(row.className, ClassNameOf(effect)) == 0) return row;
    return kDefaultSpinRange;
}

// Converts seconds to slider steps of half a second, rounded to the nearest step for times from 0
// up. 1.3 s gives 2.6 + 0.5 = 3.1, so step 3, which OnTimeSlider turns back into 1.5 s.
int HalfSeconds(double seconds) { return static_cast<int>(2.0 * seconds + 0.5); }

// Keeps the low 16 bits, because the high word of an up-down position reply is an error flag and
// not part of the value. The result is therefore 0 to 65535.
LONG SpinValue(const CSpinButtonCtrl& spin) { return static_cast<LONG>(LOWORD(spin.GetPos())); }

// Counterpart of SpinValue for setting a position: negative counts become 0 and larger ones are
// cut to 16 bits, the width SpinValue reads back.
int SpinPosition(LONG lines) { return lines < 0 ? 0 : static_cast<int>(lines & 0xFFFF); }

}  // namespace

BEGIN_MESSAGE_MAP(CTransPropPanel, CDialog)
ON_COMMAND_RANGE(IDC_DIR_DOWN, IDC_DIR_DOWN_RIGHT, OnDirection)
ON_BN_CLICKED(IDC_REVERSE, OnReverse)
ON_COMMAND(IDC_TIME_DEC, OnTimeDec)
ON_COMMAND(IDC_TIME_INC, OnTimeInc)
ON_BN_CLICKED(IDC_SAVE, OnSave)
ON_MESSAGE(WM_COLOR_CHOSEN, OnColorChosen)
ON_MESSAGE(WM_TRANS_TIME_NOTIFY, OnTimeNotify)
ON_MESSAGE(WM_TRANS_PANEL_PREVIEW, OnPreviewRequest)
ON_WM_VSCROLL()
ON_WM_HSCROLL()
ON_WM_TIMER()
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_SHOWWINDOW()
ON_WM_CLOSE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CTransPropPanel::CTransPropPanel(CWnd* pParent) : CDialog(IDD_TRANS_PROP_PANEL, pParent) {}

// Drops the reference that BindEffect obtained through QueryInterface. The global is cleared only
// if it still names this object, since a newer panel may have taken its place.
CTransPropPanel::~CTransPropPanel() {
    if (m_pSkin) m_pSkin->Release();
    if (g_pTransPropPanel == this) g_pTransPropPanel = nullptr;
}

LRESULT CTransPropPanel::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Messages come from the host's loop; resources are this module's.
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return CDialog::WindowProc(message, wParam, lParam);
}

// The panel is created with new and owns itself: once its window is gone the object is deleted.
// Code that calls DestroyWindow must not touch a member afterwards.
void CTransPropPanel::PostNcDestroy() { delete this; }

// The owner is reached through the effect each time, so clearing m_pEffect also cuts the panel off
// from the control and its time host.
CKvEditTransCtrl* CTransPropPanel::Owner() const { return m_pEffect ? m_pEffect->owner : nullptr; }

ITransTimeHost* CTransPropPanel::TimeHost() const {
    CKvEditTransCtrl* owner = Owner();
    // The host's object is used as its time interface without being asked for one.
    return owner ? reinterpret_cast<ITransTimeHost*>(owner->m_pTimeHost) : nullptr;
}

// Returns null for a code no button carries, and for 0, which would otherwise match the first
// button that has no direction.
CSkinRepeatButton* CTransPropPanel::DirectionButton(LONG direction) {
    for (size_t i = 0; i < std::size(kButtons); ++i)
        if (kButtons[i].direction && kButtons[i].direction == direction) return &m_buttons[i];
    return nullptr;
}

// Runs on each UpdateData call, in both directions. Only the colour and the reverse check travel
// this way; spins, slider and direction buttons are read and set directly by the other methods.
void CTransPropPanel::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    // Controls may be attached only once, and this function runs many times. The slider's window
    // handle serves as the mark that the first pass has been done.
    if (!m_timeSlider.GetSafeHwnd()) {
        DDX_Control(pDX, IDC_TIME_SLIDER, m_timeSlider);
        DDX_Control(pDX, IDC_HORZ_SPIN, m_horzSpin);
        DDX_Control(pDX, IDC_VERT_SPIN, m_vertSpin);
        for (size_t i = 0; i < std::size(kButtons); ++i) DDX_Control(pDX, kButtons[i].id, m_buttons[i]);
        DDX_Control(pDX, IDC_PREVIEW, m_preview);
        DDX_Control(pDX, IDC_COLOR, m_colorButton);
    }
    DDX_ColorPicker(pDX, IDC_COLOR, m_color);
    DDX_Check(pDX, IDC_REVERSE, m_invert);
}

// The base call comes first because its data exchange attaches the control members that the
// following lines use.
BOOL CTransPropPanel::OnInitDialog() {
    CDialog::OnInitDialog();
    for (size_t i = 0; i < std::size(kButtons); ++i)
        if (kButtons[i].tip) m_buttons[i].SetToolTipText(kButtons[i].tip, TRUE);
    // Only the two time buttons repeat while held down; a repeating direction or close button
    // would fire its command more than once.
    for (size_t i = 0; i < std::size(kButtons); ++i)
        if (kButtons[i].id == IDC_TIME_DEC || kButtons[i].id == IDC_TIME_INC) m_buttons[i].m_autoRepeat = TRUE;

    // The preview frames are the parent page's; a copy of their pixels is kept.
    HBITMAP first = nullptr, second = nullptr;
    if (CWnd* parent = GetParent()) {
        first = reinterpret_cast<HBITMAP>(parent->SendMessage(WM_TRANS_GET_PANEL_FRAME, 0));
        second = reinterpret_cast<HBITMAP>(parent->SendMessage(WM_TRANS_GET_PANEL_FRAME, 1));
    }
    LONG width = 0, height = 0;
    // The size comes from the first picture. A failure at any step ends the chain and leaves
    // m_haveFrames false, in which case DrawPreview does nothing and the rest of the panel still
    // works.
    m_haveFrames = TransBitmapSize(first, &width, &height) && m_frames.Allocate(width, height) &&
                   m_frames.CopyRows(first, &m_previewFirst) && m_frames.CopyRows(second, &m_previewSecond);
    SetTimer(kPreviewTimer, 300);
    return TRUE;
}

// Does nothing without a skin host. A null text is treated as empty, and UTF-8 is converted to the
// wide form the host takes.
void CTransPropPanel::SetSkinText(LPCWSTR element, LPCSTR text) {
    if (!m_pSkin) return;
    std::u16string wide = win32::Utf8ToWide(text ? text : "");
    m_pSkin->SetElementText(element, wide.c_str());
}

// Points the panel at an effect, on first opening and again whenever a live panel is reused. The
// order matters: the skin comes before the texts, the effect before anything that asks for the
// owner, and the spin ranges before LoadFromEffect.
void CTransPropPanel::BindEffect(CTransBase* effect, IUnknown* skin) {
    ISkinHost* host = nullptr;
    if (skin) skin->QueryInterface(IID_ISkinHost, reinterpret_cast<void**>(&host));
    // The old host is released only after the new one has been acquired, so passing the same
    // object again cannot drop its last reference in between.
    if (m_pSkin) m_pSkin->Release();
    m_pSkin = host;
    // Cached frames belong to the previous effect and would otherwise be shown for the new one.
    DropPreviewCache();

    // Attaching and the first showing happen once per panel window; later binds only exchange the
    // values.
    if (!m_elementsBound) {
        m_elementsBound = TRUE;
        if (m_pSkin) {
            for (const char16_t* element : kAttachOrder) {
                // The panel itself is the fallback window. TransPropPanel matches none of the
                // names compared below and so is attached to the dialog.
                CWnd* window = this;
                if (std::u16string_view(element) == u"TransPreview") window = &m_preview;
                else if (std::u16string_view(element) == u"TransColor") window = &m_colorButton;
                else if (std::u16string_view(element) == u"TransTimeSlider") window = &m_timeSlider;
                else if (std::u16string_view(element) == u"TransHorzSpin") window = &m_horzSpin;
                else if (std::u16string_view(element) == u"TransVertSpin") window = &m_vertSpin;
                for (size_t i = 0; i < std::size(kButtons); ++i)
                    if (std::u16string_view(element) == kButtons[i].element) window = &m_buttons[i];
                m_pSkin->AttachElement(element, window);
            }
        }
        ShowWindow(SW_SHOW);
    }
    m_timeSlider.SetBackgroundPainter(&CTransPropPanel::PaintSliderBackground, this);

    m_pEffect = effect;
    // Must follow the assignment of m_pEffect, since Owner() reads it. CloseTransPropPanelOf
    // compares against this value.
    g_panelOwner.store(Owner());
    if (TimeHost()) ReadTimeRange();
    m_color = effect ? effect->bgcolor : 0;
    if (m_pSkin && effect) {
        CString number;
        SetSkinText(u"TransName", effect->name);
        number.Format("%d", effect->horzlines);
        SetSkinText(u"TransHorzValue", number);
        number.Format("%d", effect->vertlines);
        SetSkinText(u"TransVertValue", number);
    }
    EnableForEffect();
    if (effect) {
        const SpinRange& range = SpinRangeOf(effect);
        // The ranges are set before the positions because an up-down control clamps a position to
        // its current range. With 10 to 50 left over from another effect, a count of 3 would be
        // shown as 10.
        m_horzSpin.SetRange32(range.lower, range.upper);
        m_vertSpin.SetRange32(range.lower, range.upper);
    }
    LoadFromEffect();
    Invalidate();
}

// Needs a time host: it is used here unchecked, so both callers test TimeHost() first.
void CTransPropPanel::ReadTimeRange() {
    ITransTimeHost* host = TimeHost();
    double minSeconds = 0.0, maxSeconds = 0.0;
    CWnd* dec = GetDlgItem(IDC_TIME_DEC);
    CWnd* inc = GetDlgItem(IDC_TIME_INC);
    // Without a usable range there is no time to edit: the slider is hidden, the step buttons are
    // disabled and the text is emptied. The success path reverses this, so a later notification
    // can bring the slider back.
    if (FAILED(host->GetTimeRange(&minSeconds, &maxSeconds))) {
        m_timeSlider.ShowWindow(SW_HIDE);
        m_timeSlider.EnableWindow(FALSE);
        if (dec) dec->EnableWindow(FALSE);
        if (inc) inc->EnableWindow(FALSE);
        SetSkinText(u"TransTimeValue", "");
        return;
    }
    m_timeSlider.ShowWindow(SW_SHOW);
    m_timeSlider.EnableWindow(TRUE);
    if (dec) dec->EnableWindow(TRUE);
    if (inc) inc->EnableWindow(TRUE);
    m_timeSlider.SetRange(HalfSeconds(minSeconds), HalfSeconds(maxSeconds));
    // Starts at the minimum so that the slider and text have a defined value if GetTime fails
    // without writing one.
    double t = minSeconds;
    host->GetTime(&t);
    m_timeSlider.SetPos(HalfSeconds(t));
    CString text;
    text.Format("%.1f sec", t);
    SetSkinText(u"TransTimeValue", text);
}

// Clears the whole set and then enables what the class uses, so nothing stays enabled from the
// previous effect. With no effect bound, everything in the table ends up disabled.
void CTransPropPanel::EnableForEffect() {
    unsigned controls = m_pEffect ? ControlsOf(m_pEffect) : 0;
    for (const auto& e : kEnableBits)
        if (CWnd* w = GetDlgItem(e.id)) w->EnableWindow(FALSE);
    for (const auto& e : kEnableBits)
        if (CWnd* w = GetDlgItem(e.id); w && (controls & e.bit)) w->EnableWindow(TRUE);
}

// Copies the effect's values into the controls and takes the snapshot that OnCancel writes back.
// Reusing the panel for another effect replaces the snapshot, so Cancel reaches back only to the
// latest bind or OK.
void CTransPropPanel::LoadFromEffect() {
    if (!m_pEffect) return;
    CTransBase* e = m_pEffect;
    // The slots are fixed: horizontal count, vertical count, direction, invert, colour. OnOK and
    // OnCancel use the same order.
    m_saved[0] = e->horzlines;
    m_saved[1] = e->vertlines;
    m_saved[2] = e->direction;
    m_saved[3] = e->invert;
    m_saved[4] = static_cast<LONG>(e->bgcolor);
    m_horzSpin.SetPos(SpinPosition(e->horzlines));
    m_vertSpin.SetPos(SpinPosition(e->vertlines));
    m_direction = e->direction;
    m_invert = e->invert != 0;
    for (size_t i = 0; i < std::size(kButtons); ++i)
        if (kButtons[i].direction) m_buttons[i].SetCheck(BST_UNCHECKED);
    // A direction no button stands for leaves all of them unchecked, while m_direction still
    // carries the code and is written back unchanged on the next edit.
    if (CSkinRepeatButton* b = DirectionButton(m_direction)) b->SetCheck(BST_CHECKED);
    // Comes last, to push m_color, set by BindEffect, and m_invert into their controls.
    UpdateData(FALSE);
}

// Common end of every parameter edit: reads the controls, writes the effect, marks the owner
// modified and tells the time host.
void CTransPropPanel::ApplyToEffect() {
    // Frames rendered with the old parameters are stale; dropping them restarts the preview at its
    // first frame.
    DropPreviewCache();
    if (!m_pEffect) return;
    UpdateData(TRUE);
    CTransBase* e = m_pEffect;
    // A disabled spin belongs to a count the effect does not use, and its position may have been
    // clamped, so that count is left as it is.
    if (m_horzSpin.IsWindowEnabled()) e->horzlines = SpinValue(m_horzSpin);
    if (m_vertSpin.IsWindowEnabled()) e->vertlines = SpinValue(m_vertSpin);
    if (m_pSkin) {
        CString number;
        number.Format("%d", e->horzlines);
        SetSkinText(u"TransHorzValue", number);
        number.Format("%d", e->vertlines);
        SetSkinText(u"TransVertValue", number);
    }
    e->direction = m_direction;
    e->bgcolor = m_color;
    e->invert = m_invert;
    if (CKvEditTransCtrl* owner = Owner()) owner->SetModifiedFlag();
    if (ITransTimeHost* host = TimeHost()) host->ParameterChanged();
}

// Makes the direction buttons behave as one exclusive group. If the clicked button arrives
// checked, the others are cleared; if the click unchecked it, it is checked again, so a direction
// cannot be switched off.
void CTransPropPanel::OnDirection(UINT nID) {
    for (size_t i = 0; i < std::size(kButtons); ++i) {
        if (kButtons[i].id != nID || !kButtons[i].direction) continue;
        if (!m_buttons[i].GetCheck()) {
            // The checked direction stays checked.
            m_buttons[i].SetCheck(BST_CHECKED);
        } else {
            for (size_t j = 0; j < std::size(kButtons); ++j)
                if (j != i && kButtons[j].direction) m_buttons[j].SetCheck(BST_UNCHECKED);
        }
        m_direction = kButtons[i].direction;
        ApplyToEffect();
        return;
    }
}

// The new check state needs no handling here, because ApplyToEffect reads it into m_invert through
// UpdateData.
void CTransPropPanel::OnReverse() { ApplyToEffect(); }

LRESULT CTransPropPanel::OnColorChosen(WPARAM, LPARAM) {
    UpdateData(TRUE);
    UpdateData(FALSE);
    ApplyToEffect();
    return 0;
}

// The message's position is ignored; ApplyToEffect reads both spins itself, so it does not matter
// which one moved.
void CTransPropPanel::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
    ApplyToEffect();
    CDialog::OnVScroll(nSBCode, nPos, pScrollBar);
}

void CTransPropPanel::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
    OnTimeSlider();
    CDialog::OnHScroll(nSBCode, nPos, pScrollBar);
}

// Moves one half-second step down but not below the range. The host is given the time even at the
// limit, where the slider has not moved.
void CTransPropPanel::OnTimeDec() {
    int lower = 0, upper = 0;
    m_timeSlider.GetRange(lower, upper);
    if (m_timeSlider.GetPos() - 1 >= lower) m_timeSlider.SetPos(m_timeSlider.GetPos() - 1);
    OnTimeSlider();
}

void CTransPropPanel::OnTimeInc() {
    int lower = 0, upper = 0;
    m_timeSlider.GetRange(lower, upper);
    if (upper >= m_timeSlider.GetPos() + 1) m_timeSlider.SetPos(m_timeSlider.GetPos() + 1);
    OnTimeSlider();
}

// One slider step is half a second: position 5 becomes 2.5 and the text "2.5 sec". The effect is
// not touched, so the cached preview frames stay valid.
void CTransPropPanel::OnTimeSlider() {
    double seconds = m_timeSlider.GetPos() * 0.5;
    if (ITransTimeHost* host = TimeHost()) host->SetTime(seconds);
    if (m_pSkin) {
        CString text;
        text.Format("%.1f sec", seconds);
        SetSkinText(u"TransTimeValue", text);
    }
}

// Messages from the time side: 1 means the range is to be read again, 0 that only the position is.
// Setting the slider here does not call OnTimeSlider directly, so this handler does not send the
// time back itself.
LRESULT CTransPropPanel::OnTimeNotify(WPARAM wParam, LPARAM) {
    ITransTimeHost* host = TimeHost();
    if (!host) return 0;
    if (wParam == 1) {
        ReadTimeRange();
    } else if (wParam == 0) {
        double t = 0.0;
        host->GetTime(&t);
        m_timeSlider.SetPos(HalfSeconds(t));
    }
    return 0;
}

void CTransPropPanel::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent != kPreviewTimer) {
        CDialog::OnTimer(nIDEvent);
        return;
    }
    DrawPreview();
    // Cycles through frames 0 to 14. At the 100 ms interval set by OnShowWindow, one round takes
    // about 1.5 seconds.
    m_frameIndex = (m_frameIndex + 1) % 15;
}

// List and index are reset together. DrawPreview appends each new frame at the end of the list, so
// starting from any index but 0 with an empty list would store a frame under the wrong number.
void CTransPropPanel::DropPreviewCache() {
    m_previewCache.DeleteImageList();
    m_frameIndex = 0;
}

// Draws the current frame, rendering it only if it is not yet in the image list. The first round
// therefore costs 15 renders and later rounds only copy pictures, until an edit drops the cache.
void CTransPropPanel::DrawPreview() {
    if (!m_pEffect || !m_haveFrames || !m_preview.GetSafeHwnd()) return;
    CRect area;
    m_preview.GetClientRect(area);
    area.DeflateRect(1, 1);
    int W = area.Width(), H = area.Height();
    if (W <= 0 || H <= 0) return;
    double ratio = static_cast<double>(m_frames.Width()) / m_frames.Height();
    int width = m_frames.Width(), height = m_frames.Height();
    // Shrinks to fit but never enlarges, keeping the proportions. A 400 x 300 picture in a 200 x
    // 100 area becomes 200 x 150 by width, then 133 x 100 by height, and is centred at x = 33, y =
    // 0.
    if (W < width) {
        width = W;
        height = static_cast<int>(W / ratio);
    }
    if (H < height) {
        height = H;
        width = static_cast<int>(ratio * H);
    }
    if (width <= 0 || height <= 0) return;
    int x = (W - width) / 2, y = (H - height) / 2;

    if (!m_previewCache.GetSafeHandle()) {
        m_previewCache.Create(width, height, ILC_COLOR32, 15, 7);
        // Remembered for CachedPreviewFrame, which must create bitmaps of the size the list was
        // made with.
        m_previewSize = CSize(width, height);
    }
    // True when the frame is the next one to append. This relies on frames being asked for in
    // ascending order without gaps.
    if (m_previewCache.GetImageCount() <= m_frameIndex) {
        // Both sources are reloaded from the kept copies before each render, so whatever an effect
        // does to its input buffers cannot carry over into the next frame.
        m_frames.Load(m_previewFirst, m_frames.First());
        m_frames.Load(m_previewSecond, m_frames.Second());
        // Called directly, so the first frame is drawn at progress 0.
        m_pEffect->Render(m_frames.Header(), m_frames.First(), m_frames.Second(), m_frames.Result(),
                          m_frameIndex * 0.07142857142857142);
        HBITMAP full = m_frames.MakeBitmap();
        CDC source, target;
        CClientDC client(this);
        source.CreateCompatibleDC(&client);
        target.CreateCompatibleDC(&client);
        CBitmap fitted;
        fitted.CreateCompatibleBitmap(&client, width, height);
        HGDIOBJ oldSource = ::SelectObject(source.GetSafeHdc(), full);
        CBitmap* oldTarget = target.SelectObject(&fitted);
        target.SetStretchBltMode(COLORONCOLOR);
        target.StretchBlt(0, 0, width, height, &source, 0, 0, m_frames.Width(), m_frames.Height(), SRCCOPY);
        // Both bitmaps have to leave their device contexts first: one is deleted next, and an
        // image list cannot take a bitmap that is still selected.
        target.SelectObject(oldTarget);
        ::SelectObject(source.GetSafeHdc(), oldSource);
        if (full) ::DeleteObject(full);
        m_previewCache.Add(&fitted, static_cast<CBitmap*>(nullptr));
    }
    // If the frame could not be added, the count has not passed the index and nothing is drawn.
    if (m_frameIndex < m_previewCache.GetImageCount()) {
        CClientDC dc(&m_preview);
        m_previewCache.Draw(&dc, m_frameIndex, CPoint(x, y + 1), ILD_NORMAL);
    }
}

// Makes a new bitmap holding a copy of a cached frame, or returns null if that frame is not
// cached. The panel keeps no handle to it, so deleting it falls to the receiver.
HBITMAP CTransPropPanel::CachedPreviewFrame(int index) {
    if (!m_previewCache.GetSafeHandle() || index < 0 || index >= m_previewCache.GetImageCount()) return nullptr;
    CClientDC client(this);
    CDC dc;
    dc.CreateCompatibleDC(&client);
    HBITMAP bitmap = ::CreateCompatibleBitmap(client.GetSafeHdc(), m_previewSize.cx, m_previewSize.cy);
    HGDIOBJ old = ::SelectObject(dc.GetSafeHdc(), bitmap);
    m_previewCache.Draw(&dc, index, CPoint(0, 0), ILD_NORMAL);
    ::SelectObject(dc.GetSafeHdc(), old);
    return bitmap;
}

// Answers with one preview frame as a bitmap; the highest number is 14, as in the 15-frame cycle,
// and anything above it gets 0.
LRESULT CTransPropPanel::OnPreviewRequest(WPARAM wParam, LPARAM) {
    if (wParam > 14) return 0;
    // The cache fills in frame order.
    int keep = m_frameIndex;
    // Asking for frame 3 while two frames are cached redraws 0 and 1 from the list and renders 2
    // and 3. The animation's own index is put back afterwards.
    for (int i = 0; i <= static_cast<int>(wParam); ++i) {
        m_frameIndex = i;
        DrawPreview();
    }
    m_frameIndex = keep;
    return reinterpret_cast<LRESULT>(CachedPreviewFrame(static_cast<int>(wParam)));
}

void CTransPropPanel::OnSize(UINT nType, int cx, int cy) {
    CDialog::OnSize(nType, cx, cy);
    // Size messages also arrive while the window is being created, before BindEffect has supplied
    // a skin host.
    if (m_pSkin) m_pSkin->SizeElement(u"TransPropClient", cx, cy);
}

void CTransPropPanel::OnPaint() {
    CPaintDC dc(this);
    if (!m_pSkin) return;
    CRect clip;
    dc.GetClipBox(clip);
    m_pSkin->DrawElement(u"TransPropClient", dc.GetSafeHdc(), clip);
}

// Reports the background as handled, because OnPaint draws the skin over the clip area; erasing
// first would flicker.
BOOL CTransPropPanel::OnEraseBkgnd(CDC*) { return TRUE; }

// Draws the part of the panel's skin that lies behind the slider, so the slider looks transparent.
// The context is the panel that BindEffect registered; FALSE says nothing was painted.
BOOL CTransPropPanel::PaintSliderBackground(HDC dc, CWnd* slider, const RECT& client, void* context) {
    auto* panel = static_cast<CTransPropPanel*>(context);
    if (!panel->m_pSkin) return FALSE;
    CRect rc(client);
    slider->MapWindowPoints(panel, rc);
    POINT origin{};
    ::GetViewportOrgEx(dc, &origin);
    ::SetViewportOrgEx(dc, origin.x - rc.left, origin.y - rc.top, nullptr);
    // With the viewport shifted, panel coordinates land correctly in the slider's context: for a
    // slider at (40, 120), panel point (40, 120) falls on its top left corner. The old origin is
    // restored afterwards because the context belongs to the caller.
    panel->m_pSkin->DrawElement(u"TransPropClient", dc, rc);
    ::SetViewportOrgEx(dc, origin.x, origin.y, nullptr);
    return TRUE;
}

void CTransPropPanel::OnShowWindow(BOOL bShow, UINT nStatus) {
    CDialog::OnShowWindow(bShow, nStatus);
    // Reuses the timer id, so this replaces the 300 ms interval from OnInitDialog. A hidden panel
    // has no timer and renders nothing.
    if (bShow) SetTimer(kPreviewTimer, 100);
    else KillTimer(kPreviewTimer);
}

// First half of closing, shared by OK and Cancel. The parent is told while the window still
// exists, and the globals are cleared before the caller destroys it.
void CTransPropPanel::ClosePanel() {
    KillTimer(kPreviewTimer);
    if (CWnd* parent = GetParent()) parent->SendMessage(WM_TRANS_PANEL_CLOSING);
    if (g_pTransPropPanel == this) g_pTransPropPanel = nullptr;
    g_panelOwner.store(nullptr);
}

void CTransPropPanel::OnOK() {
    ClosePanel();
    if (CTransBase* e = m_pEffect) {
        UpdateData(TRUE);
        // Apply takes both spins, also one the effect does not use: a count it does not
        // use changes nothing, and editing still leaves that count alone.
        e->horzlines = SpinValue(m_horzSpin);
        e->vertlines = SpinValue(m_vertSpin);
        e->direction = m_direction;
        e->bgcolor = m_color;
        e->invert = m_invert;
        // The snapshot follows the accepted values, so they become what a later restore would
        // return to.
        m_saved[0] = e->horzlines;
        m_saved[1] = e->vertlines;
        m_saved[2] = e->direction;
        m_saved[3] = e->invert;
        m_saved[4] = static_cast<LONG>(e->bgcolor);
        if (CKvEditTransCtrl* owner = Owner()) owner->SetModifiedFlag();
    }
    // Has to be the last statement, since PostNcDestroy deletes this object during the call.
    DestroyWindow();
}

// Edits have already been written to the effect as they were made, so cancelling means writing the
// snapshot back.
void CTransPropPanel::OnCancel() {
    ClosePanel();
    if (CTransBase* e = m_pEffect) {
        e->horzlines = m_saved[0];
        e->vertlines = m_saved[1];
        e->direction = m_saved[2];
        e->invert = m_saved[3];
        e->bgcolor = static_cast<COLORREF>(m_saved[4]);
    }
    DestroyWindow();
}

void CTransPropPanel::OnClose() {
    // Closed from outside: the effect keeps its values.
    m_pEffect = nullptr;
    g_panelOwner.store(nullptr);
    Default();
}

// Every way of closing ends here. Clearing the effect and m_haveFrames makes DrawPreview return at
// once if it is still called.
void CTransPropPanel::OnDestroy() {
    m_pEffect = nullptr;
    DropPreviewCache();
    KillTimer(kPreviewTimer);
    m_haveFrames = FALSE;
    m_previewFirst.clear();
    m_previewSecond.clear();
    CDialog::OnDestroy();
}

// Closes the panel only if it shows an effect of this control; a null owner or another control's
// panel is left alone. When SendMessage returns, OnClose has cleared m_pEffect, so the panel no
// longer reaches the effect or its owner.
void CloseTransPropPanelOf(CKvEditTransCtrl* owner) {
    if (!owner || g_panelOwner.load() != owner) return;
    if (g_pTransPropPanel && g_pTransPropPanel->GetSafeHwnd())
        ::SendMessage(g_pTransPropPanel->GetSafeHwnd(), WM_CLOSE, 0, 0);
}

namespace {

// CTransBase::ShowProperties of every effect opens the panel through here.
HWND OpenTransPropPanel(CTransBase* effect, HWND parent, HWND previous, IUnknown* skin) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    // A previous window that no longer exists is no window to close.
    if (previous && !::IsWindow(previous)) previous = nullptr;
    // Without a panel, any previous window is closed and a new one created. A live panel is reused
    // with the parent it already has, and the previous window is closed only if it is a different
    // one.
    if (!g_pTransPropPanel) {
        if (previous) ::SendMessage(previous, WM_CLOSE, 0, 0);
        auto* panel = new CTransPropPanel(CWnd::FromHandle(parent));
        if (!panel->Create(IDD_TRANS_PROP_PANEL, CWnd::FromHandle(parent))) {
            delete panel;
            return nullptr;
        }
        g_pTransPropPanel = panel;
    } else if (previous && previous != g_pTransPropPanel->GetSafeHwnd()) {
        ::SendMessage(previous, WM_CLOSE, 0, 0);
    }
    if (!g_pTransPropPanel) return nullptr;
    g_pTransPropPanel->BindEffect(effect, skin);
    return g_pTransPropPanel->GetSafeHwnd();
}

// Registers the opener while static objects are initialised, before any effect can ask for its
// properties from normal code. The comma expression exists to give the constant a value; the call
// is what matters.
const bool g_openerInstalled = (SetTransPanelOpener(&OpenTransPropPanel), true);

}  // namespace
