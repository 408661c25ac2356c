// The two inverse DCTs and the MPEG-2 saturation with mismatch control.
#include <cmath>

#include "decoder_state.h"

namespace {

constexpr int W1 = 2841;  // 2048 * sqrt(2) * cos(k * pi / 16)
constexpr int W2 = 2676;
constexpr int W3 = 2408;
constexpr int W5 = 1609;
constexpr int W6 = 1108;
constexpr int W7 = 565;

// 32-bit intermediates hold for blocks whose values stay moderate; extreme
// coefficient patterns take 64 bits so that nothing overflows.
// One row into 32-bit results (they exceed 16 bits for extreme blocks).
template <typename Acc>
inline void Row(const int16_t* s, int32_t* d) {
    if (!(s[1] | s[2] | s[3] | s[4] | s[5] | s[6] | s[7])) {
        int32_t v = s[0] * 8;
        for (int i = 0; i < 8; ++i) d[i] = v;
        return;
    }
    Acc a0 = (Acc{s[0]} << 11) + 128, a4 = Acc{s[4]} << 11;
    Acc p1 = Acc{W1} * s[1] + Acc{W7} * s[7];
    Acc p7 = Acc{W7} * s[1] - Acc{W1} * s[7];
    Acc q5 = Acc{W5} * s[5] + Acc{W3} * s[3];
    Acc q3 = Acc{W3} * s[5] - Acc{W5} * s[3];
    Acc f2 = Acc{W2} * s[2] + Acc{W6} * s[6];
    Acc f6 = Acc{W6} * s[2] - Acc{W2} * s[6];
    Acc e0 = a0 + a4, e4 = a0 - a4;
    Acc o1 = p1 + q5, o4 = p1 - q5, o6 = p7 + q3, o5 = p7 - q3;
    Acc g7 = e0 + f2, g8 = e0 - f2, g3 = e4 + f6, g0 = e4 - f6;
    Acc h2 = (181 * (o4 + o5) + 128) >> 8;
    Acc h4 = (181 * (o4 - o5) + 128) >> 8;
    d[0] = static_cast<int32_t>((g7 + o1) >> 8);
    d[1] = static_cast<int32_t>((g3 + h2) >> 8);
    d[2] = static_cast<int32_t>((g0 + h4) >> 8);
    d[3] = static_cast<int32_t>((g8 + o6) >> 8);
    d[4] = static_cast<int32_t>((g8 - o6) >> 8);
    d[5] = static_cast<int32_t>((g0 - h4) >> 8);
    d[6] = static_cast<int32_t>((g3 - h2) >> 8);
    d[7] = static_cast<int32_t>((g7 - o1) >> 8);
}

template <typename Acc>
inline int16_t Clip256(Acc v) { return static_cast<int16_t>(v < -256 ? -256 : (v > 255 ? 255 : v)); }

template <typename Acc>
inline void Column(const int32_t* c, int16_t* out) {
    if (!(c[8] | c[16] | c[24] | c[32] | c[40] | c[48] | c[56])) {
        int16_t v = Clip256((Acc{c[0]} + 32) >> 6);
        for (int i = 0; i < 8; ++i) out[8 * i] = v;
        return;
    }
    Acc a0 = (Acc{c[0]} << 8) + 8192, a4 = Acc{c[32]} << 8;
    Acc p1 = (Acc{W1} * c[8] + Acc{W7} * c[56] + 4) >> 3;
    Acc p7 = (Acc{W7} * c[8] - Acc{W1} * c[56] + 4) >> 3;
    Acc q5 = (Acc{W5} * c[40] + Acc{W3} * c[24] + 4) >> 3;
    Acc q3 = (Acc{W3} * c[40] - Acc{W5} * c[24] + 4) >> 3;
    Acc f2 = (Acc{W2} * c[16] + Acc{W6} * c[48] + 4) >> 3;
    Acc f6 = (Acc{W6} * c[16] - Acc{W2} * c[48] + 4) >> 3;
    Acc e0 = a0 + a4, e4 = a0 - a4;
    Acc o1 = p1 + q5, o4 = p1 - q5, o6 = p7 + q3, o5 = p7 - q3;
    Acc g7 = e0 + f2, g8 = e0 - f2, g3 = e4 + f6, g0 = e4 - f6;
    Acc h2 = (181 * (o4 + o5) + 128) >> 8;
    Acc h4 = (181 * (o4 - o5) + 128) >> 8;
    out[0] = Clip256((g7 + o1) >> 14);
    out[8] = Clip256((g3 + h2) >> 14);
    out[16] = Clip256((g0 + h4) >> 14);
    out[24] = Clip256((g8 + o6) >> 14);
    out[32] = Clip256((g8 - o6) >> 14);
    out[40] = Clip256((g0 - h4) >> 14);
    out[48] = Clip256((g3 - h2) >> 14);
    out[56] = Clip256((g7 - o1) >> 14);
}

// The same arithmetic on eight rows (or columns) at once, one per lane. It is
// the scalar transform to the bit, shortcuts included (they give the values
// of the full computation).
typedef int32_t Lanes __attribute__((vector_size(32)));

inline void RowPassLanes(Lanes x[8]) {
    Lanes a0 = (x[0] << 11) + 128, a4 = x[4] << 11;
    Lanes p1 = W1 * x[1] + W7 * x[7];
    Lanes p7 = W7 * x[1] - W1 * x[7];
    Lanes q5 = W5 * x[5] + W3 * x[3];
    Lanes q3 = W3 * x[5] - W5 * x[3];
    Lanes f2 = W2 * x[2] + W6 * x[6];
    Lanes f6 = W6 * x[2] - W2 * x[6];
    Lanes e0 = a0 + a4, e4 = a0 - a4;
    Lanes o1 = p1 + q5, o4 = p1 - q5, o6 = p7 + q3, o5 = p7 - q3;
    Lanes g7 = e0 + f2, g8 = e0 - f2, g3 = e4 + f6, g0 = e4 - f6;
    Lanes h2 = (181 * (o4 + o5) + 128) >> 8;
    Lanes h4 = (181 * (o4 - o5) + 128) >> 8;
    x[0] = (g7 + o1) >> 8;
    x[1] = (g3 + h2) >> 8;
    x[2] = (g0 + h4) >> 8;
    x[3] = (g8 + o6) >> 8;
    x[4] = (g8 - o6) >> 8;
    x[5] = (g0 - h4) >> 8;
    x[6] = (g3 - h2) >> 8;
    x[7] = (g7 - o1) >> 8;
}

inline void Clamp256(Lanes& v) {
    const Lanes lo = {-256, -256, -256, -256, -256, -256, -256, -256};
    const Lanes hi = {255, 255, 255, 255, 255, 255, 255, 255};
    v = v < lo ? lo : v;
    v = v > hi ? hi : v;
}

inline void ColumnPassLanes(Lanes x[8]) {
    Lanes a0 = (x[0] << 8) + 8192, a4 = x[4] << 8;
    Lanes p1 = (W1 * x[1] + W7 * x[7] + 4) >> 3;
    Lanes p7 = (W7 * x[1] - W1 * x[7] + 4) >> 3;
    Lanes q5 = (W5 * x[5] + W3 * x[3] + 4) >> 3;
    Lanes q3 = (W3 * x[5] - W5 * x[3] + 4) >> 3;
    Lanes f2 = (W2 * x[2] + W6 * x[6] + 4) >> 3;
    Lanes f6 = (W6 * x[2] - W2 * x[6] + 4) >> 3;
    Lanes e0 = a0 + a4, e4 = a0 - a4;
    Lanes o1 = p1 + q5, o4 = p1 - q5, o6 = p7 + q3, o5 = p7 - q3;
    Lanes g7 = e0 + f2, g8 = e0 - f2, g3 = e4 + f6, g0 = e4 - f6;
    Lanes h2 = (181 * (o4 + o5) + 128) >> 8;
    Lanes h4 = (181 * (o4 - o5) + 128) >> 8;
    x[0] = (g7 + o1) >> 14;
    Clamp256(x[0]);
    x[1] = (g3 + h2) >> 14;
    Clamp256(x[1]);
    x[2] = (g0 + h4) >> 14;
    Clamp256(x[2]);
    x[3] = (g8 + o6) >> 14;
    Clamp256(x[3]);
    x[4] = (g8 - o6) >> 14;
    Clamp256(x[4]);
    x[5] = (g0 - h4) >> 14;
    Clamp256(x[5]);
    x[6] = (g3 - h2) >> 14;
    Clamp256(x[6]);
    x[7] = (g7 - o1) >> 14;
    Clamp256(x[7]);
}

}  // namespace

