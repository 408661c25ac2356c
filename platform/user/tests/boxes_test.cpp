// The boxes every program's questions pass through: message boxes and the
// file dialogs, answered by tests.
#include "ui_fixture.h"

namespace {

TEST(MessageBoxes, QueuedAnswersAreGivenInOrderAndEveryBoxIsRecorded) {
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
    EXPECT_EQ(shown[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONQUESTION));
    EXPECT_EQ(shown[0].answer, IDNO);
    EXPECT_EQ(shown[2].caption, "Error");  // a box without a caption is titled Error
    EXPECT_TRUE(UserTakeShownMessageBoxes().empty());
}

TEST(FileDialogs, AnswersFillTheCallersBufferAsWin32Does) {
    char buf[64] = "";
    OPENFILENAME ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFilter = "Movies\0*.mpg;*.avi\0All\0*.*\0";
    ofn.lpstrFile = buf;
    ofn.nMaxFile = sizeof buf;
    ofn.lpstrTitle = "Add files";
    ofn.Flags = OFN_ALLOWMULTISELECT | OFN_EXPLORER;
    UserTakeShownFileDialogs();
    UserQueueFileDialogAnswer({"/v/a.mpg", "/v/b.avi"});
    ASSERT_TRUE(GetOpenFileName(&ofn));
    EXPECT_STREQ(buf, "/v");
    EXPECT_STREQ(buf + 3, "a.mpg");
    EXPECT_STREQ(buf + 9, "b.avi");
    EXPECT_EQ(buf[15], '\0');
    EXPECT_EQ(ofn.nFileOffset, 3);

    ofn.Flags = OFN_OVERWRITEPROMPT;
    ofn.lpstrDefExt = "ilj";
    UserQueueFileDialogAnswer({"/home/u/project"});
    ASSERT_TRUE(GetSaveFileName(&ofn));
    EXPECT_STREQ(buf, "/home/u/project.ilj");
    EXPECT_EQ(ofn.nFileOffset, 8);
    EXPECT_EQ(ofn.nFileExtension, 16);

    // A buffer too small is reported, not overrun.
    char tiny[8];
    ofn.lpstrFile = tiny;
    ofn.nMaxFile = sizeof tiny;
    UserQueueFileDialogAnswer({"/a/long/path.mpg"});
    EXPECT_FALSE(GetOpenFileName(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
    UserQueueFileDialogAnswer({});
    EXPECT_FALSE(GetOpenFileName(&ofn));  // cancelled
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    auto shown = UserTakeShownFileDialogs();
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0], "Add files");
}

}  // namespace
