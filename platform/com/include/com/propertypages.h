#pragma once
// ISpecifyPropertyPages: an object lists the classes of its property pages.
#include "com/unknown.h"

typedef struct tagCAUUID {
    ULONG cElems;
    GUID* pElems;  // CoTaskMemAlloc'ed by the object, freed by the caller
} CAUUID, *LPCAUUID;

extern "C" const IID IID_ISpecifyPropertyPages;

interface ISpecifyPropertyPages : public IUnknown {
    STDMETHOD(GetPages)(CAUUID* pPages) = 0;
};
