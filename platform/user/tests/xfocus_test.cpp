// The keyboard on a real X display with no window manager: after a modal message box
// answered by its letter, the X input focus and the keyboard are back in the dialog
// that opened it, where Alt+letter and Enter typed through xdotool reach it.
#include "probe_support.h"
#include "ui_fixture.h"
#include "testing/temp_dir.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

using namespace user_test;

namespace {

std::map<std::string, std::string> ReadResult(const std::string& path) {
    std::map<std::string, std::string> seen;
    std::istringstream in(testing_support::TempDir::ReadFile(path));
    std::string line;
    while (std::getline(in, line)) {
        const size_t space = line.find(' ');
        if (space != std::string::npos) seen[line.substr(0, space)] = line.substr(space + 1);
    }
    return seen;
}

TEST(KeyboardOnAnXDisplay, AfterAMessageBoxAnsweredByItsLetterTheDialogHasTheKeyboardAgain) {
    if (!Have("xvfb-run") || !Have("xdotool")) GTEST_SKIP() << "no xvfb-run or xdotool";
    testing_support::TempDir tmp;
    const int code = RunProbe("user_focus_probe", {tmp.path()}, "1024x768x24", 60);
    auto seen = ReadResult(tmp.file("RESULT.txt"));
    ASSERT_EQ(code, 0) << "the probe did not reach its end; it saw: commands " << seen["commands"];
    EXPECT_EQ(seen["xdotool"], "");
    EXPECT_EQ(seen["focus-before"], "Focus probe");
    EXPECT_EQ(seen["control-before"], "edit");
    // The box takes the display's keyboard, and its button's letter answers it.
    EXPECT_EQ(seen["focus-in-box"], "Probe box");
    EXPECT_EQ(seen["answer"], "no");
    // Then the keyboard is back where it was, on the display and in the dialog.
    EXPECT_EQ(seen["focus-after"], "Focus probe");
    EXPECT_EQ(seen["active-after"], "dialog");
    EXPECT_EQ(seen["control-after"], "edit");
    // Alt+O pressed the dialog's own button and left the keyboard in the edit box;
    // Enter pressed the default button.
    EXPECT_EQ(seen["control-after-letter"], "edit");
    EXPECT_EQ(seen["commands"], "other,ok,");

    // The probe kept a grab of the box as the display showed it, letters underlined.
    HBITMAP box =
        static_cast<HBITMAP>(LoadImage(nullptr, tmp.file("box.bmp").c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    ASSERT_NE(box, nullptr);
    DeleteObject(box);
}

}  // namespace
