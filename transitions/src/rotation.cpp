// Rotation about a pivot, sampled row by row.
#include "rotation.h"

#include <cmath>
#include <cstdint>

#include "numeric.h"

namespace transitions {

// Each destination pixel is mapped back to the source position it shows after a turn about (cx,
// cy). The constructor tabulates the column products once, and Row then needs only two products
// and a pair of additions per pixel. Pixel works without the tables, so it also accepts columns
// outside the width. Positions are not clipped to a picture, so the caller must check them before
// reading.
RotationSampler::RotationSampler(int width, int cx, int cy, double angle, Conv conv)
    : width_(width), cx_(cx), cy_(cy), cos_(std::cos(angle)), sin_(std::sin(angle)), conv_(conv) {
    if (width_ < 0) width_ = 0;
    dxCos_.resize(width_);
    dxSin_.resize(width_);
    for (int c = 0; c < width_; ++c) {
        double dx = static_cast<double>(static_cast<int64_t>(c) - cx_);
        dxCos_[c] = dx * cos_;
        dxSin_[c] = dx * sin_;
    }
}

// xs and ys must each have room for width_ values.
void RotationSampler::Row(int r, int* xs, int* ys) const {
    double dy = static_cast<double>(static_cast<int64_t>(r) - cy_);
    double dySin = dy * sin_;
    double dyCos = dy * cos_;
    for (int c = 0; c < width_; ++c) {
        double u = dxCos_[c] + dySin;
        double v = dyCos - dxSin_[c];
        // The conversion applies to the offset from the pivot, before the pivot is added: 2.6
        // becomes 3 with Round and 2 with Trunc.
        int iu = conv_ == Conv::Round ? RoundSat(u) : TruncSat(u);
        int iv = conv_ == Conv::Round ? RoundSat(v) : TruncSat(v);
        xs[c] = static_cast<int>(static_cast<int64_t>(cx_) + iu);
        ys[c] = static_cast<int>(static_cast<int64_t>(cy_) + iv);
    }
}

void RotationSampler::Pixel(int c, int r, int& x, int& y) const {
    double dx = static_cast<double>(static_cast<int64_t>(c) - cx_);
    double dy = static_cast<double>(static_cast<int64_t>(r) - cy_);
    double u = dx * cos_ + dy * sin_;
    double v = dy * cos_ - dx * sin_;
    x = static_cast<int>(static_cast<int64_t>(cx_) + (conv_ == Conv::Round ? RoundSat(u) : TruncSat(u)));
    y = static_cast<int>(static_cast<int64_t>(cy_) + (conv_ == Conv::Round ? RoundSat(v) : TruncSat(v)));
}

}  // namespace transitions
