// The conversion window: its list from the list file and from drops, its modes and
// folders, runs of a stand-in encoder (arguments, failures, Close during a run) and
// the output folder chooser.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include "portable/conversion_dlg.h"
#include "portable_fixture.h"

using namespace portable_test;
using portable::PlayerMode;
using testing_support::TempDir;

namespace {

// Drives the real conversion window as a user would and checks what it shows, which files it
// leaves and what the encoder was given. Each test prepares clips in a temporary folder, opens the
// dialog through the fixture, clicks, drops or queues answers, and reads the controls back. Steps
// and answers for modal boxes have to be queued before the click that opens them, because the
// click returns only when they are done. Tests that convert use StubEncoder, whose mode decides
// how its runs end.
TEST_F(ConversionDialog, TheListFileGivesRowsOfTheFilesTheProbeAccepts) {
    // Clips of three kinds, a garbage file, a folder, a symbolic link, a desktop link.
    ASSERT_EQ(mkdir(tmp.file("PSP").c_str(), 0755), 0);
    // The space in one name and the subfolder in another show that a list line is taken whole, as
    // one path.
    const std::string mpg = tmp.file("clip.mpg"), avi = tmp.file("with space.avi"), wmv = tmp.file("PSP/clip.wmv");
    ASSERT_TRUE(MakeClip(mpg, Clip::MpegPs));
    ASSERT_TRUE(MakeClip(avi, Clip::Avi));
    ASSERT_TRUE(MakeClip(wmv, Clip::Wmv));
    // The name looks like a clip, so only the probe can turn this file down.
    TempDir::WriteFile(tmp.file("garbage.mpg"), std::string(20000, '\x5a'));
    ASSERT_EQ(mkdir(tmp.file("folder.avi").c_str(), 0755), 0);
    ASSERT_EQ(symlink(mpg.c_str(), tmp.file("link.mpg").c_str()), 0);
    // This link leads to a clip that is already in the list, so it must not give a second row.
    TempDir::WriteFile(tmp.file("clip.desktop"), "[Desktop Entry]\nType=Link\nURL=file://" + avi + "\n");
    const std::string list = tmp.file("file list.tmp");
    // Nine lines, among them an empty one and a path that doesn't exist, should leave four rows.
    TempDir::WriteFile(list, mpg + "\r\n" + avi + "\r\n" + wmv + "\r\n" + tmp.file("garbage.mpg") + "\r\n" +
                                 tmp.file("folder.avi") + "\r\n" + tmp.file("missing.mpg") + "\r\n\r\n" +
                                 tmp.file("link.mpg") + "\r\n" + tmp.file("clip.desktop") + "\r\n");

    struct Case {
        PlayerMode mode;
        std::string list;
        const char* title;
        // The expected names run from the last added to the first, because each new row goes in at
        // the top. The symbolic link keeps a row of its own since its path differs from its
        // target's.
        std::vector<std::string> names;
    } cases[] = {
        {PlayerMode::Ipod, list, "iPod Conversion", {"link.mpg", "clip.wmv", "with space.avi", "clip.mpg"}},
        {PlayerMode::Psp, list, "PSP Conversion", {"link.mpg", "clip.wmv", "with space.avi", "clip.mpg"}},
        {PlayerMode::Psp, tmp.file("no such list.tmp"), "PSP Conversion", {}},
        {PlayerMode::Psp, "", "PSP Conversion", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title + (" " + c.list));
        CConversionDlg& dlg = Open(c.mode, c.list);
        WaitForRows(c.names.size());
        CString title;
        dlg.GetWindowText(title);
        EXPECT_STREQ(title, c.title);
        // "#32770" is the window class of dialogs, so the window can be found from outside by
        // class and title.
        EXPECT_EQ(::FindWindow("#32770", c.title), dlg.m_hWnd);
        EXPECT_EQ(Column(dlg, CMediaFileList::kName), c.names);
        if (!c.names.empty()) {
            // The bottom row is the first line of the list, clip.mpg.
            EXPECT_EQ(Column(dlg, CMediaFileList::kPath).back(), mpg);
            EXPECT_EQ(Column(dlg, CMediaFileList::kResolution).back(), "160 x 120");
            EXPECT_EQ(Column(dlg, CMediaFileList::kPlayTime).back(), "00:00:01");
            EXPECT_TRUE(dlg.FileList().GetCheck(0));
        }
        if (c.mode == PlayerMode::Ipod) {
            // The iPod has mp4 only: three profiles, avc off, the iPod folder.
            EXPECT_FALSE(dlg.GetDlgItem(CConversionDlg::IDC_AVC)->IsWindowEnabled());
            // The profile table has three iPod rows, all mp4.
            EXPECT_EQ(dlg.SendDlgItemMessage(CConversionDlg::IDC_PROFILE, CB_GETCOUNT), 3);
            EXPECT_EQ(Text(CConversionDlg::IDC_OUTPUT_FOLDER), root_ + "/IPOD_OUTPUT/");
            EXPECT_TRUE(UserSaveGrabForPeople(dlg.m_hWnd, "portavid_ipod.bmp"));
        } else {
            EXPECT_TRUE(dlg.GetDlgItem(CConversionDlg::IDC_AVC)->IsWindowEnabled());
            EXPECT_EQ(Text(CConversionDlg::IDC_OUTPUT_FOLDER), root_ + "/PSP_OUTPUT/100MNV01/");
            // Changing the format must switch the folder at once and create it on disk, before any
            // conversion.
            Click(CConversionDlg::IDC_AVC);
            EXPECT_EQ(Text(CConversionDlg::IDC_OUTPUT_FOLDER), root_ + "/PSP_OUTPUT/100ANV01/");
            EXPECT_TRUE(Exists(root_ + "/PSP_OUTPUT/100ANV01"));
            EXPECT_EQ(dlg.SendDlgItemMessage(CConversionDlg::IDC_PROFILE, CB_GETCOUNT), 4);
        }
        // The window goes before the next case opens its own, so that FindWindow can't meet an old
        // one with the same title.
        dlg.DestroyWindow();
        dlg_.reset();
    }
    // Files that are refused, and a list that is missing, are passed over without a box.
    EXPECT_TRUE(UserTakeShownMessageBoxes().empty());
}

TEST_F(ConversionDialog, EveryLabelReadsWholeAndTheColumnsFitTheList) {
    CConversionDlg& dlg = Open(PlayerMode::Psp);
    EXPECT_TRUE(UserSaveGrabForPeople(dlg.m_hWnd, "portavid_layout.bmp"));
    // Each label's text, in the font it is drawn with, fits the label.
    int labels = 0;
    for (HWND child = ::GetWindow(dlg.m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        char kind[32] = {}, text[256] = {};
        ::GetClassName(child, kind, sizeof kind);
        ::GetWindowText(child, text, sizeof text);
        // Other controls and labels without text have nothing to measure.
        if (std::string(kind) != "Static" || !text[0]) continue;
        HDC dc = ::GetDC(child);
        // Text must be measured in the label's own font; a fresh device context holds the system
        // font, which has other widths.
        const HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessage(child, WM_GETFONT, 0, 0)));
        SIZE extent{};
        ::GetTextExtentPoint32(dc, text, lstrlen(text), &extent);
        ::SelectObject(dc, old);
        ::ReleaseDC(child, dc);
        CRect client;
        ::GetClientRect(child, &client);
        EXPECT_LE(extent.cx, client.Width()) << "\"" << text << "\"";
        ++labels;
    }
    // Without a lower bound the test would also pass if the loop had found no labels.
    EXPECT_GE(labels, 7);
    // The columns end inside the list, room for a scroll bar left, the output column the widest.
    CListCtrl& list = dlg.FileList();
    CRect client;
    list.GetClientRect(&client);
    int total = 0, widest = 0;
    for (int column = 0; column < CMediaFileList::kColumnCount; ++column) {
        const int width = list.GetColumnWidth(column);
        total += width;
        widest = std::max(widest, width);
    }
    // The scroll bar's width is added because the bar takes its room from the client area when
    // many rows appear, and the columns would then need sideways scrolling.
    EXPECT_LE(total + ::GetSystemMetrics(SM_CXVSCROLL), client.Width());
    EXPECT_EQ(list.GetColumnWidth(CMediaFileList::kOutput), widest);
    EXPECT_EQ(list.GetColumnWidth(CMediaFileList::kPath), 0) << "the full path stays hidden";
}

