#pragma once
// The skin host stand-in of this project: its class, and an interface through
// which tests see what the control did with the skin and raise its version.
#include <string>

#include "skin/skin_host.h"

// {D9674D24-4DCA-4028-8FD2-C65603F40BF2}
DEFINE_GUID(CLSID_KvSkinHost, 0xD9674D24, 0x4DCA, 0x4028, 0x8F, 0xD2, 0xC6, 0x56, 0x03, 0xF4, 0x0B, 0xF2);
// {2B343F44-3367-437A-B339-2AE6AFBE8084}
DEFINE_GUID(IID_ISkinHostState, 0x2B343F44, 0x3367, 0x437A, 0xB3, 0x39, 0x2A, 0xE6, 0xAF, 0xBE, 0x80, 0x84);

interface ISkinHostState : public IUnknown {
    STDMETHOD(SetSkinVersion)(int version) = 0;
    // The text last set on an element ("" when none).
    STDMETHOD(GetElementText)(LPCWSTR name, BSTR* text) = 0;
    // The window last attached to an element (NULL when none).
    STDMETHOD(GetAttachedWindow)(LPCWSTR name, HWND* window) = 0;
    // How often an operation was called ("AttachElement", "DrawElement",
    // "EnterElement", "GetBitmap", "GetSkinVersion", "SelectSection", "SizeElement",
    // "SetElementText", "GetElementRect").
    STDMETHOD(GetCallCount)(LPCWSTR operation, int* count) = 0;
};
