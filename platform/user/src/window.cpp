// The window table, window classes, creation and destruction, window longs,
// texts, and walking the window tree.
#include "internal.h"
#include "controls/header.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <unistd.h>

using namespace user::detail;

namespace user::detail {

namespace {
struct Table {
    std::recursive_mutex lock;
    std::map<uintptr_t, std::unique_ptr<Window>> windows;
    std::vector<HWND> topLevels;  // front-most first
    std::vector<std::shared_ptr<WndClass>> classes;
    // Handles carry the process id in their upper half, so that a handle names
    // one window among all the suite's programs.
    uintptr_t next = (static_cast<uintptr_t>(getpid()) << 32) | 0x10010;
};
Table& T() {
    static Table* t = new Table;  // outlives every static destructor that may still touch windows
    return *t;
}

bool SameName(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

ATOM AtomOf(size_t index) { return static_cast<ATOM>(0xC000 + index); }
}  // namespace

std::recursive_mutex& Lock() { return T().lock; }

Window* Find(HWND hwnd) {
    auto& t = T();
    auto it = t.windows.find(reinterpret_cast<uintptr_t>(hwnd));
    return it == t.windows.end() ? nullptr : it->second.get();
}

Window* FindOrFail(HWND hwnd) {
    Window* w = Find(hwnd);
    if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return w;
}

std::vector<HWND> TopLevelWindows() {
    std::lock_guard<std::recursive_mutex> g(Lock());
    return T().topLevels;
}

std::vector<HWND> AllWindows() {
    std::lock_guard<std::recursive_mutex> g(Lock());
    std::vector<HWND> all;
    for (auto& [k, w] : T().windows) all.push_back(w->handle);
    return all;
}

POINT ScreenOrigin(Window* w) {
    POINT p{0, 0};
    while (w) {
        p.x += w->rect.left;
        p.y += w->rect.top;
        w = (w->style & WS_CHILD) ? Find(w->parent) : nullptr;
    }
    return p;
}

bool IsVisibleChain(Window* w) {
    while (w) {
        if (!(w->style & WS_VISIBLE)) return false;
        w = (w->style & WS_CHILD) ? Find(w->parent) : nullptr;
    }
    return true;
}

HWND TopLevelOf(HWND hwnd) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    Window* w = Find(hwnd);
    while (w && (w->style & WS_CHILD) && Find(w->parent)) w = Find(w->parent);
    return w ? w->handle : nullptr;
}

std::shared_ptr<WndClass> FindClass(const char* name, HINSTANCE instance) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    auto& t = T();
    if (IS_INTRESOURCE(name)) {
        size_t index = reinterpret_cast<uintptr_t>(name) - 0xC000;
        return index < t.classes.size() ? t.classes[index] : nullptr;
    }
    std::shared_ptr<WndClass> global;
    for (auto& c : t.classes) {
        if (!c || !SameName(c->name, name)) continue;
        if (c->instance == instance) return c;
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
            {"#32770", DialogClassProc, CS_SAVEBITS | CS_DBLCLKS, 30, COLOR_BTNFACE},
        };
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
            T().classes.push_back(c);
        }
    });
}

}  // namespace user::detail

// ---- classes ----

ATOM RegisterClassEx(const WNDCLASSEX* wc) {
    if (!wc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    RegisterSystemClasses();
    std::lock_guard<std::recursive_mutex> g(Lock());
    auto& t = T();
    for (auto& c : t.classes)
        if (c && !c->system && c->instance == wc->hInstance && SameName(c->name, wc->lpszClassName)) {
            SetLastError(ERROR_CLASS_ALREADY_EXISTS);
            return 0;
        }
    auto c = std::make_shared<WndClass>();
    c->name = wc->lpszClassName;
    c->style = wc->style;
    c->proc = wc->lpfnWndProc;
    c->clsExtra = std::max(0, wc->cbClsExtra);
    c->wndExtra = std::max(0, wc->cbWndExtra);
    c->instance = wc->hInstance;
    c->icon = wc->hIcon;
    c->cursor = wc->hCursor;
    c->background = wc->hbrBackground;
    c->iconSm = wc->hIconSm;
    c->extra.assign(c->clsExtra, 0);
    t.classes.push_back(c);
    return AtomOf(t.classes.size() - 1);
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

BOOL UnregisterClass(LPCSTR className, HINSTANCE instance) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    auto& t = T();
    for (auto& c : t.classes) {
        if (!c || c->system || c->instance != instance) continue;
        if (IS_INTRESOURCE(className) ? &c != &t.classes[reinterpret_cast<uintptr_t>(className) - 0xC000]
                                      : !SameName(c->name, className))
            continue;
        for (auto& [k, w] : t.windows)
            if (w->cls == c) {
                SetLastError(ERROR_CLASS_HAS_WINDOWS);
                return FALSE;
            }
        c.reset();  // keeps the atoms of the others stable
        return TRUE;
    }
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return FALSE;
}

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
            if (index >= 0 && index + sizeof(ULONG_PTR) <= c->extra.size()) {
                ULONG_PTR v;
                memcpy(&v, c->extra.data() + index, sizeof v);
                return v;
            }
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
}

