// Frame output: raw planes, packed 4:2:2, and bitmap, TGA and PPM images with
// chroma upsampling and YCbCr to RGB conversion.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "colour_rows.h"
#include "decoder_state.h"

using namespace mpeg_status;

namespace {

// Rows are indexed by the stream's matrix_coefficients, in the order crv, cbu, cgu, cgv. The
// values are scaled by 65536, so 104597 stands for about 1.596. Output uses row 5 for MPEG-1
// streams and for values above 7.
const MpegRgbCoefficients kMatrix[8] = {
    {117504, 138453, 13954, 34903}, {117504, 138453, 13954, 34903}, {104597, 132201, 25675, 53279},
    {104597, 132201, 25675, 53279}, {104448, 132798, 24759, 53109}, {104597, 132201, 25675, 53279},
    {104597, 132201, 25675, 53279}, {117579, 136230, 16907, 35559},
};

// Taps from offset -3 to +3.
const int kProgressiveEven[7] = {3, -16, 67, 227, -32, 7, 0};
// These are the even taps mirrored, one row further down. The weights of each table add up to 256,
// so an even area keeps its value after the shift by 8.
const int kProgressiveOdd[7] = {0, 7, -32, 227, 67, -16, 3};
// The field tables do not mirror each other, because a field's chroma rows do not lie midway
// between its luma rows. They hold the same weights as top0 and top2 in UpsampleChroma.
const int kFieldEven[7] = {1, -7, 30, 248, -21, 5, 0};
const int kFieldOdd[7] = {0, 7, -35, 194, 110, -24, 4};

struct Geometry {
    int width = 0;       // output pixels per row
    int height = 0;      // output rows
    int lumaRows = 0;    // luma rows of the source
    int chromaCols = 0;  // chroma columns of the source
    int chromaRows = 0;  // chroma rows of the source that are used
    int filter = 0;      // 4:2:0 vertical filter: 0 progressive, 1 interlaced frame, 2 single field
};

// Writing byte by byte gives little-endian headers on any host and needs no alignment of p.
void PutLe16(BYTE* p, unsigned v) {
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
}

void PutLe32(BYTE* p, DWORD v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
}

// Bitmap rows are padded to a multiple of four bytes: a width of 5 gives 15 bytes of pixels and a
// stride of 16.
DWORD BitmapStride(int width) { return (3u * static_cast<DWORD>(width) + 3u) & ~3u; }

// Horizontal doubling of one row; samples beyond the ends repeat the end samples.
void HorizontalRow(const BYTE* s, BYTE* o, int cols, bool mpeg2) {
    auto x = [&](int i) { return static_cast<int>(s[i < 0 ? 0 : (i >= cols ? cols - 1 : i)]); };
    // MPEG-2 chroma sits on the even luma columns, so those are copied and only the odd ones
    // interpolated. MPEG-1 chroma lies between two luma columns, so both outputs are filtered,
    // with mirrored weights. Each set of weights adds up to 256.
    auto edge = [&](int i) {
        if (mpeg2) {
            o[2 * i] = s[i];
            o[2 * i + 1] =
                Clip8((21 * (x(i - 2) + x(i + 3)) - 52 * (x(i - 1) + x(i + 2)) + 159 * (x(i) + x(i + 1)) + 128) >> 8);
        } else {
            o[2 * i] = Clip8(
                (5 * x(i - 3) - 21 * x(i - 2) + 70 * x(i - 1) + 228 * x(i) - 37 * x(i + 1) + 11 * x(i + 2) + 128) >> 8);
            o[2 * i + 1] = Clip8(
                (11 * x(i - 2) - 37 * x(i - 1) + 228 * x(i) + 70 * x(i + 1) - 21 * x(i + 2) + 5 * x(i + 3) + 128) >> 8);
        }
    };
    // The unclamped loops read from i - 3 to i + 3, so the first and last three columns go through
    // edge. Narrow rows never reach those loops: with 5 columns first and last are both 3, and
    // with 2 columns both are 2.
    const int first = std::min(3, cols), last = std::max(first, cols - 3);
    for (int i = 0; i < first; ++i) edge(i);
    // These loops repeat the formulas of edge without the clamped access. The two must stay the
    // same, or a seam appears three columns from each side.
    if (mpeg2) {
        for (int i = first; i < last; ++i) {
            o[2 * i] = s[i];
            o[2 * i + 1] =
                Clip8((21 * (s[i - 2] + s[i + 3]) - 52 * (s[i - 1] + s[i + 2]) + 159 * (s[i] + s[i + 1]) + 128) >> 8);
        }
    } else {
        for (int i = first; i < last; ++i) {
            o[2 * i] = Clip8(
                (5 * s[i - 3] - 21 * s[i - 2] + 70 * s[i - 1] + 228 * s[i] - 37 * s[i + 1] + 11 * s[i + 2] + 128) >> 8);
            o[2 * i + 1] = Clip8(
                (11 * s[i - 2] - 37 * s[i - 1] + 228 * s[i] + 70 * s[i + 1] - 21 * s[i + 2] + 5 * s[i + 3] + 128) >> 8);
        }
    }
    for (int i = last; i < cols; ++i) edge(i);
}

}  // namespace

