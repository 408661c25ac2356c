// A random order of the numbers 0 ... count - 1.
#include "cell_order.h"

#include <vector>

#include "transitions/trans_random.h"

namespace transitions {

void DrawCellOrder(CellOrder& order, int64_t count) {
    order.clear();
    if (count <= 0) return;
    CTransRandom& rng = TransRandom();
    rng.Seed();
    std::vector<bool> present(static_cast<size_t>(count), false);
    order.reserve(static_cast<size_t>(count));
    // Enough draws to find every number many times over for any source whose
    // range covers the count.
    int64_t budget = 16 * count + 1024;
    while (static_cast<int64_t>(order.size()) < count && budget-- > 0) {
        int64_t v = static_cast<int64_t>(static_cast<unsigned>(rng.Next())) % count;
        if (present[v]) continue;
        present[v] = true;
        order.push_back(static_cast<int>(v));
    }
    if (static_cast<int64_t>(order.size()) == count) return;
    std::vector<int> missing;
    for (int64_t v = 0; v < count; ++v)
        if (!present[v]) missing.push_back(static_cast<int>(v));
    while (!missing.empty()) {
        size_t i = static_cast<size_t>(static_cast<unsigned>(rng.Next())) % missing.size();
        order.push_back(missing[i]);
        missing[i] = missing.back();
        missing.pop_back();
    }
}

}  // namespace transitions
