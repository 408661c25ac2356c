// KvSkinCom: the skin component's in-process server. Each class of the module is
// one row of the table; its entry points serve them all.
#include <iterator>

#include "com/server_entry.h"
#include "pack/pack.h"
#include "skin/skin.h"
#include "skin/skin_host_state.h"
#include "skin_host.h"
#include "skin_loader.h"

const com::ServerClass g_ServerClasses[] = {
    {&CLSID_KvSkinHost, "Skin Host", nullptr, nullptr, skin::CreateSkinHost},
    {&CLSID_KavrionSkinLoader, "Kavrion skin loader", SKIN_LOADER_PROGID, nullptr, skin::CreateSkinLoader},
};
const int g_cServerClasses = static_cast<int>(std::size(g_ServerClasses));

// Its objects own windows and bitmaps of this module: it stays loaded.
STDAPI DllCanUnloadNow() { return S_FALSE; }
