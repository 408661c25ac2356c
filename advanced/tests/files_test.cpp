// The file list and the project in the main window: thumbnails from the MPEG
// decoder and the still grabber, adding, deleting to the trash, opening, and
// projects saved and reopened with the components' groups.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include <unistd.h>

#include "main_window_fixture.h"
#include "media_file_info.h"
#include "testing/xdg_open.h"
#include "ui/registry_helpers.h"
#include "user/test_hooks.h"
#include "win32/process.h"
#include "win32/windows.h"

namespace {

using advanced_test::MainWindowTest;
using testing_support::TempDir;

// Control ids for Click and Control. The ids in the next enum are menu commands, which the tests
// send to the window as WM_COMMAND.
enum { kEdit = 1001, kBurn = 1002, kList = 1003, kAdd = 1090, kDelete = 1091 };
enum { kNewProject = 32773, kOpenProject = 32771, kSaveProject = 32772 };

// Each test opens the window itself, so it can prepare the registry first. Items reads what the
// list shows and Records what the program keeps; comparing both finds a change that reached one
// and not the other.
class FileListTest : public MainWindowTest {
protected:
    // A two-second clip of one colour made by ffmpeg.
    std::string Clip(const std::string& name, const char* colour, const std::string& options) {
        std::string path = tmp.file(name);
        // The options follow the input, so they apply to the output: "-s 720x480" rescales the 320
        // by 240 source. At 25 frames a second and duration 1 the clip has 25 frames.
        std::string cmd = std::string("ffmpeg -v error -y -f lavfi -i color=c=") + colour +
                          ":size=320x240:rate=25:duration=1 " + options + " '" + path + "' 2>/dev/null";
        // A failed command is reported with its full text, but the path is still returned and the
        // test goes on.
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        return path;
    }
    std::vector<std::string> Items() {
        std::vector<std::string> paths;
        CListCtrl& list = window->FileList();
        // Column 1 holds the full path. Rows are read from top to bottom, so the order is the one
        // on the screen.
        for (int i = 0; i < list.GetItemCount(); ++i) paths.emplace_back(list.GetItemText(i, 1));
        return paths;
    }
    std::vector<std::string> Records() {
        std::vector<std::string> paths;
        for (const MediaFileInfo& r : g_fileRecords) paths.emplace_back(r.path);
        return paths;
    }
    // The centre pixel of the item's thumbnail; CLR_INVALID without one.
    COLORREF ThumbnailCentre(int item) {
        LVITEM lv{};
        lv.mask = LVIF_IMAGE;
        lv.iItem = item;
        window->FileList().GetItem(&lv);
        // A negative image index marks an item that got no thumbnail.
        if (lv.iImage < 0) return CLR_INVALID;
        HDC screen = ::GetDC(nullptr);
        HDC dc = ::CreateCompatibleDC(screen);
        // A new memory DC holds a one-pixel monochrome bitmap, so one in the screen's format is
        // needed to draw in colour. The point read below, 40 and 30, is the middle of 80 by 60.
        HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 80, 60);
        HGDIOBJ old = ::SelectObject(dc, bitmap);
        ImageList_Draw(window->Thumbnails().GetSafeHandle(), lv.iImage, dc, 0, 0, ILD_NORMAL);
        ::SelectObject(dc, old);
        // Read after the old bitmap is back in the DC and before this one is deleted.
        COLORREF c = UserBitmapPixel(bitmap, 40, 30);
        ::DeleteObject(bitmap);
        ::DeleteDC(dc);
        ::ReleaseDC(nullptr, screen);
        return c;
    }
    static bool Near(COLORREF c, int r, int g, int b) {
        // Lossy encoding and colour conversion shift the values a little, so each channel may be
        // off by up to 39: for 255, a value of 216 passes and 215 does not.
        return std::abs(GetRValue(c) - r) < 40 && std::abs(GetGValue(c) - g) < 40 && std::abs(GetBValue(c) - b) < 40;
    }
    void SelectAll() {
        for (int i = 0; i < window->FileList().GetItemCount(); ++i)
            window->FileList().SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
    }
};

