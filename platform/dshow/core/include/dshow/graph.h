#pragma once
// The platform's own doors into the DirectShow runtime: device categories that
// providers fill at run time, and device monikers.
#include <functional>
#include <string>
#include <vector>
#include "dshow/strmif.h"

namespace dshow {

// One entry of a device category as the system device enumerator lists it.
struct DeviceEntry {
    std::u16string friendlyName;  // "FriendlyName"
    CLSID clsid = GUID_NULL;      // "CLSID": the filter class the moniker creates
    std::u16string devicePath;    // "DevicePath" (empty: not written to the bag)
    // Further properties of the moniker's property bag (for example "WaveInID").
    std::vector<std::pair<std::u16string, LONG>> numbers;
    // Creates the device's filter. Empty: the filter is created with CoCreateInstance(clsid).
    std::function<HRESULT(REFIID riid, void** ppv)> create;
};

// A provider appends the entries it has now; it is called at every enumeration.
typedef std::function<void(std::vector<DeviceEntry>& entries)> DeviceProvider;

// Adds a provider to a category (video and audio input devices, audio renderers,
// video and audio compressors, legacy filters...). Returns a cookie for removal.
DWORD RegisterDeviceProvider(REFCLSID category, DeviceProvider provider);
void UnregisterDeviceProvider(DWORD cookie);

// A device moniker over one entry: BindToObject creates the filter, BindToStorage gives
// its IPropertyBag.
HRESULT CreateDeviceMoniker(REFCLSID category, const DeviceEntry& entry, IMoniker** moniker);

// A filter that lives in a library of the process rather than in a registered module
// (the system filters): its class is offered to CoCreateInstance, and the mapper, the
// device enumerator and intelligent connect see it under the category (NULL: the legacy
// filter category) with its merit and pins, exactly as if it were registered.
typedef std::function<HRESULT(LPUNKNOWN pUnkOuter, REFIID riid, void** ppv)> FilterCreator;
HRESULT RegisterBuiltinFilter(const AMOVIESETUP_FILTER* setup, FilterCreator create, const CLSID* category = nullptr);

}  // namespace dshow
