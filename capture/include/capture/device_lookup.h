#pragma once
// The devices of a DirectShow category found by friendly name, for any graph: the
// capture engine binds its devices through these, and so does the audio recorder's.
#include "dshow/dshow.h"
#include "mfc/afx.h"

// The exact friendly name (any case) first, so that a device whose name is part of
// another's does not take the other's place; then the first device whose name occurs
// in the request. An empty name matches nothing.
HRESULT BindCaptureDevice(REFCLSID category, CString name, IBaseFilter** filter);
// The device whose friendly name equals `name` (any case); E_FAIL when none does.
HRESULT BindDeviceByFriendlyName(REFCLSID category, CString name, IBaseFilter** filter);
// The friendly names in the ANSI code page, into consecutive slots of kDeviceNameChars
// bytes, at most `capacity` of them; the count.
int ListDeviceFriendlyNames(REFCLSID category, char* slots, int capacity);
