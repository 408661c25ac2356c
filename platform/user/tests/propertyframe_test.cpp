// The property frame: pages made by class, activated when first shown, applied
// when dirty on Apply and OK, and told to let go in order when the frame closes.
#include "ui_fixture.h"

#include "com/comptr.h"
#include "user/olectl.h"

#include <string>
#include <vector>

namespace {

// {6D1F3A10-5B2C-4E7A-9C11-2F0B7A4D8E01} and {...02}: the test pages.
const CLSID CLSID_PageA = {0x6D1F3A10, 0x5B2C, 0x4E7A, {0x9C, 0x11, 0x2F, 0x0B, 0x7A, 0x4D, 0x8E, 0x01}};
const CLSID CLSID_PageB = {0x6D1F3A10, 0x5B2C, 0x4E7A, {0x9C, 0x11, 0x2F, 0x0B, 0x7A, 0x4D, 0x8E, 0x02}};
// Never registered, so creating a page of this class fails.
const CLSID CLSID_Missing = {0x6D1F3A10, 0x5B2C, 0x4E7A, {0x9C, 0x11, 0x2F, 0x0B, 0x7A, 0x4D, 0x8E, 0x03}};

// One list shared by all the pages, so that the order of calls between pages can be checked too.
std::vector<std::string>& Journal() {
    static std::vector<std::string> j;
    return j;
}

// A page that records the calls made to it under its own name, such as "A activate", and otherwise
// does the least a frame needs. It starts with no references: the creator's QueryInterface takes
// the first, and the Release that brings the count to zero records "gone" and deletes it.
class FakePage final : public IPropertyPage {
public:
    FakePage(const char* name, int cx, int cy) : name_(name), cx_(cx), cy_(cy) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IUnknown || riid == IID_IPropertyPage) {
            *ppv = static_cast<IPropertyPage*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is kept in a local because the object may be deleted before the return.
        ULONG left = --refs_;
        if (!left) {
            Log("gone");
            delete this;
        }
        return left;
    }
    STDMETHODIMP SetPageSite(IPropertyPageSite* site) override {
        Log(site ? "site" : "site null");
        // Kept without a reference of its own, so it may be used only until the frame sets it to
        // null.
        site_ = site;
        return S_OK;
    }
    STDMETHODIMP Activate(HWND parent, LPCRECT rect, BOOL) override {
        Log("activate");
        // Created without WS_VISIBLE, so the page stays hidden until Show is called.
        window_ = CreateWindowEx(0, user_test::RecorderClass(), name_.c_str(), WS_CHILD, rect->left, rect->top,
                                 rect->right - rect->left, rect->bottom - rect->top, parent, nullptr, nullptr, nullptr);
        return window_ ? S_OK : E_FAIL;
    }
    STDMETHODIMP Deactivate() override {
        Log("deactivate");
        DestroyWindow(window_);
        window_ = nullptr;
        return S_OK;
    }
    STDMETHODIMP GetPageInfo(PROPPAGEINFO* info) override {
        // Room for one letter and the terminator. The memory comes from the COM task allocator
        // because the caller is the one to free it.
        info->pszTitle = static_cast<LPOLESTR>(CoTaskMemAlloc(2 * sizeof(OLECHAR)));
        info->pszTitle[0] = static_cast<OLECHAR>(name_[0]);
        info->pszTitle[1] = 0;
        info->size = SIZE{cx_, cy_};
        return S_OK;
    }
    STDMETHODIMP SetObjects(ULONG count, IUnknown** objects) override {
        Log("objects " + std::to_string(count));
        if (count) objects_.assign(objects, objects + count);
        return S_OK;
    }
    STDMETHODIMP Show(UINT cmd) override {
        Log(cmd == SW_HIDE ? "hide" : "show");
        ShowWindow(window_, static_cast<int>(cmd));
        return S_OK;
    }
    STDMETHODIMP Move(LPCRECT) override { return S_OK; }
    // Both results are success codes, so a caller must compare with S_OK and not use SUCCEEDED.
    STDMETHODIMP IsPageDirty() override { return dirty_ ? S_OK : S_FALSE; }
    STDMETHODIMP Apply() override {
        Log("apply");
        // Clearing the flag is what keeps a later OK from applying the same page twice.
        dirty_ = false;
        return S_OK;
    }
    STDMETHODIMP Help(LPCOLESTR) override { return E_NOTIMPL; }
    STDMETHODIMP TranslateAccelerator(struct tagMSG*) override { return S_FALSE; }

