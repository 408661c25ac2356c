// The main window: its skin and layout, menus, keys, the exit question, power
// and busy states, and the help key.
#include <gtest/gtest.h>

#include <filesystem>

#include "main_window_fixture.h"
#include "startup.h"
#include "ui/program_files.h"
#include "ui/registry_helpers.h"
#include "user/test_hooks.h"
#include "win32/windows.h"

namespace {

using advanced_test::MainWindowTest;
using testing_support::Grab;

enum { kCapture = 1000, kEdit = 1001, kBurn = 1002, kList = 1003, kProject = 1034 };
enum { kExit = 1035, kHelp = 1037, kMinimize = 1038, kAdd = 1090 };

// Reads the expected colour from the picture resource itself, so the tests hold no fixed colours.
// The bitmap belongs to the caller and is deleted after the pixel is read.
COLORREF JpegPixel(HINSTANCE module, UINT id, int x, int y) {
    HBITMAP picture = nullptr;
    EXPECT_TRUE(CPageContainerDialog::LoadJpegBitmap(module, id, &picture));
    COLORREF c = UserBitmapPixel(picture, x, y);
    DeleteObject(picture);
    return c;
}
// Like JpegPixel, but for a bitmap resource of the running program. The x counts across the whole
// strip, so callers add the cell number times the cell width.
COLORREF StripPixel(UINT id, int x, int y) {
    HBITMAP strip = LoadBitmap(GetModuleHandle(nullptr), MAKEINTRESOURCE(id));
    COLORREF c = UserBitmapPixel(strip, x, y);
    DeleteObject(strip);
    return c;
}

TEST_F(MainWindowTest, IsSkinnedRoundedAndLaidOut) {
    Open();
    HWND main = window->GetSafeHwnd();
    CRect frame;
    ::GetWindowRect(main, &frame);
    EXPECT_EQ(frame.Width(), 950);
    EXPECT_EQ(frame.Height(), 680);
    char title[200] = {};
    ::GetWindowText(main, title, sizeof title);
    EXPECT_STREQ(title, g_appTitle);

    // Positions are relative to the main window's client area. GetWindowRect gives screen
    // coordinates, so each rectangle is mapped as two points before it is compared.
    struct Place {
        int id, x, y, width, height;
    } places[] = {{kProject, 16, 27, 132, 28}, {kCapture, 162, 27, 189, 40}, {kEdit, 352, 27, 186, 40},
                  {kBurn, 539, 27, 187, 40},   {kHelp, 873, 13, 21, 21},     {kMinimize, 894, 13, 19, 21},
                  {kExit, 913, 13, 20, 21},    {kAdd, 787, 624, 40, 35},     {kList, 794, 86, 137, 537},
                  {1004, 3, 71, 781, 609}};
    for (const Place& p : places) {
        CRect r;
        ::GetWindowRect(Control(p.id), &r);
        ::MapWindowPoints(nullptr, main, reinterpret_cast<POINT*>(&r), 2);
        EXPECT_EQ(r.left, p.x) << p.id;
        EXPECT_EQ(r.top, p.y) << p.id;
        EXPECT_EQ(r.Width(), p.width) << p.id;
        EXPECT_EQ(r.Height(), p.height) << p.id;
    }
    // This control has its place checked above but has to stay hidden.
    EXPECT_FALSE(::IsWindowVisible(Control(1004)));

    Grab grab(main);
    ASSERT_TRUE(grab.Valid());
    // Outside the rounded top corners the grab is black; inside, the background picture.
    EXPECT_EQ(grab.At(0, 0), RGB(0, 0, 0));
    EXPECT_EQ(grab.At(949, 0), RGB(0, 0, 0));
    EXPECT_EQ(grab.At(400, 69), JpegPixel(GetModuleHandle(nullptr), 143, 400, 69));
    // The capture page fills the page area (from 3, 71) with its own picture.
    EXPECT_EQ(grab.At(703, 221), JpegPixel(GetModuleHandle(nullptr), 144, 700, 150));
    // Above the page area, which starts at y 71, the background picture shows again.
    EXPECT_EQ(grab.At(760, 12), JpegPixel(GetModuleHandle(nullptr), 143, 760, 12));
    // Page 0 is shown: its button wears the pressed cell (3), the others the normal one.
    EXPECT_EQ(window->CurrentPage(), 0);
    // Strip cells lie side by side, here 189 pixels wide, so cell 3 starts at x 567 and the sample
    // is at 575, 30. In the window the same spot is 170, 57, because the button sits at 162, 27.
    EXPECT_EQ(grab.At(162 + 8, 27 + 30), StripPixel(160, 3 * 189 + 8, 30));
    // This strip has cells 188 wide although the button is laid out 186 wide, so the cell width
    // must not be taken from the layout table.
    EXPECT_EQ(grab.At(352 + 8, 27 + 30), StripPixel(154, 0 * 188 + 8, 30));
    UserSaveGrabForPeople(main, "advanced_main.bmp");
}

TEST_F(MainWindowTest, EveryButtonShowsALegibleCaptionAndMinimiseItsSign) {
    Open();
    HWND main = window->GetSafeHwnd();
    Grab grab(main);
    ASSERT_TRUE(grab.Valid());
    for (int id : std::initializer_list<int>{kProject, kCapture, kEdit, kBurn, kHelp, kMinimize, kExit, kAdd, 1091,
                                             1092, 1093}) {
        // FromHandlePermanent finds only windows that already have a lasting C++ object and makes
        // no temporary one. A null result therefore means that no button object is attached, and
        // the check stops before it is used.
        auto* button = static_cast<CSkinButton*>(CWnd::FromHandlePermanent(Control(id)));
        ASSERT_NE(button, nullptr) << id;
        EXPECT_GE(button->GetDrawnCaptionHeight(), CSkinButton::kMinCaptionHeight) << id;
    }
    // The minimise button (19 x 21 at 894, 13) carries a light bar on its dark body.
    int light = 0;
    for (int y = 13; y < 13 + 21; ++y)
        for (int x = 894; x < 894 + 19; ++x) {
            const COLORREF c = grab.At(x, y);
            // The comparison adds 1 for a pixel whose three channels are all above 220, otherwise
            // 0. At least 14 of the 19 x 21 = 399 pixels must count as light.
            light += GetRValue(c) > 220 && GetGValue(c) > 220 && GetBValue(c) > 220;
        }
    EXPECT_GE(light, 14);
}

TEST_F(MainWindowTest, MenusHoldTheirItems) {
    // Set before the window opens, because this title is expected as the last item of the help
    // menu.
    g_launcherTitle = "Lumetra Launcher";
    Open();
    // Drops menus recorded earlier, so that index 0 is the project menu and index 1 the help menu,
    // in the order of the clicks.
    UserTakeShownMenus();
    Click(kProject);
    Click(kHelp);
    auto menus = UserTakeShownMenus();
    ASSERT_EQ(menus.size(), 2u);
    // The blank after "New Project" is part of the expected text, and "-" stands for a separator.
    EXPECT_EQ(menus[0], (std::vector<std::string>{"New Project ", "-", "Open Project", "Save Project"}));
    EXPECT_EQ(menus[1], (std::vector<std::string>{"&Help", "-", "Online support", "-", "Check your computer spec", "-",
                                                  "Lumetra Launcher"}));
}

// Enter and Escape reach a dialog as the IDOK and IDCANCEL commands, whose default handling ends
// it. The test sends those commands directly.
TEST_F(MainWindowTest, EnterAndEscapeNeverCloseIt) {
    Open();
    HWND main = window->GetSafeHwnd();
    ::SendMessage(main, WM_COMMAND, IDOK, 0);
    ::SendMessage(main, WM_COMMAND, IDCANCEL, 0);
    testing_support::Pump(20);
    EXPECT_TRUE(::IsWindowVisible(main));
}

TEST_F(MainWindowTest, ExitAsksToSaveAndKeepsTheWindowUnlessNo) {
    Open();
    HWND main = window->GetSafeHwnd();
    // These two globals serve as samples of the settings that must be found in the registry once
    // the window has closed.
    g_inputCable = 2;
    std::strcpy(g_wmvInfo.title, "Holiday");
    // Cancel, and Yes while no project can be written, keep the window.
    for (int answer : {IDCANCEL, IDYES}) {
        // Queued before the click, because the question is asked and answered while the click is
        // being handled.
        UserQueueMessageBoxAnswer(answer);
        Click(kExit);
        auto boxes = UserTakeShownMessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "Do you want to save the project before you exit?");
        EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_YESNOCANCEL | MB_ICONQUESTION));
        EXPECT_TRUE(::IsWindowVisible(main));
    }
    // The last attempt uses WM_CLOSE instead of the exit button, so both ways out are covered.
    UserQueueMessageBoxAnswer(IDNO);
    ::SendMessage(main, WM_CLOSE, 0, 0);
    testing_support::Pump(20);
    EXPECT_FALSE(::IsWindowVisible(main));
    // Starts at 0, so that a value never written cannot pass for the expected 2.
    DWORD cable = 0;
    ReadRegDword(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "InputCable", &cable, kNoDwordDefault);
    EXPECT_EQ(cable, 2u);
    char text[kRegStringBufferSize] = {};
    ReadRegString(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "WMV_Title", text, nullptr);
    EXPECT_STREQ(text, "Holiday");
}

