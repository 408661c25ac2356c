// The property frame: pages created by class, each with its own site, shown one
// at a time under a row of tabs, applied when dirty on OK or Apply.
#include "com_object.h"
#include "internal.h"

#include "com/comptr.h"
#include "user/olectl.h"

#include <QGuiApplication>
#include <QString>

using namespace user::detail;
using com::ComPtr;

namespace {
// The first one is posted from WM_INITDIALOG, and each step that leaves the frame open posts the
// next, so steps run one per message with other messages handled in between.
constexpr UINT kRunStep = WM_APP + 0x3F22;  // private: the next queued step
constexpr int kMargin = 10, kTabHeight = 26, kButtonHeight = 26, kButtonWidth = 80;

// Guards g_steps, which any thread may fill through UserQueuePropertyFrameStep while the frame's
// thread takes from it.
std::mutex g_lock;
std::deque<std::function<void(HWND)>> g_steps;

struct Frame;

class PageSite final : public ComObject<IPropertyPageSite, IID_IPropertyPageSite> {
public:
    // The frame is borrowed, not owned: it lives on the stack of OleCreatePropertyFrame, which
    // calls Detach before it returns.
    PageSite(Frame* frame, LCID lcid) : frame_(frame), lcid_(lcid) {}
    STDMETHODIMP OnStatusChange(DWORD dwFlags) override;
    STDMETHODIMP GetLocaleID(LCID* pLocaleID) override {
        if (!pLocaleID) return E_POINTER;
        *pLocaleID = lcid_;
        return S_OK;
    }
    STDMETHODIMP GetPageContainer(IUnknown** ppUnk) override {
        // The out pointer is cleared even on failure, so a page that ignores the result does not
        // use a stray value.
        if (ppUnk) *ppUnk = nullptr;
        return E_NOTIMPL;
    }
    // S_FALSE tells the page that the frame did nothing with the key.
    STDMETHODIMP TranslateAccelerator(struct tagMSG*) override { return S_FALSE; }
    // A page may keep its reference to the site after the frame is gone; with the pointer cleared,
    // a late OnStatusChange does nothing.
    void Detach() { frame_ = nullptr; }

private:
    Frame* frame_;
    LCID lcid_;
};

// Page has no destructor that gives up the site reference, so whoever drops a Page must detach and
// release the site by hand.
struct Page {
    ComPtr<IPropertyPage> page;
    PageSite* site = nullptr;  // one reference held here
    std::string title;
    SIZE size{};
    // True from a successful Activate until Deactivate. A page hidden behind another tab stays
    // active and keeps its edits.
    bool active = false;
};

struct Frame {
    HWND hwnd = nullptr;
    std::vector<Page> pages;
    // Index into pages of the one on show, -1 before the first Select and after WM_DESTROY.
    int current = -1;
    RECT pageRect{};
};

STDMETHODIMP PageSite::OnStatusChange(DWORD dwFlags) {
    // hwnd is null until WM_INITDIALOG, so a page that reports itself dirty while it is still
    // being set up is ignored.
    if (frame_ && frame_->hwnd && (dwFlags & PROPPAGESTATUS_DIRTY))
        EnableWindow(GetDlgItem(frame_->hwnd, IDC_FRAME_APPLY), TRUE);
    return S_OK;
}

std::string Utf8(LPCOLESTR text) {
    if (!text) return {};
    return QString::fromUtf16(text).toStdString();
}

void Select(Frame* f, int index) {
    // Choosing the tab already on show is a no-op, so its page is not hidden and shown again.
    if (index < 0 || index >= static_cast<int>(f->pages.size()) || index == f->current) return;
    if (f->current >= 0) f->pages[static_cast<size_t>(f->current)].page->Show(SW_HIDE);
    Page& p = f->pages[static_cast<size_t>(index)];
    // A page is activated only when its tab is first chosen; later visits just show it again.
    if (!p.active) {
        if (FAILED(p.page->Activate(f->hwnd, &f->pageRect, TRUE))) return;
        p.active = true;
    }
    p.page->Show(SW_SHOW);
    f->current = index;
    for (size_t i = 0; i < f->pages.size(); ++i)
        CheckDlgButton(f->hwnd, IDC_FRAME_TAB_FIRST + static_cast<int>(i),
                       static_cast<int>(i) == index ? BST_CHECKED : BST_UNCHECKED);
}

// Applies every shown page that says it is dirty; false when one refuses.
bool ApplyDirty(Frame* f) {
    // One refusal does not stop the loop: the remaining dirty pages are still applied, and the
    // result only tells that at least one failed.
    bool ok = true;
    for (Page& p : f->pages)
        if (p.active && p.page->IsPageDirty() == S_OK && FAILED(p.page->Apply())) ok = false;
    return ok;
}

INT_PTR CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* f = reinterpret_cast<Frame*>(GetWindowLongPtr(hwnd, DWLP_USER));
    switch (msg) {
        case WM_INITDIALOG:
            // Until this is stored, the lookup at the top yields null, which is why the later
            // cases test f.
            SetWindowLongPtr(hwnd, DWLP_USER, lParam);
            f = reinterpret_cast<Frame*>(lParam);
            f->hwnd = hwnd;
            // Apply starts disabled, before the first page is activated, so that a page reporting
            // itself dirty during activation can still enable it.
            EnableWindow(GetDlgItem(hwnd, IDC_FRAME_APPLY), FALSE);
            Select(f, 0);
            PostMessage(hwnd, kRunStep, 0, 0);
            return TRUE;
        case WM_COMMAND: {
            if (!f) return FALSE;
            int id = LOWORD(wParam);
            // Tab ids run without gaps from IDC_FRAME_TAB_FIRST in page order, so with three pages
            // the offsets 0 to 2 are tabs and map straight to page indexes.
            if (id >= IDC_FRAME_TAB_FIRST && id < IDC_FRAME_TAB_FIRST + static_cast<int>(f->pages.size())) {
                Select(f, id - IDC_FRAME_TAB_FIRST);
                return TRUE;
            }
            switch (id) {
                case IDOK:
                    // If a page refuses, the frame stays open so the user can correct the entry.
                    if (ApplyDirty(f)) EndDialog(hwnd, IDOK);
                    return TRUE;
                case IDCANCEL:
                    EndDialog(hwnd, IDCANCEL);
                    return TRUE;
                case IDC_FRAME_APPLY:
                    if (ApplyDirty(f)) EnableWindow(GetDlgItem(hwnd, IDC_FRAME_APPLY), FALSE);
                    return TRUE;
            }
            return FALSE;
        }
        case WM_DESTROY:
            // The pages leave while their windows still exist.
            if (f) {
                for (Page& p : f->pages)
                    if (p.active) {
                        p.page->Deactivate();
                        p.active = false;
                    }
                f->current = -1;
            }
            return FALSE;
        case kRunStep: {
            std::function<void(HWND)> step;
            {
                // The step is taken out under the lock but run after it is released: g_lock is not
                // recursive, so a step that queues another would otherwise deadlock.
                std::lock_guard<std::mutex> g(g_lock);
                if (!g_steps.empty()) {
                    step = std::move(g_steps.front());
                    g_steps.pop_front();
                }
            }
            if (!step) {
                // On the offscreen platform an empty queue cancels the frame, which ends the modal
                // loop. Elsewhere the chain of messages simply stops and the frame waits for the
                // user.
                if (OnOffscreenPlatform()) EndDialog(hwnd, IDCANCEL);
                return TRUE;
            }
            step(hwnd);
            // The step may have closed the frame, so the next message is posted only if the window
            // is still there and visible.
            if (IsWindow(hwnd) && IsWindowVisible(hwnd)) PostMessage(hwnd, kRunStep, 0, 0);
            return TRUE;
        }
    }
    return FALSE;
}
}  // namespace

