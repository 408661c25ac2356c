// CCmdTarget's message maps and CWnd: binding objects to windows, the window
// procedure of every MFC window, reflection, and the window operations.
#include "mfc/afxwin.h"

#include <map>
#include <memory>
#include <mutex>

// Ties CWnd objects to windows and carries messages from the system to their handlers. CreateEx
// arms a per-thread hook that binds the object and installs AfxWndProc before the first message
// arrives. AfxWndProc finds the object in a process-wide map, and AfxCallWndProc records the
// message per thread before WindowProc searches the message map and falls back to the replaced
// window procedure. Notifications sent to a parent are offered back to the child control, using
// that recorded message. OnNcDestroy undoes the binding, and PostNcDestroy is the last call made
// on the object.
IMPLEMENT_DYNAMIC(CCmdTarget, CObject)
IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)
IMPLEMENT_DYNAMIC(CScrollBar, CWnd)

void AfxBindCreated(CWnd* pWnd, HWND hwnd);

namespace {

// Guards Permanent, which threads share. Both are allocated and not deleted, so they still exist
// for windows and objects that go at process exit.
std::mutex& MapLock() {
    static auto* m = new std::mutex;
    return *m;
}
std::map<HWND, CWnd*>& Permanent() {
    static auto* m = new std::map<HWND, CWnd*>;
    return *m;
}

// State that belongs to one thread: the message in progress, the object waiting for its window,
// the creation hook, and the wrappers FromHandle made.
struct ThreadState {
    MSG lastSent{};
    CWnd* pWndInit = nullptr;
    HHOOK hook = nullptr;
    std::map<HWND, std::unique_ptr<CWnd>> temporary;
    ~ThreadState() {
        // Detach nulls m_hWnd; otherwise ~CWnd would destroy a live window that the wrapper merely
        // refers to.
        for (auto& [h, w] : temporary) w->Detach();
        if (hook) ::UnhookWindowsHookEx(hook);
    }
};
ThreadState& State() {
    thread_local ThreadState s;
    return s;
}

void AddPermanent(HWND h, CWnd* w) {
    std::lock_guard<std::mutex> g(MapLock());
    Permanent()[h] = w;
}
void RemovePermanent(HWND h) {
    std::lock_guard<std::mutex> g(MapLock());
    Permanent().erase(h);
}

// The creation hook: binds the window to the object waiting for it before the
// window's first message, and puts AfxWndProc in front of the class procedure.
LRESULT CALLBACK CbtHook(int code, WPARAM wParam, LPARAM) {
    ThreadState& st = State();
    if (code != HCBT_CREATEWND || !st.pWndInit) return 0;
    HWND hwnd = reinterpret_cast<HWND>(wParam);
    CWnd* pWnd = st.pWndInit;
    // Cleared before binding, so that further windows created while this one is being made don't
    // bind to the same object. The hook returns 0 because another value would stop the creation.
    st.pWndInit = nullptr;
    AfxBindCreated(pWnd, hwnd);
    return 0;
}

// The kind of the last colour request, set in OnWndMsg just before the handler runs and read
// through CtlColorKind.
UINT g_ctlColorKind = 0;
}  // namespace

