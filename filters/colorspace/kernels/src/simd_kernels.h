#pragma once
// Vector forms of the YUV-to-RGB and RGB-to-YUV converters, written once over an operations
// struct (Sse2Ops, Avx2Ops) and compiled once per instruction set. Each row
// runs whole vectors and leaves its tail to the reference routine.
#include "kernel_args.h"
#include "scalar_span.h"

namespace {

// RGB555 words to blue, green and red: each five-bit field shifted up by three,
// as the reference expands it.
template <class O>
void Expand555(typename O::V w, typename O::V& b, typename O::V& g, typename O::V& r) {
    const typename O::V top5 = O::Set16(0xF8);
    b = O::And(O::template Sll<3>(w), top5);
    g = O::And(O::template Srl<2>(w), top5);
    r = O::And(O::template Srl<7>(w), top5);
}

template <class O>
struct YuvToRgb {
    using V = typename O::V;

    // Packed input: each rounded table term is found from the byte x as
    // (mulhi_u(x << 8, k) + c) >> q, constants that give round(c × (x − offset))
    // for every byte value. Red needs a shift of 7 where blue, sharing its vector,
    // needs 6: both are shifted by 6 and red once more, which floors the same as
    // a shift of 7. The luma term comes 19 too high, so that it stays positive for
    // a logical shift; the chroma terms take the 19 back. The exhaustive test over
    // all Y, U and V values holds the constants to the tables.
    static V LumaTermPlus19(V y8) {
        return O::template Srl<7>(O::Add(O::MulHiU(y8, O::Set16((short)38143)), O::Set16(112)));
    }

    // uv8 holds U << 8 in even and V << 8 in odd lanes; gives each pixel's blue,
    // green and red terms, less 19 for blue and red and plus 19 for green.
    static void ChromaTerms(V uv8, V& blue, V& green, V& red) {
        V br = O::template Sra<6>(
            O::Add(O::MulHiU(uv8, O::SetPair((short)33062, (short)52297)), O::SetPair(-17715, -28516)));
        V g = O::template Sra<6>(O::Add(O::MulHiU(uv8, O::SetPair(6406, 13314)), O::SetPair(-3171, -5409)));
        blue = O::DupEven(br);
        red = O::template Sra<1>(O::DupOdd(br));
        green = O::PairSumDup(g);
    }

    template <int In, bool Split>
    static void PackedPixels(const BYTE* p, V& b, V& g, V& r) {
        V w = Split ? O::LoadWordsSplit(p) : O::LoadWords(p);
        V y8, uv8;
        if constexpr (In == kColorYuy2) {
            y8 = O::template Sll<8>(w);
            uv8 = O::And(w, O::Set16((short)0xFF00));
        } else {
            y8 = O::And(w, O::Set16((short)0xFF00));
            uv8 = O::template Sll<8>(w);
        }
        V l = LumaTermPlus19(y8), cb, cg, cr;
        ChromaTerms(uv8, cb, cg, cr);
        b = O::Add(l, cb);
        g = O::Sub(l, cg);
        r = O::Add(l, cr);
    }

    // Planar input: 74 × (Y − 16) with chroma products, 6 fractional bits. The
    // −74 × 16 is carried by the chroma terms, worked out once for both rows of a
    // chroma row. Blue may pass 16 bits only upwards, where saturation still
    // clamps to 255.
    struct PlanarChroma {
        V red, green, blue;
    };

    static PlanarChroma ChromaOf(const BYTE* up, const BYTE* vp) {
        V u = O::Sub(O::LoadBytesTwice(up), O::Set16(128));
        V v = O::Sub(O::LoadBytesTwice(vp), O::Set16(128));
        const V bias = O::Set16(74 * 16);
        PlanarChroma c;
        c.red = O::Sub(O::MulLo(v, O::Set16(102)), bias);
        c.green = O::Add(O::Add(O::MulLo(u, O::Set16(25)), O::MulLo(v, O::Set16(52))), bias);
        c.blue = O::Sub(O::MulLo(u, O::Set16(129)), bias);
        return c;
    }

