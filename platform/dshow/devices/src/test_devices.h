#pragma once
// The built-in capture filters.
#include "dshow/dshow.h"

namespace dshow::devices {

enum class TestVideoKind { Analog, Dv, VideoPort };

HRESULT CreateTestVideoCapture(TestVideoKind kind, REFIID riid, void** ppv);
HRESULT CreateTestAudioCapture(bool usb, REFIID riid, void** ppv);

// Class identifiers the built-in devices report.
extern const CLSID CLSID_LumetraTestPattern;
extern const CLSID CLSID_LumetraTestDv;
extern const CLSID CLSID_LumetraTestVideoPort;
extern const CLSID CLSID_LumetraTestTone;

}  // namespace dshow::devices
