#pragma once
// A small MPEG-2 stream of field pictures written bit by bit: two frames of
// 32x64, each a top and a bottom field; every block carries only its DC. The
// fourth field is a P field copying the third.
#include <cstdint>
#include <vector>

namespace mpeg_test {

struct FieldColour {
    int y, cb, cr;
};

constexpr int kFieldStreamWidth = 32, kFieldStreamHeight = 64;

// `height` may be any multiple of 16; a progressive sequence of field pictures
// is not allowed by the standard, which is what hostile tests want. With
// intraB the second frame is two intra-coded B fields instead.
std::vector<uint8_t> FieldStream(const FieldColour (&fields)[4], int height = kFieldStreamHeight,
                                 bool progressiveSequence = false, bool intraB = false);

}  // namespace mpeg_test