TEST_F(FileListTest, ThumbnailsCarryTheSourceColour) {
    Open();
    std::string mpeg1 = Clip("red.mpg", "red", "-c:v mpeg1video -f mpeg");
    // Interlaced MPEG-2 at a DVD size, scaled down for the thumbnail like the others.
    std::string mpeg2 = Clip("green.mpeg", "green", "-s 720x480 -c:v mpeg2video -flags +ilme+ildct -f mpeg");
    std::string elementary = Clip("blue.m1v", "blue", "-c:v mpeg1video -f mpeg1video");
    std::string avi = Clip("yellow.avi", "yellow", "-c:v mjpeg");
    // A file with a video's extension and no video in it is still added; it just has no thumbnail.
    std::string junk = tmp.file("text.mpg");
    TempDir::WriteFile(junk, "not a video at all");
    for (const std::string& path : {mpeg1, mpeg2, elementary, avi, junk})
        EXPECT_TRUE(window->OnAddMediaPath(path.c_str())) << path;
    testing_support::Pump(30);
    // Newest on top in the list, arrival order in the records.
    EXPECT_EQ(Items(), (std::vector<std::string>{junk, avi, elementary, mpeg2, mpeg1}));
    EXPECT_EQ(Records(), (std::vector<std::string>{mpeg1, mpeg2, elementary, avi, junk}));
    EXPECT_EQ(g_fileRecords[0].size, static_cast<LONGLONG>(std::filesystem::file_size(mpeg1)));
    // The list runs from newest to oldest, so item 4 is the first clip added and item 0 the junk
    // file.
    EXPECT_TRUE(Near(ThumbnailCentre(4), 255, 0, 0)) << std::hex << ThumbnailCentre(4);
    // ffmpeg's "green" is the darker 0, 128, 0, not full green.
    EXPECT_TRUE(Near(ThumbnailCentre(3), 0, 128, 0)) << std::hex << ThumbnailCentre(3);
    EXPECT_TRUE(Near(ThumbnailCentre(2), 0, 0, 255)) << std::hex << ThumbnailCentre(2);
    EXPECT_TRUE(Near(ThumbnailCentre(1), 255, 255, 0)) << std::hex << ThumbnailCentre(1);
    EXPECT_EQ(ThumbnailCentre(0), CLR_INVALID);
    UserSaveGrabForPeople(window->GetSafeHwnd(), "advanced_file_list.bmp");
}

TEST_F(FileListTest, AddingRefusesMissingTooLongAndRepeatedFiles) {
    Open();
    std::string path = tmp.file("Clip.MPG");
    TempDir::WriteFile(path, "x");
    EXPECT_TRUE(window->OnAddMediaPath(path.c_str()));
    std::string other = tmp.file("clip.mpg");
    EXPECT_TRUE(window->OnAddMediaPath(path.c_str()));  // listed already: nothing added
    EXPECT_FALSE(window->OnAddMediaPath(tmp.file("missing.mpg").c_str()));
    std::string deep = tmp.path() + "/" + std::string(200, 'd');
    std::filesystem::create_directories(deep);
    // The file name part has 64 characters and the folder 200, each within the usual limit of 255
    // for one name, so the file can be created. The whole path is over 260 and must be refused.
    std::string longPath = deep + "/" + std::string(60, 'n') + ".mpg";
    TempDir::WriteFile(longPath, "x");
    EXPECT_FALSE(window->OnAddMediaPath(longPath.c_str()));
    EXPECT_EQ(Items().size(), 1u);
    EXPECT_EQ(g_fileRecords.size(), 1u);

    // The Add dialog takes every chosen file, however long the selection.
    std::vector<std::string> chosen;
    for (int i = 0; i < 40; ++i) {
        // The letters repeat after 26 files, and the number keeps the names apart. The forty names
        // alone come to 5030 characters, far beyond a short fixed selection buffer.
        chosen.push_back(tmp.file(std::string(120, 'a' + i % 26) + std::to_string(i) + ".avi"));
        TempDir::WriteFile(chosen.back(), "x");
    }
    UserQueueFileDialogAnswer(chosen);
    Click(kAdd);
    // The one file from before and all forty new ones.
    EXPECT_EQ(Items().size(), 41u);
}