void AfxBindCreated(CWnd* pWnd, HWND hwnd) {
    // Attached before the procedure is swapped, because AfxWndProc sends messages of a window
    // missing from the map to the system default.
    pWnd->Attach(hwnd);
    WNDPROC old =
        reinterpret_cast<WNDPROC>(::SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
    // Storing AfxWndProc itself as the replaced procedure would make DefWindowProc call back into
    // it without end.
    if (old != &AfxWndProc) pWnd->m_pfnSuper = old;
}

// ---- message maps ----

const AFX_MSGMAP* PASCAL CCmdTarget::GetThisMessageMap() {
    // A null pfn ends each table, and the null base pointer below ends the chain that FindEntry
    // walks.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr, nullptr}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

// Walks the maps from the most derived class to its bases and returns the first match, so a
// derived entry hides a base one, and order counts within a table.
const AFX_MSGMAP_ENTRY* CCmdTarget::FindEntry(UINT nMessage, UINT nCode, UINT nID) const {
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn; ++e) {
            // The number of a registered message is known only at run time, so the entry points to
            // it.
            UINT msg = e->pnRegistered ? *e->pnRegistered : e->nMessage;
            // One colour entry covers the whole run from WM_CTLCOLORMSGBOX to WM_CTLCOLORSTATIC,
            // both included.
            bool range = e->nMessage == WM_CTLCOLORMSGBOX && e->nLastID == WM_CTLCOLORSTATIC;
            if (range ? (nMessage < WM_CTLCOLORMSGBOX || nMessage > WM_CTLCOLORSTATIC) : msg != nMessage) continue;
            if (nMessage == WM_COMMAND || nMessage == WM_NOTIFY) {
                // The id range includes both ends: an entry for 100 to 109 takes 109 and passes
                // over 110.
                if (e->nCode != nCode || nID < e->nID || nID > e->nLastID) continue;
            } else if (nMessage == WM_REFLECT_BASE + WM_COMMAND || nMessage == WM_REFLECT_BASE + WM_NOTIFY) {
                // The id isn't compared, since a reflected message has already arrived at the
                // control it concerns.
                if (e->nCode != nCode) continue;
            }
            return e;
        }
        if (map->pfnGetBaseMap == nullptr) break;
    }
    return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    UINT msg = nCode == static_cast<int>(0x80000000) ? WM_NOTIFY : WM_COMMAND;
    // Looks first without the top bit, then as a command with the full code. A code of -1 is thus
    // tried as 0x7FFFFFFF and then as 0xFFFFFFFF.
    const AFX_MSGMAP_ENTRY* e = FindEntry(msg, static_cast<UINT>(nCode) & 0x7FFFFFFF, nID);
    if (!e) e = FindEntry(WM_COMMAND, static_cast<UINT>(nCode), nID);
    if (!e) return FALSE;
    LRESULT r = 0;
    BOOL handled = e->pfn(this, wParam, lParam, &r);
    if (pResult) *pResult = r;
    return handled;
}

void CCmdTarget::BeginWaitCursor() { ::SetCursor(::LoadCursor(nullptr, IDC_WAIT)); }
void CCmdTarget::EndWaitCursor() { ::SetCursor(::LoadCursor(nullptr, IDC_ARROW)); }
void CCmdTarget::RestoreWaitCursor() { BeginWaitCursor(); }

// The default handlers of these offer the message to the child it is about
// first (reflection); a derived class's own handler comes before them.
BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
ON_WM_NCDESTROY()
ON_WM_HELPINFO()
ON_WM_CTLCOLOR()
ON_WM_DRAWITEM()
ON_WM_MEASUREITEM()
ON_WM_HSCROLL()
ON_WM_VSCROLL()
END_MESSAGE_MAP()

// ---- binding ----

void AfxHookWindowCreate(CWnd* pWnd) {
    // The hook is set once per thread and stays until the thread state is destroyed. With no
    // object waiting, it lets windows pass unbound.
    ThreadState& st = State();
    if (!st.hook) st.hook = ::SetWindowsHookEx(WH_CBT, CbtHook, nullptr, ::GetCurrentThreadId());
    st.pWndInit = pWnd;
}

// Returns TRUE if the hook has taken the waiting object. One still waiting is dropped here, or the
// thread's next window would be bound to it.
BOOL AfxUnhookWindowCreate() {
    ThreadState& st = State();
    bool pending = st.pWndInit != nullptr;
    st.pWndInit = nullptr;
    return !pending;
}

CWnd::CWnd() = default;

// By this point the derived parts are gone, so virtual calls made while the window is destroyed
// end in CWnd's versions. A derived class that needs its own handlers at that time must destroy
// the window in its own destructor.
CWnd::~CWnd() {
    if (m_hWnd && ::IsWindow(m_hWnd)) {
        // A window outliving its object would call into freed memory.
        if (::GetWindowThreadProcessId(m_hWnd, nullptr) == ::GetCurrentThreadId()) ::DestroyWindow(m_hWnd);
    }
    // Still set if the window belongs to another thread or was already gone; the map must not keep
    // a pointer to this object.
    if (m_hWnd) RemovePermanent(m_hWnd);
}

HWND CWnd::GetSafeHwnd() const {
    const volatile void* self = this;
    return self ? m_hWnd : nullptr;
}

