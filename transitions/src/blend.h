#pragma once
// Blends whose result depends only on the two input bytes: built once per
// frame as a 256 x 256 table from the exact per-byte rule, then applied by
// lookup. The table holds exactly the bytes the rule gives.
#include <cstddef>

#include "win32/types.h"

namespace transitions {

class BlendTable {
public:
    // rule(a, b) -> byte, evaluated for every pair.
    template <class Rule>
    void Build(Rule rule) {
        for (int a = 0; a < 256; ++a)
            for (int b = 0; b < 256; ++b) table_[a * 256 + b] = static_cast<BYTE>(rule(a, b));
    }
    BYTE operator()(BYTE a, BYTE b) const { return table_[a * 256 + b]; }
    // out[i] = table(a[i], b[i]) for n bytes.
    void Apply(const BYTE* a, const BYTE* b, BYTE* out, size_t n) const;

private:
    BYTE table_[256 * 256];
};

}  // namespace transitions
