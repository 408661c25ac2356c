// The keyboard across a framework dialog's modal windows: a window opened without a
// parent is owned by the dialog working over the main window, and when a nested
// dialog or folder chooser closes the keyboard is back on the control that had it,
// so Enter presses the dialog's default button.
#include <gtest/gtest.h>

#include "mfc/afxwin.h"
#include "user/shlobj.h"
#include "user/test_hooks.h"

#include <deque>
#include <functional>

namespace {

class FocusApp : public CWinApp {
public:
    FocusApp() : CWinApp("FocusTest") {}
    // FALSE keeps the application from entering a main message loop; the dialogs' messages are
    // handled in the loops that DoModal runs.
    BOOL InitInstance() override { return FALSE; }
};
FocusApp theApp;

enum { IDC_FOLDER = 100, IDC_BROWSE = 101 };

const DLGITEMLAYOUT kMainItems[] = {{IDOK, "Button", "Go", WS_VISIBLE | WS_TABSTOP, 0, 10, 10, 80, 24}};
const DLGLAYOUT kMainLayout = {WS_POPUP | WS_CAPTION, 0, 20, 20, 400, 300, "Main", nullptr, nullptr, 0, kMainItems, 1};

// The browse button is the first tab stop, so it is the natural place for the initial focus. The
// test moves the keyboard to the edit box, which tells a restored focus from one that merely fell
// on the first control.
const DLGITEMLAYOUT kOptionItems[] = {
    {IDC_BROWSE, "Button", "...", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 10, 10, 30, 24},
    {IDC_FOLDER, "Edit", "/tmp", WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 50, 10, 150, 22},
    {IDOK, "Button", "OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 10, 50, 70, 24},
    {IDCANCEL, "Button", "Cancel", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 90, 50, 70, 24},
};
const DLGLAYOUT kOptionLayout = {WS_POPUP | WS_CAPTION, 0, 40, 40, 220, 90, "Option", nullptr, nullptr, 0,
                                 kOptionItems,          4};

const DLGITEMLAYOUT kNestedItems[] = {
    {IDOK, "Button", "OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 10, 10, 70, 24},
    {IDCANCEL, "Button", "Cancel", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 90, 10, 70, 24},
};
const DLGLAYOUT kNestedLayout = {WS_POPUP | WS_CAPTION, 0, 80, 80, 180, 50, "Nested", nullptr, nullptr, 0,
                                 kNestedItems,          2};

// Steps run one per timer tick on the active window, as a person acts on it.
std::deque<std::function<void(HWND)>>& Steps() {
    static std::deque<std::function<void(HWND)>> steps;
    return steps;
}

// Runs at most one step, and waits for a later tick while there is no visible active window. The
// step is taken off the queue before it is called because it may open a modal window, whose loop
// fires this timer again: the next step then runs inside the current one, and a step left at the
// front would be started twice.
void CALLBACK StepTimer(HWND, UINT, UINT_PTR, DWORD) {
    HWND active = ::GetActiveWindow();
    if (Steps().empty() || !active || !::IsWindowVisible(active)) return;
    auto step = std::move(Steps().front());
    Steps().pop_front();
    step(active);
}

// Clicks the middle of the control. The rectangle comes in screen coordinates and the click is
// given in those of the top window, hence the conversion.
void ClickControl(HWND top, int id) {
    RECT r{};
    ::GetWindowRect(::GetDlgItem(top, id), &r);
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ::ScreenToClient(top, &p);
    UserSimulateClick(top, p.x, p.y);
}

class MfcFocusTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(main.CreateIndirect(&kMainLayout, nullptr));
        main.ShowWindow(SW_SHOW);
        // GetSafeOwner(nullptr) begins its search at the application's main window, so this must
        // be set before a dialog opens.
        theApp.m_pMainWnd = &main;
        // A timer without a window gets its id from the system, so the returned value is needed to
        // stop it. Its messages arrive in the thread's queue, where whichever modal loop is
        // running dispatches them.
        timer = ::SetTimer(nullptr, 0, 20, StepTimer);
    }
    void TearDown() override {
        ::KillTimer(nullptr, timer);
        // Cleared before the window goes, since the application outlives this fixture and would
        // otherwise keep a pointer to its member.
        theApp.m_pMainWnd = nullptr;
        main.DestroyWindow();
    }
    CDialog main;
    UINT_PTR timer = 0;
};

TEST_F(MfcFocusTest, AfterANestedModalWindowEnterPressesTheDialogsDefaultButton) {
    // Filled in by the steps while DoModal is running and checked after it returns.
    struct Seen {
        HWND option = nullptr, edit = nullptr, owner = nullptr, focusAfter = nullptr, activeAfter = nullptr;
    };
    const struct {
        const char* name;
        std::function<void(HWND option, Seen*)> openAndClose;
    } cases[] = {
        {"a folder chooser with no parent, closed by Escape",
         [](HWND, Seen* seen) {
             CWnd* owner = CWnd::GetSafeOwner(nullptr);
             seen->owner = owner ? owner->m_hWnd : nullptr;
             // Queued beforehand, because SHBrowseForFolder returns only once the chooser has
             // closed.
             UserQueueFolderChooserInspect([](HWND chooser) { UserSimulateKeyPress(chooser, VK_ESCAPE, "", 0); });
             BROWSEINFOA info{};
             info.hwndOwner = seen->owner;
             ::ILFree(::SHBrowseForFolder(&info));
         }},
        {"a nested dialog, Cancel clicked",
         [](HWND option, Seen* seen) {
             CDialog nested;
             nested.InitModalIndirect(&kNestedLayout, CWnd::FromHandle(option));
             // Also queued ahead of the blocking call. The timer runs it from the nested dialog's
             // loop, while the step that called this function is still waiting, so w is the nested
             // dialog.
             Steps().push_back([](HWND w) { ClickControl(w, IDCANCEL); });
             EXPECT_EQ(nested.DoModal(), IDCANCEL);
             // The parent was passed explicitly, so this only fills the field for the owner check
             // shared by the cases; what this case exercises is the return of the focus.
             seen->owner = option;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Seen seen;
        CDialog option;
        option.InitModalIndirect(&kOptionLayout, &main);
        // Steps left over from a failed case would otherwise act on this dialog.
        Steps().clear();
        Steps().push_back([&](HWND w) {
            seen.option = w;
            seen.edit = ::GetDlgItem(w, IDC_FOLDER);
            ClickControl(w, IDC_FOLDER);  // the keyboard goes to the folder box
        });
        // openAndClose blocks until the inner window is gone, so the focus and the active window
        // are recorded right after it closes and before Enter can change them. With the edit box
        // focused, Enter presses OK and DoModal returns IDOK; on the browse button it would press
        // that instead.
        Steps().push_back([&](HWND w) {
            c.openAndClose(w, &seen);
            seen.focusAfter = ::GetFocus();
            seen.activeAfter = ::GetActiveWindow();
            UserSimulateKeyPress(w, VK_RETURN, "", 0);
        });
        EXPECT_EQ(option.DoModal(), IDOK);
        EXPECT_EQ(seen.owner, seen.option) << "the new window is owned by the dialog, not the main window";
        EXPECT_EQ(seen.activeAfter, seen.option);
        EXPECT_EQ(seen.focusAfter, seen.edit);
        // Also shows that the click queued for the nested dialog was used.
        EXPECT_TRUE(Steps().empty());
        // And the main window has the keyboard again once the dialog is gone.
        EXPECT_EQ(::GetActiveWindow(), main.m_hWnd);
        EXPECT_EQ(::GetFocus(), main.GetDlgItem(IDOK)->m_hWnd);
    }
}

}  // namespace