// Finds only objects bound through Attach, from whichever thread asks; other windows give null.
CWnd* PASCAL CWnd::FromHandlePermanent(HWND hWnd) {
    if (!hWnd) return nullptr;
    std::lock_guard<std::mutex> g(MapLock());
    auto it = Permanent().find(hWnd);
    return it == Permanent().end() ? nullptr : it->second;
}

// Gives the bound object or else a wrapper owned by this thread. A wrapper may be dropped once its
// window is gone, so callers shouldn't keep the pointer.
CWnd* PASCAL CWnd::FromHandle(HWND hWnd) {
    if (!hWnd) return nullptr;
    if (CWnd* p = FromHandlePermanent(hWnd)) return p;
    // The sweep starts above 64 wrappers. It nulls m_hWnd before erasing, so that ~CWnd doesn't
    // act on a handle that is no longer the wrapper's.
    ThreadState& st = State();
    // Wrappers of windows that are gone are dropped as new ones are made.
    if (st.temporary.size() > 64)
        for (auto it = st.temporary.begin(); it != st.temporary.end();)
            it = ::IsWindow(it->first) ? std::next(it) : (it->second->m_hWnd = nullptr, st.temporary.erase(it));
    auto& slot = st.temporary[hWnd];
    if (!slot) {
        slot = std::make_unique<CWnd>();
        // Set directly instead of through Attach, which keeps the wrapper out of the permanent map
        // and away from the window's messages.
        slot->m_hWnd = hWnd;
    }
    return slot.get();
}

// Fills the map but leaves the window procedure alone; AfxBindCreated and SubclassWindow replace
// that themselves.
BOOL CWnd::Attach(HWND hWndNew) {
    if (!hWndNew) return FALSE;
    m_hWnd = hWndNew;
    AddPermanent(hWndNew, this);
    return TRUE;
}

HWND CWnd::Detach() {
    HWND h = m_hWnd;
    if (h) RemovePermanent(h);
    m_hWnd = nullptr;
    return h;
}

BOOL CWnd::SubclassWindow(HWND hWnd) {
    if (!hWnd || !::IsWindow(hWnd) || !Attach(hWnd)) return FALSE;
    // Runs with m_hWnd valid but before the procedure is swapped, so messages sent from here still
    // go to the old procedure.
    PreSubclassWindow();
    WNDPROC old =
        reinterpret_cast<WNDPROC>(::SetWindowLongPtr(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
    if (old != &AfxWndProc) m_pfnSuper = old;
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
    HWND h = ::GetDlgItem(AfxHwnd(pParent), static_cast<int>(nID));
    return h ? SubclassWindow(h) : FALSE;
}

HWND CWnd::UnsubclassWindow() {
    // The old procedure is put back while m_hWnd is still known; Detach clears it.
    if (m_pfnSuper) ::SetWindowLongPtr(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    m_pfnSuper = nullptr;
    return Detach();
}

void CWnd::PreSubclassWindow() {}
void CWnd::PostNcDestroy() {}
void CWnd::DoDataExchange(CDataExchange*) {}

// An override can change cs before the window is made, or return FALSE to stop the creation. A
// null class name gets a shared default class.
BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs) {
    if (!cs.lpszClass)
        cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW), nullptr, nullptr);
    return TRUE;
}

BOOL CWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID, void*) {
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect, pParentWnd, nID);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                    CWnd* pParentWnd, UINT nID, LPVOID lpParam) {
    // Turns edges into a size: left 10, top 20, right 110, bottom 70 becomes 100 by 50. The
    // control id travels in the menu argument, where the system expects it for child windows.
    return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, AfxHwnd(pParentWnd), reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)),
                    lpParam);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam) {
    CREATESTRUCT cs{};
    cs.dwExStyle = dwExStyle;
    cs.lpszClass = lpszClassName;
    cs.lpszName = lpszWindowName;
    cs.style = static_cast<LONG>(dwStyle);
    cs.x = x;
    cs.y = y;
    cs.cx = nWidth;
    cs.cy = nHeight;
    cs.hwndParent = hWndParent;
    cs.hMenu = nIDorHMenu;
    cs.hInstance = AfxGetInstanceHandle();
    cs.lpCreateParams = lpParam;
    if (!PreCreateWindow(cs)) {
        // No window was made, so no WM_NCDESTROY will come; the call lets an object that deletes
        // itself in PostNcDestroy still do so. The caller must not use such an object after FALSE.
        PostNcDestroy();
        return FALSE;
    }
    // Armed directly before the system call and disarmed directly after it, so the object can't be
    // bound to some other window.
    AfxHookWindowCreate(this);
    HWND hwnd = ::CreateWindowEx(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x, cs.y,
                                 cs.cx, cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    AfxUnhookWindowCreate();
    if (!hwnd) {
        PostNcDestroy();
        return FALSE;
    }
    return TRUE;
}

BOOL CWnd::DestroyWindow() {
    if (!m_hWnd) return FALSE;
    // OnNcDestroy runs inside this call and ends in PostNcDestroy, which may delete the object, so
    // no member is touched afterwards.
    return ::DestroyWindow(m_hWnd);
}

// ---- the window procedure ----

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
    CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
    if (!pWnd) return ::DefWindowProc(hWnd, nMsg, wParam, lParam);
    return AfxCallWndProc(pWnd, hWnd, nMsg, wParam, lParam);
}

