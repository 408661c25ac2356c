#pragma once
// Registration of a module's filters: CLSID entries and the mapper's filter entries.
#include "dshow/base/combase.h"

// Registers (bRegister TRUE) or unregisters one filter with the filter mapper, under
// the legacy filter category with its merit and pins.
HRESULT AMovieSetupRegisterFilter2(const AMOVIESETUP_FILTER* psetupdata, IFilterMapper2* pIFM2, BOOL bRegister);

// What the module passes in: its templates and its own path.
HRESULT AMovieRegisterTemplates(const CFactoryTemplate* templates, int count, const char* modulePath, BOOL bRegister);
HRESULT AMovieGetClassObject(const CFactoryTemplate* templates, int count, REFCLSID rClsID, REFIID riid, void** pv);
HRESULT AMovieCanUnloadNow();
