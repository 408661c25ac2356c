// Every call the wizard makes on the capture engine and the sound-card manager, on the
// built-in test pattern and tone devices, in the order a wizard run makes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "capture/cpu_info.h"
#include "dshow/devices.h"
#include "testing/media_probe.h"
#include "testing/temp_dir.h"
#include "winmm_test/mixers.h"
#include "wizard/wizard_globals.h"
#include "wizard_fixture.h"

namespace {

// Runs the capture engine and the sound-card manager through one whole wizard session on built-in
// devices. The fixture prepares COM, the filters, the mixers and two windows; a single test then
// walks a table of named calls. The calls share the global engine and manager as well as local
// results, so their order matters: devices are listed before one is selected, and the graph is
// opened, routed, recorded from, stopped and closed. A new call belongs at the point where the
// state it needs exists.
const char* const kPattern = "Lumetra Test Pattern Capture";
const char* const kTone = "Lumetra Test Tone Audio";

// Whether this process still holds the file open.
bool HeldOpen(const std::string& path) {
    // Errors go into the codes instead of being thrown, so a descriptor that vanishes during the
    // walk is simply passed over.
    std::error_code ec;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        std::error_code linkError;
        // The link holds the full path of the open file, so the path given must be absolute and
        // spelled the same way.
        if (std::filesystem::read_symlink(fd.path(), linkError) == path) return true;
    }
    return false;
}

// The recording lines of the selected sound card: all of them, or the microphone lines.
std::vector<std::string> ListLines(bool microphones) {
    char names[kMixerTableEntries][kMixerNameChars] = {};
    char mics[kMixerTableEntries][kMixerNameChars] = {};
    char* slots[kMixerTableEntries];
    char* micSlots[kMixerTableEntries];
    // The manager takes an array of pointers, so each slot is aimed at its own row of the name
    // table.
    for (int i = 0; i < kMixerTableEntries; ++i) slots[i] = names[i], micSlots[i] = mics[i];
    int count = 0, micCount = 0;
    if (microphones) g_soundCardManager.ListInputLinesEx(&count, slots, &micCount, micSlots);
    else g_soundCardManager.ListInputLines(&count, slots);
    std::vector<std::string> listed;
    // Only the rows covered by the returned count are read.
    for (int i = 0; i < (microphones ? micCount : count); ++i) listed.emplace_back(microphones ? mics[i] : names[i]);
    return listed;
}

