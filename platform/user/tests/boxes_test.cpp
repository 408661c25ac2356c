// The boxes every program's questions pass through: message boxes and the
// file dialogs, answered by tests, and the message box a person sees.
#include "testing/window_support.h"
#include "ui_fixture.h"

#include <deque>
#include <functional>

namespace {

using user_test::Canvas;

TEST(MessageBoxes, QueuedAnswersAreGivenInOrderAndEveryBoxIsRecorded) {
    // Taking the record also empties it, as the last check of this test shows. This first call
    // drops whatever earlier tests left, so that the count of four below holds.
    UserTakeShownMessageBoxes();
    UserQueueMessageBoxAnswer(IDNO);
    UserQueueMessageBoxAnswer(IDYES);
    EXPECT_EQ(MessageBox(nullptr, "Save the project?", "LumetraAdv", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(MessageBox(nullptr, "Again?", "LumetraAdv", MB_YESNO), IDYES);
    // With no answer queued, an offscreen box takes its default button.
    EXPECT_EQ(MessageBox(nullptr, "Default", nullptr, MB_YESNOCANCEL | MB_DEFBUTTON2), IDNO);
    EXPECT_EQ(MessageBox(nullptr, "Plain", "T", MB_OK), IDOK);
    auto shown = UserTakeShownMessageBoxes();
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].caption, "LumetraAdv");
    EXPECT_EQ(shown[0].text, "Save the project?");
    // The type field carries the button set and the icon bits together, so the icon has to be
    // masked out before it is compared.
    EXPECT_EQ(shown[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONQUESTION));
    EXPECT_EQ(shown[0].answer, IDNO);
    EXPECT_EQ(shown[2].caption, "Error");  // a box without a caption is titled Error
    EXPECT_TRUE(UserTakeShownMessageBoxes().empty());
}

TEST(FileDialogs, AnswersFillTheCallersBufferAsWin32Does) {
    char buf[64] = "";
    OPENFILENAME ofn{};
    ofn.lStructSize = sizeof ofn;
    // The filter is a run of name and pattern pairs ended by an empty string. The literal ends in
    // one written zero and the compiler's own adds the second.
    ofn.lpstrFilter = "Movies\0*.mpg;*.avi\0All\0*.*\0";
    ofn.lpstrFile = buf;
    ofn.nMaxFile = sizeof buf;
    ofn.lpstrTitle = "Add files";
    ofn.Flags = OFN_ALLOWMULTISELECT | OFN_EXPLORER;
    UserTakeShownFileDialogs();
    UserQueueFileDialogAnswer({"/v/a.mpg", "/v/b.avi"});
    ASSERT_TRUE(GetOpenFileName(&ofn));
    // With several files chosen the buffer holds the folder, then the bare names, each ended by a
    // zero, and one more zero at the end. "/v" takes 0 to 2, "a.mpg" 3 to 8 and "b.avi" 9 to 14,
    // so the closing zero is at 15 and the first name starts at 3.
    EXPECT_STREQ(buf, "/v");
    EXPECT_STREQ(buf + 3, "a.mpg");
    EXPECT_STREQ(buf + 9, "b.avi");
    EXPECT_EQ(buf[15], '\0');
    EXPECT_EQ(ofn.nFileOffset, 3);

    // The same structure and buffer are used again. Replacing the flags drops multiple selection,
    // so the answer comes back as one full path instead of folder and names.
    ofn.Flags = OFN_OVERWRITEPROMPT;
    ofn.lpstrDefExt = "ilj";
    UserQueueFileDialogAnswer({"/home/u/project"});
    ASSERT_TRUE(GetSaveFileName(&ofn));
    EXPECT_STREQ(buf, "/home/u/project.ilj");
    // The offsets count characters from the start of the path: "/home/u/" is 8 long, so the name
    // starts at 8, the added dot is at 15 and the extension starts at 16.
    EXPECT_EQ(ofn.nFileOffset, 8);
    EXPECT_EQ(ofn.nFileExtension, 16);

    // A buffer too small is reported, not overrun.
    char tiny[8];
    ofn.lpstrFile = tiny;
    ofn.nMaxFile = sizeof tiny;
    // This path needs 16 characters and a terminator, 17 bytes in all, against the 8 of the
    // buffer.
    UserQueueFileDialogAnswer({"/a/long/path.mpg"});
    EXPECT_FALSE(GetOpenFileName(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
    // An empty answer stands for Cancel. Both outcomes return FALSE, so only the extended error
    // tells them apart, and it has to go back to 0 after the failure just before.
    UserQueueFileDialogAnswer({});
    EXPECT_FALSE(GetOpenFileName(&ofn));  // cancelled
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    auto shown = UserTakeShownFileDialogs();
    // The failed and the cancelled dialog are recorded too, which makes four with the two that
    // succeeded.
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0], "Add files");
}

// ---- the message box as a person sees it ----

constexpr int kIconId = 20;
// This is -1 cut to 16 bits, the id Win32 dialogs customarily give to static text.
constexpr int kTextId = 0xFFFF;

// Steps run one per timer tick on the box that is up, as a person acts on it.
std::deque<std::function<void(HWND box)>>& Steps() {
    // A timer callback is handed no pointer of the caller's, so the steps and the title are kept
    // in statics that ShowBox fills and StepTimer reads.
    static std::deque<std::function<void(HWND)>> steps;
    return steps;
}
std::string& Title() {
    static std::string title;
    return title;
}

// Runs inside the message loop of MessageBox, which does not return to ShowBox until the box is
// answered. Ticks that come before the box is visible do nothing and use up no step.
void CALLBACK StepTimer(HWND, UINT, UINT_PTR id, DWORD) {
    HWND box = FindWindow("#32770", Title().c_str());
    if (!box || !IsWindowVisible(box)) return;
    // Once the steps have run out the timer stops, and nothing here closes a box that is still up.
    // A list of steps must therefore end with one that answers the box, or ShowBox would go on
    // waiting.
    if (Steps().empty()) {
        KillTimer(nullptr, id);
        return;
    }
    // The step leaves the queue before it runs. Should it pump messages and let another tick in,
    // that tick finds the next step and not this one again.
    auto step = std::move(Steps().front());
    Steps().pop_front();
    step(box);
}

// Shows the real box, runs the steps on it and answers what it returned.
int ShowBox(const char* text, const char* caption, UINT type, std::deque<std::function<void(HWND)>> steps) {
    Steps() = std::move(steps);
    // A null caption is shown as "Error", so the search by title must look for that word or
    // StepTimer would never find the box.
    Title() = caption ? caption : "Error";
    // With automatic answers on, an offscreen box takes its default button without waiting for a
    // step. The setting outlasts this call, so it is switched back on below for the tests that
    // rely on it.
    UserSetMessageBoxAutoAnswer(FALSE);
    // A timer without a window gets its id from the system, and the returned value is the one
    // KillTimer needs.
    UINT_PTR timer = SetTimer(nullptr, 0, 30, StepTimer);
    int answer = MessageBox(nullptr, text, caption, type);
    KillTimer(nullptr, timer);
    UserSetMessageBoxAutoAnswer(TRUE);
    // Drops the record of this box, so that a test which counts boxes does not find it.
    UserTakeShownMessageBoxes();
    return answer;
}

// The stroke goes to the box and names no button, so which button answers is left to the box's own
// handling of Enter and Escape.
void Press(HWND box, UINT key) {
    UserSimulateKey(box, WM_KEYDOWN, key, "");
    UserSimulateKey(box, WM_KEYUP, key, "");
}

// The result is in the box's client coordinates, the ones the grab is read in. A RECT is laid out
// as two POINTs, so mapping 2 points converts both corners. The icon is optional, and the caller
// checks that it exists before asking for its place.
RECT RectIn(HWND box, int id) {
    RECT r{};
    GetWindowRect(GetDlgItem(box, id), &r);
    MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

TEST(MessageBoxShown, TheIconOfItsKindStandsBesideTheTextAndNoneWithoutOne) {
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const struct {
        UINT type;
        LPCSTR icon;
        const char* grab;
    } cases[] = {{MB_ICONQUESTION, IDI_QUESTION, "message_box_question.bmp"},
                 {MB_ICONWARNING, IDI_EXCLAMATION, "message_box_warning.bmp"},
                 {MB_ICONERROR, IDI_HAND, "message_box_error.bmp"},
                 {MB_ICONINFORMATION, IDI_ASTERISK, "message_box_information.bmp"},
                 {0, nullptr, "message_box_plain.bmp"}};
    const char* text = "The recording stopped because the disc is full.\nChoose another folder and start again.";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // The checks live in a step, and a step that never ran would fail nothing. This flag makes
        // the test notice that.
        bool looked = false;
        auto look = [&](HWND box) {
            looked = true;
            EXPECT_TRUE(UserSaveGrabForPeople(box, c.grab));
            testing_support::Grab shown(box);
            // A failed ASSERT leaves only this lambda. The next step still presses Enter, so the
            // box closes and the test goes on.
            ASSERT_TRUE(shown.Valid());
            RECT client{}, words = RectIn(box, kTextId);
            GetClientRect(box, &client);
            // The text is whole inside the box, above the buttons.
            EXPECT_GE(words.left, 12);
            EXPECT_LE(words.right, client.right - 12);
            EXPECT_LT(words.bottom, RectIn(box, IDOK).top);
            HWND iconItem = GetDlgItem(box, kIconId);
            if (!c.icon) {
                EXPECT_EQ(iconItem, nullptr);
                EXPECT_LE(words.left, 24);
                // Without an icon the whole strip left of the words, from the top of the box to
                // their last row, must be bare face colour.
                for (int y = 0; y < words.bottom; ++y)
                    for (int x = 0; x < words.left; ++x) ASSERT_EQ(shown.At(x, y), face) << x << "," << y;
                return;
            }
            ASSERT_NE(iconItem, nullptr);
            const RECT place = RectIn(box, kIconId);
            EXPECT_LE(place.right + 8, words.left);  // beside the text, not over it
            EXPECT_LT(place.bottom, RectIn(box, IDOK).top);
            // The box shows just what the stock icon of its kind draws on the box's face.
            Canvas expected(32, 32, face);
            // The reference is drawn on a canvas already filled with the face colour, so the
            // transparent parts of the icon compare equal too.
            DrawIcon(expected.dc, 0, 0, LoadIcon(nullptr, c.icon));
            const std::vector<uint32_t> icon = testing_support::BitmapPixels(expected.bitmap);
            ASSERT_EQ(icon.size(), 32u * 32u);
            int drawn = 0;
            for (int y = 0; y < 32; ++y) {
                for (int x = 0; x < 32; ++x) {
                    const uint32_t p = icon[static_cast<size_t>(y) * 32 + x];
                    // The bitmap keeps red in the high byte and a COLORREF keeps it in the low
                    // one: 0x00FF0000 here becomes RGB(255, 0, 0), which is 0x000000FF.
                    const COLORREF want = RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
                    drawn += want != face;
                    ASSERT_EQ(shown.At(place.left + x, place.top + y), want) << x << "," << y;
                }
            }
            // Two blank squares would also match pixel for pixel. More than 200 of the 1024 pixels
            // must differ from the face to show that an icon was drawn.
            EXPECT_GT(drawn, 200);
        };
        EXPECT_EQ(ShowBox(text, "Kinds", MB_OK | c.type, {look, [](HWND box) { Press(box, VK_RETURN); }}), IDOK);
        EXPECT_TRUE(looked);
    }
}

// Escape answers Cancel where there is such a button, and OK where that is the only one. A box
// with neither ignores it: for Abort, Retry, Ignore with the second button as default, Escape
// leaves the box up and Enter then gives IDRETRY.
TEST(MessageBoxShown, DefaultButtonEscapeAndTitleAreAsOnWindows) {
    const struct {
        UINT type;
        const char* caption;
        UINT key;
        bool staysUp;  // the key does nothing; Enter then answers
        int answer;
    } cases[] = {
        {MB_OK, "Plain", VK_ESCAPE, false, IDOK},
        {MB_OKCANCEL, "Plain", VK_ESCAPE, false, IDCANCEL},
        {MB_YESNO, "Plain", VK_ESCAPE, true, IDYES},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, "Plain", VK_ESCAPE, true, IDRETRY},
        {MB_YESNOCANCEL, "Plain", VK_ESCAPE, false, IDCANCEL},
        {MB_YESNOCANCEL | MB_DEFBUTTON2, nullptr, VK_RETURN, false, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, "Plain", VK_RETURN, false, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, "Plain", VK_RETURN, false, IDIGNORE},
        {MB_RETRYCANCEL | MB_DEFBUTTON2, "Plain", VK_RETURN, false, IDCANCEL},
        {MB_YESNO | MB_DEFBUTTON3, "Plain", VK_RETURN, false, IDYES},  // past the last button: the first
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.type << " " << c.key);
        std::string title;
        HWND seen = nullptr;
        std::deque<std::function<void(HWND)>> steps = {[&](HWND box) {
            seen = box;
            char buf[64] = "";
            GetWindowText(box, buf, sizeof buf);
            // The title is copied out while the box exists, because it is compared only after
            // ShowBox has returned and the window is gone.
            title = buf;
            Press(box, c.key);
        }};
        // This step is added only where the first key should be ignored. It checks that the box
        // survived and then closes it with Enter, which also reveals the default button.
        if (c.staysUp)
            steps.push_back([&](HWND box) {
                EXPECT_EQ(box, seen);  // still the same box, still up
                Press(box, VK_RETURN);
            });
        EXPECT_EQ(ShowBox("Carry on?", c.caption, c.type | MB_ICONQUESTION, steps), c.answer);
        EXPECT_EQ(title, c.caption ? c.caption : "Error");
    }
}

}  // namespace
