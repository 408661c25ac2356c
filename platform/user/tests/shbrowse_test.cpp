// The folder chooser: its tree of folders as a person walks it, its callback
// messages, the messages the callback sends back, the edit box with
// validation, new folders, and the item lists it answers with.
#include "ui_fixture.h"

#include "testing/temp_dir.h"
#include "win32/text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// ---- the chooser's tree, read as a test sees it ----

HWND TreeOf(HWND chooser) { return GetDlgItem(chooser, IDC_BROWSE_FOLDERS); }

// For TVGN_ROOT, TVGN_CARET and TVGN_FIRSTVISIBLE the starting item plays no part, so callers
// leave it out. A null answer means there is no such item, which ends the walks below.
HTREEITEM Item(HWND tree, UINT how, HTREEITEM from = nullptr) {
    return reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(from)));
}

std::string TextOf(HWND tree, HTREEITEM item) {
    // Starts empty, so an item whose text cannot be fetched reads as an empty string.
    char text[MAX_PATH] = "";
    TVITEM it{};
    it.mask = TVIF_TEXT;
    it.hItem = item;
    it.pszText = text;
    it.cchTextMax = sizeof text;
    SendMessage(tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&it));
    return text;
}

// The folder an item stands for: its lParam is the folder's item list.
std::string FolderOf(HWND tree, HTREEITEM item) {
    TVITEM it{};
    it.mask = TVIF_PARAM;
    it.hItem = item;
    char path[MAX_PATH] = "";
    // A null item or a failed query leaves the path empty. The list behind lParam stays the tree's
    // and is not freed here.
    if (item && SendMessage(tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&it)))
        SHGetPathFromIDList(reinterpret_cast<PCIDLIST_ABSOLUTE>(it.lParam), path);
    return path;
}

// The texts of an item's children; of the top-level items for NULL.
std::vector<std::string> Children(HWND tree, HTREEITEM parent) {
    std::vector<std::string> out;
    // Follows sibling links in display order, so the result also shows how the tree sorted its
    // folders. Children not yet put into the tree do not appear.
    for (HTREEITEM c = parent ? Item(tree, TVGN_CHILD, parent) : Item(tree, TVGN_ROOT); c; c = Item(tree, TVGN_NEXT, c))
        out.push_back(TextOf(tree, c));
    return out;
}

// The first child with exactly this text, or null. A null parent searches the top-level items.
HTREEITEM ChildNamed(HWND tree, HTREEITEM parent, const std::string& text) {
    for (HTREEITEM c = parent ? Item(tree, TVGN_CHILD, parent) : Item(tree, TVGN_ROOT); c; c = Item(tree, TVGN_NEXT, c))
        if (TextOf(tree, c) == text) return c;
    return nullptr;
}

bool IsOpen(HWND tree, HTREEITEM item) {
    return SendMessage(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), TVIS_EXPANDED) != 0;
}

// Reads the child count the item carries, which can say there is something to open before any
// child item has been inserted.
bool HasButton(HWND tree, HTREEITEM item) {
    TVITEM it{};
    it.mask = TVIF_CHILDREN;
    it.hItem = item;
    SendMessage(tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&it));
    return it.cChildren != 0;
}

// The item's label in the chooser's client coordinates; empty when it is not shown.
RECT LabelIn(HWND chooser, HTREEITEM item) {
    RECT r{};
    // The handle has to sit in the rectangle's first bytes when the message is sent. The answer
    // then overwrites it. Copying bytes avoids writing a handle through a RECT member of another
    // type.
    std::memcpy(&r, &item, sizeof item);  // the tree reads the item from the rectangle
    if (!SendMessage(TreeOf(chooser), TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r))) return RECT{};
    // A RECT is laid out as two points, top left and bottom right, hence the count of 2.
    MapWindowPoints(TreeOf(chooser), chooser, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Where the item's expand button is, in the chooser's client coordinates, found
// by asking the tree what lies left of the label.
POINT ButtonOf(HWND chooser, HTREEITEM item) {
    HWND tree = TreeOf(chooser);
    RECT label{};
    std::memcpy(&label, &item, sizeof item);
    SendMessage(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&label));
    POINT p{-1, -1};
    // Tries one pixel after another at the label's mid height, from the tree's left edge up to the
    // label. This way the test needs no knowledge of indents or button sizes.
    for (int x = 0; x < label.left; ++x) {
        TVHITTESTINFO hit{};
        hit.pt = POINT{x, (label.top + label.bottom) / 2};
        // The hit must be on this very item and on its button, since the same row also holds the
        // indent and the folder picture.
        if (SendMessage(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)) && hit.hItem == item &&
            (hit.flags & TVHT_ONITEMBUTTON)) {
            p = hit.pt;
            break;
        }
    }
    MapWindowPoints(tree, chooser, &p, 1);
    return p;
}

