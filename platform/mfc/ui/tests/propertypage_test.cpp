// COlePropertyPage in a property frame: the page is made by its factory, gets
// the edited objects, marks itself dirty from its controls and writes back on OK.
#include <gtest/gtest.h>

#include "com/comptr.h"
#include "mfc/afxdlgs.h"
#include "user/olectl.h"
#include "user/test_hooks.h"

#include <string>

namespace {

// {0B5E2C71-7A44-4F0D-8E21-5C3A9D6B1F10}
const CLSID CLSID_NamePage = {0x0B5E2C71, 0x7A44, 0x4F0D, {0x8E, 0x21, 0x5C, 0x3A, 0x9D, 0x6B, 0x1F, 0x10}};
constexpr UINT IDD_NAME_PAGE = 310;
constexpr int IDC_NAME = 1001;

const DLGITEMLAYOUT kItems[] = {
    {IDC_NAME, "Edit", "", WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 10, 10, 180, 22},
};
// WS_CHILD because the page lives inside another window. The 220 by 90 size is what GetPageInfo
// reports later, and the closing 1 is the number of entries in kItems, so it must change along
// with that array.
const DLGLAYOUT kLayout = {WS_CHILD, 0, 0, 0, 220, 90, nullptr, nullptr, nullptr, 0, kItems, 1};

// The object the page edits.
struct Named : IUnknown {
    std::string name = "old";
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        *ppv = riid == IID_IUnknown ? this : nullptr;
        return *ppv ? S_OK : E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    // The object lives on the test's stack, so reaching zero deletes nothing; the count is kept
    // for the test to read.
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    ULONG refs = 1;
};

class CNamePage;
// The factory creates the page out of the test's reach, so the constructor leaves its address here
// and the destructor clears it. This works for one live page at a time.
CNamePage* g_page = nullptr;
bool g_pageDeleted = false;

class CNamePage : public COlePropertyPage {
public:
    CNamePage() : COlePropertyPage(IDD_NAME_PAGE, 0) { g_page = this; }
    ~CNamePage() override {
        g_page = nullptr;
        g_pageDeleted = true;
    }
    int objectsChanged = 0;
    CString m_name;

protected:
    // The name goes into m_name and not straight into the edit control; DoDataExchange carries it
    // to the screen. With no objects m_name keeps its value, and with several the first one
    // supplies it.
    void OnObjectsChanged() override {
        ++objectsChanged;
        ULONG n = 0;
        LPUNKNOWN* objects = GetObjects(&n);
        if (n) m_name = static_cast<Named*>(objects[0])->name.c_str();
    }
    // One line serves both directions: it fills the edit control from m_name or reads it back,
    // depending on the mode of pDX.
    void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, IDC_NAME, m_name); }
    // The base class goes first, and if it refuses, the objects keep their old names. On success
    // each object gets the same text, even where their names differed before.
    BOOL OnApply() override {
        if (!COlePropertyPage::OnApply()) return FALSE;
        ULONG n = 0;
        LPUNKNOWN* objects = GetObjects(&n);
        for (ULONG i = 0; i < n; ++i) static_cast<Named*>(objects[i])->name = static_cast<LPCSTR>(m_name);
        return TRUE;
    }
    // Runs on each EN_CHANGE of the name field; this is what makes IsPageDirty answer S_OK.
    afx_msg void OnNameChange() { SetModifiedFlag(); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CNamePage, COlePropertyPage)
ON_EN_CHANGE(IDC_NAME, OnNameChange)
END_MESSAGE_MAP()

class MfcPropertyPage : public ::testing::Test {
protected:
    void SetUp() override {
        // The layout has to be known before a page is created, since the page finds it by the
        // IDD_NAME_PAGE id.
        RegisterDialogLayout(AfxGetResourceHandle(), MAKEINTRESOURCE(IDD_NAME_PAGE), &kLayout);
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        com::ComPtr<IClassFactory> factory;
        ASSERT_EQ(com::GetCreatorClassFactory(
                      [](IUnknown*, REFIID riid, void** ppv) {
                          // The new page starts with one reference. QueryInterface adds the
                          // caller's, and InternalRelease gives up the first one. If the interface
                          // is refused, that release deletes the page, so nothing leaks.
                          auto* page = new CNamePage;
                          HRESULT hr = page->GetInterface()->QueryInterface(riid, ppv);
                          page->InternalRelease();
                          return hr;
                      },
                      IID_IClassFactory, reinterpret_cast<void**>(&factory)),
                  S_OK);
        // The property frame and CoCreateInstance know the page by class id only. The cookie is
        // needed to revoke the registration in TearDown, before COM is closed.
        ASSERT_EQ(
            CoRegisterClassObject(CLSID_NamePage, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie),
            S_OK);
        g_pageDeleted = false;
    }
    void TearDown() override {
        CoRevokeClassObject(cookie);
        CoUninitialize();
    }
    static void Click(HWND frame, int id) {
        // This is the message a real button sends: id in the low word, BN_CLICKED in the high
        // word, the button's handle in lParam. SendMessage returns only after the frame has
        // handled it.
        SendMessage(frame, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(frame, id)));
    }
    DWORD cookie = 0;
};

