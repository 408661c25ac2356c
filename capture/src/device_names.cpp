// The devices of a DirectShow category as the engine reads them.
#include "device_names.h"

#include <cstring>
#include "dshow/devices.h"
#include "dshow/filters.h"

namespace capture::detail {

// Each entry owns one moniker reference, which the caller gives back through ReleaseDevices.
// Copying a NamedDevice adds none.
HRESULT ListDevices(REFCLSID category, std::vector<NamedDevice>* devices) {
    devices->clear();
    // The built-in devices and system filters register when their libraries load;
    // asking makes sure they are loaded.
    dshow::RegisterSystemFilters();
    dshow::RegisterCaptureDevices();
    ICreateDevEnum* devEnum = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                                  reinterpret_cast<void**>(&devEnum));
    if (FAILED(hr)) return hr;
    IEnumMoniker* monikers = nullptr;
    hr = devEnum->CreateClassEnumerator(category, &monikers, 0);
    devEnum->Release();
    if (FAILED(hr)) return hr;
    // An empty category yields a success code with a null enumerator, so the FAILED test above
    // does not catch it.
    if (!monikers) return E_FAIL;
    monikers->Reset();
    IMoniker* moniker = nullptr;
    ULONG fetched = 0;
    while (monikers->Next(1, &moniker, &fetched) == S_OK && fetched == 1) {
        IPropertyBag* bag = nullptr;
        // Zeroed, so that the name still ends in a NUL after strncpy has filled at most
        // kDeviceNameChars - 1 bytes.
        NamedDevice device = {};
        bool named = false;
        if (SUCCEEDED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, reinterpret_cast<void**>(&bag))) &&
            bag) {
            VARIANT value;
            VariantInit(&value);
            if (SUCCEEDED(bag->Read(u"FriendlyName", &value, nullptr)) && value.vt == VT_BSTR && value.bstrVal) {
                // Converted whole, then cut to the slot: a long name keeps its start.
                const int needed = WideCharToMultiByte(CP_ACP, 0, value.bstrVal, -1, nullptr, 0, nullptr, nullptr);
                // The length counts the NUL, because -1 passes the string with its end. 0 means
                // the conversion failed, and the device is then left out.
                if (needed > 0) {
                    std::vector<char> text(static_cast<size_t>(needed));
                    WideCharToMultiByte(CP_ACP, 0, value.bstrVal, -1, text.data(), needed, nullptr, nullptr);
                    std::strncpy(device.name, text.data(), kDeviceNameChars - 1);
                    named = true;
                }
            }
            VariantClear(&value);
            bag->Release();
        }
        if (named) {
            // The reference from Next moves into the list; that of an unnamed device is released
            // instead.
            device.moniker = moniker;
            devices->push_back(device);
        } else {
            moniker->Release();
        }
    }
    monikers->Release();
    return S_OK;
}

// The list is emptied after the releases, so a second call finds nothing to release.
void ReleaseDevices(std::vector<NamedDevice>* devices) {
    for (NamedDevice& d : *devices)
        if (d.moniker) d.moniker->Release();
    devices->clear();
}

// The caller gets its own reference to the filter, so the moniker may be released afterwards.
HRESULT BindFilter(IMoniker* moniker, IBaseFilter** filter) {
    return moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(filter));
}

}  // namespace capture::detail