// The point is in the chooser's client coordinates, as LabelIn and ButtonOf give it. The input
// goes in at the chooser and finds the child window from there.
void Click(HWND chooser, POINT p, bool twice = false) {
    UserSimulateMouse(chooser, WM_LBUTTONDOWN, p.x, p.y);
    UserSimulateMouse(chooser, WM_LBUTTONUP, p.x, p.y);
    if (twice) {
        UserSimulateMouse(chooser, WM_LBUTTONDBLCLK, p.x, p.y);
        UserSimulateMouse(chooser, WM_LBUTTONUP, p.x, p.y);
    }
}

POINT Middle(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// The text is the character the key produces. Keys such as the arrows produce none and keep the
// empty default.
void Press(HWND chooser, UINT vk, const char* text = "") {
    UserSimulateKey(chooser, WM_KEYDOWN, vk, text);
    UserSimulateKey(chooser, WM_KEYUP, vk, text);
}

void Type(HWND chooser, const std::string& text) {
    for (char ch : text) {
        const char one[2] = {ch, 0};
        // A letter's virtual key is its upper case code, so 'l' is sent as key 'L' with the text
        // "l". The cast to unsigned char keeps toupper from being given a negative value.
        Press(chooser, static_cast<UINT>(toupper(static_cast<unsigned char>(ch))), one);
    }
}

// One callback message. Its text is copied out of lParam during the call, so the record does not
// depend on how long that pointer stays good.
struct Event {
    UINT msg;
    std::string text;  // the selection's path, or the text that failed validation
};

// Reaches the callback through BROWSEINFO's lParam. A test sets react to answer messages or to
// send some back to the chooser. Left empty, the callback answers 0.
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
    // Recorded before react runs. A react that sends BFFM_SETSELECTION brings on a nested
    // BFFM_SELCHANGED, and this order keeps it behind the BFFM_INITIALIZED that caused it.
    r->events.push_back(e);
    return r->react ? r->react(hwnd, msg, lParam) : 0;
}

