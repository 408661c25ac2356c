// The open and save dialogs as a person meets them: the filters and files the
// shown dialog offers, the folder it opens in, its questions, and the owner's
// messages running meanwhile.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "testing/temp_dir.h"
#include "testing/window_support.h"
#include "user/test_hooks.h"
#include "user/user.h"
#include "win32/windows.h"

namespace {

using testing_support::TempDir;

// The block in a heap buffer of exactly its size, so that a read past it is caught.
class ExactBlock {
public:
    // The bytes are copied by length, so NULs inside the block survive and none is added after the
    // last. A std::string's c_str() would have one more readable NUL there and hide a read that
    // goes too far.
    explicit ExactBlock(const std::string& bytes) : size_(bytes.size()), data_(new char[bytes.size()]) {
        std::memcpy(data_.get(), bytes.data(), size_);
    }
    const char* get() const { return data_.get(); }

private:
    size_t size_;
    std::unique_ptr<char[]> data_;
};

// A string literal with every NUL it spells, without the one C adds.
template <size_t N>
std::string Block(const char (&text)[N]) {
    // N counts the NUL that C adds: "All\0*.*\0\0" has N = 10 and gives a string of 9 characters.
    // The length is passed because a plain conversion from char* would stop at the first NUL,
    // after "All".
    return std::string(text, N - 1);
}

// Tests queue the dialog's steps first and then make the blocking call, which works through them
// in order. The structures they pass share the fixture's one name buffer.
class FileDialogTest : public testing_support::TempDirTest {
protected:
    // Taking the records also empties them, so a test that counts message boxes sees only its own.
    void SetUp() override {
        UserTakeShownMessageBoxes();
        UserTakeShownFileDialogs();
    }
    // The structure only points at the filter and at the fixture's buffer. The filter must
    // therefore stay alive until the dialog call returns, and a later call finds in the buffer
    // whatever the last one left there.
    OPENFILENAME Ofn(const char* filter, DWORD flags) {
        OPENFILENAME ofn{};
        ofn.lStructSize = sizeof ofn;
        ofn.lpstrFilter = filter;
        ofn.lpstrFile = buffer;
        ofn.nMaxFile = sizeof buffer;
        ofn.Flags = flags | OFN_EXPLORER;
        return ofn;
    }
    // What the dialog shows once it is up; the dialog is then cancelled.
    UserFileDialogView Look(OPENFILENAME& ofn, bool save = false) {
        UserFileDialogView seen{};
        bool looked = false;
        // The lambda writes to locals by reference, which is sound because it runs inside the
        // dialog call below, before this method returns.
        UserQueueFileDialogInspect([&](const UserFileDialogView& v) {
            seen = v;
            looked = true;
        });
        UserQueueFileDialogCancel();
        EXPECT_FALSE(save ? GetSaveFileName(&ofn) : GetOpenFileName(&ofn));
        // Tells a dialog that showed nothing from one that never ran the inspection, as both leave
        // an empty view.
        EXPECT_TRUE(looked) << "the dialog was shown";
        return seen;
    }
    // Goes in as the proposed name and comes out as the choice; all zeros means no name is
    // proposed.
    char buffer[1024] = {};
};

// The files differ in extension, in case and in having an extension at all, so each block picks
// out its own subset.
TEST_F(FileDialogTest, OffersEveryFilterOfTheBlockAndListsWhatTheFirstShows) {
    for (const char* name : {"clip.mpg", "take.MPEG", "notes.txt", "film.avi", "README"})
        TempDir::WriteFile(tmp.file(name), "x");
    std::filesystem::create_directory(tmp.file("sub"));
    struct Case {
        const char* what;
        std::string block;
        std::vector<std::string> filters;
        std::vector<std::string> listed;  // files, besides the folder "sub/" that is always there
    } cases[] = {
        {"several filters, as a '|' string ending in one '|' becomes",
         Block("MPEG file(*.mpeg,*.mpg)\0*.mpeg;*.mpg\0AVI file(*.avi)\0*.avi\0WMV file(*.wmv)\0*.wmv\0"
               "all files(*.*)\0*.*\0\0"),
         {"MPEG file(*.mpeg,*.mpg)", "AVI file(*.avi)", "WMV file(*.wmv)", "all files(*.*)"},
         {"clip.mpg", "take.MPEG"}},
        {"one filter, patterns of another case", Block("files(*.mp3)\0*.MPG\0\0"), {"files(*.mp3)"}, {"clip.mpg"}},
        {"a name without patterns ends the list", Block("Movies\0*.avi\0Orphan\0\0"), {"Movies"}, {"film.avi"}},
        {"blanks around patterns, *.* for every file",
         Block("Some\0 *.txt ; *.*\0\0"),
         {"Some"},
         {"clip.mpg", "take.MPEG", "notes.txt", "film.avi", "README"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Lives for one round of the loop, which covers the whole dialog call that reads it.
        ExactBlock block(c.block);
        OPENFILENAME ofn = Ofn(block.get(), OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST);
        ofn.lpstrInitialDir = tmp.path().c_str();
        UserFileDialogView view = Look(ofn);
        EXPECT_EQ(view.filters, c.filters);
        // The view counts filters from 0, and an nFilterIndex left at 0 opens on the first one.
        EXPECT_EQ(view.filter, 0);
        std::vector<std::string> want = c.listed;
        want.push_back("sub/");
        // Both lists are sorted since the order in which the dialog lists entries is not what is
        // tested here.
        std::sort(want.begin(), want.end());
        std::sort(view.listed.begin(), view.listed.end());
        EXPECT_EQ(view.listed, want);
    }
}

TEST_F(FileDialogTest, ChoosingAnotherFilterListsItsFilesAndIsReported) {
    TempDir::WriteFile(tmp.file("clip.mpg"), "x");
    TempDir::WriteFile(tmp.file("film.avi"), "x");
    const std::string filter = Block("MPEG\0*.mpg\0AVI\0*.avi\0\0");
    OPENFILENAME ofn = Ofn(filter.c_str(), OFN_FILEMUSTEXIST);
    ofn.lpstrInitialDir = tmp.path().c_str();
    // nFilterIndex counts from 1 while the queued filter step counts from 0. The dialog thus
    // starts on MPEG, step 1 moves it to AVI, and the index comes back as 2.
    ofn.nFilterIndex = 1;
    std::vector<std::string> listed;
    UserQueueFileDialogFilter(1);
    // Has to follow the filter step in the queue, or it would record the MPEG list with clip.mpg
    // in it.
    UserQueueFileDialogInspect([&](const UserFileDialogView& v) { listed = v.listed; });
    UserQueueFileDialogType("film.avi");
    UserQueueFileDialogAccept();
    ASSERT_TRUE(GetOpenFileName(&ofn));
    EXPECT_EQ(listed, std::vector<std::string>{"film.avi"});
    EXPECT_EQ(std::string(buffer), tmp.file("film.avi"));
    EXPECT_EQ(ofn.nFilterIndex, 2u);
}

TEST_F(FileDialogTest, OpensWhereTheCallerPointsElseWhereTheFilesAreElseInTheDocuments) {
    const std::string given = tmp.file("given"), named = tmp.file("named"), current = tmp.file("current");
    // Only `current` gets a movie. `given` stays empty, which is what sends the last case on to
    // the documents folder.
    for (const std::string& f : {given, named, current}) std::filesystem::create_directory(f);
    TempDir::WriteFile(current + "/clip.mpg", "x");
    // The pattern is in capitals and the file is clip.mpg, so looking for a movie in the current
    // folder must ignore case too.
    const std::string filter = Block("Movies\0*.MPG\0\0");
    char previous[4096];
    // The current folder belongs to the whole process, so it is remembered here and put back at
    // the end for the tests that follow.
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    char documents[MAX_PATH] = {};
    // The expected folder is asked of the system, as it differs from one account to the next.
    ASSERT_TRUE(SUCCEEDED(SHGetFolderPath(nullptr, CSIDL_PERSONAL, nullptr, 0, documents)));
    struct Case {
        const char* what;
        const char* initialDir;
        std::string file;
        std::string cwd;
        std::string folder, name;
    } cases[] = {
        {"the initial folder", given.c_str(), "", tmp.path(), given, ""},
        {"a path as the file name beats it", given.c_str(), named + "/trip.ilj", tmp.path(), named, "trip.ilj"},
        {"a bare name goes into the initial folder", given.c_str(), "trip.ilj", tmp.path(), given, "trip.ilj"},
        {"a missing initial folder is passed over", "/no/such/folder", "", current, current, ""},
        {"none: the current folder, which holds a movie", nullptr, "", current, current, ""},
        {"none, and no movie here: the documents", nullptr, "", given, documents, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(chdir(c.cwd.c_str()), 0);
        OPENFILENAME ofn = Ofn(filter.c_str(), 0);
        // An empty c.file also clears the name left by the case before, which would otherwise take
        // part in choosing the folder.
        std::snprintf(buffer, sizeof buffer, "%s", c.file.c_str());
        ofn.lpstrInitialDir = c.initialDir;
        // The save dialog is used, so trip.ilj can be proposed although no such file exists. With
        // no lpstrTitle set it also shows the default title checked below.
        UserFileDialogView view = Look(ofn, true);
        EXPECT_EQ(view.folder, c.folder);
        EXPECT_EQ(view.name, c.name);
        EXPECT_EQ(view.title, "Save As");
    }
    ASSERT_EQ(chdir(previous), 0);
}

TEST_F(FileDialogTest, SavingAsksBeforeReplacingTheFileNamedWithTheDefaultExtension) {
    const std::string project = tmp.file("myproj.ilj");
    TempDir::WriteFile(project, "kept");
    const std::string filter = Block("Project File (*.ilj)\0*.ilj\0\0");
    OPENFILENAME ofn = Ofn(filter.c_str(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT);
    ofn.lpstrInitialDir = tmp.path().c_str();
    // Given without a dot: the typed "myproj" becomes "myproj.ilj", which is the file that already
    // exists.
    ofn.lpstrDefExt = "ilj";
    ofn.lpstrTitle = "Save Project";

    // No: the dialog stays up with the name, taking the keys again; Yes: the file
    // with its extension is chosen.
    std::string nameAfterNo;
    bool typingAfterNo = false;
    UserQueueFileDialogType("myproj");
    // The answer is queued ahead of the accept that raises the question, because the box waits for
    // it at once.
    UserQueueMessageBoxAnswer(IDNO);
    UserQueueFileDialogAccept();
    UserQueueFileDialogInspect([&](const UserFileDialogView& v) {
        nameAfterNo = v.name;
        typingAfterNo = v.typing;
    });
    UserQueueMessageBoxAnswer(IDYES);
    // Nothing is typed again, so this accept works only if the name survived the No.
    UserQueueFileDialogAccept();
    ASSERT_TRUE(GetSaveFileName(&ofn));
    EXPECT_EQ(std::string(buffer), project);
    EXPECT_EQ(nameAfterNo, "myproj");
    EXPECT_TRUE(typingAfterNo);
    auto boxes = UserTakeShownMessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "myproj.ilj already exists.\nDo you want to replace it?");
    EXPECT_EQ(boxes[0].caption, "Save Project");
    // The mask keeps just the button set; icon and default button bits may be present as well.
    EXPECT_EQ(boxes[0].type & MB_TYPEMASK, static_cast<UINT>(MB_YESNO));
    EXPECT_EQ(TempDir::ReadFile(project), "kept");  // the dialog only chooses

    // A new name, and a caller that does not want the question, are not asked.
    for (DWORD flags : {static_cast<DWORD>(OFN_OVERWRITEPROMPT), static_cast<DWORD>(0)}) {
        // With the prompt on, "fresh" names no existing file. With it off, "myproj" does exist and
        // would have raised the question.
        const char* typed = flags ? "fresh" : "myproj";
        ofn.Flags = flags | OFN_EXPLORER;
        UserQueueFileDialogType(typed);
        UserQueueFileDialogAccept();
        ASSERT_TRUE(GetSaveFileName(&ofn)) << typed;
        EXPECT_EQ(std::string(buffer), tmp.file(std::string(typed) + ".ilj"));
        EXPECT_TRUE(UserTakeShownMessageBoxes().empty()) << typed;
    }
}

TEST_F(FileDialogTest, OpeningWantsFilesThatExistWhenTheCallerSaysSo) {
    TempDir::WriteFile(tmp.file("a.mpg"), "x");
    TempDir::WriteFile(tmp.file("b.mpg"), "x");
    TempDir::WriteFile(tmp.file("trip.ilj"), "x");
    const std::string filter = Block("Movies\0*.mpg\0\0");
    OPENFILENAME ofn = Ofn(filter.c_str(), OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST);
    ofn.lpstrInitialDir = tmp.path().c_str();
    // Several files, one of them missing: the box says which, and the dialog stays.
    UserQueueFileDialogType("\"a.mpg\" \"gone.mpg\"");
    // This accept fails on gone.mpg and leaves the dialog open, so the next pair of steps goes to
    // the same dialog and one call covers both.
    UserQueueFileDialogAccept();
    UserQueueFileDialogType("\"a.mpg\" \"b.mpg\"");
    UserQueueFileDialogAccept();
    ASSERT_TRUE(GetOpenFileName(&ofn));
    EXPECT_EQ(std::string(buffer), tmp.path());
    // Several files come back as the folder, a NUL, then each name with its own NUL. Adding 1
    // steps over the folder's NUL, and 7 steps over "a.mpg" and its NUL as well.
    EXPECT_STREQ(buffer + tmp.path().size() + 1, "a.mpg");
    EXPECT_STREQ(buffer + tmp.path().size() + 7, "b.mpg");

    // One file: again a missing name is answered with the box; a name without its
    // extension finds the file with the default one.
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_EXPLORER;
    // The filter still shows only *.mpg, yet "trip" must find trip.ilj: a typed name is completed
    // with this extension and is not held to the filter.
    ofn.lpstrDefExt = "ilj";
    buffer[0] = '\0';  // no first name, which would also name the folder
    UserQueueFileDialogType("gone");
    UserQueueFileDialogAccept();
    UserQueueFileDialogType("trip");
    UserQueueFileDialogAccept();
    ASSERT_TRUE(GetOpenFileName(&ofn));
    EXPECT_EQ(std::string(buffer), tmp.file("trip.ilj"));
    // Nothing took the records between the two calls, so the first box is from the several files
    // and the second from the single one, where "gone" already carries the default extension.
    auto boxes = UserTakeShownMessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "gone.mpg\nFile not found.\nCheck the file name and try again.");
    EXPECT_EQ(boxes[1].text, "gone.ilj\nFile not found.\nCheck the file name and try again.");
}

TEST_F(FileDialogTest, TheOwnerIsDisabledWhileItsMessagesKeepRunning) {
    // Static because a member function of a local class cannot reach the test's ordinary locals.
    static int ticks = 0;
    struct Proc {
        static LRESULT CALLBACK Run(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
            if (msg == WM_TIMER) ++ticks;
            return DefWindowProc(hwnd, msg, wParam, lParam);
        }
    };
    WNDCLASS wc{};
    wc.lpfnWndProc = Proc::Run;
    wc.lpszClassName = "FileDialogOwner";
    RegisterClass(&wc);
    HWND owner = CreateWindow("FileDialogOwner", "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200, nullptr,
                              nullptr, nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    SetTimer(owner, 7, 10, nullptr);
    const std::string filter = Block("All\0*.*\0\0");
    OPENFILENAME ofn = Ofn(filter.c_str(), 0);
    ofn.hwndOwner = owner;
    ofn.lpstrInitialDir = tmp.path().c_str();
    BOOL enabledMeanwhile = TRUE;
    // Cleared just before the dialog call, so only ticks from here on count.
    ticks = 0;
    UserQueueFileDialogInspect([&](const UserFileDialogView&) { enabledMeanwhile = IsWindowEnabled(owner); });
    // Two steps that do nothing hold the cancel back, giving the 10 ms timer more of a chance to
    // fire while the dialog is up.
    UserQueueFileDialogInspect([](const UserFileDialogView&) {});
    UserQueueFileDialogInspect([](const UserFileDialogView&) {});
    UserQueueFileDialogCancel();
    EXPECT_FALSE(GetOpenFileName(&ofn));
    EXPECT_FALSE(enabledMeanwhile);
    EXPECT_GT(ticks, 2) << "the owner's timer ran while the dialog was up";
    // The owner must be usable again once the call is over, even though the dialog was cancelled.
    EXPECT_TRUE(IsWindowEnabled(owner));
    KillTimer(owner, 7);
    DestroyWindow(owner);
}

}  // namespace
