// The keyboard on a real X display with no window manager: after a modal message box
// answered by its letter, the X input focus and the keyboard are back in the dialog
// that opened it, where Alt+letter and Enter typed through xdotool reach it.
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

namespace {

bool Have(const std::string& tool) { return system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0; }

std::string ThisFolder() {
    char self[4096] = {};
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path(self, n > 0 ? static_cast<size_t>(n) : 0);
    return path.substr(0, path.rfind('/'));
}

// Runs the probe on a virtual display of its own; its exit code, or -1 when it had to be stopped.
int RunProbe(const std::string& out) {
    const std::string probe = ThisFolder() + "/user_focus_probe";
    std::vector<const char*> argv = {"xvfb-run",    "-a",        "-s",   "-screen 0 1024x768x24",
                                     probe.c_str(), out.c_str(), nullptr};
    // Under the leak checker, the session bus library's own start-up allocation is not the probe's.
    const std::string suppressions = out + "/lsan.supp";
    if (FILE* f = fopen(suppressions.c_str(), "w")) {
        fputs("leak:libdbus-1.so\n", f);
        fclose(f);
    }
    const pid_t child = fork();
    if (child == 0) {
        setpgid(0, 0);
        unsetenv("QT_QPA_PLATFORM");
        setenv("LSAN_OPTIONS", ("suppressions=" + suppressions).c_str(), 1);
        execvp("xvfb-run", const_cast<char* const*>(argv.data()));
        _exit(127);
    }
    int status = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            kill(-child, SIGKILL);
            waitpid(child, nullptr, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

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
    const int code = RunProbe(tmp.path());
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
