#pragma once
// A fixture for the engine's graph tests: COM, the filter modules the chains create,
// a video window, and helpers to read what the renderers received.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include "capture/capture_engine.h"
#include "dshow_test/test_filters.h"

namespace capture_test {

inline const char* const kPatternName = "Lumetra Test Pattern Capture";
inline const char* const kDvName = "Lumetra Test DV Camcorder";
inline const char* const kVideoPortName = "Lumetra Test Video Port Capture";
inline const char* const kToneName = "Lumetra Test Tone Audio";
inline const char* const kUsbAudioName = "Lumetra USB Audio Device";

// Registers the filter modules of the build's installation folder once per process.
void RegisterFilterModules();
// Whether CoCreateInstance can make the class here (a filter another folder may still lack).
bool CanCreate(REFCLSID clsid);
// Writes a value under HKLM "SOFTWARE\kavrion\KV Lumetra\SimulatedDevices".
void SetSimulatedDevice(const char* value, DWORD data);
// Samples the renderer has rendered so far (IRendererStats), -1 without it.
LONG SamplesRendered(IBaseFilter* renderer);
// Waits until the renderer has rendered at least `count` samples.
bool WaitForSamples(IBaseFilter* renderer, LONG count, DWORD timeoutMs = 5000);
using dshow_test::FilterNames;
bool HasFilter(IGraphBuilder* graph, const char* name);

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Open on a device with the fixture's windows, NTSC, no logo, down-sampling allowed.
    BOOL OpenOn(const char* video, const char* audio = "NULL", int standard = AnalogVideo_NTSC_M, BOOL logo = FALSE,
                BOOL downSample = TRUE);

    std::unique_ptr<CCaptureEngine> engine;
    HWND videoWnd = nullptr;
    HWND notifyWnd = nullptr;
};

}  // namespace capture_test
