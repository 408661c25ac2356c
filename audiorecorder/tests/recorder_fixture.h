#pragma once
// Shared by the recorder's window and dialog tests: the program's settings pointed at a
// temporary folder, the built-in devices and mixers, and a pump for the thread's messages.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "dshow/devices.h"
#include "dshow/filters.h"
#include "recorder_app.h"
#include "testing/temp_dir.h"
#include "testing/window_support.h"
#include "user/test_hooks.h"
#include "winmm_test/mixers.h"

namespace recorder_test {

using testing_support::Pump;
using testing_support::PumpUntil;

// The settings InitInstance would make, with the output folder in `folder`.
inline void UseFolders(const testing_support::TempDir& folder) {
    RecorderGlobals& g = Recorder();
    g.caption = "kavrion  Lumetra 3.0 Audio Recorder";
    g.aboutText = g.caption;
    g.appFolder = (testing_support::BinDir() + "/").c_str();
    g.outputFolder = (folder.path() + "/").c_str();
}

class RecorderTest : public testing_support::TempDirTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(::CoInitialize(nullptr)));
        dshow::RegisterSystemFilters();
        dshow::RegisterCaptureDevices();
        winmm_test::Configure(true, {});
        UseFolders(tmp);
    }
    void TearDown() override {
        Pump();
        ::CoUninitialize();
    }
};

}  // namespace recorder_test
