// Binding devices by friendly name and listing the names of a category.
#include "capture/device_lookup.h"

#include <cstring>
#include <vector>

#include "capture/capture_engine.h"
#include "device_names.h"

// An equal name, ignoring case, wins over a partial match anywhere in the list. Failing that, the
// first device whose whole name occurs in the requested text is taken, so "USB Camera 2" can bind
// a device called "USB Camera".
HRESULT BindCaptureDevice(REFCLSID category, CString name, IBaseFilter** filter) {
    if (!filter) return E_POINTER;
    *filter = nullptr;
    if (name.IsEmpty()) return E_FAIL;
    std::vector<capture::detail::NamedDevice> devices;
    HRESULT hr = capture::detail::ListDevices(category, &devices);
    if (FAILED(hr)) return hr;
    const capture::detail::NamedDevice* chosen = nullptr;
    for (const auto& d : devices)
        if (!chosen && name.CompareNoCase(d.name) == 0) chosen = &d;
    // An empty device name is skipped, because it would be found in any text.
    for (const auto& d : devices)
        if (!chosen && d.name[0] && name.Find(d.name) >= 0) chosen = &d;
    // chosen points into devices, so the binding has to come before ReleaseDevices.
    hr = chosen ? capture::detail::BindFilter(chosen->moniker, filter) : E_FAIL;
    capture::detail::ReleaseDevices(&devices);
    return hr;
}

// Unlike BindCaptureDevice, this takes no partial match: without an equal name, ignoring case, the
// answer is E_FAIL.
HRESULT BindDeviceByFriendlyName(REFCLSID category, CString name, IBaseFilter** filter) {
    if (!filter) return E_POINTER;
    *filter = nullptr;
    std::vector<capture::detail::NamedDevice> devices;
    HRESULT hr = capture::detail::ListDevices(category, &devices);
    if (FAILED(hr)) return hr;
    hr = E_FAIL;
    for (const auto& d : devices) {
        if (name.CompareNoCase(d.name) == 0) {
            hr = capture::detail::BindFilter(d.moniker, filter);
            break;
        }
    }
    capture::detail::ReleaseDevices(&devices);
    return hr;
}

// slots must hold capacity times kDeviceNameChars bytes; the name with index 2 starts at twice
// kDeviceNameChars. Devices beyond the capacity are dropped, and a failed listing also gives 0.
int ListDeviceFriendlyNames(REFCLSID category, char* slots, int capacity) {
    if (!slots || capacity <= 0) return 0;
    std::vector<capture::detail::NamedDevice> devices;
    if (FAILED(capture::detail::ListDevices(category, &devices))) return 0;
    int count = 0;
    for (const auto& d : devices) {
        if (count >= capacity) break;
        std::memcpy(slots + static_cast<size_t>(count) * kDeviceNameChars, d.name, kDeviceNameChars);
        ++count;
    }
    capture::detail::ReleaseDevices(&devices);
    return count;
}
