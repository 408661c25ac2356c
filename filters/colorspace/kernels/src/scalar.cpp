// The reference converters: one pixel at a time, the arithmetic in its plain
// form. The vector routines are proven against these byte for byte.
#include "kernel_args.h"
#include "pixel_math.h"
#include "scalar_span.h"

#include <cstring>

using namespace colorkernels::detail;

namespace {

// Converts pixels between packed YUV, planar 4:2:0 and RGB layouts through one template, Span,
// instantiated for the supported format pairs. Span handles columns x0 up to x1 of one row: it
// reads through YuvIn or RgbIn, converts where the colour family changes, and writes to the
// destination planes. Picture runs it over the full width of the rows in turn. Lookup turns two
// runtime format codes into a table entry holding both routines, from which the public functions
// return a whole-picture kernel or run a single span. The tables are constant, so no state passes
// from one row to the next.
constexpr bool IsRgb(int f) {
    return f == kColorArgb32 || f == kColorRgb32 || f == kColorRgb24 || f == kColorRgb555 || f == kColorRgb565 ||
           f == kColorRgb8;
}
constexpr bool IsPacked(int f) { return f == kColorYuy2 || f == kColorUyvy; }

// Byte offsets of Y0, U, Y1, V inside a packed pixel pair.
constexpr int Y0Of(int f) { return f == kColorYuy2 ? 0 : 1; }
// UOfs and VOfs are byte positions within a pair, unlike UOf and VOf, which are called below with
// colour values.
constexpr int UOfs(int f) { return f == kColorYuy2 ? 1 : 0; }
constexpr int VOfs(int f) { return f == kColorYuy2 ? 3 : 2; }

template <int In>
struct YuvIn {
    static int Y(const ColorKernelArgs& a, int x, int y) {
        // In packed input x & ~1 finds the pair and x & 1 the pixel in it. For YUY2, x = 5 gives 4
        // × 2 + 0 + 2 = byte 10, with its U at byte 9 and V at byte 11.
        if constexpr (In == kColorYv12) return a.src[0][y * a.srcStride[0] + x];
        else return a.src[0][y * a.srcStride[0] + (x & ~1) * 2 + Y0Of(In) + (x & 1) * 2];
    }
    static int U(const ColorKernelArgs& a, int x, int y) {
        if constexpr (In == kColorYv12) return a.src[1][(y / 2) * a.srcStride[1] + x / 2];
        else return a.src[0][y * a.srcStride[0] + (x & ~1) * 2 + UOfs(In)];
    }
    static int V(const ColorKernelArgs& a, int x, int y) {
        if constexpr (In == kColorYv12) return a.src[2][(y / 2) * a.srcStride[2] + x / 2];
        else return a.src[0][y * a.srcStride[0] + (x & ~1) * 2 + VOfs(In)];
    }
    static Bgr Rgb(const ColorKernelArgs& a, int x, int y) {
        // Planar and packed input use different arithmetic, as the vector forms do, so the same Y,
        // U and V need not give the same RGB from both. Merging the two would break the
        // byte-for-byte match.
        if constexpr (In == kColorYv12) return YuvFixed(Y(a, x, y), U(a, x, y), V(a, x, y));
        else return YuvTable(Y(a, x, y), U(a, x, y), V(a, x, y));
    }
};

template <int In>
Bgr RgbIn(const ColorKernelArgs& a, int x, int y) {
    const BYTE* row = a.src[0] + (ptrdiff_t)y * a.srcStride[0];
    if constexpr (In == kColorArgb32 || In == kColorRgb32) {
        const BYTE* p = row + x * 4;
        return Bgr{p[0], p[1], p[2]};
    } else if constexpr (In == kColorRgb24) {
        const BYTE* p = row + x * 3;
        return Bgr{p[0], p[1], p[2]};
    } else if constexpr (In == kColorRgb555) {
        return Expand555(LoadWord(row + x * 2));
    } else {
        int index = row[x];
        // The palette may hold fewer than 256 colours; an index past its end gives black instead
        // of reading beyond the table. Entries are four bytes, of which the fourth is ignored.
        if (index >= a.paletteEntries) return Bgr{0, 0, 0};
        const BYTE* e = a.palette + index * 4;
        return Bgr{e[0], e[1], e[2]};
    }
}

// Stores one RGB pixel. 565 from 32-bit RGB keeps six bits of green; every
// other source goes through the 555 word and the 565 step.
template <int Out, bool Green6>
void StoreRgb(BYTE* row, int x, Bgr c) {
    if constexpr (Out == kColorArgb32 || Out == kColorRgb32) {
        BYTE* p = row + x * 4;
        p[0] = (BYTE)c.b;
        p[1] = (BYTE)c.g;
        p[2] = (BYTE)c.r;
        // The fourth byte is set for RGB32 as well as ARGB32, so converted pixels are opaque in
        // both.
        p[3] = 0xFF;
    } else if constexpr (Out == kColorRgb24) {
        BYTE* p = row + x * 3;
        p[0] = (BYTE)c.b;
        p[1] = (BYTE)c.g;
        p[2] = (BYTE)c.r;
    } else if constexpr (Out == kColorRgb555) {
        StoreWord(row + x * 2, Pack555(c.r, c.g, c.b));
    } else if constexpr (Green6) {
        StoreWord(row + x * 2, Pack565(c.r, c.g, c.b));
    } else {
        StoreWord(row + x * 2, Step565(Pack555(c.r, c.g, c.b)));
    }
}

constexpr int BytesPerPixel(int f) {
    return (f == kColorArgb32 || f == kColorRgb32)    ? 4
           : f == kColorRgb24                         ? 3
           : (f == kColorRgb555 || f == kColorRgb565) ? 2
                                                      : 1;
}

template <int In, int Out>
void Span(const ColorKernelArgs& a, int y, int x0, int x1) {
    BYTE* out = a.dst[0] + (ptrdiff_t)y * a.dstStride[0];
    if constexpr (IsRgb(Out)) {
        // Equal formats are copied as bytes, so bits that a trip through Bgr would lose, such as
        // ARGB32 alpha, survive. The two rows must not overlap, as memcpy requires.
        if constexpr (In == Out && In != kColorRgb8) {
            std::memcpy(out + x0 * BytesPerPixel(Out),
                        a.src[0] + (ptrdiff_t)y * a.srcStride[0] + x0 * BytesPerPixel(In),
                        (size_t)(x1 - x0) * BytesPerPixel(Out));
        } else if constexpr ((In == kColorArgb32 && Out == kColorRgb32) || (In == kColorRgb32 && Out == kColorArgb32)) {
            // RGB32 and ARGB32 share a layout: a copy; ARGB32 out of RGB32 gets an opaque alpha.
            const BYTE* in = a.src[0] + (ptrdiff_t)y * a.srcStride[0];
            for (int x = x0; x < x1; ++x) {
                out[x * 4] = in[x * 4];
                out[x * 4 + 1] = in[x * 4 + 1];
                out[x * 4 + 2] = in[x * 4 + 2];
                out[x * 4 + 3] = Out == kColorArgb32 ? 0xFF : in[x * 4 + 3];
            }
        } else if constexpr (IsRgb(In)) {
            // Matters for 565 output only: StoreRgb ignores the flag for the other formats.
            constexpr bool kGreen6 = In == kColorArgb32 || In == kColorRgb32;
            for (int x = x0; x < x1; ++x) StoreRgb<Out, kGreen6>(out, x, RgbIn<In>(a, x, y));
        } else {
            for (int x = x0; x < x1; ++x) StoreRgb<Out, false>(out, x, YuvIn<In>::Rgb(a, x, y));
        }
    } else if constexpr (IsPacked(Out)) {
        // Works on whole pairs, so x0 must be even. An odd x1 still completes its last pair: with
        // x0 = 0 and x1 = 5, pixel 5 is read and written too.
        for (int x = x0; x < x1; x += 2) {
            BYTE* p = out + x * 2;
            int y0, y1, u, v;
            if constexpr (IsRgb(In)) {
                Bgr c0 = RgbIn<In>(a, x, y), c1 = RgbIn<In>(a, x + 1, y);
                y0 = LumaOf(c0.r, c0.g, c0.b);
                y1 = LumaOf(c1.r, c1.g, c1.b);
                // The pair takes its chroma from the left pixel alone, without averaging, as the
                // vector form does.
                u = UOf(c0.r, c0.g, c0.b);
                v = VOf(c0.r, c0.g, c0.b);
            } else {
                y0 = YuvIn<In>::Y(a, x, y);
                y1 = YuvIn<In>::Y(a, x + 1, y);
                // From planar input, rows y and y + 1 of an even y read the same chroma row, so it
                // appears twice in the packed output.
                u = YuvIn<In>::U(a, x, y);
                v = YuvIn<In>::V(a, x, y);
            }
            p[Y0Of(Out)] = (BYTE)y0;
            p[Y0Of(Out) + 2] = (BYTE)y1;
            p[UOfs(Out)] = (BYTE)u;
            p[VOfs(Out)] = (BYTE)v;
        }
    } else {  // planar 4:2:0 output
        for (int x = x0; x < x1; ++x) {
            if constexpr (IsRgb(In)) {
                Bgr c = RgbIn<In>(a, x, y);
                out[x] = LumaOf(c.r, c.g, c.b);
            } else {
                out[x] = (BYTE)YuvIn<In>::Y(a, x, y);
            }
        }
        // Chroma has half the rows of luma and is written with the even one. Both rows must still
        // be converted, since the odd one brings its own luma.
        if (y & 1) return;
        BYTE* uRow = a.dst[1] + (ptrdiff_t)(y / 2) * a.dstStride[1];
        BYTE* vRow = a.dst[2] + (ptrdiff_t)(y / 2) * a.dstStride[2];
        for (int x = x0; x < x1; x += 2) {
            int u, v;
            if constexpr (IsRgb(In)) {
                // Mean of the 2×2 block of full-resolution chroma.
                int su = 0, sv = 0;
                // Reads row y + 1 and column x + 1, so RGB input needs a full 2×2 block in the
                // source at every even x and y handled here.
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) {
                        Bgr c = RgbIn<In>(a, x + dx, y + dy);
                        su += UOf(c.r, c.g, c.b);
                        sv += VOf(c.r, c.g, c.b);
                    }
                // The shift drops the fraction: 128, 128, 129 and 129 sum to 514 and give 128, not
                // 129. The vector form truncates in the same way, so adding a rounding term here
                // would part the two.
                u = su >> 2;
                v = sv >> 2;
            } else {
                // Packed input gives the chroma of its even rows; planar input its own planes.
                u = YuvIn<In>::U(a, x, y);
                v = YuvIn<In>::V(a, x, y);
            }
            uRow[x / 2] = (BYTE)u;
            vRow[x / 2] = (BYTE)v;
        }
    }
}

