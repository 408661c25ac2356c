/*
 * Declares how data is described, handed over and dragged between windows. A consumer fills a
 * FORMATETC, IDataObject::GetData answers with a STGMEDIUM, and ReleaseStgMedium ends its use.
 * During a drag the target receives the data object in DragEnter and Drop, the source is asked
 * whether to go on, and the effect is settled through pdwEffect.
 */
#pragma once
// Uniform data transfer and drag and drop: FORMATETC and STGMEDIUM, IDataObject
// with its format enumerator, IDropSource and IDropTarget.
#include "com/unknown.h"
#include "win32/types.h"

struct IStream;
struct IStorage;
struct IAdviseSink;
struct IEnumSTATDATA;

typedef WORD CLIPFORMAT;
typedef CLIPFORMAT* LPCLIPFORMAT;

typedef enum tagDVASPECT {
    DVASPECT_CONTENT = 1,
    DVASPECT_THUMBNAIL = 2,
    DVASPECT_ICON = 4,
    DVASPECT_DOCPRINT = 8
} DVASPECT;

// Bits, so a FORMATETC may accept several: TYMED_HGLOBAL | TYMED_ISTREAM is 5. The STGMEDIUM that
// comes back names a single one, here 1 or 4.
typedef enum tagTYMED {
    TYMED_HGLOBAL = 1,
    TYMED_FILE = 2,
    TYMED_ISTREAM = 4,
    TYMED_ISTORAGE = 8,
    TYMED_GDI = 16,
    TYMED_MFPICT = 32,
    TYMED_ENHMF = 64,
    TYMED_NULL = 0
} TYMED;

typedef struct tagDVTARGETDEVICE DVTARGETDEVICE;

typedef struct tagFORMATETC {
    CLIPFORMAT cfFormat;
    DVTARGETDEVICE* ptd;
    DWORD dwAspect;
    // -1 stands for the whole of the data; other values pick a part, such as a page, for aspects
    // that are split.
    LONG lindex;
    DWORD tymed;
} FORMATETC, *LPFORMATETC;

typedef struct tagSTGMEDIUM {
    DWORD tymed;
    // tymed selects the valid member; reading another one reinterprets a handle as a pointer or
    // the reverse. With TYMED_NULL no member is valid.
    union {
        HBITMAP hBitmap;
        HGLOBAL hGlobal;
        LPOLESTR lpszFileName;
        IStream* pstm;
        IStorage* pstg;
    };
    IUnknown* pUnkForRelease;  // when set, releasing it frees the medium
} STGMEDIUM, *LPSTGMEDIUM;

typedef struct tagSTATDATA STATDATA;

// Directions for EnumFormatEtc: formats that GetData can supply, or formats that SetData accepts.
#define DATADIR_GET 1
#define DATADIR_SET 2

#define DV_E_FORMATETC _HRESULT_TYPEDEF_(0x80040064L)
#define DV_E_DVTARGETDEVICE _HRESULT_TYPEDEF_(0x80040065L)
#define DV_E_LINDEX _HRESULT_TYPEDEF_(0x80040068L)
#define DV_E_TYMED _HRESULT_TYPEDEF_(0x80040069L)
#define DV_E_CLIPFORMAT _HRESULT_TYPEDEF_(0x8004006AL)
#define DV_E_DVASPECT _HRESULT_TYPEDEF_(0x8004006BL)
#define OLE_E_ADVISENOTSUPPORTED _HRESULT_TYPEDEF_(0x80040003L)
#define DATA_S_SAMEFORMATETC _HRESULT_TYPEDEF_(0x00040130L)

