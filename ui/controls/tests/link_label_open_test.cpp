// A click on a link label hands its address to the desktop; when nothing opens it, the
// person is told which address could not be opened.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/temp_dir.h"
#include "testing/window_support.h"
#include "testing/xdg_open.h"
#include "ui/link_label.h"
#include "user/test_hooks.h"

namespace {

// Each case puts an opener with a chosen outcome in place, shows a dialog with one link, clicks it
// and pumps messages until the address has been opened or a message box has appeared. The opener
// must be in place before the click, and boxes shown earlier are dropped just before it, so that
// what is collected belongs to the click.
constexpr int kLinkX = 10, kLinkY = 20;

const DLGITEMLAYOUT kItems[] = {
    {2004, "Static", "https://support.example.org/", WS_VISIBLE | SS_NOTIFY, 0, kLinkX, kLinkY, 180, 20},
};
const DLGLAYOUT kLayout = {WS_POPUP | WS_VISIBLE, 0, 0, 0, 220, 60, "Online Support", nullptr, nullptr, 8, kItems, 1};

class LinkDialog : public CDialog {
public:
    CLinkLabel link;
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        // Subclassing needs an existing control, and the dialog's controls have been created by
        // the time this handler runs.
        link.SubclassDlgItem(2004, this);
        return TRUE;
    }
};

TEST(LinkLabelClick, OpensTheAddressOrSaysItCouldNotBeOpened) {
    const struct {
        const char* what;
        int exitCode;  // or kNoOpener
        bool told;
    } cases[] = {
        {"the opener opens it", 0, false},
        {"no method available", 3, true},
        {"no opener installed", testing_support::XdgOpenStandIn::kNoOpener, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::TempDir tmp;
        const testing_support::XdgOpenStandIn opener(tmp, c.exitCode);
        LinkDialog dlg;
        ASSERT_TRUE(dlg.CreateIndirect(&kLayout));
        dlg.ShowWindow(SW_SHOW);
        testing_support::Pump(20);
        UserTakeShownMessageBoxes();

        // The click lands at 30, 28 in the dialog, well inside the 180x20 label at 10, 20.
        ASSERT_TRUE(UserSimulateClick(dlg.m_hWnd, kLinkX + 20, kLinkY + 8));
        std::vector<ShownMessageBox> boxes;
        testing_support::PumpUntil(
            [&] {
                // Taking the boxes empties the list, so each poll adds them to the collection
                // instead of losing them.
                for (ShownMessageBox& b : UserTakeShownMessageBoxes()) boxes.push_back(b);
                return c.told ? !boxes.empty() : !opener.WaitForOpened(0).empty();
            },
            5000);
        // Leaves time for a second box, or one that should not come at all, before the count is
        // checked.
        testing_support::Pump(50);
        for (ShownMessageBox& b : UserTakeShownMessageBoxes()) boxes.push_back(b);

        if (c.told) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, "https://support.example.org/ could not be opened.");
            EXPECT_EQ(boxes[0].caption, "Online Support");
            EXPECT_EQ(boxes[0].owner, dlg.m_hWnd);
        } else {
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(opener.WaitForOpened(), "https://support.example.org/\n");
        }
        dlg.DestroyWindow();
    }
}

}  // namespace
