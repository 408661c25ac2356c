#pragma once
// The rounding rules every render is written in. round(x) is x + 0.5 truncated
// toward zero, trunc(x) truncates toward zero; both saturate to the int range
// and map NaN to 0, so no progress value or extreme field can make a
// float-to-int conversion undefined.
#include <algorithm>
#include <cstdint>
#include <limits>

namespace transitions {

// Pi as the effects write it; deliberately not the precise value.
constexpr double kPi = 3.1415926535;
// Degrees to radians as the rotating effects write it.
constexpr double kDegToRad = 0.0174532925;

inline int TruncSat(double x) {
    if (!(x == x)) return 0;
    if (x >= 2147483647.0) return std::numeric_limits<int>::max();
    if (x <= -2147483648.0) return std::numeric_limits<int>::min();
    return static_cast<int>(x);
}

inline int RoundSat(double x) { return TruncSat(x + 0.5); }

// The offset that centres a box in free space d: trunc((max(d, 1) + 1) / 2).
inline int Cen(int d) { return static_cast<int>((static_cast<int64_t>(std::max(d, 1)) + 1) / 2); }

// max(d, 1) / 2 in integer division.
inline int Half(int d) { return std::max(d, 1) / 2; }

// trunc((n + 1) / 2) for a size n >= 0: the first line of the second half.
inline int UpperHalf(int n) { return static_cast<int>((static_cast<int64_t>(n) + 1) / 2); }

// A quotient of two integers rounded to single precision. The divisor is
// never 0 at the call sites (they use max(x, 1)).
inline float FloatRatio(int a, int b) { return static_cast<float>(a) / static_cast<float>(b); }

// round(k * ratio) with the single-precision ratio widened exactly.
inline int ScaleIndex(int k, float ratio) { return RoundSat(static_cast<double>(k) * static_cast<double>(ratio)); }

inline int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Box sizes from out-of-range progress are limited to this magnitude, far
// beyond any drawable picture, so that positions derived from them stay in
// range.
constexpr int kSizeLimit = 1 << 24;
inline int LimitSize(int v) { return Clamp(v, -kSizeLimit, kSizeLimit); }

}  // namespace transitions
