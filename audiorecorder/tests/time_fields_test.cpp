// The recorder's record-time fields worked as a person works them: digits typed and
// taken back keep the caret, and the spin steps from what the field shows.
#include "recorder_dialog.h"
#include "recorder_fixture.h"
#include "recorder_resource.h"
#include "ui/registry_helpers.h"

#include <memory>
#include <string>
#include <vector>

CAudioRecorderApp theApp;

namespace {

using recorder_test::Pump;
using recorder_test::PumpUntil;

struct Key {
    UINT vk;
    const char* text;
    DWORD held;
};
const Key kEnd{VK_END, "", 0}, kHome{VK_HOME, "", 0}, kBack{VK_BACK, "\b", 0}, kSelectToEnd{VK_END, "", MK_SHIFT};

class TimeFieldsTest : public recorder_test::RecorderTest {
protected:
    void SetUp() override {
        RecorderTest::SetUp();
        WriteRegString(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "AudioDeviceName", "Lumetra Test Tone Audio");
        window = std::make_unique<CRecorderDialog>();
        ASSERT_TRUE(window->Create(CRecorderDialog::IDD));
        window->ShowWindow(SW_SHOW);
        Pump();
    }
    void TearDown() override {
        if (window && window->m_hWnd) {
            window->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_CLOSE_WINDOW, BN_CLICKED), 0);
            window->DestroyWindow();
        }
        window.reset();
        RecorderTest::TearDown();
    }
    HWND Item(int id) { return ::GetDlgItem(window->m_hWnd, id); }
    POINT Centre(int id, int dy = 0) {
        RECT r;
        ::GetWindowRect(Item(id), &r);
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2 + dy};
        ::ScreenToClient(window->m_hWnd, &p);
        return p;
    }
    void ClickAt(POINT p) {
        UserSimulateMouse(window->m_hWnd, WM_LBUTTONDOWN, p.x, p.y);
        UserSimulateMouse(window->m_hWnd, WM_LBUTTONUP, p.x, p.y);
        Pump();
    }
    void Press(const Key& k) {
        UserSimulateKeyPress(window->m_hWnd, k.vk, k.text, k.held);
        Pump();
    }
    void Type(const char* s) {
        for (; *s; ++s) {
            char ch[2] = {*s, 0};
            Press(Key{static_cast<UINT>(*s), ch, 0});
        }
    }
    // Clicks into a field and types over all it shows.
    void Retype(int id, const char* text) {
        ClickAt(Centre(id));
        Press(kHome);
        Press(kSelectToEnd);
        Type(text);
    }
    // A point of the spin's upper or lower arrow, wherever it stands now.
    POINT Arrow(bool upper) {
        RECT r;
        ::GetWindowRect(Item(IDC_TIME_SPIN), &r);
        POINT p{(r.left + r.right) / 2, upper ? r.top + 3 : r.bottom - 3};
        ::ScreenToClient(window->m_hWnd, &p);
        return p;
    }
    std::string TextOf(int id) {
        char text[64] = {};
        ::GetWindowText(Item(id), text, sizeof text);
        return text;
    }
    std::unique_ptr<CRecorderDialog> window;
};

TEST_F(TimeFieldsTest, DigitsTypedAndTakenBackStayWhereThePersonPutThem) {
    struct {
        const char* name;
        int id;
        std::vector<Key> keys;  // after selecting what the field shows
        const char* want;
    } cases[] = {
        {"hours: 10, two backspaces, 5",
         IDC_HOURS,
         {{'1', "1", 0}, {'0', "0", 0}, kEnd, kBack, kBack, {'5', "5", 0}},
         "5"},
        {"minutes: 4, home, 1", IDC_MINUTES, {{'4', "4", 0}, kHome, {'1', "1", 0}}, "14"},
        {"seconds: 25, backspace, 7", IDC_SECONDS, {{'2', "2", 0}, {'5', "5", 0}, kBack, {'7', "7", 0}}, "27"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClickAt(Centre(c.id));
        Press(kHome);
        Press(kSelectToEnd);
        for (const Key& k : c.keys) Press(k);
        EXPECT_EQ(TextOf(c.id), c.want);
        Pump(500);  // past the double-click time
    }
}

TEST_F(TimeFieldsTest, TheSpinStepsFromTheNumberTyped) {
    struct {
        const char* typed;
        bool upper;
        const char* want;
    } cases[] = {
        {"30", true, "31"}, {"30", false, "29"}, {"59", true, "0"},  // the spin wraps at the top of the field's range
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + (c.upper ? " up" : " down"));
        Retype(IDC_SECONDS, c.typed);
        ASSERT_EQ(TextOf(IDC_SECONDS), c.typed);
        ClickAt(Arrow(c.upper));
        EXPECT_EQ(TextOf(IDC_SECONDS), c.want);
        Pump(500);
    }
    // Up in the field steps it too.
    Retype(IDC_MINUTES, "8");
    Press(Key{VK_UP, "", 0});
    EXPECT_EQ(TextOf(IDC_MINUTES), "9");
}

}  // namespace
