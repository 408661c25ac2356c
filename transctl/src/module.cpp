// The module KvEditTrans: its application object and the four exported entry
// points over the control's and the page's class factories.
#include "dispatch_table.h"
#include "kvedittrans_ctrl.h"
#include "trans_prop_page.h"

namespace {

// Start-up and shut-down are the base class's.
class CKvEditTransApp : public COleControlModule {};

CKvEditTransApp theApp;

}  // namespace

STDAPI DllRegisterServer() {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    if (!AfxOleRegisterTypeLib(AfxGetInstanceHandle(), LIBID_KVEDITTRANSLib)) return SELFREG_E_TYPELIB;
    if (!COleObjectFactory::UpdateRegistryAll(AfxGetStaticModuleState(), TRUE)) return SELFREG_E_CLASS;
    return S_OK;
}

STDAPI DllUnregisterServer() {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    if (!AfxOleUnregisterTypeLib(LIBID_KVEDITTRANSLib, KVEDITTRANS_VERSION_MAJOR, KVEDITTRANS_VERSION_MINOR))
        return SELFREG_E_TYPELIB;
    if (!COleObjectFactory::UpdateRegistryAll(AfxGetStaticModuleState(), FALSE)) return SELFREG_E_CLASS;
    return S_OK;
}

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return COleObjectFactory::GetClassObject(AfxGetStaticModuleState(), rclsid, riid, ppv);
}

STDAPI DllCanUnloadNow() { return COleObjectFactory::CanUnloadNow(AfxGetStaticModuleState()); }