// The geometry shared by GetFrameSize and Output.
static Geometry ComputeGeometry(int h, int v, int chroma, BOOL fieldOnly, BOOL progressiveFrame, int type) {
    Geometry g;
    // A 720x576 picture in 4:2:0 has 360 chroma columns and 288 chroma rows; a single field of it
    // has 288 luma and 144 chroma rows.
    g.lumaRows = fieldOnly ? v / 2 : v;
    g.chromaCols = chroma == 3 ? h : h / 2;
    g.chromaRows = chroma == 1 ? g.lumaRows / 2 : g.lumaRows;
    if (chroma == 1) {
        g.filter = progressiveFrame ? 0 : (fieldOnly ? 2 : 1);
        // The interlaced filter works on pairs of one top and one bottom row, so an odd last row
        // is left out. With 1082 luma rows, 540 of the 541 chroma rows are used and images become
        // 1080 rows high, while the plain Cb and Cr planes keep 541.
        if (g.filter == 1) g.chromaRows &= ~1;
    }
    switch (type) {
        case kOutputY:
            g.width = h;
            g.height = g.lumaRows;
            break;
        case kOutputCb:
        case kOutputCr:
            g.width = g.chromaCols;
            g.height = chroma == 1 ? g.lumaRows / 2 : g.lumaRows;
            break;
        case kOutputBitmap:
        case kOutputTga:
        case kOutputPpm:
        case kOutputUyvy:
            if (chroma == 3) {
                // Two UYVY pixels share one Cb and one Cr, so the width must be even. RGB from
                // 4:4:4 has a chroma sample for each pixel and can keep an odd width.
                g.width = type == kOutputUyvy ? (h & ~1) : h;
            } else {
                g.width = 2 * (h / 2);
            }
            g.height = chroma == 1 ? 2 * g.chromaRows : g.lumaRows;
            break;
        default:
            break;
    }
    return g;
}

static DWORD OutputBytes(int type, const Geometry& g, char* ppmHeader) {
    // The size includes the image header, and 0 marks an unknown type, which GetFrameSize and
    // Output both treat as a refusal.
    const DWORD pixels = static_cast<DWORD>(g.width) * static_cast<DWORD>(g.height);
    switch (type) {
        case kOutputY:
        case kOutputCb:
        case kOutputCr:
            return pixels;
        case kOutputBitmap:
            return 54 + BitmapStride(g.width) * static_cast<DWORD>(g.height);
        case kOutputTga:
            return 3 * pixels + 18;
        case kOutputUyvy:
            return 2 * pixels;
        case kOutputPpm: {
            char header[64];
            // The header's length depends on the digits of the size, so it is formatted to be
            // counted. For 720x576 it is 15 bytes, and the image takes 1244160 + 15 = 1244175.
            int n = std::snprintf(header, sizeof header, "P6\n%d %d\n255\n", g.width, g.height);
            if (ppmHeader) std::memcpy(ppmHeader, header, static_cast<size_t>(n) + 1);
            return 3 * pixels + static_cast<DWORD>(n);
        }
        default:
            return 0;
    }
}

