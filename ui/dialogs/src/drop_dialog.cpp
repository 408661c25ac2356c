// CDropDialog: drop target set-up, the drag-enter, drag-over and drop rules with
// the extension filters, and dragging files out.
#include "ui/drop_dialog.h"

#include <cstring>
#include <string>
#include <vector>

// Moves files into and out of a dialog by OLE drag and drop. The framework calls
// CDropTargetForwarder, which passes enter, over, leave and drop on to CDropDialog; there
// OnDragEnter reads the file list, tests its extensions against two filter lists and notes the
// verdict in m_bDragAccepted. OnDrop clears that state, then hands the list to OnDropFiles.
// Outbound, BuildDropFiles lays out the names for DragFiles or DragFilesWithSource, and
// CFileDropSource cancels the latter's drag when it comes back over its own dialog. Data in the
// control format goes to separate overridable methods and skips the filters.
const UINT g_cfKavrionFiles = ::RegisterClipboardFormat("KavrionFiles");
const UINT g_cfKavrionControl = ::RegisterClipboardFormat("KavrionControl");

namespace {

// Cuts the text at blanks and commas; the terminating NUL closes the last token too. Empty tokens
// are dropped, so "MPG, AVI" gives MPG and AVI although a comma and a blank stand between them.
// NULL leaves the list empty, which OnDragEnter reads as no filter.
void SplitExtensions(LPCSTR text, CStringArray& out) {
    out.RemoveAll();
    if (!text) return;
    std::string token;
    for (const char* p = text;; ++p) {
        if (*p == '\0' || *p == ' ' || *p == ',') {
            if (!token.empty()) out.Add(CString(token.c_str()));
            token.clear();
            if (*p == '\0') break;
        } else {
            token += *p;
        }
    }
}

BOOL Contains(const CStringArray& list, const CString& text) {
    for (INT_PTR i = 0; i < list.GetSize(); ++i)
        if (list[i].CompareNoCase(text) == 0) return TRUE;
    return FALSE;
}

// The upper-case extension of a file name: the text after the last dot of its
// name part when something follows the dot, less trailing blanks; else empty.
CString ExtensionOf(const std::string& path) {
    size_t nameStart = path.rfind('/');
    nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
    size_t dot = path.rfind('.');
    // With "/v/my.clips/take" the last dot is at index 5 and the name starts at 12, so the
    // folder's dot gives no extension. The last test turns away a name that ends in its dot.
    if (dot == std::string::npos || dot < nameStart || dot + 1 >= path.size()) return CString();
    std::string ext = path.substr(dot + 1);
    while (!ext.empty() && ext.back() == ' ') ext.pop_back();
    CString result(ext.c_str());
    result.MakeUpper();
    return result;
}

// Every name of a file-list block, whole.
std::vector<std::string> NamesOf(HGLOBAL block) {
    std::vector<std::string> names;
    HDROP drop = static_cast<HDROP>(block);
    UINT count = ::DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        UINT length = ::DragQueryFile(drop, i, nullptr, 0);
        std::string name(length + 1, '\0');
        ::DragQueryFile(drop, i, name.data(), length + 1);
        name.resize(length);
        names.push_back(std::move(name));
    }
    return names;
}

}  // namespace

// ---- the drop target ----

DROPEFFECT CDropTargetForwarder::OnDragEnter(CWnd*, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) {
    // Kept because OnDrop is given no key state and has to ask the drag-over rules with the last
    // one seen.
    m_lastKeyState = dwKeyState;
    return m_pDialog->OnDragEnter(pDataObject, dwKeyState, point);
}

DROPEFFECT CDropTargetForwarder::OnDragOver(CWnd*, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) {
    m_lastKeyState = dwKeyState;
    return m_pDialog->OnDragOver(pDataObject, dwKeyState, point);
}