    // The chroma of 2 × kPixels pixels, each term worked out once per pixel pair
    // and then doubled into the two halves, in LoadWordsSplit pixel order.
    static void ChromaOfWide(const BYTE* up, const BYTE* vp, PlanarChroma& first, PlanarChroma& second) {
        V u = O::Sub(O::LoadBytesPairedSplit(up), O::Set16(128));
        V v = O::Sub(O::LoadBytesPairedSplit(vp), O::Set16(128));
        const V bias = O::Set16(74 * 16);
        V red = O::Sub(O::MulLo(v, O::Set16(102)), bias);
        V green = O::Add(O::Add(O::MulLo(u, O::Set16(25)), O::MulLo(v, O::Set16(52))), bias);
        V blue = O::Sub(O::MulLo(u, O::Set16(129)), bias);
        first = PlanarChroma{O::DupLow(red), O::DupLow(green), O::DupLow(blue)};
        second = PlanarChroma{O::DupHigh(red), O::DupHigh(green), O::DupHigh(blue)};
    }

    template <int Out, bool Split>
    static void PlanarStep(const BYTE* yRow, const BYTE* yRow2, BYTE* out, BYTE* out2, bool pair, int x,
                           const PlanarChroma& c) {
        V b, g, r;
        PlanarPixels<Split>(yRow + x, c, b, g, r);
        Store<Out, Split>(out, x, b, g, r);
        if (pair) {
            PlanarPixels<Split>(yRow2 + x, c, b, g, r);
            Store<Out, Split>(out2, x, b, g, r);
        }
    }

    template <bool Split>
    static void PlanarPixels(const BYTE* yp, const PlanarChroma& c, V& b, V& g, V& r) {
        V l = O::MulLo(Split ? O::LoadBytesSplit(yp) : O::LoadBytes(yp), O::Set16(74));
        r = O::template Sra<6>(O::Add(l, c.red));
        g = O::template Sra<6>(O::Sub(l, c.green));
        b = O::template Sra<6>(O::AddSat(l, c.blue));
    }

    // Split: the pixels are in the order LoadWordsSplit gives.
    template <int Out, bool Split>
    static void Store(BYTE* row, int x, V b, V g, V r) {
        if constexpr (Out == kColorArgb32 || Out == kColorRgb32) {
            if constexpr (Split) O::StoreBgraSplit(row + x * 4, b, g, r);
            else O::StoreBgra(row + x * 4, b, g, r);
        } else if constexpr (Out == kColorRgb24) {
            if constexpr (Split) O::StoreBgrSplit(row + x * 3, b, g, r);
            else O::StoreBgr(row + x * 3, b, g, r);
        } else {
            const V zero = O::Zero(), top = O::Set16(255);
            b = O::template Srl<3>(O::Min(O::Max(b, zero), top));
            g = O::template Srl<3>(O::Min(O::Max(g, zero), top));
            r = O::template Srl<3>(O::Min(O::Max(r, zero), top));
            // 565 goes through the 555 word and the 565 step: five bits of green, then a zero.
            constexpr int kGreen = Out == kColorRgb555 ? 5 : 6, kRed = Out == kColorRgb555 ? 10 : 11;
            V w = O::Or(O::Or(b, O::template Sll<kGreen>(g)), O::template Sll<kRed>(r));
            if constexpr (Split) O::StoreWordsSplit(row + x * 2, w);
            else O::StoreWords(row + x * 2, w);
        }
    }

