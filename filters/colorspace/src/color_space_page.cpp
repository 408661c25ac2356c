// CColorSpacePage: the converter's "Setting" page.
#include "color_space_page.h"

#include <new>

namespace {

// A radio button and the setting value it stands for.
struct Choice {
    int id;
    int value;
};
// Values 1 and 2 stand for VideoInfo and VideoInfo2, and 0 for no restriction. The ids must match
// the radios in kItems.
const Choice kInFormat[] = {{1012, 0}, {1013, 1}, {1014, 2}};
const Choice kOutFormat[] = {{1015, 0}, {1016, 1}, {1017, 2}};
const Choice kAspect[] = {{1018, 0}, {1019, 1}, {1020, 2}};
// The values are format codes shared with the converter. RGB565 (13) is absent because
// InputFormatOf accepts no such input.
const Choice kInSubtype[] = {{1022, 0},  {1049, 5}, {1023, 7}, {1029, 9}, {1030, 11},
                             {1026, 15}, {1031, 1}, {1024, 2}, {1025, 3}};
// RGB565 (13) is offered here but RGB8 (15) is not, matching OutputFormatOf, which returns 0 for
// RGB8.
const Choice kOutSubtype[] = {{1040, 0},  {1041, 5}, {1045, 7}, {1046, 9}, {1044, 11},
                              {1047, 13}, {1042, 1}, {1043, 2}, {1048, 3}};

constexpr int kCaptureButton = 1028;
constexpr int kCaptureFile = 1032;
constexpr int kAspectFirst = 1018, kAspectLast = 1021;  // the aspect radios and their group box

constexpr DWORD kRadio = WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON;
// WS_GROUP on the first radio of a set starts a new group. Automatic radio buttons clear only
// their own group, so without it a click on an output radio would also clear the input choice.
constexpr DWORD kGroupStart = kRadio | WS_GROUP;
constexpr DWORD kBox = WS_VISIBLE | BS_GROUPBOX;

// Dialog 102 in pixels.
const DLGITEMLAYOUT kItems[] = {
    {0xFFFF, "Button", "Input", kBox, 0, 8, 6, 170, 80},
    {1012, "Button", "Any Formart", kGroupStart, 0, 16, 22, 150, 18},
    {1013, "Button", "VideoInfo", kRadio, 0, 16, 42, 150, 18},
    {1014, "Button", "VideoInfo2", kRadio, 0, 16, 62, 150, 18},
    {0xFFFF, "Button", "Output", kBox, 0, 190, 6, 176, 80},
    {1015, "Button", "Any Formart", kGroupStart, 0, 198, 22, 150, 18},
    {1016, "Button", "VideoInfo", kRadio, 0, 198, 42, 150, 18},
    {1017, "Button", "VideoInfo2", kRadio, 0, 198, 62, 150, 18},
    {1021, "Button", "Aspect Ratio", kBox, 0, 8, 90, 358, 44},
    {1018, "Button", "Original", kGroupStart, 0, 16, 108, 100, 18},
    {1019, "Button", "Standard (4:3)", kRadio, 0, 126, 108, 110, 18},
    {1020, "Button", "Wide (16:9)", kRadio, 0, 246, 108, 110, 18},
    {0xFFFF, "Button", "Input MediaType", kBox, 0, 8, 140, 170, 204},
    {1022, "Button", "Any MediaType/Subtype", kGroupStart, 0, 16, 156, 158, 18},
    {1049, "Button", "ARGB32", kRadio, 0, 16, 176, 150, 18},
    {1023, "Button", "RGB32", kRadio, 0, 16, 196, 150, 18},
    {1029, "Button", "RGB24", kRadio, 0, 16, 216, 150, 18},
    {1030, "Button", "RGB555", kRadio, 0, 16, 236, 150, 18},
    {1026, "Button", "RGB8", kRadio, 0, 16, 256, 150, 18},
    {1031, "Button", "YUY2", kRadio, 0, 16, 276, 150, 18},
    {1024, "Button", "UYVY", kRadio, 0, 16, 296, 150, 18},
    {1025, "Button", "YV12", kRadio, 0, 16, 316, 150, 18},
    {0xFFFF, "Button", "Output MediaType", kBox, 0, 190, 140, 176, 204},
    {1040, "Button", "Any MediaType/Subtype", kGroupStart, 0, 198, 156, 164, 18},
    {1041, "Button", "ARGB32", kRadio, 0, 198, 176, 150, 18},
    {1045, "Button", "RGB32", kRadio, 0, 198, 196, 150, 18},
    {1046, "Button", "RGB24", kRadio, 0, 198, 216, 150, 18},
    {1044, "Button", "RGB555", kRadio, 0, 198, 236, 150, 18},
    {1047, "Button", "RGB565", kRadio, 0, 198, 256, 150, 18},
    {1042, "Button", "YUY2", kRadio, 0, 198, 276, 150, 18},
    {1043, "Button", "UYVY", kRadio, 0, 198, 296, 150, 18},
    {1048, "Button", "YV12", kRadio, 0, 198, 316, 150, 18},
    {0xFFFF, "Static", "KV Color Space Converter Filter\n\nhttps://www.example.org/", WS_VISIBLE | SS_LEFT, 0, 8, 352,
     280, 52},
    {kCaptureButton, "Button", "Capture", WS_TABSTOP | WS_DISABLED | BS_PUSHBUTTON, 0, 300, 352, 66, 24},
    {kCaptureFile, "Edit", "", WS_TABSTOP | WS_DISABLED | WS_BORDER | ES_AUTOHSCROLL, 0, 300, 380, 66, 22},
};
const DLGLAYOUT kLayout = {WS_CHILD, 0,       0,       0, 374,    418,
                           nullptr,  nullptr, nullptr, 0, kItems, sizeof(kItems) / sizeof(kItems[0])};

// Sets every button of the group explicitly, because CheckDlgButton does not clear the neighbours.
// A value that is not in the table leaves the whole group unchecked, and Read then keeps that
// value unchanged.
template <size_t N>
void CheckChoice(HWND dlg, const Choice (&group)[N], int value) {
    for (const Choice& c : group) CheckDlgButton(dlg, c.id, c.value == value ? BST_CHECKED : BST_UNCHECKED);
}

// The value of the checked radio; a group with none checked keeps its value.
template <size_t N>
void Read(HWND dlg, const Choice (&group)[N], int* value) {
    for (const Choice& c : group)
        if (IsDlgButtonChecked(dlg, c.id) == BST_CHECKED) {
            *value = c.value;
            return;
        }
}

// Walks the ids from 1018 to 1021, so the three radios and their box must keep consecutive ids.
void EnableAspect(HWND dlg, BOOL enable) {
    for (int id = kAspectFirst; id <= kAspectLast; ++id) EnableWindow(GetDlgItem(dlg, id), enable);
}

}  // namespace

