// The logo filter's page in a property frame: the steppers move region 0 by 4, the
// check box and "&Default" switch it, and the fields show it.
#include <gtest/gtest.h>

#include <string>

#include "logoregion/logoregion.h"
#include "mp3enc_test/audio_graph.h"
#include "testing/temp_dir.h"
#include "user/olectl.h"
#include "user/test_hooks.h"
#include "user/user.h"

namespace {

// The page is recognised among the frame's direct children by its check box, control 1004; null
// means no child has one.
HWND PageOf(HWND frame) {
    for (HWND child = GetWindow(frame, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (GetDlgItem(child, 1004)) return child;
    return nullptr;
}

// SendMessage returns only after the click is handled, so the fields can be read straight
// afterwards.
void Click(HWND page, int id) { SendMessage(GetDlgItem(page, id), BM_CLICK, 0, 0); }

int Field(HWND page, int id) {
    BOOL ok = FALSE;
    const int v = static_cast<int>(GetDlgItemInt(page, id, &ok, TRUE));
    // -9999 marks a field that holds no number, which a plain 0 could not be told from.
    return ok ? v : -9999;
}

class DaubexPage : public ::testing::Test {
protected:
    // The class must be registered before CoCreateInstance can find the filter by its CLSID; once
    // serves the whole suite.
    static void SetUpTestSuite() { ASSERT_TRUE(testing_support::RegisterModule("KVVideoDaubex.so")); }
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr))); }
    void TearDown() override { CoUninitialize(); }
};

TEST_F(DaubexPage, SteppersMoveRegionZeroAndDefaultSwitchesItOff) {
    IUnknown* filter = nullptr;
    ASSERT_EQ(
        CoCreateInstance(CLSID_Daubex, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&filter)),
        S_OK);
    IDaubexRegions* regions = nullptr;
    ASSERT_EQ(filter->QueryInterface(IID_IDaubexRegions, reinterpret_cast<void**>(&regions)), S_OK);
    const RECT start = {100, 50, 200, 90};
    regions->SetRegionRect(0, &start);

    struct Shown {
        int left, top, right, bottom;
        bool checked;
    };
    // Four looks are recorded: on opening, after the steppers, after the check box and after
    // Default.
    std::vector<Shown> shown;
    // Both flags start at the opposite of what is expected, so a step that never ran cannot pass.
    bool applyAfterStep = true, applyAfterEnable = false;
    std::string title;
    auto look = [&shown](HWND page) {
        shown.push_back({Field(page, 1007), Field(page, 1011), Field(page, 1012), Field(page, 1008),
                         IsDlgButtonChecked(page, 1004) == BST_CHECKED});
    };
    // The step is queued first because OleCreatePropertyFrame is modal: it returns only once the
    // frame has closed, which the IDCANCEL at the end of the step brings about.
    UserQueuePropertyFrameStep([&](HWND frame) {
        HWND page = PageOf(frame);
        ASSERT_NE(page, nullptr);
        char text[64] = "";
        GetWindowText(frame, text, sizeof text);
        title = text;
        look(page);
        // Two clicks on 1002 move left from 100 to 108, and three on 1010 move bottom from 90 to
        // 78; 1006 and 1013 move top and right by one step each.
        for (int id : {1002, 1002, 1006, 1013, 1010, 1010, 1010}) Click(page, id);
        look(page);
        // Apply is read before the check box is clicked, since that click enables it.
        applyAfterStep = IsWindowEnabled(GetDlgItem(frame, IDC_FRAME_APPLY));
        Click(page, 1004);
        look(page);
        applyAfterEnable = IsWindowEnabled(GetDlgItem(frame, IDC_FRAME_APPLY));
        EXPECT_TRUE(UserSaveGrabForPeople(frame, "daubex_page.bmp"));
        Click(page, 1001);
        look(page);
        SendMessage(frame, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    CLSID page = CLSID_DaubexPage;
    ASSERT_EQ(OleCreatePropertyFrame(nullptr, 0, 0, u"Daubex", 1, &filter, 1, &page, 0, 0, nullptr), S_OK);

    // An ASSERT, because the checks below index all four looks.
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].left, 100);
    EXPECT_EQ(shown[0].bottom, 90);
    EXPECT_FALSE(shown[0].checked);
    // left +8, top -4, right +4, bottom -12: live in the filter at once.
    EXPECT_EQ(shown[1].left, 108);
    EXPECT_EQ(shown[1].top, 46);
    EXPECT_EQ(shown[1].right, 204);
    EXPECT_EQ(shown[1].bottom, 78);
    EXPECT_FALSE(applyAfterStep) << "steppers do not mark the page dirty";
    EXPECT_TRUE(shown[2].checked);
    EXPECT_TRUE(applyAfterEnable);
    EXPECT_FALSE(shown[3].checked);
    EXPECT_EQ(shown[3].left, 108) << "Default keeps the rectangle";

    // Read after the frame was cancelled: the stepped rectangle stays in the filter.
    RECT now{};
    regions->GetRegionRect(0, &now);
    EXPECT_EQ(now.left, 108);
    EXPECT_EQ(now.bottom, 78);
    // Starts at 1 so that a getter that writes nothing fails the check.
    int enable = 1;
    regions->GetRegionEnable(0, &enable);
    EXPECT_EQ(enable, 0);
    EXPECT_NE(title.find("Daubex"), std::string::npos);
    regions->Release();
    // `regions` is a reference on the same filter and has to go first. A count of 0 then shows
    // that the page and the frame kept none.
    EXPECT_EQ(filter->Release(), 0u);
}

}  // namespace
