// The editor stand-in against the contract the host relies on: its commands and
// answers, its project group, drops, and its window (skinned from Trimlang).
#include <gtest/gtest.h>

#include "editor/editor.h"
#include "editor_component.h"
#include "mfc/afxwin.h"
#include "pack_test/fake_host.h"
#include "testing/temp_dir.h"
#include "testing/window_support.h"
#include "user/test_hooks.h"
#include "win32/windows.h"

namespace {

using testing_support::TempDir;

// Calls the factory directly, so tests that use it need no registered module and no CoInitialize.
com::ComPtr<IPackComponent> NewEditor() {
    com::ComPtr<IPackComponent> editor;
    EXPECT_EQ(editor::CreateEditorComponent(IID_IPackComponent, reinterpret_cast<void**>(&editor)), S_OK);
    return editor;
}

class EditorTest : public testing_support::TempDirTest {
protected:
    // One byte is enough, since the editor only asks whether a file exists.
    void SetUp() override {
        for (const char* name : {"a.mpg", "B clip.avi"}) TempDir::WriteFile(tmp.file(name), "x");
    }
    // The first argument is left empty because the editor does not look at it.
    int Send(IPackComponent* editor, const std::string& command) { return editor->SendCommand("", command.c_str()); }
};

// The cases run in order on one editor, and the "isfilebusy" rows depend on the adds above them.
TEST_F(EditorTest, AnswersItsCommands) {
    auto editor = NewEditor();
    struct Case {
        std::string command;
        int answer;
    } cases[] = {
        {"add file " + tmp.file("a.mpg"), 0},
        {"add file   " + tmp.file("B clip.avi") + "  ", 0},  // blanks around the path
        {"add file " + tmp.file("a.mpg"), 0},                // again: still a clip, once
        {"add file " + tmp.file("missing.mpg"), 1},
        {"add file " + tmp.path(), 1},  // a folder is no clip
        {"isfilebusy " + tmp.file("A.MPG"), 0},
        {"isfilebusy " + tmp.file("b clip.avi"), 0},
        {"isfilebusy " + tmp.file("missing.mpg"), 1},
        {"addfile file=" + tmp.file("a.mpg"), 1},
        {"stop", 1},
        {"", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(Send(editor, c.command), c.answer) << c.command;

    auto saved = new pack_test::FakeProfile;
    editor->SaveProject(saved);
    // Three adds succeeded but two entries are saved: the repeated path was listed once. The
    // second path comes out without the blanks that surrounded it, and the order is that of
    // adding.
    EXPECT_EQ(saved->Section("Clips"),
              (pack_test::FakeProfile::Entries{{"FILE", tmp.file("a.mpg")}, {"FILE", tmp.file("B clip.avi")}}));
    saved->Release();
    EXPECT_EQ(editor->IsBusy(0), 0);
}

TEST_F(EditorTest, ProjectGroupReplacesTheClips) {
    auto editor = NewEditor();
    Send(editor, "add file " + tmp.file("a.mpg"));
    auto profile = new pack_test::FakeProfile;
    // Neither file exists, which shows that loading does not check the disk. The "NOTE" entry is
    // skipped, while "file" in lower case counts as the key.
    profile->Section("Clips") = {{"FILE", "/elsewhere/one.mpg"}, {"NOTE", "kept out"}, {"file", "/elsewhere/two.mpg"}};
    editor->LoadProject(profile);
    profile->Release();
    EXPECT_EQ(Send(editor, "isfilebusy /elsewhere/one.mpg"), 0);
    EXPECT_EQ(Send(editor, "isfilebusy /elsewhere/two.mpg"), 0);
    // The clip added before the load is gone, so loading replaces the list and does not append to
    // it.
    EXPECT_EQ(Send(editor, "isfilebusy " + tmp.file("a.mpg")), 1);

    auto empty = new pack_test::FakeProfile;
    editor->LoadProject(empty);  // a new project: an empty group
    EXPECT_EQ(Send(editor, "isfilebusy /elsewhere/one.mpg"), 1);
    // Saving no clips must not leave a blank entry behind.
    editor->SaveProject(empty);
    EXPECT_TRUE(empty->sections["CLIPS"].empty());
    empty->Release();
}

TEST_F(EditorTest, DropsAddTheFilesThatExist) {
    auto editor = NewEditor();
    // One path exists and one does not: the drop still succeeds as a whole, and only the existing
    // file becomes a clip.
    HGLOBAL drop = UserMakeDropFiles({tmp.file("a.mpg"), tmp.file("gone.mpg")});
    EXPECT_EQ(editor->DropFiles(static_cast<HDROP>(drop)), S_OK);
    // The test made the drop block and frees it after the call, so the editor must not keep it.
    GlobalFree(drop);
    EXPECT_EQ(Send(editor, "isfilebusy " + tmp.file("a.mpg")), 0);
    EXPECT_EQ(Send(editor, "isfilebusy " + tmp.file("gone.mpg")), 1);
    POINT point{10, 10};
    DWORD effect = 0;
    // The effect starts at 0, so the copy answer can only come from the editor.
    editor->QueryDrop(&point, &effect);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
}

// Goes through the whole life of the window: skin loaded from the library, host set, window
// created, clips added, button drawn, clip removed, then hidden and destroyed.
TEST_F(EditorTest, WindowIsSkinnedFromTrimlangAndRemovesTheSelectedClip) {
    CoInitialize(nullptr);
    ASSERT_TRUE(testing_support::RegisterModule("KvSkinCom.so"));
    CLSID loaderClass;
    ASSERT_EQ(CLSIDFromProgID(u"Kavrion.Skin.1", &loaderClass), S_OK);
    com::ComPtr<ISkinLoader> loader;
    ASSERT_EQ(CoCreateInstance(loaderClass, nullptr, CLSCTX_INPROC_SERVER, IID_ISkinLoader,
                               reinterpret_cast<void**>(&loader)),
              S_OK);
    // The strip and its description are resources of this library, so it has to be loaded before
    // LoadSkin can read them.
    HMODULE trimlang = LoadLibrary((testing_support::BinDir() + "/Trimlang.so").c_str());
    IUnknown* skin = nullptr;
    ASSERT_EQ(loader->LoadSkin(trimlang, 159, "IMG", "skincomp.txt", &skin), S_OK);

    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, "Static", "host", WS_POPUP | WS_VISIBLE, 0, 0, 800, 640, nullptr, nullptr));
    auto host = new pack_test::FakeHost;
    host->skin = skin;
    auto editor = NewEditor();
    // The host must be set before Create, which asks it for the skin; set later, the button would
    // stay plain.
    editor->SetHost(host);
    RECT page{10, 20, 791, 629};
    ASSERT_EQ(editor->Create(WS_CHILD | WS_VISIBLE, &page, parent.GetSafeHwnd()), S_OK);
    Send(editor, "add file " + tmp.file("a.mpg"));
    Send(editor, "add file " + tmp.file("B clip.avi"));
    // Lets the pending paint messages run, since pixels are read from the button below.
    testing_support::Pump(50);

    // The panel is the only child of this parent, so the first child is the panel.
    HWND panel = ::GetWindow(parent.GetSafeHwnd(), GW_CHILD);
    ASSERT_NE(panel, nullptr);
    // The identifiers are private to the component's source, so their numbers are repeated here:
    // 1001 is the list and 1002 the Remove button.
    HWND list = ::GetDlgItem(panel, 1001), remove = ::GetDlgItem(panel, 1002);
    EXPECT_EQ(::SendMessage(list, LB_GETCOUNT, 0, 0), 2);
    {
        // The Remove button wears the strip's normal cell (its middle, not the key red of the shape cell).
        HBITMAP normal = nullptr;
        com::ComPtr<ISkinCells> cells;
        skin->QueryInterface(IID_ISkinCells, reinterpret_cast<void**>(&cells));
        // GetCellBitmap gives the caller a bitmap to delete, separate from the one the panel
        // holds.
        ASSERT_EQ(cells->GetCellBitmap(EDITOR_SKIN_NORMAL, &normal), S_OK);
        testing_support::Grab grab(remove);
        // Row 12 is halfway down the 24-high button, and column 3 lies left of the centred
        // caption, so the text cannot disturb the comparison.
        EXPECT_EQ(grab.At(3, 12), UserBitmapPixel(normal, 3, 12));
        DeleteObject(normal);
    }
    UserSaveGrabForPeople(parent.GetSafeHwnd(), "editor_page.bmp");

    ::SendMessage(list, LB_SETCURSEL, 0, 0);
    ::SendMessage(panel, WM_COMMAND, MAKEWPARAM(1002, BN_CLICKED), reinterpret_cast<LPARAM>(remove));
    // Row 0 was "a.mpg", the first one added. The count falls from 2 to 1, and the next line shows
    // that the clip left the editor's own list as well as the window.
    EXPECT_EQ(::SendMessage(list, LB_GETCOUNT, 0, 0), 1);
    EXPECT_EQ(Send(editor, "isfilebusy " + tmp.file("a.mpg")), 1);

    // Hiding must keep the window alive; only Destroy ends it.
    editor->Show(FALSE);
    EXPECT_FALSE(::IsWindowVisible(panel));
    editor->Destroy();
    EXPECT_FALSE(::IsWindow(panel));
    editor->Close();
    host->Release();
    skin->Release();
    parent.DestroyWindow();
}

// The only test here that creates the editor through COM, from the program identifier to the class
// and on to the object, so it needs the built module and CoInitialize.
TEST_F(EditorTest, RegistersUnderItsProgId) {
    CoInitialize(nullptr);
    ASSERT_TRUE(testing_support::RegisterModule("Splicebox.so"));
    CLSID clsid;
    ASSERT_EQ(CLSIDFromProgID(u"KvPack.Editor", &clsid), S_OK);
    EXPECT_TRUE(IsEqualCLSID(clsid, CLSID_SpliceboxEditor));
    com::ComPtr<IPackComponent> editor;
    EXPECT_EQ(
        CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IPackComponent, reinterpret_cast<void**>(&editor)),
        S_OK);
}

}  // namespace
