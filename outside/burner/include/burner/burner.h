#pragma once
// The burner component Flarebox ("KvPack.BurnDisk_Lumetra30", also "KvPack.BurnDisk"):
// burns titles or a finished recording to a CD or DVD through the disc library.
#include "com/guid.h"

DEFINE_GUID(CLSID_FlareboxBurner, 0x9D4B2E71, 0x6A05, 0x4C3F, 0xB1, 0x8A, 0x27, 0xE6, 0x0F, 0x93, 0xD4, 0x5C);
#define BURNER_PROGID "KvPack.BurnDisk_Lumetra30"
#define BURNER_PROGID_OLD "KvPack.BurnDisk"
