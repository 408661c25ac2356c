// Dialog data exchange writing to edit boxes a person is typing in: the text is
// written only when it differs, so the caret stays where the person put it.
#include <gtest/gtest.h>

#include "mfc/afxwin.h"
#include "testing/window_support.h"
#include "user/test_hooks.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using testing_support::Pump;

enum { IDC_SECONDS = 3001, IDC_NAME = 3002, IDC_RATE = 3003 };

const DLGITEMLAYOUT kItems[] = {
    {IDC_SECONDS, "Edit", "0", WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_NUMBER | ES_CENTER, 0, 20, 20, 40, 22},
    {IDC_NAME, "Edit", "", WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, 20, 60, 120, 22},
    {IDC_RATE, "Edit", "", WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, 20, 100, 120, 22},
};
// The last number is the count of entries in kItems, so a control added there needs it raised too.
const DLGLAYOUT kLayout = {WS_POPUP | WS_VISIBLE, 0, 0, 0, 200, 140, "Time", nullptr, nullptr, 8, kItems, 3};

// A seconds field as the programs keep one: every change is read, clamped to 59, an
// emptied field shows 0 selected, and the value is written back.
class TimeDialog : public CDialog {
public:
    int seconds = 0;
    CString name;
    double rate = 0;
    int changes = 0;
    // True while OnSecondsChange writes to its own field. Those writes send EN_CHANGE again, and
    // the nested call must only count and return, or it would start a second exchange inside the
    // first.
    bool correcting = false;

protected:
    // Serves both directions: UpdateData(TRUE) fills the members from the boxes and
    // UpdateData(FALSE) the boxes from the members. All three fields go through each time, so a
    // change to the seconds also reads and writes back the name and the rate.
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Text(pDX, IDC_SECONDS, seconds);
        DDX_Text(pDX, IDC_NAME, name);
        DDX_Text(pDX, IDC_RATE, rate);
    }
    afx_msg void OnSecondsChange() {
        // Counted ahead of the guard, so that notifications raised while correcting is set are
        // seen by the tests as well.
        ++changes;
        if (correcting) return;
        correcting = true;
        if (GetDlgItem(IDC_SECONDS)->GetWindowTextLength() == 0) {
            SetDlgItemText(IDC_SECONDS, "0");
            // 0 to -1 selects the whole text, so the next digit replaces the 0: typing 5 gives
            // "5", not a two-digit text.
            SendDlgItemMessage(IDC_SECONDS, EM_SETSEL, 0, -1);
        }
        // Read, clamp, then write. Typing 7 and 5 reads 75, which becomes 59 and replaces the
        // text; typing 1 and 2 reads 12, which matches what the box shows, so the caret is left
        // where it is.
        UpdateData(TRUE);
        if (seconds > 59) seconds = 59;
        UpdateData(FALSE);
        correcting = false;
    }
    afx_msg void OnOtherChange() { ++changes; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TimeDialog, CDialog)
ON_EN_CHANGE(IDC_SECONDS, OnSecondsChange)
ON_EN_CHANGE(IDC_NAME, OnOtherChange)
ON_EN_CHANGE(IDC_RATE, OnOtherChange)
END_MESSAGE_MAP()

struct Key {
    UINT vk;
    const char* text;
};

class DataExchange : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dlg.CreateIndirect(&kLayout));
        dlg.ShowWindow(SW_SHOW);
        Pump();
    }
    void TearDown() override {
        // TearDown also runs when the assertion in SetUp fails, and then there may be no window to
        // destroy.
        if (dlg.m_hWnd) dlg.DestroyWindow();
    }
    void Press(UINT vk, const char* text) {
        UserSimulateKeyPress(dlg.m_hWnd, vk, text, 0);
        Pump();
    }
    void Type(const char* s) {
        for (; *s; ++s) {
            char ch[2] = {*s, 0};
            Press(static_cast<UINT>(*s), ch);
        }
    }
    std::string Text(int id) {
        CString t;
        dlg.GetDlgItemText(id, t);
        return std::string(static_cast<LPCSTR>(t));
    }
    // The pair is the start and end of the selection in the edit box; equal values mean a bare
    // caret at that position.
    std::pair<DWORD, DWORD> Sel(int id) {
        DWORD a = 0, b = 0;
        dlg.SendDlgItemMessage(id, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
        return {a, b};
    }
    TimeDialog dlg;
};

