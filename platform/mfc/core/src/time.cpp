// CTime, a moment in whole seconds since 1970 UTC, and CTimeSpan.
#include "mfc/time.h"

#include <cstdio>
#include <string>

namespace {

// 100-ns intervals between 1601-01-01 and 1970-01-01.
constexpr LONGLONG kFileTimeEpoch = 116444736000000000LL;

// Reads the fields as local time. mktime normalizes values out of range, so January 32 becomes
// February 1, and it returns -1 when the time cannot be represented. A negative nDST lets mktime
// decide whether daylight saving applies.
time_t MakeLocal(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nDST) {
    struct tm t {};
    t.tm_year = nYear - 1900;
    t.tm_mon = nMonth - 1;
    t.tm_mday = nDay;
    t.tm_hour = nHour;
    t.tm_min = nMin;
    t.tm_sec = nSec;
    t.tm_isdst = nDST;
    return mktime(&t);
}

// Windows' "%#x" (no leading zeros) is glibc's "%-x".
std::string ToGlibcFormat(LPCSTR pFormat) {
    // "%%" is copied as a pair, so the second '%' cannot start a new conversion: "%%#d" stays as
    // it is, while "%#d" becomes "%-d".
    std::string f;
    for (const char* p = pFormat; *p; ++p) {
        f += *p;
        if (*p == '%' && p[1] == '#') {
            f += '-';
            ++p;
        } else if (*p == '%' && p[1] == '%') {
            f += *++p;
        }
    }
    return f;
}

CString FormatTm(const struct tm& t, LPCSTR pFormat) {
    if (!pFormat || !*pFormat) return CString();
    const std::string f = ToGlibcFormat(pFormat);
    std::string buf(256, '\0');
    // strftime returns 0 both when the buffer is too small and when the result is truly empty, as
    // "%p" can be in some locales. The two look alike, so the tries are bounded: sizes go from 256
    // up to 4194304 bytes, then the answer is empty.
    for (int attempt = 0; attempt < 8; ++attempt) {
        size_t n = strftime(buf.data(), buf.size(), f.c_str(), &t);
        if (n > 0) return CString(buf.data(), static_cast<int>(n));
        buf.resize(buf.size() * 4);
    }
    return CString();
}

// Holds the result when a caller passes no tm. GetGmtTm and GetLocalTm share it, so a later such
// call on the same thread overwrites the earlier result.
thread_local struct tm t_tm;

}  // namespace

// Only D, H, M and S are conversions. Any other character after '%' is copied without the '%', so
// "%%" gives "%". Days are not padded: with GetDays 1 and GetHours 2, "%D %H" gives "1 02".
CString CTimeSpan::Format(LPCSTR pFormat) const {
    CString out;
    if (!pFormat) return out;
    char number[32];
    for (const char* p = pFormat; *p; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        const char ch = *++p;
        if (ch == '\0') break;  // a lone '%' at the end gives nothing
        switch (ch) {
            case 'D':
                std::snprintf(number, sizeof number, "%lld", static_cast<long long>(GetDays()));
                out += number;
                break;
            case 'H':
                std::snprintf(number, sizeof number, "%02d", static_cast<int>(GetHours()));
                out += number;
                break;
            case 'M':
                std::snprintf(number, sizeof number, "%02d", static_cast<int>(GetMinutes()));
                out += number;
                break;
            case 'S':
                std::snprintf(number, sizeof number, "%02d", static_cast<int>(GetSeconds()));
                out += number;
                break;
            default:
                out += ch;
                break;
        }
    }
    return out;
}

// Takes the format text from the string resource and hands it to the overload above.
CString CTimeSpan::Format(UINT nFormatID) const {
    CString format;
    format.LoadString(nFormatID);
    return Format(format.GetString());
}

CTime CTime::GetCurrentTime() { return CTime(time(nullptr)); }

CTime::CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nDST)
    : m_time(MakeLocal(nYear, nMonth, nDay, nHour, nMin, nSec, nDST)) {}

// Unpacks the DOS bit fields: 7 bits of years since 1980, 4 of month, 5 of day, then 5 of hour, 6
// of minute and 5 of two-second units. Date 0x5865 with time 0x6C3D is 2024-03-05 13:33:58.
CTime::CTime(WORD wDosDate, WORD wDosTime, int nDST)
    : m_time(MakeLocal((wDosDate >> 9) + 1980, (wDosDate >> 5) & 0xF, wDosDate & 0x1F, wDosTime >> 11,
                       (wDosTime >> 5) & 0x3F, (wDosTime & 0x1F) * 2, nDST)) {}

