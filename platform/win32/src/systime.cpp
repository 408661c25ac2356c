// Ticks, performance counters, wall-clock time and file times.
#include <sched.h>
#include <time.h>

#include <cerrno>

#include "win32/error.h"
#include "win32/systime.h"

namespace {

// FILETIME counts 100 ns intervals since 1601-01-01 UTC.
const long long kUnixEpochAsFileTime = 116444736000000000LL;
// One tick is 100 ns; this is also the rate reported for the performance counter.
const long long kTicksPerSecond = 10000000LL;

// The monotonic clock is unaffected by setting the wall clock, so tick counts and performance
// counters do not jump back with it.
long long MonotonicNanoseconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// Days since 1970-01-01 of a proleptic Gregorian date.
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
    // Years are counted from 1 March, which puts the leap day last; January and February therefore
    // belong to the year before.
    y -= m <= 2;
    // Rounds down for negative years too, so that yoe stays within 0 to 399: year -1 falls in era
    // -1.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Days since 1 March. The 153 is the length of five months from March: 1 April gives (153 + 2)
    // / 5 = 31.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days. For 1970-01-01, era 4 and doe 135080 make 719468, so
    // the result is 0.
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

// Inverse of DaysFromCivil, using the same years from March; day 0 gives 1970-01-01.
void CivilFromDays(long long z, long long& y, unsigned& m, unsigned& d) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days before dividing by 365: doe 135080 becomes 134991, which gives year
    // 369 of the era.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

bool IsLeap(long long y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must be 1 to 12, as it indexes the table; SystemTimeToFileTime tests the month before calling.
unsigned DaysInMonth(long long y, unsigned m) {
    static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

void FromTm(const tm& t, long nanoseconds, SYSTEMTIME* st) {
    st->wYear = static_cast<WORD>(t.tm_year + 1900);
    st->wMonth = static_cast<WORD>(t.tm_mon + 1);
    st->wDayOfWeek = static_cast<WORD>(t.tm_wday);
    st->wDay = static_cast<WORD>(t.tm_mday);
    st->wHour = static_cast<WORD>(t.tm_hour);
    st->wMinute = static_cast<WORD>(t.tm_min);
    // A leap second can appear as 60; it is held at 59, the highest value SystemTimeToFileTime
    // accepts.
    st->wSecond = static_cast<WORD>(t.tm_sec > 59 ? 59 : t.tm_sec);
    st->wMilliseconds = static_cast<WORD>(nanoseconds / 1000000);
}

unsigned long long ToTicks(const FILETIME* ft) {
    // Widened before the shift, because shifting a 32-bit value by 32 is undefined.
    return (static_cast<unsigned long long>(ft->dwHighDateTime) << 32) | ft->dwLowDateTime;
}

void FromTicks(unsigned long long ticks, FILETIME* ft) {
    ft->dwLowDateTime = static_cast<DWORD>(ticks);
    ft->dwHighDateTime = static_cast<DWORD>(ticks >> 32);
}

// The local time zone's offset from UTC, in seconds, at a UTC instant.
long LocalOffsetAt(time_t utc) {
    tm local;
    localtime_r(&utc, &local);
    // Includes daylight saving time in force at that instant; positive east of Greenwich.
    return local.tm_gmtoff;
}

}  // namespace

extern "C" {

// Wraps to 0 after 2^32 ms, about 49.7 days. Unsigned subtraction of two readings still gives the
// elapsed time across one wrap.
DWORD GetTickCount(void) { return static_cast<DWORD>(GetTickCount64()); }

ULONGLONG GetTickCount64(void) { return static_cast<ULONGLONG>(MonotonicNanoseconds() / 1000000); }

BOOL QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount) {
    if (!lpPerformanceCount) {
        SetLastError(ERROR_NOACCESS);
        return FALSE;
    }
    // 10 MHz, the usual Windows figure, so callers' counter arithmetic stays far from overflow.
    lpPerformanceCount->QuadPart = MonotonicNanoseconds() / 100;
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency) {
    if (!lpFrequency) {
        SetLastError(ERROR_NOACCESS);
        return FALSE;
    }
    // Must match QueryPerformanceCounter, which divides nanoseconds by 100.
    lpFrequency->QuadPart = kTicksPerSecond;
    return TRUE;
}

void GetLocalTime(LPSYSTEMTIME lpSystemTime) {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    tm t;
    localtime_r(&ts.tv_sec, &t);
    FromTm(t, ts.tv_nsec, lpSystemTime);
}

void GetSystemTime(LPSYSTEMTIME lpSystemTime) {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    tm t;
    gmtime_r(&ts.tv_sec, &t);
    FromTm(t, ts.tv_nsec, lpSystemTime);
}

void GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime) {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    FromTicks(static_cast<unsigned long long>(kUnixEpochAsFileTime + ts.tv_sec * kTicksPerSecond + ts.tv_nsec / 100),
              lpSystemTimeAsFileTime);
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME lpFileTime) {
    // The year starts at 1601 because a FILETIME cannot express earlier dates. wDayOfWeek is
    // neither checked nor used.
    if (!st || !lpFileTime || st->wYear < 1601 || st->wYear > 30827 || st->wMonth < 1 || st->wMonth > 12 ||
        st->wDay < 1 || st->wDay > DaysInMonth(st->wYear, st->wMonth) || st->wHour > 23 || st->wMinute > 59 ||
        st->wSecond > 59 || st->wMilliseconds > 999) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    long long days = DaysFromCivil(st->wYear, st->wMonth, st->wDay);
    long long seconds = days * 86400 + st->wHour * 3600 + st->wMinute * 60 + st->wSecond;
    long long ticks = kUnixEpochAsFileTime + seconds * kTicksPerSecond + st->wMilliseconds * 10000LL;
    FromTicks(static_cast<unsigned long long>(ticks), lpFileTime);
    return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME st) {
    // With the top bit set, the value would turn negative in the signed arithmetic below.
    if (!lpFileTime || !st || (lpFileTime->dwHighDateTime & 0x80000000u)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    long long ticks = static_cast<long long>(ToTicks(lpFileTime)) - kUnixEpochAsFileTime;
    // Rounds down before 1970 as well, so the remainder is never negative: -1 tick becomes second
    // -1 with remainder 9999999.
    long long seconds = ticks >= 0 ? ticks / kTicksPerSecond : -((-ticks + kTicksPerSecond - 1) / kTicksPerSecond);
    long long remainder = ticks - seconds * kTicksPerSecond;
    // The same rounding for days: second -1 is day -1, second 86399, that is 23:59:59.
    long long days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    long long secondOfDay = seconds - days * 86400;
    long long y;
    unsigned m, d;
    CivilFromDays(days, y, m, d);
    st->wYear = static_cast<WORD>(y);
    st->wMonth = static_cast<WORD>(m);
    st->wDay = static_cast<WORD>(d);
    // Adding 11 keeps the sum positive for negative days: day 0 gives 4, Thursday, and day -1
    // gives 3, Wednesday.
    st->wDayOfWeek = static_cast<WORD>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    st->wHour = static_cast<WORD>(secondOfDay / 3600);
    st->wMinute = static_cast<WORD>(secondOfDay / 60 % 60);
    st->wSecond = static_cast<WORD>(secondOfDay % 60);
    st->wMilliseconds = static_cast<WORD>(remainder / 10000);
    return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* lpFileTime, LPFILETIME lpLocalFileTime) {
    if (!lpFileTime || !lpLocalFileTime) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    long long ticks = static_cast<long long>(ToTicks(lpFileTime));
    // The offset is taken at the file's own time, so a summer date gets summer time even when
    // converted in winter.
    time_t utc = static_cast<time_t>((ticks - kUnixEpochAsFileTime) / kTicksPerSecond);
    FromTicks(static_cast<unsigned long long>(ticks + LocalOffsetAt(utc) * kTicksPerSecond), lpLocalFileTime);
    return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* lpLocalFileTime, LPFILETIME lpFileTime) {
    if (!lpFileTime || !lpLocalFileTime) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    long long ticks = static_cast<long long>(ToTicks(lpLocalFileTime));
    time_t approx = static_cast<time_t>((ticks - kUnixEpochAsFileTime) / kTicksPerSecond);
    // The offset depends on the UTC instant still being sought. Local time is first read as UTC to
    // get a rough offset, then the offset is looked up again at the corrected instant, which
    // matters near a clock change.
    long offset = LocalOffsetAt(approx - LocalOffsetAt(approx));
    FromTicks(static_cast<unsigned long long>(ticks - offset * kTicksPerSecond), lpFileTime);
    return TRUE;
}

// Both pointers must be valid, as they are read unchecked.
LONG CompareFileTime(const FILETIME* lpFileTime1, const FILETIME* lpFileTime2) {
    unsigned long long a = ToTicks(lpFileTime1), b = ToTicks(lpFileTime2);
    return a < b ? -1 : a > b ? 1 : 0;
}

void Sleep(DWORD dwMilliseconds) {
    // An infinite sleep is a chain of one-hour naps that never ends; a signal merely starts the
    // next one early.
    while (dwMilliseconds == INFINITE) {
        timespec hour{3600, 0};
        nanosleep(&hour, nullptr);
    }
    // Split because tv_nsec must stay below one second: 1500 ms becomes 1 s and 500000000 ns.
    timespec ts{static_cast<time_t>(dwMilliseconds / 1000), static_cast<long>(dwMilliseconds % 1000) * 1000000L};
    // Zero does not sleep but offers the processor to other threads.
    if (dwMilliseconds == 0) {
        sched_yield();
        return;
    }
    // nanosleep stores the time left in ts when a signal interrupts it, so the loop sleeps only
    // the rest.
    while (nanosleep(&ts, &ts) == -1 && errno == EINTR) {
    }
}

}  // extern "C"
