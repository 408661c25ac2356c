// Window classes: the system classes, registration and the class longs.
#include "internal.h"
#include "controls/header.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

using namespace user::detail;

namespace user::detail {

namespace {
// Registered classes, under Lock(); an atom is 0xC000 plus the index.
std::vector<std::shared_ptr<WndClass>>& Classes() {
    static auto* classes = new std::vector<std::shared_ptr<WndClass>>;  // outlives static destructors
    return *classes;
}

// Ignores case, so "BUTTON" finds the class registered as "Button".
bool SameName(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// The atom encodes the slot in the list, so a class must keep its slot for as long as it is
// registered. Button, first in the system table, gets 0xC000, and the first class a program
// registers gets 0xC00E, after the fourteen system ones.
ATOM AtomOf(size_t index) { return static_cast<ATOM>(0xC000 + index); }
}  // namespace

// An atom selects its slot directly and the instance is ignored. A name prefers the entry of the
// given instance and otherwise falls back to the first entry of that name. The returned shared
// pointer keeps the class alive after the lock is released, even if it is unregistered meanwhile.
std::shared_ptr<WndClass> FindClass(const char* name, HINSTANCE instance) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    auto& classes = Classes();
    if (IS_INTRESOURCE(name)) {
        // Unsigned arithmetic: a value below 0xC000, a null name included, wraps to a huge index
        // and fails the range check. The slot of an unregistered class yields null as well.
        size_t index = reinterpret_cast<uintptr_t>(name) - 0xC000;
        return index < classes.size() ? classes[index] : nullptr;
    }
    std::shared_ptr<WndClass> global;
    for (auto& c : classes) {
        if (!c || !SameName(c->name, name)) continue;
        if (c->instance == instance) return c;
        // Keeps the first match but goes on looking, since a later entry may belong to the asking
        // instance. System classes stand first in the list, so one of them wins this fallback over
        // any program's class of that name.
        if (!global) global = c;
    }
    return global;
}

void RegisterSystemClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct Sys {
            const char* name;
            WNDPROC proc;
            UINT style;
            int extra;
            // A system colour index, or -1 for a class with no background brush.
            int brush;
        };
        const Sys table[] = {
            {"Button", ButtonProc, CS_DBLCLKS | CS_PARENTDC, 0, -1},
            {"Static", StaticProc, CS_PARENTDC | CS_DBLCLKS, 0, -1},
            {"Edit", EditProc, CS_DBLCLKS | CS_PARENTDC, 0, -1},
            {"ListBox", ListBoxProc, CS_DBLCLKS | CS_PARENTDC, 0, -1},
            {"ComboBox", ComboBoxProc, CS_DBLCLKS | CS_PARENTDC, 0, -1},
            {"ComboLBox", ListBoxProc, CS_DBLCLKS | CS_SAVEBITS, 0, -1},
            {"msctls_progress32", ProgressProc, CS_HREDRAW | CS_VREDRAW, 0, -1},
            {"msctls_trackbar32", TrackbarProc, CS_DBLCLKS, 0, -1},
            {"msctls_updown32", UpDownProc, CS_HREDRAW | CS_VREDRAW, 0, -1},
            {"tooltips_class32", ToolTipProc, CS_SAVEBITS, 0, -1},
            {"SysListView32", ListViewProc, CS_DBLCLKS, 0, -1},
            {"SysHeader32", HeaderProc, CS_DBLCLKS, 0, -1},
            {"SysTreeView32", TreeViewProc, CS_DBLCLKS, 0, -1},
            {"#32770", DialogClassProc, CS_SAVEBITS | CS_DBLCLKS, 30, COLOR_BTNFACE},
        };
        // Taken inside the once body, so a caller that already held this lock while waiting for
        // the once flag could deadlock with the thread running the body.
        std::lock_guard<std::recursive_mutex> g(Lock());
        for (const Sys& s : table) {
            auto c = std::make_shared<WndClass>();
            c->name = s.name;
            c->proc = s.proc;
            c->style = s.style | CS_GLOBALCLASS;
            c->wndExtra = s.extra;
            c->cursor = LoadCursor(nullptr, IDC_ARROW);
            c->background = s.brush >= 0 ? GetSysColorBrush(s.brush) : nullptr;
            c->system = true;
            Classes().push_back(c);
        }
    });
}

}  // namespace user::detail