DWORD GetClassLong(HWND hwnd, int index) { return static_cast<DWORD>(GetClassLongPtr(hwnd, index)); }

ULONG_PTR SetClassLongPtr(HWND hwnd, int index, LONG_PTR value) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    Window* w = FindOrFail(hwnd);
    if (!w) return 0;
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

// ---- hooks ----

namespace {
struct Hook {
    HOOKPROC proc;
    DWORD thread;
};
std::mutex g_hookLock;
std::map<uintptr_t, Hook>& Hooks() {
    static auto* m = new std::map<uintptr_t, Hook>;
    return *m;
}
uintptr_t g_nextHook = 1;

// False when a hook refuses the window.
bool CallCbtHooks(int code, HWND hwnd, CREATESTRUCT* cs) {
    std::vector<std::pair<uintptr_t, HOOKPROC>> mine;
    {
        std::lock_guard<std::mutex> g(g_hookLock);
        for (auto& [h, hook] : Hooks())
            if (hook.thread == CurrentThreadId()) mine.emplace_back(h, hook.proc);
    }
    // The newest hook runs first, as on Windows; CallNextHookEx is how it passes on.
    CBT_CREATEWND cw{cs, nullptr};
    for (auto it = mine.rbegin(); it != mine.rend(); ++it)
        if (it->second(code, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(&cw)) != 0) return false;
    return true;
}
}  // namespace

