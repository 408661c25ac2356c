// CWinThread and CWinApp: message pumps, the application object and its start,
// worker threads, the application's message box, and resource lookup.
#include "mfc/afxwin.h"

#include <string>

// Starts the application, runs its message loop and manages worker threads. A CWinApp registers
// itself in g_app when constructed, so it must exist before AfxWinMain, which fills in its names
// and command line and then calls InitApplication, InitInstance and Run. Other threads enter
// through ThreadEntry, which sets t_thread so that AfxGetThread finds the object of the calling
// thread. Both kinds share one pump: Run decides between idle work and waiting, PumpMessage
// fetches into m_msgCur, and ExitInstance reads the exit code from the quit message left there.
IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)
IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

namespace {
CWinApp* g_app = nullptr;
// Stays null in a thread that was not started through ThreadEntry or AfxWinMain; AfxGetThread then
// answers with g_app.
thread_local CWinThread* t_thread = nullptr;

// A thread with a procedure runs just that; one without goes through InitInstance and Run. The
// base InitInstance returns FALSE, so a class that does not override it ends at once through
// ExitInstance.
DWORD ThreadEntry(LPVOID param) {
    auto* t = static_cast<CWinThread*>(param);
    t_thread = t;
    UINT code;
    if (t->m_pfnThreadProc) {
        code = t->m_pfnThreadProc(t->m_pThreadParams);
    } else if (!t->InitInstance()) {
        code = static_cast<UINT>(t->ExitInstance());
    } else {
        code = static_cast<UINT>(t->Run());
    }
    t_thread = nullptr;
    // The object may be gone after this, so the exit code is kept in a local.
    if (t->m_bAutoDelete) t->Delete();
    return code;
}

// Makes an argument fit to be joined to others with spaces: a b becomes "a b", a quote inside gets
// a backslash, and an empty argument becomes "" so that it does not vanish from the line.
std::string Quote(const char* arg) {
    std::string s(arg);
    if (!s.empty() && s.find_first_of(" \t\"") == std::string::npos) return s;
    std::string out = "\"";
    for (char c : s) {
        if (c == '"') out += '\\';
        out += c;
    }
    return out + "\"";
}
}  // namespace

// ---- threads ----

CWinThread::CWinThread() = default;
CWinThread::CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam)
    : m_pThreadParams(pParam), m_pfnThreadProc(pfnThreadProc) {}

CWinThread::~CWinThread() {
    if (m_hThread) ::CloseHandle(m_hThread);
}

void CWinThread::Delete() {
    if (m_bAutoDelete) delete this;
}

BOOL CWinThread::CreateThread(DWORD dwCreateFlags, UINT nStackSize, LPSECURITY_ATTRIBUTES lpSecurityAttrs) {
    DWORD id = 0;
    m_hThread = ::CreateThread(lpSecurityAttrs, nStackSize, ThreadEntry, this, dwCreateFlags, &id);
    m_nThreadID = id;
    return m_hThread != nullptr;
}

DWORD CWinThread::ResumeThread() { return ::ResumeThread(m_hThread); }

BOOL CWinThread::InitInstance() { return FALSE; }

// After a quit message, wParam holds the code given to PostQuitMessage.
int CWinThread::ExitInstance() { return static_cast<int>(m_msgCur.wParam); }

BOOL CWinThread::PreTranslateMessage(MSG* pMsg) {
    CWnd* main = GetMainWnd();
    return CWnd::WalkPreTranslateTree(main ? AfxHwnd(main) : nullptr, pMsg);
}

BOOL CWinThread::PumpMessage() {
    // GetMessage returns 0 for WM_QUIT, which is what ends Run.
    if (!::GetMessage(&m_msgCur, nullptr, 0, 0)) return FALSE;
    if (!PreTranslateMessage(&m_msgCur)) {
        ::TranslateMessage(&m_msgCur);
        ::DispatchMessage(&m_msgCur);
    }
    return TRUE;
}

BOOL CWinThread::OnIdle(LONG) { return FALSE; }

// Paints, timers and null messages do not start a new round of idle work; otherwise a running
// timer would bring OnIdle back at each tick.
BOOL CWinThread::IsIdleMessage(MSG* pMsg) {
    return pMsg->message != WM_PAINT && pMsg->message != WM_TIMER && pMsg->message != WM_NULL;
}

