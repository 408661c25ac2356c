#pragma once
// Monikers, bind contexts, the running object table and property bags.
#include "com/oleauto.h"
#include "com/storage.h"

DEFINE_GUID(IID_IMoniker, 0x0000000F, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
DEFINE_GUID(IID_IEnumMoniker, 0x00000102, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
DEFINE_GUID(IID_IBindCtx, 0x0000000E, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
DEFINE_GUID(IID_IRunningObjectTable, 0x00000010, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
DEFINE_GUID(IID_IEnumUnknown, 0x00000100, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
DEFINE_GUID(IID_IPropertyBag, 0x55272A00, 0x42CB, 0x11CE, 0x81, 0x35, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51);
DEFINE_GUID(IID_IErrorLog, 0x3127CA40, 0x446E, 0x11CE, 0x81, 0x35, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51);
DEFINE_GUID(IID_IPersistPropertyBag, 0x37D84F60, 0x42CB, 0x11CE, 0x81, 0x35, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51);

interface IMoniker;
interface IEnumMoniker;
interface IRunningObjectTable;

typedef struct tagBIND_OPTS {
    DWORD cbStruct;
    DWORD grfFlags;
    DWORD grfMode;
    DWORD dwTickCountDeadline;
} BIND_OPTS, *LPBIND_OPTS;

interface IEnumString;

interface IBindCtx : public IUnknown {
    STDMETHOD(RegisterObjectBound)(IUnknown* punk) = 0;
    STDMETHOD(RevokeObjectBound)(IUnknown* punk) = 0;
    STDMETHOD(ReleaseBoundObjects)() = 0;
    STDMETHOD(SetBindOptions)(BIND_OPTS* pbindopts) = 0;
    STDMETHOD(GetBindOptions)(BIND_OPTS* pbindopts) = 0;
    STDMETHOD(GetRunningObjectTable)(IRunningObjectTable** pprot) = 0;
    STDMETHOD(RegisterObjectParam)(LPOLESTR pszKey, IUnknown* punk) = 0;
    STDMETHOD(GetObjectParam)(LPOLESTR pszKey, IUnknown** ppunk) = 0;
    STDMETHOD(EnumObjectParam)(IEnumString** ppenum) = 0;
    STDMETHOD(RevokeObjectParam)(LPOLESTR pszKey) = 0;
};
typedef IBindCtx* LPBC;
typedef IBindCtx* LPBINDCTX;

typedef enum tagMKSYS {
    MKSYS_NONE = 0,
    MKSYS_GENERICCOMPOSITE = 1,
    MKSYS_FILEMONIKER = 2,
    MKSYS_ANTIMONIKER = 3,
    MKSYS_ITEMMONIKER = 4,
    MKSYS_POINTERMONIKER = 5
} MKSYS;

interface IMoniker : public IPersistStream {
    STDMETHOD(BindToObject)(IBindCtx* pbc, IMoniker* pmkToLeft, REFIID riidResult, void** ppvResult) = 0;
    STDMETHOD(BindToStorage)(IBindCtx* pbc, IMoniker* pmkToLeft, REFIID riid, void** ppvObj) = 0;
    STDMETHOD(Reduce)(IBindCtx* pbc, DWORD dwReduceHowFar, IMoniker** ppmkToLeft, IMoniker** ppmkReduced) = 0;
    STDMETHOD(ComposeWith)(IMoniker* pmkRight, BOOL fOnlyIfNotGeneric, IMoniker** ppmkComposite) = 0;
    STDMETHOD(Enum)(BOOL fForward, IEnumMoniker** ppenumMoniker) = 0;
    STDMETHOD(IsEqual)(IMoniker* pmkOtherMoniker) = 0;
    STDMETHOD(Hash)(DWORD* pdwHash) = 0;
    STDMETHOD(IsRunning)(IBindCtx* pbc, IMoniker* pmkToLeft, IMoniker* pmkNewlyRunning) = 0;
    STDMETHOD(GetTimeOfLastChange)(IBindCtx* pbc, IMoniker* pmkToLeft, FILETIME* pFileTime) = 0;
    STDMETHOD(Inverse)(IMoniker** ppmk) = 0;
    STDMETHOD(CommonPrefixWith)(IMoniker* pmkOther, IMoniker** ppmkPrefix) = 0;
    STDMETHOD(RelativePathTo)(IMoniker* pmkOther, IMoniker** ppmkRelPath) = 0;
    STDMETHOD(GetDisplayName)(IBindCtx* pbc, IMoniker* pmkToLeft, LPOLESTR* ppszDisplayName) = 0;
    STDMETHOD(ParseDisplayName)
    (IBindCtx* pbc, IMoniker* pmkToLeft, LPOLESTR pszDisplayName, ULONG* pchEaten, IMoniker** ppmkOut) = 0;
    STDMETHOD(IsSystemMoniker)(DWORD* pdwMksys) = 0;
};
typedef IMoniker* LPMONIKER;

interface IEnumMoniker : public IUnknown {
    STDMETHOD(Next)(ULONG celt, IMoniker** rgelt, ULONG* pceltFetched) = 0;
    STDMETHOD(Skip)(ULONG celt) = 0;
    STDMETHOD(Reset)() = 0;
    STDMETHOD(Clone)(IEnumMoniker** ppenum) = 0;
};
typedef IEnumMoniker* LPENUMMONIKER;

#define ROTFLAGS_REGISTRATIONKEEPSALIVE 0x1
#define ROTFLAGS_ALLOWANYCLIENT 0x2

interface IRunningObjectTable : public IUnknown {
    STDMETHOD(Register)(DWORD grfFlags, IUnknown* punkObject, IMoniker* pmkObjectName, DWORD* pdwRegister) = 0;
    STDMETHOD(Revoke)(DWORD dwRegister) = 0;
    STDMETHOD(IsRunning)(IMoniker* pmkObjectName) = 0;
    STDMETHOD(GetObject)(IMoniker* pmkObjectName, IUnknown** ppunkObject) = 0;
    STDMETHOD(NoteChangeTime)(DWORD dwRegister, FILETIME* pfiletime) = 0;
    STDMETHOD(GetTimeOfLastChange)(IMoniker* pmkObjectName, FILETIME* pfiletime) = 0;
    STDMETHOD(EnumRunning)(IEnumMoniker** ppenumMoniker) = 0;
};
typedef IRunningObjectTable* LPRUNNINGOBJECTTABLE;

interface IErrorLog : public IUnknown {
    STDMETHOD(AddError)(LPCOLESTR pszPropName, EXCEPINFO* pExcepInfo) = 0;
};

interface IPropertyBag : public IUnknown {
    STDMETHOD(Read)(LPCOLESTR pszPropName, VARIANT* pVar, IErrorLog* pErrorLog) = 0;
    STDMETHOD(Write)(LPCOLESTR pszPropName, VARIANT* pVar) = 0;
};
typedef IPropertyBag* LPPROPERTYBAG;

interface IPersistPropertyBag : public IPersist {
    STDMETHOD(InitNew)() = 0;
    STDMETHOD(Load)(IPropertyBag* pPropBag, IErrorLog* pErrorLog) = 0;
    STDMETHOD(Save)(IPropertyBag* pPropBag, BOOL fClearDirty, BOOL fSaveAllProperties) = 0;
};

extern "C" {
HRESULT CreateBindCtx(DWORD reserved, LPBC* ppbc);
// The process's table (objects are found by moniker equality within this process).
HRESULT GetRunningObjectTable(DWORD reserved, LPRUNNINGOBJECTTABLE* pprot);
// An item moniker: display name delimiter + item; equal when both texts are equal
// (the item compared without regard to case).
HRESULT CreateItemMoniker(LPCOLESTR lpszDelim, LPCOLESTR lpszItem, LPMONIKER* ppmk);
}

namespace com {

// A moniker whose methods all answer E_NOTIMPL except those a subclass overrides and the
// IPersist/IUnknown basics: the base of the platform's device and compressor monikers.
// Instances are created with reference count 1.
class MonikerBase : public IMoniker {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    STDMETHODIMP GetClassID(CLSID* pClassID) override;
    STDMETHODIMP IsDirty() override { return S_FALSE; }
    STDMETHODIMP Load(IStream*) override { return E_NOTIMPL; }
    STDMETHODIMP Save(IStream*, BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }

    STDMETHODIMP BindToObject(IBindCtx*, IMoniker*, REFIID, void** ppv) override;
    STDMETHODIMP BindToStorage(IBindCtx*, IMoniker*, REFIID, void** ppv) override;
    STDMETHODIMP Reduce(IBindCtx*, DWORD, IMoniker**, IMoniker** ppmkReduced) override;
    STDMETHODIMP ComposeWith(IMoniker*, BOOL, IMoniker**) override { return E_NOTIMPL; }
    STDMETHODIMP Enum(BOOL, IEnumMoniker** ppenum) override;
    // Equal when the other moniker is of the same class and has the same display name.
    STDMETHODIMP IsEqual(IMoniker* pmkOther) override;
    STDMETHODIMP Hash(DWORD* pdwHash) override;
    STDMETHODIMP IsRunning(IBindCtx*, IMoniker*, IMoniker*) override { return S_FALSE; }
    STDMETHODIMP GetTimeOfLastChange(IBindCtx*, IMoniker*, FILETIME*) override { return E_NOTIMPL; }
    STDMETHODIMP Inverse(IMoniker**) override { return E_NOTIMPL; }
    STDMETHODIMP CommonPrefixWith(IMoniker*, IMoniker**) override { return E_NOTIMPL; }
    STDMETHODIMP RelativePathTo(IMoniker*, IMoniker**) override { return E_NOTIMPL; }
    STDMETHODIMP GetDisplayName(IBindCtx*, IMoniker*, LPOLESTR* ppsz) override;
    STDMETHODIMP ParseDisplayName(IBindCtx*, IMoniker*, LPOLESTR, ULONG*, IMoniker**) override { return E_NOTIMPL; }
    STDMETHODIMP IsSystemMoniker(DWORD* pdwMksys) override;

protected:
    MonikerBase() = default;
    virtual ~MonikerBase() = default;
    // The class reported by GetClassID; IsEqual compares it.
    virtual CLSID MonikerClass() const = 0;
    // The display name (GetDisplayName returns a CoTaskMemAlloc'ed copy).
    virtual std::u16string DisplayName() const = 0;

private:
    LONG refs_ = 1;
};

// A property bag held in memory. Read of a missing name returns E_INVALIDARG; Read
// converts to the type the caller asks for in pVar->vt (VT_EMPTY: the stored type).
HRESULT CreateMemoryPropertyBag(IPropertyBag** bag);

// An enumerator over a list of monikers (each AddRef'ed by the enumerator).
HRESULT CreateMonikerEnumerator(IMoniker* const* monikers, ULONG count, IEnumMoniker** ppenum);

// A CoTaskMemAlloc'ed copy of a UTF-16 string.
LPOLESTR CoTaskStrDup(const std::u16string& text);

}  // namespace com
