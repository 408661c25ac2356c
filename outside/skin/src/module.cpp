// KvSkinCom: the skin component's in-process server. Each class of the module is
// one row of the table; its entry points serve them all.
#include "com/com.h"
#include "pack/pack.h"
#include "skin/skin.h"
#include "skin/skin_host_state.h"
#include "skin_host.h"
#include "skin_loader.h"

namespace {

const com::ServerClass kClasses[] = {
    {&CLSID_KvSkinHost, "Skin Host", nullptr, nullptr, skin::CreateSkinHost},
    {&CLSID_KavrionSkinLoader, "Kavrion skin loader", SKIN_LOADER_PROGID, nullptr, skin::CreateSkinLoader},
};

}  // namespace

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    return com::GetServerClassObject(kClasses, rclsid, riid, ppv);
}
// Its objects own windows and bitmaps of this module: it stays loaded.
STDAPI DllCanUnloadNow() { return S_FALSE; }
STDAPI DllRegisterServer() {
    return com::RegisterServerClasses(kClasses, reinterpret_cast<const void*>(&DllGetClassObject));
}
STDAPI DllUnregisterServer() { return com::UnregisterServerClasses(kClasses); }
