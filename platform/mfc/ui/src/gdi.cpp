// GDI object and DC classes, with the thread's wrappers for handles they do not own.
#include "mfc/afxwin.h"

#include <map>
#include <memory>
#include <typeindex>

// Wraps GDI handles in objects that own them: a create call passes its new handle to Attach, and
// the destructor deletes whatever is still attached. Handles owned elsewhere, such as the old
// object that a selection returns, go through FromHandle to Temporary, which keeps wrappers per
// thread and detaches them before they are destroyed. CDC follows the same scheme, while the
// paint, client and window DCs detach their handle and give it back to the window before the base
// destructor could delete it.
IMPLEMENT_DYNAMIC(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CPen, CGdiObject)
IMPLEMENT_DYNAMIC(CBrush, CGdiObject)
IMPLEMENT_DYNAMIC(CFont, CGdiObject)
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)
IMPLEMENT_DYNAMIC(CRgn, CGdiObject)
IMPLEMENT_DYNAMIC(CPalette, CGdiObject)
IMPLEMENT_DYNAMIC(CDC, CObject)
IMPLEMENT_DYNAMIC(CPaintDC, CDC)
IMPLEMENT_DYNAMIC(CClientDC, CDC)
IMPLEMENT_DYNAMIC(CWindowDC, CDC)

namespace {
// Wrappers of handles owned elsewhere, one per type and handle, for the thread's
// life. They never delete what they wrap.
template <class T, class H>
T* Temporary(H handle) {
    if (!handle) return nullptr;
    struct Map {
        std::map<void*, std::unique_ptr<T>> items;
        // The wrapper's own destructor would delete the handle, so each one is emptied here,
        // before the map member is destroyed.
        ~Map() {
            for (auto& [k, v] : items) v->Detach();
        }
    };
    // Repeated calls with one handle on one thread return the same wrapper. The pointer must not
    // be kept past the end of that thread.
    thread_local Map map;
    auto& slot = map.items[reinterpret_cast<void*>(handle)];
    if (!slot) {
        slot = std::make_unique<T>();
        slot->Attach(handle);
    }
    return slot.get();
}
}  // namespace

// ---- CGdiObject and kin ----

CGdiObject::~CGdiObject() { DeleteObject(); }

HGDIOBJ CGdiObject::GetSafeHandle() const {
    const volatile void* self = this;
    return self ? m_hObject : nullptr;
}

CGdiObject* PASCAL CGdiObject::FromHandle(HGDIOBJ h) { return Temporary<CGdiObject>(h); }
CPen* PASCAL CPen::FromHandle(HPEN h) { return Temporary<CPen>(h); }
CBrush* PASCAL CBrush::FromHandle(HBRUSH h) { return Temporary<CBrush>(h); }
CFont* PASCAL CFont::FromHandle(HFONT h) { return Temporary<CFont>(h); }
CBitmap* PASCAL CBitmap::FromHandle(HBITMAP h) { return Temporary<CBitmap>(h); }
CRgn* PASCAL CRgn::FromHandle(HRGN h) { return Temporary<CRgn>(h); }
CPalette* PASCAL CPalette::FromHandle(HPALETTE h) { return Temporary<CPalette>(h); }

// Takes over the handle. Null is refused and leaves the object unchanged, so the result of a
// failed create call can be passed straight in and comes back as FALSE. A handle already held is
// not freed here; empty the object first.
BOOL CGdiObject::Attach(HGDIOBJ hObject) {
    if (!hObject) return FALSE;
    m_hObject = hObject;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
    HGDIOBJ h = m_hObject;
    m_hObject = nullptr;
    return h;
}

BOOL CGdiObject::DeleteObject() {
    if (!m_hObject) return FALSE;
    // Detach clears the member before the delete runs, so a second call, or the destructor later,
    // finds nothing left to delete.
    return ::DeleteObject(Detach());
}

BOOL CGdiObject::CreateStockObject(int nIndex) { return Attach(::GetStockObject(nIndex)); }

CBrush::CBrush(CBitmap* pBitmap) { CreatePatternBrush(pBitmap); }
BOOL CBrush::CreatePatternBrush(CBitmap* pBitmap) {
    return Attach(::CreatePatternBrush(static_cast<HBITMAP>(AfxHandle(pBitmap))));
}