BOOL CDropTargetForwarder::OnDrop(CWnd*, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point) {
    // The scroll answer may have shown an effect that the drag-over rules would
    // not give; as in the framework, the drop goes by those rules.
    if (m_pDialog->OnDragOver(pDataObject, m_lastKeyState, point) == DROPEFFECT_NONE) {
        m_pDialog->OnDragLeave();
        return FALSE;
    }
    return m_pDialog->OnDrop(pDataObject, dropEffect, point);
}

DROPEFFECT CDropTargetForwarder::OnDropEx(CWnd*, COleDataObject* pDataObject, DROPEFFECT dropDefault,
                                          DROPEFFECT dropList, CPoint point) {
    return m_pDialog->OnDropEx(pDataObject, dropDefault, dropList, point);
}

void CDropTargetForwarder::OnDragLeave(CWnd*) { m_pDialog->OnDragLeave(); }

DROPEFFECT CDropTargetForwarder::OnDragScroll(CWnd*, DWORD dwKeyState, CPoint) {
    m_lastKeyState = dwKeyState;
    const bool ctrl = dwKeyState & MK_CONTROL, shift = dwKeyState & MK_SHIFT, alt = dwKeyState & MK_ALT;
    // Both keys together must be tested first: Ctrl+Shift means link, and the single-key test
    // below would turn it into a copy.
    if (ctrl && shift) return DROPEFFECT_LINK | DROPEFFECT_SCROLL;
    if (ctrl) return DROPEFFECT_COPY | DROPEFFECT_SCROLL;
    if (alt || shift) return DROPEFFECT_MOVE | DROPEFFECT_SCROLL;
    return DROPEFFECT_COPY | DROPEFFECT_MOVE;
}

SCODE CFileDropSource::QueryContinueDrag(BOOL bEscapePressed, DWORD dwKeyState) {
    // m_bOverSelf is set by the dialog's OnDragEnter during this same drag, so coming back over
    // the source dialog cancels before a release of the button can count as a drop.
    if (bEscapePressed || (dwKeyState & m_dwButtonCancel) || m_pDialog->m_bOverSelf) return DRAGDROP_S_CANCEL;
    if (!(dwKeyState & m_dwButtonDrop)) return m_bDragStarted ? DRAGDROP_S_DROP : DRAGDROP_S_CANCEL;
    return S_OK;
}

// ---- the dialog ----

BEGIN_MESSAGE_MAP(CDropDialog, CDialog)
ON_WM_DESTROY()
ON_WM_CLOSE()
ON_WM_NCDESTROY()
ON_MESSAGE(WM_OWNER_NOTIFY, OnOwnerNotify)
END_MESSAGE_MAP()

CDropDialog::CDropDialog(UINT nIDTemplate, CWnd* pParentWnd) : CDialog(nIDTemplate, pParentWnd) {}
CDropDialog::CDropDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd) : CDialog(lpszTemplateName, pParentWnd) {}

CDropDialog::~CDropDialog() {
    // A dialog destroyed without its window going first still lets go of its target.
    if (m_pDropTarget) {
        m_pDropTarget->Revoke();
        delete m_pDropTarget;
    }
}

void CDropDialog::SetExtensionFilters(LPCSTR include, LPCSTR exclude) {
    SplitExtensions(include, m_includeExtensions);
    SplitExtensions(exclude, m_excludeExtensions);
}

void CDropDialog::OnDestroy() { CDialog::OnDestroy(); }

void CDropDialog::OnNcDestroy() {
    // The target is revoked while the window handle is still known, before CDialog::OnNcDestroy
    // detaches it. Clearing the pointer keeps the destructor from deleting the target a second
    // time.
    if (m_pDropTarget) {
        m_pDropTarget->Revoke();
        delete m_pDropTarget;
        m_pDropTarget = nullptr;
    }
    CDialog::OnNcDestroy();
}

// Returns a block the caller owns and must free, as OnDragEnter and OnDrop do, or NULL when
// neither format is on offer. CF_HDROP wins when both are there.
HGLOBAL CDropDialog::GetFileList(COleDataObject* pDataObject) {
    if (!pDataObject) return nullptr;
    HGLOBAL list = pDataObject->GetGlobalData(CF_HDROP);
    if (!list) list = pDataObject->GetGlobalData(static_cast<CLIPFORMAT>(g_cfKavrionFiles));
    return list;
}

