#include "test_pattern.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace dshow::devices {

namespace {

struct Rgb {
    BYTE r, g, b;
};

constexpr Rgb kBars[8] = {{235, 235, 235}, {235, 235, 16}, {16, 235, 235}, {16, 235, 16},
                          {235, 16, 235},  {235, 16, 16},  {16, 16, 235},  {16, 16, 16}};
constexpr Rgb kBlueScreen = {16, 16, 200};
constexpr Rgb kText = {255, 255, 255};
constexpr Rgb kTextBox = {0, 0, 0};

// Digits 0-9 and ':' in a 3x5 font, one row of three bits per entry.
constexpr BYTE kFont[11][5] = {{7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7},
                               {5, 5, 7, 1, 1}, {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1},
                               {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}, {0, 2, 0, 2, 0}};
constexpr int kScale = 3;

BYTE Y(Rgb c) { return static_cast<BYTE>(16 + ((66 * c.r + 129 * c.g + 25 * c.b + 128) >> 8)); }
BYTE U(Rgb c) { return static_cast<BYTE>(128 + ((-38 * c.r - 74 * c.g + 112 * c.b + 128) >> 8)); }
BYTE V(Rgb c) { return static_cast<BYTE>(128 + ((112 * c.r - 94 * c.g - 18 * c.b + 128) >> 8)); }

// The two text lines: the frame counter and the clock.
void TextLines(LONG frame, LONG fps, char lines[2][32]) {
    std::snprintf(lines[0], 32, "%06ld", static_cast<long>(frame % 1000000));
    const long seconds = fps > 0 ? frame / fps : 0;
    std::snprintf(lines[1], 32, "%02ld:%02ld:%02ld:%02ld", (seconds / 3600) % 100, (seconds / 60) % 60, seconds % 60,
                  fps > 0 ? static_cast<long>(frame % fps) : 0L);
}

// The colour of one pixel of the picture.
Rgb Pixel(LONG x, LONG y, LONG width, LONG frame, const char lines[2][32], bool signal) {
    const int glyphW = 4 * kScale, glyphH = 6 * kScale;
    const LONG boxW = 12 * glyphW + 2 * kScale, boxH = 2 * glyphH + 2 * kScale;
    if (x < boxW && y < boxH) {
        const LONG tx = x - kScale, ty = y - kScale;
        if (tx >= 0 && ty >= 0) {
            const int row = static_cast<int>(ty / glyphH), col = static_cast<int>(tx / glyphW);
            const int gx = static_cast<int>(tx % glyphW) / kScale, gy = static_cast<int>(ty % glyphH) / kScale;
            if (row < 2 && gx < 3 && gy < 5 && col < static_cast<int>(std::strlen(lines[row]))) {
                const char ch = lines[row][col];
                const int glyph = ch == ':' ? 10 : ch - '0';
                if (glyph >= 0 && glyph <= 10 && ((kFont[glyph][gy] >> (2 - gx)) & 1)) return kText;
            }
        }
        return kTextBox;
    }
    if (!signal) return kBlueScreen;
    const LONG shifted = (x + frame * 4) % width;
    return kBars[(shifted * 8 / width) & 7];
}

}  // namespace

void DrawTestFrame(BYTE* out, LONG width, LONG height, PixelFormat format, LONG frame, LONG fps, bool signal) {
    if (!out || width <= 0 || height <= 0) return;
    char lines[2][32];
    TextLines(frame, fps, lines);
    for (LONG y = 0; y < height; ++y) {
        if (format == PixelFormat::RGB24) {
            BYTE* row = out + static_cast<size_t>(height - 1 - y) * width * 3;
            for (LONG x = 0; x < width; ++x) {
                const Rgb c = Pixel(x, y, width, frame, lines, signal);
                row[x * 3] = c.b;
                row[x * 3 + 1] = c.g;
                row[x * 3 + 2] = c.r;
            }
            continue;
        }
        BYTE* row = out + static_cast<size_t>(y) * width * 2;
        for (LONG x = 0; x + 1 < width + 1; x += 2) {
            const Rgb a = Pixel(x, y, width, frame, lines, signal);
            const Rgb b = x + 1 < width ? Pixel(x + 1, y, width, frame, lines, signal) : a;
            const BYTE y0 = Y(a), y1 = Y(b);
            const BYTE u = static_cast<BYTE>((U(a) + U(b) + 1) / 2), v = static_cast<BYTE>((V(a) + V(b) + 1) / 2);
            BYTE* p = row + x * 2;
            if (x + 1 >= width) break;
            if (format == PixelFormat::YUY2) {
                p[0] = y0; p[1] = u; p[2] = y1; p[3] = v;
            } else {
                p[0] = u; p[1] = y0; p[2] = v; p[3] = y1;
            }
        }
    }
}

void FillTestTone(BYTE* out, LONG frames, WORD channels, DWORD sampleRate, LONGLONG first) {
    auto* samples = reinterpret_cast<int16_t*>(out);
    for (LONG i = 0; i < frames; ++i) {
        const double t = static_cast<double>(first + i) / sampleRate;
        for (WORD c = 0; c < channels; ++c) {
            const double v = std::sin(2.0 * M_PI * 440.0 * (c + 1) * t) * 16384.0;
            samples[i * channels + c] = static_cast<int16_t>(std::lround(v));
        }
    }
}

}  // namespace dshow::devices
