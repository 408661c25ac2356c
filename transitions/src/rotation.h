#pragma once
// Rotation about a pivot, sampled row by row: for pixel (c, r) with
// dx = c - cx, dy = r - cy, the source is
//   x = cx + conv(dx cos a + dy sin a),  y = cy + conv(dy cos a - dx sin a)
// where conv rounds (x + 0.5 truncated) or truncates. Each product is formed
// exactly as the per-pixel formula forms it, so a row gives the same
// coordinates as evaluating the formula pixel by pixel.
#include <vector>

namespace transitions {

class RotationSampler {
public:
    enum class Conv { Round, Trunc };

    RotationSampler(int width, int cx, int cy, double angle, Conv conv);
    // Source coordinates of row r, columns 0 ... width - 1.
    void Row(int r, int* xs, int* ys) const;
    // Source coordinates of one pixel, straight from the formula.
    void Pixel(int c, int r, int& x, int& y) const;

private:
    int width_, cx_, cy_;
    double cos_, sin_;
    Conv conv_;
    std::vector<double> dxCos_, dxSin_;
};

}  // namespace transitions
