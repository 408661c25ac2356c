// COleDataObject and COleDataSource: reading a data object, and offering
// cached global blocks as one.
#include "mfc/afxole.h"

#include <cstring>

namespace {
// A given format is used whole, and cf is then ignored. Otherwise the request is for all of the
// content (index -1) as a global memory block.
FORMATETC DefaultFormat(CLIPFORMAT cf, LPFORMATETC given) {
    if (given) return *given;
    return FORMATETC{cf, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
}

// Returns null for a null or empty block and when memory runs out, so callers cannot tell these
// cases apart. GlobalSize may be larger than the size first asked for, so the copy can carry extra
// bytes at its end.
HGLOBAL CopyGlobal(HGLOBAL block) {
    SIZE_T size = block ? GlobalSize(block) : 0;
    const void* from = size ? GlobalLock(block) : nullptr;
    if (!from) return nullptr;
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
    if (copy) {
        std::memcpy(GlobalLock(copy), from, size);
        GlobalUnlock(copy);
    }
    GlobalUnlock(block);
    return copy;
}
}  // namespace

// OleInitialize returns S_FALSE when the thread is already initialized, and that counts as success
// here.
BOOL AfxOleInit() { return SUCCEEDED(OleInitialize(nullptr)); }

// ---- COleDataObject ----

void COleDataObject::Attach(LPDATAOBJECT lpDataObject, BOOL bAutoRelease) {
    // Has to come before the assignments, because it decides by the old m_bAutoRelease whether to
    // release the old object. The new pointer gets no AddRef: with bAutoRelease set, the caller's
    // reference passes to this wrapper.
    Release();
    m_lpDataObject = lpDataObject;
    m_bAutoRelease = bAutoRelease;
}

// The data object is not released, whatever m_bAutoRelease says; its reference goes back to the
// caller. The enumerator belongs to the wrapper and is dropped.
LPDATAOBJECT COleDataObject::Detach() {
    LPDATAOBJECT p = m_lpDataObject;
    m_lpDataObject = nullptr;
    if (m_lpEnumerator) m_lpEnumerator->Release();
    m_lpEnumerator = nullptr;
    return p;
}

void COleDataObject::Release() {
    // m_bAutoRelease covers only the data object, so the enumerator is released in either case.
    if (m_lpEnumerator) m_lpEnumerator->Release();
    m_lpEnumerator = nullptr;
    if (m_lpDataObject && m_bAutoRelease) m_lpDataObject->Release();
    m_lpDataObject = nullptr;
}

BOOL COleDataObject::IsDataAvailable(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc) {
    if (!m_lpDataObject) return FALSE;
    FORMATETC format = DefaultFormat(cfFormat, lpFormatEtc);
    // Compared with S_OK because other success codes, such as S_FALSE, do not mean that the format
    // is there.
    return m_lpDataObject->QueryGetData(&format) == S_OK;
}

BOOL COleDataObject::GetData(CLIPFORMAT cfFormat, LPSTGMEDIUM lpStgMedium, LPFORMATETC lpFormatEtc) {
    if (!m_lpDataObject || !lpStgMedium) return FALSE;
    FORMATETC format = DefaultFormat(cfFormat, lpFormatEtc);
    *lpStgMedium = STGMEDIUM{};
    return m_lpDataObject->GetData(&format, lpStgMedium) == S_OK;
}

HGLOBAL COleDataObject::GetGlobalData(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc) {
    FORMATETC format = DefaultFormat(cfFormat, lpFormatEtc);
    format.tymed = TYMED_HGLOBAL;
    STGMEDIUM medium{};
    // The adjusted format is passed along and takes precedence over cfFormat in GetData.
    if (!GetData(cfFormat, &medium, &format)) return nullptr;
    if (medium.tymed != TYMED_HGLOBAL) {
        ReleaseStgMedium(&medium);
        return nullptr;
    }
    if (!medium.pUnkForRelease) return medium.hGlobal;  // the caller's now
    // The giver keeps this block: the caller gets its own copy.
    HGLOBAL copy = CopyGlobal(medium.hGlobal);
    // Follows the copy, because releasing the medium lets its giver free the block.
    ReleaseStgMedium(&medium);
    return copy;
}

// Starts the enumeration afresh each time. If the object offers no enumerator, the pointer stays
// null and GetNextFormat returns FALSE at once.
void COleDataObject::BeginEnumFormats() {
    if (m_lpEnumerator) m_lpEnumerator->Release();
    m_lpEnumerator = nullptr;
    if (m_lpDataObject) m_lpDataObject->EnumFormatEtc(DATADIR_GET, &m_lpEnumerator);
}

BOOL COleDataObject::GetNextFormat(LPFORMATETC lpFormatEtc) {
    if (!m_lpEnumerator || !lpFormatEtc) return FALSE;
    ULONG got = 0;
    return m_lpEnumerator->Next(1, lpFormatEtc, &got) == S_OK && got == 1;
}

// ---- COleDataSource ----

COleDataSource::COleDataSource() { m_xDataObject.owner = this; }

COleDataSource::~COleDataSource() { Empty(); }

void COleDataSource::Empty() {
    for (Entry& e : m_cache) ReleaseStgMedium(&e.medium);
    m_cache.clear();
}

// tymed is a bit mask, so one shared bit is enough: a request for 5 (TYMED_HGLOBAL and
// TYMED_ISTREAM) finds an entry with 1. The index and target device are not compared. Use the
// returned pointer before the cache changes.
COleDataSource::Entry* COleDataSource::Find(const FORMATETC& format) {
    for (Entry& e : m_cache)
        if (e.format.cfFormat == format.cfFormat && e.format.dwAspect == format.dwAspect &&
            (e.format.tymed & format.tymed))
            return &e;
    return nullptr;
}

// Takes over the medium, which the caller must not free afterwards. An entry that already matches
// is released and replaced, so a format is not offered twice for the same aspect and medium.
void COleDataSource::CacheData(CLIPFORMAT cfFormat, LPSTGMEDIUM lpStgMedium, LPFORMATETC lpFormatEtc) {
    if (!lpStgMedium) return;
    FORMATETC format = DefaultFormat(cfFormat, lpFormatEtc);
    format.tymed = lpStgMedium->tymed;
    if (Entry* old = Find(format)) {
        ReleaseStgMedium(&old->medium);
        old->medium = *lpStgMedium;
        return;
    }
    m_cache.push_back(Entry{format, *lpStgMedium});
}

void COleDataSource::CacheGlobalData(CLIPFORMAT cfFormat, HGLOBAL hGlobal, LPFORMATETC lpFormatEtc) {
    STGMEDIUM medium{};
    medium.tymed = TYMED_HGLOBAL;
    medium.hGlobal = hGlobal;
    CacheData(cfFormat, &medium, lpFormatEtc);
}

DROPEFFECT COleDataSource::DoDragDrop(DWORD dwEffects, LPCRECT, COleDropSource* pDropSource) {
    // Serves when the caller brings no drop source. It can live on the stack because ::DoDragDrop
    // returns only when the drag has ended.
    COleDropSource plain;
    COleDropSource* source = pDropSource ? pDropSource : &plain;
    // The button held now drops; the other one cancels.
    source->m_dwButtonDrop = ::GetKeyState(VK_RBUTTON) < 0 && ::GetKeyState(VK_LBUTTON) >= 0 ? MK_RBUTTON : MK_LBUTTON;
    source->m_dwButtonCancel = source->m_dwButtonDrop == MK_LBUTTON ? MK_RBUTTON : MK_LBUTTON;
    source->m_bDragStarted = source->OnBeginDrag(nullptr);
    DWORD effect = DROPEFFECT_NONE;
    HRESULT hr = ::DoDragDrop(GetInterface(), source->GetInterface(), dwEffects, &effect);
    // A cancelled or failed drag reports DROPEFFECT_NONE, so a caller that deletes its data after
    // a move does so only after a real drop.
    return hr == DRAGDROP_S_DROP ? effect : DROPEFFECT_NONE;
}

STDMETHODIMP COleDataSource::XDataObject::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDataObject) {
        *ppv = static_cast<IDataObject*>(this);
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP COleDataSource::XDataObject::GetData(FORMATETC* pformatetcIn, STGMEDIUM* pmedium) {
    if (!pformatetcIn || !pmedium) return E_INVALIDARG;
    Entry* e = owner->Find(*pformatetcIn);
    if (!e) return DV_E_FORMATETC;
    if (e->medium.tymed != TYMED_HGLOBAL) return DV_E_TYMED;
    // The cache keeps its block; the caller gets a copy it frees.
    HGLOBAL copy = CopyGlobal(e->medium.hGlobal);
    if (!copy) return E_OUTOFMEMORY;
    pmedium->tymed = TYMED_HGLOBAL;
    pmedium->hGlobal = copy;
    // A null pUnkForRelease tells the receiver that the block is its own to free.
    pmedium->pUnkForRelease = nullptr;
    return S_OK;
}

STDMETHODIMP COleDataSource::XDataObject::QueryGetData(FORMATETC* pformatetc) {
    if (!pformatetc) return E_INVALIDARG;
    return owner->Find(*pformatetc) ? S_OK : DV_E_FORMATETC;
}

STDMETHODIMP COleDataSource::XDataObject::GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) {
    // The target device is cleared because the data does not depend on one, and the return code
    // says that the format given is already the canonical one.
    if (out) out->ptd = nullptr;
    return DATA_S_SAMEFORMATETC;
}

STDMETHODIMP COleDataSource::XDataObject::EnumFormatEtc(DWORD dwDirection, IEnumFORMATETC** ppenumFormatEtc) {
    if (!ppenumFormatEtc) return E_POINTER;
    *ppenumFormatEtc = nullptr;
    if (dwDirection != DATADIR_GET) return E_NOTIMPL;
    std::vector<FORMATETC> formats;
    // The list is taken from the cache at this moment, so formats cached later do not appear in an
    // enumerator already handed out.
    for (const Entry& e : owner->m_cache) formats.push_back(e.format);
    return SHCreateStdEnumFmtEtc(static_cast<UINT>(formats.size()), formats.data(), ppenumFormatEtc);
}
