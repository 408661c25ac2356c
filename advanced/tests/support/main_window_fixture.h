#pragma once
// The main window of the advanced mode, made in the test program (whose
// resources are the program's own), with the installation folder the build's,
// the output folder a fresh one, and the real stand-in components registered.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_globals.h"
#include "capture_settings.h"
#include "main_dialog.h"
#include "testing/temp_dir.h"
#include "testing/window_support.h"

namespace advanced_test {

// The names of the sound card manager's mixer devices that have a wave input, in table order:
// what the capture settings offer as sound sources before Vista.
std::vector<std::string> MixerWaveInputNames();

class MainWindowTest : public testing_support::TempDirTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the window (`made`, else a plain main window) modeless and runs its start-up timer.
    void Open(CMainDialog* made = nullptr);
    static int Answer(IPackComponent* component, const std::string& command) {
        return component->SendCommand("", command.c_str());
    }
    HWND Control(int id) const { return ::GetDlgItem(window->GetSafeHwnd(), id); }
    void Click(int id) {
        ::SendMessage(window->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                      reinterpret_cast<LPARAM>(Control(id)));
    }

    CMainDialog* window = nullptr;
};

}  // namespace advanced_test
