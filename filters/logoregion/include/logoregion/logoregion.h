#pragma once
// The logo-region filter (module KVVideoDaubex): inside up to three rectangles of every
// frame it replaces each column of bytes by the column's mean, and it can push
// near-black and near-white bytes to fixed levels. Its class, page and interfaces.
#include "com/com.h"
#include "win32/types.h"

// {455071EB-C985-4AE4-8203-0D6CE191C2D7}
DEFINE_GUID(CLSID_Daubex, 0x455071eb, 0xc985, 0x4ae4, 0x82, 0x03, 0x0d, 0x6c, 0xe1, 0x91, 0xc2, 0xd7);
// {4B586432-CFEE-4352-ADED-4F2F61A28B41}
DEFINE_GUID(CLSID_DaubexPage, 0x4b586432, 0xcfee, 0x4352, 0xad, 0xed, 0x4f, 0x2f, 0x61, 0xa2, 0x8b, 0x41);
// {3E500285-F27F-491F-8816-AE7AE45891FB}
DEFINE_GUID(IID_IDaubexThreshold, 0x3e500285, 0xf27f, 0x491f, 0x88, 0x16, 0xae, 0x7a, 0xe4, 0x58, 0x91, 0xfb);
// {58FB0269-40A9-4AC5-9C33-20AEE96F3F42}
DEFINE_GUID(IID_IDaubexRegions, 0x58fb0269, 0x40a9, 0x4ac5, 0x9c, 0x33, 0x20, 0xae, 0xe9, 0x6f, 0x3f, 0x42);

// The level clamp over the whole frame: bytes below the threshold become 0, bytes
// above 256 - threshold become 250. Off at first, threshold 8.
interface IDaubexThreshold : public IUnknown {
    STDMETHOD(SetThresholdEnable)(int enable) = 0;
    STDMETHOD(GetThresholdEnable)(int* enable) = 0;
    STDMETHOD(SetThreshold)(int threshold) = 0;
    STDMETHOD(GetThreshold)(int* threshold) = 0;
};

// The three regions, index 0, 1 or 2 (E_INVALIDARG otherwise): an enable value (0 off)
// and a rectangle in pixels and lines, right and bottom exclusive, clamped to the
// frame when drawn. Accepting a new input type resets the rectangles to their defaults.
interface IDaubexRegions : public IUnknown {
    STDMETHOD(SetRegionEnable)(int region, int enable) = 0;
    STDMETHOD(GetRegionEnable)(int region, int* enable) = 0;
    STDMETHOD(SetRegionRect)(int region, const RECT* rect) = 0;
    STDMETHOD(GetRegionRect)(int region, RECT* rect) = 0;
};