    // What a page does when the user changes something on it.
    void Change() {
        dirty_ = true;
        // Tells the frame to ask again whether the page is dirty; it needs the site, so it must be
        // called while the frame is open.
        site_->OnStatusChange(PROPPAGESTATUS_DIRTY);
    }
    HWND window() const { return window_; }
    std::vector<IUnknown*> objects_;

private:
    void Log(const std::string& what) { Journal().push_back(name_ + " " + what); }
    std::string name_;
    LONG cx_, cy_;
    ULONG refs_ = 0;
    IPropertyPageSite* site_ = nullptr;
    HWND window_ = nullptr;
    bool dirty_ = false;
};

// Set by the class factory whenever a page is made. The pointers own nothing and are valid only
// until that page is gone, so they are used inside the queued steps.
FakePage* g_lastA = nullptr;
FakePage* g_lastB = nullptr;

class PropertyFrame : public ::testing::Test {
protected:
    void SetUp() override {
        // COM must be running on this thread before the classes can be registered, and TearDown
        // undoes the two in reverse.
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        Register(CLSID_PageA, "A", 200, 120, &g_lastA, &cookieA);
        Register(CLSID_PageB, "B", 260, 90, &g_lastB, &cookieB);
        Journal().clear();
    }
    void TearDown() override {
        CoRevokeClassObject(cookieA);
        CoRevokeClassObject(cookieB);
        CoUninitialize();
    }
    static void Register(REFCLSID clsid, const char* name, int cx, int cy, FakePage** last, DWORD* cookie) {
        // The factory outlives this call, so its lambda captures a copy of the name.
        std::string n = name;
        com::ComPtr<IClassFactory> factory;
        ASSERT_EQ(com::GetCreatorClassFactory(
                      [n, cx, cy, last](IUnknown*, REFIID riid, void** ppv) {
                          // QueryInterface raises the count from 0 to 1, and that reference
                          // belongs to the caller.
                          auto* page = new FakePage(n.c_str(), cx, cy);
                          *last = page;
                          return page->QueryInterface(riid, ppv);
                      },
                      IID_IClassFactory, reinterpret_cast<void**>(&factory)),
                  S_OK);
        // Registered for multiple use because one test opens several frames with the same class.
        // The cookie is what TearDown needs to revoke it.
        ASSERT_EQ(CoRegisterClassObject(clsid, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, cookie), S_OK);
    }
    // Sends the notification a real button sends its parent: the id in the low word, BN_CLICKED in
    // the high word and the control's handle in lParam.
    static void Click(HWND frame, int id) {
        SendMessage(frame, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(frame, id)));
    }
    DWORD cookieA = 0, cookieB = 0;
};