TEST_F(FileListTest, TheAddDialogOffersTheMediaFilesOfTheOutputFolder) {
    Open();
    for (const char* name : {"clip.mpg", "take.avi", "notes.txt"}) TempDir::WriteFile(tmp.file(name), "x");
    UserFileDialogView view{};
    // The queued steps are played in this order by the dialog that Click opens: look at it, type a
    // name, accept.
    UserQueueFileDialogInspect([&](const UserFileDialogView& v) { view = v; });
    UserQueueFileDialogType("clip.mpg");
    UserQueueFileDialogAccept();
    Click(kAdd);
    EXPECT_EQ(view.filters, std::vector<std::string>{"Media files(*.mpg,*.avi,*.wmv)"});
    EXPECT_EQ(view.folder, tmp.path());
    // The order in which a folder is listed is not fixed, so the names are sorted before
    // comparing. The text file must be filtered out.
    std::sort(view.listed.begin(), view.listed.end());
    EXPECT_EQ(view.listed, (std::vector<std::string>{"clip.mpg", "take.avi"}));
    // The typed name had no folder, so the dialog must have completed it with the one it showed.
    EXPECT_EQ(Items(), std::vector<std::string>{tmp.file("clip.mpg")});
}

TEST_F(FileListTest, SaveProjectAsksBeforeReplacingAProjectNamedWithoutItsExtension) {
    Open();
    const std::string project = tmp.file("myproj.ilj");
    TempDir::WriteFile(project, "old");
    UserFileDialogView view{};
    UserQueueFileDialogInspect([&](const UserFileDialogView& v) { view = v; });
    // Typed without ".ilj", so the question about replacing appears only if the extension is added
    // before the dialog looks for an existing file.
    UserQueueFileDialogType("myproj");
    UserQueueMessageBoxAnswer(IDNO);
    UserQueueFileDialogAccept();
    // After No the dialog stays open for another name, so a Cancel is needed to leave it.
    UserQueueFileDialogCancel();
    ::SendMessage(window->GetSafeHwnd(), WM_COMMAND, kSaveProject, 0);
    EXPECT_EQ(view.filters, std::vector<std::string>{"Project File (*.ilj)"});
    EXPECT_EQ(view.folder, tmp.path());  // no project yet: the output folder
    EXPECT_EQ(view.listed, std::vector<std::string>{"myproj.ilj"});
    auto boxes = UserTakeShownMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "myproj.ilj already exists.\nDo you want to replace it?");
    // Neither the No nor the Cancel may touch the existing file.
    EXPECT_EQ(TempDir::ReadFile(project), "old");

    UserQueueFileDialogType("myproj");
    UserQueueMessageBoxAnswer(IDYES);
    UserQueueFileDialogAccept();
    ::SendMessage(window->GetSafeHwnd(), WM_COMMAND, kSaveProject, 0);
    // Yes saves under the completed name, and the window takes that file as its current project.
    EXPECT_STREQ(window->ProjectPath(), project.c_str());
    EXPECT_NE(TempDir::ReadFile(project).find("<CAPTURE>"), std::string::npos);

    // A project kept elsewhere: its folder is where the project dialogs open.
    std::filesystem::create_directory(tmp.file("projects"));
    // A name with a folder in it is resolved against the folder shown. The file is new, so no
    // question is asked and no answer is queued.
    UserQueueFileDialogType("projects/trip");
    UserQueueFileDialogAccept();
    ::SendMessage(window->GetSafeHwnd(), WM_COMMAND, kSaveProject, 0);
    EXPECT_STREQ(window->ProjectPath(), tmp.file("projects/trip.ilj").c_str());
    UserQueueFileDialogInspect([&](const UserFileDialogView& v) { view = v; });
    UserQueueFileDialogCancel();
    ::SendMessage(window->GetSafeHwnd(), WM_COMMAND, kOpenProject, 0);
    // The Open dialog starts in the folder of the current project, no longer in the output folder.
    EXPECT_EQ(view.folder, tmp.file("projects"));
    EXPECT_EQ(view.listed, std::vector<std::string>{"trip.ilj"});
}