HHOOK SetWindowsHookEx(int idHook, HOOKPROC proc, HINSTANCE, DWORD threadId) {
    if (idHook != WH_CBT || !proc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::lock_guard<std::mutex> g(g_hookLock);
    uintptr_t h = g_nextHook++;
    Hooks()[h] = Hook{proc, threadId ? threadId : CurrentThreadId()};
    return reinterpret_cast<HHOOK>(h);
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
    std::lock_guard<std::mutex> g(g_hookLock);
    return Hooks().erase(reinterpret_cast<uintptr_t>(hook)) ? TRUE : FALSE;
}

// Each hook is called in turn by the layer itself, so passing on does nothing more.
LRESULT CallNextHookEx(HHOOK, int, WPARAM, LPARAM) { return 0; }

// ---- creation and destruction ----

HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    RegisterSystemClasses();
    if (IsGuiThread() || !QCoreApplication::instance()) EnsureApp();
    auto cls = className ? FindClass(className, instance) : nullptr;
    if (!cls) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    bool messageOnly = parent == HWND_MESSAGE;
    if (messageOnly) {
        parent = nullptr;
        style &= ~(WS_CHILD | WS_VISIBLE);
    }
    if ((style & WS_CHILD) && !IsWindow(parent)) {
        SetLastError(parent ? ERROR_INVALID_WINDOW_HANDLE : ERROR_TLW_WITH_WSCHILD);
        return nullptr;
    }
    if (!(style & WS_CHILD) && parent && !IsWindow(parent)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    bool child = (style & WS_CHILD) != 0;
    if (x == CW_USEDEFAULT) x = child ? 0 : 100, y = child ? 0 : 100;
    if (width == CW_USEDEFAULT) width = child ? 0 : 640, height = child ? 0 : 480;
    if (y == CW_USEDEFAULT) y = child ? 0 : 100;
    width = std::max(0, width);
    height = std::max(0, height);

    bool wantVisible = (style & WS_VISIBLE) && !child;
    HWND hwnd;
    {
        std::lock_guard<std::recursive_mutex> g(Lock());
        auto& t = T();
        auto w = std::make_unique<Window>();
        hwnd = reinterpret_cast<HWND>(t.next);
        t.next += 4;
        w->handle = hwnd;
        w->cls = cls;
        w->proc = cls->proc;
        w->style = wantVisible ? (style & ~WS_VISIBLE) : style;
        if (!child && !(style & WS_POPUP)) w->style |= WS_CLIPSIBLINGS | WS_CAPTION;
        w->exStyle = exStyle;
        w->id = reinterpret_cast<LONG_PTR>(menu);
        w->instance = instance;
        w->extra.assign(cls->wndExtra, 0);
        w->text = windowName && !IS_INTRESOURCE(windowName) ? windowName : "";
        w->parent = child ? parent : nullptr;
        w->owner = child ? nullptr : (parent ? TopLevelOf(parent) : nullptr);
        w->rect = RECT{x, y, x + width, y + height};
        w->threadId = CurrentThreadId();
        ResizeSurface(w.get());
        if (child) {
            Find(parent)->children.push_back(hwnd);
        } else if (!messageOnly) {
            t.topLevels.insert(t.topLevels.begin(), hwnd);
        }
        t.windows[reinterpret_cast<uintptr_t>(hwnd)] = std::move(w);
    }
    MyQueue();

    CREATESTRUCT cs{};
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menu;
    cs.hwndParent = parent;
    cs.cx = width;
    cs.cy = height;
    cs.x = x;
    cs.y = y;
    cs.style = static_cast<LONG>(style);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;
    if (!CallCbtHooks(HCBT_CREATEWND, hwnd, &cs)) {
        DestroyWindow(hwnd);
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    if (!SendMessage(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        DestroyWindow(hwnd);
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (SendMessage(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!IsWindow(hwnd)) return nullptr;
    RECT rc{};
    GetClientRect(hwnd, &rc);
    SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(rc.right, rc.bottom));
    {
        std::lock_guard<std::recursive_mutex> g(Lock());
        if (Window* w = Find(hwnd)) {
            x = w->rect.left;
            y = w->rect.top;
        }
    }
    SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(x, y));
    if (child) {
        InvalidateRect(hwnd, nullptr, TRUE);
        if (!(exStyle & WS_EX_NOPARENTNOTIFY))
            SendMessage(parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, LOWORD(reinterpret_cast<LONG_PTR>(menu))),
                        reinterpret_cast<LPARAM>(hwnd));
    }
    if (!child && !messageOnly) DirectoryChanged();
    if (wantVisible && IsWindow(hwnd)) ShowWindow(hwnd, SW_SHOW);
    return IsWindow(hwnd) ? hwnd : nullptr;
}

namespace {
void DestroyTree(HWND hwnd) {
    std::vector<HWND> children;
    {
        std::lock_guard<std::recursive_mutex> g(Lock());
        Window* w = Find(hwnd);
        if (!w) return;
        children = w->children;
    }
    for (HWND c : children) {
        {
            std::lock_guard<std::recursive_mutex> g(Lock());
            Window* w = Find(c);
            if (!w || w->destroying) continue;
            w->destroying = true;
        }
        SendMessage(c, WM_DESTROY, 0, 0);
        DestroyTree(c);
        SendMessage(c, WM_NCDESTROY, 0, 0);
    }
}

void Forget(HWND hwnd) {
    std::vector<HWND> children;
    {
        std::lock_guard<std::recursive_mutex> g(Lock());
        Window* w = Find(hwnd);
        if (!w) return;
        children = w->children;
    }
    for (HWND c : children) Forget(c);
    RemoveTimersOf(hwnd);
    std::unique_ptr<Window> gone;
    {
        std::lock_guard<std::recursive_mutex> g(Lock());
        auto& t = T();
        Window* w = Find(hwnd);
        if (!w) return;
        if (ThreadQueue* q = QueueOf(w->threadId, false)) {
            if (q->focus == hwnd) q->focus = nullptr;
            if (q->capture == hwnd) q->capture = nullptr;
            if (q->active == hwnd) q->active = nullptr;
        }
        if (Window* p = Find(w->parent)) {
            auto& v = p->children;
            v.erase(std::remove(v.begin(), v.end(), hwnd), v.end());
        }
        t.topLevels.erase(std::remove(t.topLevels.begin(), t.topLevels.end(), hwnd), t.topLevels.end());
        DestroyWidget(w);
        auto it = t.windows.find(reinterpret_cast<uintptr_t>(hwnd));
        gone = std::move(it->second);
        t.windows.erase(it);
    }
    if (gone && gone->hasRegion) gone->region = QRegion();
}
}  // namespace

BOOL DestroyWindow(HWND hwnd) {
    HWND parent = nullptr;
    bool child = false;
    LONG_PTR id = 0;
    DWORD exStyle = 0;
    {
        std::lock_guard<std::recursive_mutex> g(Lock());
        Window* w = FindOrFail(hwnd);
        if (!w) return FALSE;
        if (w->threadId != CurrentThreadId()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        if (w->destroying) return TRUE;
        w->destroying = true;
        child = (w->style & WS_CHILD) != 0;
        parent = w->parent;
        id = w->id;
        exStyle = w->exStyle;
    }
    // Owned windows go first, as their owner's life bounds theirs.
    for (HWND owned : TopLevelWindows()) {
        bool mine;
        {
            std::lock_guard<std::recursive_mutex> g(Lock());
            Window* o = Find(owned);
            mine = o && o->owner == hwnd && !o->destroying;
        }
        if (mine) DestroyWindow(owned);
    }
    if (child && !(exStyle & WS_EX_NOPARENTNOTIFY) && IsWindow(parent))
        SendMessage(parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, LOWORD(id)), reinterpret_cast<LPARAM>(hwnd));
    {
        std::lock_guard<std::recursive_mutex> g(Lock());
        Window* w = Find(hwnd);
        if (w && (w->style & WS_VISIBLE)) {
            w->style &= ~WS_VISIBLE;
            SyncWidget(hwnd);
        }
    }
    if (child) InvalidateRect(parent, nullptr, TRUE);
    {
        std::lock_guard<std::recursive_mutex> g(Lock());
        if (ThreadQueue* q = MyQueue(); q && q->capture && IsChild(hwnd, q->capture)) q->capture = nullptr;
    }
    if (GetCapture() == hwnd) ReleaseCapture();
    HWND focus = GetFocus();
    if (focus && (focus == hwnd || IsChild(hwnd, focus))) {
        if (child && IsWindow(parent)) SetFocus(nullptr);
        else SetFocus(nullptr);
    }
    SendMessage(hwnd, WM_DESTROY, 0, 0);
    DestroyTree(hwnd);
    SendMessage(hwnd, WM_NCDESTROY, 0, 0);
    Forget(hwnd);
    if (!child) DirectoryChanged();
    return TRUE;
}

BOOL IsWindow(HWND hwnd) {
    if (!hwnd) return FALSE;
    {
        std::lock_guard<std::recursive_mutex> g(Lock());
        if (Find(hwnd)) return TRUE;
    }
    return IsRemoteWindow(hwnd);
}

BOOL IsWindowVisible(HWND hwnd) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    Window* w = Find(hwnd);
    return w && IsVisibleChain(w);
}

BOOL IsWindowEnabled(HWND hwnd) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    Window* w = Find(hwnd);
    return w && !(w->style & WS_DISABLED);
}

