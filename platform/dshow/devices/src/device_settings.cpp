// The registry switches of the built-in devices (see dshow/devices.h).
#include "device_settings.h"

#include "dshow/dshow.h"
#include "win32/registry.h"

namespace dshow::devices {

namespace {
// The key is opened at each call, so a changed setting is seen at the next query. The fallback
// stands in for a missing key or value, a value of another type and one too big for a DWORD.
DWORD ReadSetting(const char* name, DWORD fallback) {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\kavrion\\KV Lumetra\\SimulatedDevices", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return fallback;
    DWORD type = 0, value = 0, size = sizeof(value);
    const LONG r = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
    RegCloseKey(key);
    return r == ERROR_SUCCESS && type == REG_DWORD ? value : fallback;
}
}  // namespace

BOOL BuiltInDevicesListed() { return ReadSetting("BuiltIn", 1) != 0; }

BOOL InputHasSignal(LONG physicalType) {
    switch (physicalType) {
        case PhysConn_Video_Tuner:
            return ReadSetting("TunerSignal", 1) != 0;
        case PhysConn_Video_Composite:
            return ReadSetting("CompositeSignal", 1) != 0;
        case PhysConn_Video_SVideo:
            return ReadSetting("SVideoSignal", 0) != 0;
        // Audio connectors and other types have no setting and count as having no signal.
        default:
            return FALSE;
    }
}

}  // namespace dshow::devices