template <int In, int Out>
void Picture(const ColorKernelArgs& a) {
    for (int y = 0; y < a.height; ++y) Span<In, Out>(a, y, 0, a.width);
}

// The position in this list is the column in Row::entries, so both must keep the same order. RGB8
// is absent because it is accepted as input only.
constexpr int kFormats[kColorFormatCount] = {kColorYuy2,  kColorUyvy,  kColorYv12,   kColorArgb32,
                                             kColorRgb32, kColorRgb24, kColorRgb555, kColorRgb565};

// Both pointers are set or both are null, which lets Lookup test just one of them.
struct Entry {
    ColorKernelFn picture;
    ColorSpanFn span;
};

template <int In, int Out>
constexpr Entry MakeEntry() {
    // Leaving 565 input out here also keeps Span from being instantiated for it; RgbIn has no 565
    // branch and would take the words for palette indexes.
    if constexpr (In == kColorRgb565) return Entry{nullptr, nullptr};
    else return Entry{&Picture<In, Out>, &Span<In, Out>};
}

template <int In>
struct Row {
    static constexpr Entry entries[kColorFormatCount] = {MakeEntry<In, kColorYuy2>(),   MakeEntry<In, kColorUyvy>(),
                                                         MakeEntry<In, kColorYv12>(),   MakeEntry<In, kColorArgb32>(),
                                                         MakeEntry<In, kColorRgb32>(),  MakeEntry<In, kColorRgb24>(),
                                                         MakeEntry<In, kColorRgb555>(), MakeEntry<In, kColorRgb565>()};
};

