// Window longs and properties.
#include "internal.h"

#include <cstring>

using namespace user::detail;

// Negative indexes name fields of the window, others are byte offsets into its extra bytes. A
// result of 0 may be a real value, so the last error is needed to tell it from a failure.
LONG_PTR GetWindowLongPtr(HWND hwnd, int index) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    Window* w = FindOrFail(hwnd);
    if (!w) return 0;
    switch (index) {
        case GWLP_WNDPROC:
            return reinterpret_cast<LONG_PTR>(w->proc);
        case GWLP_HINSTANCE:
            return reinterpret_cast<LONG_PTR>(w->instance);
        case GWLP_HWNDPARENT:
            // A child reports its parent, any other window its owner.
            return reinterpret_cast<LONG_PTR>((w->style & WS_CHILD) ? w->parent : w->owner);
        case GWLP_ID:
            return w->id;
        case GWL_STYLE:
            // Goes through LONG, so a style with the top bit set, such as WS_POPUP, comes back
            // negative.
            return static_cast<LONG>(w->style);
        case GWL_EXSTYLE:
            return static_cast<LONG>(w->exStyle);
        case GWLP_USERDATA:
            return w->userData;
        default:
            // Reads a full LONG_PTR if it fits, else a LONG. With 12 extra bytes and an 8-byte
            // LONG_PTR, index 4 reads eight bytes, index 8 reads four, and index 10 fails.
            // SetWindowLongPtr chooses the width by the same tests, so a value is read back as
            // wide as it was written.
            if (index >= 0 && size_t(index) + sizeof(LONG_PTR) <= w->extra.size()) {
                LONG_PTR v;
                memcpy(&v, w->extra.data() + index, sizeof v);
                return v;
            }
            if (index >= 0 && size_t(index) + sizeof(LONG) <= w->extra.size()) {
                LONG v;
                memcpy(&v, w->extra.data() + index, sizeof v);
                return v;
            }
    }
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
}

// Returns the previous value. The change is made under the lock, but the style message goes out
// after the lock is released, so the window procedure does not run with it held by this call.
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value) {
    bool styleChanged = false;
    STYLESTRUCT ss{};
    LONG_PTR old;
    {
        std::lock_guard<std::recursive_mutex> g(Lock());
        Window* w = FindOrFail(hwnd);
        if (!w) return 0;
        // Cleared so that a caller who gets 0 can tell an old value of 0 from a failure.
        SetLastError(0);
        old = GetWindowLongPtr(hwnd, index);
        switch (index) {
            case GWLP_WNDPROC:
                w->proc = reinterpret_cast<WNDPROC>(value);
                break;
            case GWLP_HINSTANCE:
                w->instance = reinterpret_cast<HINSTANCE>(value);
                break;
            case GWLP_HWNDPARENT:
                // For a child the value is ignored, and the call still returns its parent.
                if (!(w->style & WS_CHILD)) w->owner = reinterpret_cast<HWND>(value);
                break;
            case GWLP_ID:
                w->id = value;
                break;
            case GWL_STYLE:
                ss.styleOld = w->style;
                w->style = static_cast<DWORD>(value);
                ss.styleNew = w->style;
                styleChanged = true;
                break;
            case GWL_EXSTYLE:
                w->exStyle = static_cast<DWORD>(value);
                break;
            case GWLP_USERDATA:
                w->userData = value;
                break;
            default:
                if (index >= 0 && size_t(index) + sizeof(LONG_PTR) <= w->extra.size())
                    memcpy(w->extra.data() + index, &value, sizeof value);
                else if (index >= 0 && size_t(index) + sizeof(LONG) <= w->extra.size()) {
                    LONG v = static_cast<LONG>(value);
                    memcpy(w->extra.data() + index, &v, sizeof v);
                } else {
                    SetLastError(ERROR_INVALID_INDEX);
                    return 0;
                }
        }
    }
    if (styleChanged) {
        // The handler gets a copy, so whatever it writes there cannot affect the visibility test
        // below.
        STYLESTRUCT s2 = ss;
        SendMessage(hwnd, WM_STYLECHANGED, static_cast<WPARAM>(GWL_STYLE), reinterpret_cast<LPARAM>(&s2));
        // The exclusive or leaves the bits that changed; the widget is synced only if WS_VISIBLE
        // was switched on or off.
        if ((ss.styleOld ^ ss.styleNew) & WS_VISIBLE) SyncWidget(hwnd);
    }
    return old;
}

LONG GetWindowLong(HWND hwnd, int index) { return static_cast<LONG>(GetWindowLongPtr(hwnd, index)); }
LONG SetWindowLong(HWND hwnd, int index, LONG value) { return static_cast<LONG>(SetWindowLongPtr(hwnd, index, value)); }
WORD GetWindowWord(HWND hwnd, int index) { return static_cast<WORD>(GetWindowLongPtr(hwnd, index)); }

// An integer name is stored as "#" and its decimal value, so the integer 5 and the string "#5" are
// the same property. Null would count as an integer name too, hence the test before it. Setting a
// name again replaces its handle.
BOOL SetProp(HWND hwnd, LPCSTR name, HANDLE data) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    Window* w = FindOrFail(hwnd);
    if (!w || !name) return FALSE;
    w->props[IS_INTRESOURCE(name) ? "#" + std::to_string(reinterpret_cast<uintptr_t>(name)) : name] = data;
    return TRUE;
}

HANDLE GetProp(HWND hwnd, LPCSTR name) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    Window* w = Find(hwnd);
    if (!w || !name) return nullptr;
    auto it = w->props.find(IS_INTRESOURCE(name) ? "#" + std::to_string(reinterpret_cast<uintptr_t>(name)) : name);
    return it == w->props.end() ? nullptr : it->second;
}

// Returns the handle that was stored and drops just the entry; the handle itself is not closed or
// freed here.
HANDLE RemoveProp(HWND hwnd, LPCSTR name) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    Window* w = Find(hwnd);
    if (!w || !name) return nullptr;
    auto it = w->props.find(IS_INTRESOURCE(name) ? "#" + std::to_string(reinterpret_cast<uintptr_t>(name)) : name);
    if (it == w->props.end()) return nullptr;
    HANDLE h = it->second;
    w->props.erase(it);
    return h;
}
