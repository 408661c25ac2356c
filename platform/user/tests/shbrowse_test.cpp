// The folder chooser: its callback messages, the messages the callback sends
// back, the edit box with validation, and the item lists it answers with.
#include "ui_fixture.h"

#include "testing/temp_dir.h"

#include <string>
#include <vector>

namespace {

struct Event {
    UINT msg;
    std::string text;  // the selection's path, or the text that failed validation
};

struct Recorder {
    std::vector<Event> events;
    std::function<int(HWND, UINT, LPARAM)> react;
};

int CALLBACK RecordingCallback(HWND hwnd, UINT msg, LPARAM lParam, LPARAM data) {
    auto* r = reinterpret_cast<Recorder*>(data);
    Event e{msg, {}};
    if (msg == BFFM_SELCHANGED) {
        char path[MAX_PATH];
        if (SHGetPathFromIDList(reinterpret_cast<PCIDLIST_ABSOLUTE>(lParam), path)) e.text = path;
    } else if (msg == BFFM_VALIDATEFAILED) {
        e.text = reinterpret_cast<const char*>(lParam);
    }
    r->events.push_back(e);
    return r->react ? r->react(hwnd, msg, lParam) : 0;
}

class FolderChooser : public testing_support::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        base = tmp.path();
        for (const char* sub : {"/a", "/b", "/b/deep"}) ASSERT_TRUE(CreateDirectory((base + sub).c_str(), nullptr));
        root = ILCreateFromPath(base.c_str());
        info.pidlRoot = root;
        info.pszDisplayName = display;
        info.lpszTitle = "Choose the output folder";
        info.ulFlags = BIF_RETURNONLYFSDIRS;
        info.lpfn = RecordingCallback;
        info.lParam = reinterpret_cast<LPARAM>(&recorder);
        UserTakeShownFolderChoosers();
    }
    void TearDown() override {
        ILFree(root);
        TempDirTest::TearDown();
    }
    // Runs the chooser; the chosen path, or "" when it was cancelled.
    std::string Run() {
        PIDLIST_ABSOLUTE chosen = SHBrowseForFolder(&info);
        char path[MAX_PATH] = "";
        if (chosen) {
            EXPECT_TRUE(SHGetPathFromIDList(chosen, path));
        }
        ILFree(chosen);
        return path;
    }
    std::vector<UINT> Messages() const {
        std::vector<UINT> out;
        for (const Event& e : recorder.events) out.push_back(e.msg);
        return out;
    }

    std::string base;
    PIDLIST_ABSOLUTE root = nullptr;
    char display[MAX_PATH] = "";
    BROWSEINFO info{};
    Recorder recorder;
};

TEST_F(FolderChooser, PickingAFolderAndPressingOkAnswersItsListAndName) {
    UserQueueFolderChooserSelect((base + "/b").c_str());
    UserQueueFolderChooserOk();
    EXPECT_EQ(Run(), base + "/b");
    EXPECT_STREQ(display, "b");
    ASSERT_EQ(recorder.events.size(), 3u);
    EXPECT_EQ(recorder.events[0].msg, static_cast<UINT>(BFFM_INITIALIZED));
    EXPECT_EQ(recorder.events[1].msg, static_cast<UINT>(BFFM_SELCHANGED));
    EXPECT_EQ(recorder.events[1].text, base);  // the start folder is announced first
    EXPECT_EQ(recorder.events[2].text, base + "/b");
    EXPECT_EQ(UserTakeShownFolderChoosers(), std::vector<std::string>{"Choose the output folder"});
}