TEST_F(MfcPropertyPage, EditingMarksThePageDirtyAndOkWritesTheObjects) {
    Named object;
    IUnknown* objects[] = {&object};
    CLSID pages[] = {CLSID_NamePage};
    std::string shownName;
    // Each flag starts at the opposite of what is expected, so the test also fails if the queued
    // step never runs.
    bool dirtyBefore = true, dirtyAfter = false, applyEnabled = false;
    // Must be queued before OleCreatePropertyFrame, which returns only once the frame is closed.
    // The captured locals outlive that call, so taking them by reference works.
    UserQueuePropertyFrameStep([&](HWND frame) {
        ASSERT_NE(g_page, nullptr);
        EXPECT_EQ(g_page->objectsChanged, 1);
        char text[32] = "";
        g_page->GetDlgItemText(IDC_NAME, text, sizeof text);
        shownName = text;
        dirtyBefore = g_page->GetInterface()->IsPageDirty() == S_OK;
        // Setting the text sends EN_CHANGE, which reaches OnNameChange through the message map,
        // just as typing would.
        g_page->SetDlgItemText(IDC_NAME, "new name");
        dirtyAfter = g_page->GetInterface()->IsPageDirty() == S_OK;
        applyEnabled = IsWindowEnabled(GetDlgItem(frame, IDC_FRAME_APPLY));
        EXPECT_EQ(object.name, "old");  // nothing written before OK
        Click(frame, IDOK);
    });
    ASSERT_EQ(OleCreatePropertyFrame(nullptr, 0, 0, nullptr, 1, objects, 1, pages, 0, 0, nullptr), S_OK);
    EXPECT_EQ(shownName, "old");
    EXPECT_FALSE(dirtyBefore);
    EXPECT_TRUE(dirtyAfter);
    EXPECT_TRUE(applyEnabled);
    EXPECT_EQ(object.name, "new name");
    EXPECT_TRUE(g_pageDeleted);  // the frame's last reference ends the page
    EXPECT_EQ(object.refs, 1u);
}

TEST_F(MfcPropertyPage, PageInfoAndActivationWithoutAFrame) {
    com::ComPtr<IPropertyPage> page;
    ASSERT_EQ(CoCreateInstance(CLSID_NamePage, nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage,
                               reinterpret_cast<void**>(&page)),
              S_OK);
    PROPPAGEINFO info{};
    ASSERT_EQ(page->GetPageInfo(&info), S_OK);
    // Both numbers come from kLayout.
    EXPECT_EQ(info.size.cx, 220);
    EXPECT_EQ(info.size.cy, 90);
    // The title was allocated for the caller, who has to free it with the COM allocator.
    CoTaskMemFree(info.pszTitle);
    EXPECT_EQ(page->Show(SW_SHOW), E_UNEXPECTED);  // no window before Activate

    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), "frame", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr));
    // The rectangle is as large as the page: 225 - 5 = 220 wide and 95 - 5 = 90 high.
    RECT area{5, 5, 225, 95};
    ASSERT_EQ(page->Activate(parent.m_hWnd, &area, TRUE), S_OK);
    ASSERT_NE(g_page, nullptr);
    EXPECT_EQ(::GetParent(g_page->m_hWnd), parent.m_hWnd);
    EXPECT_FALSE(::IsWindowVisible(g_page->m_hWnd));
    // An active page refuses a second Activate; it has to be deactivated first.
    EXPECT_EQ(page->Activate(parent.m_hWnd, &area, TRUE), E_UNEXPECTED);
    EXPECT_EQ(page->Deactivate(), S_OK);
    // Deactivate ends the window but not the page object, which is why g_page can still be read
    // here.
    EXPECT_EQ(g_page->m_hWnd, nullptr);
    parent.DestroyWindow();
    // The last reference goes here, so the destructor runs and sets g_pageDeleted.
    page.Release();
    EXPECT_TRUE(g_pageDeleted);
}

// No window is ever created: the modified flag belongs to the page object, and a successful
// OnApply clears it.
TEST(MfcPropertyPageBasics, APageIsADialogThatTracksChanges) {
    CPropertyPage page(IDD_NAME_PAGE);
    EXPECT_FALSE(page.IsModified());
    page.SetModified();
    EXPECT_TRUE(page.IsModified());
    EXPECT_TRUE(page.OnSetActive());
    EXPECT_TRUE(page.OnApply());
    EXPECT_FALSE(page.IsModified());
}

}  // namespace