// Gives each test a temporary folder holding a, b and b/deep, and a BROWSEINFO rooted there with
// the recording callback. Since the chooser is modal, a test first queues its selections, typing,
// inspections and closing button, then calls Run, which comes back once the chooser has closed.
// Expectations on the outcome follow Run.
class FolderChooser : public testing_support::TempDirTest {
protected:
    void SetUp() override {
        // The base class goes first, because base is taken from its temporary folder.
        TempDirTest::SetUp();
        base = tmp.path();
        // CreateDirectory makes a single level, so /b has to come before /b/deep.
        for (const char* sub : {"/a", "/b", "/b/deep"}) ASSERT_TRUE(CreateDirectory((base + sub).c_str(), nullptr));
        root = ILCreateFromPath(base.c_str());
        info.pidlRoot = root;
        info.pszDisplayName = display;
        info.lpszTitle = "Choose the output folder";
        info.ulFlags = BIF_RETURNONLYFSDIRS;
        info.lpfn = RecordingCallback;
        info.lParam = reinterpret_cast<LPARAM>(&recorder);
        // Throws away titles recorded by earlier tests, so that later counts cover this test's
        // choosers alone.
        UserTakeShownFolderChoosers();
    }
    void TearDown() override {
        ILFree(root);
        TempDirTest::TearDown();
    }
    // Runs the chooser; the chosen path, or "" when it was cancelled.
    std::string Run() {
        // The returned list belongs to the caller and is freed below. It is null after a cancel,
        // and then path keeps its empty start value.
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
    // A queued selection is announced like one made by hand, after the start folder, which is why
    // three messages are expected.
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

// HOME for the length of one test.
class ScopedHome {
public:
    explicit ScopedHome(const std::string& home) {
        // The value is copied because the setenv below may invalidate the pointer getenv gave.
        // had_ tells an unset HOME from an empty one, so the destructor can restore either.
        if (const char* old = std::getenv("HOME")) saved_ = old, had_ = true;
        setenv("HOME", home.c_str(), 1);
    }
    ~ScopedHome() {
        if (had_) setenv("HOME", saved_.c_str(), 1);
        else unsetenv("HOME");
    }

private:
    std::string saved_;
    bool had_ = false;
};

TEST_F(FolderChooser, TheTreeStartsAtTheRootOrAtHomeBesideTheFileSystem) {
    ASSERT_TRUE(CreateDirectory((base + "/.hidden").c_str(), nullptr));
    ScopedHome home(base);
    // The root item shows just the last part of its path: for a base of /tmp/x the first case
    // expects the text "x" and the folder /tmp/x. Without a root there are two top items, Home and
    // File System.
    struct Case {
        bool rooted;
        std::vector<std::string> tops, topFolders;
    } cases[] = {
        {true, {base.substr(base.find_last_of('/') + 1)}, {base}},
        {false, {"Home", "File System"}, {base, "/"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rooted ? "rooted" : "home and file system");
        info.pidlRoot = c.rooted ? root : nullptr;
        // The recorder is shared by both cases, and the exact message list checked below must hold
        // this run alone.
        recorder.events.clear();
        std::vector<std::string> tops, topFolders, firstChildren;
        std::string caret;
        // Each flag starts as the opposite of what is expected, so an inspection that never ran
        // could not pass.
        bool firstOpen = false, aButton = true, bButton = false;
        // Runs while the chooser is open, inside Run. It only copies what it sees into locals,
        // because the windows are gone by the time the expectations are checked.
        UserQueueFolderChooserInspect([&](HWND chooser) {
            HWND tree = TreeOf(chooser);
            tops = Children(tree, nullptr);
            for (HTREEITEM t = Item(tree, TVGN_ROOT); t; t = Item(tree, TVGN_NEXT, t))
                topFolders.push_back(FolderOf(tree, t));
            HTREEITEM first = Item(tree, TVGN_ROOT);
            caret = FolderOf(tree, Item(tree, TVGN_CARET));
            firstOpen = IsOpen(tree, first);
            firstChildren = Children(tree, first);
            aButton = HasButton(tree, ChildNamed(tree, first, "a"));
            bButton = HasButton(tree, ChildNamed(tree, first, "b"));
        });
        UserQueueFolderChooserOk();
        EXPECT_EQ(Run(), base);
        EXPECT_EQ(tops, c.tops);
        EXPECT_EQ(topFolders, c.topFolders);
        EXPECT_EQ(caret, base);
        EXPECT_TRUE(firstOpen);
        EXPECT_EQ(firstChildren, (std::vector<std::string>{"a", "b"})) << "hidden folders stay out of the list";
        EXPECT_FALSE(aButton) << "a folder without subfolders has nothing to open";
        EXPECT_TRUE(bButton);
        ASSERT_EQ(Messages(), (std::vector<UINT>{BFFM_INITIALIZED, BFFM_SELCHANGED}));
        EXPECT_EQ(recorder.events[1].text, base);
    }
}

TEST_F(FolderChooser, SetSelectionOpensTheWayToADeepFolderAndScrollsItIntoView) {
    // Enough folders before it that the deep one starts out of sight.
    for (int i = 0; i < 40; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "/f%02d", i);
        ASSERT_TRUE(CreateDirectory((base + name).c_str(), nullptr));
    }
    const std::string target = base + "/z/deep/deeper";
    std::filesystem::create_directories(target);
    // The cases store bare pointers to this string, to target and to list, so all three must
    // outlive the loop.
    const std::u16string wide = win32::Utf8ToWide(target);
    PIDLIST_ABSOLUTE list = ILCreateFromPath(target.c_str());
    // The same folder in three forms. wParam tells the chooser whether lParam is a path or an item
    // list, and the message picks narrow or wide text.
    struct Case {
        const char* how;
        UINT msg;
        WPARAM isPath;
        LPARAM what;
    } cases[] = {
        {"path", BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(target.c_str())},
        {"wide path", BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(wide.c_str())},
        {"item list", BFFM_SETSELECTIONA, FALSE, reinterpret_cast<LPARAM>(list)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        recorder.events.clear();
        recorder.react = [&](HWND chooser, UINT msg, LPARAM) {
            // Selecting during BFFM_INITIALIZED replaces the start folder before it is announced.
            // That is why a single BFFM_SELCHANGED, already naming the target, is expected.
            if (msg == BFFM_INITIALIZED) SendMessage(chooser, c.msg, c.isPath, c.what);
            return 0;
        };
        std::string caret, firstShown;
        bool zOpen = false, deepOpen = false, inView = false;
        UserQueueFolderChooserInspect([&](HWND chooser) {
            HWND tree = TreeOf(chooser);
            HTREEITEM z = ChildNamed(tree, Item(tree, TVGN_ROOT), "z");
            zOpen = IsOpen(tree, z);
            deepOpen = IsOpen(tree, ChildNamed(tree, z, "deep"));
            caret = FolderOf(tree, Item(tree, TVGN_CARET));
            firstShown = TextOf(tree, Item(tree, TVGN_FIRSTVISIBLE));
            RECT label = LabelIn(chooser, Item(tree, TVGN_CARET)), box;
            GetWindowRect(tree, &box);
            MapWindowPoints(nullptr, chooser, reinterpret_cast<POINT*>(&box), 2);
            // LabelIn gives an empty rectangle for an item that is not shown, so the height test
            // comes first. Label and tree box are both in the chooser's client coordinates by now
            // and can be compared.
            inView = label.bottom > label.top && label.top >= box.top && label.bottom <= box.bottom;
        });
        UserQueueFolderChooserOk();
        EXPECT_EQ(Run(), target);
        EXPECT_EQ(caret, target);
        EXPECT_TRUE(zOpen);
        EXPECT_TRUE(deepOpen);
        EXPECT_TRUE(inView);
        EXPECT_NE(firstShown, base.substr(base.find_last_of('/') + 1)) << "the tree scrolled down to it";
        EXPECT_EQ(Messages(), (std::vector<UINT>{BFFM_INITIALIZED, BFFM_SELCHANGED}));
        EXPECT_EQ(recorder.events.back().text, target);
        EXPECT_STREQ(display, "deeper");
    }
    // Freed after the loop, since the last case still points to it.
    ILFree(list);
}

TEST_F(FolderChooser, APersonWalksTheTreeWithTheMouseAndTheKeys) {
    std::vector<std::string> bChildren;
    bool bOpenAfterClick = false, bOpenAfterLeft = true;
    // Each queued inspection is one step of the walk. What a step causes is read in a later step,
    // once the chooser has dealt with the input.
    UserQueueFolderChooserInspect([&](HWND chooser) {
        HWND tree = TreeOf(chooser);
        // Opening by the button does not move the selection, so this click adds nothing to the
        // list of announced selections.
        Click(chooser, ButtonOf(chooser, ChildNamed(tree, Item(tree, TVGN_ROOT), "b")));
    });
    UserQueueFolderChooserInspect([&](HWND chooser) {
        HWND tree = TreeOf(chooser);
        HTREEITEM b = ChildNamed(tree, Item(tree, TVGN_ROOT), "b");
        bOpenAfterClick = IsOpen(tree, b);
        bChildren = Children(tree, b);
        Click(chooser, Middle(LabelIn(chooser, ChildNamed(tree, b, "deep"))));  // selects b/deep
    });
    // deep is b's first child, so one row up is b itself.
    UserQueueFolderChooserInspect([](HWND chooser) { Press(chooser, VK_UP); });  // b
    UserQueueFolderChooserInspect([&](HWND chooser) {
        // On an open item Left closes it and keeps the selection. On a closed one it goes to the
        // parent, hence two presses to reach the root.
        Press(chooser, VK_LEFT);  // closes b
        Press(chooser, VK_LEFT);  // up to the root
    });
    UserQueueFolderChooserInspect([&](HWND chooser) {
        HWND tree = TreeOf(chooser);
        bOpenAfterLeft = IsOpen(tree, ChildNamed(tree, Item(tree, TVGN_ROOT), "b"));
        // The root is still open and a is its first child, so Down lands there.
        Press(chooser, VK_DOWN);  // a
    });
    UserQueueFolderChooserInspect([](HWND chooser) { Press(chooser, VK_RETURN); });  // OK
    EXPECT_EQ(Run(), base + "/a");
    EXPECT_TRUE(bOpenAfterClick);
    EXPECT_EQ(bChildren, std::vector<std::string>{"deep"});
    EXPECT_FALSE(bOpenAfterLeft);
    std::vector<std::string> selections;
    for (const Event& e : recorder.events)
        if (e.msg == BFFM_SELCHANGED) selections.push_back(e.text);
    // Five announcements for the whole walk: the start folder and four moves. Clicking the button
    // and closing b with Left changed no selection and so are absent.
    EXPECT_EQ(selections, (std::vector<std::string>{base, base + "/b/deep", base + "/b", base, base + "/a"}));
}

TEST_F(FolderChooser, TheNewFolderButtonIsThereWhereTheFlagsAskForIt) {
    struct Case {
        UINT flags;
        bool button;
    } cases[] = {
        {BIF_RETURNONLYFSDIRS, false},
        {BIF_NEWDIALOGSTYLE, true},
        {BIF_USENEWUI, true},
        {BIF_NEWDIALOGSTYLE | BIF_NONEWFOLDERBUTTON, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        info.ulFlags = c.flags;
        // Starts as the wrong answer, so the check fails if the inspection is not run.
        bool shown = !c.button;
        std::string text;
        UserQueueFolderChooserInspect([&](HWND chooser) {
            HWND button = GetDlgItem(chooser, IDC_BROWSE_NEWFOLDER);
            // GetDlgItem gives null when the chooser has no such button, and that counts as not
            // shown, the same as a hidden one.
            shown = button && IsWindowVisible(button);
            char t[64] = "";
            GetWindowText(button, t, sizeof t);
            text = t;
        });
        // Only the button's presence matters, so the chooser is closed without choosing and Run's
        // answer is dropped.
        UserQueueFolderChooserCancel();
        Run();
        EXPECT_EQ(shown, c.button);
        if (c.button) {
            EXPECT_EQ(text, "Make New Folder");
        }
    }
}

TEST_F(FolderChooser, ANewFolderIsMadeInTheSelectionAndNamedInPlace) {
    info.ulFlags |= BIF_NEWDIALOGSTYLE;
    // Clicks the real button at its place on screen, so the mouse path is tested and not just the
    // command. It is queued twice below.
    auto clickNewFolder = [](HWND chooser) {
        RECT r;
        GetWindowRect(GetDlgItem(chooser, IDC_BROWSE_NEWFOLDER), &r);
        MapWindowPoints(nullptr, chooser, reinterpret_cast<POINT*>(&r), 2);
        Click(chooser, Middle(r));
    };
    std::string editing, caretWhileEditing;
    bool madeOnDisc = false;
    std::vector<std::string> bChildren, clipsChildren;
    UserQueueFolderChooserSelect((base + "/b").c_str());
    UserQueueFolderChooserInspect(clickNewFolder);
    // A separate step after the click: by now the folder exists on disc, is selected and has its
    // name open for editing.
    UserQueueFolderChooserInspect([&](HWND chooser) {
        HWND tree = TreeOf(chooser);
        HWND edit = reinterpret_cast<HWND>(SendMessage(tree, TVM_GETEDITCONTROL, 0, 0));
        char t[64] = "";
        GetWindowText(edit, t, sizeof t);
        editing = t;
        caretWhileEditing = FolderOf(tree, Item(tree, TVGN_CARET));
        madeOnDisc = std::filesystem::is_directory(base + "/b/New Folder");
        EXPECT_TRUE(UserSaveGrabForPeople(chooser, "folder_chooser_new_folder.bmp"));
        Type(chooser, "Clips");  // replaces the selected name
        // While a name is being edited, Return ends the editing and does not press OK. The chooser
        // has to stay open for the steps queued after this one.
        Press(chooser, VK_RETURN);
    });
    UserQueueFolderChooserInspect(clickNewFolder);                                   // in the selection, Clips
    // Escape gives up the renaming, not the folder, and does not cancel the chooser. The folder
    // stays selected, so OK answers with it.
    UserQueueFolderChooserInspect([](HWND chooser) { Press(chooser, VK_ESCAPE); });  // keeps its name
    UserQueueFolderChooserInspect([&](HWND chooser) {
        HWND tree = TreeOf(chooser);
        HTREEITEM b = ChildNamed(tree, Item(tree, TVGN_ROOT), "b");
        bChildren = Children(tree, b);
        clipsChildren = Children(tree, ChildNamed(tree, b, "Clips"));
    });
    UserQueueFolderChooserOk();
    EXPECT_EQ(Run(), base + "/b/Clips/New Folder");
    EXPECT_EQ(editing, "New Folder");
    EXPECT_EQ(caretWhileEditing, base + "/b/New Folder");
    EXPECT_TRUE(madeOnDisc);
    EXPECT_TRUE(std::filesystem::is_directory(base + "/b/Clips"));
    // The folder was renamed on disc, not copied or made anew under the typed name.
    EXPECT_FALSE(std::filesystem::exists(base + "/b/New Folder"));
    EXPECT_EQ(bChildren, (std::vector<std::string>{"Clips", "deep"}));
    EXPECT_EQ(clipsChildren, std::vector<std::string>{"New Folder"});
    std::vector<std::string> selections;
    for (const Event& e : recorder.events)
        if (e.msg == BFFM_SELCHANGED) selections.push_back(e.text);
    // The rename is announced as a selection of its own, since the selected path changed from New
    // Folder to Clips. The edit ended with Escape left the path as it was and adds nothing.
    EXPECT_EQ(selections, (std::vector<std::string>{base, base + "/b", base + "/b/New Folder", base + "/b/Clips",
                                                    base + "/b/Clips/New Folder"}));
}

TEST_F(FolderChooser, OnlyFoldersMadeHereAreRenamedAndNeverOntoAnother) {
    info.ulFlags |= BIF_NEWDIALOGSTYLE;
    UserTakeShownMessageBoxes();
    // A value no window has. The null expected later can then only have come from the tree
    // refusing the edit.
    HWND editOfExisting = reinterpret_cast<HWND>(1);
    std::string kept;
    UserQueueFolderChooserInspect([&](HWND chooser) {
        HWND tree = TreeOf(chooser);
        editOfExisting = reinterpret_cast<HWND>(SendMessage(
            tree, TVM_EDITLABEL, 0, reinterpret_cast<LPARAM>(ChildNamed(tree, Item(tree, TVGN_ROOT), "a"))));
        // SendMessage returns after the command has been handled, so the new folder's edit box can
        // be asked for on the next line.
        SendMessage(chooser, WM_COMMAND, MAKEWPARAM(IDC_BROWSE_NEWFOLDER, BN_CLICKED), 0);
        HWND edit = reinterpret_cast<HWND>(SendMessage(tree, TVM_GETEDITCONTROL, 0, 0));
        SetWindowText(edit, "a");  // taken
        // FALSE ends the edit by taking the typed text, where TRUE would cancel it. The name is
        // therefore put to the test, turned down with a message box, and the item keeps its old
        // text.
        SendMessage(tree, TVM_ENDEDITLABELNOW, FALSE, 0);
        kept = TextOf(tree, Item(tree, TVGN_CARET));
    });
    UserQueueFolderChooserOk();
    EXPECT_EQ(Run(), base + "/New Folder");
    EXPECT_EQ(editOfExisting, nullptr);
    EXPECT_EQ(kept, "New Folder");
    auto boxes = UserTakeShownMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "There is already a file or folder named \"a\" here.");
    EXPECT_TRUE(std::filesystem::is_directory(base + "/a"));
}

TEST_F(FolderChooser, TheShownChooserOffersItsTreeAndButtons) {
    info.ulFlags |= BIF_STATUSTEXT | BIF_NEWDIALOGSTYLE | BIF_EDITBOX;
    const std::string deep = base + "/b/deep";
    // Sets selection and status line during initialisation, so the grab and the texts read later
    // show a chooser already at b/deep.
    recorder.react = [&](HWND chooser, UINT msg, LPARAM) {
        if (msg == BFFM_INITIALIZED) {
            SendMessage(chooser, BFFM_SETSELECTION, TRUE, reinterpret_cast<LPARAM>(deep.c_str()));
            SendMessage(chooser, BFFM_SETSTATUSTEXT, 0, reinterpret_cast<LPARAM>(deep.c_str()));
        }
        return 0;
    };
    struct Seen {
        int id;
        std::string text;
        bool visible;
    };
    std::vector<Seen> seen;
    RECT client{}, tree{};
    // CLR_INVALID is no real pixel colour. If the search left of the label meets nothing but
    // window background, iconColour keeps it and the check below fails.
    COLORREF labelColour = CLR_INVALID, iconColour = CLR_INVALID, background = CLR_INVALID;
    bool treeHasFocus = false;
    UserQueueFolderChooserInspect([&](HWND chooser) {
        EXPECT_TRUE(UserSaveGrabForPeople(chooser, "folder_chooser.bmp"));
        // The order must match the expected table, since the two lists are compared by index.
        for (int id : {IDC_BROWSE_PROMPT, IDC_BROWSE_STATUS, IDC_BROWSE_EDIT, IDC_BROWSE_NEWFOLDER, IDOK, IDCANCEL}) {
            char text[MAX_PATH] = "";
            GetDlgItemText(chooser, id, text, sizeof text);
            seen.push_back({id, text, IsWindowVisible(GetDlgItem(chooser, id)) != FALSE});
        }
        GetClientRect(chooser, &client);
        HWND t = TreeOf(chooser);
        GetWindowRect(t, &tree);
        MapWindowPoints(nullptr, chooser, reinterpret_cast<POINT*>(&tree), 2);
        treeHasFocus = GetFocus() == t;
        HBITMAP grab = UserGrabWindow(chooser);
        RECT label = LabelIn(chooser, Item(t, TVGN_CARET));
        // Read near the label's top left corner, where the highlight behind the text should show.
        labelColour = UserBitmapPixel(grab, label.left + 2, label.top + 3);
        // The folder picture stands just left of the label.
        for (int x = label.left - 16; x < label.left; ++x)
            if (COLORREF p = UserBitmapPixel(grab, x, (label.top + label.bottom) / 2); p != GetSysColor(COLOR_WINDOW))
                iconColour = p;
        // Near the tree's lower right corner, away from the few short rows this small root has.
        background = UserBitmapPixel(grab, tree.right - 30, tree.bottom - 10);
        // The grabbed bitmap is the test's to delete, after the last pixel has been read.
        DeleteObject(grab);
    });
    UserQueueFolderChooserCancel();
    Run();
    std::vector<Seen> expected = {
        {IDC_BROWSE_PROMPT, "Choose the output folder", true},
        {IDC_BROWSE_STATUS, deep, true},
        {IDC_BROWSE_EDIT, "deep", true},
        {IDC_BROWSE_NEWFOLDER, "Make New Folder", true},
        {IDOK, "OK", true},
        {IDCANCEL, "Cancel", true},
    };
    // An ASSERT, because the loop indexes both lists up to seen.size().
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].text, expected[i].text) << seen[i].id;
        EXPECT_EQ(seen[i].visible, expected[i].visible) << seen[i].id;
    }
    // Sized for a tree a person can read, and the tree fills most of it.
    EXPECT_GE(client.right, 320);
    EXPECT_GE(client.bottom, 400);
    // The tree must take at least half the height: in a client area 400 high, 200 or more.
    EXPECT_GE(tree.bottom - tree.top, (client.bottom - client.top) / 2);
    EXPECT_TRUE(treeHasFocus);
    EXPECT_EQ(labelColour, GetSysColor(COLOR_HIGHLIGHT)) << "the selection is shown";
    EXPECT_NE(iconColour, static_cast<COLORREF>(CLR_INVALID)) << "each folder has its picture";
    EXPECT_EQ(background, GetSysColor(COLOR_WINDOW));
}