DROPEFFECT CDropDialog::QueryDragScroll(DWORD, CPoint) { return DROPEFFECT_NONE; }

BOOL CDropDialog::GetDropDescription(CString* text, int* value) {
    if (text) text->Empty();
    if (value) *value = 0;
    return TRUE;
}

DROPEFFECT CDropDialog::GetDropEffect(CPoint) { return m_dropEffect; }
void CDropDialog::OnDropFiles(HGLOBAL) {}
void CDropDialog::OnDropControlData(HGLOBAL) {}
// -1 is the framework's sign for "not handled", after which it goes on to OnDrop. An override that
// returns another value takes the drop over.
DROPEFFECT CDropDialog::OnDropEx(COleDataObject*, DROPEFFECT, DROPEFFECT, CPoint) {
    return static_cast<DROPEFFECT>(-1);
}
DROPEFFECT CDropDialog::OnDragEnterControl(COleDataObject*, DWORD, CPoint) { return DROPEFFECT_NONE; }
BOOL CDropDialog::OnDropControl(COleDataObject*, DROPEFFECT, CPoint) { return FALSE; }

DROPEFFECT CDropDialog::OnDragEnter(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) {
    // A drag begun by DragFilesWithSource has come back to this dialog; the flag makes
    // CFileDropSource cancel it. DragFiles does not set m_bDraggingOut, so its drags are treated
    // here like foreign ones.
    if (m_bDraggingOut) {
        m_bOverSelf = TRUE;
        return DROPEFFECT_NONE;
    }
    m_bDragAccepted = FALSE;
    if (pDataObject && pDataObject->IsDataAvailable(static_cast<CLIPFORMAT>(g_cfKavrionControl))) {
        m_bDragAccepted = TRUE;
        return OnDragEnterControl(pDataObject, dwKeyState, point);
    }
    m_dragExtensions.RemoveAll();
    HGLOBAL list = GetFileList(pDataObject);
    if (!list) return DROPEFFECT_NONE;
    for (const std::string& name : NamesOf(list)) {
        CString ext = ExtensionOf(name);
        if (!Contains(m_dragExtensions, ext)) m_dragExtensions.Add(ext);
    }
    ::GlobalFree(list);

    // One unsuitable file refuses the whole drag. With an include list, a file without extension
    // is refused, since its empty entry matches nothing; an exclude list alone lets it through, as
    // SplitExtensions stores no empty tokens. A refusal leaves m_bDragAccepted FALSE.
    if (m_includeExtensions.GetSize() || m_excludeExtensions.GetSize()) {
        for (INT_PTR i = 0; i < m_dragExtensions.GetSize(); ++i) {
            const CString& ext = m_dragExtensions[i];
            if (m_includeExtensions.GetSize() && !Contains(m_includeExtensions, ext)) return DROPEFFECT_NONE;
            if (Contains(m_excludeExtensions, ext)) return DROPEFFECT_NONE;
        }
    }
    m_bDragAccepted = TRUE;
    return OnDragOver(pDataObject, dwKeyState, point);
}

DROPEFFECT CDropDialog::OnDragOver(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) {
    if (!IsDragTaken()) return DROPEFFECT_NONE;
    if (pDataObject && pDataObject->IsDataAvailable(static_cast<CLIPFORMAT>(g_cfKavrionControl)))
        return OnDragEnterControl(pDataObject, dwKeyState, point);
    // Tested before the keys, so Ctrl and Alt do not decide the effect of a right-button drag;
    // GetDropEffect does.
    if (dwKeyState & MK_RBUTTON) {
        m_bRightButton = TRUE;
        return GetDropEffect(point);
    }
    if (dwKeyState & MK_CONTROL) return DROPEFFECT_COPY;
    if (dwKeyState & MK_ALT) return DROPEFFECT_MOVE;
    return GetDropEffect(point);
}

