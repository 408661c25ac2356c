// The wizard frame and its page base: pages made the first time they show, Back and Next
// as the pages decide, the buttons at the ends of the list, the Cancel and Finish
// procedures, the page fonts and title, and dragging the wizard by a page.
#include <string>
#include <vector>

#include "wizard/wizard_globals.h"
#include "wizard_fixture.h"

using namespace wizard_test;

namespace {

// Leads a frame through four scripted pages, ids 201 to 204, and reads back which page is in
// front, which buttons are enabled and what each page was asked. A page logs each question and
// then answers it from a public field, so a test sets the answers first, acts on the frame, and
// compares the logs. The page layouts have to be registered before a page is shown, since its
// window is made at that moment. Button presses are sent to the frame as command messages.
constexpr UINT kFirstPage = 201;

// A page whose answers a test sets, recording the operations it was asked.
class ScriptedPage : public CWizardPageDialog {
public:
    explicit ScriptedPage(UINT id) : CWizardPageDialog(id, IDJ_RECORD_BURN) {}
    // Every page agrees by default, so a test sets only the refusal it is about. The fields are
    // read at the moment of the question and can be changed between steps.
    BOOL initPage = TRUE, killActive = TRUE, cancel = TRUE, finish = TRUE;
    // 0 means the neighbour in the list, -1 means stay, and any other value is taken as the id of
    // the page to show.
    int back = 0, next = 0;
    std::vector<std::string> calls;

    // The comma operator logs first and then yields the answer, read from the field after the call
    // is recorded.
    BOOL OnInitPage() override { return Log("init"), initPage; }
    BOOL OnKillActive() override { return Log("kill"), killActive; }
    void OnSetActive() override { Log("set"); }
    BOOL OnWizardCancel() override { return Log("cancel"), cancel; }
    BOOL OnWizardFinish() override { return Log("finish"), finish; }
    int OnWizardBack() override { return Log("back"), back; }
    int OnWizardNext() override { return Log("next"), next; }
    void OnDestroyPage() override { Log("destroy"); }

private:
    void Log(const char* what) { calls.push_back(what); }
};

// One layout serves all four ids. It and its item are static so that the pointers handed over stay
// valid after this function returns.
void RegisterPageLayouts() {
    static const DLGITEMLAYOUT items[] = {{IDC_PAGE_TITLE, "Static", "Page title", WS_VISIBLE, 0, 0, 0, 100, 20}};
    static const DLGLAYOUT layout = {WS_CHILD, 0, 0, 0, 763, 540, "", nullptr, nullptr, 9, items, 1};
    for (UINT id = kFirstPage; id < kFirstPage + 4; ++id)
        ::RegisterDialogLayout(AfxGetResourceHandle(), MAKEINTRESOURCE(id), &layout);
}

class FrameTest : public ::testing::Test {
protected:
    // Pages join the list under their dialog ids, the same numbers that FindPage and the Back and
    // Next answers use. None of them is shown yet.
    void SetUp() override {
        RegisterFrameLayout();
        RegisterPageLayouts();
        for (ScriptedPage& p : pages) frame.AddPage(&p, p.GetDialogId());
        ASSERT_TRUE(frame.Create(kFrameLayoutId));
        frame.ShowWindow(SW_SHOW);
    }
    void TearDown() override {
        if (frame.m_hWnd) frame.DestroyWindow();
    }
    // Sends the frame what a pressed button would send. The message does not pass through the
    // button itself, so sending works whether or not the button is enabled.
    void Click(int id) {
        frame.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                          reinterpret_cast<LPARAM>(frame.GetDlgItem(id)->m_hWnd));
        Pump();
    }
    // Declared before the frame, so the frame is destroyed first, while the pages it was given
    // still exist.
    ScriptedPage pages[4] = {ScriptedPage(201), ScriptedPage(202), ScriptedPage(203), ScriptedPage(204)};
    TestFrame frame;
};

