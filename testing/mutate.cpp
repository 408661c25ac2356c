// Seeded mutants of fuzz inputs.
#include "testing/mutate.h"

#include <algorithm>

namespace testing_support {

// Damages a copy of the seed with one kind of edit, drawn once and repeated up to eight times, so
// a mutant does not mix kinds. Every choice is drawn from the caller's generator, whose state
// moves on with each call.
std::vector<uint8_t> Mutate(const std::vector<uint8_t>& seed, const std::vector<size_t>& hot, std::mt19937& rng,
                            size_t hotSkip, size_t hotSpan) {
    std::vector<uint8_t> b = seed;
    const int kind = static_cast<int>(rng() % 6);
    const int edits = 1 + static_cast<int>(rng() % 8);
    for (int e = 0; e < edits && !b.empty(); ++e) {
        size_t at;
        if (!hot.empty() && rng() % 2) {
            // Offset 100 with the default skip and span gives 104 to 115. The cap is needed
            // because truncation may have shortened the buffer; `hotSpan` must not be 0 here.
            at = std::min(b.size() - 1, hot[rng() % hot.size()] + hotSkip + rng() % hotSpan);
        } else {
            at = rng() % b.size();
        }
        switch (kind) {
            case 0:
                b[at] ^= static_cast<uint8_t>(1u << (rng() % 8));
                break;
            case 1:
                b[at] = static_cast<uint8_t>(rng());
                break;
            case 2:
                b[at] = (rng() % 2) ? 0xFF : 0x00;
                break;
            case 3: {
                const uint8_t code[4] = {0, 0, 1, static_cast<uint8_t>(rng())};
                b.insert(b.begin() + static_cast<ptrdiff_t>(at), code, code + 4);
                break;
            }
            case 4:
                // Cutting at 0 empties the buffer, which ends the loop.
                b.resize(at);
                break;
            default: {
                size_t len = std::min<size_t>(b.size() - at, 1 + rng() % 300);
                // Copied out first, since a vector cannot insert a range of itself.
                std::vector<uint8_t> chunk(b.begin() + static_cast<ptrdiff_t>(at),
                                           b.begin() + static_cast<ptrdiff_t>(at + len));
                b.insert(b.begin() + static_cast<ptrdiff_t>(rng() % b.size()), chunk.begin(), chunk.end());
                break;
            }
        }
    }
    return b;
}

}  // namespace testing_support