    template <int In, int Out>
    static void Picture(const ColorKernelArgs& a) {
        const int whole = a.width - a.width % O::kPixels;
        for (int y = 0; y < a.height; ++y) {
            BYTE* out = a.dst[0] + (ptrdiff_t)y * a.dstStride[0];
            if constexpr (In == kColorYv12) {
                // Two rows share each chroma row.
                const bool pair = (y & 1) == 0 && y + 1 < a.height;
                BYTE* out2 = out + a.dstStride[0];
                const BYTE* yRow = a.src[0] + (ptrdiff_t)y * a.srcStride[0];
                const BYTE* yRow2 = yRow + a.srcStride[0];
                const BYTE* uRow = a.src[1] + (ptrdiff_t)(y / 2) * a.srcStride[1];
                const BYTE* vRow = a.src[2] + (ptrdiff_t)(y / 2) * a.srcStride[2];
                int x = 0;
                for (; x + 2 * O::kPixels <= whole; x += 2 * O::kPixels) {
                    PlanarChroma first, second;
                    ChromaOfWide(uRow + x / 2, vRow + x / 2, first, second);
                    PlanarStep<Out, true>(yRow, yRow2, out, out2, pair, x, first);
                    PlanarStep<Out, true>(yRow, yRow2, out, out2, pair, x + O::kPixels, second);
                }
                if (x < whole)
                    PlanarStep<Out, false>(yRow, yRow2, out, out2, pair, x, ChromaOf(uRow + x / 2, vRow + x / 2));
                ColorScalarSpan(In, Out, a, y, whole, a.width);
                if (pair) {
                    ColorScalarSpan(In, Out, a, y + 1, whole, a.width);
                    ++y;
                }
                continue;
            } else {
                // 32-bit pixels are stored in order at no cost; narrower ones are
                // cheaper loaded in the order their stores take.
                constexpr bool kSplit = !(Out == kColorArgb32 || Out == kColorRgb32);
                const BYTE* in = a.src[0] + (ptrdiff_t)y * a.srcStride[0];
                for (int x = 0; x < whole; x += O::kPixels) {
                    V b, g, r;
                    PackedPixels<In, kSplit>(in + x * 2, b, g, r);
                    Store<Out, kSplit>(out, x, b, g, r);
                }
            }
            ColorScalarSpan(In, Out, a, y, whole, a.width);
        }
    }
};

template <class O>
struct RgbToYuv {
    using V = typename O::V;

    // One output channel: (kb × B + kg × G) + (kr × R + 256 × k1) >> 15, clamped.
    // Only V can leave 0..255: Y's coefficients sum to 32769, so it stays within
    // 0..255, and U's weigh ±14221, so it stays within 17..238; theirs is not clamped.
    template <bool Clamped>
    static V Channel(V bgLo, V bgHi, V r1Lo, V r1Hi, V kbg, V kr1) {
        V lo = O::template Sra32<15>(O::Add32(O::Madd(bgLo, kbg), O::Madd(r1Lo, kr1)));
        V hi = O::template Sra32<15>(O::Add32(O::Madd(bgHi, kbg), O::Madd(r1Hi, kr1)));
        V c = O::Pack32(lo, hi);
        return Clamped ? O::Min(O::Max(c, O::Zero()), O::Set16(255)) : c;
    }

    // The same for one pixel per 32-bit lane, the result in the lane's low word
    // (the high word holds only the sign: the clamp clears it, and an unclamped U is positive).
    template <bool Clamped>
    static V EvenChannel(V bg, V r1, V kbg, V kr1) {
        V c = O::template Sra32<15>(O::Add32(O::Madd(bg, kbg), O::Madd(r1, kr1)));
        return Clamped ? O::Min(O::Max(c, O::Zero()), O::Set16(255)) : c;
    }

    // Full-range Y and the U and V of every pixel; the chroma's +128 rides as
    // 256 × 16384 on the red products.
    static void Yuv(V b, V g, V r, V& y, V& u, V& v) {
        V bgLo = O::UnpackLo(b, g), bgHi = O::UnpackHi(b, g);
        V r1Lo = O::UnpackLo(r, O::Set16(256)), r1Hi = O::UnpackHi(r, O::Set16(256));
        y = Channel<false>(bgLo, bgHi, r1Lo, r1Hi, O::SetPair(3736, 19235), O::SetPair(9798, 0));
        u = Channel<false>(bgLo, bgHi, r1Lo, r1Hi, O::SetPair(14221, -9437), O::SetPair(-4784, 16384));
        v = Channel<true>(bgLo, bgHi, r1Lo, r1Hi, O::SetPair(-3277, -16941), O::SetPair(20218, 16384));
    }

