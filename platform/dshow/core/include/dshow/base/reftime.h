/*
 * Converts between milliseconds and signed 64-bit counts of 100 ns units; the implicit
 * constructors and conversion operator let CRefTime mix with plain REFERENCE_TIME values.
 */
#pragma once
// Reference times: 100-nanosecond units.
#include "dshow/base/wxutil.h"

const LONGLONG MILLISECONDS = 1000;
const LONGLONG NANOSECONDS = 1000000000;
// 1000000000 / 100 gives 10000000 units per second, so UNITS / MILLISECONDS is 10000 units per
// millisecond.
const LONGLONG UNITS = NANOSECONDS / 100;
const LONGLONG MAX_TIME = 0x7FFFFFFFFFFFFFFF;

class CRefTime {
public:
    REFERENCE_TIME m_time = 0;

    CRefTime() = default;
    // The argument's type picks the scale: a LONG 5 is milliseconds and stores 50000, while a
    // REFERENCE_TIME 5 is stored as 5 units. The cast precedes the multiplication so that the
    // product is formed in 64 bits.
    CRefTime(LONG msecs) : m_time(static_cast<REFERENCE_TIME>(msecs) * (UNITS / MILLISECONDS)) {}  // NOLINT
    CRefTime(REFERENCE_TIME rt) : m_time(rt) {}                                                    // NOLINT
    operator REFERENCE_TIME() const { return m_time; }
    CRefTime& operator=(const CRefTime& rt) = default;
    CRefTime& operator=(const LONGLONG ll) {
        m_time = ll;
        return *this;
    }
    CRefTime& operator+=(const CRefTime& rt) {
        m_time += rt.m_time;
        return *this;
    }
    CRefTime& operator-=(const CRefTime& rt) {
        m_time -= rt.m_time;
        return *this;
    }
    // Division truncates toward zero, so 19999 units give 1. Values must stay within about 24.8
    // days to fit a 32-bit LONG.
    LONG Millisecs() const { return static_cast<LONG>(m_time / (UNITS / MILLISECONDS)); }
    LONGLONG GetUnits() const { return m_time; }
};

inline LONGLONG MILLISECONDS_TO_100NS_UNITS(LONGLONG lMs) { return lMs * (UNITS / MILLISECONDS); }
inline LONG ConvertToMilliseconds(const REFERENCE_TIME& rt) { return static_cast<LONG>(rt / (UNITS / MILLISECONDS)); }
