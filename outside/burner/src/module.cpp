// Flarebox: the burner component's in-process server.
#include <iterator>

#include "burner/burner.h"
#include "burner_component.h"
#include "com/server_entry.h"
#include "pack/pack.h"

const com::ServerClass g_ServerClasses[] = {
    {&CLSID_FlareboxBurner, "Flarebox disc burner", BURNER_PROGID, BURNER_PROGID_OLD, burner::CreateBurnerComponent},
};
const int g_cServerClasses = static_cast<int>(std::size(g_ServerClasses));

// Its objects own windows and a burn thread of this module: it stays loaded.
STDAPI DllCanUnloadNow() { return S_FALSE; }
