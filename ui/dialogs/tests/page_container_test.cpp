// The page container: which page each of Back, Next, Finish and Cancel leads
// to, what the buttons look like afterwards, which page operations run in which
// order, where pages go, and a click on a page moving the whole window.
#include "dialog_fixture.h"
#include "ui/page_container_dialog.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace dialog_test;

namespace {

// Drives a page container with button commands and direct calls, then checks the active page, the
// button states and a log. The scripted pages share that log: each operation adds the page's name
// and what was asked before it returns the answer set by the test, so one list shows the order of
// calls across pages. A page's id is both its layout id and its key in the container. Pages are
// normally added first, then the window is created and the first page shown; the modal test does
// the last step during dialog initialisation, as DoModal returns only at the end.
enum : UINT { kContainerId = 5000, kPage1 = 5101, kPage2 = 5102, kPage3 = 5103, kPlaceholder = 1004 };
enum { kBack = CPageContainerDialog::IDC_BACK, kNext = CPageContainerDialog::IDC_NEXT };
enum { kFinish = CPageContainerDialog::IDC_FINISH };

const DLGITEMLAYOUT kContainerItems[] = {
    {kPlaceholder, "Static", "", WS_VISIBLE, 0, 150, 30, 20, 20},
    {kBack, "Button", "< Back", WS_VISIBLE | WS_TABSTOP, 0, 590, 648, 80, 26},
    {kNext, "Button", "Next >", WS_VISIBLE | WS_TABSTOP, 0, 676, 648, 80, 26},
    {kFinish, "Button", "Finish", WS_VISIBLE | WS_TABSTOP, 0, 762, 648, 80, 26},
    {IDCANCEL, "Button", "Cancel", WS_VISIBLE | WS_TABSTOP, 0, 856, 648, 80, 26},
};
// The layout asks for 640 x 480, yet the buttons sit at y = 648: the container is expected to
// bring its window to 950 x 680 whatever the layout says.
const DLGLAYOUT kContainerLayout = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 60, 40, 640, 480, "Pages", nullptr, nullptr, 9, kContainerItems, 5};

const DLGITEMLAYOUT kPageItems[] = {
    {3001, "Static", "A page", WS_VISIBLE, 0, 20, 20, 200, 24},
    {3002, "Button", "A button", WS_VISIBLE | WS_TABSTOP, 0, 20, 60, 100, 28},
};
// Likewise smaller than the 781 x 609 that a placed page is expected to have.
const DLGLAYOUT kPageLayout = {WS_CHILD, 0, 0, 0, 400, 300, nullptr, nullptr, nullptr, 9, kPageItems, 2};

// Back, Next and Finish as "BNF" letters, "-" for a disabled one.
std::string ButtonsOf(HWND container) {
    const struct {
        int id;
        char letter;
    } buttons[] = {{kBack, 'B'}, {kNext, 'N'}, {kFinish, 'F'}};
    std::string s;
    // Letters keep the order Back, Next, Finish, so with only Next enabled the text is "-N-".
    for (const auto& b : buttons) s += ::IsWindowEnabled(::GetDlgItem(container, b.id)) ? b.letter : '-';
    return s;
}

// A page that says what it is asked and answers as told.
class TestPage : public CPageDialog {
public:
    // The name uses the last digit of the id: 5102 becomes "p2".
    TestPage(UINT id, std::vector<std::string>& log)
        : CPageDialog(id), log_(log), name_("p" + std::to_string(id % 10)) {}
    // By default a page agrees to everything; a test sets one of these to FALSE to make it refuse.
    BOOL create = TRUE, kill = TRUE, cancel = TRUE, finish = TRUE;
    // 0 leads to the neighbouring page, -1 stays, and another value is taken as the key of the
    // page to show.
    int back = 0, next = 0;

