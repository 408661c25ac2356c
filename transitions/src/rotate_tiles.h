#pragma once
// Rotation about a pivot visited in square tiles: the turned source positions
// of neighbouring destination pixels then stay close together in memory at
// any angle. For pixel (c, r), dx = c - cx, dy = r - cy, the source is
//   x = cx + conv(dx cos a + dy sin a),  y = cy + conv(dy cos a - dx sin a)
// with each product formed as the rotation sampler forms it, so the
// positions are the sampler's to the bit. Pivots lie within a few picture
// sizes of the frame.
#include <cmath>
#include <cstdint>
#include <vector>

#include "numeric.h"

namespace transitions {

template <class Visit>
void ForEachRotated(int c0, int r0, int c1, int r1, int64_t cx, int64_t cy, double angle, bool roundIt, Visit visit) {
    if (c0 >= c1 || r0 >= r1) return;
    const double cs = std::cos(angle), sn = std::sin(angle);
    thread_local std::vector<double> dxCos, dxSin;
    dxCos.resize(c1 - c0);
    dxSin.resize(c1 - c0);
    for (int c = c0; c < c1; ++c) {
        const double dx = static_cast<double>(static_cast<int64_t>(c) - cx);
        dxCos[c - c0] = dx * cs;
        dxSin[c - c0] = dx * sn;
    }
    constexpr int kTile = 32;
    for (int tr = r0; tr < r1; tr += kTile) {
        const int trEnd = tr + kTile < r1 ? tr + kTile : r1;
        for (int tc = c0; tc < c1; tc += kTile) {
            const int tcEnd = tc + kTile < c1 ? tc + kTile : c1;
            for (int r = tr; r < trEnd; ++r) {
                const double dy = static_cast<double>(static_cast<int64_t>(r) - cy);
                const double dySin = dy * sn, dyCos = dy * cs;
                for (int c = tc; c < tcEnd; ++c) {
                    const double u = dxCos[c - c0] + dySin;
                    const double v = dyCos - dxSin[c - c0];
                    // |u| and |v| are below 2^33 for any pivot of a drawable
                    // picture: plain conversions truncate as TruncSat does.
                    const int64_t x = cx + (roundIt ? static_cast<int64_t>(u + 0.5) : static_cast<int64_t>(u));
                    const int64_t y = cy + (roundIt ? static_cast<int64_t>(v + 0.5) : static_cast<int64_t>(v));
                    visit(c, r, x, y);
                }
            }
        }
    }
}

}  // namespace transitions