TEST_F(FolderChooser, OpeningRowsWalksDownAndUpButNotAboveTheRoot) {
    auto open = [](HWND chooser, int row) {
        SendDlgItemMessage(chooser, IDC_BROWSE_FOLDERS, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
        HWND list = GetDlgItem(chooser, IDC_BROWSE_FOLDERS);
        SendMessage(chooser, WM_COMMAND, MAKEWPARAM(IDC_BROWSE_FOLDERS, LBN_DBLCLK), reinterpret_cast<LPARAM>(list));
    };
    std::vector<int> counts;
    auto count = [&counts](HWND chooser) {
        counts.push_back(static_cast<int>(SendDlgItemMessage(chooser, IDC_BROWSE_FOLDERS, LB_GETCOUNT, 0, 0)));
    };
    UserQueueFolderChooserInspect(count);  // root, a, b
    UserQueueFolderChooserInspect([&](HWND h) {
        open(h, 2);
        count(h);
    });  // b, deep
    UserQueueFolderChooserInspect([&](HWND h) {
        open(h, 0);
        count(h);
    });  // up: root, a, b
    UserQueueFolderChooserInspect([&](HWND h) {
        open(h, 0);
        count(h);
    });  // already at the root
    UserQueueFolderChooserOk();
    EXPECT_EQ(Run(), base);
    EXPECT_EQ(counts, (std::vector<int>{3, 2, 3, 3}));
}

TEST_F(FolderChooser, CancelOrNoAnswerGivesNoList) {
    UserQueueFolderChooserCancel();
    EXPECT_EQ(Run(), "");
    // Offscreen, a chooser nobody answers is cancelled.
    EXPECT_EQ(Run(), "");
    EXPECT_EQ(UserTakeShownFolderChoosers().size(), 2u);
}

TEST_F(FolderChooser, TheCallbackSelectsSetsStatusAndDisablesOk) {
    info.ulFlags |= BIF_STATUSTEXT;
    const std::string start = base + "/b/deep";
    recorder.react = [&](HWND chooser, UINT msg, LPARAM) {
        if (msg == BFFM_INITIALIZED) {
            SendMessage(chooser, BFFM_SETSELECTION, TRUE, reinterpret_cast<LPARAM>(start.c_str()));
            SendMessage(chooser, BFFM_SETSTATUSTEXT, 0, reinterpret_cast<LPARAM>("waiting"));
            SendMessage(chooser, BFFM_ENABLEOK, 0, FALSE);
        }
        return 0;
    };
    bool okEnabled = true;
    std::string status;
    UserQueueFolderChooserInspect([&](HWND chooser) {
        okEnabled = IsWindowEnabled(GetDlgItem(chooser, IDOK));
        char text[64] = "";
        GetDlgItemText(chooser, IDC_BROWSE_STATUS, text, sizeof text);
        status = text;
    });
    UserQueueFolderChooserOk();  // a disabled OK cannot be pressed
    UserQueueFolderChooserCancel();
    EXPECT_EQ(Run(), "");
    EXPECT_FALSE(okEnabled);
    EXPECT_EQ(status, "waiting");
    // Selecting from the callback announces that selection only.
    EXPECT_EQ(Messages(), (std::vector<UINT>{BFFM_INITIALIZED, BFFM_SELCHANGED}));
    EXPECT_EQ(recorder.events[1].text, start);
}

TEST_F(FolderChooser, SelectingOutsideTheRootOrAMissingFolderIsIgnored) {
    UserQueueFolderChooserSelect("/");
    UserQueueFolderChooserSelect((base + "/missing").c_str());
    UserQueueFolderChooserOk();
    EXPECT_EQ(Run(), base);
    EXPECT_EQ(Messages(), (std::vector<UINT>{BFFM_INITIALIZED, BFFM_SELCHANGED}));
}

TEST_F(FolderChooser, TheEditBoxIsValidatedThroughTheCallback) {
    info.ulFlags |= BIF_EDITBOX | BIF_VALIDATE;
    int validateAnswer = 1;  // stay open
    recorder.react = [&](HWND, UINT msg, LPARAM) { return msg == BFFM_VALIDATEFAILED ? validateAnswer : 0; };
    UserQueueFolderChooserSelect((base + "/b").c_str());
    UserQueueFolderChooserType("nowhere");
    UserQueueFolderChooserOk();
    UserQueueFolderChooserType("deep");  // relative to the selection
    UserQueueFolderChooserOk();
    EXPECT_EQ(Run(), base + "/b/deep");
    ASSERT_EQ(Messages().back(), static_cast<UINT>(BFFM_VALIDATEFAILED));
    EXPECT_EQ(recorder.events.back().text, "nowhere");

    // A callback answering 0 closes the chooser without a folder.
    validateAnswer = 0;
    recorder.events.clear();
    UserQueueFolderChooserType((base + "/nowhere").c_str());
    UserQueueFolderChooserOk();
    UserQueueFolderChooserCancel();  // not reached: stays queued for no one
    EXPECT_EQ(Run(), "");
    EXPECT_EQ(Messages().back(), static_cast<UINT>(BFFM_VALIDATEFAILED));
    UserQueueFolderChooserCancel();
    EXPECT_EQ(Run(), "");
}

TEST_F(FolderChooser, ACallerEndingTheChooserItselfGetsTheSelection) {
    recorder.react = [](HWND chooser, UINT msg, LPARAM) {
        if (msg == BFFM_INITIALIZED) EndDialog(chooser, IDOK);
        return 0;
    };
    EXPECT_EQ(Run(), base);
}

TEST(ItemLists, RoundTripAndRefuseWhatIsNotAnAbsolutePath) {
    PIDLIST_ABSOLUTE list = ILCreateFromPath("/home/video");
    ASSERT_NE(list, nullptr);
    char path[MAX_PATH];
    ASSERT_TRUE(SHGetPathFromIDList(list, path));
    EXPECT_STREQ(path, "/home/video");
    PIDLIST_ABSOLUTE copy = ILClone(list);
    EXPECT_EQ(ILGetSize(copy), ILGetSize(list));
    EXPECT_EQ(ILGetSize(list), 2u + 12u + 2u);  // the item's size, its path and NUL, the end mark
    ILFree(list);
    ASSERT_TRUE(SHGetPathFromIDList(copy, path));
    EXPECT_STREQ(path, "/home/video");
    ILFree(copy);

    EXPECT_EQ(ILCreateFromPath("relative"), nullptr);
    EXPECT_EQ(ILCreateFromPath(nullptr), nullptr);
    EXPECT_FALSE(SHGetPathFromIDList(nullptr, path));
    EXPECT_STREQ(path, "");
    const unsigned char empty[2] = {0, 0};
    EXPECT_FALSE(SHGetPathFromIDList(reinterpret_cast<PCIDLIST_ABSOLUTE>(empty), path));

    // A path that does not fit the caller's MAX_PATH buffer is refused, not cut.
    std::string longPath = "/" + std::string(MAX_PATH, 'x');
    PIDLIST_ABSOLUTE longList = ILCreateFromPath(longPath.c_str());
    ASSERT_NE(longList, nullptr);
    EXPECT_FALSE(SHGetPathFromIDList(longList, path));
    ILFree(longList);
}

}  // namespace
