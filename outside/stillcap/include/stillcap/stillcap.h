#pragma once
// The Still Capture filter (module KVStillCap.so): a renderer with one RGB24 or RGB32
// video input that keeps the latest picture and hands it out as a bitmap of any size.
#include "dshow/dshow.h"

// {D77728EC-77EB-40F7-775D-EBC777D84B90}
DEFINE_GUID(CLSID_KVStillCap, 0xd77728ec, 0x77eb, 0x40f7, 0x77, 0x5d, 0xeb, 0xc7, 0x77, 0xd8, 0x4b, 0x90);
// {877753B1-97DE-77DC-8A77-6282A4BC1527}
DEFINE_GUID(IID_IStillCapture, 0x877753b1, 0x97de, 0x77dc, 0x8a, 0x77, 0x62, 0x82, 0xa4, 0xbc, 0x15, 0x27);

interface IStillCapture : public IUnknown {
    // A new bitmap of width × height (the caller's) showing the latest picture,
    // stretched; *bitmap NULL and E_FAIL when no picture has arrived.
    STDMETHOD(GetStill)(HBITMAP* bitmap, int width, int height) = 0;
    // S_FALSE (nonzero) until a picture has arrived since the graph was last started
    // from Stop; S_OK after.
    STDMETHOD(IsBusy)() = 0;
};