TEST_F(PropertyFrame, PagesAreShownByTabAndDirtyOnesAppliedOnApplyAndOk) {
    CLSID pages[] = {CLSID_PageA, CLSID_PageB};
    FakePage edited("O", 0, 0);  // the object edited; the fake pages only keep the pointer
    IUnknown* object = &edited;
    // Each flag starts as the opposite of what is expected, so a step that never ran makes the
    // checks fail.
    bool applyAtStart = true, applyAfterChange = false, applyAfterApply = true;
    std::string caption;
    RECT pageRect{};
    // The frame call below does not return until the frame closes, so the user's actions are
    // queued beforehand and run while it is open.
    UserQueuePropertyFrameStep([&](HWND frame) {
        char text[64];
        GetWindowText(frame, text, sizeof text);
        caption = text;
        applyAtStart = IsWindowEnabled(GetDlgItem(frame, IDC_FRAME_APPLY));
        EXPECT_TRUE(IsWindowVisible(g_lastA->window()));
        GetClientRect(g_lastA->window(), &pageRect);
        // A page change must enable the Apply button, and applying must disable it again.
        g_lastA->Change();
        applyAfterChange = IsWindowEnabled(GetDlgItem(frame, IDC_FRAME_APPLY));
        Click(frame, IDC_FRAME_APPLY);
        applyAfterApply = IsWindowEnabled(GetDlgItem(frame, IDC_FRAME_APPLY));
    });
    UserQueuePropertyFrameStep([&](HWND frame) {
        // Tab buttons have consecutive ids, so adding 1 picks the second page, which is activated
        // only now.
        Click(frame, IDC_FRAME_TAB_FIRST + 1);
        g_lastB->Change();
        // OK applies what is still dirty and closes the frame. A was cleaned by Apply in the first
        // step, so only B is applied.
        Click(frame, IDOK);
    });
    const char16_t captionText[] = u"Tuner";
    ASSERT_EQ(OleCreatePropertyFrame(nullptr, 10, 10, captionText, 1, &object, 2, pages, 0, 0, nullptr), S_OK);
    EXPECT_EQ(caption, "Tuner Properties");
    EXPECT_FALSE(applyAtStart);
    EXPECT_TRUE(applyAfterChange);
    EXPECT_FALSE(applyAfterApply);
    // The page area is as large as the largest page.
    EXPECT_EQ(pageRect.right, 260);
    // Width and height are taken separately: the larger of 200 and 260 is 260, and of 120 and 90
    // is 120, so the area matches neither page exactly.
    EXPECT_EQ(pageRect.bottom, 120);
    EXPECT_EQ(Journal(), (std::vector<std::string>{
                             "A site", "A objects 1", "B site", "B objects 1",  // made and given the object
                             "A activate", "A show",                            // the first page only
                             "A apply",                                         // Apply
                             "A hide", "B activate", "B show",                  // the second tab
                             "B apply",                                         // OK: only B is dirty
                             "A deactivate", "B deactivate",                    // closing
                             "A objects 0", "A site null", "A gone", "B objects 0", "B site null", "B gone"}));
}

TEST_F(PropertyFrame, CancelAppliesNothingAndUnknownPagesAreLeftOut) {
    // The missing class comes first, so this also shows that the frame goes on to the pages after
    // it.
    CLSID pages[] = {CLSID_Missing, CLSID_PageA};
    // The page is made dirty before the cancel; otherwise the absence of an apply would prove
    // nothing.
    UserQueuePropertyFrameStep([](HWND) { g_lastA->Change(); });
    UserQueuePropertyFrameStep([](HWND frame) { Click(frame, IDCANCEL); });
    ASSERT_EQ(OleCreatePropertyFrame(nullptr, 0, 0, nullptr, 0, nullptr, 2, pages, 0, 0, nullptr), S_OK);
    for (const std::string& entry : Journal()) EXPECT_EQ(entry.find("apply"), std::string::npos) << entry;
    // Even after a cancel the page is fully released, and that is the last thing recorded.
    EXPECT_EQ(Journal().back(), "A gone");

    // Offscreen, a frame nobody answers is cancelled; with no page at all there is no frame.
    ASSERT_EQ(OleCreatePropertyFrame(nullptr, 0, 0, nullptr, 0, nullptr, 1, pages + 1, 0, 0, nullptr), S_OK);
    // A count of 1 covers only the missing class, so no page is left to show.
    EXPECT_EQ(OleCreatePropertyFrame(nullptr, 0, 0, nullptr, 0, nullptr, 1, pages, 0, 0, nullptr), E_FAIL);
    // One object is announced but the array is null. The page is missing here too, so E_INVALIDARG
    // instead of E_FAIL shows that the arguments are checked first.
    EXPECT_EQ(OleCreatePropertyFrame(nullptr, 0, 0, nullptr, 1, nullptr, 1, pages, 0, 0, nullptr), E_INVALIDARG);
}

}  // namespace
