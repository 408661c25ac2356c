// MFC windows: message maps reaching handlers, creation binding, subclassing,
// reflection, modal dialogs with data exchange, threads and the application.
#include <gtest/gtest.h>

#include "mfc/afxwin.h"
#include "testing/temp_dir.h"
#include "user/test_hooks.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// Runs MFC window, dialog, menu, thread and GDI classes against the user layer and checks what
// reached the C++ objects. Window classes log their messages into public fields, which the tests
// read back after pumping the queue or after a modal call returns. The dialog tests share
// CounterDialog: its onInit hook runs inside DoModal and posts WM_FINISH, and the modal loop then
// delivers that to OnFinish, which samples pixels and closes the dialog. Answers for menus, file
// dialogs and colour dialogs have to be queued before the modal call that consumes them. The
// single theApp object supplies the application name and the results of AfxWinMain.
class TestApp : public CWinApp {
public:
    TestApp() : CWinApp("MfcTest") {}
    // Returning FALSE makes AfxWinMain skip the message loop and go straight to ExitInstance, so
    // its 17 becomes the exit code.
    BOOL InitInstance() override {
        seenCmdLine = m_lpCmdLine;
        return FALSE;
    }
    int ExitInstance() override { return 17; }
    std::string seenCmdLine;
};
// A global, because MFC expects the application object to be constructed before AfxGetApp or
// AfxWinMain is used.
TestApp theApp;

// Pumps until done() holds, for at most ms: a loaded machine may be slow to deliver
// timer ticks and cross-thread messages, but they do come.
template <typename Done>
bool PumpUntil(Done done, int ms = 10000) {
    // The steady clock keeps the limit right even if the system time is changed during the wait.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    MSG m;
    // The condition is tested before the deadline, so one that already holds succeeds even with ms
    // = 0.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        // The null window takes messages for every window of this thread. PeekMessage also lets in
        // messages that other threads sent, which is how a SendMessage from another thread gets
        // its answer here.
        if (::PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&m);
            ::DispatchMessage(&m);
        } else {
            // Sleeping instead of blocking in GetMessage keeps done() polled and the deadline
            // effective when no message arrives.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return true;
}

// The offsets stay clear of the first WM_USER values, which dialogs use themselves: DM_GETDEFID is
// WM_USER and DM_SETDEFID is WM_USER + 1. WM_FINISH is posted to a dialog, so a clash would
// matter.
enum { WM_PING = WM_USER + 5, WM_FINISH = WM_USER + 6 };

