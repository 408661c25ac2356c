/*
 * Declares the abstract interfaces, ids and status codes through which a container hosts an
 * embedded object, draws it and listens to its events. The container drives the object through
 * IOleObject and hands it an IOleClientSite for calls in the other direction; drawing, persistence
 * and type information are reached by QueryInterface. Events take a separate path: find the
 * connection point for an interface id, Advise a sink, keep the cookie and pass it to Unadvise.
 * The order of methods fixes the vtable layout, so inserting or reordering one breaks modules
 * already built against it.
 */
#pragma once
// The interfaces of embeddable objects and controls: IOleObject with its client
// site, IViewObject, IPersistStreamInit, IProvideClassInfo and connection points.
#include "com/moniker.h"
#include "com/oleidl.h"
#include "com/storage.h"
#include "com/typeinfo.h"

// Names alone are enough here, since these types appear below just behind pointers; code that
// dereferences one needs its full definition.
struct tagMSG;
struct tagLOGPALETTE;
interface IOleContainer;
interface IEnumOLEVERB;
interface IAdviseSink;

typedef SIZE SIZEL;
typedef SIZE* LPSIZEL;
// A type of its own, so its pointer does not convert to the LPCRECT that DoVerb takes; Draw takes
// this one.
typedef struct _RECTL {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
} RECTL, *LPRECTL;
typedef const RECTL* LPCRECTL;

// Standard verbs.
#define OLEIVERB_PRIMARY (0L)
// The predefined verbs are zero or negative, leaving positive numbers to the object's own verbs.
// The parentheses keep the minus sign with its literal inside larger expressions.
#define OLEIVERB_SHOW (-1L)
#define OLEIVERB_OPEN (-2L)
#define OLEIVERB_HIDE (-3L)
#define OLEIVERB_UIACTIVATE (-4L)
#define OLEIVERB_INPLACEACTIVATE (-5L)
#define OLEIVERB_DISCARDUNDOSTATE (-6L)
#define OLEIVERB_PROPERTIES (-7L)

// Miscellaneous status bits of an object class.
#define OLEMISC_RECOMPOSEONRESIZE 0x1
#define OLEMISC_ONLYICONIC 0x2
#define OLEMISC_INSERTNOTREPLACE 0x4
#define OLEMISC_STATIC 0x8
#define OLEMISC_CANTLINKINSIDE 0x10
#define OLEMISC_CANLINKBYOLE1 0x20
#define OLEMISC_ISLINKOBJECT 0x40
// Single bits, combined with | and tested with &: this one and OLEMISC_ACTIVATEWHENVISIBLE
// together give 0x180.
#define OLEMISC_INSIDEOUT 0x80
#define OLEMISC_ACTIVATEWHENVISIBLE 0x100
#define OLEMISC_RENDERINGISDEVICEINDEPENDENT 0x200
#define OLEMISC_INVISIBLEATRUNTIME 0x400
#define OLEMISC_ALWAYSRUN 0x800
#define OLEMISC_ACTSLIKEBUTTON 0x1000
#define OLEMISC_ACTSLIKELABEL 0x2000
#define OLEMISC_NOUIACTIVATE 0x4000
#define OLEMISC_ALIGNABLE 0x8000
#define OLEMISC_SIMPLEFRAME 0x10000
// Asks the container to call SetClientSite before it loads or initialises the object's state, for
// objects that read settings from their site while loading.
#define OLEMISC_SETCLIENTSITEFIRST 0x20000

typedef enum tagUSERCLASSTYPE {
    USERCLASSTYPE_FULL = 1,
    USERCLASSTYPE_SHORT = 2,
    USERCLASSTYPE_APPNAME = 3
} USERCLASSTYPE;
// Passed to IOleObject::Close as dwSaveOption. Zero means save when dirty, so a zeroed option does
// not discard changes.
typedef enum tagOLECLOSE { OLECLOSE_SAVEIFDIRTY = 0, OLECLOSE_NOSAVE = 1, OLECLOSE_PROMPTSAVE = 2 } OLECLOSE;

#define OLE_E_NOCONNECTION _HRESULT_TYPEDEF_(0x80040004L)
#define OLEOBJ_E_NOVERBS _HRESULT_TYPEDEF_(0x80040180L)
// A success code despite its meaning: the top bit is clear, so SUCCEEDED accepts it and a caller
// must compare for it. It differs from OLEOBJ_E_NOVERBS, 0x80040180, in that bit alone.
#define OLEOBJ_S_INVALIDVERB _HRESULT_TYPEDEF_(0x00040180L)
#define OLE_S_USEREG _HRESULT_TYPEDEF_(0x00040000L)
#define CONNECT_E_NOCONNECTION _HRESULT_TYPEDEF_(0x80040200L)
#define CONNECT_E_ADVISELIMIT _HRESULT_TYPEDEF_(0x80040201L)
#define CONNECT_E_CANNOTCONNECT _HRESULT_TYPEDEF_(0x80040202L)
#define CONNECT_E_OVERRIDDEN _HRESULT_TYPEDEF_(0x80040203L)
#define VIEW_E_DRAW _HRESULT_TYPEDEF_(0x80040140L)

