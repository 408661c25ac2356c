// COleDropSource and COleDropTarget: the MFC side of a drag, over the window
// layer's DoDragDrop and RegisterDragDrop.
#include "mfc/afxole.h"

// ---- COleDropSource ----

COleDropSource::COleDropSource() {
    m_xDropSource.owner = this;
    m_dwButtonDrop = MK_LBUTTON;
    m_dwButtonCancel = MK_RBUTTON;
}

// Escape and the cancel button outrank a release of the drop button. With the constructor's
// defaults, a key state of MK_LBUTTON goes on, MK_LBUTTON | MK_RBUTTON cancels, and 0 drops if
// m_bDragStarted is set and cancels if it isn't.
SCODE COleDropSource::QueryContinueDrag(BOOL bEscapePressed, DWORD dwKeyState) {
    if (bEscapePressed || (dwKeyState & m_dwButtonCancel)) return DRAGDROP_S_CANCEL;
    if (!(dwKeyState & m_dwButtonDrop)) return m_bDragStarted ? DRAGDROP_S_DROP : DRAGDROP_S_CANCEL;
    return S_OK;
}

SCODE COleDropSource::GiveFeedback(DROPEFFECT) { return DRAGDROP_S_USEDEFAULTCURSORS; }

// The drag counts as started at once: the window layer reports no moves
// before DoDragDrop runs.
BOOL COleDropSource::OnBeginDrag(CWnd*) { return TRUE; }

