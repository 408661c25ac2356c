#pragma once
// The devices of a DirectShow category as the engine reads them: the friendly name in
// the ANSI code page (at most kDeviceNameChars - 1 bytes) and the moniker that binds it.
#include <vector>
#include "capture/capture_engine.h"

namespace capture::detail {

struct NamedDevice {
    char name[kDeviceNameChars];
    IMoniker* moniker;  // one reference
};

// The category's devices in enumeration order; those whose bag or name cannot be read
// are left out. Fails with the enumerator's error, or E_FAIL for an empty category.
HRESULT ListDevices(REFCLSID category, std::vector<NamedDevice>* devices);
void ReleaseDevices(std::vector<NamedDevice>* devices);

HRESULT BindFilter(IMoniker* moniker, IBaseFilter** filter);

}  // namespace capture::detail