TEST_F(MainWindowTest, ScreenSaverComesBackAsItWasFound) {
    // Both starting states are needed: with only one, code that always switched the saver on, or
    // always left it off, could pass.
    for (BOOL found : {TRUE, FALSE}) {
        SystemParametersInfo(SPI_SETSCREENSAVEACTIVE, found, nullptr, 0);
        Open();
        // 2 is neither TRUE nor FALSE, so a query that writes nothing fails the check instead of
        // passing by chance.
        BOOL active = 2;
        SystemParametersInfo(SPI_GETSCREENSAVEACTIVE, 0, &active, 0);
        EXPECT_FALSE(active);
        UserQueueMessageBoxAnswer(IDNO);
        Click(kExit);
        SystemParametersInfo(SPI_GETSCREENSAVEACTIVE, 0, &active, 0);
        EXPECT_EQ(active, found);
        EXPECT_EQ(SetThreadExecutionState(ES_CONTINUOUS), ES_CONTINUOUS);  // the display request is gone
        // Called by hand so that the next round can open a new window. The test framework calls it
        // once more after the body, so TearDown has to bear being repeated.
        TearDown();
    }
}

TEST_F(MainWindowTest, DeniesSuspendWhileItRuns) {
    Open();
    HWND main = window->GetSafeHwnd();
    EXPECT_EQ(::SendMessage(main, WM_POWERBROADCAST, PBT_APMQUERYSUSPEND, 0), BROADCAST_QUERY_DENY);
    EXPECT_EQ(::SendMessage(main, WM_POWERBROADCAST, PBT_APMSUSPEND, 0), BROADCAST_QUERY_DENY);
    // Power events other than the suspend ones must not get the deny answer.
    EXPECT_NE(::SendMessage(main, WM_POWERBROADCAST, 7 /* resume */, 0), BROADCAST_QUERY_DENY);
}

