/*
 * Makes picture buffers sized for a format code with 64 guard bytes on each side; a test fills one
 * through data() or Randomize, lets a converter write to it and then asks GuardsIntact whether
 * anything outside the picture changed.
 */
#pragma once
// Pictures for the converter tests.
#include <cstdint>
#include <random>
#include <vector>

#include "colorkernels/kernels.h"

namespace colorspace_test {

// A picture buffer with guard bytes on both sides, to catch writes past it.
struct Buffer {
    static constexpr size_t kGuard = 64;
    static constexpr uint8_t kGuardByte = 0xA5;
    std::vector<uint8_t> bytes;
    size_t size = 0;

    // The whole vector starts as guard bytes, then the middle n bytes are overwritten with the
    // fill.
    explicit Buffer(size_t n, uint8_t fill = 0) : bytes(n + 2 * kGuard, kGuardByte), size(n) {
        std::fill(bytes.begin() + kGuard, bytes.begin() + kGuard + n, fill);
    }
    uint8_t* data() { return bytes.data() + kGuard; }
    const uint8_t* data() const { return bytes.data() + kGuard; }
    uint8_t& operator[](size_t i) { return data()[i]; }
    bool GuardsIntact() const {
        // One pass covers both guards; the far one starts at kGuard + size.
        for (size_t i = 0; i < kGuard; ++i)
            if (bytes[i] != kGuardByte || bytes[kGuard + size + i] != kGuardByte) return false;
        return true;
    }
    void Randomize(std::mt19937& rng) {
        for (size_t i = 0; i < size; ++i) data()[i] = (uint8_t)rng();
    }
};

inline Buffer PictureOf(int format, int width, int height, uint8_t fill = 0) {
    return Buffer(ColorImageBytes(format, width, height), fill);
}

}  // namespace colorspace_test