LRESULT AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
    ThreadState& st = State();
    // Handlers may send messages and re-enter this function. Restoring the outer message keeps
    // Default and reflection right for the rest of the outer handler. Only thread state is used
    // after the call, since the object may have deleted itself.
    MSG saved = st.lastSent;
    st.lastSent = MSG{hWnd, nMsg, wParam, lParam, 0, {}};
    LRESULT r = pWnd->WindowProc(nMsg, wParam, lParam);
    st.lastSent = saved;
    return r;
}

// Points into the thread's state, so the contents change with the next message dispatched.
const MSG* PASCAL CWnd::GetCurrentMessage() { return &State().lastSent; }

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT r = 0;
    if (!OnWndMsg(message, wParam, lParam, &r)) r = DefWindowProc(message, wParam, lParam);
    return r;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // A window whose procedure was replaced gets its original behaviour here; a system control
    // would lose its drawing and input without it.
    if (m_pfnSuper) return ::CallWindowProc(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProc(m_hWnd, message, wParam, lParam);
}

// Repeats the recorded message with its original parameters, so changes a handler made to its
// arguments have no effect.
LRESULT CWnd::Default() {
    const MSG& m = State().lastSent;
    return DefWindowProc(m.message, m.wParam, m.lParam);
}

UINT CWnd::CtlColorKind() { return g_ctlColorKind; }

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    LRESULT r = 0;
    // Commands and notifications leave the general path because they are matched by code and id
    // and offered to the sending control first.
    if (message == WM_COMMAND) {
        if (OnCommand(wParam, lParam)) {
            if (pResult) *pResult = 1;
            return TRUE;
        }
        return FALSE;
    }
    if (message == WM_NOTIFY) {
        NMHDR* nm = reinterpret_cast<NMHDR*>(lParam);
        // The control gets the first chance; OnNotify of this window follows only if the control
        // isn't bound or declines.
        if (nm && nm->hwndFrom && ReflectLastMsg(nm->hwndFrom, &r)) {
            if (pResult) *pResult = r;
            return TRUE;
        }
        return OnNotify(wParam, lParam, pResult);
    }
    const AFX_MSGMAP_ENTRY* e = FindEntry(message, 0, 0);
    if (!e) return FALSE;
    // The colour messages share one handler, so the kind is noted before the call as an offset:
    // WM_CTLCOLORBTN gives 3.
    if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) g_ctlColorKind = message - WM_CTLCOLORMSGBOX;
    BOOL handled = e->pfn(this, wParam, lParam, &r);
    if (handled && pResult) *pResult = r;
    return handled;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    UINT nID = LOWORD(wParam);
    int nCode = HIWORD(wParam);
    HWND hWndCtrl = reinterpret_cast<HWND>(lParam);
    // Menus and accelerators send a null lParam, so they skip reflection and go straight to
    // OnCmdMsg.
    if (hWndCtrl && hWndCtrl != m_hWnd) {
        if (ReflectLastMsg(hWndCtrl)) return TRUE;  // the control handled its own notification
    }
    LRESULT r = 0;
    return OnCmdMsg(nID, nCode, wParam, lParam, &r);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult) {
    NMHDR* nm = reinterpret_cast<NMHDR*>(lParam);
    if (!nm) return FALSE;
    const AFX_MSGMAP_ENTRY* e = FindEntry(WM_NOTIFY, nm->code, static_cast<UINT>(nm->idFrom));
    if (!e) return FALSE;
    LRESULT r = 0;
    // A found entry counts as handled, whatever the handler returns.
    e->pfn(this, nm->idFrom, lParam, &r);
    if (pResult) *pResult = r;
    return TRUE;
}