    // Split: the pixels in the order LoadWordsSplit gives, for outputs stored
    // with StoreWordsSplit (one reordering at the store instead of one per channel).
    template <int In, bool Split = false>
    static void Load(const BYTE* row, int x, V& b, V& g, V& r) {
        if constexpr (In == kColorRgb24) {
            if constexpr (Split) O::LoadBgr24Split(row + x * 3, b, g, r);
            else O::LoadBgr24(row + x * 3, b, g, r);
        } else if constexpr (In == kColorRgb555) {
            Expand555<O>(Split ? O::LoadWordsSplit(row + x * 2) : O::LoadWords(row + x * 2), b, g, r);
        } else {
            if constexpr (Split) O::LoadBgr32Split(row + x * 4, b, g, r);
            else O::LoadBgr32(row + x * 4, b, g, r);
        }
    }

    template <int In>
    static int Whole(int width) {
        int usable = width - (In == kColorRgb24 ? O::kBgr24Slack : 0);
        return usable <= 0 ? 0 : usable - usable % O::kPixels;
    }

    // Packed output: Y of both pixels of a pair, U and V of the left one.
    template <int In, int Out>
    static void Packed(const ColorKernelArgs& a) {
        const int whole = Whole<In>(a.width);
        const V low = O::SetPair(-1, 0);
        for (int y = 0; y < a.height; ++y) {
            const BYTE* in = a.src[0] + (ptrdiff_t)y * a.srcStride[0];
            BYTE* out = a.dst[0] + (ptrdiff_t)y * a.dstStride[0];
            for (int x = 0; x < whole; x += O::kPixels) {
                V b, g, r;
                Load<In, true>(in, x, b, g, r);
                V bgLo = O::UnpackLo(b, g), bgHi = O::UnpackHi(b, g);
                V r1Lo = O::UnpackLo(r, O::Set16(256)), r1Hi = O::UnpackHi(r, O::Set16(256));
                V yy = Channel<false>(bgLo, bgHi, r1Lo, r1Hi, O::SetPair(3736, 19235), O::SetPair(9798, 0));
                // Chroma of the left pixels only, each already in its pair's
                // 32-bit lane: (blue, green) and (red, 256) of the even words.
                V bgEven = O::Or(O::And(b, low), O::template Sll32<16>(g));
                V r1Even = O::Or(O::And(r, low), O::SetPair(0, 256));
                V u = EvenChannel<false>(bgEven, r1Even, O::SetPair(14221, -9437), O::SetPair(-4784, 16384));
                V v = EvenChannel<true>(bgEven, r1Even, O::SetPair(-3277, -16941), O::SetPair(20218, 16384));
                V c = O::Or(u, O::template Sll32<16>(v));
                O::StoreWordsSplit(out + x * 2, Out == kColorYuy2 ? O::Or(yy, O::template Sll<8>(c))
                                                                  : O::Or(c, O::template Sll<8>(yy)));
            }
            ColorScalarSpan(In, Out, a, y, whole, a.width);
        }
    }