TEST_F(ConversionDialog, TheAddDialogOffersEveryFilterAndTheRecordingsOfTheOutputRoot) {
    ASSERT_EQ(mkdir(root_.c_str(), 0755), 0);
    ASSERT_TRUE(MakeClip(root_ + "/clip.mpg", Clip::MpegPs));
    ASSERT_TRUE(MakeClip(root_ + "/take.avi", Clip::Avi));
    // No media filter matches this file, so it must be missing from both listings checked below.
    TempDir::WriteFile(root_ + "/notes.txt", "x");
    CConversionDlg& dlg = Open(PlayerMode::Psp);
    UserFileDialogView first{}, avi{};
    // The queued steps run in this order inside the dialog: look at the first view, switch the
    // filter, look again, type a name and accept.
    UserQueueFileDialogInspect([&](const UserFileDialogView& v) { first = v; });
    // Filters count from zero, so 1 is the AVI filter.
    UserQueueFileDialogFilter(1);
    UserQueueFileDialogInspect([&](const UserFileDialogView& v) { avi = v; });
    UserQueueFileDialogType("take.avi");
    UserQueueFileDialogAccept();
    Click(CConversionDlg::IDC_ADD);
    EXPECT_EQ(first.filters, (std::vector<std::string>{"MPEG file(*.mpeg,*.mpg)", "AVI file(*.avi)", "WMV file(*.wmv)",
                                                       "all files(*.*)"}));
    EXPECT_EQ(first.folder, root_);
    // Beside the folders made for the outputs, the files of the chosen filter's kind.
    auto files = [](std::vector<std::string> listed) {
        // Folders are listed with a slash at the end. They are taken out because the dialog itself
        // creates output folders under this root.
        listed.erase(std::remove_if(listed.begin(), listed.end(), [](const std::string& n) { return n.back() == '/'; }),
                     listed.end());
        return listed;
    };
    EXPECT_EQ(files(first.listed), std::vector<std::string>{"clip.mpg"});
    EXPECT_EQ(files(avi.listed), std::vector<std::string>{"take.avi"});
    // The accepted name was typed without a folder, so it has to be found in the folder shown.
    EXPECT_EQ(Column(dlg, CMediaFileList::kName), std::vector<std::string>{"take.avi"});
}