class CounterWnd : public CWnd {
public:
    std::vector<std::string> log;
    std::vector<UINT_PTR> timers;
    // Starts outside the window, so it cannot equal a simulated click before one arrives.
    CPoint lastClick{-1, -1};

protected:
    // Logs the title given to CreateEx, then returns the base result; -1 from here would abort the
    // creation.
    afx_msg int OnCreate(LPCREATESTRUCT cs) {
        log.push_back(std::string("create:") + cs->lpszName);
        return CWnd::OnCreate(cs);
    }
    afx_msg void OnTimer(UINT_PTR id) { timers.push_back(id); }
    // The parameters are weighted differently so that swapping them shows: (3, 4) gives 3 + 8 =
    // 11, whereas (4, 3) would give 10.
    afx_msg LRESULT OnPing(WPARAM w, LPARAM l) { return static_cast<LRESULT>(w + 2 * l); }
    afx_msg void OnLButtonDown(UINT, CPoint p) { lastClick = p; }
    afx_msg void OnDestroy() {
        log.push_back("destroy");
        CWnd::OnDestroy();
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CounterWnd, CWnd)
ON_WM_CREATE()
ON_WM_TIMER()
ON_MESSAGE(WM_PING, OnPing)
ON_WM_LBUTTONDOWN()
ON_WM_DESTROY()
END_MESSAGE_MAP()

TEST(MfcWindow, MessageMapsReachHandlersFromCreationToDestruction) {
    CounterWnd w;
    ASSERT_TRUE(
        w.CreateEx(0, AfxRegisterWndClass(0), "counter", WS_POPUP | WS_VISIBLE, 10, 10, 200, 100, nullptr, nullptr));
    // Yields the very object that created the window, not a temporary wrapper around the handle.
    EXPECT_EQ(CWnd::FromHandle(w.m_hWnd), &w);
    ASSERT_FALSE(w.log.empty());
    EXPECT_EQ(w.log[0], "create:counter");  // the object was bound before WM_CREATE
    EXPECT_EQ(w.SendMessage(WM_PING, 3, 4), 11);
    // Zero means "no answer yet"; this works because the expected answer, 1 + 2 * 1 = 3, is not
    // zero.
    std::atomic<LRESULT> fromThread{0};
    // This SendMessage blocks its thread until the window's own thread looks for messages. Joining
    // before PumpUntil would therefore deadlock.
    std::thread other([&] { fromThread = ::SendMessage(w.m_hWnd, WM_PING, 1, 1); });
    w.SetTimer(42, 10);
    EXPECT_TRUE(PumpUntil([&] { return fromThread != 0 && w.timers.size() >= 2; }));
    other.join();
    EXPECT_EQ(fromThread, 3);
    ASSERT_GE(w.timers.size(), 2u);
    EXPECT_EQ(w.timers[0], 42u);
    w.KillTimer(42);
    // The window sits at (10, 10), yet the handler is expected to get (30, 40) unchanged, so these
    // are client coordinates.
    UserSimulateMouse(w.m_hWnd, WM_LBUTTONDOWN, 30, 40);
    EXPECT_TRUE(PumpUntil([&] { return w.lastClick == CPoint(30, 40); }));
    // Saved first, because m_hWnd is null once the window is gone and the map lookup below needs
    // the old handle.
    HWND h = w.m_hWnd;
    w.DestroyWindow();
    EXPECT_EQ(w.log.back(), "destroy");
    EXPECT_EQ(w.m_hWnd, nullptr);  // detached at WM_NCDESTROY
    EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
}

// A button that draws itself and answers its own click before the parent.
class SelfDrawnButton : public CButton {
public:
    std::vector<UINT> states;
    int ownClicks = 0;
    bool passOn = false;
    // The button's owner-draw request goes to the parent as WM_DRAWITEM, and MFC reflects it back
    // here. The solid blue fill is what OnFinish later samples as goPixel.
    void DrawItem(LPDRAWITEMSTRUCT dis) override {
        states.push_back(dis->itemState);
        CDC* dc = CDC::FromHandle(dis->hDC);
        dc->FillSolidRect(&dis->rcItem, RGB(0, 0, 255));
    }

protected:
    // With ON_CONTROL_REFLECT_EX the result decides the routing: TRUE ends the click here, FALSE
    // lets the parent's own BN_CLICKED handler run too.
    afx_msg BOOL OnClicked() {
        ++ownClicks;
        return passOn ? FALSE : TRUE;
    }
    // Called while the object is being attached to a window that already exists, here through
    // DDX_Control. The layout made a BS_PUSHBUTTON, so the type bits are replaced by BS_OWNERDRAW;
    // without that DrawItem would not be called.
    void PreSubclassWindow() override { ModifyStyle(BS_TYPEMASK, BS_OWNERDRAW); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(SelfDrawnButton, CButton)
ON_CONTROL_REFLECT_EX(BN_CLICKED, OnClicked)
END_MESSAGE_MAP()

// A label that gives its parent's colour request its own brush.
class ColoredLabel : public CStatic {
public:
    // A member, because the handle returned by CtlColor is used after the handler has returned and
    // must still be valid then.
    CBrush brush{RGB(0, 128, 0)};

protected:
    // A non-null brush settles the request; a null one would leave it to the parent.
    afx_msg HBRUSH CtlColor(CDC* dc, UINT) {
        dc->SetBkMode(TRANSPARENT);
        return brush;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ColoredLabel, CStatic)
ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

enum { IDC_GO = 100, IDC_COUNT = 101, IDC_LABEL = 102, IDC_NAME = 103 };
// The positions matter to OnFinish: its probe (15, 15) lies inside IDC_GO, which covers x 10 to 70
// and y 10 to 34, and (15, 55) lies inside IDC_LABEL, which covers x 10 to 50 and y 50 to 70. Move
// an item and its probe together.
const DLGITEMLAYOUT kItems[] = {
    {IDC_GO, "Button", "Go", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 10, 10, 60, 24},
    {IDC_COUNT, "Edit", "", WS_VISIBLE | WS_TABSTOP, 0, 80, 10, 60, 22},
    {IDC_LABEL, "Static", "", WS_VISIBLE, 0, 10, 50, 40, 20},
    {IDC_NAME, "Edit", "", WS_VISIBLE | WS_TABSTOP, 0, 80, 50, 100, 22},
    {IDOK, "Button", "OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 10, 80, 60, 24},
    {IDCANCEL, "Button", "Cancel", WS_VISIBLE | WS_TABSTOP, 0, 80, 80, 60, 24},
};
// The final 6 is the length of kItems and must change with it.
const DLGLAYOUT kLayout = {WS_POPUP | WS_CAPTION, 0, 0, 0, 200, 120, "Counter", nullptr, nullptr, 0, kItems, 6};
constexpr UINT IDD_COUNTER = 700;

class CounterDialog : public CDialog {
public:
    CounterDialog() : CDialog(IDD_COUNTER) {}
    SelfDrawnButton m_go;
    ColoredLabel m_label;
    int m_count = 5;
    CString m_name = "abc";
    int parentClicks = 0;
    int keysSeen = 0;
    std::function<void(CounterDialog*)> onInit;
    COLORREF labelPixel = 0;
    COLORREF goPixel = 0;

    // Runs in both directions: UpdateData(FALSE) fills the controls from the members,
    // UpdateData(TRUE) reads them back. DDX_Control subclasses the control the first time through,
    // so m_go and m_label are usable only after that pass.
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Control(pDX, IDC_GO, m_go);
        DDX_Control(pDX, IDC_LABEL, m_label);
        DDX_Text(pDX, IDC_COUNT, m_count);
        DDX_Text(pDX, IDC_NAME, m_name);
        // A DDV call must directly follow the DDX call of its control, since a failure puts the
        // focus on the control exchanged last. The limit of 4 passes "abc" and refuses "toolong".
        DDV_MaxChars(pDX, m_name, 4);
    }
    BOOL OnInitDialog() override {
        // Has to come first: it runs the first data exchange, so the hook below finds the controls
        // attached and filled.
        CDialog::OnInitDialog();
        // Calling an empty std::function would throw, so a dialog without a hook skips this.
        if (onInit) onInit(this);
        return TRUE;
    }
    BOOL PreTranslateMessage(MSG* pMsg) override {
        // Counted before the base call, because the base may consume the key, as it does with
        // Escape.
        if (pMsg->message == WM_KEYDOWN) ++keysSeen;
        return CDialog::PreTranslateMessage(pMsg);
    }

protected:
    afx_msg void OnGo() { ++parentClicks; }
    afx_msg LRESULT OnFinish(WPARAM w, LPARAM) {
        // Pixels are taken before either way of closing, while the window still exists.
        HBITMAP g = UserGrabWindow(m_hWnd);
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        HGDIOBJ old = dc.SelectObject(static_cast<HGDIOBJ>(g));
        labelPixel = dc.GetPixel(15, 55);
        goPixel = dc.GetPixel(15, 15);
        // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back
        // first.
        dc.SelectObject(old);
        ::DeleteObject(g);
        // OnOK reads and validates the controls and leaves the dialog open if that fails;
        // EndDialog closes without any exchange.
        if (w == IDOK) OnOK();
        else EndDialog(static_cast<int>(w));
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CounterDialog, CDialog)
ON_BN_CLICKED(IDC_GO, OnGo)
ON_MESSAGE(WM_FINISH, OnFinish)
END_MESSAGE_MAP()

class MfcDialogTest : public ::testing::Test {
protected:
    // Done once for the suite; dialogs are then found by IDD_COUNTER, including those derived from
    // CounterDialog.
    static void SetUpTestSuite() {
        RegisterDialogLayout(AfxGetResourceHandle(), MAKEINTRESOURCE(IDD_COUNTER), &kLayout);
    }
    // Taking the list empties it, so a test counts only the message boxes it caused itself.
    void SetUp() override { UserTakeShownMessageBoxes(); }
};

// Two button clicks should give ownClicks 2 but parentClicks 1, as only the second is passed on.
// The edit text "12" reaches m_count through the UpdateData(TRUE) inside OnOK.
TEST_F(MfcDialogTest, DoModalExchangesDataReflectsAndEndsOnAPostedMessage) {
    CounterDialog dlg;
    dlg.onInit = [](CounterDialog* d) {
        char buf[16];
        d->GetDlgItemText(IDC_COUNT, buf, sizeof buf);
        EXPECT_STREQ(buf, "5");  // loaded by OnInitDialog's UpdateData(FALSE)
        d->m_go.passOn = false;
        d->m_go.SendMessage(BM_CLICK);  // answered by the button itself
        d->m_go.passOn = true;
        d->m_go.SendMessage(BM_CLICK);  // and then passed on to the dialog
        d->SetDlgItemText(IDC_COUNT, "12");
        // Posted, not sent: the modal loop starts after OnInitDialog returns, and only then should
        // the dialog finish.
        d->PostMessage(WM_FINISH, IDOK);
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_count, 12);
    EXPECT_EQ(dlg.m_go.ownClicks, 2);
    EXPECT_EQ(dlg.parentClicks, 1);
    ASSERT_FALSE(dlg.m_go.states.empty());  // drawn through reflection
    EXPECT_EQ(dlg.goPixel, RGB(0, 0, 255));
    EXPECT_EQ(dlg.labelPixel, RGB(0, 128, 0));  // the label's reflected brush
    EXPECT_EQ(dlg.m_hWnd, nullptr);
}

TEST_F(MfcDialogTest, FailedValidationKeepsTheDialogOpenWithAMessage) {
    CounterDialog dlg;
    // Both messages are queued at once and handled in order. Getting IDCANCEL back proves that the
    // IDOK before it did not close the dialog.
    dlg.onInit = [](CounterDialog* d) {
        d->SetDlgItemText(IDC_NAME, "toolong");
        d->PostMessage(WM_FINISH, IDOK);      // refused: the name is too long
        d->PostMessage(WM_FINISH, IDCANCEL);  // so the dialog is still there to cancel
    };
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    auto boxes = UserTakeShownMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Enter no more than 4 characters.");
    EXPECT_EQ(boxes[0].caption, "MfcTest");
}

TEST_F(MfcDialogTest, TheModalLoopCallsPreTranslateMessageAndEscapeCancels) {
    CounterDialog dlg;
    // Posted to the edit control because PreTranslateMessage sees only messages the loop takes
    // from the queue, not sent ones. MFC offers the key to the target window and then to its
    // parents, which brings it to the dialog.
    dlg.onInit = [](CounterDialog* d) { d->GetDlgItem(IDC_COUNT)->PostMessage(WM_KEYDOWN, VK_ESCAPE, 1); };
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_GE(dlg.keysSeen, 1);
}

// A dialog run without a parent in a program without a main window has no owner, so
// closing whatever window happened to be active (a start-up splash) leaves it running.
TEST_F(MfcDialogTest, AModalDialogWithoutAParentOutlivesTheActiveWindow) {
    CWnd splash;
    ASSERT_TRUE(
        splash.CreateEx(0, AfxRegisterWndClass(0), "splash", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr));
    ::SetActiveWindow(splash.m_hWnd);
    // Checks the setup: the case means nothing unless the splash really is the active window.
    ASSERT_EQ(::GetActiveWindow(), splash.m_hWnd);
    CounterDialog dlg;
    // Starts as true so that the final check fails if the hook never ran.
    bool ownedBySplash = true;
    dlg.onInit = [&](CounterDialog* d) {
        ownedBySplash = ::GetWindow(d->m_hWnd, GW_OWNER) == splash.m_hWnd;
        // Destroying a window also destroys the windows it owns, so an owned dialog would vanish
        // here and not return IDOK.
        splash.DestroyWindow();
        d->PostMessage(WM_FINISH, IDOK);
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_FALSE(ownedBySplash);
}

class Tracker : public CWnd {
public:
    std::vector<UINT> seen;
    // Notes each message before the base class hands it on to the window's original procedure.
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
        seen.push_back(m);
        return CWnd::WindowProc(m, w, l);
    }
};

TEST(MfcWindow, SubclassingPutsTheObjectInFrontOfThePlainWindow) {
    HWND parent = ::CreateWindowEx(0, "Static", "p", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    // For a child window the menu parameter carries the control id, here 9, by which
    // SubclassDlgItem finds it.
    HWND edit = ::CreateWindowEx(0, "Edit", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, parent,
                                 reinterpret_cast<HMENU>(static_cast<intptr_t>(9)), nullptr, nullptr);
    Tracker t;
    ASSERT_TRUE(t.SubclassDlgItem(9, CWnd::FromHandle(parent)));
    t.SetWindowText("hello");
    CString s;
    t.GetWindowText(s);
    EXPECT_EQ(s, "hello");  // the edit control still does the work
    EXPECT_NE(std::find(t.seen.begin(), t.seen.end(), static_cast<UINT>(WM_SETTEXT)), t.seen.end());
    // Restores the earlier window procedure and gives the handle back, so the plain edit outlives
    // its wrapper and later messages bypass Tracker.
    EXPECT_EQ(t.UnsubclassWindow(), edit);
    t.seen.clear();
    ::SetWindowText(edit, "x");
    EXPECT_TRUE(t.seen.empty());
    ::DestroyWindow(parent);
}

UINT Worker(LPVOID p) {
    static_cast<std::atomic<int>*>(p)->store(7);
    return 3;
}

TEST(MfcApp, WorkerThreadsRunAndCanBeWaitedFor) {
    std::atomic<int> value{0};
    // Starting suspended leaves time to clear m_bAutoDelete. A running thread could finish and
    // delete its own object first, leaving t dangling.
    CWinThread* t = AfxBeginThread(Worker, &value, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_TRUE(t);
    t->m_bAutoDelete = FALSE;
    EXPECT_EQ(value.load(), 0);
    t->ResumeThread();
    EXPECT_EQ(::WaitForSingleObject(t->m_hThread, 5000), WAIT_OBJECT_0);
    DWORD code = 0;
    ::GetExitCodeThread(t->m_hThread, &code);
    EXPECT_EQ(code, 3u);
    EXPECT_EQ(value.load(), 7);
    // Ours to delete, since automatic deletion was turned off above.
    delete t;
}

TEST(MfcApp, WinMainRunsInitInstanceWithTheCommandLine) {
    // The program path is left out of the command line, and the argument comes back in quotes
    // because it contains a space. The executable name is the last part of arg0.
    char arg0[] = "/opt/x/LumetraAdv", arg1[] = "/tmp/my project.ilj";
    char* argv[] = {arg0, arg1, nullptr};
    EXPECT_EQ(AfxWinMain(2, argv), 17);
    EXPECT_EQ(theApp.seenCmdLine, "\"/tmp/my project.ilj\"");
    EXPECT_STREQ(theApp.m_pszExeName, "LumetraAdv");
    EXPECT_STREQ(AfxGetAppName(), "MfcTest");
    EXPECT_EQ(AfxGetApp(), &theApp);
}

TEST(MfcGdi, ObjectsAndDcsWrapTheirHandles) {
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CBitmap bmp;
    // A DC on the whole screen. A bitmap made compatible with the fresh memory DC would be
    // monochrome and lose the colours checked below.
    CClientDC screen(nullptr);
    ASSERT_TRUE(bmp.CreateCompatibleBitmap(&screen, 8, 8));
    CBitmap* old = dc.SelectObject(&bmp);
    dc.FillSolidRect(0, 0, 8, 8, RGB(1, 2, 3));
    // The first colour draws the top and left edges, the second the bottom and right, so (0, 0) is
    // white, (7, 7) black and (3, 3) keeps the fill.
    dc.Draw3dRect(0, 0, 8, 8, RGB(255, 255, 255), RGB(0, 0, 0));
    EXPECT_EQ(dc.GetPixel(0, 0), RGB(255, 255, 255));
    EXPECT_EQ(dc.GetPixel(7, 7), RGB(0, 0, 0));
    EXPECT_EQ(dc.GetPixel(3, 3), RGB(1, 2, 3));
    CRgn rgn;
    rgn.CreateEllipticRgn(0, 0, 8, 8);
    EXPECT_TRUE(rgn.PtInRegion(4, 4));
    EXPECT_FALSE(rgn.PtInRegion(0, 0));
    // Releases bmp from the DC before either object is destroyed.
    dc.SelectObject(old);
    BITMAP bm;
    bmp.GetBitmap(&bm);
    EXPECT_EQ(bm.bmWidth, 8);
    CRect r(10, 20, 110, 70);
    EXPECT_EQ(r.Width(), 100);
    // (10 + 110) / 2 = 60 and (20 + 70) / 2 = 45.
    EXPECT_EQ(r.CenterPoint(), CPoint(60, 45));
    r.OffsetRect(CPoint(-10, -20));
    EXPECT_EQ(r, CRect(0, 0, 100, 50));
    // The right and bottom edges are exclusive: with a right edge of 100, x = 99 is inside and x =
    // 100 is not.
    EXPECT_TRUE(r.PtInRect(CPoint(99, 49)));
    EXPECT_FALSE(r.PtInRect(CPoint(100, 49)));
}

}  // namespace

namespace {

TEST(MfcMenu, PopupMenuReturnsTheQueuedChoiceAndSystemMenuKeepsItems) {
    CounterWnd w;
    ASSERT_TRUE(w.CreateEx(0, AfxRegisterWndClass(0), "menus", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr));
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendMenu(MF_STRING, 5, "Open");
    menu.AppendMenu(MF_STRING, 6, "Close");
    UserQueueMenuChoice(6);
    // TPM_RETURNCMD makes the result the chosen item's id instead of a success flag.
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 0, 0, &w), 6);
    CString s;
    menu.GetMenuString(5, s, MF_BYCOMMAND);
    EXPECT_EQ(s, "Open");
    // FALSE asks for the window's own copy of the system menu, which may be changed; fetching it
    // again below must show the two added items.
    CMenu* sys = w.GetSystemMenu(FALSE);
    ASSERT_TRUE(sys);
    UINT before = sys->GetMenuItemCount();
    sys->AppendMenu(MF_SEPARATOR);
    // System menu ids keep their low four bits clear, because Windows uses those bits itself in
    // WM_SYSCOMMAND.
    sys->AppendMenu(MF_STRING, 0x0010, "About");
    EXPECT_EQ(w.GetSystemMenu(FALSE)->GetMenuItemCount(), before + 2);
    w.DestroyWindow();
}

}  // namespace

namespace {

TEST(MfcFileDialog, TheShownDialogOffersEveryFilterOfTheString) {
    testing_support::TempDir tmp;
    struct Case {
        const char* filter;
        std::vector<std::string> names;
    } cases[] = {
        {"Movies (*.mpg)|*.mpg|All Files (*.*)|*.*||", {"Movies (*.mpg)", "All Files (*.*)"}},
        {"MPEG file(*.mpeg,*.mpg)|*.mpeg;*.mpg|AVI file(*.avi)|*.avi|WMV file(*.wmv)|*.wmv|all files(*.*)|*.*|",
         {"MPEG file(*.mpeg,*.mpg)", "AVI file(*.avi)", "WMV file(*.wmv)", "all files(*.*)"}},
        {"Movies|*.mpg", {"Movies"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        // The string holds pairs of name and pattern separated by bars. The cases end it with two
        // bars, one bar and none, and the last pair must be offered each time.
        CFileDialog dlg(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT, c.filter);
        dlg.m_ofn.lpstrInitialDir = tmp.path().c_str();
        std::vector<std::string> offered;
        UserQueueFileDialogInspect([&](const UserFileDialogView& v) { offered = v.filters; });
        UserQueueFileDialogCancel();
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        // Comparing whole vectors also catches extra entries and a changed order.
        EXPECT_EQ(offered, c.names);
    }
}

TEST(MfcFileDialog, MultipleChoicesComeBackOneByOne) {
    char buf[512] = "";
    CFileDialog dlg(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT, "Movies (*.mpg)|*.mpg|All Files (*.*)|*.*||");
    // Replaces the dialog's own path buffer. It holds all chosen paths together and
    // GetNextPathName reads from it, so it must outlive the walk below.
    dlg.m_ofn.lpstrFile = buf;
    dlg.m_ofn.nMaxFile = sizeof buf;
    UserQueueFileDialogAnswer({"/media/x/one.mpg", "/media/x/two.mpg"});
    ASSERT_EQ(dlg.DoModal(), IDOK);
    POSITION pos = dlg.GetStartPosition();
    std::vector<std::string> got;
    while (pos) got.push_back(static_cast<LPCSTR>(dlg.GetNextPathName(pos)));
    EXPECT_EQ(got, (std::vector<std::string>{"/media/x/one.mpg", "/media/x/two.mpg"}));

    // The chosen path has no extension, so the default "ilj" is appended: "/home/u/trip" becomes
    // "/home/u/trip.ilj".
    CFileDialog save(FALSE, "ilj", "untitled", OFN_OVERWRITEPROMPT, "Projects (*.ilj)|*.ilj||");
    UserQueueFileDialogAnswer({"/home/u/trip"});
    ASSERT_EQ(save.DoModal(), IDOK);
    EXPECT_EQ(save.GetPathName(), "/home/u/trip.ilj");
    EXPECT_EQ(save.GetFileExt(), "ilj");
    EXPECT_EQ(save.GetFileTitle(), "trip");
    // An empty answer counts as cancelling.
    UserQueueFileDialogAnswer({});
    EXPECT_EQ(save.DoModal(), IDCANCEL);

    CColorDialog color(RGB(1, 2, 3));
    EXPECT_EQ(color.DoModal(), IDCANCEL);  // offscreen and unanswered
    EXPECT_EQ(color.GetColor(), RGB(1, 2, 3));
    UserQueueColorAnswer(TRUE, RGB(200, 100, 50));
    EXPECT_EQ(color.DoModal(), IDOK);
    EXPECT_EQ(color.GetColor(), RGB(200, 100, 50));
}

}  // namespace

namespace {

// A dialog that answers its controls' colour requests itself: its handler
// comes before the label's reflected one.
class OwnColorDialog : public CounterDialog {
public:
    CBrush red{RGB(200, 0, 0)};

protected:
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
        // Returning without the base call keeps the request from the label, so its green brush is
        // not used.
        if (pWnd && pWnd->GetDlgCtrlID() == IDC_LABEL) return red;
        // The base handler does the reflecting, so other controls still get to answer for
        // themselves.
        return CounterDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(OwnColorDialog, CounterDialog)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

TEST_F(MfcDialogTest, AParentsOwnColourHandlerComesBeforeReflection) {
    OwnColorDialog dlg;
    // Cancelling is enough, because OnFinish samples the pixels for any result.
    dlg.onInit = [](CounterDialog* d) { d->PostMessage(WM_FINISH, IDCANCEL); };
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.labelPixel, RGB(200, 0, 0));
    EXPECT_EQ(dlg.goPixel, RGB(0, 0, 255));  // drawing still reaches the button
}

}  // namespace