// The fields are taken as local time. The weekday and milliseconds are not used.
CTime::CTime(const SYSTEMTIME& st, int nDST)
    : m_time(MakeLocal(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, nDST)) {}

// A FILETIME counts in UTC, so no daylight saving flag is needed and the int is ignored.
CTime::CTime(const FILETIME& ft, int) {
    // The high half is widened before the shift, because shifting a 32-bit value by 32 is
    // undefined.
    const LONGLONG ticks = static_cast<LONGLONG>((static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
    // Ten million ticks make a second and the fraction is dropped: 15000000 ticks after the epoch
    // gives 1.
    m_time = static_cast<time_t>((ticks - kFileTimeEpoch) / 10000000LL);
}

// Returns nullptr when the year does not fit in a tm. A result in the shared buffer must be used
// before the next call that passes no tm.
struct tm* CTime::GetGmtTm(struct tm* ptm) const {
    if (!ptm) ptm = &t_tm;
    return gmtime_r(&m_time, ptm) ? ptm : nullptr;
}

struct tm* CTime::GetLocalTm(struct tm* ptm) const {
    if (!ptm) ptm = &t_tm;
    return localtime_r(&m_time, ptm) ? ptm : nullptr;
}

// Gives local time and leaves st untouched on failure. Years and months need their offsets added,
// while both structures count weekdays from Sunday as 0.
BOOL CTime::GetAsSystemTime(SYSTEMTIME& st) const {
    struct tm t;
    if (!GetLocalTm(&t)) return FALSE;
    st.wYear = static_cast<WORD>(t.tm_year + 1900);
    st.wMonth = static_cast<WORD>(t.tm_mon + 1);
    st.wDayOfWeek = static_cast<WORD>(t.tm_wday);
    st.wDay = static_cast<WORD>(t.tm_mday);
    st.wHour = static_cast<WORD>(t.tm_hour);
    st.wMinute = static_cast<WORD>(t.tm_min);
    st.wSecond = static_cast<WORD>(t.tm_sec);
    st.wMilliseconds = 0;
    return TRUE;
}

// This and the getters below convert to local time on each call and return 0 if that fails. For
// hour, minute and second, 0 is also an ordinary value.
int CTime::GetYear() const {
    struct tm t;
    return GetLocalTm(&t) ? t.tm_year + 1900 : 0;
}

int CTime::GetMonth() const {
    struct tm t;
    return GetLocalTm(&t) ? t.tm_mon + 1 : 0;
}

int CTime::GetDay() const {
    struct tm t;
    return GetLocalTm(&t) ? t.tm_mday : 0;
}

int CTime::GetHour() const {
    struct tm t;
    return GetLocalTm(&t) ? t.tm_hour : 0;
}

int CTime::GetMinute() const {
    struct tm t;
    return GetLocalTm(&t) ? t.tm_min : 0;
}

int CTime::GetSecond() const {
    struct tm t;
    return GetLocalTm(&t) ? t.tm_sec : 0;
}

// Shifts tm's Sunday 0 so that Sunday is 1 and Saturday 7, which leaves 0 for failure.
int CTime::GetDayOfWeek() const {
    struct tm t;
    return GetLocalTm(&t) ? t.tm_wday + 1 : 0;
}

// Shows the moment in the local zone; FormatGmt shows the same moment in UTC. A failed conversion
// gives empty text.
CString CTime::Format(LPCSTR pFormat) const {
    struct tm t;
    return GetLocalTm(&t) ? FormatTm(t, pFormat) : CString();
}

CString CTime::FormatGmt(LPCSTR pFormat) const {
    struct tm t;
    return GetGmtTm(&t) ? FormatTm(t, pFormat) : CString();
}

CString CTime::Format(UINT nFormatID) const {
    CString format;
    format.LoadString(nFormatID);
    return Format(format.GetString());
}

CString CTime::FormatGmt(UINT nFormatID) const {
    CString format;
    format.LoadString(nFormatID);
    return FormatGmt(format.GetString());
}