CUnknown* CColorSpacePage::CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) {
    // The non-throwing form yields null on exhaustion, which is then reported through phr rather
    // than as an exception crossing the COM boundary.
    auto* page = new (std::nothrow) CColorSpacePage(pUnk);
    if (!page && phr) *phr = E_OUTOFMEMORY;
    return page;
}

CColorSpacePage::CColorSpacePage(LPUNKNOWN pUnk) : CBasePropertyPage(TEXT("Setting"), pUnk, &kLayout, "Setting") {}

// Covers a page destroyed while still connected. OnDisconnect nulls both pointers, so a reference
// is not released twice.
CColorSpacePage::~CColorSpacePage() {
    if (m_settings) m_settings->Release();
    if (m_snapshot) m_snapshot->Release();
}

// Each successful query adds a reference that the page holds until OnDisconnect or destruction.
// The object must offer both interfaces, otherwise the connection is refused.
HRESULT CColorSpacePage::OnConnect(IUnknown* pUnknown) {
    if (FAILED(pUnknown->QueryInterface(IID_IColorSpaceSettings, reinterpret_cast<void**>(&m_settings))) || !m_settings)
        return E_NOINTERFACE;
    // The settings are copied once, here. OnActivate draws from these copies, so a value changed
    // elsewhere after connecting does not show up on the page.
    m_settings->GetInFormatType(&m_inFormatType);
    m_settings->GetOutFormatType(&m_outFormatType);
    m_settings->GetAspect(&m_aspect);
    m_settings->GetInSubtype(&m_inSubtype);
    m_settings->GetOutSubtype(&m_outSubtype);
    if (FAILED(pUnknown->QueryInterface(IID_IColorSpaceSnapshot, reinterpret_cast<void**>(&m_snapshot))) ||
        !m_snapshot) {
        // Refused: the page keeps no hold on the object.
        m_settings->Release();
        // Nulling matters after the release: the destructor would otherwise release again, and
        // OnApplyChanges would call through a stale pointer.
        m_settings = nullptr;
        m_snapshot = nullptr;
        return E_NOINTERFACE;
    }
    m_active = FALSE;
    return S_OK;
}

