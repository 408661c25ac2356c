// CMenu over the user layer's menus.
#include "mfc/afxwin.h"

#include <map>
#include <memory>

// Wraps menu handles: a menu that is loaded or attached is destroyed with its CMenu, while menus
// fetched from windows come through FromHandle as per-thread wrappers that detach before they are
// destroyed.
IMPLEMENT_DYNAMIC(CMenu, CObject)

CMenu::~CMenu() { DestroyMenu(); }

CMenu* PASCAL CMenu::FromHandle(HMENU hMenu) {
    if (!hMenu) return nullptr;
    struct Map {
        std::map<HMENU, std::unique_ptr<CMenu>> items;
        ~Map() {
            for (auto& [h, m] : items) m->Detach();
        }
    };
    thread_local Map map;
    auto& slot = map.items[hMenu];
    if (!slot) {
        slot = std::make_unique<CMenu>();
        slot->m_hMenu = hMenu;
    }
    return slot.get();
}

BOOL CMenu::Attach(HMENU hMenu) {
    if (!hMenu) return FALSE;
    m_hMenu = hMenu;
    return TRUE;
}

HMENU CMenu::Detach() {
    HMENU h = m_hMenu;
    m_hMenu = nullptr;
    return h;
}

BOOL CMenu::DestroyMenu() {
    if (!m_hMenu) return FALSE;
    // Detach empties the object before the call, so the destructor does not destroy the menu
    // again.
    return ::DestroyMenu(Detach());
}

int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const {
    // With no buffer the call returns the length alone. A length of 4 leads to 5 bytes, with room
    // for the terminator; a length of 0 gives an empty string.
    int n = ::GetMenuString(m_hMenu, nIDItem, nullptr, 0, nFlags);
    std::string buf(static_cast<size_t>(n) + 1, '\0');
    ::GetMenuString(m_hMenu, nIDItem, buf.data(), n + 1, nFlags);
    rString = buf.c_str();
    return n;
}

CMenu* AfxGetSystemMenu(CWnd* pWnd, BOOL bRevert) { return CMenu::FromHandle(::GetSystemMenu(AfxHwnd(pWnd), bRevert)); }

CMenu* CWnd::GetSystemMenu(BOOL bRevert) const { return CMenu::FromHandle(::GetSystemMenu(m_hWnd, bRevert)); }

BOOL CMenu::LoadMenu(LPCSTR lpszResourceName) {
    return Attach(::LoadMenu(AfxFindResourceHandle(lpszResourceName, RT_MENU), lpszResourceName));
}

CMenu* CWnd::GetMenu() const { return CMenu::FromHandle(::GetMenu(m_hWnd)); }

// A null pMenu takes the menu off the window.
BOOL CWnd::SetMenu(CMenu* pMenu) { return ::SetMenu(m_hWnd, pMenu ? pMenu->m_hMenu : nullptr); }