int CWinThread::Run() {
    LONG idleCount = 0;
    bool idle = true;
    MSG peek;
    for (;;) {
        // While the queue is empty, OnIdle is called with 0, 1, 2 and so on until it returns
        // FALSE. The base version does so at the first call, and the thread then sleeps in
        // GetMessage.
        while (idle && !::PeekMessage(&peek, nullptr, 0, 0, PM_NOREMOVE))
            if (!OnIdle(idleCount++)) idle = false;
        do {
            if (!PumpMessage()) return ExitInstance();
            if (IsIdleMessage(&m_msgCur)) {
                idle = true;
                idleCount = 0;
            }
        } while (::PeekMessage(&peek, nullptr, 0, 0, PM_NOREMOVE));
    }
}

CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority, UINT nStackSize,
                           DWORD dwCreateFlags, LPSECURITY_ATTRIBUTES lpSecurityAttrs) {
    auto* t = new CWinThread(pfnThreadProc, pParam);
    // The thread is created suspended whatever the caller asked, so that its handle, id and
    // priority are in place before it runs and can delete its own object.
    if (!t->CreateThread(dwCreateFlags | CREATE_SUSPENDED, nStackSize, lpSecurityAttrs)) {
        t->m_bAutoDelete = TRUE;
        delete t;
        return nullptr;
    }
    t->SetThreadPriority(nPriority);
    // A caller that asked for CREATE_SUSPENDED has to call ResumeThread itself.
    if (!(dwCreateFlags & CREATE_SUSPENDED)) t->ResumeThread();
    return t;
}

CWinThread* AfxBeginThread(CRuntimeClass* pThreadClass, int nPriority, UINT nStackSize, DWORD dwCreateFlags,
                           LPSECURITY_ATTRIBUTES lpSecurityAttrs) {
    CObject* o = pThreadClass ? pThreadClass->CreateObject() : nullptr;
    // A null class, or one whose object is no CWinThread, gives null, and the object made is
    // deleted.
    auto* t = dynamic_cast<CWinThread*>(o);
    if (!t) {
        delete o;
        return nullptr;
    }
    if (!t->CreateThread(dwCreateFlags | CREATE_SUSPENDED, nStackSize, lpSecurityAttrs)) {
        delete t;
        return nullptr;
    }
    t->SetThreadPriority(nPriority);
    if (!(dwCreateFlags & CREATE_SUSPENDED)) t->ResumeThread();
    return t;
}

CWinThread* AfxGetThread() { return t_thread ? t_thread : g_app; }

// ---- the application ----

CWinApp::CWinApp(LPCSTR lpszAppName) {
    if (lpszAppName) {
        m_appName = lpszAppName;
        m_pszAppName = m_appName;
    }
    g_app = this;
}

// Leaves g_app alone, so an object built this way does not become the one AfxGetApp returns.
CWinApp::CWinApp(ModuleApplication) {}

CWinApp::~CWinApp() {
    // A later application object may have taken the place, and must keep it.
    if (g_app == this) g_app = nullptr;
}

int CWinApp::ExitInstance() { return static_cast<int>(m_msgCur.wParam); }

int CWinApp::Run() {
    // Without a main window there is nothing to run.
    if (!m_pMainWnd && !::PeekMessage(&m_msgCur, nullptr, 0, 0, PM_NOREMOVE)) return ExitInstance();
    return CWinThread::Run();
}

int CWinApp::DoMessageBox(LPCSTR lpszPrompt, UINT nType, UINT) {
    CWnd* owner = CWnd::GetSafeOwner(nullptr);
    // An icon is added only when the caller chose none: MB_YESNO gets the question mark, MB_OK the
    // exclamation mark, and button sets not listed here stay without one.
    if ((nType & MB_ICONMASK) == 0) {
        switch (nType & MB_TYPEMASK) {
            case MB_OK:
            case MB_OKCANCEL:
                nType |= MB_ICONEXCLAMATION;
                break;
            case MB_YESNO:
            case MB_YESNOCANCEL:
                nType |= MB_ICONQUESTION;
                break;
        }
    }
    return ::MessageBox(owner ? AfxHwnd(owner) : nullptr, lpszPrompt, m_pszAppName, nType);
}

void CWinApp::SetRegistryKey(LPCSTR lpszRegistryKey) {
    m_registryKey = lpszRegistryKey ? lpszRegistryKey : "";
    m_pszRegistryKey = m_registryKey;
}