// Finds the entry for a format pair, or null if either side is unsupported. The result points into
// a static table, so it stays valid and is not to be freed.
const Entry* Lookup(int inFormat, int outFormat) {
    int o = ColorFormatIndex(outFormat);
    if (o < 0) return nullptr;
    const Entry* row = nullptr;
    // A template argument must be a compile-time constant, so the runtime input code picks its row
    // by a switch. A new input format needs a case here as well as its reading code.
    switch (inFormat) {
        case kColorYuy2:
            row = Row<kColorYuy2>::entries;
            break;
        case kColorUyvy:
            row = Row<kColorUyvy>::entries;
            break;
        case kColorYv12:
            row = Row<kColorYv12>::entries;
            break;
        case kColorArgb32:
            row = Row<kColorArgb32>::entries;
            break;
        case kColorRgb32:
            row = Row<kColorRgb32>::entries;
            break;
        case kColorRgb24:
            row = Row<kColorRgb24>::entries;
            break;
        case kColorRgb555:
            row = Row<kColorRgb555>::entries;
            break;
        case kColorRgb8:
            row = Row<kColorRgb8>::entries;
            break;
        default:
            return nullptr;
    }
    return row[o].picture ? &row[o] : nullptr;
}

}  // namespace

// Gives a format's output column, for instance 2 for YV12, or -1 for a code not in the list, which
// includes RGB8.
int ColorFormatIndex(int format) {
    for (int i = 0; i < kColorFormatCount; ++i)
        if (kFormats[i] == format) return i;
    return -1;
}

// Returns null for an unsupported pair, so the caller has to check before calling the result.
ColorKernelFn ColorScalarKernel(int inFormat, int outFormat) {
    const Entry* e = Lookup(inFormat, outFormat);
    return e ? e->picture : nullptr;
}

void ColorScalarSpan(int inFormat, int outFormat, const ColorKernelArgs& a, int y, int x0, int x1) {
    // An empty tail is normal: when the width is a whole number of vectors, x0 equals x1. The test
    // also keeps a reversed range from reaching memcpy, where the negative length would become a
    // huge size_t.
    if (x0 >= x1) return;
    const Entry* e = Lookup(inFormat, outFormat);
    // An unsupported pair writes nothing and reports nothing.
    if (e) e->span(a, y, x0, x1);
}
