#pragma once
// The skin component KvSkinCom: its classes, found by CLSID or ProgID.
#include "com/guid.h"

// "Kavrion.Skin.1": the loader (ISkinLoader) that makes skin objects (ISkinCells).
DEFINE_GUID(CLSID_KavrionSkinLoader, 0x2E6F4C1A, 0x7B39, 0x4D52, 0x9A, 0x8E, 0x13, 0xC5, 0x60, 0xB2, 0x47, 0xD1);
#define SKIN_LOADER_PROGID "Kavrion.Skin.1"
