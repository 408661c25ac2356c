// CMp3EncoderAboutPage: the encoder's only property page.
#include "about_page.h"

#include <new>

#include "win32/module.h"

namespace {

constexpr UINT kTitleString = 5;  // "About"

// Dialog 105 in pixels.
const DLGITEMLAYOUT kItems[] = {
    {0xFFFF, "Static", "#107", WS_VISIBLE | SS_BITMAP, 0, 12, 12, 152, 68},
    {1146, "Static", "KV MP3 Encoder Filter", WS_VISIBLE | SS_LEFT, 0, 180, 24, 196, 20},
    {1147, "Static", "", WS_VISIBLE | SS_LEFT, 0, 180, 52, 196, 20},
};
// A child window, since the property frame hosts it; the item count follows the table by itself.
const DLGLAYOUT kLayout = {
    WS_CHILD, 0, 0, 0, 387, 180, nullptr, nullptr, "MS Sans Serif", 8, kItems, sizeof(kItems) / sizeof(kItems[0])};

// Any address inside this module identifies it, and kLayout is one at hand.
HINSTANCE ThisModule() { return win32::ModuleFromAddress(reinterpret_cast<const void*>(&kLayout)); }

}  // namespace

CUnknown* CMp3EncoderAboutPage::CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) {
    auto* page = new (std::nothrow) CMp3EncoderAboutPage(pUnk);
    // The non-throwing new gives null when memory runs out, and the caller learns of it through
    // `phr`.
    if (!page && phr) *phr = E_OUTOFMEMORY;
    return page;
}

CMp3EncoderAboutPage::CMp3EncoderAboutPage(LPUNKNOWN pUnk)
    : CBasePropertyPage(TEXT("About"), pUnk, &kLayout, ThisModule(), kTitleString) {}

HRESULT CMp3EncoderAboutPage::OnActivate() {
    // OnActivate and OnDeactivate keep this flag, which OnReceiveMessage reads.
    m_inactive = FALSE;
    return S_OK;
}

HRESULT CMp3EncoderAboutPage::OnDeactivate() {
    m_inactive = TRUE;
    return S_OK;
}

INT_PTR CMp3EncoderAboutPage::OnReceiveMessage(HWND, UINT uMsg, WPARAM, LPARAM) {
    // TRUE is returned only for a WM_DESTROY that arrives while the page is still active; after
    // OnDeactivate even that message gives FALSE.
    return uMsg == WM_DESTROY && !m_inactive ? TRUE : FALSE;
}