TEST_F(FrameTest, PagesAreMadeTheFirstTimeTheyShowAtThePlaceholder) {
    EXPECT_EQ(frame.GetCurrentPage(), nullptr);
    EXPECT_EQ(frame.FindPage(203), &pages[2]);
    EXPECT_EQ(frame.FindPage(999), nullptr);
    ASSERT_TRUE(frame.ShowPage(&pages[0]));
    EXPECT_EQ(frame.GetCurrentPage(), &pages[0]);
    EXPECT_EQ(pages[0].calls, (std::vector<std::string>{"init", "set"}));
    EXPECT_FALSE(pages[1].IsCreated()) << "pages never shown are never made";
    EXPECT_EQ(pages[0].GetFrame(), &frame);
    CRect r;
    pages[0].GetWindowRect(&r);
    frame.ScreenToClient(&r);
    // The page takes its place from the placeholder, at (16, 11) in the frame, and its size of 763
    // by 540 matches the layout.
    EXPECT_EQ(r, CRect(16, 11, 16 + 763, 11 + 540));

    // A page that refuses to go keeps the front; one that fails to start is not shown.
    pages[0].killActive = FALSE;
    EXPECT_FALSE(frame.ShowPage(&pages[1]));
    EXPECT_EQ(frame.GetCurrentPage(), &pages[0]);
    // The refused attempt still made the second page's window; it just stays hidden behind the
    // front page.
    EXPECT_TRUE(pages[1].IsCreated() && !pages[1].IsWindowVisible());
    pages[0].killActive = TRUE;
    pages[2].initPage = FALSE;
    EXPECT_FALSE(frame.ShowPage(&pages[2]));
    EXPECT_EQ(frame.GetCurrentPage(), &pages[0]);
    EXPECT_TRUE(pages[0].IsWindowVisible());
}

TEST_F(FrameTest, BackAndNextFollowThePagesAnswersAndTheEndsOfTheList) {
    struct Step {
        int button;
        int answer;    // what the current page answers
        int expected;  // index of the page then in front
        BOOL back, next;
    };
    // Each row starts from the page where the row before ended, so their order matters: the front
    // goes from 0 to 1, 3, 3, 3, 2 and back to 0.
    const Step steps[] = {
        {IDC_WIZARD_NEXT, 0, 1, TRUE, TRUE},     // the next of the list
        {IDC_WIZARD_NEXT, 204, 3, TRUE, FALSE},  // an id; the last page disables Next
        {IDC_WIZARD_NEXT, -1, 3, TRUE, TRUE},    // stay, no other effect
        {IDC_WIZARD_BACK, 999, 3, TRUE, TRUE},   // an id no page has is ignored
        {IDC_WIZARD_BACK, 0, 2, TRUE, TRUE},     // the previous of the list
        {IDC_WIZARD_BACK, 201, 0, FALSE, TRUE},  // the first page disables Back and Finish
    };
    ASSERT_TRUE(frame.ShowPage(&pages[0]));
    // Turned on here so that the check after the loop shows that arriving at the first page turned
    // it off.
    frame.EnableFinish(TRUE);
    for (const Step& s : steps) {
        // The cast holds because the fixture adds nothing but ScriptedPage objects to this frame.
        auto* current = static_cast<ScriptedPage*>(frame.GetCurrentPage());
        (s.button == IDC_WIZARD_NEXT ? current->next : current->back) = s.answer;
        // Both buttons are turned on before each click, so a FALSE in the table comes from that
        // step alone. In the third row the last page stays in front and Next stays on, which shows
        // that "stay" leaves the buttons untouched.
        frame.EnableBack(TRUE);
        frame.EnableNext(TRUE);
        Click(s.button);
        EXPECT_EQ(frame.GetCurrentPage(), &pages[s.expected]) << s.button << " " << s.answer;
        EXPECT_EQ(IsEnabled(frame, IDC_WIZARD_BACK), s.back) << s.button << " " << s.answer;
        EXPECT_EQ(IsEnabled(frame, IDC_WIZARD_NEXT), s.next) << s.button << " " << s.answer;
    }
    EXPECT_FALSE(IsEnabled(frame, IDC_WIZARD_FINISH));
}

