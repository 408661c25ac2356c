// Keyboard focus across modal windows and the letters after '&' in dialogs: after a
// dialog, message box or folder chooser closes, the keyboard is back on the control
// that had it; Alt+letter and plain letters press buttons and follow labels.
#include "ui_fixture.h"

#include "testing/temp_dir.h"
#include "com/oleidl.h"  // MK_ALT
#include "user/shlobj.h"

#include <deque>
#include <functional>
#include <string>

namespace {

using user_test::Canvas;

// The values run on from 100, so they stay clear of IDOK (1) and IDCANCEL (2), which share the
// dialogs with them. IDC_MONO and IDC_STEREO must stay neighbours, because CheckRadioButton is
// given them as the two ends of a range.
enum {
    IDC_NAME = 100,
    IDC_FOLDER_LABEL,
    IDC_FOLDER,
    IDC_BROWSE,
    IDC_LOUD,
    IDC_MONO,
    IDC_STEREO,
    IDC_PLAIN_LABEL,
    IDC_OFF,
    IDC_FISH,
    IDC_RAW,
};

// The order matters. IDC_NAME is the first tab stop, "&Folder:" stands right before the edit box
// its letter leads to, and WS_GROUP on "&Mono" and on the label after "&Stereo" bounds the radio
// group. No control here has the letter D: "R&&D" is there to catch a reader of captions that
// takes the second '&' for a prefix.
const DLGITEMLAYOUT kOwnerItems[] = {
    {IDC_NAME, "Edit", "", WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 10, 10, 150, 22},
    {IDC_FOLDER_LABEL, "Static", "&Folder:", WS_VISIBLE | SS_LEFT, 0, 10, 40, 60, 18},
    {IDC_FOLDER, "Edit", "/tmp", WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 70, 38, 150, 22},
    {IDC_BROWSE, "Button", "&Browse...", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 230, 38, 80, 24},
    {IDC_LOUD, "Button", "&Loud", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 10, 70, 80, 20},
    {IDC_MONO, "Button", "&Mono", WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0, 100, 70, 70, 20},
    {IDC_STEREO, "Button", "&Stereo", WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 180, 70, 70, 20},
    {IDC_PLAIN_LABEL, "Static", "&Zed is shown as it is", WS_VISIBLE | WS_GROUP | SS_LEFT | SS_NOPREFIX, 0, 10, 100,
     150, 18},
    {IDC_OFF, "Button", "&Quit", WS_VISIBLE | WS_TABSTOP | WS_DISABLED | BS_PUSHBUTTON, 0, 170, 100, 60, 24},
    {IDC_FISH, "Button", "Fish && &Chips", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 240, 100, 100, 24},
    {IDC_RAW, "Button", "R&&D", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 240, 130, 100, 24},
    {IDOK, "Button", "OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 10, 170, 70, 24},
    {IDCANCEL, "Button", "Cancel", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 90, 170, 70, 24},
};
// The 13 is the length of kOwnerItems and has to change with it.
const DLGLAYOUT kOwnerLayout = {WS_POPUP | WS_CAPTION, 0,       60,      60, 360,         210,
                                "Focus owner",         nullptr, nullptr, 0,  kOwnerItems, 13};

// IDC_NAME is used here as well as in the owner, which works because GetDlgItem looks an id up
// within one dialog. OK is the default button, so Enter ends this dialog with IDOK.
const DLGITEMLAYOUT kModalItems[] = {
    {IDC_NAME, "Edit", "", WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 10, 10, 150, 22},
    {IDOK, "Button", "OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 10, 50, 70, 24},
    {IDCANCEL, "Button", "Cancel", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 90, 50, 70, 24},
};
const DLGLAYOUT kModalLayout = {
    WS_POPUP | WS_CAPTION | DS_CENTER, 0, 0, 0, 200, 90, "Focus modal", nullptr, nullptr, 0, kModalItems, 3};

// The ids of the buttons clicked in a dialog run by OwnerProc, oldest first. The list is shared by
// the tests and outlives each of them, so a test clears it before the input it wants to judge.
std::vector<int>& Commands() {
    static std::vector<int> ids;
    return ids;
}

// Clicks are recorded and nothing is closed, so the owner stays open when Enter or a click presses
// its OK. The BN_CLICKED check keeps out the other notifications, such as those an edit box sends
// when it gains the focus or its text changes.
INT_PTR CALLBACK OwnerProc(HWND, UINT msg, WPARAM wParam, LPARAM) {
    if (msg == WM_INITDIALOG) return TRUE;
    if (msg == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        Commands().push_back(LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

// The id of the pressed button becomes the result of DialogBoxIndirectParam, which the tests
// compare with IDOK or IDCANCEL.
INT_PTR CALLBACK ModalProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM) {
    if (msg == WM_INITDIALOG) return TRUE;
    if (msg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(hwnd, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

// Steps run one per timer tick on whatever modal window is active, as a person acts on it.
std::deque<std::function<void(HWND)>>& Steps() {
    // Like the list of commands, the queue outlives a test. A step left over from one modal window
    // would act on the next one, so it is cleared before new steps are queued.
    static std::deque<std::function<void(HWND)>> steps;
    return steps;
}

// The modal call blocks the test, so input can reach the window only from inside the modal loop,
// which dispatches this timer. A tick that finds no visible active window leaves the step in the
// queue for a later tick.
void CALLBACK StepTimer(HWND, UINT, UINT_PTR, DWORD) {
    HWND active = GetActiveWindow();
    if (Steps().empty() || !active || !IsWindowVisible(active)) return;
    // The step leaves the queue before it runs. Should it dispatch messages itself, a nested tick
    // then takes the next step and not the same one again, and an empty queue tells the test that
    // each step was started.
    auto step = std::move(Steps().front());
    Steps().pop_front();
    step(active);
}

// The text is the character the key types. It stays empty for keys such as Escape and Enter, while
// a letter needs both: 'B' as the key and "b" as the text.
void Press(HWND top, UINT vk, const char* text = "", DWORD keyState = 0) {
    UserSimulateKeyPress(top, vk, text, keyState);
}

// Clicks the middle of the control. GetWindowRect answers in screen coordinates while the click is
// given in those of the top window, hence the conversion: a control from 100 to 170 across the
// screen is clicked at 135, less the left edge of the client area.
void ClickControl(HWND top, int id) {
    RECT r{};
    GetWindowRect(GetDlgItem(top, id), &r);
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ScreenToClient(top, &p);
    UserSimulateClick(top, p.x, p.y);
}

// Each test gets a fresh, visible owner dialog and a running step timer. The owner is modeless, so
// its messages move only when a test calls Pump or opens a modal window.
class FocusSweep : public ::testing::Test {
protected:
    void SetUp() override {
        Commands().clear();
        Steps().clear();
        owner = CreateDialogIndirectParam(nullptr, &kOwnerLayout, nullptr, OwnerProc, 0);
        ASSERT_TRUE(owner);
        ShowWindow(owner, SW_SHOW);
        // The timer belongs to no window, so the id returned here is the only handle by which
        // TearDown can stop it.
        timer = SetTimer(nullptr, 0, 20, StepTimer);
    }
    void TearDown() override {
        KillTimer(nullptr, timer);
        // Tests that answer a message box by key switch the automatic answer off. It is switched
        // on again here, and the record of shown boxes is emptied, so that later tests don't
        // inherit either.
        UserSetMessageBoxAutoAnswer(TRUE);
        UserTakeShownMessageBoxes();
        if (IsWindow(owner)) DestroyWindow(owner);
    }
    HWND Item(int id) const { return GetDlgItem(owner, id); }
    // Runs what is queued through the owner's dialog navigation, as its program's loop would.
    void Pump() {
        MSG m;
        // The loop ends after three empty polls in a row. Each message sets the count back to
        // zero, since handling it may have queued another.
        for (int idle = 0; idle < 3;) {
            if (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
                // The dialog navigation has to see the message first: it turns Enter into the
                // default button and letters into button presses. A message it has handled must
                // not be dispatched a second time.
                if (!IsDialogMessage(owner, &m)) {
                    TranslateMessage(&m);
                    DispatchMessage(&m);
                }
                idle = 0;
            } else {
                ++idle;
            }
        }
    }
    // Pumps before it returns, so the caller can check the focus and the commands at once.
    void Key(UINT vk, const char* text = "", DWORD keyState = 0) {
        Press(owner, vk, text, keyState);
        Pump();
    }
    // The dialog that Item, Pump and Key work on. A test may point it at another dialog for a
    // while, but has to put the first one back for TearDown to destroy.
    HWND owner = nullptr;
    UINT_PTR timer = 0;
};

// ---- focus back after a modal window ----

TEST_F(FocusSweep, AfterAModalWindowClosesTheKeyboardIsBackAndEnterPressesTheDefaultButton) {
    testing_support::TempDir tmp;
    const std::string folder = tmp.path();
    auto escape = [](HWND w) { Press(w, VK_ESCAPE); };
    auto enter = [](HWND w) { Press(w, VK_RETURN); };
    auto clickOk = [](HWND w) { ClickControl(w, IDOK); };
    auto clickCancel = [](HWND w) { ClickControl(w, IDCANCEL); };
    auto dialog = [this] { return DialogBoxIndirectParam(nullptr, &kModalLayout, owner, ModalProc, 0); };
    auto box = [this] {
        // The box must wait for the queued step, since the key that closes it is what the case is
        // about.
        UserSetMessageBoxAutoAnswer(FALSE);
        return static_cast<INT_PTR>(MessageBox(owner, "Save the project?", "Focus box", MB_YESNOCANCEL));
    };
    // Brings the folder chooser to the same shape as the other two windows: a chosen folder counts
    // as IDOK and a null result as IDCANCEL. The result is worked out before the list is freed.
    auto chooser = [this, folder] {
        UserQueueFolderChooserSelect(folder.c_str());
        // The person's own input, given while the chooser is up.
        UserQueueFolderChooserInspect([](HWND w) {
            // Here the inspect callback takes the step from the queue in place of StepTimer. It
            // needs one to be there, which is why the cases queue their step before they open the
            // window.
            auto close = std::move(Steps().front());
            Steps().pop_front();
            close(w);
        });
        BROWSEINFOA info{};
        info.hwndOwner = owner;
        info.lpszTitle = "Where to?";
        PIDLIST_ABSOLUTE chosen = SHBrowseForFolder(&info);
        INT_PTR r = chosen ? IDOK : IDCANCEL;
        ILFree(chosen);
        return r;
    };
    // The focus starts on an edit box or the check box, never on a push button, because the
    // closing check needs Enter to fall through to the owner's default button.
    const struct {
        const char* name;
        std::function<INT_PTR()> open;
        std::function<void(HWND)> close;
        INT_PTR result;
        int focusBefore;
    } cases[] = {
        {"dialog, OK clicked", dialog, clickOk, IDOK, IDC_FOLDER},
        {"dialog, Cancel clicked", dialog, clickCancel, IDCANCEL, IDC_NAME},
        {"dialog, Escape", dialog, escape, IDCANCEL, IDC_LOUD},
        {"dialog, Enter", dialog, enter, IDOK, IDC_FOLDER},
        {"message box, Escape", box, escape, IDCANCEL, IDC_NAME},
        {"message box, letter", box, [](HWND w) { Press(w, 'N', "n"); }, IDNO, IDC_FOLDER},
        {"message box, Enter", box, enter, IDYES, IDC_LOUD},
        {"folder chooser, OK clicked", chooser, clickOk, IDOK, IDC_FOLDER},
        {"folder chooser, Cancel clicked", chooser, clickCancel, IDCANCEL, IDC_NAME},
        {"folder chooser, Escape", chooser, escape, IDCANCEL, IDC_LOUD},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Commands().clear();
        // The person puts the keyboard somewhere in the owner with a click.
        ClickControl(owner, c.focusBefore);
        Pump();
        ASSERT_EQ(GetFocus(), Item(c.focusBefore));
        // The click that placed the focus may itself have been recorded: on IDC_LOUD it ticks the
        // check box and reports a click.
        Commands().clear();
        Steps().push_back(c.close);
        EXPECT_EQ(c.open(), c.result);
        Pump();
        EXPECT_TRUE(Steps().empty()) << "the modal window closed before it was answered";
        EXPECT_EQ(GetActiveWindow(), owner);
        // A modal window disables its owner while it is up. An owner left disabled would take no
        // further input.
        EXPECT_TRUE(IsWindowEnabled(owner));
        EXPECT_EQ(GetFocus(), Item(c.focusBefore));
        // The owner's default button is what Enter presses now.
        Commands().clear();
        Key(VK_RETURN);
        // Exactly one entry is expected. An empty list would mean that Enter never reached the
        // owner, and a second entry that a key meant for the modal window was heard here too.
        EXPECT_EQ(Commands(), std::vector<int>{IDOK});
    }
}

TEST_F(FocusSweep, AModalWindowOwnedByADisabledWindowHandsTheKeyboardBackToTheOneActiveBeforeIt) {
    // A second dialog works over the first; a window owned by the disabled first one
    // (as a program that names its main window) ends with the keyboard on the second.
    HWND first = owner;
    // From here on Item, Pump and Key act on the second dialog, while `first` is kept to own the
    // modal window below.
    owner = CreateDialogIndirectParam(nullptr, &kOwnerLayout, first, OwnerProc, 0);
    ASSERT_TRUE(owner);
    ShowWindow(owner, SW_SHOW);
    EnableWindow(first, FALSE);
    ClickControl(owner, IDC_FOLDER);
    Pump();
    ASSERT_EQ(GetFocus(), Item(IDC_FOLDER));
    Steps().push_back([](HWND w) { Press(w, VK_ESCAPE); });
    EXPECT_EQ(DialogBoxIndirectParam(nullptr, &kModalLayout, first, ModalProc, 0), IDCANCEL);
    Pump();
    EXPECT_EQ(GetActiveWindow(), owner);
    EXPECT_EQ(GetFocus(), Item(IDC_FOLDER));
    EXPECT_FALSE(IsWindowEnabled(first)) << "the modal loop left the owner as it found it";
    Key(VK_RETURN);
    // Both dialogs report to the same list through OwnerProc. The click on the edit box added
    // nothing, so the one IDOK comes from this Enter.
    EXPECT_EQ(Commands(), std::vector<int>{IDOK});
    DestroyWindow(owner);
    owner = first;
}

TEST_F(FocusSweep, AWindowActivatedAgainGivesTheKeyboardToItsRememberedControl) {
    // This dialog is modeless although it uses ModalProc. The test clicks only its empty area, so
    // EndDialog is never reached.
    HWND other = CreateDialogIndirectParam(nullptr, &kModalLayout, nullptr, ModalProc, 0);
    ShowWindow(other, SW_SHOW);
    ClickControl(owner, IDC_LOUD);
    Pump();
    ASSERT_EQ(GetFocus(), Item(IDC_LOUD));
    UserSimulateClick(other, 190, 80);  // a click in the other window takes the keyboard there
    Pump();
    EXPECT_EQ(GetActiveWindow(), other);
    UserSimulateClick(owner, 350, 5);  // a click on the owner's empty area gives it back
    Pump();
    EXPECT_EQ(GetActiveWindow(), owner);
    EXPECT_EQ(GetFocus(), Item(IDC_LOUD));
    // A remembered control that was hidden meanwhile leaves the keyboard to the first tab stop.
    SetActiveWindow(other);
    // The control is hidden while the other window is active, so the owner meets the change only
    // when it is activated again and looks for its remembered control.
    ShowWindow(Item(IDC_LOUD), SW_HIDE);
    SetActiveWindow(owner);
    EXPECT_EQ(GetFocus(), Item(IDC_NAME));
    DestroyWindow(other);
}

// ---- letters after '&' ----

TEST_F(FocusSweep, LettersPressButtonsClickChecksAndFollowLabels) {
    struct Case {
        const char* name;
        int focusBefore;
        UINT vk;
        const char* text;
        DWORD keyState;
        std::vector<int> commands;  // BN_CLICKED the owner hears
        int focusAfter;
    };
    // For example, Alt+B with the focus in the name box must give the list {IDC_BROWSE} and leave
    // the focus in the name box. An empty list means that no click may be reported at all, whether
    // the letter is typed, moves the focus or does nothing.
    const Case cases[] = {
        {"Alt+letter presses a push button, the focus stays", IDC_NAME, 'B', "b", MK_ALT, {IDC_BROWSE}, IDC_NAME},
        {"a plain letter on a button presses the button with it", IDOK, 'B', "b", 0, {IDC_BROWSE}, IDOK},
        {"letters ignore case", IDOK, 'B', "B", MK_SHIFT, {IDC_BROWSE}, IDOK},
        {"a plain letter in an edit box is typed", IDC_NAME, 'B', "b", 0, {}, IDC_NAME},
        {"a label's letter moves to the control after it", IDC_NAME, 'F', "f", MK_ALT, {}, IDC_FOLDER},
        {"a check box is clicked and takes the focus", IDC_NAME, 'L', "l", MK_ALT, {IDC_LOUD}, IDC_LOUD},
        {"a radio button is chosen and takes the focus", IDOK, 'S', "s", 0, {IDC_STEREO}, IDC_STEREO},
        {"a disabled button's letter does nothing", IDOK, 'Q', "q", MK_ALT, {}, IDOK},
        {"a label shown as it is has no letter", IDOK, 'Z', "z", MK_ALT, {}, IDOK},
        {"a doubled '&' is a plain '&'", IDOK, 'C', "c", MK_ALT, {IDC_FISH}, IDOK},
        {"no control has the letter", IDOK, 'D', "d", MK_ALT, {}, IDOK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same state: an empty name box, Loud unticked and Mono chosen.
        // Otherwise the "b" typed by one case, or a tick left by another, would carry over.
        SetWindowText(Item(IDC_NAME), "");
        CheckDlgButton(owner, IDC_LOUD, BST_UNCHECKED);
        CheckRadioButton(owner, IDC_MONO, IDC_STEREO, IDC_MONO);
        // The focus is set directly, because a click on OK would press it. The list is cleared
        // only after the pump, so that nothing from the preparation is counted.
        SetFocus(Item(c.focusBefore));
        Pump();
        Commands().clear();
        Key(c.vk, c.text, c.keyState);
        EXPECT_EQ(Commands(), c.commands);
        EXPECT_EQ(GetFocus(), Item(c.focusAfter));
        if (c.commands == std::vector<int>{IDC_LOUD}) {
            EXPECT_EQ(IsDlgButtonChecked(owner, IDC_LOUD), static_cast<UINT>(BST_CHECKED));
        }
        if (c.commands == std::vector<int>{IDC_STEREO}) {
            EXPECT_EQ(IsDlgButtonChecked(owner, IDC_STEREO), static_cast<UINT>(BST_CHECKED));
            // Choosing Stereo must also release Mono, which was chosen before the key: the
            // automatic radio buttons of a group exclude each other.
            EXPECT_EQ(IsDlgButtonChecked(owner, IDC_MONO), static_cast<UINT>(BST_UNCHECKED));
        }
    }
    // The letter typed in the edit box went in as text.
    SetFocus(Item(IDC_NAME));
    // The box is empty at this point, as the last case cleared it and typed nothing into it, so
    // the whole text must be "x".
    Key('X', "x");
    char text[16] = {};
    GetWindowText(Item(IDC_NAME), text, sizeof text);
    EXPECT_STREQ(text, "x");
    // The label's letter selects the whole text of the edit box it leads to.
    SetFocus(Item(IDC_NAME));
    Key('F', "f", MK_ALT);
    DWORD from = 0, to = 0;
    SendMessage(Item(IDC_FOLDER), EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    EXPECT_EQ(from, 0u);
    // The folder box holds "/tmp", four characters, so a full selection runs from 0 to 4.
    EXPECT_EQ(to, 4u);
}

// ---- message boxes answer their letters ----

TEST(MessageBoxLetters, EachButtonsLetterAnswersTheBox) {
    const struct {
        const char* name;
        UINT type;
        // Keys are pressed one per tick. All but the last must leave the box open.
        std::vector<std::function<void(HWND)>> keys;
        int answer;
    } cases[] = {
        {"Y on Yes/No", MB_YESNO, {[](HWND b) { Press(b, 'Y', "y"); }}, IDYES},
        {"Alt+N on Yes/No/Cancel", MB_YESNOCANCEL, {[](HWND b) { Press(b, 'N', "n", MK_ALT); }}, IDNO},
        {"A on Abort/Retry/Ignore", MB_ABORTRETRYIGNORE, {[](HWND b) { Press(b, 'A', "a"); }}, IDABORT},
        {"R on Abort/Retry/Ignore", MB_ABORTRETRYIGNORE, {[](HWND b) { Press(b, 'R', "r"); }}, IDRETRY},
        {"I on Abort/Retry/Ignore", MB_ABORTRETRYIGNORE, {[](HWND b) { Press(b, 'I', "i"); }}, IDIGNORE},
        {"R on Retry/Cancel", MB_RETRYCANCEL, {[](HWND b) { Press(b, 'R', "r"); }}, IDRETRY},
        {"T on Cancel/Try Again/Continue", MB_CANCELTRYCONTINUE, {[](HWND b) { Press(b, 'T', "t"); }}, IDTRYAGAIN},
        {"C on Cancel/Try Again/Continue", MB_CANCELTRYCONTINUE, {[](HWND b) { Press(b, 'C', "c"); }}, IDCONTINUE},
        // OK and Cancel have no letters: O and C do nothing, Escape still cancels.
        {"O and C on OK/Cancel",
         MB_OKCANCEL,
         {[](HWND b) { Press(b, 'O', "o"); }, [](HWND b) { Press(b, 'C', "c", MK_ALT); },
          [](HWND b) { Press(b, VK_ESCAPE); }},
         IDCANCEL},
    };
    // This test has no fixture, so it starts its own timer and undoes the timer and the message
    // box settings itself at the end.
    UINT_PTR timer = SetTimer(nullptr, 0, 20, StepTimer);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Steps().clear();
        for (const auto& k : c.keys) Steps().push_back(k);
        UserSetMessageBoxAutoAnswer(FALSE);
        EXPECT_EQ(MessageBox(nullptr, "Do you want to save the project before you exit?", "Letters", c.type), c.answer);
        // This catches what the answer alone can't. If Alt+C closed the OK/Cancel box, the result
        // would be IDCANCEL just as with Escape, but the Escape step would still be in the queue.
        EXPECT_TRUE(Steps().empty());
    }
    KillTimer(nullptr, timer);
    UserSetMessageBoxAutoAnswer(TRUE);
    UserTakeShownMessageBoxes();
}

// ---- drawing the letter ----

// The ink of `text` drawn in black on white: one flag per pixel.
std::vector<bool> Ink(const char* text, UINT format, int w, int h) {
    Canvas canvas(w, h, RGB(255, 255, 255));
    HGDIOBJ old = SelectObject(canvas.dc, GetStockObject(DEFAULT_GUI_FONT));
    SetTextColor(canvas.dc, RGB(0, 0, 0));
    SetBkMode(canvas.dc, TRANSPARENT);
    RECT r{0, 0, w, h};
    DrawText(canvas.dc, text, -1, &r, format);
    SelectObject(canvas.dc, old);
    // Pixels are stored row by row: with a width of 120, the pixel at x 5, y 2 has index 2 * 120 +
    // 5 = 245. Whatever isn't pure white counts as ink, so the grey edges of smoothed letters are
    // included.
    std::vector<bool> ink(static_cast<size_t>(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ink[static_cast<size_t>(y * w + x)] = GetPixel(canvas.dc, x, y) != RGB(255, 255, 255);
    return ink;
}

// Works by comparing pictures of equal size. The same word is drawn with and without the prefix,
// and the pixels that differ are the underline.
TEST(PrefixDrawing, TheLetterAfterTheAmpersandIsUnderlinedAndOnlyIt) {
    constexpr int w = 120, h = 40;
    const UINT line = DT_SINGLELINE | DT_LEFT | DT_TOP;
    const auto shown = Ink("Y&es", line, w, h);
    const auto hidden = Ink("Y&es", line | DT_HIDEPREFIX, w, h);
    const auto plain = Ink("Yes", line, w, h);
    const auto only = Ink("Y&es", line | DT_PREFIXONLY, w, h);
    EXPECT_EQ(hidden, plain) << "a hidden prefix draws the text as it would be without it";

    // Where the two differ is the underline: below the letters, under the 'e' alone.
    HDC screen = GetDC(nullptr);
    // The widths must be measured in the font that Ink draws with. "Y" ends where the 'e' begins
    // and "Ye" ends where the 'e' ends, so with widths of 7 and 13 the underline has to lie
    // between columns 6 and 14, one pixel of slack on each side.
    HGDIOBJ oldFont = SelectObject(screen, GetStockObject(DEFAULT_GUI_FONT));
    SIZE y{}, ye{};
    TEXTMETRIC tm{};
    GetTextExtentPoint32(screen, "Y", 1, &y);
    GetTextExtentPoint32(screen, "Ye", 2, &ye);
    GetTextMetrics(screen, &tm);
    SelectObject(screen, oldFont);
    ReleaseDC(nullptr, screen);
    int extra = 0;
    for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px) {
            const size_t i = static_cast<size_t>(py * w + px);
            if (shown[i] == plain[i]) continue;
            ++extra;
            EXPECT_TRUE(shown[i]) << px << "," << py << ": the underline only adds ink";
            // The text is drawn from row 0, so the ascent is also the row at which the part below
            // the baseline begins.
            EXPECT_GE(py, tm.tmAscent) << "the underline lies below the baseline";
            EXPECT_GE(px, y.cx - 1);
            EXPECT_LE(px, ye.cx + 1);
        }
    EXPECT_GT(extra, 2) << "the letter is underlined";
    // With DT_PREFIXONLY only the underline is drawn.
    for (size_t i = 0; i < only.size(); ++i) EXPECT_EQ(only[i], shown[i] && !plain[i]) << i;

    // "&&" is a literal '&' with nothing underlined; DT_NOPREFIX draws the text as given.
    EXPECT_EQ(Ink("R&&D", line, w, h), Ink("R&D", line | DT_NOPREFIX, w, h));
    // With DT_NOPREFIX the '&' itself is drawn, so the picture must differ from that of the bare
    // word.
    EXPECT_NE(Ink("&Yes", line | DT_NOPREFIX, w, h), Ink("Yes", line, w, h));
    // In wrapped text the underline follows its letter onto the next line.
    const UINT wrap = DT_WORDBREAK | DT_LEFT;
    const auto twoLines = Ink("Save all\n&Quit", wrap, w, h);
    const auto twoPlain = Ink("Save all\nQuit", wrap, w, h);
    int below = 0, above = 0;
    for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px) {
            const size_t i = static_cast<size_t>(py * w + px);
            // The first line fills the rows above tmHeight and "Quit" starts at that row. The
            // differing pixels are counted on each side of it, and those above must come to zero.
            if (twoLines[i] == twoPlain[i]) continue;
            (py >= tm.tmHeight ? below : above)++;
        }
    EXPECT_GT(below, 2);
    EXPECT_EQ(above, 0);
}

TEST(PrefixDrawing, ButtonsAndLabelsUnderlineTheirLetters) {
    UserSetMessageBoxAutoAnswer(FALSE);
    UINT_PTR timer = SetTimer(nullptr, 0, 20, StepTimer);
    Steps().clear();
    bool underlined = false;
    // The step captures by reference, which holds because it runs inside the MessageBox call
    // below, while this test's variables still exist.
    Steps().push_back([&](HWND box) {
        // The Yes button as drawn, against the same button with its letter hidden.
        HWND yes = GetDlgItem(box, IDYES);
        UpdateWindow(box);
        UserSaveGrabForPeople(box, "sweep_focus_message_box_letters.bmp");
        Canvas a(UserGrabWindow(yes));
        // Only the caption changes between the two grabs, so the button keeps its size and place
        // and a differing pixel comes from the underline. The repaint before each grab makes sure
        // the picture shows the current caption.
        SetWindowText(yes, "Yes");
        UpdateWindow(box);
        Canvas b(UserGrabWindow(yes));
        SetWindowText(yes, "&Yes");
        RECT r{};
        GetClientRect(yes, &r);
        for (int y = 0; y < r.bottom && !underlined; ++y)
            for (int x = 0; x < r.right; ++x)
                if (GetPixel(a.dc, x, y) != GetPixel(b.dc, x, y)) underlined = true;
        // Without this key the box would stay open and the MessageBox call would not return.
        Press(box, VK_ESCAPE);
    });
    MessageBox(nullptr, "Save?", "Letters drawn", MB_YESNOCANCEL);
    KillTimer(nullptr, timer);
    UserSetMessageBoxAutoAnswer(TRUE);
    UserTakeShownMessageBoxes();
    // The flag also stays false if the step never ran, so a box that closed too early fails the
    // test as well.
    EXPECT_TRUE(underlined);
}

}  // namespace
