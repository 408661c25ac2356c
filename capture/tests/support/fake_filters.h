#pragma once
// Small filters for the engine's tests, handed out as plain IBaseFilter pointers so that
// tests which include the engine (and with it the MFC headers) can use them: a filter
// of named pins, crossbars that log their routes, and a capture filter whose stream
// configuration is strict about the formats it takes.
#include <memory>
#include <string>
#include <vector>
#include "dshow/dshow.h"

namespace capture_test {

struct FakePin {
    std::u16string name;
    PIN_DIRECTION direction;
    GUID major;                 // the one media type an output offers
    GUID category = GUID_NULL;  // reported through IKsPropertySet when set
};

// A filter with these pins, in this order; inputs accept any type. One reference.
IBaseFilter* CreatePinFilter(const std::vector<FakePin>& pins);

struct CrossbarPinEntry {
    LONG type;          // PhysicalConnectorType
    LONG related = -1;  // PinIndexRelated
};

struct RouteCall {
    int crossbar;
    LONG output;
    LONG input;
    bool operator==(const RouteCall& o) const {
        return crossbar == o.crossbar && output == o.output && input == o.input;
    }
};

struct CrossbarLayout {
    int id = 0;
    std::vector<CrossbarPinEntry> inputs;
    std::vector<CrossbarPinEntry> outputs;
    std::vector<std::pair<LONG, LONG>> refused;  // (output, input) pairs CanRoute refuses
    bool routeFails = false;                     // Route answers E_FAIL for video routes
};

// A crossbar whose pins list its inputs first; every Route call is appended to `log`.
IBaseFilter* CreateFakeCrossbar(const CrossbarLayout& layout, std::shared_ptr<std::vector<RouteCall>> log);

struct StrictCaptureSetup {
    std::vector<SIZE> sizes;     // the sizes SetFormat takes
    std::vector<GUID> subtypes;  // the uncompressed subtypes SetFormat takes
    GUID initialSubtype;         // the format the pin starts with
    WORD initialBitCount;
    SIZE initialSize;
    bool getFormatFails = false;
};

// A capture filter with one video output "Capture" whose IAMStreamConfig refuses a
// format whose biSizeImage does not match its size and depth. `config` receives the
// pin's IAMStreamConfig (one reference).
IBaseFilter* CreateStrictCapture(const StrictCaptureSetup& layout, IAMStreamConfig** config);

}  // namespace capture_test