// Sets up afresh for each test, although the engine and the manager are globals that outlive it.
class CaptureServicesTest : public testing_support::TempDirTest {
protected:
    void SetUp() override {
        // COM comes first, because the registrations and the engine depend on it. The assertion
        // ends the set-up if it fails.
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        wizard_test::RegisterFilterModules();
        dshow::RegisterCaptureDevices();
        winmm_test::Configure(true, {});
        // Neither window has WS_VISIBLE, so nothing appears on the screen.
        videoWnd = CreateWindowEx(0, "STATIC", "video", WS_POPUP, 0, 0, 320, 240, nullptr, nullptr, nullptr, nullptr);
        notifyWnd = CreateWindowEx(0, "STATIC", "notify", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override {
        // Both are let go while the windows and COM still exist. This also cleans up when the test
        // has failed before its own Close.
        g_captureEngine.Close();
        g_soundCardManager.Release();
        DestroyWindow(videoWnd);
        DestroyWindow(notifyWnd);
        CoUninitialize();
    }
    HWND videoWnd = nullptr, notifyWnd = nullptr;
};

TEST_F(CaptureServicesTest, EveryCallTheWizardMakesAnswersAsItReliesOn) {
    CCaptureEngine& engine = g_captureEngine;
    // A stem without an extension; the recording steps add .mpg, .mpv and .mpa to it.
    const std::string stream = tmp.file("DVD_120000");
    // One solid block of ten names. The engine gets the address of its first character and the
    // number of rows.
    char slots[10][kDeviceNameChars] = {};
    MixerDeviceTable* table = nullptr;
    // Filled by the ListInputLines step and read by the later line steps, which is why the lambdas
    // capture by reference.
    std::vector<std::string> lines;
    MSG msg;
    // A text to print on failure, and the check itself, which runs only when the loop reaches it.
    struct Call {
        const char* what;
        std::function<bool()> holds;
    };
    const Call calls[] = {
        // Start-up and the device pages.
        {"Refresh finds the built-in sound cards", [] { return g_soundCardManager.Refresh() != FALSE; }},
        {"GetDeviceTable hands out the manager's table",
         [&] {
             g_soundCardManager.GetDeviceTable(&table);
             return table && table->count >= 1;
         }},
        {"GetDefaultAudioDeviceName names a device",
         [] {
             const char* name = g_soundCardManager.GetDefaultAudioDeviceName();
             return name && *name;
         }},
        {"the tone device records (Wave Input)",
         [] { return (g_soundCardManager.GetDeviceFlags(kTone) & kMixerHasWaveInput) != 0; }},
        {"CountDevices and GetDeviceName list the recorders",
         [] {
             // Index 0 must give a name and index 99 must give null, so reading past the end is
             // covered as well.
             return g_soundCardManager.CountDevices(kMixerHasWaveInput) >= 1 &&
                    g_soundCardManager.GetDeviceName(kMixerHasWaveInput, 0) != nullptr &&
                    g_soundCardManager.GetDeviceName(kMixerHasWaveInput, 99) == nullptr;
         }},
        {"SelectRecordingDevice opens the tone's mixer",
         [] { return g_soundCardManager.SelectRecordingDevice(0, kTone) != FALSE; }},
        {"ListInputLines lists the tone's recording lines",
         [&] {
             // Kept for the next steps: the microphone, monitor, source and mixer checks all use
             // this list.
             lines = ListLines(false);
             return !lines.empty();
         }},
        {"ListInputLinesEx lists the microphone lines apart",
         [&] {
             // The microphone lines must also be part of the full list, not a separate set of
             // names.
             const std::vector<std::string> mics = ListLines(true);
             return !mics.empty() && std::find(lines.begin(), lines.end(), mics.front()) != lines.end();
         }},
        {"MonitorOnly and SelectRecordingSource take a listed line",
         [&] {
             return g_soundCardManager.MonitorOnly(lines.front().c_str()) &&
                    g_soundCardManager.SelectRecordingSource(lines.front().c_str());
         }},
        {"GetMixerNameOfLine names the line's mixer",
         [&] {
             char mixer[kMixerNameChars] = {};
             // The name must be filled in too; a true result with an empty buffer does not pass.
             return g_soundCardManager.GetMixerNameOfLine(lines.front().c_str(), mixer) && *mixer;
         }},
        {"ListAudioDevices lists the tone",
         [&] {
             const int n = engine.ListAudioDevices(&slots[0][0], 10);
             // Stops at the returned count, as rows beyond it may hold names from an earlier call.
             for (int i = 0; i < n; ++i)
                 if (std::string(slots[i]) == kTone) return true;
             return false;
         }},
        {"GetCpuClass rates the processor", [] { return GetCpuClass() >= 0 && GetCpuClass() <= 2; }},
        {"ListVideoDevices lists the test pattern",
         [&] {
             const int n = engine.ListVideoDevices(&slots[0][0], 10);
             for (int i = 0; i < n; ++i)
                 if (std::string(slots[i]) == kPattern) return true;
             return false;
         }},
        {"a list call takes no more than its slots",
         [&] {
             // The array has room for ten, but the limit passed is 1, so exactly one name must be
             // reported.
             return engine.ListVideoDevices(&slots[0][0], 1) == 1 && engine.ListAudioDevices(&slots[0][0], 1) == 1;
         }},
        {"CountAnalogInputDevices counts the pattern and leaves no graph",
         [&] { return engine.CountAnalogInputDevices() >= 1 && !engine.m_graphBuilt; }},
        // The test pages and the record page.
        {"Open builds the graph (no logo chain, down-sampling allowed)",
         [&] {
             // The graph stays open from here until the Close step, and all the calls in between
             // work on it.
             return engine.Open(videoWnd, notifyWnd, kPattern, kTone, AnalogVideo_NTSC_M, FALSE, TRUE) &&
                    engine.m_graphBuilt;
         }},
        {"SetCaptureSize takes 720 by 480",
         [&] {
             // Passed by address, so they have to be variables and not constants.
             int w = 720, h = 480;
             return engine.SetCaptureSize(&w, &h, FALSE) != FALSE;
         }},
        {"HasCrossbar", [&] { return engine.HasCrossbar() != FALSE; }},
        {"RouteInputType composite", [&] { return engine.RouteInputType(2) && engine.GetRoutedInputType() == 2; }},
        {"RouteInputType S-Video (no tape plays there)",
         [&] { return engine.RouteInputType(3) && engine.GetRoutedInputType() == 3 && !engine.IsSignalLocked(); }},
        {"RouteInputType composite again, with a signal",
         [&] { return engine.RouteInputType(2) && engine.IsSignalLocked(); }},
        {"UsesDeviceAudio: the pattern carries its own sound", [&] { return engine.UsesDeviceAudio() != FALSE; }},
        {"StartPreview", [&] { return engine.StartPreview() != FALSE; }},
        {"SetVideoWindow hands the preview to the page's window",
         [&] { return SUCCEEDED(engine.SetVideoWindow(videoWnd)); }},
        {"StartDvdMpeg records the two streams",
         [&] {
             // One .mpg name is given, but the recording is expected in two files with the same
             // stem, .mpv and .mpa.
             if (!engine.StartDvdMpeg(0, 0, 0, 8000000, 4000, (stream + ".mpg").c_str(), 0, 1)) return false;
             return engine.m_capturing && testing_support::FileSize(stream + ".mpv") >= 0 &&
                    testing_support::FileSize(stream + ".mpa") >= 0;
         }},
        {"StopMpeg returns once both streams are closed",
         [&] {
             // Gives the recording a second and a half to put data into both files before it is
             // stopped.
             Sleep(1500);
             if (!engine.StopMpeg() || engine.m_capturing) return false;
             const long long video = testing_support::FileSize(stream + ".mpv");
             const long long audio = testing_support::FileSize(stream + ".mpa");
             // Once StopMpeg has returned, neither file may still be open in this process, and
             // both must hold data.
             if (HeldOpen(stream + ".mpv") || HeldOpen(stream + ".mpa") || video <= 0 || audio <= 0) return false;
             // Sizes that are unchanged 300 ms later show that nothing is still writing in the
             // background.
             Sleep(300);
             return testing_support::FileSize(stream + ".mpv") == video &&
                    testing_support::FileSize(stream + ".mpa") == audio;
         }},
        {"the completion message reaches the notify window",
         [&] {
             // No message loop runs here, so the message is taken from the queue directly. The
             // filter admits this one message only.
             return ::PeekMessage(&msg, notifyWnd, WM_CAPTURE_MPEG_DONE, WM_CAPTURE_MPEG_DONE, PM_REMOVE) &&
                    msg.wParam == kCaptureDoneWParam;
         }},
        {"StopGraph freezes the preview", [&] { return engine.StopGraph() != FALSE; }},
        {"Stop keeps its logo-chain flag (none here)",
         [&] {
             // Stop ends the capture but must leave the graph built; taking it down is left to
             // Close.
             engine.Stop(TRUE);
             return engine.m_graphBuilt && !engine.m_capturing;
         }},
        {"Close lets the graph go", [&] {
             engine.Close();
             return !engine.m_graphBuilt;
         }}};
    // EXPECT lets the remaining calls run after a failure. As later calls build on earlier ones,
    // look at the first failure before the others.
    for (const Call& c : calls) EXPECT_TRUE(c.holds()) << c.what;
}

}  // namespace
