// The skin host: a COM object that answers ISkinHost, ISkinObject and the
// stand-in's state interface, skins attached windows by taking over their
// painting, and serves the pictures and places of its skin.
#include "skin_host.h"

#include <map>
#include <string>
#include <vector>

#include "mfc/afxwin.h"
#include "skin/skin_host_state.h"
#include "skin_data.h"
#include "win32/text.h"

namespace skin {

namespace {

// The function's own address identifies the module this code sits in, so pictures load from there
// and not from the program using it.
HINSTANCE ThisModule() { return win32::ModuleFromAddress(reinterpret_cast<const void*>(&ThisModule)); }

class SkinHost;

// The window procedures the host replaced, by window.
struct Attached {
    // A plain pointer without a reference; the host's destructor removes its rows, so it does not
    // outlive the host.
    SkinHost* host;
    std::u16string element;
    WNDPROC previous;
};
std::map<HWND, Attached>& AttachedWindows() {
    // Allocated once and not deleted, so the table is still there if a window gets messages while
    // the program's static objects are being destroyed. All hosts share it.
    static auto* windows = new std::map<HWND, Attached>;
    return *windows;
}

// Paints the whole button from its current state: strip picture first, then the mark of a checked
// button, then the caption.
void PaintButton(HWND hwnd, HDC dc) {
    RECT rc;
    ::GetClientRect(hwnd, &rc);
    bool enabled = ::IsWindowEnabled(hwnd);
    // Hover is read from the mouse capture, so the hover picture appears while the button holds
    // the capture.
    bool hover = ::GetCapture() == hwnd;
    bool pushed = (::SendMessage(hwnd, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0;
    bool checked = ::SendMessage(hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED;
    // Disabled outranks pressed or checked, which outrank hover. A disabled, checked button takes
    // cell 4, which starts at 4 * 24 = 96 in the strip, and still gets its mark below.
    int cell = !enabled ? 4 : (pushed || checked) ? 3 : hover ? 2 : 0;
    HBITMAP strip = ::LoadBitmap(ThisModule(), MAKEINTRESOURCE(kButtonStrip));
    HDC source = ::CreateCompatibleDC(dc);
    // The old bitmap is kept to be selected back, because the strip can't be deleted while a
    // device context holds it.
    HGDIOBJ old = ::SelectObject(source, strip);
    ::SetStretchBltMode(dc, COLORONCOLOR);
    ::StretchBlt(dc, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, source, cell * kButtonCell, 0,
                 kButtonCell, kButtonCell, SRCCOPY);
    ::SelectObject(source, old);
    ::DeleteDC(source);
    ::DeleteObject(strip);
    if (checked) {
        // A checked button carries a mark along its lower edge.
        RECT mark{rc.left + 3, rc.bottom - 4, rc.right - 3, rc.bottom - 2};
        HBRUSH accent = ::CreateSolidBrush(RGB(40, 110, 220));
        ::FillRect(dc, &mark, accent);
        ::DeleteObject(accent);
    }
    // A caption longer than 127 characters is cut to fit the buffer.
    char text[128] = {};
    ::GetWindowText(hwnd, text, sizeof text);
    if (*text) {
        HGDIOBJ oldFont = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessage(hwnd, WM_GETFONT, 0, 0)));
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, enabled ? RGB(20, 30, 50) : RGB(140, 140, 140));
        ::DrawText(dc, text, -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        ::SelectObject(dc, oldFont);
    }
}

void PaintSlider(HWND hwnd, HDC dc) {
    RECT rc;
    ::GetClientRect(hwnd, &rc);
    // The background is the slider's own erase, which the panel paints.
    ::SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    int lower = static_cast<int>(::SendMessage(hwnd, TBM_GETRANGEMIN, 0, 0));
    int upper = static_cast<int>(::SendMessage(hwnd, TBM_GETRANGEMAX, 0, 0));
    int pos = static_cast<int>(::SendMessage(hwnd, TBM_GETPOS, 0, 0));
    int mid = (rc.top + rc.bottom) / 2;
    RECT track{rc.left + 4, mid - 2, rc.right - 4, mid + 2};
    HBRUSH trackBrush = ::CreateSolidBrush(RGB(150, 160, 180));
    ::FillRect(dc, &track, trackBrush);
    ::DeleteObject(trackBrush);
    int width = track.right - track.left;
    // With a client width of 208 the track runs from 4 to 204. At position 25 of a range 0 to 100,
    // x is 4 + 200 * 25 / 100 = 54 and the thumb spans 50 to 58. An empty range puts the thumb at
    // the left end and avoids a division by zero.
    int x = track.left + (upper > lower ? width * (pos - lower) / (upper - lower) : 0);
    RECT thumb{x - 4, rc.top + 1, x + 4, rc.bottom - 1};
    HBRUSH thumbBrush = ::CreateSolidBrush(::IsWindowEnabled(hwnd) ? RGB(40, 110, 220) : RGB(160, 160, 160));
    ::FillRect(dc, &thumb, thumbBrush);
    ::DeleteObject(thumbBrush);
}

// Stands in for the procedure of each attached button and slider. It paints them itself and passes
// other messages on to the procedure it replaced.
LRESULT CALLBACK SkinnedWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto& windows = AttachedWindows();
    auto it = windows.find(hwnd);
    // No row means there is no earlier procedure to call, so the system default handles the
    // message.
    if (it == windows.end()) return ::DefWindowProc(hwnd, message, wParam, lParam);
    // Copied out of the row because WM_NCDESTROY erases the row before the final call still needs
    // the procedure.
    WNDPROC previous = it->second.previous;
    const Element* element = FindElement(it->second.element);
    if (message == WM_PAINT && element) {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(hwnd, &ps);
        if (element->kind == ElementKind::Slider) PaintSlider(hwnd, dc);
        else PaintButton(hwnd, dc);
        ::EndPaint(hwnd, &ps);
        // The earlier procedure must not see this WM_PAINT, or it could paint its own look over
        // the skin. EndPaint has already marked the window as painted.
        return 0;
    }
    // This is the last message a window gets. Dropping the row now keeps a later window that is
    // given the same handle from being taken for this one.
    if (message == WM_NCDESTROY) {
        ::SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
        windows.erase(it);
    }
    return ::CallWindowProc(previous, hwnd, message, wParam, lParam);
}

// One object is both the skin and its host, so GetSkinHost returns the object itself. Its lifetime
// rests on the reference count: the destructor is private, and Release deletes the object at zero.
class SkinHost : public ISkinHost, public ISkinObject, public ISkinHostState {
public:
    SkinHost() = default;

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        // Three bases each bring an IUnknown. Answering IID_IUnknown with the ISkinHost one each
        // time gives the object a single identity, as COM requires.
        if (riid == IID_IUnknown || riid == IID_ISkinHost) *ppv = static_cast<ISkinHost*>(this);
        else if (riid == IID_ISkinObject) *ppv = static_cast<ISkinObject*>(this);
        else if (riid == IID_ISkinHostState) *ppv = static_cast<ISkinHostState*>(this);
        else return *ppv = nullptr, E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_refs)); }
    STDMETHODIMP_(ULONG) Release() override {
        // The count is held in a local because m_refs is gone after the delete.
        LONG left = InterlockedDecrement(&m_refs);
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }

    // ISkinHost
    STDMETHODIMP AttachElement(LPCWSTR name, CWnd* window) override {
        Count(u"AttachElement");
        const Element* e = name ? FindElement(name) : nullptr;
        HWND hwnd = window ? window->GetSafeHwnd() : nullptr;
        if (!e || !hwnd) return E_INVALIDARG;
        // Recorded for every kind of element, not just the painted ones: SetElementText looks up
        // the panel's window here. A later attach under the same name replaces the handle.
        m_windows[name] = hwnd;
        if (e->kind == ElementKind::Button || e->kind == ElementKind::Slider) {
            auto& windows = AttachedWindows();
            // A window already in the table keeps its saved procedure and just changes element.
            // Saving again would store SkinnedWindowProc as its own predecessor, and passing a
            // message on would then call itself without end.
            if (!windows.count(hwnd)) {
                auto previous = reinterpret_cast<WNDPROC>(::GetWindowLongPtr(hwnd, GWLP_WNDPROC));
                // The row goes in before the procedure is swapped, so SkinnedWindowProc finds it
                // from the first message on.
                windows[hwnd] = Attached{this, name, previous};
                ::SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SkinnedWindowProc));
            } else {
                windows[hwnd].element = name;
            }
            ::InvalidateRect(hwnd, nullptr, TRUE);
        }
        return S_OK;
    }
    // Fills the given rectangle, then draws the element's texts at their own table positions in
    // the device context, which do not shift with the rectangle.
    STDMETHODIMP DrawElement(LPCWSTR name, HDC dc, RECT* rect) override {
        Count(u"DrawElement");
        const Element* e = name ? FindElement(name) : nullptr;
        if (!e || e->kind != ElementKind::Background || !dc || !rect) return E_INVALIDARG;
        HBRUSH brush = ::CreateSolidBrush(BackgroundColor(name));
        ::FillRect(dc, rect, brush);
        ::DeleteObject(brush);
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, RGB(20, 30, 50));
        ForEachText(name, [&](const Element& text) {
            // The label comes first and the set text after it: "Horizontal " and "4" are drawn as
            // "Horizontal 4". A text not yet set shows its label alone.
            std::string value = text.label ? text.label : "";
            auto it = m_texts.find(text.name);
            if (it != m_texts.end()) value += win32::WideToUtf8(it->second);
            RECT r = text.rect;
            ::DrawText(dc, value.c_str(), -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        });
        return S_OK;
    }
    // Scopes nest and must be closed in reverse order. Closing a name that is not the innermost
    // one fails and leaves the stack as it was.
    STDMETHODIMP EnterElement(LPCWSTR name, BOOL enter) override {
        Count(u"EnterElement");
        if (!name) return E_INVALIDARG;
        if (enter) {
            m_scopes.push_back(name);
        } else {
            if (m_scopes.empty() || m_scopes.back() != name) return E_FAIL;
            m_scopes.pop_back();
        }
        return S_OK;
    }
    STDMETHODIMP GetBitmap(LPCWSTR name, HBITMAP* bitmap) override {
        Count(u"GetBitmap");
        if (!bitmap) return E_POINTER;
        *bitmap = nullptr;
        // Just the innermost open scope is searched. Inside "TransList" the name "TRANS1" gives
        // kIconFirst; with no scope open, each name fails.
        const Picture* p = name && !m_scopes.empty() ? FindPicture(m_scopes.back(), name) : nullptr;
        if (!p) return E_FAIL;
        *bitmap = ::LoadBitmap(ThisModule(), MAKEINTRESOURCE(p->resource));
        return *bitmap ? S_OK : E_FAIL;
    }
    STDMETHODIMP GetSkinVersion(int* version) override {
        Count(u"GetSkinVersion");
        if (!version) return E_POINTER;
        *version = m_version;
        return S_OK;
    }
    // Checks the name and stores nothing, so the other calls work without it.
    STDMETHODIMP SelectSection(LPCWSTR name) override {
        Count(u"SelectSection");
        return name && std::u16string_view(name) == kSection ? S_OK : E_INVALIDARG;
    }
    STDMETHODIMP Reserved9() override { return S_OK; }
    // Checks that the element exists; the size itself is not kept.
    STDMETHODIMP SizeElement(LPCWSTR name, int, int) override {
        Count(u"SizeElement");
        return name && FindElement(name) ? S_OK : E_INVALIDARG;
    }
    STDMETHODIMP Reserved11() override { return S_OK; }
    STDMETHODIMP Reserved12() override { return S_OK; }
    STDMETHODIMP Reserved13() override { return S_OK; }
    STDMETHODIMP Reserved14() override { return S_OK; }
    STDMETHODIMP SetElementText(LPCWSTR name, LPCWSTR text) override {
        Count(u"SetElementText");
        const Element* e = name ? FindElement(name) : nullptr;
        if (!e || e->kind != ElementKind::Text) return E_INVALIDARG;
        // A null text is stored as an empty one, so GetElementText reads both alike.
        m_texts[name] = text ? text : u"";
        // The panel that shows the text paints it anew.
        auto panel = m_windows.find(u"TransPropPanel");
        // m_windows keeps the handle after its window is destroyed, hence the IsWindow test. With
        // no panel attached the text is still stored and appears at the next DrawElement.
        if (panel != m_windows.end() && ::IsWindow(panel->second)) {
            RECT r = e->rect;
            ::InvalidateRect(panel->second, &r, TRUE);
        }
        return S_OK;
    }
    STDMETHODIMP GetElementRect(LPCWSTR name, int* x, int* y, int* width, int* height) override {
        Count(u"GetElementRect");
        const Element* e = name ? FindElement(name) : nullptr;
        // Other kinds have empty rectangles in the table, so they are refused instead of reported
        // as zero-sized. "TransName" gives x 262, y 34, width 200, height 20.
        if (!e || (e->kind != ElementKind::Panel && e->kind != ElementKind::Text)) return E_INVALIDARG;
        // Each output may be null when the caller doesn't need it.
        if (x) *x = e->rect.left;
        if (y) *y = e->rect.top;
        if (width) *width = e->rect.right - e->rect.left;
        if (height) *height = e->rect.bottom - e->rect.top;
        return S_OK;
    }

    // ISkinObject
    STDMETHODIMP GetSkinHost(ISkinHost** host) override {
        if (!host) return E_POINTER;
        *host = this;
        // The reference belongs to the caller, who must release it.
        AddRef();
        return S_OK;
    }

    // ISkinHostState
    STDMETHODIMP SetSkinVersion(int version) override {
        // Takes any number as it is; nothing here makes the version grow by itself.
        m_version = version;
        return S_OK;
    }
    STDMETHODIMP GetElementText(LPCWSTR name, BSTR* text) override {
        if (!name || !text) return E_POINTER;
        auto it = m_texts.find(name);
        // An element with no text set, or an unknown name, gives an empty string and success. The
        // new BSTR is the caller's to free.
        std::u16string value = it == m_texts.end() ? std::u16string() : it->second;
        *text = SysAllocStringLen(value.data(), static_cast<UINT>(value.size()));
        return S_OK;
    }
    STDMETHODIMP GetAttachedWindow(LPCWSTR name, HWND* window) override {
        if (!name || !window) return E_POINTER;
        auto it = m_windows.find(name);
        *window = it == m_windows.end() ? nullptr : it->second;
        return S_OK;
    }
    STDMETHODIMP GetCallCount(LPCWSTR operation, int* count) override {
        if (!operation || !count) return E_POINTER;
        // Calls that failed are counted too, because the operations count themselves before
        // checking their arguments.
        auto it = m_calls.find(operation);
        *count = it == m_calls.end() ? 0 : it->second;
        return S_OK;
    }

