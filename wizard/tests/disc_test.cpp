// The insert-disc page's decision on the simulated drive: which discs the wizard takes,
// what it says, whether the tray opens, whether the disc counts as dual layer, and the
// erase of a rewritable disc that is not empty. Also the erase dialog's display curve.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "wizard/wizard_globals.h"
#include "wizard/wizard_main_dialog.h"
#include "wizard_run.h"

using namespace wizard_test;
using scsi::SimMedium;
using scsi::SimMediumState;

namespace {

// Presses Next on the insert-disc page with a simulated drive behind it and compares what follows:
// the boxes shown, the page in front, the tray, the lock and the dual-layer flag. A table of discs
// drives the main test, and each row gets its own image file, drive, wizard and pages. Answers to
// message boxes are queued before the call that shows them, and the boxes are collected
// afterwards. The burner is global and outlives each wizard, so a row ends by uninitialising it.
// The last tests take the erase dialog and its display curve without a wizard.
struct DiscCase {
    const char* what;
    SimMedium medium;
    SimMediumState state;
    Content content;
    std::vector<int> answers;  // to the boxes, in order
    // Decides four checks at once: an accepted disc brings up the video device page with the tray
    // shut and the drive locked, a refused one keeps the page with the tray open and the drive
    // unlocked.
    bool accepted;
    bool dualLayer;
    std::vector<std::string> boxes;
    // The defaults let most rows end at the boxes. A row that sets eraseFails has to spell this
    // one out too, since the fields are filled in order.
    bool dualLayerWriter = true;
    bool eraseFails = false;
};

// The box texts are compared whole and in order, so a change of wording in the wizard has to be
// made here as well.
const std::string kNotApplicable = "Media non-applicable";
const std::string kNotBlank = "Media is not blank.";
const std::string kAskErase = "Rewritable media is not blank. Do you want to erase and continue?";
const std::string kEraseFailed = "Failed to erase the data.";

class DiscTest : public testing_support::TempDirTest {
protected:
    void SetUp() override { StartWizardRun(tmp.path() + "/"); }
    void TearDown() override { EndWizardRun(); }
};

TEST_F(DiscTest, TheInsertedDiscIsTakenRefusedOrErased) {
    // The rows show the order of the decision. The kind of disc comes first: a complete DVD-ROM is
    // "non-applicable", not "not blank". Then a written write-once disc is refused without a
    // question, and only a written rewritable one leads to the erase question.
    const DiscCase cases[] = {
        {"blank DVD+R", SimMedium::DvdPlusR, SimMediumState::Blank, Content::Nothing, {}, true, false, {}},
        {"blank DVD-R", SimMedium::DvdR, SimMediumState::Blank, Content::Nothing, {}, true, false, {}},
        {"blank DVD+R DL", SimMedium::DvdPlusRDl, SimMediumState::Blank, Content::Nothing, {}, true, true, {}},
        {"DVD+R DL on a writer without dual layer",
         SimMedium::DvdPlusRDl,
         SimMediumState::Blank,
         Content::Nothing,
         {},
         false,
         false,
         {kNotApplicable},
         false},
        {"blank DVD+RW", SimMedium::DvdPlusRw, SimMediumState::Blank, Content::Nothing, {}, true, false, {}},
        {"blank DVD-RW", SimMedium::DvdRwSequential, SimMediumState::Blank, Content::Nothing, {}, true, false, {}},
        {"CD-R", SimMedium::CdR, SimMediumState::Blank, Content::Nothing, {}, false, false, {kNotApplicable}},
        {"DVD-ROM", SimMedium::DvdRom, SimMediumState::Complete, Content::Iso, {}, false, false, {kNotApplicable}},
        {"DVD-RAM", SimMedium::DvdRam, SimMediumState::Blank, Content::Nothing, {}, false, false, {kNotApplicable}},
        {"appendable DVD+R",
         SimMedium::DvdPlusR,
         SimMediumState::Appendable,
         Content::Iso,
         {},
         false,
         false,
         {kNotBlank}},
        {"complete DVD-R", SimMedium::DvdR, SimMediumState::Complete, Content::Iso, {}, false, false, {kNotBlank}},
        {"DVD+RW with data, erase refused",
         SimMedium::DvdPlusRw,
         SimMediumState::Complete,
         Content::Iso,
         {IDNO},
         false,
         false,
         {kAskErase}},
        {"DVD+RW holding UDF only counts as written",
         SimMedium::DvdPlusRw,
         SimMediumState::Complete,
         Content::UdfOnly,
         {IDNO},
         false,
         false,
         {kAskErase}},
        {"DVD+RW with data, erased",
         SimMedium::DvdPlusRw,
         SimMediumState::Complete,
         Content::Iso,
         {IDYES},
         true,
         false,
         {kAskErase}},
        {"appendable DVD-RW, erased",
         SimMedium::DvdRwSequential,
         SimMediumState::Appendable,
         Content::Iso,
         {IDYES},
         true,
         false,
         {kAskErase}},
        {"DVD-RW whose erase fails",
         SimMedium::DvdRwSequential,
         SimMediumState::Appendable,
         Content::Iso,
         {IDYES},
         false,
         false,
         {kAskErase, kEraseFailed},
         true,
         true},
    };
    int n = 0;
    for (const DiscCase& c : cases) {
        SCOPED_TRACE(c.what);
        job_test::UseSimulatedDrivesOnly();
        // A new file for each row, disc0.img, disc1.img and so on, so that what one row writes or
        // erases cannot reach the next.
        const std::string image = tmp.file("disc" + std::to_string(n++) + ".img");
        WriteDescriptors(image, c.content);
        scsi::SimDriveModel model;
        model.dvdPlusDl = c.dualLayerWriter;
        auto drive = std::make_shared<scsi::SimulatedDrive>(image, c.medium, c.state, model);
        // A written disc also needs a recorded length, not just descriptors in its image; blank
        // ones are left without.
        if (c.state != SimMediumState::Blank) drive->SetRecordedBlocks(2000);
        if (c.eraseFails) {
            scsi::SimFault fault;
            fault.opcode = 0xA1;  // BLANK
            // In SCSI sense data this is a medium error with the additional code for a failed
            // erase.
            fault.key = 3, fault.asc = 0x51, fault.ascq = 0;
            drive->AddFault(fault);
        }
        scsi::InstallSimulatedDrive(drive);
        {
            // The inner block ends the wizard and its pages before the burner is uninitialised
            // below. The pages are declared after the wizard and so are destroyed first.
            CWizardMainDialog wizard;
            CWizardPages pages;
            pages.AddTo(wizard);
            ASSERT_TRUE(wizard.Create(IDD_WIZARD_MAIN));
            ASSERT_EQ(wizard.GetCurrentPage(), &pages.insertDisc);
            // Throws away whatever boxes came up during creation, so that the list compared below
            // holds only those of GoNext.
            UserTakeShownMessageBoxes();
            // Queued before GoNext because the boxes come up inside that call. With IDYES queued
            // and a failing erase, the question takes the answer and the failure message follows
            // as a second box.
            for (int answer : c.answers) UserQueueMessageBoxAnswer(answer);
            wizard.GoNext();
            std::vector<std::string> shown;
            for (const ShownMessageBox& box : UserTakeShownMessageBoxes()) shown.push_back(box.text);
            EXPECT_EQ(shown, c.boxes);
            EXPECT_EQ(wizard.GetCurrentPage() == &pages.videoDevice, c.accepted);
            EXPECT_EQ(drive->TrayOpen(), !c.accepted) << "a refused disc comes out";
            EXPECT_EQ(drive->Locked(), c.accepted) << "a taken disc stays locked in";
            EXPECT_EQ(g_dualLayer, c.dualLayer);
            wizard.DestroyWindow();
        }
        // The burner would otherwise carry this row's drive into the next row.
        g_burner.Uninitialize();
    }
}

TEST_F(DiscTest, ADriveNotReadyIsAskedAgainUntilTheUserGivesUp) {
    auto drive = job_test::InstallDrive(tmp.file("disc.img"), SimMedium::DvdPlusR);
    scsi::SimFault notReady;
    notReady.opcode = 0x00;  // TEST UNIT READY
    // Sense data for a drive that is not ready because no medium is present.
    notReady.key = 2, notReady.asc = 0x3A, notReady.ascq = 0;
    // The fault strikes once, so a single Yes is enough: the first attempt fails and shows the
    // box, the second finds the drive ready.
    notReady.times = 1;
    drive->AddFault(notReady);
    CWizardMainDialog wizard;
    CWizardPages pages;
    pages.AddTo(wizard);
    ASSERT_TRUE(wizard.Create(IDD_WIZARD_MAIN));
    UserTakeShownMessageBoxes();
    UserQueueMessageBoxAnswer(IDYES);
    wizard.GoNext();
    auto boxes = UserTakeShownMessageBoxes();
    // An assertion that stops the test, because the next line reads the first box.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Drive or media not ready.  Please check the media/drive and click [Yes] to try again.");
    EXPECT_EQ(wizard.GetCurrentPage(), &pages.videoDevice) << "ready after the retry";

    // Back on the page the disc is unlocked again; not ready and No ejects and stays.
    wizard.GoBack();
    ASSERT_EQ(wizard.GetCurrentPage(), &pages.insertDisc);
    EXPECT_FALSE(drive->Locked());
    // The first copy of the fault is used up, so it is added again for one more failure. This time
    // No ends the asking after one box.
    drive->AddFault(notReady);
    UserQueueMessageBoxAnswer(IDNO);
    wizard.GoNext();
    EXPECT_EQ(UserTakeShownMessageBoxes().size(), 1u);
    EXPECT_EQ(wizard.GetCurrentPage(), &pages.insertDisc);
    EXPECT_TRUE(drive->TrayOpen());
    wizard.DestroyWindow();
}

TEST_F(DiscTest, ARefusedEraseFailsAtOnce) {
    // No writer is chosen, so the burner refuses to start the erase.
    CEraseDialog erase;
    // Nobody presses a button here: the modal loop returns only because the dialog ends itself
    // when the erase cannot start.
    EXPECT_EQ(erase.DoModal(), IDCANCEL);
}

// The bar values fit 3.5 units a tick, cut to whole numbers and capped at 900: tick 1 gives 3,
// tick 257 gives 899 from 899.5, and tick 258 would give 903 but stays at 900. The percentage is
// cut down too, 350 of 900 being 38.9 and shown as 38, and it stops at 99 even when the bar is
// full.
TEST(EraseDisplay, ClimbsToNinetyNinePercentAndAFullBar) {
    struct Case {
        int ticks, bar, percent;
    } cases[] = {{0, 0, 0},      {1, 3, 0},      {100, 350, 38}, {256, 896, 99}, {257, 899, 99},
                 {258, 900, 99}, {629, 900, 99}, {700, 900, 99}, {2000, 900, 99}};
    for (const Case& c : cases) {
        const EraseDisplay shown = EraseDisplayAt(c.ticks);
        EXPECT_EQ(shown.bar, c.bar) << c.ticks;
        EXPECT_EQ(shown.percent, c.percent) << c.ticks;
    }
}

}  // namespace