BOOL CFont::CreatePointFont(int nPointSize, LPCSTR lpszFaceName, CDC* pDC) {
    LOGFONT lf{};
    int dpi = pDC ? pDC->GetDeviceCaps(LOGPIXELSY) : 96;
    // Point size is in tenths, hence 720 for 72 points per inch, and adding 360 rounds to nearest.
    // A size of 120 at 96 dpi gives 11880 / 720 = 16, stored as -16; the minus sign asks for
    // character height, not cell height.
    lf.lfHeight = -((nPointSize * dpi + 360) / 720);
    lf.lfCharSet = DEFAULT_CHARSET;
    // Copies one character less than the field holds; the zeroed structure supplies the terminator
    // for a long name.
    if (lpszFaceName) strncpy(lf.lfFaceName, lpszFaceName, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

BOOL CBitmap::LoadBitmap(LPCSTR lpszResourceName) {
    HINSTANCE module = AfxFindResourceHandle(lpszResourceName, RT_BITMAP);
    return Attach(::LoadBitmap(module, lpszResourceName));
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight) {
    return Attach(::CreateCompatibleBitmap(AfxHdc(pDC), nWidth, nHeight));
}

CSize CBitmap::GetBitmapDimension() const { return CSize(0, 0); }

BOOL CPalette::CreateHalftonePalette(CDC* pDC) { return Attach(::CreateHalftonePalette(AfxHdc(pDC))); }

// ---- CDC ----

CDC::~CDC() {
    if (m_hDC) ::DeleteDC(Detach());
}

HDC CDC::GetSafeHdc() const {
    const volatile void* self = this;
    return self ? m_hDC : nullptr;
}

CDC* PASCAL CDC::FromHandle(HDC h) { return Temporary<CDC>(h); }

BOOL CDC::Attach(HDC hDC) {
    if (!hDC) return FALSE;
    m_hDC = m_hAttribDC = hDC;
    return TRUE;
}

HDC CDC::Detach() {
    HDC h = m_hDC;
    m_hDC = m_hAttribDC = nullptr;
    return h;
}

BOOL CDC::DeleteDC() {
    if (!m_hDC) return FALSE;
    return ::DeleteDC(Detach());
}

CWnd* CDC::GetWindow() const { return CWnd::FromHandle(::WindowFromDC(m_hDC)); }

// Returns the previously selected object as a temporary wrapper, which the caller can select back
// later without owning it. The other overloads work alike.
CPen* CDC::SelectObject(CPen* p) { return CPen::FromHandle(static_cast<HPEN>(::SelectObject(m_hDC, AfxHandle(p)))); }
CBrush* CDC::SelectObject(CBrush* p) {
    return CBrush::FromHandle(static_cast<HBRUSH>(::SelectObject(m_hDC, AfxHandle(p))));
}
CFont* CDC::SelectObject(CFont* p) {
    return CFont::FromHandle(static_cast<HFONT>(::SelectObject(m_hDC, AfxHandle(p))));
}
CBitmap* CDC::SelectObject(CBitmap* p) {
    return CBitmap::FromHandle(static_cast<HBITMAP>(::SelectObject(m_hDC, AfxHandle(p))));
}
CGdiObject* CDC::SelectObject(CGdiObject* p) { return CGdiObject::FromHandle(::SelectObject(m_hDC, AfxHandle(p))); }
CGdiObject* CDC::SelectStockObject(int nIndex) {
    return CGdiObject::FromHandle(::SelectObject(m_hDC, ::GetStockObject(nIndex)));
}
CPalette* CDC::SelectPalette(CPalette* pPalette, BOOL bForceBackground) {
    return CPalette::FromHandle(::SelectPalette(m_hDC, static_cast<HPALETTE>(AfxHandle(pPalette)), bForceBackground));
}

void CDC::FillSolidRect(LPCRECT r, COLORREF c) {
    HBRUSH b = ::CreateSolidBrush(c);
    ::FillRect(m_hDC, r, b);
    ::DeleteObject(b);
}

// Draws four one-pixel strips. For a 10 by 5 rectangle the top strip is 9 wide and the left one 4
// high, so the top right and bottom left corners take the bottomRight colour.
void CDC::Draw3dRect(LPCRECT r, COLORREF topLeft, COLORREF bottomRight) {
    int x = r->left, y = r->top, cx = r->right - r->left, cy = r->bottom - r->top;
    FillSolidRect(x, y, cx - 1, 1, topLeft);
    FillSolidRect(x, y, 1, cy - 1, topLeft);
    FillSolidRect(x + cx - 1, y, 1, cy, bottomRight);
    FillSolidRect(x, y + cy - 1, cx, 1, bottomRight);
}

CPaintDC::CPaintDC(CWnd* pWnd) : m_hWnd(AfxHwnd(pWnd)) { Attach(::BeginPaint(m_hWnd, &m_ps)); }
// Detaching first leaves the base destructor nothing to delete; a DC from BeginPaint has to end
// with EndPaint, given the same window and m_ps.
CPaintDC::~CPaintDC() {
    Detach();
    ::EndPaint(m_hWnd, &m_ps);
}

CClientDC::CClientDC(CWnd* pWnd) : m_hWnd(AfxHwnd(pWnd)) { Attach(::GetDC(m_hWnd)); }
// The argument empties the object, so the DC is released to its window and not deleted by ~CDC.
CClientDC::~CClientDC() { ::ReleaseDC(m_hWnd, Detach()); }

CWindowDC::CWindowDC(CWnd* pWnd) : m_hWnd(AfxHwnd(pWnd)) { Attach(::GetWindowDC(m_hWnd)); }
CWindowDC::~CWindowDC() { ::ReleaseDC(m_hWnd, Detach()); }
