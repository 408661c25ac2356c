#pragma once
// The class and interface of the test server module (ComTestServer.so).
#include "com/com.h"

// {6E1B8A50-3C2D-4F7E-9A61-0B5C7D2E4F11}
DEFINE_GUID(CLSID_ComTestObject, 0x6e1b8a50, 0x3c2d, 0x4f7e, 0x9a, 0x61, 0x0b, 0x5c, 0x7d, 0x2e, 0x4f, 0x11);
// {6E1B8A51-3C2D-4F7E-9A61-0B5C7D2E4F11}
DEFINE_GUID(IID_ITestCounter, 0x6e1b8a51, 0x3c2d, 0x4f7e, 0x9a, 0x61, 0x0b, 0x5c, 0x7d, 0x2e, 0x4f, 0x11);

interface ITestCounter : public IUnknown {
    STDMETHOD(Increment)() = 0;
    STDMETHOD(GetValue)(LONG* value) = 0;
    // The objects of this module alive right now.
    STDMETHOD(LiveObjects)(LONG* count) = 0;
};

#define COM_TEST_PROGID "Lumetra.ComTest.1"
