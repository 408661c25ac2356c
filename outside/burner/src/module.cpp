// Flarebox: the burner component's in-process server.
#include "burner/burner.h"
#include "burner_component.h"
#include "com/com.h"
#include "pack/pack.h"

namespace {
const com::ServerClass kClasses[] = {
    {&CLSID_FlareboxBurner, "Flarebox disc burner", BURNER_PROGID, BURNER_PROGID_OLD, burner::CreateBurnerComponent},
};
}  // namespace

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    return com::GetServerClassObject(kClasses, rclsid, riid, ppv);
}
// Its objects own windows and a burn thread of this module: it stays loaded.
STDAPI DllCanUnloadNow() { return S_FALSE; }
STDAPI DllRegisterServer() {
    return com::RegisterServerClasses(kClasses, reinterpret_cast<const void*>(&DllGetClassObject));
}
STDAPI DllUnregisterServer() { return com::UnregisterServerClasses(kClasses); }
