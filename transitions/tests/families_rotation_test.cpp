// The turning renders visit their pixels in tiles and only near the turned
// box; here their frames are compared with the plain per-pixel formula over
// the whole frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "families_support.h"
#include "numeric.h"
#include "scaled_draw.h"

using namespace transitions_test;

namespace {

// Spin drawn pixel by pixel: the composed picture, then for every pixel the
// turned position, taken when it lies in the box and in the frame.
Bytes SpinReference(int W, int H, const Bytes& from, const Bytes& to, bool spinIn, double p) {
    // Spinning in turns the growing incoming picture over the outgoing one; otherwise the outgoing
    // picture shrinks over the incoming one, so the roles and the scale swap together.
    const Bytes& under = spinIn ? from : to;
    const Bytes& over = spinIn ? to : from;
    Bytes dest = under;
    const double scale = spinIn ? p : 1 - p;
    const int w = transitions::RoundSat(W * scale), h = transitions::RoundSat(H * scale);
    // An empty box leaves just the lower picture, and returning here keeps the ratios of W to w
    // and H to h from dividing by zero. On 9 x 4, spinning in at 0.05, the sides are 0.45 and 0.2
    // and both round to 0.
    if (w == 0 || h == 0) return dest;
    const int x0 = transitions::Cen(W - w), y0 = transitions::Cen(H - h);
    Bytes composed = under;
    // Both sources of this frame are the lower picture; the picture to scale is passed separately,
    // and the box lands in composed.
    transitions::Frame cf{W, H, under.data(), under.data(), composed.data()};
    transitions::DrawScaled(cf, over.data(), x0, y0, w, h, transitions::FloatRatio(W, w),
                            transitions::FloatRatio(H, h));
    const double a = p * 360 * transitions::kDegToRad;
    const int cx = (W + 1) / 2, cy = (H + 1) / 2;
    for (int r = 0; r < H; ++r)
        for (int c = 0; c < W; ++c) {
            const double dx = c - cx, dy = r - cy;
            const double u = dx * std::cos(a) + dy * std::sin(a), v = dy * std::cos(a) - dx * std::sin(a);
            // The mapping runs backwards, from a destination pixel to the place it reads. Spinning
            // in rounds the turned offset while the other way truncates it, so 2.7 becomes 3 or 2.
            const int x = cx + (spinIn ? transitions::RoundSat(u) : transitions::TruncSat(u));
            const int y = cy + (spinIn ? transitions::RoundSat(v) : transitions::TruncSat(v));
            if (x < x0 || x >= x0 + w || y < y0 || y >= y0 + h || x >= W || y >= H) continue;
            // Reading composed while writing dest keeps an already turned pixel from being read
            // again as a source.
            std::memcpy(&dest[Offset(W, H, c, r)], &composed[Offset(W, H, x, y)], 3);
        }
    return dest;
}

}  // namespace

TEST(FamilyRotation, SpinMatchesThePerPixelFormula) {
    for (auto sz : {std::pair<int, int>{61, 47}, {40, 90}, {9, 4}}) {
        const int W = sz.first, H = sz.second;
        const Bytes from = Coded(W, H, kFrom), to = Coded(W, H, kTo);
        for (LONG invert : {0, 1})
            for (double p : {0.05, 0.13, 0.25, 0.37, 0.5, 0.61, 0.75, 0.88, 0.97}) {
                const Bytes got = RenderWith(62, W, H, from, to, SettingsOf(62, {.invert = invert}), p);
                EXPECT_EQ(FirstDifference(got, SpinReference(W, H, from, to, invert != 0, p), W, H), "")
                    << W << "x" << H << " invert " << invert << " p " << p;
            }
    }
}

TEST(FamilyRotation, CrossRotateMatchesThePerPixelFormula) {
    const int W = 61, H = 47;
    const Bytes from = Noise(W, H, 1), to = Noise(W, H, 2);
    // COLORREF keeps red in its lowest byte, so this is red 0x66, green 0x55 and blue 0x44. Three
    // different bytes expose a swapped channel.
    const COLORREF bg = 0x00445566;
    for (double p : {0.02, 0.2, 0.5, 0.8, 0.99}) {
        const Bytes got = RenderWith(68, W, H, from, to, SettingsOf(68, {.bgcolor = bg}), p);
        const double a = 360 * p * transitions::kDegToRad;
        const int cx = (W + 1) / 2, cy = (H + 1) / 2;
        for (int r = 0; r < H; ++r)
            for (int c = 0; c < W; ++c) {
                const double dx = c - cx, dy = r - cy;
                const int x = cx + transitions::TruncSat(dx * std::cos(a) + dy * std::sin(a));
                const int y = cy + transitions::TruncSat(dy * std::cos(a) - dx * std::sin(a));
                const size_t o = Offset(W, H, c, r);
                if (x < 0 || x >= W || y < 0 || y >= H) {
                    ASSERT_EQ(got[o], 0x44);  // blue, green, red
                    ASSERT_EQ(got[o + 1], 0x55);
                    ASSERT_EQ(got[o + 2], 0x66);
                    continue;
                }
                const size_t so = Offset(W, H, x, y);
                // Both pictures turn together, so one source offset serves the pair. Truncation
                // comes after the sum: from 10 to 13 at 0.5 is 11.5 and gives 11.
                for (int i = 0; i < 3; ++i)
                    ASSERT_EQ(got[o + i],
                              static_cast<BYTE>(transitions::TruncSat((to[so + i] - from[so + i]) * p + from[so + i])))
                        << c << "," << r << " p " << p;
            }
    }
}
