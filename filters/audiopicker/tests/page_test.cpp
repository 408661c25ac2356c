// The picker's page in a property frame: its bars follow the filter's levels.
#include <gtest/gtest.h>

#include <string>

#include "audiopicker/audiopicker.h"
#include "mp3enc_test/audio_graph.h"
#include "testing/temp_dir.h"
#include "testing/window_support.h"
#include "user/olectl.h"
#include "user/test_hooks.h"
#include "user/user.h"

namespace {

// Levels that the page reads as if from the filter.
class FakeBands : public IAudioPickerBands {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        *ppv = nullptr;
        // The page asks for the bands interface in OnConnect; other interfaces are refused.
        if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IAudioPickerBands)) return E_NOINTERFACE;
        *ppv = static_cast<IAudioPickerBands*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    // Counts without deleting, because the object lives on the test's stack.
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    STDMETHODIMP GetBands(AudioBandBlock* block) override {
        *block = levels;
        return S_OK;
    }
    AudioBandBlock levels{};
    // The first reference is the test's own, so the count must be back at 1 once the frame has
    // closed.
    ULONG refs = 1;
};

// Recognises the page by control 1013, its first bar, among the frame's direct children; null
// means no page was created.
HWND PageOf(HWND frame) {
    for (HWND child = GetWindow(frame, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (GetDlgItem(child, 1013)) return child;
    return nullptr;
}

class AudioPickerPage : public ::testing::Test {
protected:
    // The frame creates the page by its class ID, so the module has to be registered before a test
    // runs.
    static void SetUpTestSuite() { ASSERT_TRUE(testing_support::RegisterModule("KVAudioPicker.so")); }
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr))); }
    void TearDown() override { CoUninitialize(); }
};

TEST_F(AudioPickerPage, TheBarsFollowTheLevels) {
    FakeBands fake;
    // The levels run 5, 42, 79, 16 and so on, all different, so swapped bars would be noticed. The
    // last is 708 % 100 = 8, not 0, so waiting for it proves that a refresh took place.
    for (int i = 0; i < 20; ++i) fake.levels.Bands[i] = (i * 37 + 5) % 100;
    std::vector<int> shown, range;
    std::string title;
    // The step is queued beforehand because OleCreatePropertyFrame does not return until the frame
    // closes. The lambda runs while the frame is up and leaves its findings in the captured
    // variables.
    UserQueuePropertyFrameStep([&](HWND frame) {
        HWND page = PageOf(frame);
        ASSERT_NE(page, nullptr);
        char text[64] = "";
        GetWindowText(frame, text, sizeof text);
        title = text;
        // The page asks ten times a second.
        testing_support::PumpUntil(
            [&] { return SendDlgItemMessage(page, 1032, PBM_GETPOS, 0, 0) == fake.levels.Bands[19]; }, 3000);
        // A tick sets the bars in ascending order, so once 1032 shows its level the earlier ones
        // do too.
        for (int id = 1013; id <= 1032; ++id) {
            shown.push_back(static_cast<int>(SendDlgItemMessage(page, id, PBM_GETPOS, 0, 0)));
            // FALSE asks for the upper limit of the range, which OnActivate set to 100.
            range.push_back(static_cast<int>(SendDlgItemMessage(page, id, PBM_GETRANGE, FALSE, 0)));
            EXPECT_TRUE(GetWindowLongPtr(GetDlgItem(page, id), GWL_STYLE) & PBS_VERTICAL);
        }
        EXPECT_TRUE(UserSaveGrabForPeople(frame, "audio_picker_page.bmp"));
        // Cancel closes the frame, which lets the call below return.
        SendMessage(frame, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    CLSID page = CLSID_AudioPickerPage;
    IUnknown* object = &fake;
    ASSERT_EQ(OleCreatePropertyFrame(nullptr, 0, 0, u"Audio Picker", 1, &object, 1, &page, 0, 0, nullptr), S_OK);
    // A failed ASSERT inside the lambda leaves just the lambda, so the size is checked before the
    // vectors are indexed.
    ASSERT_EQ(shown.size(), 20u);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(shown[i], fake.levels.Bands[i]) << i;
        EXPECT_EQ(range[i], 100) << i;
    }
    EXPECT_NE(title.find("Audio Picker"), std::string::npos);
    EXPECT_EQ(fake.refs, 1u) << "the page lets go of the filter";
}

TEST_F(AudioPickerPage, OpensOnTheRealFilterAndRefusesOtherObjects) {
    IUnknown* filter = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_AudioPicker, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&filter)),
              S_OK);
    bool opened = false;
    UserQueuePropertyFrameStep([&](HWND frame) {
        opened = PageOf(frame) != nullptr;
        SendMessage(frame, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    CLSID page = CLSID_AudioPickerPage;
    EXPECT_EQ(OleCreatePropertyFrame(nullptr, 0, 0, u"Audio Picker", 1, &filter, 1, &page, 0, 0, nullptr), S_OK);
    EXPECT_TRUE(opened);
    // Zero shows that the frame and the page have given back their references to the filter.
    EXPECT_EQ(filter->Release(), 0u);

    // An object without the bands interface gets no page.
    struct Other : IUnknown {
        STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
            *ppv = IsEqualIID(riid, IID_IUnknown) ? this : nullptr;
            // No reference is counted, as the object is on the stack and AddRef and Release return
            // fixed numbers.
            return *ppv ? S_OK : E_NOINTERFACE;
        }
        STDMETHODIMP_(ULONG) AddRef() override { return 2; }
        STDMETHODIMP_(ULONG) Release() override { return 1; }
    } other;
    IUnknown* object = &other;
    // OnConnect fails for this object and the frame call reports it. No step is queued, since no
    // frame is expected.
    EXPECT_TRUE(FAILED(OleCreatePropertyFrame(nullptr, 0, 0, u"x", 1, &object, 1, &page, 0, 0, nullptr)));
}

}  // namespace
