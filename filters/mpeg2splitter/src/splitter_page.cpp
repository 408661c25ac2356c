// CSplitterPage: the splitter's property page.
#include "splitter_page.h"

#include <algorithm>
#include <new>
#include <string>

#include "win32/module.h"
#include "win32/resource.h"

namespace mpeg2splitter {

namespace {

constexpr int kAc3List = 1000;
constexpr int kLpcmList = 1001;
constexpr int kSubtitleList = 1003;
// These two name resources in the module, for LoadBitmap and LoadString; the ids around them name
// controls on the dialog.
constexpr int kLogo = 102;
constexpr int kTitleString = 1;
constexpr int kLogoControl = 1100;  // the static that shows the logo
constexpr char kNoSubtitle[] = "-- No Subtitle --";

// CBS_SORT does not disturb the item order here, because CB_INSERTSTRING, unlike CB_ADDSTRING,
// puts an item exactly where it is told even in a sorted list.
constexpr DWORD kList = WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_SORT;
constexpr DWORD kLabel = WS_VISIBLE | SS_LEFT;

// Dialog 101 in pixels (dialog units × 1.5 across, × 1.625 down, the labels a little
// wider for the fonts here); a drop-down list's height is its open list's.
const DLGITEMLAYOUT kItems[] = {
    {kLogoControl, "Static", "", WS_VISIBLE | SS_BITMAP, 0, 11, 2, 131, 67},
    {0xFFFF, "Static", "kavrion Mpeg-2 Splitter \nhttps://www.example.org/", kLabel, 0, 149, 11, 144, 33},
    {0xFFFF, "Static", "Subtitle", kLabel, 0, 39, 101, 52, 16},
    {kSubtitleList, "ComboBox", "", kList, 0, 93, 96, 168, 148},
    {0xFFFF, "Static", "AC3", kLabel, 0, 39, 128, 52, 16},
    {kAc3List, "ComboBox", "", kList, 0, 93, 127, 168, 135},
    {0xFFFF, "Static", "LPCM", kLabel, 0, 39, 161, 52, 16},
    {kLpcmList, "ComboBox", "", kList, 0, 93, 156, 168, 114},
    // Last, so that it lies under the labels and lists it frames.
    {0xFFFF, "Button", "StreamInfo", WS_VISIBLE | BS_GROUPBOX, 0, 11, 80, 263, 111},
};
// The page must enclose its items: the group box ends at 11 + 263 = 274 across and 80 + 111 = 191
// down, inside 293 by 224.
const DLGLAYOUT kLayout = {WS_CHILD, 0,       0,       0, 293,    224,
                           nullptr,  nullptr, nullptr, 0, kItems, sizeof(kItems) / sizeof(kItems[0])};

// An address inside this module finds the module that holds the page's resources, which need not
// be the executable that loaded it.
HMODULE ThisModule() { return win32::ModuleFromAddress(reinterpret_cast<const void*>(&kLayout)); }

// String 1 of the module's table, loaded once.
const char* PageTitle() {
    // The string is static because the caller gets a bare pointer into it. If LoadString fails,
    // the title stays empty.
    static const std::string title = [] {
        char text[64] = "";
        LoadString(ThisModule(), kTitleString, text, sizeof text);
        return std::string(text);
    }();
    return title.c_str();
}

// The position becomes the item's index, and OnReceiveMessage later uses that index to look up the
// stream id.
void Insert(HWND dlg, int list, int position, const char* text) {
    SendDlgItemMessage(dlg, list, CB_INSERTSTRING, static_cast<WPARAM>(position), reinterpret_cast<LPARAM>(text));
}

}  // namespace

CUnknown* CSplitterPage::CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) {
    auto* page = new (std::nothrow) CSplitterPage(pUnk);
    if (!page && phr) *phr = E_OUTOFMEMORY;
    return page;
}

CSplitterPage::CSplitterPage(LPUNKNOWN pUnk)
    : CBasePropertyPage(TEXT("Splitter Property"), pUnk, &kLayout, PageTitle()) {
    // FillLists reads m_info, and the class gives it no initial value, so it is set up before
    // OnConnect can fill it.
    InitStreamInfo(&m_info);
}

CSplitterPage::~CSplitterPage() {
    if (m_streamInfo) m_streamInfo->Release();
}

// The new interface is obtained before the old one is released, so a failed query leaves the page
// connected as it was. m_info is a snapshot taken here; FillLists shows that copy and does not
// fetch a newer one.
HRESULT CSplitterPage::OnConnect(IUnknown* pUnknown) {
    ISplitterStreamInfo* info = nullptr;
    if (FAILED(pUnknown->QueryInterface(IID_ISplitterStreamInfo, reinterpret_cast<void**>(&info))) || !info)
        return E_NOINTERFACE;
    if (m_streamInfo) m_streamInfo->Release();
    m_streamInfo = info;
    return m_streamInfo->GetStreamInfo(&m_info);
}

HRESULT CSplitterPage::OnDisconnect() {
    if (!m_streamInfo) return E_UNEXPECTED;
    m_streamInfo->Release();
    m_streamInfo = nullptr;
    // With the pointer already cleared, FillLists skips GetSelectedIds and works from the m_info
    // it still holds.
    if (m_Dlg) FillLists();
    return S_OK;
}

HRESULT CSplitterPage::OnActivate() {
    FillLists();
    m_active = TRUE;
    return S_OK;
}

