// The built-in devices' picture and sound.
#include "test_pattern.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <numeric>
#include <vector>

namespace dshow::devices {

namespace {

// Kept in red, green, blue order; DrawRow reverses it for RGB24, which is stored blue first.
struct Rgb {
    BYTE r, g, b;
};

// White, yellow, cyan, green, magenta, red, blue and black, within 16 to 235. Pixel masks its
// index with 7, so the table must keep eight entries.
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
// A glyph cell is one font dot wider and taller than the 3x5 glyph, which leaves the gap between
// characters: 12 by 18 pixels. The text box below comes to 150 by 42.
constexpr int kGlyphW = 4 * kScale, kGlyphH = 6 * kScale;
// The black box of the two text lines in the top left corner.
constexpr LONG kBoxW = 12 * kGlyphW + 2 * kScale, kBoxH = 2 * kGlyphH + 2 * kScale;

// Integer BT.601 conversion: weights scaled by 256, with 128 added to round. White at 235 gives 16
// + (51828 >> 8) = 218.
BYTE Y(Rgb c) { return static_cast<BYTE>(16 + ((66 * c.r + 129 * c.g + 25 * c.b + 128) >> 8)); }
// The weights add up to zero, so any grey gives 128. The sum may be negative and relies on an
// arithmetic shift: yellow gives 128 - 96 = 32.
BYTE U(Rgb c) { return static_cast<BYTE>(128 + ((-38 * c.r - 74 * c.g + 112 * c.b + 128) >> 8)); }
BYTE V(Rgb c) { return static_cast<BYTE>(128 + ((112 * c.r - 94 * c.g - 18 * c.b + 128) >> 8)); }

// The two text lines: the frame counter and the clock.
void TextLines(LONG frame, LONG fps, char lines[2][32]) {
    // The counter wraps after 999999 to stay at six digits.
    std::snprintf(lines[0], 32, "%06ld", static_cast<long>(frame % 1000000));
    const long seconds = fps > 0 ? frame / fps : 0;
    // Hours, minutes, seconds and frame within the second. At 30 fps frame 1835 is 61 seconds and
    // 5 frames, "00:01:01:05". These 11 characters fit the 12 columns of the box.
    std::snprintf(lines[1], 32, "%02ld:%02ld:%02ld:%02ld", (seconds / 3600) % 100, (seconds / 60) % 60, seconds % 60,
                  fps > 0 ? static_cast<long>(frame % fps) : 0L);
}

// The colour of one pixel of the picture.
Rgb Pixel(LONG x, LONG y, LONG width, LONG frame, const char lines[2][32], bool signal) {
    const int glyphW = kGlyphW, glyphH = kGlyphH;
    // The box is tested before the signal, so counter and clock stay visible on the blue screen
    // too.
    if (x < kBoxW && y < kBoxH) {
        const LONG tx = x - kScale, ty = y - kScale;
        if (tx >= 0 && ty >= 0) {
            // Cell first, then font dot within the cell. Pixel (20, 10) becomes (17, 7) inside the
            // margin: row 0, column 1, dot (1, 2).
            const int row = static_cast<int>(ty / glyphH), col = static_cast<int>(tx / glyphW);
            const int gx = static_cast<int>(tx % glyphW) / kScale, gy = static_cast<int>(ty % glyphH) / kScale;
            // Dot column 3 and dot row 5 are the gaps between characters. The bottom margin yields
            // row 2, so row is tested before it indexes lines.
            if (row < 2 && gx < 3 && gy < 5 && col < static_cast<int>(std::strlen(lines[row]))) {
                const char ch = lines[row][col];
                const int glyph = ch == ':' ? 10 : ch - '0';
                // The leftmost dot is the highest of the three bits.
                if (glyph >= 0 && glyph <= 10 && ((kFont[glyph][gy] >> (2 - gx)) & 1)) return kText;
            }
        }
        return kTextBox;
    }
    if (!signal) return kBlueScreen;
    // The bars move left by 4 pixels a frame and wrap around. At width 720, x = 0 in frame 30 is
    // shifted to 120, and 120 * 8 / 720 = 1 picks yellow.
    const LONG shifted = (x + frame * 4) % width;
    return kBars[(shifted * 8 / width) & 7];
}

// Pixels [0, xEnd) of picture row y, written to `row` (for the packed formats whole
// pairs, so a pair that starts before xEnd is written whole).
void DrawRow(BYTE* row, LONG y, LONG xEnd, LONG width, PixelFormat format, LONG frame, const char lines[2][32],
             bool signal) {
    if (format == PixelFormat::RGB24) {
        for (LONG x = 0; x < xEnd; ++x) {
            const Rgb c = Pixel(x, y, width, frame, lines, signal);
            row[x * 3] = c.b;
            row[x * 3 + 1] = c.g;
            row[x * 3 + 2] = c.r;
        }
        return;
    }
    // Two pixels share one pair of chroma values, so a pair needs both inside the picture; the
    // last column of an odd width is not written.
    for (LONG x = 0; x < xEnd && x + 1 < width; x += 2) {
        const Rgb a = Pixel(x, y, width, frame, lines, signal);
        const Rgb b = Pixel(x + 1, y, width, frame, lines, signal);
        const BYTE y0 = Y(a), y1 = Y(b);
        // The chroma of the two pixels is averaged, rounding up. The sums are computed as int, so
        // they cannot overflow a byte.
        const BYTE u = static_cast<BYTE>((U(a) + U(b) + 1) / 2), v = static_cast<BYTE>((V(a) + V(b) + 1) / 2);
        BYTE* p = row + x * 2;
        if (format == PixelFormat::YUY2) {
            p[0] = y0;
            p[1] = u;
            p[2] = y1;
            p[3] = v;
        } else {
            // Any format other than RGB24 and YUY2 is written in this order, chroma before luma.
            p[0] = u;
            p[1] = y0;
            p[2] = v;
            p[3] = y1;
        }
    }
}

BYTE* RowOf(BYTE* out, LONG y, LONG width, LONG height, PixelFormat format) {
    // RGB24 pictures are stored bottom-up, as in a DIB: at height 480, picture row 0 is the last
    // row in memory. Rows follow each other without padding.
    if (format == PixelFormat::RGB24) return out + static_cast<size_t>(height - 1 - y) * width * 3;
    return out + static_cast<size_t>(y) * width * 2;
}

}  // namespace

void DrawTestFrame(BYTE* out, LONG width, LONG height, PixelFormat format, LONG frame, LONG fps, bool signal) {
    if (!out || width <= 0 || height <= 0) return;
    char lines[2][32];
    TextLines(frame, fps, lines);
    const size_t rowBytes = static_cast<size_t>(width) * (format == PixelFormat::RGB24 ? 3 : 2);
    // Every row below the text box is the same: draw one and copy it. Only the box's
    // corner of the rows beside it differs from that row.
    const LONG boxRows = std::min(height, kBoxH);
    // A picture no taller than the box has no row below it to use as the template, and boxRows
    // would point past its end.
    if (boxRows == height) {
        for (LONG y = 0; y < height; ++y)
            DrawRow(RowOf(out, y, width, height, format), y, width, width, format, frame, lines, signal);
        return;
    }
    const BYTE* bars = RowOf(out, boxRows, width, height, format);
    DrawRow(RowOf(out, boxRows, width, height, format), boxRows, width, width, format, frame, lines, signal);
    for (LONG y = 0; y < height; ++y) {
        // This row is the template itself; memcpy must not be given overlapping source and
        // destination.
        if (y == boxRows) continue;
        BYTE* row = RowOf(out, y, width, height, format);
        std::memcpy(row, bars, rowBytes);
        // The copy already supplied everything right of the box. Its width of 150 is even, so the
        // last pair of a packed format ends exactly at its edge.
        if (y < boxRows) DrawRow(row, y, std::min(width, kBoxW), width, format, frame, lines, signal);
    }
}

// Computes every pixel without copying rows, so its result does not depend on the rows below the
// box being alike.
void DrawTestFrameByPixel(BYTE* out, LONG width, LONG height, PixelFormat format, LONG frame, LONG fps, bool signal) {
    if (!out || width <= 0 || height <= 0) return;
    char lines[2][32];
    TextLines(frame, fps, lines);
    for (LONG y = 0; y < height; ++y)
        DrawRow(RowOf(out, y, width, height, format), y, width, width, format, frame, lines, signal);
}

namespace {

// One period of every channel's sine, computed once per format: every channel's
// frequency is a multiple of 440 Hz, so the whole tone repeats after
// sampleRate / gcd(sampleRate, 440) samples.
struct ToneTable {
    DWORD sampleRate = 0;
    WORD channels = 0;
    std::vector<int16_t> samples;  // interleaved, one period
};

// Returns the cached table for this format or builds it. Tables are never removed or changed once
// stored, so the caller can read one after the lock is released.
std::shared_ptr<const ToneTable> ToneFor(WORD channels, DWORD sampleRate) {
    static std::mutex lock;
    static std::vector<std::shared_ptr<const ToneTable>> tables;
    std::lock_guard<std::mutex> guard(lock);
    for (const auto& t : tables)
        if (t->sampleRate == sampleRate && t->channels == channels) return t;
    auto table = std::make_shared<ToneTable>();
    table->sampleRate = sampleRate;
    table->channels = channels;
    // At 48000 Hz the gcd is 40 and the period 1200 samples, 11 cycles of 440 Hz; at 44100 Hz it
    // is 20 and 2205 samples.
    const DWORD period = sampleRate / std::gcd(sampleRate, DWORD{440});
    table->samples.resize(static_cast<size_t>(period) * channels);
    for (DWORD i = 0; i < period; ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        for (WORD c = 0; c < channels; ++c) {
            // Channel 0 sounds at 440 Hz, channel 1 at 880 Hz and so on. The amplitude is half of
            // full scale, so the rounded value fits 16 bits.
            const double v = std::sin(2.0 * M_PI * 440.0 * (c + 1) * t) * 16384.0;
            table->samples[static_cast<size_t>(i) * channels + c] = static_cast<int16_t>(std::lround(v));
        }
    }
    tables.push_back(table);
    return table;
}

}  // namespace

// The phase follows from first alone and nothing is remembered between calls. The tone is
// continuous when each call's first is the previous one plus its frames.
void FillTestTone(BYTE* out, LONG frames, WORD channels, DWORD sampleRate, LONGLONG first) {
    if (!out || frames <= 0 || channels == 0) return;
    // A zero rate would give an empty period and a division by zero below, and a negative position
    // a negative remainder; both produce silence instead.
    if (sampleRate == 0 || first < 0) {
        std::memset(out, 0, static_cast<size_t>(frames) * channels * sizeof(int16_t));
        return;
    }
    const auto table = ToneFor(channels, sampleRate);
    const size_t period = table->samples.size() / channels;
    size_t at = static_cast<size_t>(first % static_cast<LONGLONG>(period));
    auto* samples = reinterpret_cast<int16_t*>(out);
    for (LONG done = 0; done < frames;) {
        // Copies up to the end of the period, then goes on from its start. With a period of 1200,
        // position 1000 and 1024 frames wanted, it copies 200 and then 824.
        const size_t run = std::min<size_t>(period - at, static_cast<size_t>(frames - done));
        std::memcpy(samples + static_cast<size_t>(done) * channels, table->samples.data() + at * channels,
                    run * channels * sizeof(int16_t));
        done += static_cast<LONG>(run);
        at = 0;
    }
}

}  // namespace dshow::devices