STDMETHODIMP COleDropSource::XDropSource::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDropSource) {
        *ppv = static_cast<IDropSource*>(this);
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP COleDropSource::XDropSource::QueryContinueDrag(BOOL fEscapePressed, DWORD grfKeyState) {
    return owner->QueryContinueDrag(fEscapePressed, grfKeyState);
}

STDMETHODIMP COleDropSource::XDropSource::GiveFeedback(DWORD dwEffect) { return owner->GiveFeedback(dwEffect); }

// ---- COleDropTarget ----

COleDropTarget::COleDropTarget() { m_xDropTarget.owner = this; }

// RegisterDragDrop was given the address of m_xDropTarget, a member of this object, so the
// registration has to end before the memory goes.
COleDropTarget::~COleDropTarget() { Revoke(); }

// One target serves one window at a time: a second call fails until Revoke clears m_hWnd. The
// handle is stored only after the registration succeeded, so Revoke has nothing to undo after a
// failure.
BOOL COleDropTarget::Register(CWnd* pWnd) {
    HWND hwnd = pWnd->GetSafeHwnd();
    if (!hwnd || m_hWnd) return FALSE;
    if (FAILED(::RegisterDragDrop(hwnd, &m_xDropTarget))) return FALSE;
    m_hWnd = hwnd;
    return TRUE;
}

// A null m_hWnd makes repeated calls do nothing, so the destructor can follow an explicit Revoke.
// Data still held from a drag over the window is let go too.
void COleDropTarget::Revoke() {
    if (!m_hWnd) return;
    ::RevokeDragDrop(m_hWnd);
    m_hWnd = nullptr;
    m_dataObject.Release();
}

DROPEFFECT COleDropTarget::OnDragEnter(CWnd*, COleDataObject*, DWORD, CPoint) { return DROPEFFECT_NONE; }
DROPEFFECT COleDropTarget::OnDragOver(CWnd*, COleDataObject*, DWORD, CPoint) { return DROPEFFECT_NONE; }
BOOL COleDropTarget::OnDrop(CWnd*, COleDataObject*, DROPEFFECT, CPoint) { return FALSE; }
// The value -1 means "not handled" and makes XDropTarget::Drop fall back to OnDrop.
DROPEFFECT COleDropTarget::OnDropEx(CWnd*, COleDataObject*, DROPEFFECT, DROPEFFECT, CPoint) {
    return static_cast<DROPEFFECT>(-1);
}
void COleDropTarget::OnDragLeave(CWnd*) {}
// An answer without DROPEFFECT_SCROLL makes DragOver go on to OnDragOver.
DROPEFFECT COleDropTarget::OnDragScroll(CWnd*, DWORD, CPoint) { return DROPEFFECT_NONE; }

// OLE reports screen positions, while the handlers get client ones. With the client area's origin
// at screen (100, 50), the point (130, 70) becomes (30, 20).
CPoint COleDropTarget::ClientPoint(POINTL pt) const {
    POINT p{pt.x, pt.y};
    ::ScreenToClient(m_hWnd, &p);
    return CPoint(p.x, p.y);
}

STDMETHODIMP COleDropTarget::XDropTarget::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDropTarget) {
        *ppv = static_cast<IDropTarget*>(this);
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP COleDropTarget::XDropTarget::DragEnter(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt,
                                                    DWORD* pdwEffect) {
    if (!pdwEffect) return E_INVALIDARG;
    COleDropTarget* t = owner;
    CWnd* wnd = CWnd::FromHandle(t->m_hWnd);
    // The wrapper outlives this call, since DragOver hands it out again, so it needs a reference
    // beside the caller's own.
    if (pDataObj) pDataObj->AddRef();
    t->m_dataObject.Attach(pDataObj, TRUE);
    DROPEFFECT effect = t->OnDragEnter(wnd, &t->m_dataObject, grfKeyState, t->ClientPoint(pt));
    // An effect the source didn't offer is dropped; the scroll bit passes regardless. If the
    // source offers copy and the handler answers copy | move, copy remains. Drop later starts from
    // this stored value.
    t->m_lastEffect = effect & (*pdwEffect | DROPEFFECT_SCROLL);
    *pdwEffect = t->m_lastEffect;
    return S_OK;
}

STDMETHODIMP COleDropTarget::XDropTarget::DragOver(DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) {
    if (!pdwEffect) return E_INVALIDARG;
    COleDropTarget* t = owner;
    CWnd* wnd = CWnd::FromHandle(t->m_hWnd);
    CPoint point = t->ClientPoint(pt);
    DROPEFFECT effect = t->OnDragScroll(wnd, grfKeyState, point);
    // While the scroll handler claims the position, OnDragOver isn't asked.
    if (!(effect & DROPEFFECT_SCROLL)) effect = t->OnDragOver(wnd, &t->m_dataObject, grfKeyState, point);
    t->m_lastEffect = effect & (*pdwEffect | DROPEFFECT_SCROLL);
    *pdwEffect = t->m_lastEffect;
    return S_OK;
}

STDMETHODIMP COleDropTarget::XDropTarget::DragLeave() {
    COleDropTarget* t = owner;
    t->OnDragLeave(CWnd::FromHandle(t->m_hWnd));
    // The data goes after the handler has run, and the effect is reset so that the next drag
    // doesn't inherit it.
    t->m_dataObject.Release();
    t->m_lastEffect = DROPEFFECT_NONE;
    return S_OK;
}

STDMETHODIMP COleDropTarget::XDropTarget::Drop(IDataObject* pDataObj, DWORD, POINTL pt, DWORD* pdwEffect) {
    if (!pdwEffect) return E_INVALIDARG;
    COleDropTarget* t = owner;
    CWnd* wnd = CWnd::FromHandle(t->m_hWnd);
    CPoint point = t->ClientPoint(pt);
    if (pDataObj) pDataObj->AddRef();
    t->m_dataObject.Attach(pDataObj, TRUE);
    // pdwEffect carries the source's offer in and the result out, so the offer is saved before it
    // is overwritten.
    const DROPEFFECT list = *pdwEffect;
    // The last answer of DragEnter or DragOver decides the effect. A last effect of copy | scroll
    // against an offer of copy | move leaves copy.
    const DROPEFFECT chosen = t->m_lastEffect & list & ~DROPEFFECT_SCROLL;
    DROPEFFECT effect = t->OnDropEx(wnd, &t->m_dataObject, chosen, list, point);
    if (effect == static_cast<DROPEFFECT>(-1))
        effect = t->OnDrop(wnd, &t->m_dataObject, chosen, point) ? chosen : DROPEFFECT_NONE;
    t->m_dataObject.Release();
    t->m_lastEffect = DROPEFFECT_NONE;
    *pdwEffect = effect & list;
    return S_OK;
}
