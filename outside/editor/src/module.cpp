// Splicebox: the editor component's in-process server.
#include "com/com.h"
#include "editor/editor.h"
#include "editor_component.h"
#include "pack/pack.h"

namespace {
const com::ServerClass kClasses[] = {
    {&CLSID_SpliceboxEditor, "Splicebox editor", EDITOR_PROGID, nullptr, editor::CreateEditorComponent},
};
}  // namespace

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    return com::GetServerClassObject(kClasses, rclsid, riid, ppv);
}
// Its objects own windows of this module: it stays loaded.
STDAPI DllCanUnloadNow() { return S_FALSE; }
STDAPI DllRegisterServer() {
    return com::RegisterServerClasses(kClasses, reinterpret_cast<const void*>(&DllGetClassObject));
}
STDAPI DllUnregisterServer() { return com::UnregisterServerClasses(kClasses); }