// Returns the atom of the new class, or 0 on failure. The name must be a real string, because it
// is copied; an atom in its place is refused. The menu name is not stored.
ATOM RegisterClassEx(const WNDCLASSEX* wc) {
    if (!wc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Comes before the lock for the sake of the once flag, and before the first push so that the
    // system classes hold the lowest slots.
    RegisterSystemClasses();
    std::lock_guard<std::recursive_mutex> g(Lock());
    auto& classes = Classes();
    // Only a program's class of the same instance and name collides. System classes are passed
    // over, so a program may register its own "Edit", which FindClass then prefers for that
    // instance.
    for (auto& c : classes)
        if (c && !c->system && c->instance == wc->hInstance && SameName(c->name, wc->lpszClassName)) {
            SetLastError(ERROR_CLASS_ALREADY_EXISTS);
            return 0;
        }
    auto c = std::make_shared<WndClass>();
    c->name = wc->lpszClassName;
    c->style = wc->style;
    c->proc = wc->lpfnWndProc;
    // A negative count becomes 0; unclamped, it would turn into an enormous size in the assign
    // below.
    c->clsExtra = std::max(0, wc->cbClsExtra);
    c->wndExtra = std::max(0, wc->cbWndExtra);
    c->instance = wc->hInstance;
    c->icon = wc->hIcon;
    c->cursor = wc->hCursor;
    c->background = wc->hbrBackground;
    c->iconSm = wc->hIconSm;
    c->extra.assign(c->clsExtra, 0);
    classes.push_back(c);
    return AtomOf(classes.size() - 1);
}

ATOM RegisterClass(const WNDCLASS* wc) {
    if (!wc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    WNDCLASSEX ex{};
    ex.cbSize = sizeof ex;
    ex.style = wc->style;
    ex.lpfnWndProc = wc->lpfnWndProc;
    ex.cbClsExtra = wc->cbClsExtra;
    ex.cbWndExtra = wc->cbWndExtra;
    ex.hInstance = wc->hInstance;
    ex.hIcon = wc->hIcon;
    ex.hCursor = wc->hCursor;
    ex.hbrBackground = wc->hbrBackground;
    ex.lpszMenuName = wc->lpszMenuName;
    ex.lpszClassName = wc->lpszClassName;
    return RegisterClassEx(&ex);
}

// Frees a program's class by name or atom; the instance must match in both cases, and system
// classes are never removed. It fails while a window still uses the class. The emptied slot is not
// reused, so registering the name again gives a new atom.
BOOL UnregisterClass(LPCSTR className, HINSTANCE instance) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    auto& classes = Classes();
    for (auto& c : classes) {
        if (!c || c->system || c->instance != instance) continue;
        // For an atom, compares the addresses of the slots, so just the entry at that index
        // passes.
        if (IS_INTRESOURCE(className) ? &c != &classes[reinterpret_cast<uintptr_t>(className) - 0xC000]
                                      : !SameName(c->name, className))
            continue;
        for (HWND h : AllWindows())
            if (Find(h)->cls == c) {
                SetLastError(ERROR_CLASS_HAS_WINDOWS);
                return FALSE;
            }
        c.reset();  // keeps the atoms of the others stable
        return TRUE;
    }
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return FALSE;
}

// A null output pointer reports the same error as an unknown class. cbSize is left as the caller
// set it.
BOOL GetClassInfoEx(HINSTANCE instance, LPCSTR className, LPWNDCLASSEX wc) {
    RegisterSystemClasses();
    auto c = FindClass(className, instance);
    if (!c || !wc) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return FALSE;
    }
    wc->style = c->style;
    wc->lpfnWndProc = c->proc;
    wc->cbClsExtra = c->clsExtra;
    wc->cbWndExtra = c->wndExtra;
    wc->hInstance = c->instance;
    wc->hIcon = c->icon;
    wc->hCursor = c->cursor;
    wc->hbrBackground = c->background;
    wc->lpszMenuName = nullptr;
    // Hands back the caller's own pointer, so a lookup by atom returns the atom here and not the
    // registered name.
    wc->lpszClassName = className;
    wc->hIconSm = c->iconSm;
    return TRUE;
}

