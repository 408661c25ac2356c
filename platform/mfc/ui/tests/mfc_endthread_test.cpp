// AfxEndThread ending a worker from inside, and a window's menu bar through CWnd and CMenu.
#include <gtest/gtest.h>

#include "mfc/afxwin.h"

#include <atomic>

namespace {

class TestApp : public CWinApp {
public:
    TestApp() : CWinApp("MfcEndThreadTest") {}
    BOOL InitInstance() override { return FALSE; }
};
TestApp theApp;

std::atomic<bool> g_unwound{false};
std::atomic<bool> g_after{false};

struct Flag {
    ~Flag() { g_unwound = true; }
};

UINT EndsEarly(LPVOID param) {
    Flag flag;
    AfxEndThread(static_cast<UINT>(reinterpret_cast<uintptr_t>(param)), FALSE);
    g_after = true;  // never reached
    return 1;
}

TEST(AfxEndThread, EndsTheWorkerWithItsCode) {
    CWinThread* thread =
        AfxBeginThread(EndsEarly, reinterpret_cast<LPVOID>(uintptr_t{23}), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(thread, nullptr);
    thread->m_bAutoDelete = FALSE;  // kept, so that its handle can be waited on
    thread->ResumeThread();
    ASSERT_EQ(WaitForSingleObject(thread->m_hThread, 5000), static_cast<DWORD>(WAIT_OBJECT_0));
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(thread->m_hThread, &code));
    EXPECT_EQ(code, 23u);
    EXPECT_TRUE(g_unwound);
    EXPECT_FALSE(g_after);
    delete thread;
}

TEST(WindowMenu, SetMenuAndGetMenuThroughTheClasses) {
    CWnd w;
    ASSERT_TRUE(w.CreateEx(0, AfxRegisterWndClass(0), "menus", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr));
    CMenu bar;
    ASSERT_TRUE(bar.CreateMenu());
    bar.AppendMenu(MF_STRING, 100, "&Help");
    ASSERT_TRUE(w.SetMenu(&bar));
    EXPECT_EQ(w.GetMenu()->m_hMenu, bar.m_hMenu);
    w.DrawMenuBar();
    w.SetMenu(nullptr);
    EXPECT_EQ(w.GetMenu(), nullptr);
    CMenu missing;
    EXPECT_FALSE(missing.LoadMenu(147));  // this program has no menu resources
    w.DestroyWindow();
}

}  // namespace
