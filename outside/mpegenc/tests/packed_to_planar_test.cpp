// Packed 4:2:2 rows to planar 4:2:0: the vector conversion against the scalar one.
#include <gtest/gtest.h>
#include <random>
#include <vector>
#include "packed_to_planar.h"

namespace {

// Compares the vector conversion with the scalar one on random rows, then pins the scalar one to
// values worked out by hand, so that the two together fix what both must produce. Each conversion
// takes two packed rows and gives two luma rows and one row each of U and V.
TEST(PackedToPlanar, VectorRowsEqualScalarRows) {
    // The fixed seed makes a failing width fail again with the same bytes.
    std::mt19937 random(11);
    for (bool lumaFirst : {true, false}) {
        // Widths 1 to 50 include odd ones and many that leave a tail after whole vector blocks.
        for (int width = 1; width <= 50; ++width) {
            SCOPED_TRACE(testing::Message() << (lumaFirst ? "YUY2" : "UYVY") << " width " << width);
            // An odd width still takes a whole last macropixel: width 5 needs 3 of them, 12 bytes,
            // and gives 3 chroma samples.
            const size_t bytes = static_cast<size_t>((width + 1) / 2) * 4;
            std::vector<uint8_t> first(bytes), second(bytes);
            for (auto* row : {&first, &second})
                for (uint8_t& b : *row) b = static_cast<uint8_t>(random());
            const size_t chroma = static_cast<size_t>((width + 1) / 2);
            struct Planes {
                std::vector<uint8_t> y0, y1, u, v;
            };
            auto run = [&](bool vector) {
                // One guard byte after each plane row shows a write past it.
                Planes p{std::vector<uint8_t>(width + 1, 0xCD), std::vector<uint8_t>(width + 1, 0xCD),
                         std::vector<uint8_t>(chroma + 1, 0xCD), std::vector<uint8_t>(chroma + 1, 0xCD)};
                const mpegenc::PlanarRows rows{p.y0.data(), p.y1.data(), p.u.data(), p.v.data()};
                if (vector) mpegenc::PackedRowPairToPlanar(lumaFirst, first.data(), second.data(), width, rows);
                else mpegenc::PackedRowPairToPlanarScalar(lumaFirst, first.data(), second.data(), width, rows);
                return p;
            };
            const Planes fast = run(true), slow = run(false);
            EXPECT_EQ(fast.y0, slow.y0);
            EXPECT_EQ(fast.y1, slow.y1);
            EXPECT_EQ(fast.u, slow.u);
            EXPECT_EQ(fast.v, slow.v);
            // Equality alone would miss an overrun that both versions share, so the guard bytes
            // are also checked against their fill value.
            EXPECT_EQ(fast.y0.back(), 0xCD);
            EXPECT_EQ(fast.u.back(), 0xCD);
            EXPECT_EQ(fast.v.back(), 0xCD);
        }
    }
}

TEST(PackedToPlanar, LumaIsCopiedAndChromaAveragedRoundingUp) {
    // YUY2: Y0 U Y1 V in each macropixel.
    const uint8_t first[8] = {10, 100, 20, 200, 30, 1, 40, 255};
    const uint8_t second[8] = {50, 101, 60, 200, 70, 2, 80, 0};
    uint8_t y0[4], y1[4], u[2], v[2];
    mpegenc::PackedRowPairToPlanarScalar(true, first, second, 4, {y0, y1, u, v});
    EXPECT_EQ(std::vector<uint8_t>(y0, y0 + 4), (std::vector<uint8_t>{10, 20, 30, 40}));
    EXPECT_EQ(std::vector<uint8_t>(y1, y1 + 4), (std::vector<uint8_t>{50, 60, 70, 80}));
    // U is (100 + 101 + 1) / 2 = 101 and (1 + 2 + 1) / 2 = 2; V is 200 and (255 + 0 + 1) / 2 =
    // 128. Rounding down would give 100, 1 and 127.
    EXPECT_EQ(std::vector<uint8_t>(u, u + 2), (std::vector<uint8_t>{101, 2}));
    EXPECT_EQ(std::vector<uint8_t>(v, v + 2), (std::vector<uint8_t>{200, 128}));
}

}  // namespace