namespace {

// -1024..1023 for every coefficient keeps the row pass inside 32 bits;
// -8192..8191 for every row result keeps the column pass there.
bool Within(const int16_t* v, int limitBits) {
    int outside = 0;
    for (int i = 0; i < 64; ++i) outside |= (v[i] + (1 << (limitBits - 1))) >> limitBits;
    return outside == 0;
}

bool Within(const int32_t* v, int limitBits) {
    int outside = 0;
    for (int i = 0; i < 64; ++i) outside |= (v[i] + (1 << (limitBits - 1))) >> limitBits;
    return outside == 0;
}

void RowsScalar(const int16_t* block, int32_t* rows) {
    if (Within(block, 11)) {
        for (int r = 0; r < 8; ++r) Row<int32_t>(block + 8 * r, rows + 8 * r);
    } else {
        for (int r = 0; r < 8; ++r) Row<long long>(block + 8 * r, rows + 8 * r);
    }
}

void ColumnsScalar(const int32_t* rows, int16_t* block) {
    if (Within(rows, 14)) {
        for (int c = 0; c < 8; ++c) Column<int32_t>(rows + c, block + c);
    } else {
        for (int c = 0; c < 8; ++c) Column<long long>(rows + c, block + c);
    }
}

}  // namespace

void MpegPictureDecoder::IdctIntegerScalar(int16_t* block) {
    int32_t rows[64];
    RowsScalar(block, rows);
    ColumnsScalar(rows, block);
}