// Replays the message the parent is handling at this moment, so it is meant to be called from
// within that handling. A child without a bound object returns FALSE.
BOOL PASCAL CWnd::ReflectLastMsg(HWND hWndChild, LRESULT* pResult) {
    CWnd* pWnd = FromHandlePermanent(hWndChild);
    if (!pWnd) return FALSE;
    return pWnd->SendChildNotifyLastMsg(pResult);
}

BOOL CWnd::SendChildNotifyLastMsg(LRESULT* pResult) {
    const MSG& m = State().lastSent;
    return OnChildNotify(m.message, m.wParam, m.lParam, pResult);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    return ReflectChildNotify(message, wParam, lParam, pResult);
}

// Reflected messages are looked up at WM_REFLECT_BASE plus their number, which keeps them apart
// from the messages the control receives in its own right.
BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    LRESULT r = 0;
    const AFX_MSGMAP_ENTRY* e = nullptr;
    switch (message) {
        case WM_COMMAND:
            e = FindEntry(WM_REFLECT_BASE + WM_COMMAND, HIWORD(wParam), 0);
            break;
        case WM_NOTIFY:
            e = FindEntry(WM_REFLECT_BASE + WM_NOTIFY, reinterpret_cast<NMHDR*>(lParam)->code, 0);
            break;
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC:
            // All the kinds listed above share this one entry.
            e = FindEntry(WM_REFLECT_BASE + WM_CTLCOLORSTATIC, 0, 0);
            if (e) {
                // The reflected handler gets the kind of colour request in lParam.
                BOOL handled = e->pfn(this, wParam, message - WM_CTLCOLORMSGBOX, &r);
                // A null brush counts as declining, and the parent then falls back to the default
                // colours.
                if (!handled || !r) return FALSE;
                if (pResult) *pResult = r;
                return TRUE;
            }
            return FALSE;
        case WM_HSCROLL:
        case WM_VSCROLL:
            e = FindEntry(WM_REFLECT_BASE + message, 0, 0);
            break;
        default:
            e = FindEntry(WM_REFLECT_BASE + message, 0, 0);
    }
    if (!e) return FALSE;
    BOOL handled = e->pfn(this, wParam, lParam, &r);
    if (handled && pResult) *pResult = r;
    return handled;
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

// Offers the message to the bound objects from the target window upwards, until one takes it. The
// test for hWndStop comes after the offer, so that window is asked too.
BOOL PASCAL CWnd::WalkPreTranslateTree(HWND hWndStop, MSG* pMsg) {
    for (HWND h = pMsg->hwnd; h; h = ::GetParent(h)) {
        if (CWnd* p = FromHandlePermanent(h))
            if (p->PreTranslateMessage(pMsg)) return TRUE;
        if (h == hWndStop) break;
    }
    return FALSE;
}

BOOL CWnd::OnHelpInfo(HELPINFO*) {
    CWnd* top = GetTopLevelParent();
    if (!top) top = this;
    // With no control handle in lParam, OnCommand treats this like a menu command.
    top->SendMessage(WM_COMMAND, ID_HELP);
    return TRUE;
}

void CWnd::OnNcDestroy() {
    HWND h = m_hWnd;
    // The default handling needs m_hWnd and m_pfnSuper, so it runs before both are cleared.
    LRESULT r = Default();
    (void)r;
    if (m_pfnSuper && ::IsWindow(h)) ::SetWindowLongPtr(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    m_pfnSuper = nullptr;
    Detach();
    // Comes last because an override may delete this object.
    PostNcDestroy();
}

HBRUSH CWnd::OnCtlColor(CDC*, CWnd* pWnd, UINT) {
    LRESULT r = 0;
    // The child's brush wins; a child that declines leaves the request to Default.
    if (pWnd && ReflectLastMsg(pWnd->m_hWnd, &r)) return reinterpret_cast<HBRUSH>(r);
    return reinterpret_cast<HBRUSH>(Default());
}

void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT lpDrawItemStruct) {
    // For a menu, hwndItem holds a menu handle and not a window, so there is no control to ask.
    if (lpDrawItemStruct && lpDrawItemStruct->CtlType != ODT_MENU && ReflectLastMsg(lpDrawItemStruct->hwndItem)) return;
    Default();
}

