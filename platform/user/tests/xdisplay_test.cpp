// Windows on a real X display: where a message box or a dialog lies over its
// owner, a grab of the whole screen shows what it draws; a main window minimised
// by its own button leaves the screen only where a window manager takes it off.
#include "probe_support.h"
#include "ui_fixture.h"
#include "testing/temp_dir.h"
#include "testing/window_support.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

using namespace user_test;

namespace {

// A bitmap's pixels read once, for loops over many of them.
class Pixels {
public:
    explicit Pixels(HBITMAP bitmap) : pixels_(testing_support::BitmapPixels(bitmap, &width_, &height_)) {}
    COLORREF At(int x, int y) const {
        if (x < 0 || y < 0 || x >= width_ || y >= height_ || pixels_.empty()) return CLR_INVALID;
        const uint32_t p = pixels_[static_cast<size_t>(y) * width_ + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }

private:
    int width_ = 0, height_ = 0;
    std::vector<uint32_t> pixels_;
};

// The grab of the whole screen the probe kept as NAME-root.xwd, as a bitmap
// (also kept for people as xdisplay-KEEPAS-root.bmp when they ask for grabs).
HBITMAP RootGrab(const testing_support::TempDir& tmp, const std::string& name, const std::string& keepAs) {
    const std::string root = tmp.file(name + "-root.bmp");
    const std::string convert =
        "ffmpeg -loglevel error -y -i '" + tmp.file(name + "-root.xwd") + "' -pix_fmt bgr24 '" + root + "'";
    if (system(convert.c_str()) != 0) return nullptr;
    if (const char* keep = std::getenv("LUMETRA_GRAB_DIR"); keep && *keep)
        std::filesystem::copy_file(root, std::string(keep) + "/xdisplay-" + keepAs + "-root.bmp",
                                   std::filesystem::copy_options::overwrite_existing);
    return static_cast<HBITMAP>(LoadImage(nullptr, root.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
}

HBITMAP LoadBmp(const std::string& path) {
    return static_cast<HBITMAP>(LoadImage(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
}

bool Close(COLORREF a, COLORREF b) {
    auto near = [](int x, int y) { return std::abs(x - y) <= 24; };
    return near(GetRValue(a), GetRValue(b)) && near(GetGValue(a), GetGValue(b)) && near(GetBValue(a), GetBValue(b));
}

bool Dark(COLORREF c) { return GetRValue(c) + GetGValue(c) + GetBValue(c) < 240; }

TEST(OwnedWindowsOnAnXDisplay, AScreenGrabShowsWhatTheyDraw) {
    if (!Have("xvfb-run") || !Have("xwd")) GTEST_SKIP() << "no xvfb-run or xwd";
    testing_support::TempDir tmp;
    ASSERT_EQ(RunProbe("user_owned_windows", {tmp.path()}), 0);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    for (const std::string name : {"box", "dialog"}) {
        SCOPED_TRACE(name);
        HBITMAP screen = RootGrab(tmp, name, name), own = LoadBmp(tmp.file(name + ".bmp"));
        ASSERT_NE(screen, nullptr);
        ASSERT_NE(own, nullptr);
        RECT r{};
        std::string where = testing_support::TempDir::ReadFile(tmp.file(name + ".txt"));
        ASSERT_EQ(sscanf(where.c_str(), "%d %d %d %d", &r.left, &r.top, &r.right, &r.bottom), 4);
        // The keyboard goes to it, not to the owner, so that Enter and Escape answer it.
        const std::string focus = where.substr(where.find('\n') + 1);
        EXPECT_EQ(focus, name == "box" ? "Owned box\n" : "Owned dialog\n");
        ASSERT_GT(r.right - r.left, 100);
        ASSERT_GT(r.bottom - r.top, 50);

        int total = 0, same = 0, faces = 0, dark = 0, darkShown = 0;
        const Pixels ownPixels(own), screenPixels(screen);
        for (int y = 0; y < r.bottom - r.top; ++y) {
            for (int x = 0; x < r.right - r.left; ++x) {
                const COLORREF drawn = ownPixels.At(x, y);
                const COLORREF shown = screenPixels.At(r.left + x, r.top + y);
                ++total;
                same += Close(drawn, shown);
                faces += drawn == face;
                if (Dark(drawn)) {
                    ++dark;
                    darkShown += Close(drawn, shown);
                }
            }
        }
        // The window draws a face with text and buttons on it...
        EXPECT_GT(faces, total / 2);
        EXPECT_GT(dark, 100);
        // ...and the screen shows just that where it lies: not a black rectangle,
        // and every stroke of its text.
        EXPECT_GE(same, total * 98 / 100);
        EXPECT_GE(darkShown, dark * 98 / 100);
        DeleteObject(screen);
        DeleteObject(own);
    }
}

TEST(MinimisingOnAnXDisplay, TheWindowLeavesTheScreenOnlyWhereAWindowManagerTakesItOff) {
    if (!Have("xvfb-run") || !Have("xwd")) GTEST_SKIP() << "no xvfb-run or xwd";
    const COLORREF face = RGB(0, 128, 96), icon = RGB(255, 0, 255);
    struct Checkpoint {
        const char* name;
        bool minimised;  // off the screen and called minimised; else on screen, showing its face
    };
    const struct {
        const char* manager;
        std::vector<Checkpoint> checkpoints;
    } cases[] = {
        {"none", {{"soon", false}, {"pressed", false}}},  // nobody to minimise it: it stays, and says so
        {"ignore", {{"pressed", false}}},                 // the manager left it on screen
        {"iconify", {{"soon", true}, {"pressed", true}, {"restored", false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.manager);
        testing_support::TempDir tmp;
        ASSERT_EQ(RunProbe("user_minimize_probe", {tmp.path(), c.manager}), 0);
        for (const Checkpoint& point : c.checkpoints) {
            SCOPED_TRACE(point.name);
            int iconic = -1;
            RECT r{};
            const std::string seen = testing_support::TempDir::ReadFile(tmp.file(std::string(point.name) + ".txt"));
            ASSERT_EQ(sscanf(seen.c_str(), "%d %d %d %d %d", &iconic, &r.left, &r.top, &r.right, &r.bottom), 5);
            EXPECT_EQ(iconic, point.minimised ? 1 : 0);
            HBITMAP screen = RootGrab(tmp, point.name, std::string(c.manager) + "-" + point.name);
            ASSERT_NE(screen, nullptr);
            // Below the button row the window is all face; minimised, none of it is on screen.
            int total = 0, faces = 0, icons = 0;
            const Pixels screenPixels(screen);
            for (int y = r.top + 40; y < r.bottom; ++y) {
                for (int x = r.left; x < r.right; ++x) {
                    const COLORREF shown = screenPixels.At(x, y);
                    ++total;
                    faces += Close(shown, face);
                    icons += Close(shown, icon);
                }
            }
            EXPECT_EQ(icons, 0);
            if (point.minimised) EXPECT_EQ(faces, 0);
            else EXPECT_GE(faces, total * 98 / 100);
            DeleteObject(screen);
        }
    }
}

}  // namespace