    BOOL OnCreatePage() override { return Note("create", create); }
    void OnDestroyPage() override { Note("destroy", 0); }
    BOOL OnKillActive() override { return Note("kill", kill); }
    void OnSetActive() override { Note("active", 0); }
    BOOL OnQueryCancel() override { return Note("cancel", cancel); }
    int OnWizardBack() override { return Note("back", back); }
    int OnWizardNext() override { return Note("next", next); }
    BOOL OnWizardFinish() override { return Note("finish", finish); }

private:
    // Logs before answering, so a refused operation appears in the log as well.
    int Note(const char* what, int answer) {
        log_.push_back(name_ + " " + what);
        return answer;
    }
    // A reference, so the log has to outlive the page; destroying the container still writes to
    // it.
    std::vector<std::string>& log_;
    std::string name_;
};

// Records the caption drags its pages ask for; may post commands to itself once up.
class TestContainer : public CPageContainerDialog {
public:
    TestContainer() : CPageContainerDialog(kContainerId) {}
    std::vector<std::pair<UINT, WPARAM>> nonClientPresses;
    std::vector<UINT> commandsOnceUp;

protected:
    BOOL OnInitDialog() override {
        CPageContainerDialog::OnInitDialog();
        SetPlaceholderId(kPlaceholder);
        // For modal runs, where the test gets no turn between creation and the end of the dialog.
        // The commands are posted, not sent, so they wait for the message loop instead of running
        // inside the initialisation. Modeless tests leave the list empty and show the first page
        // themselves.
        if (!commandsOnceUp.empty()) {
            ShowFirstPage();
            for (UINT c : commandsOnceUp) PostMessage(WM_COMMAND, c);
        }
        return TRUE;
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_NCLBUTTONDOWN) {
            nonClientPresses.emplace_back(message, wParam);
            return 0;  // offscreen nothing moves; the request is what counts
        }
        return CPageContainerDialog::WindowProc(message, wParam, lParam);
    }
};

class PageContainer : public OleTest {
protected:
    void SetUp() override {
        OleTest::SetUp();
        Register(kContainerId, kContainerLayout);
        for (UINT id : {kPage1, kPage2, kPage3}) Register(id, kPageLayout);
    }
    // Tests that destroyed the container themselves have no window left here, hence the check.
    void TearDown() override {
        if (container.GetSafeHwnd()) container.DestroyWindow();
        OleTest::TearDown();
    }
    // A shown modeless container with the first `count` pages added.
    void Open(int count) {
        // Keys count up from kPage1, so index 2 gets 5103, the same id the third page was built
        // with.
        for (int i = 0; i < count; ++i) container.AddPage(pages[i], static_cast<int>(kPage1) + i);
        ASSERT_TRUE(container.Create(kContainerId));
        container.ShowWindow(SW_SHOW);
        Pump();
    }
    // The command is handled before SendMessage returns; the pump then delivers whatever it
    // posted.
    void Press(int id) {
        container.SendMessage(WM_COMMAND, static_cast<WPARAM>(id));
        Pump();
    }
    std::string Buttons() { return ButtonsOf(container.m_hWnd); }
    // The order of these members matters: the pages refer to the log and the container points to
    // the pages, and destruction runs from the last member to the first.
    std::vector<std::string> log;
    TestPage p1{kPage1, log}, p2{kPage2, log}, p3{kPage3, log};
    TestPage* pages[3] = {&p1, &p2, &p3};
    TestContainer container;
};

