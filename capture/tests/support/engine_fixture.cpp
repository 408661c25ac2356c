/*
 * Sets up a capture engine for graph tests and reads back what its renderers received. SetUp
 * starts COM and registers the filter modules before it creates the engine; TearDown closes and
 * destroys the engine before its windows, and ends COM last. The other helpers write
 * simulated-device settings and poll a renderer's sample count.
 */
#include "engine_fixture.h"

#include "dshow/filters.h"
#include "testing/temp_dir.h"
#include "user/user.h"
#include "win32/registry.h"
#include "win32/windows.h"

namespace capture_test {

void RegisterFilterModules() {
    static bool done = false;
    if (done) return;
    done = true;
    for (const char* module : {"KVColorSpaceConverter.so", "KVVideoDownSampler.so", "KVInvert.so", "kvmpeg2enc.so"})
        testing_support::RegisterModule(module);
}

bool CanCreate(REFCLSID clsid) {
    IBaseFilter* filter = nullptr;
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC, IID_IBaseFilter, reinterpret_cast<void**>(&filter))) ||
        !filter)
        return false;
    filter->Release();
    return true;
}

void SetSimulatedDevice(const char* value, DWORD data) {
    HKEY key = nullptr;
    RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\kavrion\\KV Lumetra\\SimulatedDevices", 0, nullptr, 0, KEY_ALL_ACCESS,
                   nullptr, &key, nullptr);
    RegSetValueEx(key, value, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof(data));
    RegCloseKey(key);
}

LONG SamplesRendered(IBaseFilter* renderer) {
    IRendererStats* stats = nullptr;
    // A null renderer also gives -1, so a wait for a positive count simply times out.
    if (!renderer || FAILED(renderer->QueryInterface(IID_IRendererStats, reinterpret_cast<void**>(&stats)))) return -1;
    LONG count = 0;
    stats->GetSamplesRendered(&count);
    stats->Release();
    return count;
}

bool WaitForSamples(IBaseFilter* renderer, LONG count, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms.
    while (GetTickCount() - start < timeoutMs) {
        if (SamplesRendered(renderer) >= count) return true;
        Sleep(10);
    }
    // One last look catches samples that arrived during the final sleep.
    return SamplesRendered(renderer) >= count;
}

bool HasFilter(IGraphBuilder* graph, const char* name) {
    for (const std::string& n : FilterNames(graph))
        if (n == name) return true;
    return false;
}

void EngineTest::SetUp() {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    RegisterFilterModules();
    videoWnd = CreateWindowEx(0, "STATIC", "video", WS_POPUP, 0, 0, 320, 240, nullptr, nullptr, nullptr, nullptr);
    notifyWnd = CreateWindowEx(0, "STATIC", "notify", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(videoWnd, nullptr);
    engine = std::make_unique<CCaptureEngine>();
}

void EngineTest::TearDown() {
    // GoogleTest runs TearDown even after a failed assertion in SetUp, so the engine and either
    // window may be missing here.
    if (engine) engine->Close();
    engine.reset();
    if (videoWnd) DestroyWindow(videoWnd);
    if (notifyWnd) DestroyWindow(notifyWnd);
    CoUninitialize();
}

BOOL EngineTest::OpenOn(const char* video, const char* audio, int standard, BOOL logo, BOOL downSample) {
    return engine->Open(videoWnd, notifyWnd, video, audio, standard, logo, downSample);
}

}  // namespace capture_test