private:
    virtual ~SkinHost() {
        // Windows still skinned get their own procedures back.
        auto& windows = AttachedWindows();
        // The table is shared, so rows of other hosts are stepped over. erase returns the next
        // row, which keeps the loop valid while it removes entries.
        for (auto it = windows.begin(); it != windows.end();) {
            if (it->second.host == this) {
                if (::IsWindow(it->first))
                    ::SetWindowLongPtr(it->first, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(it->second.previous));
                it = windows.erase(it);
            } else {
                ++it;
            }
        }
    }
    void Count(const char16_t* operation) { ++m_calls[operation]; }

    // Starts at one, the creator's reference, which CreateSkinHost gives up.
    LONG m_refs = 1;
    int m_version = 1;
    // Names of the open scopes, the innermost last.
    std::vector<std::u16string> m_scopes;
    std::map<std::u16string, std::u16string> m_texts;
    std::map<std::u16string, HWND> m_windows;
    std::map<std::u16string, int> m_calls;
};

}  // namespace

HRESULT CreateSkinHost(REFIID riid, void** ppv) {
    auto* host = new SkinHost;
    // On success the count goes to two and the Release below leaves the caller's one. If the
    // interface is unknown, that same Release takes it to zero and deletes the object.
    HRESULT hr = host->QueryInterface(riid, ppv);
    host->Release();
    return hr;
}

}  // namespace skin
