#pragma once
// What the recording tests share: an engine opened on the built-in devices with the
// filter modules registered, a window that receives its completion messages, and
// ffprobe's view of the files it writes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>
#include "capture/capture_engine.h"
#include "dshow/devices.h"
#include "dshow/filters.h"
#include "testing/media_probe.h"
#include "testing/temp_dir.h"
#include "user/user.h"

namespace capture_test {

using testing_support::CommandOutput;
using testing_support::DvdauthorComplaints;
using testing_support::FileSize;
using testing_support::FirstStampStepBack;
using testing_support::Probe;

inline double Number(const std::map<std::string, std::string>& facts, const std::string& key) {
    auto it = facts.find(key);
    return it == facts.end() || it->second.empty() || it->second == "N/A" ? -1 : std::atof(it->second.c_str());
}

inline CString Ansi(const char16_t* wide) { return CString(wide); }

struct Completion {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// An engine on the built-in devices, with the modules its chains create registered in
// the test's own registry.
class EngineFixture : public testing_support::TempDirTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        dshow::RegisterSystemFilters();
        dshow::RegisterCaptureDevices();
        for (const char* module : {"KVColorSpaceConverter.so", "KVVideoDownSampler.so", "kvmpeg2enc.so"})
            ASSERT_TRUE(testing_support::RegisterModule(module)) << module;
        window = CreateWindowEx(0, "STATIC", "video", WS_POPUP, 0, 0, 320, 240, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        engine.reset();
        if (window) DestroyWindow(window);
        CoUninitialize();
    }

    // Opens on the named devices, sets the capture size and starts the preview.
    void OpenAndPreview(const char16_t* video, CString audio, int width, int height, BOOL pal = FALSE) {
        engine = std::make_unique<CCaptureEngine>();
        ASSERT_TRUE(engine->Open(window, window, Ansi(video), audio, pal ? AnalogVideo_PAL_B : AnalogVideo_NTSC_M,
                                 FALSE, TRUE));
        int w = width, h = height;
        ASSERT_TRUE(engine->SetCaptureSize(&w, &h, TRUE));
        ASSERT_TRUE(engine->StartPreview());
    }

    // The completion messages posted to the window since the last call.
    std::vector<Completion> TakeCompletions() {
        std::vector<Completion> out;
        MSG msg;
        while (PeekMessage(&msg, window, WM_CAPTURE_MPEG_DONE, WM_CAPTURE_WMV_DONE, PM_REMOVE))
            out.push_back({msg.message, msg.wParam, msg.lParam});
        return out;
    }
    // The one completion message posted since the last call, checked to be `message` with
    // wParam 16: its lParam (the MPEG file count), or -1 when not exactly one was posted.
    LPARAM CompletionPosted(UINT message) {
        std::vector<Completion> done = TakeCompletions();
        EXPECT_EQ(done.size(), 1u);
        if (done.size() != 1) return -1;
        EXPECT_EQ(done[0].message, message);
        EXPECT_EQ(done[0].wParam, 16u);
        return done[0].lParam;
    }

    HWND window = nullptr;
    std::unique_ptr<CCaptureEngine> engine;
};

}  // namespace capture_test