TEST_F(FolderChooser, CancelOrNoAnswerGivesNoList) {
    UserQueueFolderChooserCancel();
    EXPECT_EQ(Run(), "");
    // Offscreen, a chooser nobody answers is cancelled.
    EXPECT_EQ(Run(), "");
    // The unanswered chooser was still shown and has its title recorded, so two titles are
    // expected.
    EXPECT_EQ(UserTakeShownFolderChoosers().size(), 2u);
}

TEST_F(FolderChooser, TheCallbackSelectsSetsStatusAndDisablesOk) {
    info.ulFlags |= BIF_STATUSTEXT;
    const std::string start = base + "/b/deep";
    recorder.react = [&](HWND chooser, UINT msg, LPARAM) {
        if (msg == BFFM_INITIALIZED) {
            // Makes the selection during initialisation, so base is never announced and events[1]
            // is already b/deep.
            SendMessage(chooser, BFFM_SETSELECTION, TRUE, reinterpret_cast<LPARAM>(start.c_str()));
            SendMessage(chooser, BFFM_SETSTATUSTEXT, 0, reinterpret_cast<LPARAM>("waiting"));
            // For this message lParam carries the choice, and FALSE greys the OK button.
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
    // The OK queued before this does nothing, so the chooser is still open to take the cancel. An
    // OK that worked would have made Run return a path.
    UserQueueFolderChooserCancel();
    EXPECT_EQ(Run(), "");
    EXPECT_FALSE(okEnabled);
    EXPECT_EQ(status, "waiting");
    // Selecting from the callback announces that selection only.
    EXPECT_EQ(Messages(), (std::vector<UINT>{BFFM_INITIALIZED, BFFM_SELCHANGED}));
    EXPECT_EQ(recorder.events[1].text, start);
}

TEST_F(FolderChooser, SelectingOutsideTheRootOrAMissingFolderIsIgnored) {
    // Both requests are dropped without moving the selection and without a message. OK then
    // answers with the start folder, and its announcement is the only one.
    UserQueueFolderChooserSelect("/");
    UserQueueFolderChooserSelect((base + "/missing").c_str());
    UserQueueFolderChooserOk();
    EXPECT_EQ(Run(), base);
    EXPECT_EQ(Messages(), (std::vector<UINT>{BFFM_INITIALIZED, BFFM_SELCHANGED}));
}

TEST_F(FolderChooser, TheEditBoxIsValidatedThroughTheCallback) {
    info.ulFlags |= BIF_EDITBOX | BIF_VALIDATE;
    int validateAnswer = 1;  // stay open
    // validateAnswer is captured by reference, so changing it later changes the answer without
    // setting react again.
    recorder.react = [&](HWND, UINT msg, LPARAM) { return msg == BFFM_VALIDATEFAILED ? validateAnswer : 0; };
    UserQueueFolderChooserSelect((base + "/b").c_str());
    UserQueueFolderChooserType("nowhere");
    // nowhere does not exist, so the callback is asked. Its answer 1 keeps the chooser open, and
    // the next queued typing gets its turn.
    UserQueueFolderChooserOk();
    UserQueueFolderChooserType("deep");  // relative to the selection
    // deep is found under the selected b and ends the chooser without asking the callback, so the
    // failure for nowhere remains the last message.
    UserQueueFolderChooserOk();
    EXPECT_EQ(Run(), base + "/b/deep");
    ASSERT_EQ(Messages().back(), static_cast<UINT>(BFFM_VALIDATEFAILED));
    EXPECT_EQ(recorder.events.back().text, "nowhere");

    // A callback answering 0 closes the chooser without a folder.
    validateAnswer = 0;
    recorder.events.clear();
    // A full path this time, so the failure does not hang on what happens to be selected.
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
        // Ends the dialog from inside its first message, before a person could act. Nothing is
        // queued, so the start folder is what comes back.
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
    // "/home/video" has 11 characters, 12 with its NUL. With two bytes for the size in front and
    // two for the end mark the list is 16 bytes long.
    EXPECT_EQ(ILGetSize(list), 2u + 12u + 2u);  // the item's size, its path and NUL, the end mark
    // The original is freed before the copy is read, which shows that ILClone made a list of its
    // own.
    ILFree(list);
    ASSERT_TRUE(SHGetPathFromIDList(copy, path));
    EXPECT_STREQ(path, "/home/video");
    ILFree(copy);

    EXPECT_EQ(ILCreateFromPath("relative"), nullptr);
    EXPECT_EQ(ILCreateFromPath(nullptr), nullptr);
    EXPECT_FALSE(SHGetPathFromIDList(nullptr, path));
    // path still held "/home/video" from the call above, so an empty string shows that a refusal
    // clears the caller's buffer.
    EXPECT_STREQ(path, "");
    // A list with nothing but the end mark: it is valid but holds no item and so names no path.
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
