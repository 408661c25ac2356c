// Menus: the item lists behind HMENUs, popup menus shown with Qt's menu, and
// the per-window system menu.
#include "internal.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>

#include <cstring>
#include <deque>
#include <unordered_set>

using namespace user::detail;

namespace {

// Keeps menus as plain item lists and shows them through Qt only when a popup is tracked. An HMENU
// is the address of a MenuObj, and it counts as valid only while that address is in the Menus()
// set, so stale or foreign handles are refused before they are dereferenced. The public functions
// take g_lock, resolve the handle with Get, find the item with ItemOf and edit or read it. The
// lock is not recursive: Get, ItemOf, Describe and Build expect it to be held, while code that
// calls another public function, sends a message or runs a Qt menu must have released it first.
struct MenuItem {
    UINT flags;
    UINT_PTR id;
    std::string text;
    HMENU sub;
};
// The default item is remembered by command id rather than position, so it survives insertions and
// removals. The value -1 means that none is set.
struct MenuObj {
    std::vector<MenuItem> items;
    UINT defaultId = static_cast<UINT>(-1);
};

std::mutex g_lock;
// Allocated once and never freed, so the set is still usable while other static objects are
// destroyed at exit.
std::unordered_set<MenuObj*>& Menus() {
    static auto* s = new std::unordered_set<MenuObj*>;
    return *s;
}
std::map<HWND, HMENU>& SystemMenus() {
    static auto* m = new std::map<HWND, HMENU>;
    return *m;
}
// Answers waiting for later TrackPopupMenu calls, used first in, first out; one call takes at most
// one.
std::deque<UINT> g_choices;
// One entry per tracked menu, holding its top-level labels, until UserTakeShownMenus empties the
// list.
std::vector<std::vector<std::string>> g_shown;

// Compares the pointer value with the live set before any use, so a null or destroyed handle gives
// null instead of a bad read. Needs g_lock.
MenuObj* Get(HMENU h) {
    auto* m = reinterpret_cast<MenuObj*>(h);
    return Menus().count(m) ? m : nullptr;
}

// The item by command id (searching submenus) or by position.
MenuItem* ItemOf(MenuObj* m, UINT item, UINT flags, MenuObj** owner = nullptr, size_t* index = nullptr) {
    // Accepting null lets callers pass Get's result straight in; a bad handle then looks like a
    // missing item.
    if (!m) return nullptr;
    // A position refers to this menu alone; submenus are searched only for command ids.
    if (flags & MF_BYPOSITION) {
        if (item >= m->items.size()) return nullptr;
        if (owner) *owner = m;
        if (index) *index = item;
        return &m->items[item];
    }
    for (size_t i = 0; i < m->items.size(); ++i) {
        MenuItem& it = m->items[i];
        // Popups and separators never match by command: a popup's id holds its submenu handle, and
        // a separator's id is no command.
        if (!(it.flags & MF_POPUP) && !(it.flags & MF_SEPARATOR) && it.id == item) {
            if (owner) *owner = m;
            if (index) *index = i;
            return &it;
        }
        // Depth first, in item order, so the first match wins when an id occurs twice. Owner and
        // index then describe the submenu that holds the item, which InsertMenu and RemoveMenu
        // need in order to edit the right list.
        if (it.flags & MF_POPUP)
            if (MenuItem* found = ItemOf(Get(it.sub), item, flags, owner, index)) return found;
    }
    return nullptr;
}

// Text is kept only when the pointer really is a string. Separators, bitmaps, owner-drawn items
// and integer resource values in the pointer get an empty label, because reading them as
// characters would be wrong.
MenuItem Make(UINT flags, UINT_PTR id, LPCSTR text) {
    MenuItem it{flags, id,
                (text && !(flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW)) && !IS_INTRESOURCE(text)) ? text : "",
                nullptr};
    // For a popup the caller passes the submenu handle in the id argument.
    if (flags & MF_POPUP) it.sub = reinterpret_cast<HMENU>(id);
    return it;
}

// Lists one level only: a popup contributes its label, not its contents.
void Describe(MenuObj* m, std::vector<std::string>& out) {
    for (const MenuItem& it : m->items) out.push_back((it.flags & MF_SEPARATOR) ? std::string("-") : it.text);
}

