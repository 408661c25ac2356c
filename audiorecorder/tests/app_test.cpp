// The recorder's start-up: one suite program at a time, the folders it settles on, and
// the folder check of its folder chooser.
#include <gtest/gtest.h>

#include <filesystem>

#include "recorder_app.h"
#include "recorder_fixture.h"
#include "ui/registry_helpers.h"

namespace {

using recorder_test::Pump;

constexpr const char* kCaption = "kavrion  Lumetra 3.0 Audio Recorder";

class StartUpTest : public recorder_test::RecorderTest {
protected:
    // A dialog-class window with this title, as another suite program shows.
    HWND ShowProgram(const char* title) {
        HWND w = ::CreateWindowEx(0, "#32770", title, WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr,
                                  nullptr);
        Pump();
        return w;
    }
    std::string Documents() { return std::getenv("XDG_DOCUMENTS_DIR"); }
};

TEST_F(StartUpTest, AnotherSuiteProgramKeepsTheRecorderFromStarting) {
    WriteRegString(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "WizardName", "The Wizard");
    WriteRegString(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "AdvancedName", "The Advanced Mode");
    struct Case {
        const char* running;  // nullptr: nothing runs
        BOOL refused;
    } cases[] = {
        {nullptr, FALSE},
        {kCaption, TRUE},  // the recorder itself, by the title it has without "AudioRecorderName"
        {"The Wizard", TRUE},
        {"The Advanced Mode", TRUE},
        {"Some Other Program", FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.running ? c.running : "nothing");
        HWND other = c.running ? ShowProgram(c.running) : nullptr;
        EXPECT_EQ(CAudioRecorderApp::LoadSettings(), !c.refused);
        if (other) ::DestroyWindow(other);
        Pump();
    }
    EXPECT_EQ(Recorder().caption, kCaption);
    // A registered title is the recorder's caption.
    WriteRegString(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "AudioRecorderName", "My Recorder");
    EXPECT_TRUE(CAudioRecorderApp::LoadSettings());
    EXPECT_EQ(Recorder().caption, "My Recorder");
    EXPECT_EQ(Recorder().aboutText, "My Recorder");
    WriteRegString(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "LanuchName", "The Suite");
    EXPECT_TRUE(CAudioRecorderApp::LoadSettings());
    EXPECT_EQ(Recorder().aboutText, "The Suite");
}

TEST_F(StartUpTest, FoldersFallBackToTheProgramsAndTheDocumentsFolders) {
    // No "AppPath": the program's own folder, whatever the current directory, written back.
    ASSERT_TRUE(CAudioRecorderApp::LoadSettings());
    const std::string bin = testing_support::BinDir() + "/";
    EXPECT_EQ(std::string(Recorder().appFolder), bin);
    char stored[1024] = {};
    ASSERT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "AppPath", stored, nullptr));
    EXPECT_EQ(std::string(stored) + (std::string(stored).back() == '/' ? "" : "/"), bin);
    // No "AudioOutFolder": the documents folder's Lumetra, made.
    const std::string byDefault = Documents() + "/Lumetra/";
    EXPECT_EQ(std::string(Recorder().outputFolder), byDefault);
    EXPECT_TRUE(std::filesystem::is_directory(byDefault));

    // A registered folder that exists is taken; one that was deleted falls back.
    const std::string chosen = tmp.file("chosen");
    std::filesystem::create_directory(chosen);
    WriteRegString(HKEY_CURRENT_USER, SUITE_REGISTRY_KEY, "AudioOutFolder", chosen.c_str());
    ASSERT_TRUE(CAudioRecorderApp::LoadSettings());
    EXPECT_EQ(std::string(Recorder().outputFolder), chosen + "/");
    std::filesystem::remove(chosen);
    std::filesystem::remove_all(byDefault);
    ASSERT_TRUE(CAudioRecorderApp::LoadSettings());
    EXPECT_EQ(std::string(Recorder().outputFolder), byDefault);
    EXPECT_TRUE(std::filesystem::is_directory(byDefault));
    std::filesystem::remove_all(byDefault);
}

TEST_F(StartUpTest, TheFolderCheckAsksBeforeMakingAFolder) {
    Recorder().caption = kCaption;
    const std::string missing = tmp.file("new/deeper");
    struct Case {
        const char* what;
        std::string path;
        int answer;  // to the question, 0 when none is asked
        int result;
        const char* box;  // the start of the last box's text
    } cases[] = {
        {"an existing folder", tmp.path(), 0, 0, nullptr},
        {"declined", missing, IDNO, -1, nullptr},
        {"made", missing, IDYES, 0, nullptr},
        {"a name with a bad character", tmp.path() + "/a*b", 0, 1, "Folder cannot be created with that that name."},
        {"not absolute", "relative/folder", 0, 1, nullptr},
        {"under a file", tmp.file("file.txt/sub"), IDYES, 2, "The folder:"},
    };
    testing_support::TempDir::WriteFile(tmp.file("file.txt"), "x");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UserTakeShownMessageBoxes();
        if (c.answer) UserQueueMessageBoxAnswer(c.answer);
        EXPECT_EQ(CRecorderFolderBrowser::ValidateOrCreateFolder(c.path.c_str()), c.result);
        const auto boxes = UserTakeShownMessageBoxes();
        if (c.answer) {
            ASSERT_FALSE(boxes.empty());
            EXPECT_EQ(boxes[0].text, c.path + "\n\ndoes not exist. Do you want to create one?");
            EXPECT_EQ(boxes[0].caption, kCaption);
        }
        if (c.box) {
            ASSERT_FALSE(boxes.empty());
            EXPECT_NE(boxes.back().text.find(c.box), std::string::npos) << boxes.back().text;
        }
    }
    EXPECT_TRUE(std::filesystem::is_directory(missing));
}

}  // namespace
