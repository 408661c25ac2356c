#pragma once
// The converters that only move, swap or repack bytes, as plain loops that the
// compiler vectorises for the instruction set of the file including this one.
// They sit in an unnamed namespace so that each such file keeps its own copy.
#include <cstring>
#if defined(__SSSE3__)
#include <immintrin.h>
#endif

#include "kernel_args.h"
#include "pixel_math.h"

namespace {
namespace plain {

inline void CopyRows(const BYTE* src, LONG srcStride, BYTE* dst, LONG dstStride, size_t bytes, int rows) {
    for (int y = 0; y < rows; ++y) std::memcpy(dst + (ptrdiff_t)y * dstStride, src + (ptrdiff_t)y * srcStride, bytes);
}

template <int BytesPerPixel>
void Copy(const ColorKernelArgs& a) {
    // Locals, so that the stores (bytes, which may alias anything) leave them alone.
    const int width = a.width, height = a.height;
    CopyRows(a.src[0], a.srcStride[0], a.dst[0], a.dstStride[0], (size_t)width * BytesPerPixel, height);
}

void CopyPlanar(const ColorKernelArgs& a) {
    // Locals, so that the stores (bytes, which may alias anything) leave them alone.
    const int width = a.width, height = a.height;
    CopyRows(a.src[0], a.srcStride[0], a.dst[0], a.dstStride[0], (size_t)width, height);
    CopyRows(a.src[1], a.srcStride[1], a.dst[1], a.dstStride[1], (size_t)width / 2, height / 2);
    CopyRows(a.src[2], a.srcStride[2], a.dst[2], a.dstStride[2], (size_t)width / 2, height / 2);
}

inline uint32_t Load32(const BYTE* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void Store32(BYTE* p, uint32_t v) { std::memcpy(p, &v, 4); }

// YUY2 <-> UYVY: the two bytes of every 16-bit pair exchanged.
void SwapPairs(const ColorKernelArgs& a) {
    // Locals, so that the stores (bytes, which may alias anything) leave them alone.
    const int width = a.width, height = a.height;
    for (int y = 0; y < height; ++y) {
        const BYTE* __restrict in = a.src[0] + (ptrdiff_t)y * a.srcStride[0];
        BYTE* __restrict out = a.dst[0] + (ptrdiff_t)y * a.dstStride[0];
        for (int i = 0; i < width / 2; ++i) {
            uint32_t w = Load32(in + i * 4);
            Store32(out + i * 4, ((w & 0x00FF00FFu) << 8) | ((w >> 8) & 0x00FF00FFu));
        }
    }
}

// Packed 4:2:2 to planar 4:2:0: luma of every row, chroma of the even rows.
template <int Y0, int U, int V>
void PackedToPlanar(const ColorKernelArgs& a) {
    // Locals, so that the stores (bytes, which may alias anything) leave them alone.
    const int width = a.width, height = a.height;
    for (int y = 0; y < height; ++y) {
        const BYTE* __restrict in = a.src[0] + (ptrdiff_t)y * a.srcStride[0];
        BYTE* __restrict luma = a.dst[0] + (ptrdiff_t)y * a.dstStride[0];
        for (int x = 0; x < width; ++x) luma[x] = in[x * 2 + Y0];
        if (y & 1) continue;
        BYTE* __restrict u = a.dst[1] + (ptrdiff_t)(y / 2) * a.dstStride[1];
        BYTE* __restrict v = a.dst[2] + (ptrdiff_t)(y / 2) * a.dstStride[2];
        for (int k = 0; k < width / 2; ++k) {
            u[k] = in[k * 4 + U];
            v[k] = in[k * 4 + V];
        }
    }
}

// Planar 4:2:0 to packed 4:2:2: chroma row j serves rows 2j and 2j + 1.
template <int Y0, int U, int V>
void PlanarToPacked(const ColorKernelArgs& a) {
    // Locals, so that the stores (bytes, which may alias anything) leave them alone.
    const int width = a.width, height = a.height;
    for (int y = 0; y < height; ++y) {
        const BYTE* __restrict luma = a.src[0] + (ptrdiff_t)y * a.srcStride[0];
        const BYTE* __restrict u = a.src[1] + (ptrdiff_t)(y / 2) * a.srcStride[1];
        const BYTE* __restrict v = a.src[2] + (ptrdiff_t)(y / 2) * a.srcStride[2];
        BYTE* __restrict out = a.dst[0] + (ptrdiff_t)y * a.dstStride[0];
        for (int k = 0; k < width / 2; ++k) {
            out[k * 4 + Y0] = luma[k * 2];
            out[k * 4 + Y0 + 2] = luma[k * 2 + 1];
            out[k * 4 + U] = u[k];
            out[k * 4 + V] = v[k];
        }
    }
}

// RGB32 to ARGB32: the colour bytes kept, an opaque alpha.
void OpaqueCopy(const ColorKernelArgs& a) {
    // Locals, so that the stores (bytes, which may alias anything) leave them alone.
    const int width = a.width, height = a.height;
    for (int y = 0; y < height; ++y) {
        const BYTE* __restrict in = a.src[0] + (ptrdiff_t)y * a.srcStride[0];
        BYTE* __restrict out = a.dst[0] + (ptrdiff_t)y * a.dstStride[0];
        for (int x = 0; x < width; ++x) Store32(out + x * 4, Load32(in + x * 4) | 0xFF000000u);
    }
}

void Rgb32ToRgb24(const ColorKernelArgs& a) {
    // Locals, so that the stores (bytes, which may alias anything) leave them alone.
    const int width = a.width, height = a.height;
    for (int y = 0; y < height; ++y) {
        const BYTE* __restrict in = a.src[0] + (ptrdiff_t)y * a.srcStride[0];
        BYTE* __restrict out = a.dst[0] + (ptrdiff_t)y * a.dstStride[0];
        for (int x = 0; x < width; ++x) {
            out[x * 3] = in[x * 4];
            out[x * 3 + 1] = in[x * 4 + 1];
            out[x * 3 + 2] = in[x * 4 + 2];
        }
    }
}

void Rgb24ToRgb32(const ColorKernelArgs& a) {
    // Locals, so that the stores (bytes, which may alias anything) leave them alone.
    const int width = a.width, height = a.height;
    for (int y = 0; y < height; ++y) {
        const BYTE* __restrict in = a.src[0] + (ptrdiff_t)y * a.srcStride[0];
        BYTE* __restrict out = a.dst[0] + (ptrdiff_t)y * a.dstStride[0];
        int x = 0;
#if defined(__SSSE3__)
        // Four pixels a step, spread by one byte shuffle; each 16-byte load reads
        // 12 bytes it uses, so the step stops 6 pixels before the row's end.
        const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
        const __m128i alpha = _mm_set1_epi32((int)0xFF000000u);
#if defined(__AVX2__)
        // Eight a step: the two halves loaded 12 bytes apart, shuffled alike.
        const __m256i spread2 = _mm256_broadcastsi128_si256(spread), alpha2 = _mm256_set1_epi32((int)0xFF000000u);
        for (; x + 10 <= width; x += 8) {
            __m256i p = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128((const __m128i*)(in + x * 3))),
                                                _mm_loadu_si128((const __m128i*)(in + x * 3 + 12)), 1);
            _mm256_storeu_si256((__m256i*)(out + x * 4), _mm256_or_si256(_mm256_shuffle_epi8(p, spread2), alpha2));
        }
#endif
        for (; x + 6 <= width; x += 4) {
            __m128i p = _mm_loadu_si128((const __m128i*)(in + x * 3));
            _mm_storeu_si128((__m128i*)(out + x * 4), _mm_or_si128(_mm_shuffle_epi8(p, spread), alpha));
        }
#endif
        for (; x < width; ++x) {
            uint32_t p = in[x * 3] | (in[x * 3 + 1] << 8) | (in[x * 3 + 2] << 16);
            Store32(out + x * 4, p | 0xFF000000u);
        }
    }
}

// 24- and 32-bit RGB to 16-bit words: 555, or 565 with six bits of green (32-bit
// input) or through the 565 step (five bits of green and a zero).
template <int InBytes, int Kind>  // Kind 0: 555, 1: 565 step, 2: 565 six-bit green
void RgbToWords(const ColorKernelArgs& a) {
    // Locals, so that the stores (bytes, which may alias anything) leave them alone.
    const int width = a.width, height = a.height;
    for (int y = 0; y < height; ++y) {
        const BYTE* __restrict in = a.src[0] + (ptrdiff_t)y * a.srcStride[0];
        BYTE* __restrict out = a.dst[0] + (ptrdiff_t)y * a.dstStride[0];
        for (int x = 0; x < width; ++x) {
            unsigned b, g, r;
            if constexpr (InBytes == 4) {
                // One load a pixel keeps the loop on whole words, which vectorises.
                const uint32_t p = Load32(in + x * 4);
                b = p & 0xFF;
                g = (p >> 8) & 0xFF;
                r = (p >> 16) & 0xFF;
            } else {
                b = in[x * InBytes];
                g = in[x * InBytes + 1];
                r = in[x * InBytes + 2];
            }
            unsigned w;
            if constexpr (Kind == 0) w = ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
            else if constexpr (Kind == 1) w = ((r >> 3) << 11) | ((g >> 3) << 6) | (b >> 3);
            else w = ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
            const uint16_t w16 = (uint16_t)w;
            std::memcpy(out + x * 2, &w16, 2);
        }
    }
}

// RGB555 to 24- or 32-bit RGB: each field shifted up by three.
template <int OutBytes>
void Rgb555ToRgb(const ColorKernelArgs& a) {
    // Locals, so that the stores (bytes, which may alias anything) leave them alone.
    const int width = a.width, height = a.height;
    for (int y = 0; y < height; ++y) {
        const BYTE* __restrict in = a.src[0] + (ptrdiff_t)y * a.srcStride[0];
        BYTE* __restrict out = a.dst[0] + (ptrdiff_t)y * a.dstStride[0];
        for (int x = 0; x < width; ++x) {
            uint32_t c = in[x * 2] | (in[x * 2 + 1] << 8);
            uint32_t p = ((c & 0x1F) << 3) | ((c & 0x3E0) << 6) | ((c & 0x7C00) << 9);
            if constexpr (OutBytes == 4) {
                Store32(out + x * 4, p | 0xFF000000u);
            } else {
                out[x * 3] = (BYTE)p;
                out[x * 3 + 1] = (BYTE)(p >> 8);
                out[x * 3 + 2] = (BYTE)(p >> 16);
            }
        }
    }
}

// RGB555 to RGB565 through the 565 step.
void Rgb555To565(const ColorKernelArgs& a) {
    // Locals, so that the stores (bytes, which may alias anything) leave them alone.
    const int width = a.width, height = a.height;
    for (int y = 0; y < height; ++y) {
        const BYTE* __restrict in = a.src[0] + (ptrdiff_t)y * a.srcStride[0];
        BYTE* __restrict out = a.dst[0] + (ptrdiff_t)y * a.dstStride[0];
        for (int x = 0; x < width; ++x) {
            uint16_t c;
            std::memcpy(&c, in + x * 2, 2);
            uint16_t w = (uint16_t)(((c << 1) & 0xFFC0) | (c & 0x1F));
            std::memcpy(out + x * 2, &w, 2);
        }
    }
}

// RGB8 input: every output value depends on the index alone, so each frame
// first works the colour table through the conversion, then looks pixels up.
// Indices past the table's entries read as black.
void PaletteColours(const ColorKernelArgs& a, colorkernels::detail::Bgr colours[256]) {
    for (int i = 0; i < 256; ++i) colours[i] = colorkernels::detail::Bgr{0, 0, 0};
    for (int i = 0; i < a.paletteEntries && i < 256; ++i)
        colours[i] = colorkernels::detail::Bgr{a.palette[i * 4], a.palette[i * 4 + 1], a.palette[i * 4 + 2]};
}

template <int Out>
void PaletteToRgb(const ColorKernelArgs& a) {
    const int width = a.width, height = a.height;
    colorkernels::detail::Bgr colours[256];
    PaletteColours(a, colours);
    uint32_t lut[256];
    for (int i = 0; i < 256; ++i) {
        const colorkernels::detail::Bgr& c = colours[i];
        if constexpr (Out == kColorRgb555) lut[i] = colorkernels::detail::Pack555(c.r, c.g, c.b);
        else if constexpr (Out == kColorRgb565)
            lut[i] = colorkernels::detail::Step565(colorkernels::detail::Pack555(c.r, c.g, c.b));
        else lut[i] = (uint32_t)c.b | ((uint32_t)c.g << 8) | ((uint32_t)c.r << 16) | 0xFF000000u;
    }
    for (int y = 0; y < height; ++y) {
        const BYTE* __restrict in = a.src[0] + (ptrdiff_t)y * a.srcStride[0];
        BYTE* __restrict out = a.dst[0] + (ptrdiff_t)y * a.dstStride[0];
        int x = 0;
        if constexpr (Out == kColorArgb32 || Out == kColorRgb32) {
            // Eight indices a load, looked up one by one: a vectorised form
            // would gather, which is slower than plain loads here.
            for (; x + 8 <= width; x += 8) {
                uint64_t i8;
                std::memcpy(&i8, in + x, 8);
                // Two pixels a store.
                for (int k = 0; k < 8; k += 2) {
                    const uint64_t pair = lut[(i8 >> (8 * k)) & 0xFF] | (uint64_t)lut[(i8 >> (8 * k + 8)) & 0xFF] << 32;
                    std::memcpy(out + (x + k) * 4, &pair, 8);
                }
            }
        }
        for (; x < width; ++x) {
            uint32_t p = lut[in[x]];
            if constexpr (Out == kColorArgb32 || Out == kColorRgb32) {
                Store32(out + x * 4, p);
            } else if constexpr (Out == kColorRgb24) {
                out[x * 3] = (BYTE)p;
                out[x * 3 + 1] = (BYTE)(p >> 8);
                out[x * 3 + 2] = (BYTE)(p >> 16);
            } else {
                out[x * 2] = (BYTE)p;
                out[x * 2 + 1] = (BYTE)(p >> 8);
            }
        }
    }
}

template <int Out>
void PaletteToYuv(const ColorKernelArgs& a) {
    const int width = a.width, height = a.height;
    colorkernels::detail::Bgr colours[256];
    PaletteColours(a, colours);
    BYTE ly[256], lu[256], lv[256];
    for (int i = 0; i < 256; ++i) {
        const colorkernels::detail::Bgr& c = colours[i];
        ly[i] = colorkernels::detail::LumaOf(c.r, c.g, c.b);
        lu[i] = colorkernels::detail::UOf(c.r, c.g, c.b);
        lv[i] = colorkernels::detail::VOf(c.r, c.g, c.b);
    }
    for (int y = 0; y < height; ++y) {
        const BYTE* __restrict in = a.src[0] + (ptrdiff_t)y * a.srcStride[0];
        BYTE* __restrict out = a.dst[0] + (ptrdiff_t)y * a.dstStride[0];
        if constexpr (Out == kColorYv12) {
            for (int x = 0; x < width; ++x) out[x] = ly[in[x]];
            if (y & 1) continue;
            const BYTE* __restrict next = in + a.srcStride[0];
            BYTE* __restrict u = a.dst[1] + (ptrdiff_t)(y / 2) * a.dstStride[1];
            BYTE* __restrict v = a.dst[2] + (ptrdiff_t)(y / 2) * a.dstStride[2];
            for (int k = 0; k < width / 2; ++k) {
                int i0 = in[2 * k], i1 = in[2 * k + 1], i2 = next[2 * k], i3 = next[2 * k + 1];
                u[k] = (BYTE)((lu[i0] + lu[i1] + lu[i2] + lu[i3]) >> 2);
                v[k] = (BYTE)((lv[i0] + lv[i1] + lv[i2] + lv[i3]) >> 2);
            }
        } else {
            constexpr int kY = Out == kColorYuy2 ? 0 : 1, kU = Out == kColorYuy2 ? 1 : 0, kV = kU + 2;
            for (int k = 0; k < width / 2; ++k) {
                int i0 = in[2 * k], i1 = in[2 * k + 1];
                out[k * 4 + kY] = ly[i0];
                out[k * 4 + kY + 2] = ly[i1];
                out[k * 4 + kU] = lu[i0];
                out[k * 4 + kV] = lv[i0];
            }
        }
    }
}

ColorKernelFn Kernel(int in, int out) {
    if (in == kColorRgb8) {
        switch (out) {
            case kColorYuy2:
                return &PaletteToYuv<kColorYuy2>;
            case kColorUyvy:
                return &PaletteToYuv<kColorUyvy>;
            case kColorYv12:
                return &PaletteToYuv<kColorYv12>;
            case kColorArgb32:
                return &PaletteToRgb<kColorArgb32>;
            case kColorRgb32:
                return &PaletteToRgb<kColorRgb32>;
            case kColorRgb24:
                return &PaletteToRgb<kColorRgb24>;
            case kColorRgb555:
                return &PaletteToRgb<kColorRgb555>;
            case kColorRgb565:
                return &PaletteToRgb<kColorRgb565>;
            default:
                return nullptr;
        }
    }
    const bool in32 = in == kColorArgb32 || in == kColorRgb32;
    const bool out32 = out == kColorArgb32 || out == kColorRgb32;
    if (in == out) {
        switch (in) {
            case kColorYuy2:
            case kColorUyvy:
            case kColorRgb555:
                return &Copy<2>;
            case kColorYv12:
                return &CopyPlanar;
            case kColorArgb32:
            case kColorRgb32:
                return &Copy<4>;
            case kColorRgb24:
                return &Copy<3>;
            default:
                return nullptr;
        }
    }
    if ((in == kColorYuy2 && out == kColorUyvy) || (in == kColorUyvy && out == kColorYuy2)) return &SwapPairs;
    if (in == kColorYuy2 && out == kColorYv12) return &PackedToPlanar<0, 1, 3>;
    if (in == kColorUyvy && out == kColorYv12) return &PackedToPlanar<1, 0, 2>;
    if (in == kColorYv12 && out == kColorYuy2) return &PlanarToPacked<0, 1, 3>;
    if (in == kColorYv12 && out == kColorUyvy) return &PlanarToPacked<1, 0, 2>;
    if (in32 && out32) return out == kColorArgb32 ? &OpaqueCopy : &Copy<4>;
    if (in32 && out == kColorRgb24) return &Rgb32ToRgb24;
    if (in == kColorRgb24 && out32) return &Rgb24ToRgb32;
    if (in32 && out == kColorRgb555) return &RgbToWords<4, 0>;
    if (in32 && out == kColorRgb565) return &RgbToWords<4, 2>;
    if (in == kColorRgb24 && out == kColorRgb555) return &RgbToWords<3, 0>;
    if (in == kColorRgb24 && out == kColorRgb565) return &RgbToWords<3, 1>;
    if (in == kColorRgb555 && out32) return &Rgb555ToRgb<4>;
    if (in == kColorRgb555 && out == kColorRgb24) return &Rgb555ToRgb<3>;
    if (in == kColorRgb555 && out == kColorRgb565) return &Rgb555To565;
    return nullptr;
}

}  // namespace plain
}  // namespace
