// The open dialog on a real X display (a virtual one of its own, with no window
// manager), as a person meets it: the filters it offers, the files it lists, and a
// grab of the screen showing it drawn. A program of its own, so that the window
// layer starts on that display rather than offscreen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "testing/temp_dir.h"
#include "testing/virtual_display.h"
#include "user/test_hooks.h"
#include "user/user.h"

namespace {

using testing_support::TempDir;

// A 24-bit bottom-up .bmp as ffmpeg writes it: the share of pixels in the middle
// `box` of the screen that differ from the root window's black.
double DrawnShareOfMiddle(const std::string& path, int box) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 54) return 0;
    auto at = [&](size_t offset) {
        uint32_t v;
        std::memcpy(&v, bytes.data() + offset, 4);
        return v;
    };
    const uint32_t start = at(10), width = at(18), height = at(22);
    const size_t stride = (width * 3 + 3) & ~3u;
    if (bytes.size() < start + stride * height) return 0;
    int drawn = 0, total = 0;
    for (uint32_t y = height / 2 - box / 2; y < height / 2 + box / 2; ++y)
        for (uint32_t x = width / 2 - box / 2; x < width / 2 + box / 2; ++x, ++total) {
            const char* p = bytes.data() + start + y * stride + x * 3;
            drawn += (p[0] | p[1] | p[2]) != 0;
        }
    return total ? static_cast<double>(drawn) / total : 0;
}

class FileDialogOnScreen : public testing_support::TempDirTest {
protected:
    void SetUp() override {
        if (!testing_support::VirtualDisplay::Available()) GTEST_SKIP() << "no Xvfb";
        screen = std::make_unique<testing_support::VirtualDisplay>("1280x1024x24");
        display = screen->name();
        ASSERT_FALSE(display.empty());
        // Before the window layer starts: it takes the display it finds then.
        setenv("DISPLAY", display.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    }
    std::unique_ptr<testing_support::VirtualDisplay> screen;
    std::string display;
};

TEST_F(FileDialogOnScreen, ShowsEveryFilterTheFilesOfTheFirstAndTakesTheKeys) {
    for (const char* name : {"clip.mpg", "film.avi", "notes.txt"}) TempDir::WriteFile(tmp.file(name), "x");
    static const char filter[] =
        "MPEG file(*.mpeg,*.mpg)\0*.mpeg;*.mpg\0AVI file(*.avi)\0*.avi\0WMV file(*.wmv)\0*.wmv\0"
        "all files(*.*)\0*.*\0";
    char names[1024] = {};
    OPENFILENAME ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFilter = filter;
    ofn.lpstrFile = names;
    ofn.nMaxFile = sizeof names;
    ofn.lpstrInitialDir = tmp.path().c_str();
    ofn.Flags = OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_EXPLORER;

    UserFileDialogView view{};
    double drawn = 0;
    const std::string grab = tmp.file("screen.bmp");
    UserQueueFileDialogInspect([&](const UserFileDialogView& v) {
        view = v;
        UserProcessPending();
        const std::string command = "ffmpeg -loglevel error -y -f x11grab -video_size 1280x1024 -i " + display +
                                    " -frames:v 1 -pix_fmt bgr24 '" + grab + "'";
        if (std::system(command.c_str()) == 0) drawn = DrawnShareOfMiddle(grab, 200);
        if (const char* dir = std::getenv("LUMETRA_GRAB_DIR"); dir && *dir)
            std::system(("cp '" + grab + "' '" + dir + "/file_dialog_on_screen.bmp'").c_str());
    });
    UserQueueFileDialogType("clip.mpg");
    UserQueueFileDialogAccept();
    ASSERT_TRUE(GetOpenFileName(&ofn));
    EXPECT_EQ(std::string(names), tmp.file("clip.mpg"));
    EXPECT_EQ(view.filters, (std::vector<std::string>{"MPEG file(*.mpeg,*.mpg)", "AVI file(*.avi)", "WMV file(*.wmv)",
                                                      "all files(*.*)"}));
    EXPECT_EQ(view.folder, tmp.path());
    EXPECT_EQ(view.listed, std::vector<std::string>{"clip.mpg"});
    EXPECT_GT(drawn, 0.9) << "the dialog is drawn in the middle of the screen";
    EXPECT_TRUE(view.typing) << "keys typed go to the name box, with no window manager to give the dialog the focus";
}

}  // namespace