BOOL GetClassInfo(HINSTANCE instance, LPCSTR className, LPWNDCLASS wc) {
    WNDCLASSEX ex{};
    if (!wc || !GetClassInfoEx(instance, className, &ex)) return FALSE;
    wc->style = ex.style;
    wc->lpfnWndProc = ex.lpfnWndProc;
    wc->cbClsExtra = ex.cbClsExtra;
    wc->cbWndExtra = ex.cbWndExtra;
    wc->hInstance = ex.hInstance;
    wc->hIcon = ex.hIcon;
    wc->hCursor = ex.hCursor;
    wc->hbrBackground = ex.hbrBackground;
    wc->lpszMenuName = nullptr;
    wc->lpszClassName = className;
    return TRUE;
}

// Gives the name as it was registered, cut to fit with its terminator: "Button" with maxCount 4
// yields "But" and returns 3.
int GetClassName(HWND hwnd, LPSTR name, int maxCount) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    Window* w = FindOrFail(hwnd);
    if (!w || !name || maxCount <= 0) return 0;
    int n = std::min<int>(maxCount - 1, static_cast<int>(w->cls->name.size()));
    memcpy(name, w->cls->name.data(), n);
    name[n] = 0;
    return n;
}

ULONG_PTR GetClassLongPtr(HWND hwnd, int index) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    Window* w = FindOrFail(hwnd);
    if (!w) return 0;
    WndClass* c = w->cls.get();
    switch (index) {
        case GCLP_HBRBACKGROUND:
            return reinterpret_cast<ULONG_PTR>(c->background);
        case GCLP_HCURSOR:
            return reinterpret_cast<ULONG_PTR>(c->cursor);
        case GCLP_HICON:
            return reinterpret_cast<ULONG_PTR>(c->icon);
        case GCLP_WNDPROC:
            return reinterpret_cast<ULONG_PTR>(c->proc);
        case GCL_STYLE:
            return c->style;
        default:
            // The sign test must come first: the sum is unsigned, so -8 plus 8 would wrap to 0 and
            // pass the size check. With 16 extra bytes and 8-byte pointers, 8 is the last valid
            // index.
            if (index >= 0 && index + sizeof(ULONG_PTR) <= c->extra.size()) {
                ULONG_PTR v;
                // memcpy, because the index need not be aligned for a pointer.
                memcpy(&v, c->extra.data() + index, sizeof v);
                return v;
            }
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
}

DWORD GetClassLong(HWND hwnd, int index) { return static_cast<DWORD>(GetClassLongPtr(hwnd, index)); }

// Writes to the class object its windows share, so the change shows through each of them. A
// window's own procedure is a separate field and stays as it is.
ULONG_PTR SetClassLongPtr(HWND hwnd, int index, LONG_PTR value) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    Window* w = FindOrFail(hwnd);
    if (!w) return 0;
    // Takes the lock again, which the recursive mutex allows. For a bad index this call sets the
    // error and returns 0, and the switch below then writes nothing.
    ULONG_PTR old = GetClassLongPtr(hwnd, index);
    WndClass* c = w->cls.get();
    switch (index) {
        case GCLP_HBRBACKGROUND:
            c->background = reinterpret_cast<HBRUSH>(value);
            break;
        case GCLP_HCURSOR:
            c->cursor = reinterpret_cast<HCURSOR>(value);
            break;
        case GCLP_HICON:
            c->icon = reinterpret_cast<HICON>(value);
            break;
        case GCLP_WNDPROC:
            c->proc = reinterpret_cast<WNDPROC>(value);
            break;
        case GCL_STYLE:
            c->style = static_cast<UINT>(value);
            break;
        default:
            if (index >= 0 && index + sizeof(ULONG_PTR) <= c->extra.size())
                memcpy(c->extra.data() + index, &value, sizeof value);
    }
    return old;
}