DEFINE_GUID(IID_IOleObject, 0x00000112, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
DEFINE_GUID(IID_IOleClientSite, 0x00000118, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
DEFINE_GUID(IID_IViewObject, 0x0000010D, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
DEFINE_GUID(IID_IViewObject2, 0x00000127, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
DEFINE_GUID(IID_IPersistStreamInit, 0x7FD52380, 0x4E07, 0x101B, 0xAE, 0x2D, 0x08, 0x00, 0x2B, 0x2E, 0xC7, 0x13);
DEFINE_GUID(IID_IProvideClassInfo, 0xB196B283, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07);
// The connection point ids and IID_IProvideClassInfo differ just in the last digit of Data1 (B283
// to B287), and the list is not in numeric order; check the digit when copying one.
DEFINE_GUID(IID_IConnectionPointContainer, 0xB196B284, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07);
DEFINE_GUID(IID_IConnectionPoint, 0xB196B286, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07);
DEFINE_GUID(IID_IEnumConnectionPoints, 0xB196B285, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07);
DEFINE_GUID(IID_IEnumConnections, 0xB196B287, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07);

// Implemented by the container and called by the object. An object that keeps the site after
// SetClientSite returns must hold its own reference, and must release the references it gets from
// GetMoniker and GetContainer.
interface IOleClientSite : public IUnknown {
    STDMETHOD(SaveObject)() = 0;
    STDMETHOD(GetMoniker)(DWORD dwAssign, DWORD dwWhichMoniker, IMoniker** ppmk) = 0;
    STDMETHOD(GetContainer)(IOleContainer** ppContainer) = 0;
    STDMETHOD(ShowObject)() = 0;
    STDMETHOD(OnShowWindow)(BOOL fShow) = 0;
    STDMETHOD(RequestNewObjectLayout)() = 0;
};
typedef IOleClientSite* LPOLECLIENTSITE;

// The container sets the client site before running verbs, and on shutdown calls Close, then
// SetClientSite with null, so that object and site stop holding each other. Extents are in units
// of 0.01 mm for the usual aspects: 2540 is one inch, or 96 pixels at 96 dpi.
interface IOleObject : public IUnknown {
    STDMETHOD(SetClientSite)(IOleClientSite* pClientSite) = 0;
    STDMETHOD(GetClientSite)(IOleClientSite** ppClientSite) = 0;
    STDMETHOD(SetHostNames)(LPCOLESTR szContainerApp, LPCOLESTR szContainerObj) = 0;
    STDMETHOD(Close)(DWORD dwSaveOption) = 0;
    STDMETHOD(SetMoniker)(DWORD dwWhichMoniker, IMoniker* pmk) = 0;
    STDMETHOD(GetMoniker)(DWORD dwAssign, DWORD dwWhichMoniker, IMoniker** ppmk) = 0;
    STDMETHOD(InitFromData)(IDataObject* pDataObject, BOOL fCreation, DWORD dwReserved) = 0;
    STDMETHOD(GetClipboardData)(DWORD dwReserved, IDataObject** ppDataObject) = 0;
    STDMETHOD(DoVerb)
    (LONG iVerb, struct tagMSG* lpmsg, IOleClientSite* pActiveSite, LONG lindex, HWND hwndParent,
     LPCRECT lprcPosRect) = 0;
    STDMETHOD(EnumVerbs)(IEnumOLEVERB** ppEnumOleVerb) = 0;
    STDMETHOD(Update)() = 0;
    STDMETHOD(IsUpToDate)() = 0;
    STDMETHOD(GetUserClassID)(CLSID* pClsid) = 0;
    STDMETHOD(GetUserType)(DWORD dwFormOfType, LPOLESTR* pszUserType) = 0;
    STDMETHOD(SetExtent)(DWORD dwDrawAspect, SIZEL* psizel) = 0;
    STDMETHOD(GetExtent)(DWORD dwDrawAspect, SIZEL* psizel) = 0;
    STDMETHOD(Advise)(IAdviseSink* pAdvSink, DWORD* pdwConnection) = 0;
    STDMETHOD(Unadvise)(DWORD dwConnection) = 0;
    STDMETHOD(EnumAdvise)(IEnumSTATDATA** ppenumAdvise) = 0;
    STDMETHOD(GetMiscStatus)(DWORD dwAspect, DWORD* pdwStatus) = 0;
    STDMETHOD(SetColorScheme)(struct tagLOGPALETTE* pLogpal) = 0;
};
typedef IOleObject* LPOLEOBJECT;

// Called during a long Draw with the dwContinue value given to Draw; returning FALSE asks the
// object to stop drawing.
typedef BOOL(STDMETHODCALLTYPE* DrawContinueProc)(ULONG_PTR dwContinue);

// Freeze yields a key in pdwFreeze that Unfreeze needs to end that freeze. SetAdvise keeps a
// single sink, so a new one replaces the old and null removes it, unlike the cookie-based Advise
// of IOleObject.
interface IViewObject : public IUnknown {
    // Draws the object into hdcDraw inside lprcBounds (device units).
    STDMETHOD(Draw)
    (DWORD dwDrawAspect, LONG lindex, void* pvAspect, DVTARGETDEVICE* ptd, HDC hdcTargetDev, HDC hdcDraw,
     LPCRECTL lprcBounds, LPCRECTL lprcWBounds, DrawContinueProc pfnContinue, ULONG_PTR dwContinue) = 0;
    STDMETHOD(GetColorSet)
    (DWORD dwDrawAspect, LONG lindex, void* pvAspect, DVTARGETDEVICE* ptd, HDC hicTargetDev,
     struct tagLOGPALETTE** ppColorSet) = 0;
    STDMETHOD(Freeze)(DWORD dwDrawAspect, LONG lindex, void* pvAspect, DWORD* pdwFreeze) = 0;
    STDMETHOD(Unfreeze)(DWORD dwFreeze) = 0;
    STDMETHOD(SetAdvise)(DWORD aspects, DWORD advf, IAdviseSink* pAdvSink) = 0;
    STDMETHOD(GetAdvise)(DWORD* pAspects, DWORD* pAdvf, IAdviseSink** ppAdvSink) = 0;
};
typedef IViewObject* LPVIEWOBJECT;

// The added method follows the inherited ones, so a pointer to this interface also serves
// IViewObject callers, and QueryInterface should answer both ids. A class that also implements
// IOleObject has two GetExtent overloads to provide, with different parameters.
interface IViewObject2 : public IViewObject {
    STDMETHOD(GetExtent)(DWORD dwDrawAspect, LONG lindex, DVTARGETDEVICE* ptd, LPSIZEL lpsizel) = 0;
};

// Derives from IPersist, not from IPersistStream, so the two pointers are not interchangeable even
// though the first methods match. A new object gets either InitNew or Load, not both.
interface IPersistStreamInit : public IPersist {
    STDMETHOD(IsDirty)() = 0;
    STDMETHOD(Load)(IStream* pStm) = 0;
    STDMETHOD(Save)(IStream* pStm, BOOL fClearDirty) = 0;
    STDMETHOD(GetSizeMax)(ULARGE_INTEGER* pCbSize) = 0;
    STDMETHOD(InitNew)() = 0;
};
typedef IPersistStreamInit* LPPERSISTSTREAMINIT;

interface IProvideClassInfo : public IUnknown {
    STDMETHOD(GetClassInfo)(ITypeInfo** ppTI) = 0;
};

// Needed ahead of its definition because connection points and their container refer to each
// other.
interface IConnectionPointContainer;

typedef struct tagCONNECTDATA {
    // Comes from IEnumConnections::Next with a reference that the caller must release.
    IUnknown* pUnk;
    DWORD dwCookie;
} CONNECTDATA, *LPCONNECTDATA;

// Next may deliver fewer than asked: with 2 connections left, a request for 4 sets pcFetched to 2
// and returns S_FALSE.
interface IEnumConnections : public IUnknown {
    STDMETHOD(Next)(ULONG cConnections, CONNECTDATA* rgcd, ULONG* pcFetched) = 0;
    STDMETHOD(Skip)(ULONG cConnections) = 0;
    STDMETHOD(Reset)() = 0;
    STDMETHOD(Clone)(IEnumConnections** ppEnum) = 0;
};

// Advise asks the sink for the interface that GetConnectionInterface reports and holds a reference
// until Unadvise gets the matching cookie. A sink that in turn owns the source forms a cycle,
// which Unadvise has to break.
interface IConnectionPoint : public IUnknown {
    STDMETHOD(GetConnectionInterface)(IID* pIID) = 0;
    STDMETHOD(GetConnectionPointContainer)(IConnectionPointContainer** ppCPC) = 0;
    STDMETHOD(Advise)(IUnknown* pUnkSink, DWORD* pdwCookie) = 0;
    STDMETHOD(Unadvise)(DWORD dwCookie) = 0;
    STDMETHOD(EnumConnections)(IEnumConnections** ppEnum) = 0;
};
typedef IConnectionPoint* LPCONNECTIONPOINT;

interface IEnumConnectionPoints : public IUnknown {
    STDMETHOD(Next)(ULONG cConnections, IConnectionPoint** ppCP, ULONG* pcFetched) = 0;
    STDMETHOD(Skip)(ULONG cConnections) = 0;
    STDMETHOD(Reset)() = 0;
    STDMETHOD(Clone)(IEnumConnectionPoints** ppEnum) = 0;
};

// FindConnectionPoint serves callers that know the event interface's id; the enumerator is for
// discovering what the object offers. Both hand out references that the caller releases.
interface IConnectionPointContainer : public IUnknown {
    STDMETHOD(EnumConnectionPoints)(IEnumConnectionPoints** ppEnum) = 0;
    STDMETHOD(FindConnectionPoint)(REFIID riid, IConnectionPoint** ppCP) = 0;
};
typedef IConnectionPointContainer* LPCONNECTIONPOINTCONTAINER;
