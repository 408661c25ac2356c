/*
 * Checks CTime and CTimeSpan: calendar fields, formatting, arithmetic, conversion from SYSTEMTIME
 * and FILETIME, and the current time. Tests that build times from local fields run in a fixture
 * that sets the zone to UTC first and afterwards puts back the earlier one. The span and
 * current-time tests work on plain seconds and need no zone.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "mfc/afx.h"

namespace {

// Local time is the process's TZ: each test fixes it and restores it.
class TimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        // Kept apart from the text because an unset TZ must be restored with unsetenv, not as an
        // empty value.
        hadTz_ = tz != nullptr;
        // Copied, since the pointer from getenv may not survive the setenv that follows.
        if (tz) oldTz_ = tz;
        UseZone("UTC0");
    }
    void TearDown() override {
        if (hadTz_) setenv("TZ", oldTz_.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
    static void UseZone(const char* tz) {
        setenv("TZ", tz, 1);
        // Makes the C library take up the new TZ; setenv alone changes only the environment.
        tzset();
    }

private:
    bool hadTz_ = false;
    std::string oldTz_;
};

TEST_F(TimeTest, FieldsAndFormat) {
    CTime t(2026, 12, 17, 9, 5, 7);
    // This count holds only because the fixture has set UTC.
    EXPECT_EQ(t.GetTime(), 1797498307);
    EXPECT_EQ(t.GetYear(), 2026);
    EXPECT_EQ(t.GetMonth(), 12);
    EXPECT_EQ(t.GetDay(), 17);
    EXPECT_EQ(t.GetHour(), 9);
    EXPECT_EQ(t.GetMinute(), 5);
    EXPECT_EQ(t.GetSecond(), 7);
    EXPECT_EQ(t.GetDayOfWeek(), 5);  // Thursday, Sunday being 1

    EXPECT_STREQ(t.Format("DVD_%H%M%S"), "DVD_090507");
    EXPECT_STREQ(t.Format("%Y-%m-%d %%"), "2026-12-17 %");
    EXPECT_STREQ(t.Format("%#d.%#m.%Y"), "17.12.2026");
    // '#' drops the leading zero: day 02 gives "2" and hour 03 gives "3".
    EXPECT_STREQ(CTime(2026, 1, 2, 3, 4, 5).Format("%#d/%#m %#H"), "2/1 3");
    EXPECT_STREQ(t.Format(""), "");
    CString longText(
        t.Format("%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y"
                 "%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y"));
    EXPECT_EQ(longText.GetLength(), 320);

    SYSTEMTIME st{};
    ASSERT_TRUE(t.GetAsSystemTime(st));
    EXPECT_EQ(st.wYear, 2026);
    // SYSTEMTIME counts Sunday as 0, so Thursday is 4 here and 5 from GetDayOfWeek.
    EXPECT_EQ(st.wDayOfWeek, 4);
    EXPECT_EQ(CTime(st), t);
}

TEST_F(TimeTest, LocalZoneAndGmt) {
    // The sign in TZ is reversed: -9 means nine hours ahead of UTC, so 08:00 on 1 June is 23:00 on
    // 31 May in GMT.
    UseZone("JST-9");
    CTime t(2026, 6, 1, 8, 0, 0);
    EXPECT_EQ(t.GetHour(), 8);
    EXPECT_STREQ(t.FormatGmt("%d %H"), "31 23");
    EXPECT_STREQ(t.Format("%d %H"), "01 08");
}

TEST_F(TimeTest, ArithmeticAndFileTime) {
    CTime a(2026, 2, 28, 23, 0, 0);
    // Days, hours, minutes, seconds: 86400 + 7200 + 180 + 4 = 93784. February 2026 has 28 days, so
    // the sum is 2 March, 01:03:04.
    CTime b = a + CTimeSpan(1, 2, 3, 4);
    EXPECT_EQ(b.GetMonth(), 3);
    EXPECT_EQ(b.GetDay(), 2);
    EXPECT_EQ(b.GetHour(), 1);
    CTimeSpan d = b - a;
    EXPECT_EQ(d.GetTotalSeconds(), 93784);
    EXPECT_TRUE(b > a);
    b -= d;
    EXPECT_EQ(b, a);

    // FILETIME counts 100 ns from 1601: the Unix epoch is 116444736000000000.
    ULARGE_INTEGER u;
    u.QuadPart = 116444736000000000ULL + 10000000ULL * 86400;
    FILETIME ft{u.LowPart, u.HighPart};
    EXPECT_EQ(CTime(ft).GetTime(), 86400);

    // Out-of-range fields are normalised as mktime does.
    EXPECT_EQ(CTime(2026, 13, 1, 0, 0, 0), CTime(2027, 1, 1, 0, 0, 0));
}

TEST(TimeSpan, PartsAndFormat) {
    CTimeSpan s(3, 4, 5, 6);
    EXPECT_EQ(s.GetDays(), 3);
    EXPECT_EQ(s.GetHours(), 4);
    // GetHours gives what is left after whole days, GetTotalHours the full count: 3 * 24 + 4 = 76.
    EXPECT_EQ(s.GetTotalHours(), 76);
    EXPECT_EQ(s.GetMinutes(), 5);
    EXPECT_EQ(s.GetTotalMinutes(), 76 * 60 + 5);
    EXPECT_EQ(s.GetSeconds(), 6);
    EXPECT_EQ(s.GetTotalSeconds(), ((76 * 60) + 5) * 60 + 6);

    // 90061 is 86400 + 3600 + 60 + 1, one of each unit, so a wrong carry would show.
    struct {
        time_t seconds;
        const char* format;
        const char* expected;
    } cases[] = {
        {3723, "%H : %M : %S", "01 : 02 : 03"},
        {86399, "%H : %M : %S", "23 : 59 : 59"},
        {0, "%H : %M : %S", "00 : 00 : 00"},
        {90061, "%D days %H:%M:%S", "1 days 01:01:01"},
        {5, "100%% %S", "100% 05"},
        {5, "%Q%S", "Q05"},  // an unknown code gives its character
        {5, "%S%", "05"},    // a lone '%' at the end gives nothing
        {5, "", ""},
    };
    for (const auto& c : cases) EXPECT_STREQ(CTimeSpan(c.seconds).Format(c.format), c.expected) << c.format;
}

TEST(TimeNow, CurrentTimeIsNow) {
    // Read before and again after, so the check holds even if the clock ticks between the calls.
    const time_t before = time(nullptr);
    const CTime now = CTime::GetCurrentTime();
    EXPECT_GE(now.GetTime(), before);
    EXPECT_LE(now.GetTime(), time(nullptr));
}

}  // namespace