    // Planar output: luma of both rows, chroma the mean of each 2×2 block.
    template <int In>
    static void Planar(const ColorKernelArgs& a) {
        const int whole = Whole<In>(a.width);
        const V ones = O::Set16(1);
        // 16-bit pixels load in order at no cost; wider ones are cheaper reordered once at the stores.
        constexpr bool kSplit = In != kColorRgb555;
        for (int y = 0; y + 1 < a.height; y += 2) {
            const BYTE* in0 = a.src[0] + (ptrdiff_t)y * a.srcStride[0];
            const BYTE* in1 = in0 + a.srcStride[0];
            BYTE* y0 = a.dst[0] + (ptrdiff_t)y * a.dstStride[0];
            BYTE* y1 = y0 + a.dstStride[0];
            BYTE* uRow = a.dst[1] + (ptrdiff_t)(y / 2) * a.dstStride[1];
            BYTE* vRow = a.dst[2] + (ptrdiff_t)(y / 2) * a.dstStride[2];
            for (int x = 0; x < whole; x += O::kPixels) {
                V b, g, r, l0, u0, v0, l1, u1, v1;
                Load<In, kSplit>(in0, x, b, g, r);
                Yuv(b, g, r, l0, u0, v0);
                Load<In, kSplit>(in1, x, b, g, r);
                Yuv(b, g, r, l1, u1, v1);
                V u = O::template Sra32<2>(O::Madd(O::Add(u0, u1), ones));
                V v = O::template Sra32<2>(O::Madd(O::Add(v0, v1), ones));
                if constexpr (kSplit) {
                    O::StoreBytesSplit(y0 + x, l0);
                    O::StoreBytesSplit(y1 + x, l1);
                    O::StoreHalfBytesSplit(uRow + x / 2, u);
                    O::StoreHalfBytesSplit(vRow + x / 2, v);
                } else {
                    O::StoreBytes(y0 + x, l0);
                    O::StoreBytes(y1 + x, l1);
                    O::StoreHalfBytes(uRow + x / 2, u);
                    O::StoreHalfBytes(vRow + x / 2, v);
                }
            }
            ColorScalarSpan(In, kColorYv12, a, y, whole, a.width);
            ColorScalarSpan(In, kColorYv12, a, y + 1, whole, a.width);
        }
    }
};

// RGB555 to 24- and 32-bit RGB through the same stores as the YUV converters.
template <class O, int Out>
void Rgb555ToRgb(const ColorKernelArgs& a) {
    using V = typename O::V;
    const int whole = a.width - a.width % O::kPixels;
    for (int y = 0; y < a.height; ++y) {
        const BYTE* in = a.src[0] + (ptrdiff_t)y * a.srcStride[0];
        BYTE* out = a.dst[0] + (ptrdiff_t)y * a.dstStride[0];
        for (int x = 0; x < whole; x += O::kPixels) {
            V b, g, r;
            Expand555<O>(O::LoadWords(in + x * 2), b, g, r);
            YuvToRgb<O>::template Store<Out, false>(out, x, b, g, r);
        }
        ColorScalarSpan(kColorRgb555, Out, a, y, whole, a.width);
    }
}

template <class O>
ColorKernelFn Rgb555ToRgbKernel(int inFormat, int outFormat) {
    if (inFormat != kColorRgb555) return nullptr;
    switch (outFormat) {
        case kColorArgb32:
            return &Rgb555ToRgb<O, kColorArgb32>;
        case kColorRgb32:
            return &Rgb555ToRgb<O, kColorRgb32>;
        case kColorRgb24:
            return &Rgb555ToRgb<O, kColorRgb24>;
        default:
            return nullptr;
    }
}

template <class O>
ColorKernelFn RgbToYuvKernel(int inFormat, int outFormat) {
    using K = RgbToYuv<O>;
#define COLOR_ROW(IN)                                       \
    if (inFormat == IN) {                                   \
        switch (outFormat) {                                \
            case kColorYuy2:                                \
                return &K::template Packed<IN, kColorYuy2>; \
            case kColorUyvy:                                \
                return &K::template Packed<IN, kColorUyvy>; \
            case kColorYv12:                                \
                return &K::template Planar<IN>;             \
            default:                                        \
                return nullptr;                             \
        }                                                   \
    }
    COLOR_ROW(kColorArgb32)
    COLOR_ROW(kColorRgb32)
    COLOR_ROW(kColorRgb24)
    COLOR_ROW(kColorRgb555)
#undef COLOR_ROW
    return nullptr;
}

template <class O>
ColorKernelFn YuvToRgbKernel(int inFormat, int outFormat) {
    using K = YuvToRgb<O>;
#define COLOR_ROW(IN)                                          \
    if (inFormat == IN) {                                      \
        switch (outFormat) {                                   \
            case kColorArgb32:                                 \
                return &K::template Picture<IN, kColorArgb32>; \
            case kColorRgb32:                                  \
                return &K::template Picture<IN, kColorRgb32>;  \
            case kColorRgb24:                                  \
                return &K::template Picture<IN, kColorRgb24>;  \
            case kColorRgb555:                                 \
                return &K::template Picture<IN, kColorRgb555>; \
            case kColorRgb565:                                 \
                return &K::template Picture<IN, kColorRgb565>; \
            default:                                           \
                return nullptr;                                \
        }                                                      \
    }
    COLOR_ROW(kColorYuy2)
    COLOR_ROW(kColorUyvy)
    COLOR_ROW(kColorYv12)
#undef COLOR_ROW
    return nullptr;
}

}  // namespace
