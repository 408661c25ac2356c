#pragma once
// The test transform module (DShowTestTransform.so): YUY2 in, RGB32 out, each output
// byte the input's first byte; registered with merit MERIT_NORMAL. A second class of
// the same kind is registered with MERIT_DO_NOT_USE.
#include "dshow/streams.h"

// {8C1F0A20-5E2B-4B7D-9E31-2A6C4D5B7E01}
DEFINE_GUID(CLSID_TestYuyToRgb, 0x8c1f0a20, 0x5e2b, 0x4b7d, 0x9e, 0x31, 0x2a, 0x6c, 0x4d, 0x5b, 0x7e, 0x01);
// {8C1F0A21-5E2B-4B7D-9E31-2A6C4D5B7E01}
DEFINE_GUID(CLSID_TestUnwanted, 0x8c1f0a21, 0x5e2b, 0x4b7d, 0x9e, 0x31, 0x2a, 0x6c, 0x4d, 0x5b, 0x7e, 0x01);