HRESULT CColorSpacePage::OnDisconnect() {
    // Without a connection, or on a second disconnect, there is nothing to release and the call
    // reports E_UNEXPECTED.
    if (!m_settings) return E_UNEXPECTED;
    m_settings->Release();
    m_settings = nullptr;
    if (m_snapshot) m_snapshot->Release();
    m_snapshot = nullptr;
    return S_OK;
}

// Fills the controls from the page's copies and sets m_active last, so commands sent while the
// controls are being filled do not mark the page as changed.
HRESULT CColorSpacePage::OnActivate() {
    CheckChoice(m_Dlg, kInFormat, m_inFormatType);
    CheckChoice(m_Dlg, kOutFormat, m_outFormatType);
    CheckChoice(m_Dlg, kAspect, m_aspect);
    CheckChoice(m_Dlg, kInSubtype, m_inSubtype);
    CheckChoice(m_Dlg, kOutSubtype, m_outSubtype);
    // The aspect choice has an effect only in a VideoInfo2 header, so it is greyed out when the
    // output is restricted to VideoInfo (1).
    EnableAspect(m_Dlg, m_outFormatType != 1);
    m_active = TRUE;
    return S_OK;
}

// Choices not yet applied are not saved here. The next activation shows the last values connected
// or applied.
HRESULT CColorSpacePage::OnDeactivate() {
    m_active = FALSE;
    return S_OK;
}

// Reads all five groups into the page's copies first, then passes all five on, changed or not.
// With no connection the copies are still updated, but the call returns E_UNEXPECTED.
HRESULT CColorSpacePage::OnApplyChanges() {
    Read(m_Dlg, kInFormat, &m_inFormatType);
    Read(m_Dlg, kOutFormat, &m_outFormatType);
    Read(m_Dlg, kAspect, &m_aspect);
    Read(m_Dlg, kInSubtype, &m_inSubtype);
    Read(m_Dlg, kOutSubtype, &m_outSubtype);
    if (!m_settings) return E_UNEXPECTED;
    m_settings->SetInFormatType(m_inFormatType);
    m_settings->SetOutFormatType(m_outFormatType);
    m_settings->SetAspect(m_aspect);
    m_settings->SetInSubtype(m_inSubtype);
    m_settings->SetOutSubtype(m_outSubtype);
    return S_OK;
}

INT_PTR CColorSpacePage::OnReceiveMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_INITDIALOG) {
        // Setting the text makes the edit control send a change command. The page is not active
        // yet, so that command does not make it dirty.
        SetDlgItemText(hwnd, kCaptureFile, "capture.bmp");
        return TRUE;
    }
    if (uMsg == WM_COMMAND) {
        // A zero high word is a button click. Other notifications, such as an edit change, skip
        // the id checks but still reach the dirty test below.
        if (HIWORD(wParam) == 0) {
            const int id = LOWORD(wParam);
            // "Any" (1015) and VideoInfo2 (1017) can both lead to a header with an aspect ratio,
            // while VideoInfo (1016) cannot. This changes only the controls; the setting itself
            // waits for OnApplyChanges.
            if (id == 1015 || id == 1017) EnableAspect(hwnd, TRUE);
            if (id == 1016) EnableAspect(hwnd, FALSE);
            if (id == kCaptureButton) {
                char file[MAX_PATH] = "";
                GetDlgItemText(hwnd, kCaptureFile, file, sizeof file);  // read, nothing further
            }
        }
        // While active, any command counts as a change, without comparing old and new values. The
        // site is told so that it can offer Apply; it may be null when no site is set.
        if (m_active) {
            m_bDirty = TRUE;
            if (m_pPageSite) m_pPageSite->OnStatusChange(PROPPAGESTATUS_DIRTY);
        }
        return TRUE;
    }
    return CBasePropertyPage::OnReceiveMessage(hwnd, uMsg, wParam, lParam);
}
