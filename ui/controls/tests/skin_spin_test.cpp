// The skinned spin button beside time fields, worked as a person works it: arrows
// clicked and held, a number typed into the field and then stepped, Up and Down in the
// field, and the pressed cell while an arrow is held.
#include "skin_fixture.h"
#include "ui/skin_spin_button.h"

#include <string>
#include <vector>

using namespace ui_controls_test;

namespace {

enum { IDC_HOURS = 2101, IDC_SECONDS = 2102, IDC_SPIN = 2103 };
constexpr int kSpinX = 120, kSpinY = 14;  // 16 x 27; set to a field it moves to its left

// Time fields as the programs lay them out: centred number fields and one spin with
// arrow keys that is handed to the field that has the focus.
const DLGITEMLAYOUT kItems[] = {
    {IDC_HOURS, "Edit", "0", WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_NUMBER | ES_CENTER, 0, 10, 20, 27, 18},
    {IDC_SECONDS, "Edit", "0", WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_NUMBER | ES_CENTER, 0, 70, 20, 27, 18},
    {IDC_SPIN, UPDOWN_CLASS, "", WS_VISIBLE | UDS_ARROWKEYS, 0, kSpinX, kSpinY, 16, 27},
};
const DLGLAYOUT kLayout = {WS_POPUP | WS_VISIBLE, 0, 0, 0, 160, 60, "Time", nullptr, nullptr, 8, kItems, 3};

class TimeFields : public CDialog {
public:
    CSkinSpinButton spin{kSpinStrip};
    int hours = 0, seconds = 0, active = 1;
    bool correcting = false;
    std::vector<int> notifiedPos;

    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        spin.SubclassDlgItem(IDC_SPIN, this);
        return TRUE;
    }

protected:
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Text(pDX, IDC_HOURS, hours);
        DDX_Text(pDX, IDC_SECONDS, seconds);
    }
    void Focused(int which) {
        UpdateData(TRUE);
        active = which;
        spin.SetBuddy(GetDlgItem(which == 0 ? IDC_HOURS : IDC_SECONDS));
        spin.SetRange(0, which == 0 ? 23 : 59);
        spin.SetPos(which == 0 ? hours : seconds);
    }
    afx_msg void OnHoursFocus() { Focused(0); }
    afx_msg void OnSecondsFocus() { Focused(1); }
    // The programs step their own copy of the value and write it back.
    afx_msg void OnDeltaPos(NMHDR* header, LRESULT* result) {
        const auto* change = reinterpret_cast<const NMUPDOWN*>(header);
        notifiedPos.push_back(change->iPos);
        int& field = active == 0 ? hours : seconds;
        const int upper = active == 0 ? 23 : 59;
        if (change->iDelta > 0 && field < upper) ++field;
        else if (change->iDelta < 0 && field > 0) --field;
        correcting = true;
        UpdateData(FALSE);
        correcting = false;
        *result = 0;
    }
    void Changed(int id, int upper) {
        if (correcting) return;
        correcting = true;
        if (GetDlgItem(id)->GetWindowTextLength() == 0) {
            SetDlgItemText(id, "0");
            SendDlgItemMessage(id, EM_SETSEL, 0, -1);
        }
        UpdateData(TRUE);
        hours = std::min(hours, 23);
        seconds = std::min(seconds, upper);
        UpdateData(FALSE);
        correcting = false;
    }
    afx_msg void OnHoursChange() { Changed(IDC_HOURS, 59); }
    afx_msg void OnSecondsChange() { Changed(IDC_SECONDS, 59); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TimeFields, CDialog)
ON_EN_SETFOCUS(IDC_HOURS, OnHoursFocus)
ON_EN_SETFOCUS(IDC_SECONDS, OnSecondsFocus)
ON_EN_CHANGE(IDC_HOURS, OnHoursChange)
ON_EN_CHANGE(IDC_SECONDS, OnSecondsChange)
ON_NOTIFY(UDN_DELTAPOS, IDC_SPIN, OnDeltaPos)
END_MESSAGE_MAP()