DEFINE_GUID(IID_IEnumFORMATETC, 0x00000103, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
DEFINE_GUID(IID_IDataObject, 0x0000010E, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
DEFINE_GUID(IID_IDropSource, 0x00000121, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
DEFINE_GUID(IID_IDropTarget, 0x00000122, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);

interface IEnumFORMATETC : public IUnknown {
    STDMETHOD(Next)(ULONG celt, FORMATETC* rgelt, ULONG* pceltFetched) = 0;
    STDMETHOD(Skip)(ULONG celt) = 0;
    STDMETHOD(Reset)() = 0;
    STDMETHOD(Clone)(IEnumFORMATETC** ppenum) = 0;
};
typedef IEnumFORMATETC* LPENUMFORMATETC;

// GetData allocates the medium and the caller releases it, while GetDataHere fills one the caller
// supplies. In SetData, a true fRelease passes ownership of the medium to the object on success;
// otherwise the caller still frees it.
interface IDataObject : public IUnknown {
    STDMETHOD(GetData)(FORMATETC* pformatetcIn, STGMEDIUM* pmedium) = 0;
    STDMETHOD(GetDataHere)(FORMATETC* pformatetc, STGMEDIUM* pmedium) = 0;
    STDMETHOD(QueryGetData)(FORMATETC* pformatetc) = 0;
    STDMETHOD(GetCanonicalFormatEtc)(FORMATETC* pformatectIn, FORMATETC* pformatetcOut) = 0;
    STDMETHOD(SetData)(FORMATETC* pformatetc, STGMEDIUM* pmedium, BOOL fRelease) = 0;
    STDMETHOD(EnumFormatEtc)(DWORD dwDirection, IEnumFORMATETC** ppenumFormatEtc) = 0;
    STDMETHOD(DAdvise)(FORMATETC* pformatetc, DWORD advf, IAdviseSink* pAdvSink, DWORD* pdwConnection) = 0;
    STDMETHOD(DUnadvise)(DWORD dwConnection) = 0;
    STDMETHOD(EnumDAdvise)(IEnumSTATDATA** ppenumAdvise) = 0;
};
typedef IDataObject* LPDATAOBJECT;

// Drop effects.
typedef DWORD DROPEFFECT;
#define DROPEFFECT_NONE 0
#define DROPEFFECT_COPY 1
#define DROPEFFECT_MOVE 2
#define DROPEFFECT_LINK 4
// Combined with another effect while the target scrolls, as in 0x80000001 for copying, so mask it
// off before comparing effects.
#define DROPEFFECT_SCROLL 0x80000000

// Drop and cancel are both success codes, so SUCCEEDED cannot tell them apart; compare the value
// itself.
#define DRAGDROP_S_DROP _HRESULT_TYPEDEF_(0x00040100L)
#define DRAGDROP_S_CANCEL _HRESULT_TYPEDEF_(0x00040101L)
#define DRAGDROP_S_USEDEFAULTCURSORS _HRESULT_TYPEDEF_(0x00040102L)
#define DRAGDROP_E_NOTREGISTERED _HRESULT_TYPEDEF_(0x80040100L)
#define DRAGDROP_E_ALREADYREGISTERED _HRESULT_TYPEDEF_(0x80040101L)
#define DRAGDROP_E_INVALIDHWND _HRESULT_TYPEDEF_(0x80040102L)

// Key states of drag and drop are the mouse messages' MK_ bits, with Alt added.
#ifndef MK_ALT
#define MK_ALT 0x0020
#endif

typedef struct _POINTL {
    LONG x;
    LONG y;
} POINTL, *PPOINTL;

interface IDropSource : public IUnknown {
    STDMETHOD(QueryContinueDrag)(BOOL fEscapePressed, DWORD grfKeyState) = 0;
    STDMETHOD(GiveFeedback)(DWORD dwEffect) = 0;
};
typedef IDropSource* LPDROPSOURCE;

// A drag over a target starts with DragEnter, repeats DragOver and ends in either DragLeave or
// Drop. DragOver gets no data object, so a target that needs it there must keep a reference from
// DragEnter and release it at either ending. On entry pdwEffect holds the effects the source
// allows; on return, the chosen one.
interface IDropTarget : public IUnknown {
    STDMETHOD(DragEnter)(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) = 0;
    STDMETHOD(DragOver)(DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) = 0;
    STDMETHOD(DragLeave)() = 0;
    STDMETHOD(Drop)(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) = 0;
};
typedef IDropTarget* LPDROPTARGET;

extern "C" {
// Frees the medium: GlobalFree of an HGLOBAL, Release of a stream or storage,
// or only Release of pUnkForRelease when one is given.
void ReleaseStgMedium(LPSTGMEDIUM pmedium);
}
