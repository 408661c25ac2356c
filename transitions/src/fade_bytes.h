#pragma once
// The cross-fade of byte runs: out[i] = trunc(a[i] + (b[i] - a[i]) * p), in
// plain double arithmetic that the compiler can run several bytes at a
// time. Products and sums are commutative in IEEE arithmetic, so every
// written order of the rule (p * (b - a) + a, (b - a) * p + a, ...) gives
// these bytes. p is a sane progress (at most 16 in magnitude), so every value
// converts without overflow; a result outside 0 ... 255 wraps as the byte
// conversion of the rule's integer does.
#include <cstddef>

#include "win32/types.h"

namespace transitions {

void FadeBytes(const BYTE* a, const BYTE* b, BYTE* out, size_t n, double p);

}  // namespace transitions