void CWnd::OnMeasureItem(int, LPMEASUREITEMSTRUCT lpMeasureItemStruct) {
    // This message carries a control id and no window handle, so the child is looked up by id.
    if (lpMeasureItemStruct && ReflectLastMsg(::GetDlgItem(m_hWnd, static_cast<int>(lpMeasureItemStruct->CtlID))))
        return;
    Default();
}

void CWnd::OnHScroll(UINT, UINT, CScrollBar* pScrollBar) {
    // A null pScrollBar means the window's own scroll bar moved, which has no control to reflect
    // to.
    if (pScrollBar && ReflectLastMsg(AfxHwnd(pScrollBar))) return;
    Default();
}

void CWnd::OnVScroll(UINT, UINT, CScrollBar* pScrollBar) {
    if (pScrollBar && ReflectLastMsg(AfxHwnd(pScrollBar))) return;
    Default();
}

// With bOnlyPerm, a window without a bound object is skipped but its children are still visited
// when bDeep is set.
void CWnd::SendMessageToDescendants(UINT m, WPARAM w, LPARAM l, BOOL bDeep, BOOL bOnlyPerm) {
    for (HWND c = ::GetWindow(m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
        if (!bOnlyPerm || FromHandlePermanent(c)) ::SendMessage(c, m, w, l);
        if (bDeep && ::GetWindow(c, GW_CHILD)) FromHandle(c)->SendMessageToDescendants(m, w, l, bDeep, bOnlyPerm);
    }
}

// ---- operations ----

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
    DWORD style = GetStyle();
    // Bits are removed first and added second, so a bit in both masks ends up set. A style of 6
    // with 2 removed and 1 added becomes 5.
    DWORD now = (style & ~dwRemove) | dwAdd;
    if (now == style) return FALSE;
    ::SetWindowLong(m_hWnd, GWL_STYLE, static_cast<LONG>(now));
    // The system caches the frame, so a change to it shows only after a call with a flag such as
    // SWP_FRAMECHANGED. Position, size and order stay as they are.
    if (nFlags)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
    return TRUE;
}

BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
    DWORD style = GetExStyle();
    DWORD now = (style & ~dwRemove) | dwAdd;
    if (now == style) return FALSE;
    ::SetWindowLong(m_hWnd, GWL_EXSTYLE, static_cast<LONG>(now));
    if (nFlags)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
    return TRUE;
}

BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
    // The special insert-after values (&CWnd::wndTop and friends) are the HWND_ constants.
    HWND after = reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(pWndInsertAfter));
    if (pWndInsertAfter && reinterpret_cast<uintptr_t>(pWndInsertAfter) > 0xffff) after = pWndInsertAfter->m_hWnd;
    return ::SetWindowPos(m_hWnd, after, x, y, cx, cy, nFlags);
}

// An owner set explicitly comes before the parent.
CWnd* CWnd::GetOwner() const {
    if (m_hWndOwner) return FromHandle(m_hWndOwner);
    return GetParent();
}

CWnd* CWnd::GetParentOwner() const {
    HWND h = m_hWnd;
    while (h && (::GetWindowLong(h, GWL_STYLE) & WS_CHILD)) h = ::GetParent(h);
    return FromHandle(h);
}

CWnd* PASCAL CWnd::GetSafeOwner(CWnd* pParent, HWND* pWndTop) {
    HWND h = pParent ? pParent->m_hWnd : nullptr;
    if (!h) {
        CWnd* main = AfxGetMainWnd();
        h = main ? main->m_hWnd : nullptr;
    }
    while (h && (::GetWindowLong(h, GWL_STYLE) & WS_CHILD)) h = ::GetParent(h);
    if (!pParent && h) {
        // Without a parent the owner is the main window's last active popup (a dialog
        // working over it), so that the new window hands the keyboard back there.
        HWND active = ::GetActiveWindow();
        // Follows the owners of the active window. If a dialog owned by the main window is active,
        // the walk reaches h and the dialog becomes the owner. If the main window itself is
        // active, h stays.
        for (HWND o = active ? ::GetWindow(active, GW_OWNER) : nullptr; o; o = ::GetWindow(o, GW_OWNER)) {
            if (o != h) continue;
            if (::IsWindowVisible(active) && ::IsWindowEnabled(active)) h = active;
            break;
        }
    }
    if (pWndTop) *pWndTop = nullptr;
    return FromHandle(h);
}

