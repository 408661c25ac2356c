// The shared behaviour of the platform's monikers.
#include "com/com.h"
#include "win32/sync.h"

namespace com {

// Supplies the reference counting, identity and default answers shared by monikers. A derived
// class provides MonikerClass and DisplayName, and GetClassID, IsEqual, Hash and GetDisplayName
// are built on those two. Binding is refused here, so a moniker that can bind has to override it.
STDMETHODIMP MonikerBase::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    // The four interfaces form one inheritance chain, so a single IMoniker pointer serves for each
    // of them.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IPersist) || IsEqualIID(riid, IID_IPersistStream) ||
        IsEqualIID(riid, IID_IMoniker)) {
        *ppv = static_cast<IMoniker*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) MonikerBase::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }

STDMETHODIMP_(ULONG) MonikerBase::Release() {
    LONG n = InterlockedDecrement(&refs_);
    if (n == 0) delete this;
    return static_cast<ULONG>(n);
}

STDMETHODIMP MonikerBase::GetClassID(CLSID* pClassID) {
    if (!pClassID) return E_POINTER;
    *pClassID = MonikerClass();
    return S_OK;
}

STDMETHODIMP MonikerBase::BindToObject(IBindCtx*, IMoniker*, REFIID, void** ppv) {
    if (ppv) *ppv = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP MonikerBase::BindToStorage(IBindCtx*, IMoniker*, REFIID, void** ppv) {
    if (ppv) *ppv = nullptr;
    return MK_E_NOSTORAGE;
}

STDMETHODIMP MonikerBase::Reduce(IBindCtx*, DWORD, IMoniker**, IMoniker** ppmkReduced) {
    if (!ppmkReduced) return E_POINTER;
    *ppmkReduced = this;
    // The returned pointer is a reference of its own, which the caller releases.
    AddRef();
    return MK_S_REDUCED_TO_SELF;
}

STDMETHODIMP MonikerBase::Enum(BOOL, IEnumMoniker** ppenum) {
    // Success with a null enumerator says that the moniker has no components to list.
    if (!ppenum) return E_POINTER;
    *ppenum = nullptr;
    return S_OK;
}

STDMETHODIMP MonikerBase::IsEqual(IMoniker* other) {
    if (!other) return E_INVALIDARG;
    CLSID theirs;
    // The class is checked first, so a moniker of another class with the same display name is not
    // equal.
    if (FAILED(other->GetClassID(&theirs)) || !IsEqualGUID(theirs, MonikerClass())) return S_FALSE;
    LPOLESTR name = nullptr;
    if (FAILED(other->GetDisplayName(nullptr, nullptr, &name)) || !name) return S_FALSE;
    // Exact comparison, case included; Hash uses the same unfolded name, so equal monikers hash
    // alike.
    bool same = DisplayName() == std::u16string(name);
    CoTaskMemFree(name);
    return same ? S_OK : S_FALSE;
}

STDMETHODIMP MonikerBase::Hash(DWORD* pdwHash) {
    if (!pdwHash) return E_POINTER;
    DWORD h = 0;
    for (char16_t c : DisplayName()) h = h * 31 + c;
    *pdwHash = h;
    return S_OK;
}

STDMETHODIMP MonikerBase::GetDisplayName(IBindCtx*, IMoniker*, LPOLESTR* ppsz) {
    if (!ppsz) return E_POINTER;
    *ppsz = CoTaskStrDup(DisplayName());
    // The caller frees the name with CoTaskMemFree, as IsEqual does.
    return *ppsz ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP MonikerBase::IsSystemMoniker(DWORD* pdwMksys) {
    if (!pdwMksys) return E_POINTER;
    *pdwMksys = MKSYS_NONE;
    return S_FALSE;
}

}  // namespace com