TEST_F(MainWindowTest, BusyLeavesOnlyMinimiseEnabled) {
    Open();
    window->OnEnableControls(FALSE);
    // Minimise, id 1038, is left out of this list on purpose and is checked on its own below.
    for (int id : {1034, 1000, 1001, 1002, 1037, 1035, 1003, 1092, 1093, 1090, 1091})
        EXPECT_FALSE(::IsWindowEnabled(Control(id))) << id;
    EXPECT_TRUE(::IsWindowEnabled(Control(kMinimize)));
    window->OnEnableControls(TRUE);
    EXPECT_TRUE(::IsWindowEnabled(Control(kExit)));
}

TEST_F(MainWindowTest, LanguageLibraryReplacesStringsAndBackground) {
    // The order matters: the path is where the libraries are looked for, and they must be loaded
    // before Open so that the window is built with their resources.
    g_appPath = (testing_support::BinDir() + "/../tests/modules/").c_str();
    LoadResourceLibraries();
    ASSERT_NE(g_languageLibrary, nullptr);
    Open();
    Grab grab(window->GetSafeHwnd());
    // The picture has the same id, 143, as the built-in background. Only the module it is read
    // from differs.
    EXPECT_EQ(grab.At(300, 69), JpegPixel(g_languageLibrary, 143, 300, 69));
    // Cancel keeps the window open. The test is after the wording of the question, which must be
    // the library's and not the built-in one.
    UserQueueMessageBoxAnswer(IDCANCEL);
    Click(kExit);
    auto boxes = UserTakeShownMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Save the project first?");
    // The window goes first and the libraries after it, so that no window is left relying on
    // resources of an unloaded module.
    TearDown();
    FreeResourceLibraries(&g_languageLibrary, &g_extraLibrary);
}

}  // namespace
