#pragma once
// Objects that must be put into their running state before use: IRunnableObject and OleRun.
#include "com/moniker.h"

DEFINE_GUID(IID_IRunnableObject, 0x00000126, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);

interface IRunnableObject : public IUnknown {
    STDMETHOD(GetRunningClass)(LPCLSID lpClsid) = 0;
    STDMETHOD(Run)(LPBINDCTX pbc) = 0;
    STDMETHOD_(BOOL, IsRunning)() = 0;
    STDMETHOD(LockRunning)(BOOL fLock, BOOL fLastUnlockCloses) = 0;
    STDMETHOD(SetContainedObject)(BOOL fContained) = 0;
};
typedef IRunnableObject* LPRUNNABLEOBJECT;

extern "C" {
// Runs an object that has a running state (IRunnableObject::Run with no bind context);
// an object without one is always running: S_OK. E_INVALIDARG for a null pointer.
HRESULT OleRun(LPUNKNOWN pUnknown);
}
