// The start window: its look (minimised too), captions that read on their buttons in every
// look, its picture, the three buttons starting their programs with no arguments, a
// program that cannot start, and the About box's texts.
#include <gtest/gtest.h>

#include "starter/starter_about.h"
#include "starter/starter_app.h"
#include "starter/starter_dialog.h"
#include "testing/contrast.h"
#include "testing/temp_dir.h"
#include "testing/window_support.h"
#include "ui/page_container_dialog.h"
#include "ui/registry_helpers.h"
#include "user/test_hooks.h"

using testing_support::Pump;
using testing_support::PumpUntil;
using testing_support::TempDir;

namespace {

// Stand-ins for the three programs: each writes how many arguments it got.
class StarterTest : public ::testing::Test {
protected:
    void SetUp() override {
        UserTakeShownMessageBoxes();
        for (const char* name : {"LumetraWiz", "LumetraAdv", "KVAudioRecorder"}) {
            const std::string path = tmp.file(name);
            TempDir::WriteFile(path, "#!/bin/sh\necho $# > \"$0.started\"\n");
            ::chmod(path.c_str(), 0755);
        }
    }
    void Open() {
        dlg = std::make_unique<CStarterDialog>("Lumetra", (tmp.path() + "/").c_str());
        ASSERT_TRUE(dlg->Create(CStarterDialog::IDD));
        dlg->ShowWindow(SW_SHOW);
        Pump();
    }
    void TearDown() override {
        if (dlg && dlg->m_hWnd) dlg->DestroyWindow();
    }
    bool Enabled(int id) { return dlg->GetDlgItem(id)->IsWindowEnabled(); }

    TempDir tmp;
    std::unique_ptr<CStarterDialog> dlg;
};

TEST_F(StarterTest, TheWindowIsSkinnedAndPlacedAsDrawn) {
    Open();
    CRect window;
    dlg->GetWindowRect(&window);
    EXPECT_EQ(window.Width(), 788);
    EXPECT_EQ(window.Height(), 600);
    EXPECT_FALSE(dlg->GetStyle() & WS_CAPTION);
    struct Place {
        int id, x, y, width, height;
    } places[] = {{1000, 303, 121, 378, 38}, {1001, 303, 260, 378, 38}, {1002, 303, 401, 378, 38},
                  {IDOK, 575, 559, 188, 34}, {1005, 303, 310, 80, 80},  {1006, 303, 453, 378, 80}};
    for (const Place& p : places) {
        CRect r;
        dlg->GetDlgItem(p.id)->GetWindowRect(&r);
        dlg->ScreenToClient(&r);
        EXPECT_EQ(r, CRect(p.x, p.y, p.x + p.width, p.y + p.height)) << p.id;
    }
    CString text;
    dlg->GetDlgItemText(1005, text);
    EXPECT_STREQ(text, "Capture \nEdit \nBurn   ");
    EXPECT_EQ(CStarterButton::CaptionHeight(), 20);
    // The background is painted behind the controls: the grab's free spots are not plain.
    HBITMAP grab = UserGrabWindow(dlg->m_hWnd);
    ASSERT_TRUE(grab);
    HDC dc = ::CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, grab);
    const COLORREF top = ::GetPixel(dc, 10, 10), bottom = ::GetPixel(dc, 10, 590);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    ::DeleteObject(grab);
    EXPECT_NE(top, bottom);
    EXPECT_TRUE(UserSaveGrabForPeople(dlg->m_hWnd, "lumetra_starter.bmp"));
}

TEST_F(StarterTest, EveryCaptionReadsOnItsButtonInEveryLook) {
    Open();
    using testing_support::ButtonLook;
    // A caption at rest is read first: it must stand out as body text does; lit, pressed
    // and disabled ones as large bold text.
    const struct {
        ButtonLook look;
        double least;
    } looks[] = {{ButtonLook::Normal, 4.5}, {ButtonLook::Lit, 3}, {ButtonLook::Pressed, 3}, {ButtonLook::Disabled, 3}};
    for (int id : {1000, 1001, 1002, IDOK}) {
        auto* button = static_cast<CSkinButton*>(CWnd::FromHandlePermanent(dlg->GetDlgItem(id)->m_hWnd));
        ASSERT_TRUE(button && button->IsLoaded()) << id;
        for (const auto& l : looks)
            EXPECT_GE(testing_support::CaptionContrastIn(*button, l.look), l.least)
                << "button " << id << ", " << testing_support::LookName(l.look);
    }
}

