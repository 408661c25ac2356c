#pragma once
// The editor component Splicebox ("KvPack.Editor"): keeps the clips it is given,
// shows them with a Remove button, skinned from its locale library Trimlang.
#include "com/guid.h"

DEFINE_GUID(CLSID_SpliceboxEditor, 0x5C1E7A20, 0x3B84, 0x4F6D, 0x8E, 0x21, 0x9A, 0x47, 0xC3, 0x0D, 0x5B, 0x62);
#define EDITOR_PROGID "KvPack.Editor"

// The cells its skin names in the strip of Trimlang's "IMG" 159.
#define EDITOR_SKIN_NORMAL "Button.Normal"
#define EDITOR_SKIN_HOVER "Button.Hover"
#define EDITOR_SKIN_PRESSED "Button.Pressed"
#define EDITOR_SKIN_DISABLED "Button.Disabled"