void CWnd::CenterWindow(CWnd* pAlternateOwner) {
    RECT me, area;
    GetWindowRect(&me);
    HWND owner = pAlternateOwner ? pAlternateOwner->m_hWnd
                                 : ((GetStyle() & WS_CHILD) ? ::GetParent(m_hWnd) : ::GetWindow(m_hWnd, GW_OWNER));
    if (owner) {
        // A child is placed in its parent's client coordinates, which start at 0, 0; a top-level
        // window is placed in screen coordinates.
        if (GetStyle() & WS_CHILD) ::GetClientRect(owner, &area);
        else ::GetWindowRect(owner, &area);
    } else {
        area = RECT{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    }
    // Half the spare space goes on each side: a width of 200 in an area from 0 to 800 starts at
    // 300. A window larger than the area sticks out on both sides.
    int w = me.right - me.left, h = me.bottom - me.top;
    ::SetWindowPos(m_hWnd, nullptr, area.left + (area.right - area.left - w) / 2,
                   area.top + (area.bottom - area.top - h) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int CWnd::ReleaseDC(CDC* pDC) {
    if (!pDC) return 0;
    // Detach takes the handle out of the CDC, so its destructor doesn't delete a context that has
    // to be released.
    return ::ReleaseDC(m_hWnd, pDC->Detach());
}

void CWnd::GetWindowText(CString& s) const {
    int n = GetWindowTextLength();
    // One character more than the text, for the terminator that the system call writes.
    std::string buf(static_cast<size_t>(n) + 1, '\0');
    ::GetWindowText(m_hWnd, buf.data(), n + 1);
    s = buf.c_str();
}

// A missing control and an empty one look the same to the caller: empty text and 0.
int CWnd::GetDlgItemText(int nID, CString& s) const {
    s.Empty();
    HWND c = ::GetDlgItem(m_hWnd, nID);
    if (!c) return 0;
    FromHandle(c)->GetWindowText(s);
    return s.GetLength();
}

// Both ends are included, and 0 means that no button in the range is checked.
int CWnd::GetCheckedRadioButton(int first, int last) const {
    for (int id = first; id <= last; ++id)
        if (::IsDlgButtonChecked(m_hWnd, id)) return id;
    return 0;
}

int CWnd::MessageBox(LPCSTR lpszText, LPCSTR lpszCaption, UINT nType) {
    return ::MessageBox(m_hWnd, lpszText, lpszCaption ? lpszCaption : AfxGetAppName(), nType);
}

LPCSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon) {
    static std::mutex lock;
    static std::map<std::string, std::unique_ptr<std::string>> names;
    char buf[128];
    snprintf(buf, sizeof buf, "Afx:%x:%lx:%lx:%lx", nClassStyle,
             static_cast<unsigned long>(reinterpret_cast<uintptr_t>(hCursor)),
             static_cast<unsigned long>(reinterpret_cast<uintptr_t>(hbrBackground)),
             static_cast<unsigned long>(reinterpret_cast<uintptr_t>(hIcon)));
    std::lock_guard<std::mutex> g(lock);
    // The name is built from the arguments, so equal arguments share one class. Entries aren't
    // removed, which keeps the returned pointer valid for later callers.
    auto& slot = names[buf];
    if (!slot) {
        slot = std::make_unique<std::string>(buf);
        WNDCLASS wc{};
        wc.style = nClassStyle;
        // The class itself has no behaviour of its own; the creation hook puts AfxWndProc in front
        // of it for each CWnd.
        wc.lpfnWndProc = ::DefWindowProc;
        wc.hCursor = hCursor;
        wc.hbrBackground = hbrBackground;
        wc.hIcon = hIcon;
        wc.lpszClassName = slot->c_str();
        ::RegisterClass(&wc);
    }
    return slot->c_str();
}
