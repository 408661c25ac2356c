// CDaubexPage: the logo filter's page, editing region 0: its enable check box and +/- 4 steppers for each side.
#include "daubex_page.h"

#include <new>

#include "win32/module.h"

namespace {

// Shows and edits region 0 of the filter through the interface that OnConnect obtains and
// OnDisconnect or the destructor releases. A stepper click reads the rectangle, moves one side by
// 4 and writes it back; the check box and the Default button set the enable value. After each of
// these the controls are filled from the filter again, so the page holds no copy of the settings.
constexpr UINT kTitleString = 1003;  // "Video Daubex"
constexpr int kDefault = 1001, kEnable = 1004;
constexpr int kLeftField = 1007, kTopField = 1011, kRightField = 1012, kBottomField = 1008;

// Read-only and disabled: the numbers are changed by the buttons alone.
constexpr DWORD kField = WS_VISIBLE | WS_BORDER | WS_DISABLED | ES_RIGHT | ES_READONLY;
constexpr DWORD kButton = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;

// Dialog 101 in pixels.
const DLGITEMLAYOUT kItems[] = {
    {0xFFFF, "Static", "top", WS_VISIBLE | SS_LEFT, 0, 117, 34, 36, 16},
    {kTopField, "Edit", "", kField, 0, 154, 32, 40, 20},
    {1006, "Button", "-", kButton, 0, 207, 29, 36, 23},
    {1005, "Button", "+", kButton, 0, 246, 29, 36, 23},
    {0xFFFF, "Static", "left", WS_VISIBLE | SS_LEFT, 0, 12, 76, 36, 16},
    {kLeftField, "Edit", "", kField, 0, 49, 75, 39, 20},
    {1003, "Button", "-", kButton, 0, 102, 71, 36, 23},
    {1002, "Button", "+", kButton, 0, 141, 71, 36, 23},
    {0xFFFF, "Static", "right", WS_VISIBLE | SS_LEFT, 0, 223, 78, 36, 16},
    {kRightField, "Edit", "", kField, 0, 261, 76, 40, 20},
    {1014, "Button", "-", kButton, 0, 313, 73, 36, 23},
    {1013, "Button", "+", kButton, 0, 352, 73, 36, 23},
    {0xFFFF, "Static", "bot", WS_VISIBLE | SS_LEFT, 0, 115, 125, 36, 16},
    {kBottomField, "Edit", "", kField, 0, 153, 122, 40, 20},
    {1010, "Button", "-", kButton, 0, 205, 120, 36, 23},
    {1009, "Button", "+", kButton, 0, 244, 120, 36, 23},
    {kEnable, "Button", "Enable", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 75, 180, 96, 16},
    {kDefault, "Button", "&Default", kButton, 0, 222, 177, 60, 23},
    // Last, so that it lies beneath the rows it frames.
    {0xFFFF, "Button", "Daubex", WS_VISIBLE | BS_GROUPBOX, 0, 6, 5, 406, 159},
};
const DLGLAYOUT kLayout = {
    WS_CHILD, 0, 0, 0, 420, 211, nullptr, nullptr, "MS Shell Dlg", 8, kItems, sizeof(kItems) / sizeof(kItems[0])};

// The steppers: which side of region 0 each moves, and which way.
struct Stepper {
    int id;
    // A pointer to a RECT member, so that one routine can move whichever side the button stands
    // for.
    LONG RECT::*side;
    int by;
};
// The ids must agree with the + and - buttons in kItems; 1002, for one, is the + beside "left".
const Stepper kSteppers[] = {
    {1002, &RECT::left, 4},  {1003, &RECT::left, -4},  {1005, &RECT::top, 4},    {1006, &RECT::top, -4},
    {1013, &RECT::right, 4}, {1014, &RECT::right, -4}, {1009, &RECT::bottom, 4}, {1010, &RECT::bottom, -4},
};

// Any static object of this module would do as the address to look up.
HINSTANCE ThisModule() { return win32::ModuleFromAddress(reinterpret_cast<const void*>(&kLayout)); }

}  // namespace

CUnknown* CDaubexPage::CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) {
    auto* page = new (std::nothrow) CDaubexPage(pUnk);
    if (!page && phr) *phr = E_OUTOFMEMORY;
    return page;
}

