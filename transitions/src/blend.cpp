// Blends whose result depends only on the two input bytes.
#include "blend.h"

namespace transitions {

void BlendTable::Apply(const BYTE* a, const BYTE* b, BYTE* out, size_t n) const {
    for (size_t i = 0; i < n; ++i) out[i] = table_[a[i] * 256 + b[i]];
}

}  // namespace transitions