TEST_F(PageContainer, ButtonsFollowThePageShownForOneTwoAndThreePages) {
    struct Step {
        int command;  // 0: show the first page
        int activeKey;
        const char* buttons;
    };
    // Steps run in turn on the same box, so each expectation builds on the step before. With two
    // pages, Next on page 2 stays there with "B-F", and Back then gives page 1 with "-N-".
    struct Case {
        int pages;
        std::vector<Step> steps;
    } cases[] = {
        {1, {{0, kPage1, "--F"}, {kNext, kPage1, "--F"}, {kBack, kPage1, "--F"}}},
        {2, {{0, kPage1, "-N-"}, {kNext, kPage2, "B-F"}, {kNext, kPage2, "B-F"}, {kBack, kPage1, "-N-"}}},
        {3,
         {{0, kPage1, "-N-"},
          {kNext, kPage2, "BN-"},
          {kNext, kPage3, "B-F"},
          {kBack, kPage2, "BN-"},
          {kBack, kPage1, "-N-"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pages);
        TestPage a{kPage1, log}, b{kPage2, log}, d{kPage3, log};
        TestPage* all[] = {&a, &b, &d};
        TestContainer box;
        for (int i = 0; i < c.pages; ++i) box.AddPage(all[i], static_cast<int>(kPage1) + i);
        ASSERT_TRUE(box.Create(kContainerId));
        box.ShowWindow(SW_SHOW);
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.command);
            if (step.command) box.SendMessage(WM_COMMAND, static_cast<WPARAM>(step.command));
            else box.ShowFirstPage();
            EXPECT_EQ(box.GetActivePageId(), step.activeKey);
            EXPECT_EQ(ButtonsOf(box.m_hWnd), step.buttons);
            int visible = 0;
            // A page that was not added, or not yet shown, has no window and counts as 0.
            for (TestPage* p : all) visible += p->GetSafeHwnd() && p->IsWindowVisible();
            EXPECT_EQ(visible, 1) << "one page shown at a time";
        }
        // The window goes while the pages of this case still exist, as closing it calls into them.
        box.DestroyWindow();
    }
}

TEST_F(PageContainer, PagesGoToThePlaceholderAtTheirOwnSize) {
    Open(1);
    container.ShowFirstPage();
    CRect window;
    container.GetWindowRect(&window);
    EXPECT_EQ(window.Width(), 950);
    EXPECT_EQ(window.Height(), 680);
    // This style lets keyboard navigation enter the controls of the child page.
    EXPECT_TRUE(container.GetExStyle() & WS_EX_CONTROLPARENT);
    CRect page;
    p1.GetWindowRect(&page);
    container.ScreenToClient(&page);
    // The corner is the placeholder's (150, 30); its 20 x 20 size plays no part.
    EXPECT_EQ(page, CRect(150, 30, 150 + 781, 30 + 609));
    EXPECT_EQ(p1.GetParent(), &container);
    EXPECT_EQ(p1.GetContainer(), &container);
}

TEST_F(PageContainer, AnAnswerNamingNoPageChangesNothing) {
    Open(3);
    container.ShowFirstPage();
    const std::string before = Buttons();
    log.clear();
    // No page was added under 4242, so the lookup fails before the active page is asked to leave,
    // and the log holds no "kill".
    p1.next = 4242;
    Press(kNext);
    p1.back = 4242;
    Press(kBack);
    container.SetActivePage(4242);
    EXPECT_EQ(container.GetActivePageId(), static_cast<int>(kPage1));
    EXPECT_EQ(Buttons(), before);
    EXPECT_EQ(log, (std::vector<std::string>{"p1 next", "p1 back"})) << "the active page is never asked to go";
    EXPECT_TRUE(p1.IsWindowVisible());

    // -1 stays; a key goes straight to its page.
    p1.next = -1;
    Press(kNext);
    EXPECT_EQ(container.GetActivePageId(), static_cast<int>(kPage1));
    p1.next = kPage3;
    Press(kNext);
    EXPECT_EQ(container.GetActivePageId(), static_cast<int>(kPage3));
    // Jumping from page 1 to page 3 leaves page 2 without a window: a page is created when it is
    // first to be shown.
    EXPECT_FALSE(p2.IsCreated());
}