DWORD MpegPictureDecoder::GetFrameSize(int type, WORD* width, WORD* height, BOOL fieldRule) const {
    if (streams_[0] == nullptr || frameMemory_ == nullptr) return 0;
    const MpegStreamHeaders& h = streams_[0]->headers;
    if (setupChroma_ < 1 || setupChroma_ > 3) return 0;
    // Rows are halved only if the caller asks for it and the current picture is a field. The
    // values 1 to 3 of setupChroma_ are 4:2:0, 4:2:2 and 4:4:4.
    BOOL fieldOnly = fieldRule && currentIsField_;
    Geometry g = ComputeGeometry(setupHorizontal_, setupVertical_, setupChroma_, fieldOnly, h.progressive_frame, type);
    DWORD bytes = OutputBytes(type, g, nullptr);
    if (bytes == 0) return 0;
    if (width) *width = static_cast<WORD>(g.width);
    if (height) *height = static_cast<WORD>(g.height);
    return bytes;
}

DWORD MpegPictureDecoder::GetFrame(BYTE* out, WORD* width, WORD* height, int type, DWORD bufferSize) {
    if (streams_[0] == nullptr || frameMemory_ == nullptr) {
        status = kBadState;
        return 0;
    }
    // A B picture is taken from auxiliaryFrame and other types from backwardFrame, as a whole
    // frame even if the current picture is a field.
    const MpegPlanes& src = streams_[0]->headers.picture_coding_type == kPictureB ? auxiliaryFrame : backwardFrame;
    return Output(out, width, height, type, src, FALSE, bufferSize);
}

DWORD MpegPictureDecoder::GetFieldFrame(BYTE* out, WORD* width, WORD* height, int type, DWORD bufferSize) {
    if (streams_[0] == nullptr || frameMemory_ == nullptr) {
        status = kBadState;
        return 0;
    }
    return Output(out, width, height, type, currentFrame, currentIsField_, bufferSize);
}

