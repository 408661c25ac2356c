#pragma once
// Shared by the tests that run the wizard's pages on the built-in devices and simulated
// drives: the state a run starts from and what it leaves behind.
#include <fstream>
#include <string>

#include "dshow/devices.h"
#include "job_test/disc_road.h"
#include "scsi/devices.h"
#include "winmm_test/mixers.h"
#include "wizard/wizard_globals.h"
#include "wizard_fixture.h"

namespace wizard_test {

// An empty suite key, the built-in capture devices and sound cards, simulated drives only,
// message boxes answered, the settings block cleared and the wizard's folders and title.
inline void StartWizardRun(const std::string& tempFolder) {
    ClearSuiteRegistry();
    RegisterFilterModules();
    dshow::RegisterCaptureDevices();
    winmm_test::Configure(true, {});
    UserSetMessageBoxAutoAnswer(TRUE);
    UserTakeShownMessageBoxes();
    job_test::UseSimulatedDrivesOnly();
    ResetWizardSettings();
    g_appTitle = "Lumetra Wizard";
    g_appPath = (testing_support::BinDir() + "/").c_str();
    g_tempFolder = tempFolder.c_str();
}

inline void EndWizardRun() {
    g_captureEngine.Close();
    g_soundCardManager.Release();
    g_burner.Uninitialize();
    job_test::RestoreBurnerDefaults();
    ClearSuiteRegistry();
}

// What a medium's image holds from sector 16 on: a volume the drive reads back.
enum class Content { Nothing, Iso, UdfOnly };

inline void WriteDescriptors(const std::string& image, Content content) {
    if (content == Content::Nothing) return;
    std::fstream file(image, std::ios::in | std::ios::out | std::ios::binary);
    if (!file) file.open(image, std::ios::out | std::ios::binary);
    auto put = [&](int sector, BYTE type, const char* id, DWORD volumeBlocks) {
        std::string block(2048, '\0');
        block[0] = static_cast<char>(type);
        block.replace(1, 5, id);
        block[6] = 1;
        for (int i = 0; i < 4; ++i) block[80 + i] = static_cast<char>((volumeBlocks >> (8 * i)) & 0xFF);
        file.seekp(static_cast<std::streamoff>(sector) * 2048);
        file.write(block.data(), 2048);
    };
    if (content == Content::Iso) {
        put(16, 1, "CD001", 2000);
        put(17, 255, "CD001", 0);
    } else {
        put(16, 0, "BEA01", 0);
        put(17, 0, "NSR02", 0);
        put(18, 0, "TEA01", 0);
    }
}

}  // namespace wizard_test