TEST_F(PageContainer, APageIsCreatedOnceAndAskedBeforeEachChange) {
    Open(2);
    container.ShowFirstPage();
    for (int i = 0; i < 3; ++i) {
        Press(kNext);
        Press(kBack);
    }
    EXPECT_EQ(std::count(log.begin(), log.end(), "p1 create"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "p2 create"), 1);
    // The new page is created before the old one is asked to leave. A page that refuses its
    // creation therefore leaves the active one unasked, as the "p3 create" log below shows.
    EXPECT_EQ((std::vector<std::string>(log.begin(), log.begin() + 6)),
              (std::vector<std::string>{"p1 create", "p1 active", "p1 next", "p2 create", "p1 kill", "p2 active"}));

    // Showing the active page again hides and shows it once more.
    log.clear();
    container.ShowPage(&p1);
    EXPECT_EQ(log, (std::vector<std::string>{"p1 kill", "p1 active"}));

    // A page that refuses to go keeps its place; a page that refuses its
    // creation is not shown and the active one stays.
    p1.kill = FALSE;
    Press(kNext);
    EXPECT_EQ(container.GetActivePageId(), static_cast<int>(kPage1));
    EXPECT_TRUE(p1.IsWindowVisible());
    p1.kill = TRUE;
    TestPage late{kPage3, log};
    late.create = FALSE;
    container.AddPage(&late, kPage3);
    log.clear();
    EXPECT_FALSE(container.ShowPage(&late));
    EXPECT_EQ(log, (std::vector<std::string>{"p3 create"}));
    // The refusal comes after the window exists, so the page counts as created though it is never
    // shown.
    EXPECT_TRUE(late.IsCreated());
    EXPECT_FALSE(late.IsWindowVisible());
    EXPECT_EQ(container.GetActivePageId(), static_cast<int>(kPage1));
    // Done here and not in TearDown, because the container still points to the local page, which
    // ends with this test.
    container.DestroyWindow();
}

TEST_F(PageContainer, CancelStopsAtTheFirstPageThatRefuses) {
    Open(3);
    container.ShowFirstPage();
    Press(kNext);
    Press(kNext);
    p2.cancel = FALSE;
    log.clear();
    Press(IDCANCEL);
    // The pages are asked from the start of the list, not from the active page 3, which is never
    // reached.
    EXPECT_EQ(log, (std::vector<std::string>{"p1 cancel", "p2 cancel"}));
    EXPECT_TRUE(container.IsWindowVisible()) << "the dialog stays open";
}

TEST_F(PageContainer, FinishAsksNoPageWhenTheActiveOneRefusesToGo) {
    Open(2);
    container.ShowFirstPage();
    Press(kNext);
    p2.kill = FALSE;
    log.clear();
    Press(kFinish);
    EXPECT_EQ(log, (std::vector<std::string>{"p2 kill"}));
    EXPECT_TRUE(container.IsWindowVisible());

    // With the active page agreeing, every created page is asked in list order
    // and the first refusal stops the finish.
    p2.kill = TRUE;
    p1.finish = FALSE;
    log.clear();
    Press(kFinish);
    EXPECT_EQ(log, (std::vector<std::string>{"p2 kill", "p1 finish"}));
    EXPECT_TRUE(container.IsWindowVisible());
}

TEST_F(PageContainer, ModalFinishAndCancelEndWithTheirResults) {
    // "p2 kill" appears twice in the finishing run: once when Finish asks the active page to
    // leave, and once when the destruction goes through the pages.
    struct Case {
        std::vector<UINT> commands;
        INT_PTR result;
        std::vector<std::string> log;  // from showing the first page to the destruction
    } cases[] = {
        {{kNext, kFinish},
         kFinish,
         {"p1 create", "p1 active", "p1 next", "p2 create", "p1 kill", "p2 active", "p2 kill", "p1 finish", "p2 finish",
          "p1 kill", "p1 destroy", "p2 kill", "p2 destroy"}},
        {{IDCANCEL}, IDCANCEL, {"p1 create", "p1 active", "p1 cancel", "p1 kill", "p1 destroy"}},
    };
    for (const Case& c : cases) {
        log.clear();
        TestPage a{kPage1, log}, b{kPage2, log};
        TestContainer box;
        box.AddPage(&a, kPage1);
        box.AddPage(&b, kPage2);
        // Set before DoModal, since the initialisation reads the list; the result is then the id
        // of the button that ended the dialog.
        box.commandsOnceUp = c.commands;
        EXPECT_EQ(box.DoModal(), c.result);
        EXPECT_EQ(log, c.log);
    }
}

