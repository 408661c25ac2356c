/*
 * Checks the tick counters against a real sleep, and the conversions between SYSTEMTIME and
 * FILETIME against known instants. FILETIME values are joined from their two halves into one
 * 64-bit count of 100 ns ticks since 1601. The clock tests depend on the order of the calls,
 * because their unsigned differences would wrap if the later reading were taken first.
 */
#include <gtest/gtest.h>

#include "win32/windows.h"

TEST(Ticks, MonotonicAndMeasureSleeps) {
    ULONGLONG before = GetTickCount64();
    LARGE_INTEGER c0, c1, frequency;
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    EXPECT_EQ(frequency.QuadPart, 10000000);
    ASSERT_TRUE(QueryPerformanceCounter(&c0));
    Sleep(30);
    ASSERT_TRUE(QueryPerformanceCounter(&c1));
    ULONGLONG after = GetTickCount64();
    // One millisecond less than the sleep, since both readings are cut to whole milliseconds.
    EXPECT_GE(after - before, 29u);
    // Multiplying before dividing keeps the fraction: 300000 counts * 1000 / 10000000 is 30 ms.
    EXPECT_GE((c1.QuadPart - c0.QuadPart) * 1000 / frequency.QuadPart, 29);
    DWORD ticks32 = GetTickCount();
    ULONGLONG ticks64 = GetTickCount64();
    // The 32-bit count is the low half of the 64-bit one; subtracting as DWORD stays right across
    // a wrap.
    EXPECT_LE(static_cast<DWORD>(ticks64) - ticks32, 1u);
}

TEST(SystemTime, ConvertsToFileTimeAndBack) {
    // The SYSTEMTIME fields run year, month, day of week, day, so {2000, 2, 2, 29, ...} is Tuesday
    // 29 February.
    const struct {
        SYSTEMTIME time;
        ULONGLONG ticks;
    } cases[] = {
        {{1601, 1, 1, 1, 0, 0, 0, 0}, 0},
        {{1970, 1, 4, 1, 0, 0, 0, 0}, 116444736000000000ULL},  // Thursday 1970-01-01
        {{2000, 2, 2, 29, 12, 34, 56, 789}, 125963012967890000ULL},
        {{2038, 1, 2, 19, 3, 14, 8, 0}, 137919572480000000ULL},
    };
    for (const auto& c : cases) {
        FILETIME ft;
        ASSERT_TRUE(SystemTimeToFileTime(&c.time, &ft));
        ULONGLONG ticks = (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
        EXPECT_EQ(ticks, c.ticks) << c.time.wYear;
        SYSTEMTIME back;
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
        EXPECT_EQ(back.wYear, c.time.wYear);
        EXPECT_EQ(back.wMonth, c.time.wMonth);
        EXPECT_EQ(back.wDay, c.time.wDay);
        EXPECT_EQ(back.wDayOfWeek, c.time.wDayOfWeek) << c.time.wYear;
        EXPECT_EQ(back.wHour, c.time.wHour);
        EXPECT_EQ(back.wMinute, c.time.wMinute);
        EXPECT_EQ(back.wSecond, c.time.wSecond);
        EXPECT_EQ(back.wMilliseconds, c.time.wMilliseconds);
    }
}

TEST(SystemTime, RejectsImpossibleDates) {
    SYSTEMTIME feb30{2001, 2, 0, 29, 0, 0, 0, 0};  // 2001 is not a leap year
    FILETIME ft;
    EXPECT_FALSE(SystemTimeToFileTime(&feb30, &ft));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    SYSTEMTIME hour24{2001, 1, 0, 1, 24, 0, 0, 0};
    EXPECT_FALSE(SystemTimeToFileTime(&hour24, &ft));
}

TEST(SystemTime, NowAgreesWithFileTimeNow) {
    SYSTEMTIME now;
    GetSystemTime(&now);
    FILETIME a, b;
    ASSERT_TRUE(SystemTimeToFileTime(&now, &a));
    GetSystemTimeAsFileTime(&b);
    ULONGLONG ta = (static_cast<ULONGLONG>(a.dwHighDateTime) << 32) | a.dwLowDateTime;
    ULONGLONG tb = (static_cast<ULONGLONG>(b.dwHighDateTime) << 32) | b.dwLowDateTime;
    // The SYSTEMTIME was taken first and is cut to milliseconds, so ta should not exceed tb.
    EXPECT_LT(tb - ta, 10000000ULL);  // within a second
    SYSTEMTIME local;
    GetLocalTime(&local);
    EXPECT_GE(local.wYear, 2020);
    EXPECT_LE(local.wMonth, 12);
}
