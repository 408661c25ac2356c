// OleRun: putting an object into its running state.
#include "com/runnable.h"

extern "C" HRESULT OleRun(LPUNKNOWN pUnknown) {
    if (!pUnknown) return E_INVALIDARG;
    IRunnableObject* runnable = nullptr;
    if (FAILED(pUnknown->QueryInterface(IID_IRunnableObject, reinterpret_cast<void**>(&runnable))) || !runnable)
        return S_OK;
    HRESULT hr = runnable->Run(nullptr);
    runnable->Release();
    return hr;
}