TEST_F(PageContainer, DestructionAsksEachCreatedPageInListOrder) {
    Open(3);
    container.ShowFirstPage();
    Press(kNext);
    Press(kNext);
    p2.kill = FALSE;  // skipped: its window goes with the container's
    // The handle is kept because the page no longer has it after the destruction.
    HWND second = p2.m_hWnd;
    log.clear();
    container.DestroyWindow();
    // Page 2 refuses to go, so it gets no "destroy" call, yet its window disappears with its
    // parent's and the remaining pages are still asked.
    EXPECT_EQ(log, (std::vector<std::string>{"p1 kill", "p1 destroy", "p2 kill", "p3 kill", "p3 destroy"}));
    EXPECT_FALSE(::IsWindow(second));
    for (TestPage* p : pages) EXPECT_FALSE(p->IsCreated());
}

TEST_F(PageContainer, AClickOnAPageAsksTheContainerToMoveLikeItsCaption) {
    Open(1);
    container.ShowFirstPage();
    Pump();
    // On the page's surface, away from its controls.
    ASSERT_TRUE(UserSimulateMouse(container.m_hWnd, WM_LBUTTONDOWN, 150 + 400, 30 + 300));
    // Mouse positions are relative to the container: the page's corner (150, 30) plus a point on
    // the page. (400, 300) lies clear of the page's controls, which end at x = 220 and y = 88.
    UserSimulateMouse(container.m_hWnd, WM_LBUTTONUP, 150 + 400, 30 + 300);
    ASSERT_TRUE(PumpUntil([&] { return !container.nonClientPresses.empty(); }));
    EXPECT_EQ(container.nonClientPresses.front().second, static_cast<WPARAM>(HTCAPTION));
    // A click on a control is the control's.
    container.nonClientPresses.clear();
    // (40, 70) on the page is inside its button, which covers x 20 to 120 and y 60 to 88.
    UserSimulateMouse(container.m_hWnd, WM_LBUTTONDOWN, 150 + 40, 30 + 70);
    UserSimulateMouse(container.m_hWnd, WM_LBUTTONUP, 150 + 40, 30 + 70);
    // The condition is never met, so this pumps for the whole limit and gives an unwanted request
    // time to arrive.
    PumpUntil([] { return false; }, 100);
    EXPECT_TRUE(container.nonClientPresses.empty());
}

TEST_F(PageContainer, ListQueries) {
    Open(3);
    // Before a page is shown there is no active one: the queries answer null, -1 and 0, and there
    // is no next page either.
    EXPECT_EQ(container.GetActivePage(), nullptr);
    EXPECT_EQ(container.GetActiveIndex(), -1);
    EXPECT_EQ(container.GetActivePageId(), 0);
    EXPECT_EQ(container.GetNextPage(), nullptr);
    container.ShowFirstPage();
    container.ShowNextPage();
    EXPECT_EQ(container.GetActivePage(), &p2);
    EXPECT_EQ(container.GetActiveIndex(), 1);
    EXPECT_EQ(container.GetNextPage(), &p3);
    EXPECT_EQ(container.GetFirstPage(), &p1);
    EXPECT_EQ(container.GetLastPage(), &p3);
    EXPECT_EQ(container.GetPageCount(), 3);
    EXPECT_EQ(container.GetPageAt(2), &p3);
    EXPECT_EQ(container.GetPageAt(3), nullptr);
    EXPECT_EQ(container.FindPage(kPage3), &p3);
    // It has the same id as page 1 but was never added; the index is looked up by object, not by
    // id.
    TestPage stranger{kPage1, log};
    EXPECT_EQ(container.GetPageIndex(&stranger), -1);
    // SwitchToPage takes a key, ShowPageAt a position counted from 0.
    EXPECT_TRUE(container.SwitchToPage(kPage1));
    EXPECT_EQ(container.GetActivePage(), &p1);
    EXPECT_TRUE(container.ShowPageAt(2));
    EXPECT_EQ(container.GetActivePage(), &p3);
    container.SetFinishText("Done");
    char text[16] = {};
    ::GetDlgItemText(container.m_hWnd, kFinish, text, sizeof text);
    EXPECT_STREQ(text, "Done");
    EXPECT_TRUE(container.HideActivePage());
    EXPECT_EQ(container.GetActivePage(), nullptr);
}

}  // namespace
