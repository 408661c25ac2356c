#pragma once
// ISpecifyPropertyPages: an object lists the classes of its property pages.
#include "com/unknown.h"

typedef struct tagCAUUID {
    ULONG cElems;
    GUID* pElems;  // CoTaskMemAlloc'ed by the object, freed by the caller
} CAUUID, *LPCAUUID;

DEFINE_GUID(IID_ISpecifyPropertyPages, 0xB196B28B, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07);

interface ISpecifyPropertyPages : public IUnknown {
    STDMETHOD(GetPages)(CAUUID* pPages) = 0;
};

// Property pages: a page edits the objects it is given inside a frame that is
// its site.
struct tagMSG;

typedef struct tagPROPPAGEINFO {
    ULONG cb;
    LPOLESTR pszTitle;  // CoTaskMemAlloc'ed, freed by the caller
    SIZE size;          // pixels
    LPOLESTR pszDocString;
    LPOLESTR pszHelpFile;
    DWORD dwHelpContext;
} PROPPAGEINFO, *LPPROPPAGEINFO;

#define PROPPAGESTATUS_DIRTY 0x01
#define PROPPAGESTATUS_VALIDATE 0x02
#define PROPPAGESTATUS_CLEAN 0x04

DEFINE_GUID(IID_IPropertyPageSite, 0xB196B28C, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07);
DEFINE_GUID(IID_IPropertyPage, 0xB196B28D, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07);

interface IPropertyPageSite : public IUnknown {
    STDMETHOD(OnStatusChange)(DWORD dwFlags) = 0;
    STDMETHOD(GetLocaleID)(LCID* pLocaleID) = 0;
    STDMETHOD(GetPageContainer)(IUnknown** ppUnk) = 0;
    STDMETHOD(TranslateAccelerator)(struct tagMSG* pMsg) = 0;
};
typedef IPropertyPageSite* LPPROPERTYPAGESITE;

interface IPropertyPage : public IUnknown {
    STDMETHOD(SetPageSite)(IPropertyPageSite* pPageSite) = 0;
    // Creates the page's window as a child of hWndParent inside pRect, not yet shown.
    STDMETHOD(Activate)(HWND hWndParent, LPCRECT pRect, BOOL bModal) = 0;
    STDMETHOD(Deactivate)() = 0;
    STDMETHOD(GetPageInfo)(PROPPAGEINFO* pPageInfo) = 0;
    STDMETHOD(SetObjects)(ULONG cObjects, IUnknown** ppUnk) = 0;
    STDMETHOD(Show)(UINT nCmdShow) = 0;
    STDMETHOD(Move)(LPCRECT pRect) = 0;
    // S_OK when dirty, S_FALSE when not.
    STDMETHOD(IsPageDirty)() = 0;
    STDMETHOD(Apply)() = 0;
    STDMETHOD(Help)(LPCOLESTR pszHelpDir) = 0;
    STDMETHOD(TranslateAccelerator)(struct tagMSG* pMsg) = 0;
};
typedef IPropertyPage* LPPROPERTYPAGE;
