// The folder chooser with its edit box: what OK accepts, what it refuses with
// which message, creating a missing folder, and the chooser window it builds on.
#include "skin_fixture.h"
#include "testing/temp_dir.h"
#include "ui/folder_browser.h"
#include "ui/folder_rules.h"
#include "win32/windows.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Each test queues what a person would do in the chooser, such as typing, selecting, looking, OK
// or Cancel, and then calls DoModal, which plays the steps in order. They have to be queued first,
// because DoModal returns only when the chooser has closed. It answers 1 for an accepted folder
// and -1 when the chooser is cancelled, and the tests then compare the path and the message boxes
// shown. SetUp makes one existing folder and empties the lists of shown boxes and choosers, so a
// test sees only its own.
class FolderBrowserTest : public testing_support::TempDirTest {
protected:
    void SetUp() override {
        base = tmp.path();
        ASSERT_TRUE(::CreateDirectory((base + "/exists").c_str(), nullptr));
        UserTakeShownMessageBoxes();
        UserTakeShownFolderChoosers();
    }
    std::string base;
};

TEST_F(FolderBrowserTest, TypedFoldersAreValidatedBeforeOkIsAccepted) {
    // MAX_PATH letters in one component are over the limit however short the temporary folder's
    // path is.
    const std::string tooLong = base + "/" + std::string(MAX_PATH, 'v');
    struct Case {
        std::string typed;
        int answer;  // queued for the creation question, 0 for none
        bool accepted;
        int boxes;           // message boxes shown
        const char* boxEnd;  // how the last box's text ends
    } cases[] = {
        {base + "/exists", 0, true, 0, ""},
        {"/", 0, true, 0, ""},  // the root is accepted without asking
        {base + "/new/deeper", IDYES, true, 1, "Do you want to create one?"},
        {base + "/declined", IDNO, false, 1, "Do you want to create one?"},
        {base + "/exists/", 0, false, 1, "Please use another name for the foler."},
        {base + "/ lead", 0, false, 1, "Please use another name for the foler."},
        {base + "/trail.", 0, false, 1, "Please use another name for the foler."},
        {"//server/share", 0, false, 1, "Please use another name for the foler."},
        {"relative/video", 0, false, 1, "Please use another name for the foler."},
        // Too long for a path: refused whole, never cut down to a shorter folder.
        {tooLong, 0, false, 1, "Please use another name for the foler."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // An answer is queued only for the rows that ask about creating the folder.
        if (c.answer) UserQueueMessageBoxAnswer(c.answer);
        HWND focused = nullptr, edit = nullptr;
        UserQueueFolderChooserType(c.typed.c_str());
        UserQueueFolderChooserOk();
        // A refusal leaves the chooser open, so these rows go on to look at the focus and then
        // need a Cancel to end DoModal. An accepted folder closes it at OK.
        if (!c.accepted) {
            UserQueueFolderChooserInspect([&](HWND chooser) {
                focused = ::GetFocus();
                edit = ::GetDlgItem(chooser, CFolderBrowser::IDC_FOLDER_EDIT);
            });
            UserQueueFolderChooserCancel();
        }
        CFolderBrowser browser(TRUE, "Output folder", "Choose where recordings go", base.c_str(), nullptr);
        // The -1 of a refused row comes from the queued Cancel, not from the refusal itself.
        EXPECT_EQ(browser.DoModal(), c.accepted ? 1 : -1);
        if (c.accepted) {
            EXPECT_EQ(std::string(browser.GetFolderPath()), c.typed);
        } else {
            EXPECT_EQ(focused, edit) << "a refused folder puts the focus back into the edit box";
        }
        auto shown = UserTakeShownMessageBoxes();
        ASSERT_EQ(static_cast<int>(shown.size()), c.boxes);
        if (c.boxes) {
            const std::string& text = shown.back().text;
            // The message opens with the path exactly as typed, and for the long row this also
            // shows that it was not shortened.
            EXPECT_EQ(text.compare(0, c.typed.size(), c.typed), 0) << text;
            ASSERT_GE(text.size(), std::strlen(c.boxEnd));
            EXPECT_EQ(text.substr(text.size() - std::strlen(c.boxEnd)), c.boxEnd);
        }
    }
    EXPECT_TRUE(FolderExists((base + "/new/deeper").c_str()));
    EXPECT_FALSE(FolderExists((base + "/declined").c_str()));
    // Cut to the edit buffer, the long path would have named a folder that a
    // default answer then creates.
    EXPECT_FALSE(FolderExists(tooLong.substr(0, MAX_PATH - 1).c_str()));
}

TEST_F(FolderBrowserTest, TheChooserStartsAtTheStartFolderWithTheEditBoxAboveTheList) {
    std::string caption, editText;
    RECT list{}, edit{};
    // Each flag starts at the opposite of what is expected below, so an inspection that never ran
    // would fail the test.
    bool statusVisible = true, okEnabled = false, editEnabled = false;
    UserQueueFolderChooserInspect([&](HWND chooser) {
        char text[MAX_PATH] = "";
        ::GetWindowText(chooser, text, sizeof text);
        caption = text;
        ::GetDlgItemText(chooser, CFolderBrowser::IDC_FOLDER_EDIT, text, sizeof text);
        editText = text;
        ::GetWindowRect(::GetDlgItem(chooser, 14145), &list);
        HWND e = ::GetDlgItem(chooser, CFolderBrowser::IDC_FOLDER_EDIT);
        ::GetWindowRect(e, &edit);
        editEnabled = ::IsWindowEnabled(e);
        statusVisible = ::IsWindowVisible(::GetDlgItem(chooser, 14147));
        okEnabled = ::IsWindowEnabled(::GetDlgItem(chooser, IDOK));
    });
    UserQueueFolderChooserOk();
    CFolderBrowser browser(TRUE, "Output folder", "Choose where recordings go", (base + "/exists").c_str(), nullptr);
    EXPECT_EQ(browser.DoModal(), 1);
    EXPECT_EQ(std::string(browser.GetFolderPath()), base + "/exists");
    EXPECT_EQ(caption, "Output folder");
    EXPECT_EQ(editText, base + "/exists");
    EXPECT_TRUE(editEnabled);
    EXPECT_TRUE(okEnabled);
    EXPECT_FALSE(statusVisible);
    EXPECT_EQ(edit.left, list.left);
    EXPECT_EQ(edit.right, list.right);
    // The box is 35 - 15 = 20 pixels high and ends 15 pixels above the list.
    EXPECT_EQ(edit.top, list.top - 35);
    EXPECT_EQ(edit.bottom, list.top - 15);
    // The second constructor argument became the window caption, while the third is the prompt
    // recorded for the chooser.
    EXPECT_EQ(UserTakeShownFolderChoosers(), std::vector<std::string>{"Choose where recordings go"});
    EXPECT_TRUE(UserTakeShownMessageBoxes().empty());
}

TEST_F(FolderBrowserTest, ClearingTheEditBoxDisablesOkAndTypingEnablesIt) {
    // Holds one entry for each look. Had the first OK closed the chooser, the second look would be
    // missing and the comparison below would fail.
    std::vector<bool> okStates;
    auto look = [&](HWND chooser) { okStates.push_back(::IsWindowEnabled(::GetDlgItem(chooser, IDOK)) != FALSE); };
    UserQueueFolderChooserType("");
    UserQueueFolderChooserInspect(look);
    UserQueueFolderChooserOk();  // cannot be pressed
    UserQueueFolderChooserType((base + "/exists").c_str());
    UserQueueFolderChooserInspect(look);
    UserQueueFolderChooserOk();
    CFolderBrowser browser(TRUE, nullptr, "Choose", base.c_str(), nullptr);
    EXPECT_EQ(browser.DoModal(), 1);
    EXPECT_EQ(okStates, (std::vector<bool>{false, true}));
    EXPECT_EQ(std::string(browser.GetFolderPath()), base + "/exists");
}

// The first constructor argument is what enables the edit box. With FALSE the typed path is
// dropped and the later selection decides the result.
TEST_F(FolderBrowserTest, WithoutEditingTheSelectionIsWhatOkAccepts) {
    UserQueueFolderChooserType("/elsewhere");  // a disabled edit box takes no typing
    UserQueueFolderChooserSelect((base + "/exists").c_str());
    UserQueueFolderChooserOk();
    CFolderBrowser browser(FALSE, nullptr, "Choose", base.c_str(), nullptr);
    EXPECT_EQ(browser.DoModal(), 1);
    EXPECT_EQ(std::string(browser.GetFolderPath()), base + "/exists");
}

TEST_F(FolderBrowserTest, CancelAcceptsNothing) {
    // Only one Cancel is queued, so the second DoModal below runs with an empty queue on the same
    // object.
    UserQueueFolderChooserCancel();
    CFolderBrowser browser(TRUE, nullptr, "Choose", base.c_str(), nullptr);
    EXPECT_EQ(browser.DoModal(), -1);
    // Offscreen, an unanswered chooser is cancelled too.
    EXPECT_EQ(browser.DoModal(), -1);
    EXPECT_TRUE(UserTakeShownMessageBoxes().empty());
}

// A program's own check, answering unlike the default one.
class ProgramChecked : public CFolderBrowser {
public:
    using CFolderBrowser::CFolderBrowser;
    // The paths handed to the check, in the order of the calls.
    std::vector<std::string> checked;
    // What the check returns: 0 accepts the folder, and 5 stands for a refusal in the test below.
    int answer = 0;

protected:
    // Replaces the default check completely: it shows no message and creates no folder.
    int CheckFolder(const char* path) override {
        checked.push_back(path);
        return answer;
    }
};

TEST_F(FolderBrowserTest, OkAsksTheProgramsOwnFolderCheck) {
    struct Case {
        std::string typed;
        int answer;
        int result;
    } cases[] = {
        {base + "/exists", 5, -1},        // the default would accept it
        {base + "/missing/level", 0, 1},  // the default would ask before creating it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        HWND focused = nullptr, edit = nullptr;
        UserQueueFolderChooserType(c.typed.c_str());
        UserQueueFolderChooserOk();
        // As with the default check, a refusal keeps the chooser open until the queued Cancel.
        if (c.result != 1) {
            UserQueueFolderChooserInspect([&](HWND chooser) {
                focused = ::GetFocus();
                edit = ::GetDlgItem(chooser, CFolderBrowser::IDC_FOLDER_EDIT);
            });
            UserQueueFolderChooserCancel();
        }
        ProgramChecked browser(TRUE, nullptr, "Choose", base.c_str(), nullptr);
        browser.answer = c.answer;
        EXPECT_EQ(browser.DoModal(), c.result);
        // The check runs once for the one OK, with the path as typed.
        EXPECT_EQ(browser.checked, std::vector<std::string>{c.typed});
        if (c.result == 1) {
            EXPECT_EQ(std::string(browser.GetFolderPath()), c.typed);
        } else {
            EXPECT_EQ(focused, edit);
        }
    }
    EXPECT_TRUE(UserTakeShownMessageBoxes().empty()) << "the default check never ran";
    // The folder was accepted and still does not exist, so creating it belongs to the default
    // check and not to OK.
    EXPECT_FALSE(FolderExists((base + "/missing").c_str()));
}

// A chooser with a browse callback of its own, as a program's variant brings.
class OwnCallback : public CFolderBrowser {
public:
    // The base constructor has filled m_info by the time the body runs, so these two assignments
    // replace its callback and data. They must be made before DoModal uses them.
    OwnCallback(LPCSTR start) : CFolderBrowser(TRUE, nullptr, nullptr, start, nullptr) {
        m_info.lpfn = &OwnCallback::Callback;
        m_info.lParam = reinterpret_cast<LPARAM>(this);
    }
    // The callback's messages in order of arrival.
    std::vector<UINT> seen;

private:
    // The shell takes a plain function pointer, so the callback is static and finds its object
    // through the data value, which is the lParam set in the constructor.
    static int CALLBACK Callback(HWND hwnd, UINT msg, LPARAM, LPARAM data) {
        auto* self = reinterpret_cast<OwnCallback*>(data);
        self->seen.push_back(msg);
        // This message arrives once the chooser window exists. CreateFolderEdit is given no
        // window, so the chooser is attached before it is called.
        if (msg == BFFM_INITIALIZED) {
            self->AttachChooser(hwnd);
            self->CreateFolderEdit();
        }
        return 0;
    }
};

// The replacement callback does nothing for OK or for edits, so the results below can come only
// from the base class handling the attached chooser window.
TEST_F(FolderBrowserTest, ASubclassWithItsOwnCallbackKeepsOkAndEditChange) {
    std::vector<bool> okStates;
    auto look = [&](HWND chooser) { okStates.push_back(::IsWindowEnabled(::GetDlgItem(chooser, IDOK)) != FALSE); };
    UserQueueFolderChooserType("");
    UserQueueFolderChooserInspect(look);
    UserQueueFolderChooserType((base + "/exists").c_str());
    UserQueueFolderChooserInspect(look);
    UserQueueFolderChooserOk();
    OwnCallback browser(base.c_str());
    EXPECT_EQ(browser.DoModal(), 1);
    ASSERT_FALSE(browser.seen.empty());
    EXPECT_EQ(browser.seen.front(), static_cast<UINT>(BFFM_INITIALIZED));
    EXPECT_EQ(okStates, (std::vector<bool>{false, true})) << "edit change from the base";
    EXPECT_EQ(std::string(browser.GetFolderPath()), base + "/exists") << "OK from the base";
}

}  // namespace
