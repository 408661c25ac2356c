#pragma once
// Pictures for the transition tests. An origin-coded picture stores in every
// pixel which picture it belongs to and its own column and row, so a frame
// can be read back as "this pixel shows that picture's pixel (x, y)".
#include <cstdint>
#include <string>
#include <vector>

#include "win32/types.h"

namespace transitions_test {

using Bytes = std::vector<BYTE>;

// Picture ids of the coded pictures.
constexpr int kFrom = 1;
constexpr int kTo = 2;
// A byte pattern that no coded pixel produces (picture id 0 and 0xFF bytes).
constexpr BYTE kFill = 0xA5;

struct Origin {
    int pic = 0;  // kFrom, kTo, or 0 when the pixel is not coded
    int x = -1;
    int y = -1;
    bool operator==(const Origin& o) const { return pic == o.pic && x == o.x && y == o.y; }
};

// A W x H coded picture (W, H up to 1023).
Bytes Coded(int w, int h, int pic);
// The origin of pixel (c, r), rows from the top.
Origin OriginAt(const Bytes& frame, int w, int h, int c, int r);
// A picture of random bytes (fixed seed).
Bytes Noise(int w, int h, unsigned seed);
// Byte offset of pixel (c, r).
size_t Offset(int w, int h, int c, int r);
// The first pixel where two frames differ, as text ("" when equal).
std::string FirstDifference(const Bytes& a, const Bytes& b, int w, int h);

}  // namespace transitions_test