HRESULT CSplitterPage::OnDeactivate() {
    m_active = FALSE;
    return S_OK;
}

// Rebuilds the lists so that item n of an audio list matches entry n of its id array. Audio
// entries of kinds 33, 34, 33 become AC3 items 0 and 1 and LPCM item 0. The dialog window must
// exist.
void CSplitterPage::FillLists() {
    BYTE ac3 = 0, lpcm = 0, subpicture = 0;
    if (m_streamInfo) m_streamInfo->GetSelectedIds(&ac3, &lpcm, &subpicture);
    for (int list : {kAc3List, kLpcmList, kSubtitleList}) SendDlgItemMessage(m_Dlg, list, CB_RESETCONTENT, 0, 0);
    m_ac3Count = m_lpcmCount = 0;
    const int audioCount = std::clamp(m_info.audioCount, 0, 64);
    for (int i = 0; i < audioCount; ++i) {
        const AudioStreamEntry& a = m_info.audio[i];
        // Kind 33 goes to the AC3 list and 34 to the LPCM list; other kinds are not shown.
        if (a.kind != 33 && a.kind != 34) continue;
        const bool isAc3 = a.kind == 33;
        const int list = isAc3 ? kAc3List : kLpcmList;
        int& count = isAc3 ? m_ac3Count : m_lpcmCount;
        BYTE* ids = isAc3 ? m_ac3Ids : m_lpcmIds;
        // The id arrays hold kMaxListed (10) entries, so an eleventh stream of the same kind is
        // left out of the list as well.
        if (count >= kMaxListed) continue;
        Insert(m_Dlg, list, count, a.text);
        if (a.secondId == (isAc3 ? ac3 : lpcm))
            SendDlgItemMessage(m_Dlg, list, CB_SETCURSEL, static_cast<WPARAM>(count), 0);
        ids[count++] = a.secondId;
    }
    // Item 0 is the "no subtitle" choice, so subpicture i sits at item i + 1, and OnReceiveMessage
    // subtracts the 1 again.
    Insert(m_Dlg, kSubtitleList, 0, kNoSubtitle);
    if (subpicture == kNoSubpicture) SendDlgItemMessage(m_Dlg, kSubtitleList, CB_SETCURSEL, 0, 0);
    const int subpictureCount = std::clamp(m_info.subpictureCount, 0, 64);
    for (int i = 0; i < subpictureCount; ++i) {
        const SubpictureStreamEntry& s = m_info.subpictures[i];
        Insert(m_Dlg, kSubtitleList, i + 1, s.text);
        if (s.subId == subpicture)
            SendDlgItemMessage(m_Dlg, kSubtitleList, CB_SETCURSEL, static_cast<WPARAM>(i + 1), 0);
    }
    // A list without streams is greyed out; for subtitles that holds even though item 0 is there.
    EnableWindow(GetDlgItem(m_Dlg, kAc3List), m_ac3Count > 0);
    EnableWindow(GetDlgItem(m_Dlg, kLpcmList), m_lpcmCount > 0);
    EnableWindow(GetDlgItem(m_Dlg, kSubtitleList), subpictureCount > 0);
}

INT_PTR CSplitterPage::OnReceiveMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_INITDIALOG) {
        HBITMAP logo = LoadBitmap(ThisModule(), MAKEINTRESOURCE(kLogo));
        if (logo) SendDlgItemMessage(hwnd, kLogoControl, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(logo));
        return TRUE;
    }
    // The static control does not own the bitmap, so the page deletes it. WM_DESTROY reaches the
    // dialog before its children are destroyed, so the control can still be asked for it. The
    // message then goes on to the base class below.
    if (uMsg == WM_DESTROY) {
        auto logo = reinterpret_cast<HBITMAP>(SendDlgItemMessage(hwnd, kLogoControl, STM_GETIMAGE, IMAGE_BITMAP, 0));
        if (logo) DeleteObject(logo);
    }
    const int id = LOWORD(wParam);
    if (uMsg != WM_COMMAND || (id != kAc3List && id != kLpcmList && id != kSubtitleList))
        return CBasePropertyPage::OnReceiveMessage(hwnd, uMsg, wParam, lParam);
    // Only a choice by the user gets past here: CB_SETCURSEL, as sent by FillLists, raises no
    // CBN_SELCHANGE.
    if (HIWORD(wParam) != CBN_SELCHANGE || !m_streamInfo) return 1;
    const int item = static_cast<int>(SendDlgItemMessage(hwnd, id, CB_GETCURSEL, 0, 0));
    if (item < 0) return 1;  // nothing selected changes nothing
    if (id == kAc3List && item < m_ac3Count) {
        m_streamInfo->SelectStream(33, m_ac3Ids[item]);
    } else if (id == kLpcmList && item < m_lpcmCount) {
        m_streamInfo->SelectStream(34, m_lpcmIds[item]);
    } else if (id == kSubtitleList) {
        // The pin first, so that the choice lands on it when it is new.
        m_streamInfo->CreateStream(48);
        // Item 3, for example, selects subpictures[2]; the bound is the same clamp that FillLists
        // used to add the items.
        if (item == 0) m_streamInfo->SelectStream(48, kNoSubpicture);
        else if (item - 1 < std::clamp(m_info.subpictureCount, 0, 64))
            m_streamInfo->SelectStream(48, m_info.subpictures[item - 1].subId);
    }
    return 1;
}

}  // namespace mpeg2splitter