// Sends a real drop message, so that the path runs through OnDropFiles with its link resolving,
// kind check and probe.
TEST_F(ConversionDialog, DroppedLinksAddTheirTargetsAndFoldersAddNothing) {
    const std::string avi = tmp.file("target.avi");
    ASSERT_TRUE(MakeClip(avi, Clip::Avi));
    TempDir::WriteFile(tmp.file("clip.desktop"), "[Desktop Entry]\nType=Link\nURL=file://" + avi + "\n");
    ASSERT_EQ(mkdir(tmp.file("folder").c_str(), 0755), 0);
    CConversionDlg& dlg = Open(PlayerMode::Psp);
    HGLOBAL drop = UserMakeDropFiles({tmp.file("clip.desktop"), tmp.file("folder")});
    // The handler ends with DragFinish, which frees the drop memory, so the test doesn't free it.
    dlg.FileList().SendMessage(WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
    Pump();
    // The row must hold the target's path, not that of the link file.
    EXPECT_EQ(Column(dlg, CMediaFileList::kPath), std::vector<std::string>{avi});
}

TEST_F(ConversionDialog, EachRunGetsItsArgumentVectorAndTheNextNumber) {
    StubEncoder encoder(tmp);
    // A leading dash, quotes, spaces and a colon are what could go wrong in option parsing,
    // quoting and protocol names.
    const std::string clip = tmp.file("-odd \"name\" a:b.mpg");
    ASSERT_TRUE(MakeClip(clip, Clip::MpegPs));
    TempDir::WriteFile(tmp.file("list.tmp"), clip + "\n");
    // Earlier outputs and an unrelated file share the folder.
    std::filesystem::create_directories(root_ + "/PSP_OUTPUT/100MNV01");
    // The highest number present is 7, so the next output must be M4V00008.MP4; the text file must
    // not affect this.
    TempDir::WriteFile(root_ + "/PSP_OUTPUT/100MNV01/M4V00007.MP4", "old");
    TempDir::WriteFile(root_ + "/PSP_OUTPUT/100MNV01/Zebra.txt", "z");

    CConversionDlg& dlg = Open(PlayerMode::Psp, tmp.file("list.tmp"));
    WaitForRows(1);
    EXPECT_EQ(std::string(dlg.EncoderPath()), encoder.folder() + "/ffmpeg.exe");
    auto boxes = Convert();
    const std::string output = root_ + "/PSP_OUTPUT/100MNV01/M4V00008.MP4";
    // These are the arguments after the program's name, for the first PSP mp4 profile: 15 frames,
    // 216000 bit/s video and 96 kbps audio. The quotes in the title arrive unchanged, which proves
    // the command line quoting.
    const std::vector<std::string> expected = {
        "-nostdin",  "-y",     "-i",       "file:" + clip,  "-metadata", "title=-odd \"name\" a:b",
        "-f",        "psp",    "-c:v",     "mpeg4",         "-r",        "15",
        "-b:v",      "216000", "-s",       "320x240",       "-c:a",      "aac",
        "-ac",       "2",      "-ar",      "24000",         "-b:a",      "96k",
        "-progress", "pipe:1", "-nostats", "file:" + output};
    EXPECT_EQ(encoder.Arguments(), expected);
    // The text comes from the stub, so the output was written by this run at the expected path.
    EXPECT_EQ(TempDir::ReadFile(output), "clip");
    EXPECT_EQ(Column(dlg, CMediaFileList::kOutput), std::vector<std::string>{output});
    EXPECT_EQ(Text(CConversionDlg::IDC_INPUT_NAME), "-odd \"name\" a:b.mpg");
    EXPECT_EQ(Text(CConversionDlg::IDC_OUTPUT_NAME), "M4V00008.MP4");
    // ShowProgress stops short of the end, so this text appears only after a run that succeeded.
    EXPECT_EQ(Text(CConversionDlg::IDC_PERCENT), "100 / 100 %");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Converted successfully ");
    EXPECT_TRUE(dlg.GetDlgItem(CConversionDlg::IDC_START)->IsWindowEnabled());
    EXPECT_TRUE(UserSaveGrabForPeople(dlg.m_hWnd, "portavid_converted.bmp"));

    // The avc format: its own folder, prefix and encoder.
    Click(CConversionDlg::IDC_AVC);
    Convert();
    auto args = encoder.Arguments();
    ASSERT_GT(args.size(), 12u);
    // The first eight arguments run from "-nostdin" to "psp", so the codec options start at index
    // 8.
    EXPECT_EQ(std::vector<std::string>(args.begin() + 8, args.begin() + 16),
              (std::vector<std::string>{"-c:v", "libx264", "-profile:v", "main", "-coder", "1", "-g", "250"}));
    // The avc folder holds no earlier output, so its numbering starts at 1 whatever the mp4 folder
    // contains.
    EXPECT_EQ(args.back(), "file:" + root_ + "/PSP_OUTPUT/100ANV01/MAQ00001.MP4");
}

// Each mode takes another way to failure in ConvertOne, and all must end alike for the user:
// marked rows, no output files and one box that names the clips.
TEST_F(ConversionDialog, FailedRunsAreMarkedTheirPartialFilesDeletedAndNamed) {
    StubEncoder encoder(tmp);
    const std::string first = tmp.file("first.mpg"), second = tmp.file("second.mpg");
    ASSERT_TRUE(MakeClip(first, Clip::MpegPs));
    ASSERT_TRUE(MakeClip(second, Clip::MpegPs));
    TempDir::WriteFile(tmp.file("list.tmp"), first + "\n" + second + "\n");
    struct Case {
        const char* mode;
        // The first two reasons are message lines. "noreport" exits with 0 but never reports its
        // end, so the exit code text is used, and "missing" fails already in Start.
        const char* reason;  // in the final box
    } cases[] = {
        {"fail", "Unrecognized option 'title'."},
        {"failafter", "Conversion failed!"},
        {"noreport", "code 0"},
        {"missing", "could not be started"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // The stub is deleted for good, so this case has to be the last.
        if (std::string(c.mode) == "missing") ::unlink((encoder.folder() + "/ffmpeg").c_str());
        encoder.SetMode(c.mode);
        CConversionDlg& dlg = Open(PlayerMode::Ipod, tmp.file("list.tmp"));
        WaitForRows(2);
        auto boxes = Convert();
        // Both rows are marked, which shows that a failed clip doesn't stop the ones after it.
        EXPECT_EQ(Column(dlg, CMediaFileList::kOutput),
                  (std::vector<std::string>{"Conversion failed", "Conversion failed"}));
        EXPECT_FALSE(Exists(root_ + "/IPOD_OUTPUT/first.MP4"));
        EXPECT_FALSE(Exists(root_ + "/IPOD_OUTPUT/second.MP4"));
        // Failures are gathered into one box at the end instead of one for each clip.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text.find("Converted successfully"), std::string::npos);
        EXPECT_NE(boxes[0].text.find("first.mpg"), std::string::npos) << boxes[0].text;
        EXPECT_NE(boxes[0].text.find("second.mpg"), std::string::npos);
        EXPECT_NE(boxes[0].text.find(c.reason), std::string::npos) << boxes[0].text;
        EXPECT_TRUE(dlg.GetDlgItem(CConversionDlg::IDC_START)->IsWindowEnabled());
        dlg.DestroyWindow();
        dlg_.reset();
    }
}

TEST_F(ConversionDialog, StartWithNoRowsSaysSo) {
    StubEncoder encoder(tmp);
    Open(PlayerMode::Psp);
    auto boxes = Convert();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "No file selected");
    // The window must refuse before it starts any encoder.
    EXPECT_EQ(encoder.Runs(), 0);
}

TEST_F(ConversionDialog, MinimisedTheWindowPaintsItsIconInTheMiddle) {
    CConversionDlg& dlg = Open(PlayerMode::Psp);
    // The restore pass shows that the icon is gone again, so the first pass can't succeed on a
    // leftover picture.
    for (int show : {SW_MINIMIZE, SW_RESTORE}) {
        SCOPED_TRACE(show);
        dlg.ShowWindow(show);
        dlg.Invalidate();
        Pump();
        EXPECT_EQ(dlg.IsIconic() != FALSE, show == SW_MINIMIZE);
        const testing_support::IconInGrab seen = testing_support::FindCentredIconInGrab(dlg.m_hWnd);
        // A minimum number of visible icon pixels keeps the comparisons below from passing on an
        // empty icon.
        EXPECT_GE(seen.visible, 100);
        // Minimised, every visible pixel must match the icon. Restored, fewer than half may, since
        // some can match the window's face by chance.
        if (show == SW_MINIMIZE) EXPECT_EQ(seen.matching, seen.visible);
        else EXPECT_LT(seen.matching, seen.visible / 2);  // the window's face again
    }
}

TEST_F(ConversionDialog, CloseDuringARunEndsTheEncoderAndDeletesThePartialFile) {
    StubEncoder encoder(tmp);
    // In this mode the encoder is still running when the window closes, which the test needs.
    encoder.SetMode("sleep");
    const std::string clip = tmp.file("long.mpg");
    ASSERT_TRUE(MakeClip(clip, Clip::MpegPs));
    TempDir::WriteFile(tmp.file("list.tmp"), clip + "\n");
    const std::string partial = root_ + "/IPOD_OUTPUT/long.MP4";
    // WM_CLOSE as another program sends it, and the window destroyed outright.
    for (bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "closed");
        CConversionDlg& dlg = Open(PlayerMode::Ipod, tmp.file("list.tmp"));
        WaitForRows(1);
        Click(CConversionDlg::IDC_START);
        // Closing sooner would prove nothing: the run must have begun and its partial file must
        // exist before the deletion can be tested.
        ASSERT_TRUE(PumpUntil([&] { return Exists(partial) && encoder.Runs() > 0; }, 20000));
        EXPECT_FALSE(dlg.GetDlgItem(CConversionDlg::IDC_START)->IsWindowEnabled());

        const auto start = std::chrono::steady_clock::now();
        if (destroy) dlg.DestroyWindow();
        else dlg.SendMessage(WM_CLOSE);
        // The job notices a stop within a poll of 250 ms and grants the encoder 1000 ms, so 2500
        // ms leaves room for ending it and cleaning up.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
        EXPECT_FALSE(dlg.IsConverting());
        EXPECT_FALSE(Exists(partial));
        // Messages posted before the close are delivered now, so a late success box would still be
        // caught below.
        Pump();
        for (const ShownMessageBox& box : UserTakeShownMessageBoxes())
            EXPECT_EQ(box.text.find("Converted successfully"), std::string::npos);
        // The window may still exist after WM_CLOSE, while in the other pass it is already gone.
        if (dlg.m_hWnd) dlg.DestroyWindow();
        // The stub's run record is removed after this, so that the next pass waits for its own run
        // and not for this one.
        dlg_.reset();
        ::unlink((encoder.folder() + "/runs.txt").c_str());
    }
}

