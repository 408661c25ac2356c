/*
 * Wraps a menu handle so that building, querying and showing a menu become member calls, each
 * passing the stored handle to the matching Win32 function. A handle arrives by creation, by
 * loading a resource or by Attach, and must be in place before items are added or the menu is
 * tracked. Submenus come back as wrapper objects through FromHandle, as does the menu passed to a
 * window's WM_INITMENUPOPUP handler.
 */
#pragma once
// CMenu: a popup menu or a window's system menu.
#include "mfc/wnd.h"

class CMenu : public CObject {
    DECLARE_DYNAMIC(CMenu)
public:
    HMENU m_hMenu = nullptr;

    CMenu() = default;
    ~CMenu() override;
    // Copying is barred so that two objects cannot both act as owner of one menu.
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    operator HMENU() const { return m_hMenu; }
    static CMenu* PASCAL FromHandle(HMENU hMenu);
    BOOL Attach(HMENU hMenu);
    HMENU Detach();
    // If creation fails, Attach is handed NULL and its result is what the caller sees.
    BOOL CreateMenu() { return Attach(::CreateMenu()); }
    BOOL CreatePopupMenu() { return Attach(::CreatePopupMenu()); }
    BOOL DestroyMenu();
    // A menu resource, found through the resource chain.
    BOOL LoadMenu(LPCSTR lpszResourceName);
    // The number is carried in the pointer value itself, so the string overload must not read it
    // as text.
    BOOL LoadMenu(UINT nIDResource) { return LoadMenu(MAKEINTRESOURCE(nIDResource)); }

    // The defaults let AppendMenu(MF_SEPARATOR) stand alone. With MF_POPUP, nIDNewItem is the
    // submenu's handle, which the parent menu then destroys along with itself, so a CMenu that
    // owns it must Detach it.
    BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, LPCSTR lpszNewItem = nullptr) {
        return ::AppendMenu(m_hMenu, nFlags, nIDNewItem, lpszNewItem);
    }
    // nPosition is a command ID unless nFlags contains MF_BYPOSITION.
    BOOL InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0, LPCSTR lpszNewItem = nullptr) {
        return ::InsertMenu(m_hMenu, nPosition, nFlags, nIDNewItem, lpszNewItem);
    }
    BOOL ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0, LPCSTR lpszNewItem = nullptr) {
        return ::ModifyMenu(m_hMenu, nPosition, nFlags, nIDNewItem, lpszNewItem);
    }
    BOOL DeleteMenu(UINT nPosition, UINT nFlags) { return ::DeleteMenu(m_hMenu, nPosition, nFlags); }
    // Takes a submenu out but leaves it alive for reuse, whereas DeleteMenu destroys it.
    BOOL RemoveMenu(UINT nPosition, UINT nFlags) { return ::RemoveMenu(m_hMenu, nPosition, nFlags); }
    // Returns the previous state, or -1 cast to UINT if the item does not exist.
    UINT EnableMenuItem(UINT nIDEnableItem, UINT nEnable) { return ::EnableMenuItem(m_hMenu, nIDEnableItem, nEnable); }
    UINT CheckMenuItem(UINT nIDCheckItem, UINT nCheck) {
        return static_cast<UINT>(::CheckMenuItem(m_hMenu, nIDCheckItem, nCheck));
    }
    UINT GetMenuState(UINT nID, UINT nFlags) const { return ::GetMenuState(m_hMenu, nID, nFlags); }
    // Failure is -1, which becomes the largest UINT here, so test for it before looping up to the
    // count.
    UINT GetMenuItemCount() const { return static_cast<UINT>(::GetMenuItemCount(m_hMenu)); }
    UINT GetMenuItemID(int nPos) const { return ::GetMenuItemID(m_hMenu, nPos); }
    CMenu* GetSubMenu(int nPos) const { return FromHandle(::GetSubMenu(m_hMenu, nPos)); }
    int GetMenuString(UINT nIDItem, LPSTR lpString, int nMaxCount, UINT nFlags) const {
        return ::GetMenuString(m_hMenu, nIDItem, lpString, nMaxCount, nFlags);
    }
    int GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const;
    BOOL SetDefaultItem(UINT uItem, BOOL fByPos = FALSE) { return ::SetMenuDefaultItem(m_hMenu, uItem, fByPos); }
    // x and y are screen coordinates, and pWnd receives the menu's messages. With TPM_RETURNCMD
    // the result is the chosen command ID, or 0 for none, so do not compare it with TRUE.
    BOOL TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect = nullptr) {
        return ::TrackPopupMenu(m_hMenu, nFlags, x, y, 0, AfxHwnd(pWnd), lpRect);
    }
};

// A window's system menu, for the items a program adds to it.
CMenu* AfxGetSystemMenu(CWnd* pWnd, BOOL bRevert);

// The low word of lParam is the position of the item that opens the submenu; the high word is
// nonzero for the window menu.
#define ON_WM_INITMENUPOPUP()                                                                                  \
    AFX_ENTRY(WM_INITMENUPOPUP, 0, 0, 0,                                                                       \
              AFX_THIS(t)->OnInitMenuPopup(CMenu::FromHandle(reinterpret_cast<HMENU>(wParam)), LOWORD(lParam), \
                                           HIWORD(lParam)))