// Brings the source chroma to the resolution the output needs: vertical
// upsampling for 4:2:0, then (when `horizontal`) horizontal upsampling.
BOOL MpegPictureDecoder::UpsampleChroma(const MpegPlanes& src, int rowStep, int rows, BOOL fieldOnly, BOOL horizontal,
                                        const BYTE** cb, const BYTE** cr, int* chromaStride, int* chromaRows) {
    const int chroma = setupChroma_;
    const MpegStreamHeaders& h = streams_[0]->headers;
    Geometry g =
        ComputeGeometry(setupHorizontal_, setupVertical_, chroma, fieldOnly, h.progressive_frame, kOutputBitmap);
    (void)rows;
    const int cols = g.chromaCols;
    // For a single field rowStep is 2, and the doubled stride steps over the rows of the other
    // field.
    const int srcStride = chromaWidth * rowStep;
    // Each scratch buffer must hold the largest result, a plane of 2 * cols by g.height samples
    // after both steps.
    const DWORD need = std::max<DWORD>(static_cast<DWORD>(setupHorizontal_) * setupVertical_,
                                       static_cast<DWORD>(2 * cols + 2) * static_cast<DWORD>(g.height + 2));
    for (int i = 0; i < 3; ++i) {
        if (!EnsureScratch(i, need)) return FALSE;
    }
    const BYTE* planeCb = src.plane[1];
    const BYTE* planeCr = src.plane[2];
    int stride = srcStride;
    int outRows = g.lumaRows;
    if (chroma == 1) {
        const int r = g.chromaRows;
        outRows = 2 * r;
        BYTE* dstPlanes[2] = {scratch_[1], scratch_[2]};
        const BYTE* srcPlanes[2] = {planeCb, planeCr};
        for (int p = 0; p < 2; ++p) {
            const BYTE* s = srcPlanes[p];
            BYTE* d = dstPlanes[p];
            auto at = [&](int row) { return s + static_cast<ptrdiff_t>(row) * srcStride; };
            for (int i = 0; i < r; ++i) {
                if (g.filter == 1) {
                    // Rows i (top) and i + 1 (bottom) make output rows 2i ... 2i + 3; each
                    // field is filtered on its own rows.
                    if (i & 1) continue;
                    // Each bottom row filter is a top row filter mirrored: bot1 reverses top2 and
                    // bot3 reverses top0. All offsets of the top filters are even and those of the
                    // bottom ones odd, so with i even each filter stays in its own field.
                    static const int top0[6] = {1, -7, 30, 248, -21, 5};    // offsets -6..+4 step 2
                    static const int top2[6] = {7, -35, 194, 110, -24, 4};  // offsets -4..+6 step 2
                    static const int bot1[6] = {4, -24, 110, 194, -35, 7};  // offsets -5..+5 step 2
                    static const int bot3[6] = {5, -21, 248, 30, -7, 1};    // offsets -3..+7 step 2
                    // Beyond the picture the nearest row of the same field is repeated, as a plain
                    // clamp could mix the fields. With r = 288 a row past the end becomes 286 for
                    // the top field and 287 for the bottom one.
                    auto fieldRow = [&](int row, int parity) {
                        if (row < 0) row = parity;
                        if (row >= r) row = (r - 1) - (((r - 1) - parity) & 1);
                        return at(row);
                    };
                    const struct {
                        const int* taps;
                        int first;
                        int parity;
                        int outRow;
                    } kinds[4] = {{top0, -6, 0, 0}, {bot1, -5, 1, 1}, {top2, -4, 0, 2}, {bot3, -3, 1, 3}};
                    for (const auto& k : kinds) {
                        const BYTE* taps[6];
                        // For i = 2 the first filter asks for rows -4, -2, 0, 2, 4 and 6; the
                        // negative ones become 0, the weight 248 falls on row 2, and the result is
                        // output row 4.
                        for (int t = 0; t < 6; ++t) taps[t] = fieldRow(i + k.first + 2 * t, k.parity);
                        MpegFilterRow(taps, k.taps, d + static_cast<ptrdiff_t>(2 * i + k.outRow) * cols, cols);
                    }
                    continue;
                }
                const int* even = g.filter == 0 ? kProgressiveEven : kFieldEven;
                const int* odd = g.filter == 0 ? kProgressiveOdd : kFieldOdd;
                const BYTE* rows[7];
                // Rows outside the picture repeat the end rows, so i = 0 gives 0, 0, 0, 0, 1, 2,
                // 3. The even filter uses the first six and the odd one the last six, which leaves
                // out the zero in each table.
                for (int t = 0; t < 7; ++t) rows[t] = at(std::clamp(i + t - 3, 0, r - 1));
                BYTE* o0 = d + static_cast<ptrdiff_t>(2 * i) * cols;
                MpegFilterRow(rows, even, o0, cols);                // rows -3..+2
                MpegFilterRow(rows + 1, odd + 1, o0 + cols, cols);  // rows -2..+3
            }
        }
        planeCb = scratch_[1];
        planeCr = scratch_[2];
        stride = cols;
    }
    if (horizontal && chroma != 3) {
        const BOOL mpeg2 = streams_[0]->mpeg2;
        const BYTE* srcPlanes[2] = {planeCb, planeCr};
        // The order of planes matters, since after vertical filtering the sources are scratch_[1]
        // and scratch_[2]. Cb moves from 1 to 0 first, and only then may Cr overwrite 1. Doing Cr
        // first would destroy Cb.
        BYTE* dstPlanes[2] = {scratch_[0], scratch_[1]};
        const int outCols = 2 * cols;
        for (int p = 0; p < 2; ++p) {
            for (int y = 0; y < outRows; ++y) {
                HorizontalRow(srcPlanes[p] + static_cast<ptrdiff_t>(y) * stride,
                              dstPlanes[p] + static_cast<ptrdiff_t>(y) * outCols, cols, mpeg2);
            }
        }
        planeCb = scratch_[0];
        planeCr = scratch_[1];
        stride = outCols;
    }
    *cb = planeCb;
    *cr = planeCr;
    *chromaStride = stride;
    *chromaRows = outRows;
    return TRUE;
}