// Built for AVX2 and for the baseline; the loader picks one at start.
__attribute__((target_clones("avx2", "default"))) void MpegPictureDecoder::IdctIntegerLanes(int16_t* block) {
    int32_t rows[64];
    if (Within(block, 11)) {
        Lanes x[8];
        for (int k = 0; k < 8; ++k) {
            for (int r = 0; r < 8; ++r) x[k][r] = block[8 * r + k];  // lane r: row r
        }
        RowPassLanes(x);  // x[j][r]: row r, column j
        for (int r = 0; r < 8; ++r) {
            for (int j = 0; j < 8; ++j) rows[8 * r + j] = x[j][r];
        }
    } else {
        RowsScalar(block, rows);
    }
    if (Within(rows, 14)) {
        Lanes y[8];
        for (int k = 0; k < 8; ++k) {
            for (int c = 0; c < 8; ++c) y[k][c] = rows[8 * k + c];  // lane c: column c
        }
        ColumnPassLanes(y);  // y[k][c]: row k, column c
        for (int k = 0; k < 8; ++k) {
            for (int c = 0; c < 8; ++c) block[8 * k + c] = static_cast<int16_t>(y[k][c]);
        }
    } else {
        ColumnsScalar(rows, block);
    }
}

void MpegPictureDecoder::IdctInteger(int16_t* block) { IdctIntegerLanes(block); }

namespace {

// The column pass gives (2048 * DC + 8192 + term) >> 14, where term comes from
// block[63] = 1 alone (0 without it). With DC = 8q + r that is q plus a step of
// -1, 0 or 1 that depends only on r and the term: tabled here by r and output.
struct DcOnlySteps {
    int16_t step[8][64];
};

DcOnlySteps MakeDcOnlySteps() {
    int16_t row[8] = {0, 0, 0, 0, 0, 0, 0, 1};
    int32_t r7[8];
    Row<int32_t>(row, r7);  // row 7 of the row pass
    int32_t term[64];
    for (int c = 0; c < 8; ++c) {
        const int32_t v = r7[c];
        const int32_t p1 = (W7 * v + 4) >> 3;
        const int32_t p7 = (-W1 * v + 4) >> 3;
        const int32_t h2 = (181 * (p1 + p7) + 128) >> 8;
        const int32_t h4 = (181 * (p1 - p7) + 128) >> 8;
        const int32_t terms[8] = {p1, h2, h4, p7, -p7, -h4, -h2, -p1};
        for (int k = 0; k < 8; ++k) term[8 * k + c] = terms[k];
    }
    DcOnlySteps t{};
    for (int r = 0; r < 8; ++r) {
        for (int i = 0; i < 64; ++i) t.step[r][i] = static_cast<int16_t>((r * 2048 + 8192 + term[i]) >> 14);
    }
    return t;
}

}  // namespace

void MpegIdctDcOnly(int16_t* block) {
    const int dc = block[0];
    const int16_t q = static_cast<int16_t>(dc >> 3);
    if (block[63] == 0) {
        // Every row and column takes its shortcut: one value everywhere.
        const int16_t v = Clip256<int32_t>((dc * 8 + 32) >> 6);
        for (int i = 0; i < 64; ++i) block[i] = v;
        return;
    }
    static const DcOnlySteps steps = MakeDcOnlySteps();
    const int16_t* step = steps.step[dc & 7];
    for (int i = 0; i < 64; ++i) {
        const int16_t v = static_cast<int16_t>(q + step[i]);
        block[i] = v < -256 ? -256 : (v > 255 ? 255 : v);
    }
}

void MpegPictureDecoder::IdctReference(int16_t* block) const {
    double tmp[64];
    for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < 8; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 8; ++k) sum += cosine_[k][j] * block[8 * i + k];
            tmp[8 * i + j] = sum;
        }
    }
    for (int j = 0; j < 8; ++j) {
        for (int i = 0; i < 8; ++i) {
            double sum = 0.0;
            for (int k = 0; k < 8; ++k) sum += cosine_[k][i] * tmp[8 * k + j];
            double v = std::floor(sum + 0.5);
            block[8 * i + j] = static_cast<int16_t>(v < -256.0 ? -256 : (v > 255.0 ? 255 : v));
        }
    }
}

void MpegPictureDecoder::SaturateBlock(int16_t* block) {
    int sum = 0;
    for (int i = 0; i < 64; ++i) {
        int v = block[i];
        v = v < -2048 ? -2048 : (v > 2047 ? 2047 : v);
        block[i] = static_cast<int16_t>(v);
        sum += v;
    }
    if (!(sum & 1)) block[63] = static_cast<int16_t>(block[63] ^ 1);
}