class SkinSpin : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dlg.CreateIndirect(&kLayout));
        Pump();
    }
    void TearDown() override {
        if (dlg.m_hWnd) dlg.DestroyWindow();
    }
    void Mouse(UINT kind, int x, int y) {
        UserSimulateMouse(dlg.m_hWnd, kind, x, y);
        Pump();
    }
    void Click(int x, int y) {
        Mouse(WM_LBUTTONDOWN, x, y);
        Mouse(WM_LBUTTONUP, x, y);
    }
    void Press(UINT vk, const char* text, DWORD held = 0) {
        UserSimulateKeyPress(dlg.m_hWnd, vk, text, held);
        Pump();
    }
    // Clicks into a field and types over what it shows.
    void Retype(int id, const char* text) {
        CRect r;
        dlg.GetDlgItem(id)->GetWindowRect(&r);
        dlg.ScreenToClient(&r);
        Click(r.CenterPoint().x, r.CenterPoint().y);
        Press('A', "a", MK_CONTROL);
        for (const char* c = text; *c; ++c) {
            char ch[2] = {*c, 0};
            Press(static_cast<UINT>(*c), ch);
        }
    }
    // A point of the upper or lower arrow where the spin is now.
    CPoint Arrow(bool upper) {
        CRect r;
        dlg.spin.GetWindowRect(&r);
        dlg.ScreenToClient(&r);
        return CPoint(r.CenterPoint().x, upper ? r.top + 3 : r.bottom - 3);
    }
    std::string Text(int id) {
        CString t;
        dlg.GetDlgItemText(id, t);
        return std::string(static_cast<LPCSTR>(t));
    }
    TimeFields dlg;
};

TEST_F(SkinSpin, AnArrowStepsFromTheNumberTypedInTheField) {
    struct {
        const char* typed;
        bool upper;
        const char* shown;
        int notified;
    } cases[] = {
        {"59", true, "0", 59},   // the skinned spin wraps at the top
        {"30", true, "31", 30},  // not from the 0 the field had when it got the focus
        {"30", false, "29", 30},
        {"0", false, "59", 0},  // and at the bottom
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Retype(IDC_SECONDS, c.typed);
        ASSERT_EQ(Text(IDC_SECONDS), c.typed);
        dlg.notifiedPos.clear();
        CPoint p = Arrow(c.upper);
        Click(p.x, p.y);
        EXPECT_EQ(Text(IDC_SECONDS), c.shown);
        ASSERT_EQ(dlg.notifiedPos.size(), 1u);
        EXPECT_EQ(dlg.notifiedPos[0], c.notified);
        EXPECT_EQ(dlg.seconds, atoi(c.shown)) << "the program reads what the field shows";
        Pump(500);  // past the double-click time
    }
}

TEST_F(SkinSpin, AHeldArrowRepeatsWithThePressedCellShown) {
    Retype(IDC_SECONDS, "5");
    dlg.notifiedPos.clear();
    CPoint p = Arrow(true);
    Mouse(WM_LBUTTONDOWN, p.x, p.y);
    EXPECT_EQ(dlg.spin.GetLook(), 1) << "the upper arrow's pressed cell";
    EXPECT_EQ(Text(IDC_SECONDS), "6");
    testing_support::PumpUntil([&] { return dlg.notifiedPos.size() >= 5; }, 3000);
    EXPECT_EQ(dlg.spin.GetLook(), 1) << "held, it stays pressed";
    Mouse(WM_LBUTTONUP, p.x, p.y);
    EXPECT_EQ(dlg.spin.GetLook(), 0);
    const size_t steps = dlg.notifiedPos.size();
    EXPECT_GE(steps, 5u) << "held, it repeats";
    EXPECT_EQ(Text(IDC_SECONDS), std::to_string(5 + steps));
    Pump(300);
    EXPECT_EQ(dlg.notifiedPos.size(), steps) << "released, it stops";
    // Each step notified the position it started from.
    for (size_t i = 0; i < steps; ++i) EXPECT_EQ(dlg.notifiedPos[i], static_cast<int>(5 + i));
}

TEST_F(SkinSpin, UpAndDownInTheFocusedFieldStepIt) {
    Retype(IDC_HOURS, "7");
    Press(VK_UP, "");
    EXPECT_EQ(Text(IDC_HOURS), "8");
    Press(VK_DOWN, "");
    Press(VK_DOWN, "");
    EXPECT_EQ(Text(IDC_HOURS), "6");
    EXPECT_EQ(dlg.hours, 6);
    EXPECT_EQ(Text(IDC_SECONDS), "0") << "the other field is not touched";
    // The spin follows the focus to the seconds field.
    Retype(IDC_SECONDS, "58");
    Press(VK_UP, "");
    EXPECT_EQ(Text(IDC_SECONDS), "59");
    EXPECT_EQ(Text(IDC_HOURS), "6");
}

}  // namespace