CDaubexPage::CDaubexPage(LPUNKNOWN pUnk)
    : CBasePropertyPage(TEXT("KV Video Daubex Property Page"), pUnk, &kLayout, ThisModule(), kTitleString) {}

CDaubexPage::~CDaubexPage() {
    // Covers a page destroyed while still connected; OnDisconnect nulls the pointer, so the
    // reference is not given back twice.
    if (m_regions) m_regions->Release();
}

HRESULT CDaubexPage::OnConnect(IUnknown* pUnknown) {
    CheckPointer(pUnknown, E_POINTER);
    if (FAILED(pUnknown->QueryInterface(IID_IDaubexRegions, reinterpret_cast<void**>(&m_regions))) || !m_regions) {
        // Null is what the other methods test for to tell that there is no filter.
        m_regions = nullptr;
        return E_NOINTERFACE;
    }
    return S_OK;
}

HRESULT CDaubexPage::OnDisconnect() {
    // Reached when OnConnect failed or the page was disconnected before.
    if (!m_regions) return E_UNEXPECTED;
    m_regions->Release();
    m_regions = nullptr;
    return S_OK;
}

HRESULT CDaubexPage::OnApplyChanges() {
    m_bDirty = FALSE;  // every change is live already
    return S_OK;
}

void CDaubexPage::MarkDirty() {
    m_bDirty = TRUE;
    // The site, if there is one, then asks the page for its status and can enable its Apply
    // button.
    if (m_pPageSite) m_pPageSite->OnStatusChange(PROPPAGESTATUS_DIRTY);
}

void CDaubexPage::Refresh(HWND hwnd) {
    if (!m_regions) return;
    RECT r{};
    m_regions->GetRegionRect(0, &r);
    // TRUE shows the value as signed, so a left side of 2 stepped down by 4 reads -2.
    SetDlgItemInt(hwnd, kLeftField, static_cast<UINT>(r.left), TRUE);
    SetDlgItemInt(hwnd, kTopField, static_cast<UINT>(r.top), TRUE);
    SetDlgItemInt(hwnd, kRightField, static_cast<UINT>(r.right), TRUE);
    SetDlgItemInt(hwnd, kBottomField, static_cast<UINT>(r.bottom), TRUE);
    int enable = 0;
    m_regions->GetRegionEnable(0, &enable);
    // The filter may hold any non-zero enable value; each shows as checked.
    CheckDlgButton(hwnd, kEnable, enable ? BST_CHECKED : BST_UNCHECKED);
}

// Sides are not limited here: the filter clamps the rectangle when it draws.
void CDaubexPage::Step(HWND hwnd, LONG RECT::*side, int by) {
    RECT r{};
    // Read afresh so that the other three sides keep the filter's present values. The caller has
    // made sure that m_regions is not null.
    m_regions->GetRegionRect(0, &r);
    r.*side += by;
    m_regions->SetRegionRect(0, &r);
    // Shows what the filter now holds, not what was sent.
    Refresh(hwnd);
}

INT_PTR CDaubexPage::OnReceiveMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
        case WM_INITDIALOG:
            Refresh(hwnd);
            return TRUE;
        case WM_DESTROY:
            return 1;
        case WM_COMMAND: {
            // The branches below and Step use the interface without testing it.
            if (!m_regions) return TRUE;
            const int id = LOWORD(wParam);
            if (id == kDefault) {
                // Default only switches the region off; its rectangle stays where it is.
                m_regions->SetRegionEnable(0, 0);
                MarkDirty();
                Refresh(hwnd);
            } else if (id == kEnable) {
                // An automatic check box has already toggled when its command arrives, so its
                // state is the new value.
                m_regions->SetRegionEnable(0, IsDlgButtonChecked(hwnd, kEnable) == BST_CHECKED ? 1 : 0);
                MarkDirty();
                Refresh(hwnd);
            } else {
                // Ids that are not in the table, such as those of the fields' notifications, match
                // nothing and change nothing.
                for (const Stepper& s : kSteppers)
                    if (s.id == id) Step(hwnd, s.side, s.by);
            }
            return TRUE;
        }
        default:
            return CBasePropertyPage::OnReceiveMessage(hwnd, uMsg, wParam, lParam);
    }
}
