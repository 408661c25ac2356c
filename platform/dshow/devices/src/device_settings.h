#pragma once
// The registry switches of the built-in devices (see dshow/devices.h).
#include "win32/types.h"

namespace dshow::devices {

BOOL BuiltInDevicesListed();
// Whether the input of that physical connector type (tuner, composite, S-Video) has a signal.
BOOL InputHasSignal(LONG physicalType);

}  // namespace dshow::devices
