#pragma once
// The invert filter (module KVInvert.so): one uncompressed video input, one output of
// the same format, every byte of the picture inverted. The logo-region chain puts it
// behind the logo filter as "KV Invert".
#include "dshow/dshow.h"

// {DC3B1C46-3437-4848-9480-A4DFA28FA7A4}
DEFINE_GUID(CLSID_KVInvert, 0xdc3b1c46, 0x3437, 0x4848, 0x94, 0x80, 0xa4, 0xdf, 0xa2, 0x8f, 0xa7, 0xa4);
