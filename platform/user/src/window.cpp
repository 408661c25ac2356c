// The window table, creation and destruction, and walking the window tree.
#include "internal.h"

#include <QCoreApplication>

#include <algorithm>
#include <unistd.h>

using namespace user::detail;

namespace user::detail {

namespace {
struct Table {
    // Recursive because functions that hold it call others that take it again, as GetAncestor does
    // with TopLevelOf.
    std::recursive_mutex lock;
    // The table owns the windows; everything else refers to them by handle and looks them up
    // again, since a Window* dies when Forget removes its entry.
    std::map<uintptr_t, std::unique_ptr<Window>> windows;
    std::vector<HWND> topLevels;  // front-most first
    // Handles carry the process id in their upper half, so that a handle names
    // one window among all the suite's programs.
    uintptr_t next = (static_cast<uintptr_t>(getpid()) << 32) | 0x10010;
};
Table& T() {
    static Table* t = new Table;  // outlives every static destructor that may still touch windows
    return *t;
}

}  // namespace

std::recursive_mutex& Lock() { return T().lock; }

// Takes no lock itself. The caller should hold Lock() for as long as it uses the pointer, or
// another thread may remove the window meanwhile.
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

// Returns a copy, so callers can run callbacks or send messages while the real list changes; they
// must check each handle again before relying on it.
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

// A child's rect is relative to its parent and a top-level one to the screen: a child at (10, 20)
// in a window at (100, 100) gives (110, 120). The climb ends at the first window without WS_CHILD,
// so owners add nothing.
POINT ScreenOrigin(Window* w) {
    POINT p{0, 0};
    while (w) {
        p.x += w->rect.left;
        p.y += w->rect.top;
        w = (w->style & WS_CHILD) ? Find(w->parent) : nullptr;
    }
    return p;
}

// A child is visible only if its ancestors are too. The owner of a top-level window plays no part.
bool IsVisibleChain(Window* w) {
    while (w) {
        if (!(w->style & WS_VISIBLE)) return false;
        w = (w->style & WS_CHILD) ? Find(w->parent) : nullptr;
    }
    return true;
}

// Stops early at a child whose parent is not in this table and returns that child. An unknown
// handle gives NULL.
HWND TopLevelOf(HWND hwnd) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    Window* w = Find(hwnd);
    while (w && (w->style & WS_CHILD) && Find(w->parent)) w = Find(w->parent);
    return w ? w->handle : nullptr;
}

}  // namespace user::detail

// ---- creation and destruction ----

HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    // The system classes have to be registered before FindClass, or a program's first control
    // could not be found.
    RegisterSystemClasses();
    if (IsGuiThread() || !QCoreApplication::instance()) EnsureApp();
    auto cls = className ? FindClass(className, instance) : nullptr;
    if (!cls) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    // A message-only window loses its parent and the child and visible styles, and it is kept out
    // of topLevels below, so enumeration does not come across it.
    bool messageOnly = parent == HWND_MESSAGE;
    if (messageOnly) {
        parent = nullptr;
        style &= ~(WS_CHILD | WS_VISIBLE);
    }
    if ((style & WS_CHILD) && !IsWindow(parent)) {
        // The error tells a stale parent handle from no parent at all.
        SetLastError(parent ? ERROR_INVALID_WINDOW_HANDLE : ERROR_TLW_WITH_WSCHILD);
        return nullptr;
    }
    if (!(style & WS_CHILD) && parent && !IsWindow(parent)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    bool child = (style & WS_CHILD) != 0;
    // A default x decides y as well: with y given as 50, a top-level window still lands at 100,
    // 100. A default width likewise sets the height, giving 640 by 480.
    if (x == CW_USEDEFAULT) x = child ? 0 : 100, y = child ? 0 : 100;
    if (width == CW_USEDEFAULT) width = child ? 0 : 640, height = child ? 0 : 480;
    if (y == CW_USEDEFAULT) y = child ? 0 : 100;
    width = std::max(0, width);
    height = std::max(0, height);

    // A top-level window starts hidden and is shown by ShowWindow at the very end, after its
    // creation messages have been handled. A child keeps its visible bit from the start.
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
        // A window that is neither child nor popup gets a caption even if it did not ask for one,
        // so the stored style can differ from the one passed in.
        if (!child && !(style & WS_POPUP)) w->style |= WS_CLIPSIBLINGS | WS_CAPTION;
        w->exStyle = exStyle;
        w->id = reinterpret_cast<LONG_PTR>(menu);
        w->instance = instance;
        w->extra.assign(cls->wndExtra, 0);
        w->text = windowName && !IS_INTRESOURCE(windowName) ? windowName : "";
        w->parent = child ? parent : nullptr;
        // The owner is raised to a top-level window: naming a button as the parent of a popup
        // makes the window around that button the owner.
        w->owner = child ? nullptr : (parent ? TopLevelOf(parent) : nullptr);
        w->rect = RECT{x, y, x + width, y + height};
        w->threadId = CurrentThreadId();
        ResizeSurface(w.get());
        // A new child goes to the end of its parent's list, while a new top-level window goes to
        // the front of topLevels.
        if (child) {
            Find(parent)->children.push_back(hwnd);
        } else if (!messageOnly) {
            t.topLevels.insert(t.topLevels.begin(), hwnd);
        }
        // The entry must be in the table before the hooks and messages below, since they refer to
        // the window by its handle. The lock is released first because they run outside code.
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
    // Handlers see the requested style here, including WS_VISIBLE, even though the stored style
    // lacks that bit for a top-level window still to be shown.
    cs.style = static_cast<LONG>(style);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;
    if (!CallCbtHooks(HCBT_CREATEWND, hwnd, &cs)) {
        // The error is set after DestroyWindow so that nothing done during destruction can
        // overwrite it. The two refusals below keep the same order.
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
    // A handler may have destroyed the window while it was being created, even if it reported
    // success.
    if (!IsWindow(hwnd)) return nullptr;
    RECT rc{};
    GetClientRect(hwnd, &rc);
    SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(rc.right, rc.bottom));
    {
        std::lock_guard<std::recursive_mutex> g(Lock());
        // The position is read back because a handler may have moved the window since it was
        // created.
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
// Sends the destruction messages to everything below hwnd but not to hwnd itself, and removes
// nothing. Each child gets WM_DESTROY before its own children and WM_NCDESTROY after them. The
// list is copied and the lock dropped since handlers may change the tree.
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
            // The mark stops a second round of messages if a handler calls DestroyWindow on the
            // same child.
            if (!w || w->destroying) continue;
            w->destroying = true;
        }
        SendMessage(c, WM_DESTROY, 0, 0);
        DestroyTree(c);
        SendMessage(c, WM_NCDESTROY, 0, 0);
    }
}

