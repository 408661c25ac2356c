// The cross-fade of byte runs.
#include "fade_bytes.h"

namespace transitions {

// Built with full loop optimisation in every build type: the loop runs
// several bytes at a time with the same IEEE operations per byte.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("O3")))
#endif
void FadeBytes(const BYTE* a, const BYTE* b, BYTE* out, size_t n, double p)
{
    for (size_t i = 0; i < n; ++i) {
        const double v = static_cast<double>(static_cast<int>(b[i]) - static_cast<int>(a[i])) * p + a[i];
        out[i] = static_cast<BYTE>(static_cast<int>(v));
    }
}

}  // namespace transitions
