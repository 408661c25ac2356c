// CAudioPickerPage: the picker's page, showing the 20 band levels as vertical bars refreshed ten times a second.
#include "audio_picker_page.h"

#include <array>
#include <new>

#include "win32/module.h"

namespace {

// Shows levels polled from an IAudioPickerBands object in a property page of progress bars.
// OnConnect gets the interface, OnActivate sets the bar ranges and starts the timer, and each tick
// copies a new block into the bars. OnDeactivate stops the ticks, and OnDisconnect or the
// destructor gives the interface back. The layout is static data, tied to the message code by the
// control numbers 1013 to 1032.
constexpr UINT kTitleString = 1015;  // "Audio  graph"
constexpr int kFirstBar = 1013;
constexpr int kBars = 20;
constexpr UINT_PTR kTimer = 100;

constexpr DWORD kBar = WS_VISIBLE | WS_BORDER | PBS_VERTICAL;

// Dialog 102 in pixels: 20 bars of 10 by 226 at y 96, 17.5 apart, the last one at 343.
std::array<DLGITEMLAYOUT, kBars + 3> MakeItems() {
    std::array<DLGITEMLAYOUT, kBars + 3> items{};
    for (int i = 0; i < kBars; ++i) {
        // Integer division stands in for the half pixels: bar 1 lands at 12 + 35 / 2 = 29 and bar
        // 2 at 12 + 70 / 2 = 47. Bar 19 would come out at 344, hence its fixed 343.
        const short x = static_cast<short>(i < kBars - 1 ? 12 + i * 35 / 2 : 343);
        items[i] = {static_cast<WORD>(kFirstBar + i), PROGRESS_CLASS, "", kBar, 0, x, 96, 10, 226};
    }
    items[kBars] = {0xFFFF, "Static", "#103", WS_VISIBLE | SS_BITMAP, 0, 12, 14, 152, 68};
    items[kBars + 1] = {0xFFFF, "Static", "kavrion Audio Picker Filter", WS_VISIBLE | SS_LEFT, 0, 177, 22, 194, 24};
    items[kBars + 2] = {0xFFFF, "Static", "", WS_VISIBLE | SS_LEFT, 0, 177, 52, 206, 24};
    return items;
}
// kLayout keeps a pointer into this array, so it must outlive every page built from that layout.
const std::array<DLGITEMLAYOUT, kBars + 3> kItems = MakeItems();
const DLGLAYOUT kLayout = {WS_CHILD,     0, 0, 0, 416, 348, nullptr, nullptr, "MS Sans Serif", 10, kItems.data(),
                           kItems.size()};

// The address of an object inside this module is enough to find the module's handle.
HINSTANCE ThisModule() { return win32::ModuleFromAddress(reinterpret_cast<const void*>(&kLayout)); }

}  // namespace

CUnknown* CAudioPickerPage::CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) {
    auto* page = new (std::nothrow) CAudioPickerPage(pUnk);
    if (!page && phr) *phr = E_OUTOFMEMORY;
    return page;
}

CAudioPickerPage::CAudioPickerPage(LPUNKNOWN pUnk)
    : CBasePropertyPage(TEXT("Setting"), pUnk, &kLayout, ThisModule(), kTitleString) {}

CAudioPickerPage::~CAudioPickerPage() {
    // Covers a page destroyed while still connected; OnDisconnect nulls the pointer, so the
    // reference is not released twice.
    if (m_bands) m_bands->Release();
}

HRESULT CAudioPickerPage::OnConnect(IUnknown* pUnknown) {
    if (FAILED(pUnknown->QueryInterface(IID_IAudioPickerBands, reinterpret_cast<void**>(&m_bands))) || !m_bands) {
        m_bands = nullptr;
        return E_NOINTERFACE;
    }
    m_active = FALSE;
    return S_OK;
}

HRESULT CAudioPickerPage::OnDisconnect() {
    if (!m_bands) return E_UNEXPECTED;
    m_bands->Release();
    m_bands = nullptr;
    return S_OK;
}

HRESULT CAudioPickerPage::OnActivate() {
    for (int i = 0; i < kBars; ++i) SendDlgItemMessage(m_Dlg, kFirstBar + i, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
    m_active = TRUE;
    SetTimer(m_Dlg, kTimer, 100, nullptr);
    return S_OK;
}

HRESULT CAudioPickerPage::OnDeactivate() {
    m_active = FALSE;
    KillTimer(m_Dlg, kTimer);
    return S_OK;
}

INT_PTR CAudioPickerPage::OnReceiveMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_TIMER) {
        // A hidden page skips the query. The block starts zeroed, so a call that fills in nothing
        // shows empty bars.
        if (IsWindowVisible(hwnd) && wParam == kTimer && m_bands) {
            AudioBandBlock block{};
            m_bands->GetBands(&block);
            for (int i = 0; i < kBars; ++i) SendDlgItemMessage(hwnd, kFirstBar + i, PBM_SETPOS, block.Bands[i], 0);
        }
        return 1;
    }
    return CBasePropertyPage::OnReceiveMessage(hwnd, uMsg, wParam, lParam);
}