void UserQueuePropertyFrameStep(std::function<void(HWND frame)> step) {
    std::lock_guard<std::mutex> g(g_lock);
    g_steps.push_back(std::move(step));
}

extern "C" HRESULT OleCreatePropertyFrame(HWND hwndOwner, UINT x, UINT y, LPCOLESTR lpszCaption, ULONG cObjects,
                                          LPUNKNOWN* ppUnk, ULONG cPages, LPCLSID pPageClsID, LCID lcid, DWORD,
                                          LPVOID) {
    // A null array is accepted only together with a count of zero.
    if ((cObjects && !ppUnk) || (cPages && !pPageClsID)) return E_INVALIDARG;
    if (!EnsureApp()) return E_FAIL;
    Frame frame;
    LONG width = 0, height = 0;
    for (ULONG i = 0; i < cPages; ++i) {
        Page p;
        if (FAILED(CoCreateInstance(pPageClsID[i], nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage,
                                    reinterpret_cast<void**>(&p.page))))
            continue;
        // The site points at the Frame, not at this Page, so moving the Page into the vector below
        // leaves it valid.
        p.site = new PageSite(&frame, lcid);
        if (FAILED(p.page->SetPageSite(p.site)) || FAILED(p.page->SetObjects(cObjects, ppUnk))) {
            // Undoes a half-made connection: the page lets go of the site first, then our own
            // reference is dropped, and the page is left out of the frame.
            p.page->SetPageSite(nullptr);
            p.site->Detach();
            p.site->Release();
            continue;
        }
        PROPPAGEINFO info{};
        info.cb = sizeof info;
        if (SUCCEEDED(p.page->GetPageInfo(&info))) {
            p.title = Utf8(info.pszTitle);
            p.size = info.size;
            // The strings were allocated by the page and belong to the caller, so they are freed
            // once the title has been copied.
            CoTaskMemFree(info.pszTitle);
            CoTaskMemFree(info.pszDocString);
            CoTaskMemFree(info.pszHelpFile);
        }
        // The page area takes the largest width and height among the pages. A page whose
        // GetPageInfo failed counts as 0 by 0 but still gets a tab.
        width = std::max(width, p.size.cx);
        height = std::max(height, p.size.cy);
        frame.pages.push_back(std::move(p));
    }
    if (frame.pages.empty()) return E_FAIL;

    // At least 3 * 80 + 2 * 10 = 260 wide, so that the three buttons fit. The frame is then 280
    // wide, with OK at 18, Cancel at 104 and Apply at 190, ending 10 short of the edge.
    width = std::max<LONG>(width, 3 * kButtonWidth + 2 * kMargin);
    frame.pageRect = RECT{kMargin, kMargin + kTabHeight + 4, kMargin + width, kMargin + kTabHeight + 4 + height};
    const int cx = static_cast<int>(width) + 2 * kMargin;
    const int cy = static_cast<int>(frame.pageRect.bottom) + kMargin + kButtonHeight + kMargin;
    // The dialog items keep c_str pointers into these strings, so the vector must be complete
    // before the items are built and must outlive the dialog.
    std::vector<std::string> titles;
    for (const Page& p : frame.pages) titles.push_back(p.title);
    std::vector<DLGITEMLAYOUT> items;
    int tabX = kMargin;
    for (size_t i = 0; i < titles.size(); ++i) {
        // Estimates 7 units per UTF-8 byte plus 16 of padding, at least 60: "General" gives 65,
        // "Font" would give 44 and becomes 60.
        short tabWidth = static_cast<short>(std::max<size_t>(60, titles[i].size() * 7 + 16));
        items.push_back(
            {static_cast<WORD>(IDC_FRAME_TAB_FIRST + i), "Button", titles[i].c_str(),
             static_cast<DWORD>(WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON | BS_PUSHLIKE | (i == 0 ? WS_GROUP : 0)),
             0, static_cast<short>(tabX), kMargin, tabWidth, kTabHeight});
        tabX += tabWidth + 2;
    }
    const short buttonsY = static_cast<short>(cy - kMargin - kButtonHeight);
    // WS_GROUP here ends the group begun by the first tab, so the radio behaviour covers the tabs
    // alone.
    items.push_back({IDOK, "Button", "OK", WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0,
                     static_cast<short>(cx - 3 * (kButtonWidth + 6) - kMargin + 6), buttonsY, kButtonWidth,
                     kButtonHeight});
    items.push_back({IDCANCEL, "Button", "Cancel", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0,
                     static_cast<short>(cx - 2 * (kButtonWidth + 6) - kMargin + 6), buttonsY, kButtonWidth,
                     kButtonHeight});
    items.push_back({IDC_FRAME_APPLY, "Button", "&Apply", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0,
                     static_cast<short>(cx - kButtonWidth - kMargin), buttonsY, kButtonWidth, kButtonHeight});
    std::string caption = Utf8(lpszCaption);
    caption = caption.empty() ? "Properties" : caption + " Properties";
    DLGLAYOUT layout{};
    layout.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    layout.x = static_cast<short>(x);
    layout.y = static_cast<short>(y);
    layout.cx = static_cast<short>(cx);
    layout.cy = static_cast<short>(cy);
    layout.caption = caption.c_str();
    layout.items = items.data();
    layout.itemCount = static_cast<UINT>(items.size());
    // Modal: frame, items, titles and caption are locals that stay alive until the dialog ends.
    // The dialog's result is not passed on, so OK and Cancel both lead to S_OK.
    DialogBoxIndirectParam(nullptr, &layout, hwndOwner, FrameProc, reinterpret_cast<LPARAM>(&frame));

    // Pages are told in order: leave the window, forget the objects, forget the site.
    for (Page& p : frame.pages) {
        // WM_DESTROY normally did this already and cleared the flag; the test prevents a second
        // Deactivate.
        if (p.active) p.page->Deactivate();
        p.page->SetObjects(0, nullptr);
        p.page->SetPageSite(nullptr);
        p.site->Detach();
        p.site->Release();
        p.page.Release();
    }
    return S_OK;
}