// Takes the window and its descendants out of the table once their messages are done. Children go
// first, from a copy of the list, because each one erases itself from its parent's list.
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
    // Declared outside the locked block so that the Window is destroyed only after the lock is
    // released.
    std::unique_ptr<Window> gone;
    {
        std::lock_guard<std::recursive_mutex> g(Lock());
        auto& t = T();
        Window* w = Find(hwnd);
        if (!w) return;
        // The owning thread's queue must not keep a handle to a window that no longer exists as
        // its focus, capture or active window.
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
        // Only the thread that created a window may destroy it.
        if (w->threadId != CurrentThreadId()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        // A nested call, such as one from the window's own WM_DESTROY handler, succeeds at once
        // and leaves the work to the outer call.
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
            // Each window of the snapshot is looked up again, since destroying one owned window
            // may have taken others with it.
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
        // This releases a capture held by a descendant; one held by the window itself goes through
        // ReleaseCapture below.
        if (ThreadQueue* q = MyQueue(); q && q->capture && IsChild(hwnd, q->capture)) q->capture = nullptr;
    }
    if (GetCapture() == hwnd) ReleaseCapture();
    HWND focus = GetFocus();
    if (focus && (focus == hwnd || IsChild(hwnd, focus))) {
        if (child && IsWindow(parent)) SetFocus(nullptr);
        else SetFocus(nullptr);
    }
    // The window hears WM_DESTROY first, then its descendants get their messages, then it gets
    // WM_NCDESTROY. Forget comes last so that handlers can still query the window during all of
    // these.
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
    // A handle unknown here may belong to another of the suite's programs. That question is asked
    // after the lock is released.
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

// Climbs from hwnd through its parents, so deeper descendants count but a window is not its own
// child. The climb ends at a non-child, so an owned popup does not count.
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
    // Only a popup reports its owner; an overlapped window gives NULL even when it has one, and
    // GetWindow with GW_OWNER is the way to ask.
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
            // Follows owners to the end: for a popup owned by a dialog that the main window owns,
            // the result is the main window.
            while (Window* r = Find(root)) {
                if (!r->owner) break;
                root = r->owner;
            }
            return root;
        }
    }
    return nullptr;
}

// Returns the former parent. NULL is also the answer for a window that was top-level before, so it
// does not by itself mean failure.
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
    // The window leaves both its parent's list and topLevels before joining one of them, so it
    // cannot be listed twice.
    if (Window* p = Find(w->parent))
        p->children.erase(std::remove(p->children.begin(), p->children.end(), child), p->children.end());
    t.topLevels.erase(std::remove(t.topLevels.begin(), t.topLevels.end(), child), t.topLevels.end());
    if (newParent) {
        DestroyWidget(w);
        w->style |= WS_CHILD;
        w->style &= ~WS_POPUP;
        w->parent = newParent;
        // A moved child goes to the front of its new siblings, unlike a newly created one, which
        // goes to the end.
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
    // Siblings come from the parent's list for a child and from topLevels otherwise. As topLevels
    // is front-most first, GW_HWNDNEXT moves towards the back there.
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
            // A message-only window is not in topLevels, so the search ends at end(), and it has
            // no next or previous window.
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

// NULL stands for the desktop; GetTopWindow and EnumChildWindows take it as meaning the top-level
// windows.
HWND GetDesktopWindow() { return nullptr; }

namespace {
// Visits each child before that child's own children. False means the callback asked to stop and
// ends every level of the recursion; a parent that has vanished gives true, so its siblings are
// still visited.
bool EnumChildren(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
    std::vector<HWND> children;
    {
        std::lock_guard<std::recursive_mutex> g(Lock());
        Window* w = Find(parent);
        if (!w) return true;
        children = w->children;
    }
    for (HWND c : children) {
        // An earlier callback may have destroyed this child, since the list is a copy and no lock
        // is held during the calls.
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
    // The result is dropped: the caller gets TRUE even when the callback stopped the walk early.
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
        // A window destroyed since the snapshot gives thread 0 here and so does not match a real
        // thread's id.
        DWORD tid = GetWindowThreadProcessId(h, nullptr);
        if (tid == threadId && !proc(h, lParam)) break;
    }
    return TRUE;
}

DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    Window* w = FindOrFail(hwnd);
    if (!w) return 0;
    // Only windows in this process's own table get this far, so the process id is that of the
    // caller.
    if (processId) *processId = static_cast<DWORD>(getpid());
    return w->threadId;
}