DWORD MpegPictureDecoder::Output(BYTE* out, WORD* width, WORD* height, int type, const MpegPlanes& src, BOOL fieldOnly,
                                 DWORD bufferSize) {
    if (setupChroma_ < 1 || setupChroma_ > 3) {
        status = kUnsupported;
        return 0;
    }
    // All checks and the chroma upsampling come before the first write to out, so a return of 0
    // leaves the caller's buffer untouched.
    const MpegStreamHeaders& h = streams_[0]->headers;
    Geometry g = ComputeGeometry(setupHorizontal_, setupVertical_, setupChroma_, fieldOnly, h.progressive_frame, type);
    char ppmHeader[64] = {};
    DWORD bytes = OutputBytes(type, g, ppmHeader);
    if (bytes == 0 || out == nullptr || bytes > bufferSize) {
        status = kBadState;
        return 0;
    }
    const int rowStep = fieldOnly ? 2 : 1;
    const int lumaStride = codedWidth * rowStep;
    const int chromaStride = chromaWidth * rowStep;

    if (type == kOutputY || type == kOutputCb || type == kOutputCr) {
        // The plane types double as plane indices, so their values must stay 0, 1 and 2 in this
        // order.
        const BYTE* plane = src.plane[type];
        const int stride = type == kOutputY ? lumaStride : chromaStride;
        for (int y = 0; y < g.height; ++y)
            std::memcpy(out + static_cast<size_t>(y) * g.width, plane + static_cast<size_t>(y) * stride, g.width);
        *width = static_cast<WORD>(g.width);
        *height = static_cast<WORD>(g.height);
        return bytes;
    }

    const BOOL rgb = type != kOutputUyvy;
    const BYTE* cb = nullptr;
    const BYTE* cr = nullptr;
    int cStride = 0, cRows = 0;
    // These formats already have the chroma the output needs and are read straight from the
    // picture. UYVY wants half the columns and all rows, so 4:2:0 needs only the vertical step for
    // it, while RGB needs full resolution both ways.
    if (setupChroma_ == 3 || (setupChroma_ == 2 && !rgb)) {
        cb = src.plane[1];
        cr = src.plane[2];
        cStride = chromaStride;
        cRows = g.lumaRows;
    } else if (!UpsampleChroma(src, rowStep, g.lumaRows, fieldOnly, rgb, &cb, &cr, &cStride, &cRows)) {
        return 0;
    }
    const BYTE* luma = src.plane[0];

    if (type == kOutputUyvy) {
        // From 4:4:4 each second chroma sample is taken: pixel pair 3 uses sample 6, in line with
        // its first luma sample.
        const int chromaStep = setupChroma_ == 3 ? 2 : 1;
        for (int y = 0; y < g.height; ++y) {
            const BYTE* yr = luma + static_cast<size_t>(y) * lumaStride;
            const BYTE* ur = cb + static_cast<size_t>(y) * cStride;
            const BYTE* vr = cr + static_cast<size_t>(y) * cStride;
            BYTE* o = out + static_cast<size_t>(y) * 2 * g.width;
            for (int x = 0; x < g.width / 2; ++x) {
                o[4 * x] = ur[x * chromaStep];
                o[4 * x + 1] = yr[2 * x];
                o[4 * x + 2] = vr[x * chromaStep];
                o[4 * x + 3] = yr[2 * x + 1];
            }
        }
        *width = static_cast<WORD>(g.width);
        *height = static_cast<WORD>(g.height);
        return bytes;
    }

    int m = h.matrix_coefficients;
    if (!streams_[0]->mpeg2 || m > 7) m = 5;
    const MpegRgbCoefficients& k = kMatrix[m];
    BYTE* pixels = out;
    long rowBytes = 3L * g.width;
    BOOL bottomUp = FALSE;
    bool bgr = true;
    if (type == kOutputBitmap) {
        // Clearing the header first leaves the fields not set below at zero, among them the one
        // for no compression.
        std::memset(out, 0, 54);
        out[0] = 'B';
        out[1] = 'M';
        PutLe32(out + 2, bytes);
        PutLe32(out + 10, 54);
        PutLe32(out + 14, 40);
        PutLe32(out + 18, static_cast<DWORD>(g.width));
        // A positive height tells bitmap readers that the bottom row comes first, which bottomUp
        // carries out below.
        PutLe32(out + 22, static_cast<DWORD>(g.height));
        PutLe16(out + 26, 1);
        PutLe16(out + 28, 24);
        PutLe32(out + 34, bytes - 54);
        PutLe32(out + 38, 200);
        PutLe32(out + 42, 200);
        pixels = out + 54;
        rowBytes = static_cast<long>(BitmapStride(g.width));
        bottomUp = TRUE;
    } else if (type == kOutputTga) {
        std::memset(out, 0, 18);
        // Type 2 is uncompressed true colour, and 0x20 in the last header byte puts the origin at
        // the top left, so rows can be written from the top down.
        out[2] = 2;
        PutLe16(out + 12, static_cast<unsigned>(g.width));
        PutLe16(out + 14, static_cast<unsigned>(g.height));
        out[16] = 24;
        out[17] = 0x20;
        pixels = out + 18;
    } else {
        // The terminating zero is not copied; OutputBytes counted the header without it, too.
        size_t n = std::strlen(ppmHeader);
        std::memcpy(out, ppmHeader, n);
        pixels = out + n;
        bgr = false;
    }
    for (int y = 0; y < g.height; ++y) {
        const BYTE* yr = luma + static_cast<size_t>(y) * lumaStride;
        const BYTE* ur = cb + static_cast<size_t>(y) * cStride;
        const BYTE* vr = cr + static_cast<size_t>(y) * cStride;
        // In a bitmap of 480 rows, picture row 0 is written as row 479.
        BYTE* o = pixels + static_cast<size_t>(bottomUp ? g.height - 1 - y : y) * rowBytes;
        MpegRgbRow(yr, ur, vr, g.width, k, bgr, o);
        // Only bitmap rows have padding; it is set to zero so that no old buffer contents end up
        // in the image.
        for (long pad = 3L * g.width; pad < rowBytes; ++pad) o[pad] = 0;
    }
    *width = static_cast<WORD>(g.width);
    *height = static_cast<WORD>(g.height);
    return bytes;
}