// The cases share one window and build on each other: the first two must leave the folder as it
// was, and only the last changes it.
TEST_F(ConversionDialog, TheFolderChooserChecksCreatesOrKeepsTheFolder) {
    Open(PlayerMode::Psp);
    const std::string kept = root_ + "/PSP_OUTPUT/100MNV01/";
    // Two levels are missing, so creating this path has to make the parent as well.
    const std::string missing = tmp.file("new/deeper");
    struct Case {
        std::function<void()> steps;
        std::vector<int> answers;
        std::vector<std::string> boxes;  // texts
        std::string folder;              // edit 1004 afterwards
    } cases[] = {
        // No keeps the chooser open; Cancel then keeps the folder.
        {[&] {
             // The path is typed, OK brings up the question, and after No the same chooser must
             // still be open to receive the Cancel.
             UserQueueFolderChooserType(missing.c_str());
             UserQueueFolderChooserOk();
             UserQueueFolderChooserCancel();
         },
         {IDNO},
         {"\"" + missing + "\" does not exist. Do you want the folder to be created?"},
         kept},
        {[&] {
             // Both paths, one with a forbidden character and one relative, are refused with a
             // warning. The chooser stays open after each, so one visit gives two boxes.
             UserQueueFolderChooserType((tmp.path() + "/a|b").c_str());
             UserQueueFolderChooserOk();
             UserQueueFolderChooserType("relative/folder");
             UserQueueFolderChooserOk();
             UserQueueFolderChooserCancel();
         },
         {},
         {"\"" + tmp.path() + "/a|b\" is invalid. Please reenter.", "\"relative/folder\" is invalid. Please reenter."},
         kept},
        // Yes creates it, and it becomes the output folder.
        {[&] {
             // No Cancel is queued here, because the chooser must close by itself once the folder
             // has been created.
             UserQueueFolderChooserType(missing.c_str());
             UserQueueFolderChooserOk();
         },
         {IDYES},
         {"\"" + missing + "\" does not exist. Do you want the folder to be created?"},
         missing + "/"},
    };
    for (const Case& c : cases) {
        c.steps();
        // Answers are used in the order of the boxes; plain warnings need none.
        for (int answer : c.answers) UserQueueMessageBoxAnswer(answer);
        Click(CConversionDlg::IDC_CHANGE);
        Pump();
        std::vector<std::string> texts;
        for (const ShownMessageBox& box : UserTakeShownMessageBoxes()) {
            texts.push_back(box.text);
            EXPECT_EQ(box.caption, "");
        }
        EXPECT_EQ(texts, c.boxes);
        // The chosen folder is shown with a slash at the end, which ConvertOne needs because it
        // appends the file name directly.
        EXPECT_EQ(Text(CConversionDlg::IDC_OUTPUT_FOLDER), c.folder);
    }
    EXPECT_TRUE(Exists(missing));
    // One chooser per case: a refused path keeps the open one and doesn't start another.
    EXPECT_EQ(UserTakeShownFolderChoosers().size(), 3u);
}

}  // namespace