// What the window's picture shows, as it loads it: the name in the dark band, a picture
// down the left third, and a calm light ground under the column of buttons and texts,
// which are drawn over it without a background of their own.
TEST_F(StarterTest, ThePictureShowsTheNameAndWhatTheSuiteDoesAndLeavesTheTextsCalm) {
    const HINSTANCE skins = AfxFindResourceHandle(MAKEINTRESOURCE(CStarterDialog::IDR_BACKGROUND), RT_RCDATA);
    HBITMAP picture = nullptr;
    ASSERT_TRUE(CPageContainerDialog::LoadJpegBitmap(skins, CStarterDialog::IDR_BACKGROUND, &picture));
    int width = 0, height = 0;
    const std::vector<uint32_t> px = testing_support::BitmapPixels(picture, &width, &height);
    ::DeleteObject(picture);
    ASSERT_EQ(width, 788);
    ASSERT_EQ(height, 600);
    auto at = [&](int x, int y) {
        const uint32_t p = px[static_cast<size_t>(y) * width + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    };
    using testing_support::Luminance;
    // The right margin, past every control, is the plain ground of each row.
    auto ground = [&](int y) { return Luminance(at(775, y)); };
    int band = 0;
    while (band < height && ground(band) < 0.2) ++band;
    ASSERT_GE(band, 40) << "the dark band";
    ASSERT_LT(band, 121) << "the band ends above the first button";

    int name = 0;
    for (int y = 0; y < band; ++y)
        for (int x = 0; x < 400; ++x) name += Luminance(at(x, y)) > 0.6;
    EXPECT_GT(name, 1000) << "light strokes of the name in the band";

    int drawn = 0, all = 0;
    for (int y = band + 10; y < 540; ++y)
        for (int x = 0; x < 290; ++x, ++all) drawn += std::abs(Luminance(at(x, y)) - ground(y)) > 0.15;
    EXPECT_GT(drawn, all / 8) << "the left third is more than the ground";

    double spread = 0, leastContrast = 21;
    for (int y = band + 10; y < 560; ++y)
        for (int x = 300; x < 765; ++x) {
            spread = std::max(spread, std::abs(Luminance(at(x, y)) - ground(y)));
            leastContrast = std::min(leastContrast, testing_support::ContrastRatio(at(x, y), RGB(0, 0, 0)));
        }
    // Decoded to 128 colours, the gradient is dithered by a few levels, never more.
    EXPECT_LT(spread, 0.15) << "the ground under the buttons and texts is calm";
    EXPECT_GE(leastContrast, 7.0) << "black texts read on it";
}

TEST_F(StarterTest, MinimisedTheWindowPaintsItsIconInTheMiddle) {
    Open();
    for (int show : {SW_MINIMIZE, SW_RESTORE}) {
        SCOPED_TRACE(show);
        dlg->ShowWindow(show);
        dlg->Invalidate();
        Pump();
        EXPECT_EQ(dlg->IsIconic() != FALSE, show == SW_MINIMIZE);
        // The buttons and texts leave a band of the icon free.
        const testing_support::IconInGrab seen = testing_support::FindCentredIconInGrab(dlg->m_hWnd);
        EXPECT_GE(seen.visible, 100);
        if (show == SW_MINIMIZE) EXPECT_EQ(seen.matching, seen.visible);
        else EXPECT_LT(seen.matching, seen.visible / 2);  // the background again
    }
}

TEST_F(StarterTest, EachButtonStartsItsProgramWithoutArgumentsAndCloses) {
    struct Case {
        int id;
        const char* program;
    } cases[] = {{1000, "LumetraWiz"}, {1001, "LumetraAdv"}, {1002, "KVAudioRecorder"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        Open();
        dlg->SendMessage(WM_COMMAND, MAKEWPARAM(c.id, BN_CLICKED), 0);
        for (int id : {1000, 1001, 1002}) EXPECT_FALSE(Enabled(id)) << id;
        EXPECT_TRUE(PumpUntil([&] { return !dlg->IsWindowVisible(); }, 3000));
        const std::string started = tmp.file(std::string(c.program) + ".started");
        ASSERT_TRUE(PumpUntil([&] { return ::GetFileAttributes(started.c_str()) != INVALID_FILE_ATTRIBUTES; }));
        PumpUntil([&] { return TempDir::ReadFile(started) == "0\n"; }, 2000);
        EXPECT_EQ(TempDir::ReadFile(started), "0\n");
        dlg->DestroyWindow();
    }
    EXPECT_TRUE(UserTakeShownMessageBoxes().empty());
}

TEST_F(StarterTest, AProgramThatCannotStartLeavesTheStarterOpenWithAMessage) {
    ::unlink(tmp.file("LumetraAdv").c_str());
    Open();
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(1001, BN_CLICKED), 0);
    PumpUntil([] { return false; }, 300);
    EXPECT_TRUE(dlg->IsWindowVisible());
    for (int id : {1000, 1001, 1002}) EXPECT_TRUE(Enabled(id)) << id;
    auto boxes = UserTakeShownMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, tmp.file("LumetraAdv.exe") + " could not be started.");
    EXPECT_EQ(boxes[0].caption, "Lumetra");
}

TEST_F(StarterTest, TheTitleComesFromTheRegistryOrTheStringTable) {
    EXPECT_STREQ(CLumetraApp::ReadTitle(), "Lumetra");
    WriteRegString(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "LanuchName", "");
    EXPECT_STREQ(CLumetraApp::ReadTitle(), "Lumetra");  // never an empty title
    WriteRegString(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "LanuchName", "KV Lumetra 3");
    EXPECT_STREQ(CLumetraApp::ReadTitle(), "KV Lumetra 3");
}

TEST_F(StarterTest, TheAboutBoxShowsTitleVersionAndAddress) {
    Open();
    CStarterAboutDialog about("Lumetra", dlg.get());
    ASSERT_TRUE(about.Create(CStarterAboutDialog::IDD, dlg.get()));
    CString title, version, link;
    about.GetWindowText(title);
    about.GetDlgItemText(CStarterAboutDialog::IDC_VERSION, version);
    about.GetDlgItemText(CStarterAboutDialog::IDC_LINK, link);
    EXPECT_STREQ(title, "Lumetra");
    EXPECT_STREQ(version, "Product Version : 3.0.16");
    EXPECT_STREQ(link, "https://www.kavrion.example/");
    about.DestroyWindow();
}

}  // namespace