BOOL IsChild(HWND parent, HWND hwnd) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    Window* w = Find(hwnd);
    while (w && (w->style & WS_CHILD)) {
        if (w->parent == parent) return TRUE;
        w = Find(w->parent);
    }
    return FALSE;
}

BOOL IsIconic(HWND hwnd) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    Window* w = Find(hwnd);
    return w && (w->style & WS_MINIMIZE);
}

BOOL IsZoomed(HWND hwnd) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    Window* w = Find(hwnd);
    return w && (w->style & WS_MAXIMIZE);
}

BOOL IsWindowUnicode(HWND) { return FALSE; }

HWND GetParent(HWND hwnd) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    Window* w = FindOrFail(hwnd);
    if (!w) return nullptr;
    if (w->style & WS_CHILD) return w->parent;
    return (w->style & WS_POPUP) ? w->owner : nullptr;
}

HWND GetAncestor(HWND hwnd, UINT flags) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    Window* w = FindOrFail(hwnd);
    if (!w) return nullptr;
    switch (flags) {
        case GA_PARENT:
            return (w->style & WS_CHILD) ? w->parent : nullptr;
        case GA_ROOT:
            return TopLevelOf(hwnd);
        case GA_ROOTOWNER: {
            HWND root = TopLevelOf(hwnd);
            while (Window* r = Find(root)) {
                if (!r->owner) break;
                root = r->owner;
            }
            return root;
        }
    }
    return nullptr;
}

