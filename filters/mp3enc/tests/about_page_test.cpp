// The encoder's "About" page in a property frame: its logo and text, and that it
// leaves the filter's settings alone.
#include <gtest/gtest.h>

#include <string>

#include "encoder_graph.h"
#include "testing/temp_dir.h"
#include "user/olectl.h"
#include "user/test_hooks.h"
#include "user/user.h"

namespace {

// Opens the encoder's property pages in a real frame and checks what the user sees, then that
// closing with OK changes no setting. The frame is modal, so the checks inside it are queued as a
// step beforehand; the step finds the page with PageOf, copies its findings into locals and
// presses OK, and the test judges them once the frame has returned. A second test asks the page
// object for its title without a frame.
HWND PageOf(HWND frame) {
    for (HWND child = GetWindow(frame, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (GetDlgItem(child, 1146)) return child;
    return nullptr;
}

class Mp3EncoderAboutPage : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(testing_support::RegisterModule("KVMp3Enc.so")); }
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr))); }
    void TearDown() override { CoUninitialize(); }
};

TEST_F(Mp3EncoderAboutPage, ShowsTheFilterAndAppliesNothing) {
    IUnknown* filter = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_KVMp3Encoder, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&filter)),
              S_OK);
    IMp3EncoderSettings* settings = nullptr;
    ASSERT_EQ(filter->QueryInterface(IID_IMp3EncoderSettings, reinterpret_cast<void**>(&settings)), S_OK);
    // Zeroed first, as is the later block, because the two are compared byte by byte with memcmp.
    Mp3EncoderSettings before{};
    unsigned size = sizeof before;
    settings->GetSettings(&before, &size);

    std::string text, tab;
    // Each starts at the value that fails the test, so a step that never runs cannot pass
    // unnoticed.
    bool logo = false, applyEnabled = true;
    UserQueuePropertyFrameStep([&](HWND frame) {
        HWND page = PageOf(frame);
        ASSERT_NE(page, nullptr);
        char buffer[128] = "";
        GetDlgItemText(page, 1146, buffer, sizeof buffer);
        text = buffer;
        // STM_GETIMAGE gives a static control's bitmap handle, so one nonzero answer among the
        // page's children is enough to find the logo.
        for (HWND child = GetWindow(page, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            logo |= SendMessage(child, STM_GETIMAGE, IMAGE_BITMAP, 0) != 0;
        applyEnabled = IsWindowEnabled(GetDlgItem(frame, IDC_FRAME_APPLY));
        EXPECT_TRUE(UserSaveGrabForPeople(frame, "mp3_encoder_about_page.bmp"));
        // Without this the modal frame would stay open and OleCreatePropertyFrame would not
        // return.
        SendMessage(frame, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    ISpecifyPropertyPages* specify = nullptr;
    ASSERT_EQ(filter->QueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void**>(&specify)), S_OK);
    CAUUID pages{};
    specify->GetPages(&pages);
    specify->Release();
    ASSERT_EQ(
        OleCreatePropertyFrame(nullptr, 0, 0, u"KV Mp3 Encoder", 1, &filter, pages.cElems, pages.pElems, 0, 0, nullptr),
        S_OK);
    // The caller owns the array that GetPages allocated, and the frame has finished with it by
    // now.
    CoTaskMemFree(pages.pElems);

    EXPECT_EQ(text, "KV MP3 Encoder Filter");
    EXPECT_TRUE(logo) << "the logo bitmap comes from the module's resources";
    EXPECT_FALSE(applyEnabled);
    Mp3EncoderSettings after{};
    settings->GetSettings(&after, &size);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    settings->Release();
    // Zero shows that neither the page nor the frame kept a reference to the filter; it holds only
    // because settings was released first.
    EXPECT_EQ(filter->Release(), 0u);
}

TEST_F(Mp3EncoderAboutPage, IsTitledFromTheModule) {
    IPropertyPage* page = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_KVMp3EncoderAbout, nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage,
                               reinterpret_cast<void**>(&page)),
              S_OK);
    PROPPAGEINFO info{};
    ASSERT_EQ(page->GetPageInfo(&info), S_OK);
    EXPECT_EQ(std::u16string(info.pszTitle), u"About");
    CoTaskMemFree(info.pszTitle);
    EXPECT_EQ(page->Release(), 0u);
}

}  // namespace
