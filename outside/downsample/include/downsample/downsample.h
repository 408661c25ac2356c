#pragma once
// The down-sampling filter (module KVVideoDownSampler.so): one uncompressed video input,
// one output of the same format at half the width and half the height. The capture
// preview puts it in front of the renderer for pictures of 480 lines and more.
#include "dshow/dshow.h"

// {6387359E-189D-43B7-81D6-2288D52D9E67}
DEFINE_GUID(CLSID_DownSample, 0x6387359e, 0x189d, 0x43b7, 0x81, 0xd6, 0x22, 0x88, 0xd5, 0x2d, 0x9e, 0x67);