// Fills a Qt menu from the item list, recursing into popups. Only command items enter ids, so an
// action missing from the map means that nothing was chosen. Needs g_lock for the whole walk.
void Build(QMenu* q, MenuObj* m, std::map<QAction*, UINT_PTR>& ids) {
    for (const MenuItem& it : m->items) {
        if (it.flags & MF_SEPARATOR) {
            q->addSeparator();
            continue;
        }
        // "&File" marks the access key with & in both vocabularies; tabs start accelerator text.
        QString text = QString::fromUtf8(it.text.c_str()).replace(QLatin1Char('\t'), QLatin1Char(' '));
        if (it.flags & MF_POPUP) {
            MenuObj* sub = Get(it.sub);
            QMenu* child = q->addMenu(text);
            // A submenu that has since been destroyed still shows its label, with nothing under
            // it.
            if (sub) Build(child, sub, ids);
            child->setEnabled(!(it.flags & (MF_GRAYED | MF_DISABLED)));
            continue;
        }
        QAction* a = q->addAction(text);
        a->setEnabled(!(it.flags & (MF_GRAYED | MF_DISABLED)));
        if (it.flags & MF_CHECKED) {
            a->setCheckable(true);
            a->setChecked(true);
        }
        if (it.id == m->defaultId) {
            QFont f = a->font();
            f.setBold(true);
            a->setFont(f);
        }
        ids[a] = it.id;
    }
}
}  // namespace

HMENU CreateMenu() {
    std::lock_guard<std::mutex> g(g_lock);
    auto* m = new MenuObj;
    Menus().insert(m);
    return reinterpret_cast<HMENU>(m);
}

HMENU CreatePopupMenu() { return CreateMenu(); }

BOOL DestroyMenu(HMENU menu) {
    // Submenu handles are collected under the lock and destroyed after it is released, because the
    // recursive call takes the same lock. The menu leaves the set before it is deleted, so its
    // handle is already invalid by the time the submenus go.
    std::vector<HMENU> subs;
    {
        std::lock_guard<std::mutex> g(g_lock);
        MenuObj* m = Get(menu);
        if (!m) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        for (const MenuItem& it : m->items)
            if (it.flags & MF_POPUP) subs.push_back(it.sub);
        Menus().erase(m);
        delete m;
    }
    // Submenus go with their menu.
    for (HMENU s : subs) DestroyMenu(s);
    return TRUE;
}

BOOL IsMenu(HMENU menu) {
    std::lock_guard<std::mutex> g(g_lock);
    return Get(menu) != nullptr;
}

BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idNewItem, LPCSTR text) {
    std::lock_guard<std::mutex> g(g_lock);
    MenuObj* m = Get(menu);
    // A popup item must name a live menu, otherwise nothing is inserted.
    if (!m || ((flags & MF_POPUP) && !Get(reinterpret_cast<HMENU>(idNewItem)))) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    size_t at = m->items.size();
    MenuObj* owner = m;
    if (position != static_cast<UINT>(-1)) {
        if (flags & MF_BYPOSITION) {
            // A position past the end appends: 9 in a menu of three items becomes 3.
            at = std::min<size_t>(position, m->items.size());
        } else if (ItemOf(m, position, MF_BYCOMMAND, &owner, &at) == nullptr) {
            owner = m;
            at = m->items.size();
        }
    }
    // MF_BYPOSITION tells how to find the place and is no property of the item, so it is not
    // stored.
    owner->items.insert(owner->items.begin() + static_cast<ptrdiff_t>(at),
                        Make(flags & ~MF_BYPOSITION, idNewItem, text));
    return TRUE;
}

BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR idNewItem, LPCSTR text) {
    // Position -1 skips both lookups in InsertMenu and leaves the insertion point at the end.
    return InsertMenu(menu, static_cast<UINT>(-1), flags | MF_BYPOSITION, idNewItem, text);
}

BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idNewItem, LPCSTR text) {
    std::lock_guard<std::mutex> g(g_lock);
    MenuItem* it = ItemOf(Get(menu), position, flags);
    if (!it) return FALSE;
    *it = Make(flags & ~MF_BYPOSITION, idNewItem, text);
    return TRUE;
}

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) {
    std::lock_guard<std::mutex> g(g_lock);
    MenuObj* owner = nullptr;
    size_t index = 0;
    if (!ItemOf(Get(menu), position, flags, &owner, &index)) return FALSE;
    // Only the entry goes; a popup's submenu stays alive and can still be used through its handle.
    // DeleteMenu is the variant that destroys it.
    owner->items.erase(owner->items.begin() + static_cast<ptrdiff_t>(index));
    return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) {
    HMENU sub = nullptr;
    {
        std::lock_guard<std::mutex> g(g_lock);
        MenuItem* it = ItemOf(Get(menu), position, flags);
        if (!it) return FALSE;
        // The submenu handle has to be read before RemoveMenu erases the item. Only a lookup by
        // position can find a popup here.
        if (it->flags & MF_POPUP) sub = it->sub;
    }
    BOOL ok = RemoveMenu(menu, position, flags);
    if (ok && sub) DestroyMenu(sub);
    return ok;
}

UINT EnableMenuItem(HMENU menu, UINT idItem, UINT enable) {
    std::lock_guard<std::mutex> g(g_lock);
    MenuItem* it = ItemOf(Get(menu), idItem, enable & MF_BYPOSITION);
    if (!it) return static_cast<UINT>(-1);
    UINT old = it->flags & (MF_GRAYED | MF_DISABLED);
    // Both bits are replaced together, so passing neither enables the item. The old pair is
    // returned, and -1 tells a missing item from one that was enabled (0).
    it->flags = (it->flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    return old;
}

DWORD CheckMenuItem(HMENU menu, UINT idItem, UINT check) {
    std::lock_guard<std::mutex> g(g_lock);
    MenuItem* it = ItemOf(Get(menu), idItem, check & MF_BYPOSITION);
    if (!it) return static_cast<DWORD>(-1);
    DWORD old = it->flags & MF_CHECKED;
    it->flags = (it->flags & ~MF_CHECKED) | (check & MF_CHECKED);
    return old;
}

UINT GetMenuState(HMENU menu, UINT idItem, UINT flags) {
    std::lock_guard<std::mutex> g(g_lock);
    MenuItem* it = ItemOf(Get(menu), idItem, flags);
    return it ? (it->flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR | MF_POPUP)) : static_cast<UINT>(-1);
}

int GetMenuItemCount(HMENU menu) {
    std::lock_guard<std::mutex> g(g_lock);
    MenuObj* m = Get(menu);
    return m ? static_cast<int>(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
    std::lock_guard<std::mutex> g(g_lock);
    MenuItem* it = position < 0 ? nullptr : ItemOf(Get(menu), static_cast<UINT>(position), MF_BYPOSITION);
    // Popups answer -1, as a missing item does, while separators answer 0.
    if (!it || (it->flags & MF_POPUP)) return static_cast<UINT>(-1);
    return (it->flags & MF_SEPARATOR) ? 0 : static_cast<UINT>(it->id);
}

HMENU GetSubMenu(HMENU menu, int position) {
    std::lock_guard<std::mutex> g(g_lock);
    MenuItem* it = position < 0 ? nullptr : ItemOf(Get(menu), static_cast<UINT>(position), MF_BYPOSITION);
    return it && (it->flags & MF_POPUP) ? it->sub : nullptr;
}

int GetMenuString(HMENU menu, UINT idItem, LPSTR text, int maxCount, UINT flags) {
    std::lock_guard<std::mutex> g(g_lock);
    MenuItem* it = ItemOf(Get(menu), idItem, flags);
    if (!it) return 0;
    // Without a usable buffer the full length is returned, not counting the terminator.
    if (!text || maxCount <= 0) return static_cast<int>(it->text.size());
    // maxCount includes the terminator: "Open" with maxCount 3 copies "Op" and returns 2.
    int n = std::min<int>(maxCount - 1, static_cast<int>(it->text.size()));
    memcpy(text, it->text.data(), static_cast<size_t>(n));
    text[n] = 0;
    return n;
}

BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition) {
    std::lock_guard<std::mutex> g(g_lock);
    MenuObj* m = Get(menu);
    if (!m) return FALSE;
    if (byPosition) {
        MenuItem* it = ItemOf(m, item, MF_BYPOSITION);
        m->defaultId = it ? static_cast<UINT>(it->id) : static_cast<UINT>(-1);
    } else {
        m->defaultId = item;
    }
    return TRUE;
}

HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
    if (!IsWindow(hwnd)) return nullptr;
    HMENU existing = nullptr;
    {
        std::lock_guard<std::mutex> g(g_lock);
        auto it = SystemMenus().find(hwnd);
        // The cached handle may have been destroyed through DestroyMenu, so it counts only while
        // Get still knows it; otherwise a fresh menu replaces it below.
        if (it != SystemMenus().end() && Get(it->second)) existing = it->second;
    }
    if (revert) {
        if (existing) {
            // DestroyMenu takes g_lock itself, so the lock is taken only afterwards, for the map
            // entry. The next call without revert builds the standard menu again.
            DestroyMenu(existing);
            std::lock_guard<std::mutex> g(g_lock);
            SystemMenus().erase(hwnd);
        }
        return nullptr;
    }
    if (existing) return existing;
    HMENU m = CreatePopupMenu();
    AppendMenu(m, MF_STRING, SC_RESTORE, "&Restore");
    AppendMenu(m, MF_STRING, SC_MOVE, "&Move");
    AppendMenu(m, MF_STRING, SC_MINIMIZE, "Mi&nimize");
    AppendMenu(m, MF_SEPARATOR, 0, nullptr);
    AppendMenu(m, MF_STRING, SC_CLOSE, "&Close\tAlt+F4");
    std::lock_guard<std::mutex> g(g_lock);
    SystemMenus()[hwnd] = m;
    return m;
}

// Lets the owner prepare the menu, records its labels, then takes the choice from the queue or
// from a Qt menu. The result is returned or posted, depending on flags.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
    if (!IsMenu(menu)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (owner && !IsWindow(owner)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Sent without the lock, since the handler may well call the menu functions here. It may even
    // destroy the menu, hence the new Get below.
    if (owner) SendMessage(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
    UINT_PTR chosen = 0;
    bool answered = false;
    {
        std::lock_guard<std::mutex> g(g_lock);
        MenuObj* m = Get(menu);
        std::vector<std::string> items;
        if (m) Describe(m, items);
        g_shown.push_back(items);
        if (!g_choices.empty()) {
            chosen = g_choices.front();
            g_choices.pop_front();
            answered = true;
            // Only an enabled item of this menu can be chosen.
            MenuItem* it = ItemOf(m, static_cast<UINT>(chosen), MF_BYCOMMAND);
            // A refused answer still uses up its queue entry and still counts as answered, so no
            // Qt menu opens. A queued 7 whose item is grayed ends as chosen 0.
            if (!it || (it->flags & (MF_GRAYED | MF_DISABLED))) chosen = 0;
        }
    }
    if (!answered && EnsureApp() && !OnOffscreenPlatform() && IsGuiThread()) {
        QMenu q;
        std::map<QAction*, UINT_PTR> ids;
        {
            std::lock_guard<std::mutex> g(g_lock);
            // The lock covers only the copy into Qt's menu. Holding it during exec, which runs a
            // nested event loop, would block menu calls made from there.
            if (MenuObj* m = Get(menu)) Build(&q, m, ids);
        }
        QAction* a = q.exec(QPoint(x, y));
        // exec returns null when the menu is dismissed; null is never a key in ids, so chosen
        // stays 0.
        auto it = ids.find(a);
        if (it != ids.end()) chosen = it->second;
    }
    if (flags & TPM_RETURNCMD) return static_cast<BOOL>(chosen);
    if (chosen && owner && !(flags & TPM_NONOTIFY)) PostMessage(owner, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
    // Returns FALSE only when a queued answer came to nothing; a Qt menu closed without a choice
    // still returns TRUE.
    return chosen != 0 || !answered;
}

void UserQueueMenuChoice(UINT id) {
    std::lock_guard<std::mutex> g(g_lock);
    g_choices.push_back(id);
}

std::vector<std::vector<std::string>> UserTakeShownMenus() {
    std::lock_guard<std::mutex> g(g_lock);
    std::vector<std::vector<std::string>> out;
    // Swapping hands over the records and clears them in one step, so each is reported once.
    out.swap(g_shown);
    return out;
}
