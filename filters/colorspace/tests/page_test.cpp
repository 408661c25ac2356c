// The converter's "Setting" page in a property frame: what it shows of the
// settings, the aspect group following the output format, and what OK writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "colorspace/colorspace.h"
#include "support/converter_fixture.h"
#include "user/olectl.h"
#include "user/test_hooks.h"
#include "user/user.h"

namespace {

// The page's window inside the frame: the child that holds the radios.
HWND PageOf(HWND frame) {
    // Looks only at direct children of the frame and takes the first that has control 1012. The
    // result is null when the page is not there.
    for (HWND child = GetWindow(frame, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (GetDlgItem(child, 1012)) return child;
    return nullptr;
}

// SendMessage returns only once the click has been handled, so the state of the page can be read
// on the next line.
void Click(HWND page, int id) { SendMessage(GetDlgItem(page, id), BM_CLICK, 0, 0); }
bool Checked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }
// Demands that all four aspect buttons are enabled. It is not the opposite of AspectDisabled: if
// just some were enabled both would return false, so a half-switched group fails either check.
bool AspectEnabled(HWND page) {
    for (int id = 1018; id <= 1021; ++id)
        if (!IsWindowEnabled(GetDlgItem(page, id))) return false;
    return true;
}
bool AspectDisabled(HWND page) {
    for (int id = 1018; id <= 1021; ++id)
        if (IsWindowEnabled(GetDlgItem(page, id))) return false;
    return true;
}

// Asks the object for its pages as a host would, and falls back on the known page when the object
// has no ISpecifyPropertyPages, as with SettingsSpy. The frame is modal: this returns only when it
// is closed, so a step that closes it must be queued beforehand.
HRESULT ShowPages(IUnknown* object) {
    ISpecifyPropertyPages* specify = nullptr;
    CLSID page = CLSID_KVColorSpacePage;
    if (object->QueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void**>(&specify)) == S_OK) {
        CAUUID pages{};
        specify->GetPages(&pages);
        specify->Release();
        if (pages.cElems == 1) page = pages.pElems[0];
        // GetPages hands over an array that the caller has to free. The structure starts zeroed,
        // so freeing does no harm if nothing was filled in.
        CoTaskMemFree(pages.pElems);
    }
    return OleCreatePropertyFrame(nullptr, 0, 0, nullptr, 1, &object, 1, &page, 0, 0, nullptr);
}

class ColorSpacePage : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(colorspace_test::RegisterConverter()); }
    // S_FALSE, for a thread where COM is already running, counts as success and also needs its
    // CoUninitialize, which TearDown calls.
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr))); }
    void TearDown() override { CoUninitialize(); }
};

TEST_F(ColorSpacePage, OpensOnTheSettingsAndOkWritesTheChosenOnes) {
    IUnknown* filter = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_KVColorSpaceConverter, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                     reinterpret_cast<void**>(&filter)));
    std::vector<int> checkedAtStart;
    // Each flag starts with the opposite of what is expected later, so the test fails if the
    // queued step never runs.
    bool enabledAtStart = false, disabledByVideoInfo = false, enabledByVideoInfo2 = false, enabledByAny = false;
    bool applyAtStart = true;
    UserQueuePropertyFrameStep([&](HWND frame) {
        HWND page = PageOf(frame);
        ASSERT_NE(page, nullptr);
        // Ids are collected in the order of this list, which the expected vector below has to
        // follow.
        for (int id : {1012, 1013, 1014, 1015, 1016, 1017, 1018, 1019, 1020, 1022, 1023, 1040, 1045})
            if (Checked(page, id)) checkedAtStart.push_back(id);
        enabledAtStart = AspectEnabled(page);
        applyAtStart = IsWindowEnabled(GetDlgItem(frame, IDC_FRAME_APPLY));
        Click(page, 1016);
        disabledByVideoInfo = AspectDisabled(page);
        Click(page, 1017);
        enabledByVideoInfo2 = AspectEnabled(page);
        // Going back to VideoInfo disables the group first. Otherwise it would still be enabled
        // from 1017, and the click on 1015 would prove nothing.
        Click(page, 1016);
        Click(page, 1015);
        enabledByAny = AspectEnabled(page);
        Click(page, 1014);
        Click(page, 1020);
        Click(page, 1031);
        Click(page, 1045);
        // OK both writes the settings and closes the frame; without it ShowPages would not return.
        SendMessage(frame, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(frame, IDOK)));
    });
    ASSERT_EQ(S_OK, ShowPages(filter));
    EXPECT_EQ(checkedAtStart, (std::vector<int>{1012, 1015, 1018, 1022, 1040}));
    EXPECT_TRUE(enabledAtStart);
    EXPECT_FALSE(applyAtStart);
    EXPECT_TRUE(disabledByVideoInfo);
    EXPECT_TRUE(enabledByVideoInfo2);
    EXPECT_TRUE(enabledByAny);

    IColorSpaceSettings* settings = nullptr;
    ASSERT_EQ(S_OK, filter->QueryInterface(IID_IColorSpaceSettings, reinterpret_cast<void**>(&settings)));
    int in = -1, out = -1, aspect = -1, inSubtype = -1, outSubtype = -1;
    settings->GetInFormatType(&in);
    settings->GetOutFormatType(&out);
    settings->GetAspect(&aspect);
    settings->GetInSubtype(&inSubtype);
    settings->GetOutSubtype(&outSubtype);
    // The values count up from the first button of each group: 1014 is 2 from 1012, 1015 is 0, and
    // 1020 is 2 from 1018. Input subtypes do not follow their ids that way: 1031 is subtype 1
    // here, while subtype 9 shows as 1029 in the test with the spy.
    EXPECT_EQ(in, 2);
    EXPECT_EQ(out, 0);
    EXPECT_EQ(aspect, 2);
    EXPECT_EQ(inSubtype, 1);   // YUY2
    EXPECT_EQ(outSubtype, 7);  // RGB32
    settings->Release();
    // A count of 0 shows that the page and the frame have given back all their references to the
    // filter.
    EXPECT_EQ(filter->Release(), 0u);
}