TEST_F(FileListTest, DeleteAsksPerFileAndKeepsBusyFiles) {
    Open();
    std::vector<std::string> files;
    for (const char* name : {"a.mpg", "b.mpg", "c.mpg"}) {
        files.push_back(tmp.file(name));
        TempDir::WriteFile(files.back(), "x");
        window->OnAddMediaPath(files.back().c_str());
    }
    SelectAll();
    // List order is c, b, a: Yes, No, Yes keeps b.
    for (int answer : {IDYES, IDNO, IDYES}) UserQueueMessageBoxAnswer(answer);
    Click(kDelete);
    auto boxes = UserTakeShownMessageBoxes();
    // One question for each selected file, in list order.
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].text, "Do you want to delete ? c.mpg");
    EXPECT_EQ(Items(), (std::vector<std::string>{files[1]}));
    EXPECT_EQ(Records(), (std::vector<std::string>{files[1]}));
    // The file is gone from its folder as well as from the list, while the one answered with No
    // stays in both.
    EXPECT_FALSE(std::filesystem::exists(files[0]));
    EXPECT_TRUE(std::filesystem::exists(files[1]));

    // A clip of the editor cannot go; the message names the file only.
    Click(kEdit);
    // Adding the clip to the editor makes the file busy; the 0 is the editor's success answer.
    ASSERT_EQ(Answer(window->Editor(), "add file " + files[1]), 0);
    SelectAll();
    ::SendMessage(Control(kList), WM_KEYDOWN, VK_DELETE, 0);
    testing_support::Pump(10);
    boxes = UserTakeShownMessageBoxes();
    // The refusal is the single box: a busy file is not even asked about.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Can't delete 'b.mpg' \n\nIt is currently being used in the Edit mode or the Burn mode.");
    EXPECT_EQ(Items().size(), 1u);
}