CWinApp* AfxGetApp() { return g_app; }

CWnd* AfxGetMainWnd() {
    CWinThread* t = AfxGetThread();
    return t ? t->GetMainWnd() : nullptr;
}

LPCSTR AfxGetAppName() { return g_app && g_app->m_pszAppName ? g_app->m_pszAppName : ""; }

BOOL AfxWinInit(HINSTANCE hInstance, HINSTANCE, LPSTR lpCmdLine, int nCmdShow) {
    if (g_app) {
        g_app->m_hInstance = hInstance;
        g_app->m_lpCmdLine = lpCmdLine;
        g_app->m_nCmdShow = nCmdShow;
    }
    ::InitCommonControls();
    return TRUE;
}

int AfxWinMain(int argc, char** argv) {
    CWinApp* app = g_app;
    if (!app) return -1;
    // The command line after the program's name, as the program was given it.
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += Quote(argv[i]);
    }
    app->m_cmdLine = line.c_str();
    std::string exe = argc > 0 && argv[0] ? argv[0] : "";
    size_t slash = exe.find_last_of('/');
    if (slash != std::string::npos) exe = exe.substr(slash + 1);
    app->m_exeName = exe.c_str();
    app->m_pszExeName = app->m_exeName;
    if (!app->m_pszAppName) {
        app->m_appName = app->m_exeName;
        app->m_pszAppName = app->m_appName;
    }
    // m_lpCmdLine points into m_cmdLine, which must therefore not change afterwards.
    AfxWinInit(::GetModuleHandle(nullptr), nullptr, const_cast<LPSTR>(static_cast<LPCSTR>(app->m_cmdLine)),
               SW_SHOWNORMAL);
    // Set before InitInstance, so that code called from there already finds its thread.
    t_thread = app;
    app->m_nThreadID = ::GetCurrentThreadId();
    int code;
    // When either step fails Run is skipped, so ExitInstance is called here; otherwise Run calls
    // it.
    if (!app->InitApplication() || !app->InitInstance()) {
        if (app->m_pMainWnd && ::IsWindow(AfxHwnd(app->m_pMainWnd))) app->m_pMainWnd->DestroyWindow();
        code = app->ExitInstance();
    } else {
        code = app->Run();
    }
    t_thread = nullptr;
    return code;
}

int AfxMessageBox(LPCSTR lpszText, UINT nType, UINT nIDHelp) {
    if (g_app) return g_app->DoMessageBox(lpszText, nType, nIDHelp);
    return ::MessageBox(nullptr, lpszText, "", nType);
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp) {
    CString text;
    text.LoadString(nIDPrompt);
    // Without a help id of its own, the message uses its prompt's id.
    return AfxMessageBox(text, nType, nIDHelp == static_cast<UINT>(-1) ? nIDPrompt : nIDHelp);
}

// The resource module is searched before the program itself. If neither has the resource, a handle
// is still returned and the caller's own lookup fails.
HINSTANCE AfxFindResourceHandle(LPCSTR lpszName, LPCSTR lpszType) {
    HINSTANCE res = AfxGetResourceHandle();
    if (res && ::FindResource(res, lpszName, lpszType)) return res;
    HINSTANCE own = AfxGetInstanceHandle();
    if (own && ::FindResource(own, lpszName, lpszType)) return own;
    return res ? res : own;
}

// The former cursor is kept, so nested objects each put back what they found.
CWaitCursor::CWaitCursor() : m_previous(::SetCursor(::LoadCursor(nullptr, IDC_WAIT))) {}
CWaitCursor::~CWaitCursor() { ::SetCursor(m_previous); }
void CWaitCursor::Restore() { ::SetCursor(::LoadCursor(nullptr, IDC_WAIT)); }

void AfxEndThread(UINT nExitCode, BOOL bDelete) {
    CWinThread* t = t_thread;
    // ExitThread does not return to ThreadEntry, so its closing steps are done here first.
    t_thread = nullptr;
    if (t && bDelete && t->m_bAutoDelete) t->Delete();
    ::ExitThread(nExitCode);
}

HICON CWinApp::LoadIcon(LPCSTR lpszResourceName) const {
    return ::LoadIcon(AfxFindResourceHandle(lpszResourceName, RT_ICON), lpszResourceName);
}