TEST_F(FrameTest, CancelAndFinishAskOnlyTheCreatedPages) {
    ASSERT_TRUE(frame.ShowPage(&pages[0]));
    // Skips the second page, so 0 and 2 have windows and 1 and 3 do not. Page 2 is now in front.
    ASSERT_TRUE(frame.ShowPage(&pages[2]));
    // Showing the pages has already logged calls; they are cleared so that the comparisons below
    // can be exact.
    for (ScriptedPage& p : pages) p.calls.clear();

    pages[2].cancel = FALSE;
    Click(IDC_WIZARD_CANCEL);
    EXPECT_EQ(pages[0].calls, std::vector<std::string>{"cancel"});
    EXPECT_EQ(pages[2].calls, std::vector<std::string>{"cancel"});
    EXPECT_TRUE(pages[1].calls.empty() && pages[3].calls.empty());
    EXPECT_TRUE(frame.IsWindowVisible()) << "a page said no";

    for (ScriptedPage& p : pages) p.calls.clear();
    pages[0].finish = FALSE;
    Click(IDC_WIZARD_FINISH);
    // Page 2 is in front and is asked to let go, but it never gets to "finish", because page 0
    // comes earlier in the list and refuses.
    EXPECT_EQ(pages[2].calls, std::vector<std::string>{"kill"}) << "the first refusal ends the procedure";
    EXPECT_EQ(pages[0].calls, std::vector<std::string>{"finish"});
    EXPECT_TRUE(frame.IsWindowVisible());

    pages[0].finish = TRUE;
    Click(IDC_WIZARD_FINISH);
    EXPECT_FALSE(frame.IsWindowVisible()) << "every page agreed";
}

TEST_F(FrameTest, PagesTakeTheirFontsTitleAndLetAnEmptySpotDragTheWizard) {
    // Set before the page is first shown; the caption then goes in front of the layout's title
    // text with a space between.
    pages[1].SetStepCaption("Step 3.");
    ASSERT_TRUE(frame.ShowPage(&pages[1]));
    CString title;
    pages[1].GetDlgItemText(IDC_PAGE_TITLE, title);
    EXPECT_STREQ(title, "Step 3. Page title");
    CRect r;
    pages[1].GetDlgItem(IDC_PAGE_TITLE)->GetWindowRect(&r);
    pages[1].ScreenToClient(&r);
    // The layout puts the title at (0, 0) with a size of 100 by 20, so this place and size come
    // from the page itself.
    EXPECT_EQ(r, CRect(66, 14, 66 + 620, 14 + 50));
    LOGFONT titleFont{}, pageFont{};
    pages[1].GetTitleFont().GetLogFont(&titleFont);
    pages[1].GetPageFont().GetLogFont(&pageFont);
    // Strings 162, 163, 164 and 174 of the wizard's table.
    EXPECT_STREQ(titleFont.lfFaceName, "Arial");
    // A negative height asks for the height of the characters, without the internal leading that a
    // positive one includes.
    EXPECT_EQ(titleFont.lfHeight, -20);
    EXPECT_EQ(titleFont.lfWeight, 700);
    EXPECT_EQ(pageFont.lfHeight, -12);
    EXPECT_EQ(pageFont.lfWeight, 500);

    // The point (400, 300) lies well below the title, which ends at row 64, so the press lands on
    // the page itself.
    pages[1].SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(400, 300));
    Pump();
    EXPECT_EQ(frame.drags, 1);
}

TEST_F(FrameTest, DestroyingTheFrameLetsEachCreatedPageGo) {
    ASSERT_TRUE(frame.ShowPage(&pages[0]));
    ASSERT_TRUE(frame.ShowPage(&pages[1]));
    // Page 1 is in front and refuses, while page 0 is hidden behind it and still agrees.
    pages[1].killActive = FALSE;
    frame.DestroyWindow();
    EXPECT_FALSE(pages[0].IsCreated());
    EXPECT_EQ(pages[0].calls.back(), "destroy");
    EXPECT_TRUE(pages[1].IsCreated()) << "a page that refuses is left alone";
    // Page 1 still has its window although the frame is gone, so the test lets it agree and
    // destroys it directly.
    pages[1].killActive = TRUE;
    pages[1].DestroyWindow();
}

}  // namespace