TEST_F(FileListTest, AFileTheTrashRefusesStaysListed) {
    Open();
    // For root the folder below would not be locked and the file would go, so the test would prove
    // nothing.
    if (getuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
    std::string locked = tmp.file("locked");
    std::filesystem::create_directories(locked);
    std::string path = locked + "/keep.mpg";
    TempDir::WriteFile(path, "x");
    window->OnAddMediaPath(path.c_str());
    // A folder that takes no changes: the file cannot leave it for the trash.
    std::filesystem::permissions(locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    window->DeleteListFile(path.c_str());
    // Write access is given back before the checks, so the temporary folder can be removed even if
    // one of them fails.
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
    // The list and the records must keep a file that could not be moved, or it would vanish from
    // the program while still on the disk.
    EXPECT_EQ(Items().size(), 1u);
    EXPECT_EQ(g_fileRecords.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(path));
}

TEST_F(FileListTest, ProjectRoundTripWithTheComponentsGroups) {
    Open();
    // The comma in the first name shows that a path is not split at one when the project is read
    // back.
    std::string a = tmp.file("first,take.mpg"), b = tmp.file("second.mpg");
    TempDir::WriteFile(a, "x");
    TempDir::WriteFile(b, "y");
    window->OnAddMediaPath(a.c_str());
    window->OnAddMediaPath(b.c_str());
    // A line break inside a value has to survive a project file that is itself made of lines.
    std::strcpy(g_wmvInfo.description, "line one\r\nline two");
    g_quality = 2;
    Click(kBurn);
    ASSERT_NE(window->Burner(), nullptr);
    // Gives the burner values of its own, which its group in the project must carry.
    ASSERT_EQ(Answer(window->Burner(), "outputset type=svcd;ntsc=0"), 0);
    std::string project = tmp.file("holiday.ilj");
    UserQueueFileDialogAnswer({project});
    ::SendMessage(window->GetSafeHwnd(), WM_COMMAND, kSaveProject, 0);
    std::string text = TempDir::ReadFile(project);
    // The burner's group follows the main window's text after an empty line, with CR LF line ends
    // throughout.
    EXPECT_NE(text.find("\r\n\r\n<BURNER>\r\n"), std::string::npos);
    EXPECT_NE(text.find("TYPE=svcd"), std::string::npos) << text;
    char remembered[kRegStringBufferSize] = {};
    ReadRegString(HKEY_CURRENT_USER, SUITE_REGISTRY_KEY, "ProjectFile", remembered, nullptr);
    // The path is also kept in the registry, from where the next start takes it up.
    EXPECT_EQ(std::string(remembered), project);

    // New Project: saved first, then everything empty and the path forgotten.
    g_quality = 3;
    ::SendMessage(window->GetSafeHwnd(), WM_COMMAND, kNewProject, 0);
    EXPECT_TRUE(Items().empty());
    EXPECT_TRUE(g_fileRecords.empty());
    EXPECT_EQ(g_quality, 0);
    EXPECT_TRUE(window->ProjectPath().IsEmpty());
    EXPECT_EQ(window->CurrentPage(), 0);
    ReadRegString(HKEY_CURRENT_USER, SUITE_REGISTRY_KEY, "ProjectFile", remembered, nullptr);
    EXPECT_STREQ(remembered, "");

    // Reopened: the Burn page again, the files newest on top, the burner's own values.
    UserQueueFileDialogAnswer({project});
    ::SendMessage(window->GetSafeHwnd(), WM_COMMAND, kOpenProject, 0);
    testing_support::Pump(20);
    // Page 2 is the Burn page, which was current when the project was saved.
    EXPECT_EQ(window->CurrentPage(), 2);
    // Loading adds the files so that the newest is again on top; a plain replay from the top would
    // turn the order round.
    EXPECT_EQ(Items(), (std::vector<std::string>{b, a}));
    EXPECT_EQ(g_quality, 3);  // as New Project saved it before starting empty
    EXPECT_STREQ(g_wmvInfo.description, "line one\r\nline two");
    EXPECT_NE(TempDir::ReadFile(project).find("TYPE=svcd"), std::string::npos);

    // A project that cannot be opened changes nothing.
    EXPECT_FALSE(window->LoadProject(tmp.file("gone.ilj").c_str()));
    EXPECT_EQ(Items().size(), 2u);
}

TEST_F(FileListTest, UnwritableProjectKeepsTheProgramOpenAtExit) {
    Open();
    // Neither "no" nor "no/folder" exists, so the save requested on closing cannot create its
    // file.
    std::string project = tmp.file("no/folder/p.ilj");
    UserQueueFileDialogAnswer({project});
    UserQueueMessageBoxAnswer(IDYES);
    ::SendMessage(window->GetSafeHwnd(), WM_CLOSE, 0, 0);
    testing_support::Pump(20);
    // The failed save calls off the exit, and the unsaved work stays on the screen.
    EXPECT_TRUE(::IsWindowVisible(window->GetSafeHwnd()));
}

TEST_F(FileListTest, DoubleClickOpensOrHandsToTheEditor) {
    Open();
    // Takes the place of the desktop's opener, so no real player starts and the requested path can
    // be read back.
    testing_support::XdgOpenStandIn opener(tmp);
    std::string path = tmp.file("movie.mpg");
    TempDir::WriteFile(path, "x");
    window->OnAddMediaPath(path.c_str());
    // The notification below carries a bare header without an item, so the selection decides which
    // file is opened.
    SelectAll();
    NMHDR note{Control(kList), static_cast<UINT_PTR>(kList), static_cast<UINT>(NM_DBLCLK)};
    ::SendMessage(window->GetSafeHwnd(), WM_NOTIFY, kList, reinterpret_cast<LPARAM>(&note));
    EXPECT_NE(opener.WaitForOpened().find(path), std::string::npos);

    // The same double-click now has another target: with the Edit page open, the file goes to the
    // editor instead of the opener.
    Click(kEdit);
    ::SendMessage(window->GetSafeHwnd(), WM_NOTIFY, kList, reinterpret_cast<LPARAM>(&note));
    EXPECT_TRUE(window->IsFileBusy(path.c_str()));  // now a clip of the editor
}

TEST_F(FileListTest, ArgumentBeatsTheRememberedProject) {
    // Written before Open, because the window takes up the remembered path while it opens.
    WriteRegString(HKEY_CURRENT_USER, SUITE_REGISTRY_KEY, "ProjectFile", "/remembered.ilj");
    Open();
    EXPECT_STREQ(window->ProjectPath(), "/remembered.ilj");
    ASSERT_NE(AfxGetApp(), nullptr);
    // The path contains a space and must be quoted to count as one argument; the word after it has
    // to be left out.
    std::string line = win32::QuoteArgument("/given project.ilj") + " ignored";
    AfxGetApp()->m_lpCmdLine = line.data();
    window->InitProjectPath();
    // The application holds a bare pointer into the local string, so it is cleared before the
    // string goes away.
    AfxGetApp()->m_lpCmdLine = nullptr;
    EXPECT_STREQ(window->ProjectPath(), "/given project.ilj");
}

}  // namespace