void CDropDialog::OnDragLeave() {
    m_bRightButton = FALSE;
    m_bDragAccepted = FALSE;
    m_dragExtensions.RemoveAll();
}

BOOL CDropDialog::OnDrop(COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point) {
    // Clears the drag's state before the handlers run, so an OnDropFiles override finds
    // m_dragExtensions already empty; what it needs from there must be noted earlier, for instance
    // in GetDropEffect.
    OnDragLeave();
    m_bDropRejected = FALSE;
    HGLOBAL list = GetFileList(pDataObject);
    if (!list) {
        if (pDataObject && pDataObject->IsDataAvailable(static_cast<CLIPFORMAT>(g_cfKavrionControl)))
            return OnDropControl(pDataObject, dropEffect, point);
        return FALSE;
    }
    // The block is lent: it is freed right after the call, so an override must copy what it wants
    // to keep and must not free it.
    OnDropFiles(list);
    ::GlobalFree(list);
    return !m_bDropRejected;
}

// ---- dragging out ----

HGLOBAL CDropDialog::BuildDropFiles(CStringArray* paths) {
    // The extra byte is the NUL that ends the list, besides the one after each name: "/a.mpg" and
    // "/b/c.avi" need 20 + 1 + 7 + 9 = 37 bytes, and a null or empty list gives 21.
    SIZE_T size = sizeof(DROPFILES) + 1;
    const INT_PTR count = paths ? paths->GetSize() : 0;
    for (INT_PTR i = 0; i < count; ++i) size += static_cast<SIZE_T>((*paths)[i].GetLength()) + 1;
    // Zeroed memory supplies the NULs after the names and the list, and leaves fWide at zero,
    // which marks the names as single-byte text.
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE | GMEM_ZEROINIT, size);
    if (!block) return nullptr;
    auto* header = static_cast<DROPFILES*>(::GlobalLock(block));
    if (!header) {
        ::GlobalFree(block);
        return nullptr;
    }
    header->pFiles = sizeof(DROPFILES);
    char* names = reinterpret_cast<char*>(header) + sizeof(DROPFILES);
    for (INT_PTR i = 0; i < count; ++i) {
        const CString& path = (*paths)[i];
        std::memcpy(names, static_cast<LPCSTR>(path), static_cast<size_t>(path.GetLength()));
        names += path.GetLength() + 1;  // the NUL is already there
    }
    ::GlobalUnlock(block);
    return block;
}

DROPEFFECT CDropDialog::DragFiles(CStringArray* paths, DROPEFFECT allowed, BOOL privateFormat) {
    HGLOBAL block = BuildDropFiles(paths);
    if (!block) return DROPEFFECT_NONE;
    COleDataSource source;
    // The data source takes the block over here, so this method must not free it.
    source.CacheGlobalData(static_cast<CLIPFORMAT>(privateFormat ? g_cfKavrionFiles : CF_HDROP), block);
    return source.DoDragDrop(allowed);
}

BOOL CDropDialog::DragFilesWithSource(CStringArray* paths, DROPEFFECT* allowedInEffectOut, BOOL privateFormat) {
    HGLOBAL block = BuildDropFiles(paths);
    if (!block) return FALSE;
    COleDataSource source;
    source.CacheGlobalData(static_cast<CLIPFORMAT>(privateFormat ? g_cfKavrionFiles : CF_HDROP), block);
    CFileDropSource steering(this);
    const DROPEFFECT allowed =
        allowedInEffectOut ? *allowedInEffectOut : DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    m_bDraggingOut = TRUE;
    m_bOverSelf = FALSE;
    DROPEFFECT effect;
    {
        CWaitCursor wait;
        // Runs until the drag ends. Meanwhile OnDragEnter may set m_bOverSelf and the steering
        // object reads it, which is why both flags are put in order before the call.
        effect = source.DoDragDrop(allowed, nullptr, &steering);
    }
    m_bDraggingOut = FALSE;
    if (allowedInEffectOut) *allowedInEffectOut = effect;
    return !m_bOverSelf;
}