TEST_F(DataExchange, TypingInAFieldThatWritesItselfBackKeepsTheCaret) {
    const Key end{VK_END, ""}, home{VK_HOME, ""}, back{VK_BACK, "\b"};
    struct {
        const char* name;
        std::vector<Key> keys;  // after selecting the whole field
        const char* text;
        // Expected caret position, or 0 to leave it unchecked, as for the clamped text, which
        // really is rewritten.
        DWORD caret;
    } cases[] = {
        {"two digits", {{'1', "1"}, {'2', "2"}}, "12", 2},
        {"retyped after two backspaces", {{'1', "1"}, {'0', "0"}, end, back, back, {'5', "5"}}, "5", 1},
        {"one backspace then a digit", {{'1', "1"}, {'0', "0"}, back, {'5', "5"}}, "15", 2},
        {"a digit put in front", {{'5', "5"}, home, {'1', "1"}}, "15", 1},
        {"more than the field takes is clamped", {{'7', "7"}, {'5', "5"}}, "59", 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        HWND field = dlg.GetDlgItem(IDC_SECONDS)->m_hWnd;
        ::SetFocus(field);
        // The dialog is shared by the cases. With the whole field selected, the first key replaces
        // what the previous case left behind.
        dlg.SendDlgItemMessage(IDC_SECONDS, EM_SETSEL, 0, -1);
        Pump();
        for (const Key& k : c.keys) Press(k.vk, k.text);
        EXPECT_EQ(Text(IDC_SECONDS), c.text);
        if (c.caret) EXPECT_EQ(Sel(IDC_SECONDS), std::make_pair(c.caret, c.caret));
        EXPECT_EQ(dlg.seconds, atoi(c.text));
    }
}

TEST_F(DataExchange, WritingTheSameTextLeavesTheFieldAloneAndANewTextReplacesIt) {
    // Without this, writing the seconds, which go first, would start a nested read that takes the
    // name and the rate from boxes not yet written.
    dlg.correcting = true;  // the seconds field's handler only counts
    dlg.seconds = 42;
    dlg.name = "take one";
    dlg.rate = 2.5;
    dlg.UpdateData(FALSE);
    struct {
        int id;
        const char* shown;
        std::function<void()> change;
        const char* changed;
    } cases[] = {
        {IDC_SECONDS, "42", [&] { dlg.seconds = 43; }, "43"},
        {IDC_NAME, "take one", [&] { dlg.name = "take two"; }, "take two"},
        {IDC_RATE, "2.5", [&] { dlg.rate = 0.25; }, "0.25"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(Text(c.id), c.shown);
        // A selection and a set modify flag serve as markers: setting an edit box's text resets
        // both, so finding them intact shows that nothing was written. The range 1 to 2 fits
        // inside even the shortest text, "42".
        dlg.SendDlgItemMessage(c.id, EM_SETSEL, 1, 2);
        dlg.SendDlgItemMessage(c.id, EM_SETMODIFY, TRUE, 0);
        dlg.changes = 0;
        dlg.UpdateData(FALSE);
        EXPECT_EQ(Sel(c.id), std::make_pair(DWORD{1}, DWORD{2})) << "the selection stays";
        EXPECT_TRUE(dlg.SendDlgItemMessage(c.id, EM_GETMODIFY, 0, 0)) << "the field is not rewritten";
        EXPECT_EQ(dlg.changes, 0) << "no change is told";
        c.change();
        dlg.UpdateData(FALSE);
        EXPECT_EQ(Text(c.id), c.changed);
        EXPECT_GE(dlg.changes, 1);
        // The flag was set by hand above, so finding it cleared shows that this time the text was
        // written.
        EXPECT_FALSE(dlg.SendDlgItemMessage(c.id, EM_GETMODIFY, 0, 0));
    }
}

}  // namespace