int MpegPictureDecoder::CopyPlanes(MpegPlanes* dst, WORD widths[3], WORD heights[3], const MpegPlanes* src,
                                   BOOL wholeFrame) {
    if (setupChroma_ < 1 || setupChroma_ > 3 || dst == nullptr || src == nullptr) {
        status = kUnsupported;
        return 0;
    }
    BOOL fieldOnly = !wholeFrame && currentIsField_;
    for (int p = 0; p < 3; ++p) {
        WORD w = 0, h = 0;
        BYTE* saved = nullptr;
        (void)saved;
        // The plane index serves as output type. TRUE for the progressive flag changes only the
        // filter and the count of usable chroma rows, neither of which matters for a plane's size.
        Geometry g = ComputeGeometry(setupHorizontal_, setupVertical_, setupChroma_, fieldOnly, TRUE, p);
        const int stride = (p == 0 ? codedWidth : chromaWidth) * (fieldOnly ? 2 : 1);
        // The destination rows are packed at the output width, without the padding of the coded
        // size.
        for (int y = 0; y < g.height; ++y)
            std::memcpy(dst->plane[p] + static_cast<size_t>(y) * g.width,
                        src->plane[p] + static_cast<size_t>(y) * stride, g.width);
        w = static_cast<WORD>(g.width);
        h = static_cast<WORD>(g.height);
        widths[p] = w;
        heights[p] = h;
    }
    return kOk;
}

int MpegPictureDecoder::GetRgbPlanes(MpegPlanes* dst, WORD* width, WORD* height, const MpegPlanes* src,
                                     BOOL wholeFrame) {
    if (setupChroma_ < 1 || setupChroma_ > 3 || dst == nullptr || src == nullptr) {
        status = kUnsupported;
        return 0;
    }
    BOOL fieldOnly = !wholeFrame && currentIsField_;
    WORD w = 0, h = 0;
    // The planes are made from a temporary PPM image, whose pixels are red first and whose rows
    // have no padding, so it can be split in one run.
    DWORD bytes = GetFrameSize(kOutputPpm, &w, &h, fieldOnly);
    if (bytes == 0) {
        status = kUnsupported;
        return 0;
    }
    BYTE* image = static_cast<BYTE*>(std::malloc(bytes));
    if (image == nullptr) {
        status = kNoMemory;
        return 0;
    }
    DWORD written = Output(image, &w, &h, kOutputPpm, *src, fieldOnly, bytes);
    if (written == 0) {
        std::free(image);
        return 0;
    }
    // What exceeds three bytes per pixel is the header, so this finds the first pixel without
    // parsing it: 1244175 - 1244160 = 15 for 720x576.
    const BYTE* pixels = image + (written - 3u * w * h);
    for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) {
        dst->plane[0][i] = pixels[3 * i];
        dst->plane[1][i] = pixels[3 * i + 1];
        dst->plane[2][i] = pixels[3 * i + 2];
    }
    std::free(image);
    *width = w;
    *height = h;
    return kOk;
}
