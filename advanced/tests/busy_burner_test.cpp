// A burner busy with a burn (the simulated drive answers BUSY for a while) keeps
// its page, refuses the exit without a question and disables the main window.
#include <gtest/gtest.h>

#include <chrono>

#include "main_window_fixture.h"
#include "scsi/devices.h"
#include "scsi/sim_drive.h"
#include "user/test_hooks.h"
#include "win32/windows.h"

namespace {

using advanced_test::MainWindowTest;
using testing_support::TempDir;

class BusyBurner : public MainWindowTest {
protected:
    void SetUp() override {
        scsi::SetRealDevicesEnabled(FALSE);
        scsi::RemoveSimulatedDrives();
        MainWindowTest::SetUp();
    }
    void TearDown() override {
        MainWindowTest::TearDown();
        scsi::RemoveSimulatedDrives();
    }
};

TEST_F(BusyBurner, KeepsItsPageAndRefusesTheExit) {
    auto drive = std::make_shared<scsi::SimulatedDrive>(tmp.file("disc.img"), scsi::SimMedium::DvdR);
    // Each BUSY answer costs the writer a tenth of a second: about three seconds of burning.
    scsi::SimFault busy;
    busy.opcode = 0x2A;
    busy.lba = 16;
    busy.times = 30;
    busy.kind = scsi::SimFaultKind::Busy;
    drive->AddFault(busy);
    scsi::InstallSimulatedDrive(drive);
    TempDir::WriteFile(tmp.file("data.bin"), std::string(300000, 'd'));

    Open();
    HWND main = window->GetSafeHwnd();
    Click(1002);
    IPackComponent* burner = window->Burner();
    ASSERT_NE(burner, nullptr);
    ASSERT_EQ(Answer(burner, "outputset type=datadvd;ntsc=0"), 0);
    HGLOBAL block = UserMakeDropFiles({tmp.file("data.bin")});
    burner->DropFiles(static_cast<HDROP>(block));
    GlobalFree(block);
    HWND panel = nullptr;
    for (HWND c = ::GetWindow(main, GW_CHILD); c && !panel; c = ::GetWindow(c, GW_HWNDNEXT))
        if (::GetDlgItem(c, 1012)) panel = c;
    ASSERT_NE(panel, nullptr);
    ::SendMessage(panel, WM_COMMAND, MAKEWPARAM(1012, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(panel, 1012)));

    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    ASSERT_EQ(burner->IsBusy(0), 1);
    EXPECT_FALSE(::IsWindowEnabled(Control(1000)));  // the host's controls are off
    EXPECT_TRUE(::IsWindowEnabled(Control(1038)));

    UserTakeShownMessageBoxes();
    EXPECT_FALSE(window->LeavePage());
    EXPECT_EQ(window->CurrentPage(), 2);
    EXPECT_FALSE(window->CanExit());
    EXPECT_TRUE(UserTakeShownMessageBoxes().empty());

    // Stopped, it reports so and gives the window back.
    EXPECT_EQ(Answer(burner, "stop"), 0);
    std::vector<ShownMessageBox> boxes;
    while (boxes.empty() && std::chrono::steady_clock::now() < until) {
        testing_support::Pump(20);
        boxes = UserTakeShownMessageBoxes();
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Burning was stopped.");
    EXPECT_EQ(boxes[0].caption, "kavrion Lumetra 3.0 Advanced Mode");
    EXPECT_EQ(burner->IsBusy(0), 0);
    EXPECT_TRUE(::IsWindowEnabled(Control(1000)));
}

}  // namespace
