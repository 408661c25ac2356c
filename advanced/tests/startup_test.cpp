// Start-up: the suite's titles and the single-instance check, the installation
// and output folders, the language library and the screen warning.
#include <gtest/gtest.h>

#include <filesystem>

#include "app_globals.h"
#include "capture_settings.h"
#include "startup.h"
#include "testing/temp_dir.h"
#include "testing/window_support.h"
#include "ui/registry_helpers.h"
#include "user/test_hooks.h"
#include "win32/windows.h"

namespace {

using testing_support::TempDir;

// Runs the start-up functions against prepared registry values, windows and screen sizes, then
// compares the globals they fill with what they leave in the registry. Read returns "<missing>"
// for an absent value, which is how the tests tell a default that was written back from one that
// was only used. Registry, globals and screen size are shared by the whole test program, so a test
// has to set or remove what it depends on before calling the function under test.
std::string Read(HKEY hive, const char* name) {
    char value[kRegStringBufferSize] = {};
    return ReadRegString(hive, SUITE_REGISTRY_KEY, name, value, nullptr) ? value : "<missing>";
}

TEST(SuiteTitles, RegistryTitlesReplaceTheProgramsOwn) {
    WriteRegString(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "WizardName", "Lumetra Wizard");
    WriteRegString(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "AdvancedName", "Lumetra Advanced");
    // Besides returning the titles, the call sets g_appTitle to the advanced title and
    // g_launcherTitle to the launcher's.
    SuiteTitles titles = ReadSuiteTitles();
    EXPECT_EQ(titles.wizard, "Lumetra Wizard");
    EXPECT_EQ(titles.advanced, "Lumetra Advanced");
    EXPECT_EQ(g_appTitle, "Lumetra Advanced");
    // Missing values keep string 4 and are not written back.
    EXPECT_EQ(titles.launcher, "kavrion Lumetra 3.0 Advanced Mode");
    EXPECT_EQ(g_launcherTitle, titles.launcher);
    EXPECT_EQ(Read(HKEY_LOCAL_MACHINE, "LanuchName"), "<missing>");
}

// The windows are added one after another and stay open, so each expectation also shows that the
// earlier ones do not change the answer.
TEST(SuiteTitles, OnlyADialogOfACaptureProgramBlocksTheStart) {
    SuiteTitles titles{"Launcher", "Wizard", "Recorder", "Advanced"};
    EXPECT_EQ(FindRunningCaptureProgram(titles), nullptr);

    // A window titled like the wizard that is no dialog does not count.
    HWND plain =
        CreateWindowEx(0, "Static", "Wizard", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(FindRunningCaptureProgram(titles), nullptr);
    // Nor does the launcher's dialog.
    DLGLAYOUT layout{};
    // One layout serves all three dialogs and only its caption changes, so the title alone decides
    // which of them counts.
    layout.style = WS_POPUP | WS_VISIBLE;
    layout.cx = layout.cy = 40;
    layout.caption = "Launcher";
    HWND launcher = CreateDialogIndirect(GetModuleHandle(nullptr), &layout, nullptr, nullptr);
    EXPECT_EQ(FindRunningCaptureProgram(titles), nullptr);
    layout.caption = "Wizard";
    HWND wizard = CreateDialogIndirect(GetModuleHandle(nullptr), &layout, nullptr, nullptr);
    EXPECT_EQ(FindRunningCaptureProgram(titles), wizard);
    layout.caption = "Recorder";
    HWND recorder = CreateDialogIndirect(GetModuleHandle(nullptr), &layout, nullptr, nullptr);
    EXPECT_EQ(FindRunningCaptureProgram(titles), recorder);  // the recorder is looked for first
    // Left open, these dialogs would be found by any later search for a running program.
    for (HWND w : {plain, launcher, wizard, recorder}) DestroyWindow(w);
}

class Folders : public testing_support::TempDirTest {
protected:
    // The variable has to be set: getenv gives null for a missing one, and no string can be made
    // from that.
    std::string Documents() { return std::getenv("XDG_DOCUMENTS_DIR"); }
};

TEST_F(Folders, AppPathDefaultsToTheInstallationFolderAndEndsInASlash) {
    // This first call relies on no AppPath being stored yet; a stored one would be taken in place
    // of the default.
    InitFolders();
    EXPECT_EQ(std::string(g_appPath), win32::InstallationFolder());
    EXPECT_EQ(Read(HKEY_LOCAL_MACHINE, "AppPath"), win32::InstallationFolder());  // written back

    WriteRegString(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "AppPath", "/opt/lumetra");
    InitFolders();
    EXPECT_EQ(std::string(g_appPath), "/opt/lumetra/");
}

TEST_F(Folders, OutputFolderIsTheStoredOneOnlyWhenItExistsAndFits) {
    const std::string fallback = Documents() + "/Lumetra/";
    // Removed first, so that the last check of the test proves InitFolders creates it.
    std::filesystem::remove_all(fallback);
    // Grows by 17 characters a round to at least 300. The folder is then really created, so its
    // length is the only reason left to turn it down.
    std::string deep = tmp.path();
    while (deep.size() < 300) deep += "/0123456789abcdef";
    std::filesystem::create_directories(deep);
    struct Case {
        const char* what;
        std::string stored;  // "" leaves the value missing
        std::string expected;
        // The fallback is stored only where no value was there. A stored folder that is gone or
        // too long stays in the registry although it is not used, and a missing slash is added to
        // the global alone.
        std::string left;  // the registry value afterwards
    } cases[] = {
        {"missing", "", fallback, fallback},
        {"exists", tmp.path() + "/", tmp.path() + "/", tmp.path() + "/"},
        {"without its slash", tmp.path(), tmp.path() + "/", tmp.path()},
        {"gone", tmp.path() + "/gone/", fallback, tmp.path() + "/gone/"},
        {"too long", deep + "/", fallback, deep + "/"},
    };
    for (const Case& c : cases) {
        HKEY key;
        // Each case starts without the value; otherwise the fallback written back by the first
        // case, or the folder of the previous one, would be read again.
        if (RegOpenKeyEx(HKEY_CURRENT_USER, SUITE_REGISTRY_KEY, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
            RegDeleteValue(key, "OutFolder");
            RegCloseKey(key);
        }
        if (!c.stored.empty()) WriteRegString(HKEY_CURRENT_USER, SUITE_REGISTRY_KEY, "OutFolder", c.stored.c_str());
        InitFolders();
        EXPECT_EQ(std::string(g_outputFolder), c.expected) << c.what;
        EXPECT_EQ(Read(HKEY_CURRENT_USER, "OutFolder"), c.left) << c.what;
    }
    EXPECT_TRUE(std::filesystem::is_directory(fallback));  // made when it was needed
}

TEST(ScreenCheck, WarnsBelow1024By768Only) {
    g_appTitle = "Lumetra";
    struct Case {
        int width, height;
        size_t boxes;
    } cases[] = {{800, 600, 1}, {1024, 768, 0}, {1280, 700, 1}, {1920, 1080, 0}};
    for (const Case& c : cases) {
        // Taking the list also empties it, so the count below covers this call alone.
        UserTakeShownMessageBoxes();
        UserSetScreenSize(c.width, c.height);
        CheckScreenSize();
        auto boxes = UserTakeShownMessageBoxes();
        // Has to stop the test on a mismatch, because boxes[0] is read next.
        ASSERT_EQ(boxes.size(), c.boxes) << c.width << "x" << c.height;
        if (c.boxes) {
            EXPECT_NE(boxes[0].text.find("1024 X 768"), std::string::npos);
            EXPECT_EQ(boxes[0].caption, "Lumetra");
            EXPECT_EQ(boxes[0].owner, nullptr);
            EXPECT_TRUE(boxes[0].type & MB_ICONWARNING);
        }
    }
    UserSetScreenSize(0, 0);
}

TEST(CaptureSettings, StartAsZeroBytes) {
    // Values other than zero go in first, or the checks below would pass without any clearing.
    g_outputType = 3;
    g_burnTempFolder[0] = 'x';
    std::strcpy(g_wmvInfo.title, "t");
    ClearCaptureSettings();
    EXPECT_EQ(g_outputType, 0);
    EXPECT_EQ(g_burnTempFolder[0], '\0');
    EXPECT_EQ(g_wmvInfo.title[0], '\0');
    // The names are the block's values.
    g_quality = 2;
    EXPECT_EQ(CaptureSettings.quality, 2);
}

}  // namespace
