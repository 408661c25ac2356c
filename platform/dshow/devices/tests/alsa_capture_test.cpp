// The ALSA audio capture filters, where this machine has a capture device.
#include <gtest/gtest.h>
#include <algorithm>
#include "dshow/devices.h"
#include "dshow/streams.h"
#include "win32/windows.h"
#include "winmm/platform.h"

namespace {

// Lists the machine's wave input devices through waveIn, drops the simulated ones, then walks the
// DirectShow audio input category and counts the monikers that carry a WaveInID. Each counted
// moniker must bind to a filter with a Capture pin that offers IAMStreamConfig, and the two counts
// must agree at the end. The capture devices are registered before the category is enumerated.
TEST(AlsaCaptureTest, EveryCapturePcmIsListedWithItsStreamConfig) {
    CoInitialize(nullptr);
    dshow::RegisterCaptureDevices();
    std::vector<UINT> real;
    for (UINT id = 0; id < waveInGetNumDevs(); ++id) {
        WaveInDeviceInfo info;
        if (WaveInGetDeviceInfo(id, &info) == MMSYSERR_NOERROR && !info.simulated) real.push_back(id);
    }
    // With no real device there is nothing to compare, so the test is skipped. COM is closed first
    // because GTEST_SKIP returns from the test.
    if (real.empty()) {
        CoUninitialize();
        GTEST_SKIP() << "no ALSA capture device on this machine";
    }
    ICreateDevEnum* devEnum = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                                     reinterpret_cast<void**>(&devEnum)));
    IEnumMoniker* monikers = nullptr;
    ASSERT_EQ(S_OK, devEnum->CreateClassEnumerator(CLSID_AudioInputDeviceCategory, &monikers, 0));
    IMoniker* m = nullptr;
    size_t listed = 0;
    while (monikers->Next(1, &m, nullptr) == S_OK) {
        IPropertyBag* bag = nullptr;
        ASSERT_EQ(S_OK, m->BindToStorage(nullptr, nullptr, IID_IPropertyBag, reinterpret_cast<void**>(&bag)));
        VARIANT v;
        VariantInit(&v);
        // Entries without a WaveInID property are passed over and don't count.
        if (SUCCEEDED(bag->Read(u"WaveInID", &v, nullptr))) {
            ++listed;
            IBaseFilter* filter = nullptr;
            ASSERT_EQ(S_OK, m->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&filter)));
            IPin* pin = nullptr;
            ASSERT_EQ(S_OK, filter->FindPin(u"Capture", &pin));
            IAMStreamConfig* config = nullptr;
            EXPECT_EQ(S_OK, pin->QueryInterface(IID_IAMStreamConfig, reinterpret_cast<void**>(&config)));
            if (config) config->Release();
            pin->Release();
            filter->Release();
        }
        VariantClear(&v);
        bag->Release();
        m->Release();
    }
    monikers->Release();
    devEnum->Release();
    EXPECT_EQ(real.size(), listed);
    CoUninitialize();
}

}  // namespace