HWND SetParent(HWND child, HWND newParent) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    Window* w = FindOrFail(child);
    if (!w) return nullptr;
    if (newParent && !Find(newParent)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    HWND old = (w->style & WS_CHILD) ? w->parent : nullptr;
    auto& t = T();
    if (Window* p = Find(w->parent))
        p->children.erase(std::remove(p->children.begin(), p->children.end(), child), p->children.end());
    t.topLevels.erase(std::remove(t.topLevels.begin(), t.topLevels.end(), child), t.topLevels.end());
    if (newParent) {
        DestroyWidget(w);
        w->style |= WS_CHILD;
        w->style &= ~WS_POPUP;
        w->parent = newParent;
        Find(newParent)->children.insert(Find(newParent)->children.begin(), child);
        InvalidateRect(child, nullptr, TRUE);
    } else {
        w->style &= ~WS_CHILD;
        w->parent = nullptr;
        t.topLevels.insert(t.topLevels.begin(), child);
        SyncWidget(child);
    }
    return old;
}

HWND GetWindow(HWND hwnd, UINT cmd) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    Window* w = FindOrFail(hwnd);
    if (!w) return nullptr;
    if (cmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
    if (cmd == GW_OWNER) return (w->style & WS_CHILD) ? nullptr : w->owner;
    const std::vector<HWND>* list = nullptr;
    if (w->style & WS_CHILD) {
        if (Window* p = Find(w->parent)) list = &p->children;
    } else {
        list = &T().topLevels;
    }
    if (!list || list->empty()) return nullptr;
    auto it = std::find(list->begin(), list->end(), hwnd);
    switch (cmd) {
        case GW_HWNDFIRST:
            return list->front();
        case GW_HWNDLAST:
            return list->back();
        case GW_HWNDNEXT:
            return (it == list->end() || it + 1 == list->end()) ? nullptr : *(it + 1);
        case GW_HWNDPREV:
            return (it == list->end() || it == list->begin()) ? nullptr : *(it - 1);
    }
    return nullptr;
}

HWND GetTopWindow(HWND hwnd) {
    if (!hwnd) {
        auto tops = TopLevelWindows();
        return tops.empty() ? nullptr : tops.front();
    }
    return GetWindow(hwnd, GW_CHILD);
}

HWND GetDesktopWindow() { return nullptr; }

namespace {
bool EnumChildren(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
    std::vector<HWND> children;
    {
        std::lock_guard<std::recursive_mutex> g(Lock());
        Window* w = Find(parent);
        if (!w) return true;
        children = w->children;
    }
    for (HWND c : children) {
        if (!IsWindow(c)) continue;
        if (!proc(c, lParam)) return false;
        if (!EnumChildren(c, proc, lParam)) return false;
    }
    return true;
}
}  // namespace

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
    if (!proc) return FALSE;
    if (!parent) return EnumWindows(proc, lParam);
    EnumChildren(parent, proc, lParam);
    return TRUE;
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam) {
    if (!proc) return FALSE;
    for (HWND h : TopLevelWindows())
        if (IsWindow(h) && !proc(h, lParam)) break;
    return TRUE;
}

BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM lParam) {
    if (!proc) return FALSE;
    for (HWND h : TopLevelWindows()) {
        DWORD tid = GetWindowThreadProcessId(h, nullptr);
        if (tid == threadId && !proc(h, lParam)) break;
    }
    return TRUE;
}

DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    Window* w = FindOrFail(hwnd);
    if (!w) return 0;
    if (processId) *processId = static_cast<DWORD>(getpid());
    return w->threadId;
}

// ---- window longs ----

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
            return reinterpret_cast<LONG_PTR>((w->style & WS_CHILD) ? w->parent : w->owner);
        case GWLP_ID:
            return w->id;
        case GWL_STYLE:
            return static_cast<LONG>(w->style);
        case GWL_EXSTYLE:
            return static_cast<LONG>(w->exStyle);
        case GWLP_USERDATA:
            return w->userData;
        default:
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

LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value) {
    bool styleChanged = false;
    STYLESTRUCT ss{};
    LONG_PTR old;
    {
        std::lock_guard<std::recursive_mutex> g(Lock());
        Window* w = FindOrFail(hwnd);
        if (!w) return 0;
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
        STYLESTRUCT s2 = ss;
        SendMessage(hwnd, WM_STYLECHANGED, static_cast<WPARAM>(GWL_STYLE), reinterpret_cast<LPARAM>(&s2));
        if ((ss.styleOld ^ ss.styleNew) & WS_VISIBLE) SyncWidget(hwnd);
    }
    return old;
}

LONG GetWindowLong(HWND hwnd, int index) { return static_cast<LONG>(GetWindowLongPtr(hwnd, index)); }
LONG SetWindowLong(HWND hwnd, int index, LONG value) { return static_cast<LONG>(SetWindowLongPtr(hwnd, index, value)); }
WORD GetWindowWord(HWND hwnd, int index) { return static_cast<WORD>(GetWindowLongPtr(hwnd, index)); }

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

// ---- texts ----

BOOL SetWindowText(HWND hwnd, LPCSTR text) {
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) != 0;
}

int GetWindowText(HWND hwnd, LPSTR text, int maxCount) {
    if (!text || maxCount <= 0) return 0;
    text[0] = 0;
    std::string remote;
    bool local;
    {
        std::lock_guard<std::recursive_mutex> g(Lock());
        local = Find(hwnd) != nullptr;
    }
    if (!local && RemoteText(hwnd, &remote)) {
        size_t n = std::min<size_t>(static_cast<size_t>(maxCount - 1), remote.size());
        memcpy(text, remote.data(), n);
        text[n] = 0;
        return static_cast<int>(n);
    }
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return static_cast<int>(SendMessage(hwnd, WM_GETTEXT, maxCount, reinterpret_cast<LPARAM>(text)));
}

int GetWindowTextLength(HWND hwnd) {
    if (!IsWindow(hwnd)) return 0;
    return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

HWND GetDlgItem(HWND dialog, int id) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    Window* w = FindOrFail(dialog);
    if (!w) return nullptr;
    for (HWND c : w->children)
        if (Window* cw = Find(c); cw && static_cast<int>(cw->id) == id) return c;
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    Window* w = FindOrFail(hwnd);
    return w && (w->style & WS_CHILD) ? static_cast<int>(w->id) : 0;
}

BOOL SetDlgItemText(HWND dialog, int id, LPCSTR text) {
    HWND c = GetDlgItem(dialog, id);
    return c ? SetWindowText(c, text) : FALSE;
}

UINT GetDlgItemText(HWND dialog, int id, LPSTR text, int maxCount) {
    HWND c = GetDlgItem(dialog, id);
    if (!c) {
        if (text && maxCount > 0) text[0] = 0;
        return 0;
    }
    return static_cast<UINT>(GetWindowText(c, text, maxCount));
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
    std::string s = isSigned ? std::to_string(static_cast<int>(value)) : std::to_string(value);
    return SetDlgItemText(dialog, id, s.c_str());
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
    char buf[64];
    if (translated) *translated = FALSE;
    if (!GetDlgItemText(dialog, id, buf, sizeof buf)) return 0;
    const char* p = buf;
    while (*p == ' ' || *p == '\t') ++p;
    bool neg = false;
    if (isSigned && *p == '-') neg = true, ++p;
    if (*p < '0' || *p > '9') return 0;
    unsigned long long v = 0;
    while (*p >= '0' && *p <= '9') {
        v = v * 10 + unsigned(*p++ - '0');
        if (v > (isSigned ? 0x80000000ull : 0xFFFFFFFFull)) return 0;
    }
    while (*p == ' ' || *p == '\t') ++p;
    if (*p) return 0;
    if (isSigned && !neg && v > 0x7FFFFFFFull) return 0;
    if (translated) *translated = TRUE;
    return neg ? static_cast<UINT>(-static_cast<long long>(v)) : static_cast<UINT>(v);
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND c = GetDlgItem(dialog, id);
    return c ? SendMessage(c, msg, wParam, lParam) : 0;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
    HWND c = GetDlgItem(dialog, id);
    if (!c) return FALSE;
    SendMessage(c, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
    HWND c = GetDlgItem(dialog, id);
    return c ? static_cast<UINT>(SendMessage(c, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId) {
    for (int id = firstId; id <= lastId; ++id)
        if (HWND c = GetDlgItem(dialog, id))
            SendMessage(c, BM_SETCHECK, id == checkId ? BST_CHECKED : BST_UNCHECKED, 0);
    return TRUE;
}
