// The main-window fixture of the advanced mode's tests.
#include "main_window_fixture.h"

#include "capture/sound_card_manager.h"
#include "startup.h"
#include "user/test_hooks.h"
#include "win32/windows.h"

namespace advanced_test {

// Prepares the program state that a main window needs in a test, creates the window and takes it
// down again. SetUp has to run before Open, since it fills the titles and folders and registers
// the components; TearDown then destroys whatever window is left. The mixer names are picked from
// the sound card manager's own table by flag, and no table gives an empty list.
std::vector<std::string> MixerWaveInputNames() {
    std::vector<std::string> names;
    MixerDeviceTable* table = nullptr;
    g_soundCardManager.GetDeviceTable(&table);
    if (!table) return names;
    for (int i = 0; i < table->count; ++i)
        if (table->entries[i].flags & kMixerHasWaveInput) names.push_back(table->entries[i].name);
    return names;
}

void MainWindowTest::SetUp() {
    CoInitialize(nullptr);
    ClearCaptureSettings();
    ReadSuiteTitles();
    g_appPath = (testing_support::BinDir() + "/").c_str();
    std::strncpy(g_outputFolder, (tmp.path() + "/").c_str(), sizeof g_outputFolder - 1);
    // Lets message boxes be answered without a user, who would otherwise be waited for.
    UserSetMessageBoxAutoAnswer(TRUE);
    UserTakeShownMessageBoxes();
    for (const char* module : {"Splicebox.so", "Flarebox.so", "KvSkinCom.so"})
        ASSERT_TRUE(testing_support::RegisterModule(module));
}

void MainWindowTest::TearDown() {
    if (window) {
        // A test may have closed the window itself; the handle is then gone, but the object still
        // has to be deleted.
        if (window->GetSafeHwnd()) window->DestroyWindow();
        delete window;
        window = nullptr;
    }
    testing_support::Pump(10);
}

void MainWindowTest::Open(CMainDialog* made) {
    // The fixture takes over `made` and deletes it in TearDown, so it must come from new.
    window = made ? made : new CMainDialog;
    window->SetPlaceholderId(CMainDialog::kPlaceholder);
    ASSERT_TRUE(window->Create(CMainDialog::IDD));
    window->ShowWindow(SW_SHOW);
    // The start-up timer (100 ms) shows the saved page.
    testing_support::Pump(250);
}

}  // namespace advanced_test