// Settings that record what the page sets; the snapshot interface is only asked for.
class SettingsSpy : public IColorSpaceSettings, public IColorSpaceSnapshot {
public:
    // When false, QueryInterface denies the snapshot interface, which makes the page refuse the
    // object.
    bool offerSnapshot = true;
    // Every value selects a different button from the ones the real converter opens with, so the
    // page can only show them by reading them from here.
    int values[5] = {1, 1, 1, 9, 13};  // in, out, aspect, in subtype, out subtype
    std::vector<std::string> calls;

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        *ppv = nullptr;
        // Both base interfaces derive from IUnknown. A request for IUnknown is answered through
        // IColorSpaceSettings each time, so that the object keeps one identity.
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IColorSpaceSettings))
            *ppv = static_cast<IColorSpaceSettings*>(this);
        else if (offerSnapshot && IsEqualIID(riid, IID_IColorSpaceSnapshot))
            *ppv = static_cast<IColorSpaceSnapshot*>(this);
        if (!*ppv) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    // Only counts and never deletes, because the spy lives on the stack of the test. The count
    // starts at 1 for the test itself and must be back at 1 once the frame has closed.
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    STDMETHODIMP GetInFormatType(int* v) override { return Get(0, v); }
    STDMETHODIMP SetInFormatType(int v) override { return Set(0, "in", v); }
    STDMETHODIMP GetOutFormatType(int* v) override { return Get(1, v); }
    STDMETHODIMP SetOutFormatType(int v) override { return Set(1, "out", v); }
    STDMETHODIMP GetAspect(int* v) override { return Get(2, v); }
    STDMETHODIMP SetAspect(int v) override { return Set(2, "aspect", v); }
    STDMETHODIMP GetInSubtype(int* v) override { return Get(3, v); }
    STDMETHODIMP SetInSubtype(int v) override { return Set(3, "in subtype", v); }
    STDMETHODIMP GetOutSubtype(int* v) override { return Get(4, v); }
    STDMETHODIMP SetOutSubtype(int v) override { return Set(4, "out subtype", v); }
    STDMETHODIMP RequestSnapshot() override { return E_NOTIMPL; }
    STDMETHODIMP GetSize(int*, int*) override { return E_NOTIMPL; }
    STDMETHODIMP SetCallback(void*, ColorSnapshotCallback) override { return E_NOTIMPL; }
    ULONG refs = 1;

private:
    HRESULT Get(int i, int* v) {
        *v = values[i];
        return S_OK;
    }
    HRESULT Set(int i, const char* name, int v) {
        values[i] = v;
        // Name and value go into one list, so a test can check the order of the calls as well as
        // what was set.
        calls.push_back(std::string(name) + " " + std::to_string(v));
        return S_OK;
    }
};

TEST_F(ColorSpacePage, ApplyWithoutChangesStillSetsAllFiveInOrder) {
    SettingsSpy spy;
    std::vector<int> checkedAtStart;
    bool aspectDisabled = false;
    UserQueuePropertyFrameStep([&](HWND frame) {
        HWND page = PageOf(frame);
        ASSERT_NE(page, nullptr);
        for (int id : {1012, 1013, 1016, 1019, 1029, 1047})
            if (Checked(page, id)) checkedAtStart.push_back(id);
        aspectDisabled = AspectDisabled(page);
        Click(page, 1013);  // already checked: no change, but the page is now dirty
        SendMessage(frame, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(frame, IDOK)));
    });
    // The cast is needed: with two interface bases, the conversion from SettingsSpy to IUnknown
    // would be ambiguous.
    ASSERT_EQ(S_OK, ShowPages(static_cast<IColorSpaceSettings*>(&spy)));
    EXPECT_EQ(checkedAtStart, (std::vector<int>{1013, 1016, 1019, 1029, 1047}));
    EXPECT_TRUE(aspectDisabled);  // VideoInfo output
    EXPECT_EQ(spy.calls, (std::vector<std::string>{"in 1", "out 1", "aspect 1", "in subtype 9", "out subtype 13"}));
    EXPECT_EQ(spy.refs, 1u);

    // Cancel sets nothing.
    spy.calls.clear();
    UserQueuePropertyFrameStep([](HWND frame) {
        // Makes a change first, so that Cancel has something to throw away.
        Click(PageOf(frame), 1012);
        SendMessage(frame, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    ASSERT_EQ(S_OK, ShowPages(static_cast<IColorSpaceSettings*>(&spy)));
    EXPECT_TRUE(spy.calls.empty());

    // An object without the snapshot interface is refused: the page is left out.
    spy.offerSnapshot = false;
    // No step is queued, since no frame is expected to open. The count below also shows that the
    // refused object was released.
    EXPECT_EQ(E_FAIL, ShowPages(static_cast<IColorSpaceSettings*>(&spy)));
    EXPECT_EQ(spy.refs, 1u);
}

}  // namespace
