// Writing an 8-bit indexed picture as a GIF87a file with variable-width LZW codes.
#include <cstdio>
#include <cstring>
#include <vector>

#include "image/gif_codec.h"

namespace {

// Writes a one-image GIF87a file from 8-bit indexes and a 256-entry colour table. GIFWrite lays
// down the header, table and descriptor, and GifWriter::Compress turns the pixels into LZW codes.
// Output packs those codes into bytes, which Put and FlushBlock gather into length-prefixed
// sub-blocks. A write error sticks in m_ok and is checked once at the end, when a failed file is
// deleted.
constexpr int kHashSize = 5003;  // a prime a little above 4096 × 1.2
constexpr int kHashShift = 4;
constexpr int kMaxCodes = 4096;
constexpr int kClearCode = 256;
constexpr int kEndCode = 257;
constexpr int kFirstFree = 258;

class GifWriter {
public:
    explicit GifWriter(FILE* file) : m_file(file) {}

    bool Bytes(const void* data, size_t size) {
        // After the first failure nothing more is written, so callers need not check each call.
        m_ok = m_ok && std::fwrite(data, 1, size, m_file) == size;
        return m_ok;
    }
    void Byte(int b) {
        const BYTE v = BYTE(b);
        Bytes(&v, 1);
    }
    void Word(int w) {
        Byte(w & 0xFF);
        Byte((w >> 8) & 0xFF);
    }
    bool Ok() const { return m_ok; }

    // Needs at least one pixel, since the first one starts the prefix. Each round extends the
    // prefix while the table knows the longer string; otherwise it emits the prefix and starts
    // again from the current pixel.
    void Compress(const BYTE* pixels, size_t count) {
        std::vector<int32_t> keys(kHashSize, -1);
        std::vector<uint16_t> codes(kHashSize, 0);
        int prefix = pixels[0];
        Output(kClearCode);
        for (size_t n = 1; n < count; ++n) {
            const int c = pixels[n];
            // Prefixes stay below 4096, so 12 bits separate them from the pixel and each pair has
            // its own key. Pixel 2 after prefix 5 gives 8197.
            const int32_t key = (int32_t(c) << 12) + prefix;
            // Both operands stay below 4096, so the start slot lies within the table.
            int i = (c << kHashShift) ^ prefix;
            bool found = keys[size_t(i)] == key;
            if (!found && keys[size_t(i)] >= 0) {
                // The step is never a multiple of the prime table size, so repeated steps can
                // reach every slot.
                const int step = i == 0 ? 1 : kHashSize - i;
                for (;;) {
                    i -= step;
                    if (i < 0) i += kHashSize;
                    if (keys[size_t(i)] == key) {
                        found = true;
                        break;
                    }
                    if (keys[size_t(i)] <= 0) break;
                }
            }
            if (found) {
                prefix = codes[size_t(i)];
                continue;
            }
            Output(prefix);
            prefix = c;
            if (m_nextFree < kMaxCodes) {
                codes[size_t(i)] = uint16_t(m_nextFree++);
                keys[size_t(i)] = key;
            } else {
                std::fill(keys.begin(), keys.end(), -1);
                m_nextFree = kFirstFree;
                // Set before the call so that Output writes the clear code at the old width and
                // only then returns to 9 bits, just as a decoder does.
                m_clearing = true;
                Output(kClearCode);
            }
        }
        Output(prefix);
        Output(kEndCode);
    }

private:
    void Output(int code) {
        // At most 7 bits are pending here, so with a 12-bit code the accumulator holds 19 at most.
        m_accumulator &= (uint32_t(1) << m_bits) - 1;
        m_accumulator |= uint32_t(code) << m_bits;
        m_bits += m_width;
        while (m_bits >= 8) {
            Put(BYTE(m_accumulator & 0xFF));
            m_accumulator >>= 8;
            m_bits -= 8;
        }
        // The width changes after the code is written, because a decoder defines its entries one
        // code later than this table does.
        if (m_nextFree > m_maxCode || m_clearing) {
            if (m_clearing) {
                m_width = 9;
                m_maxCode = 511;
                m_clearing = false;
            } else {
                ++m_width;
                // At 12 bits the limit is 4096, which m_nextFree never exceeds, so codes grow no
                // wider.
                m_maxCode = m_width == 12 ? kMaxCodes : (1 << m_width) - 1;
            }
        }
        if (code == kEndCode) {
            // The last partial byte goes out with its unused high bits zero.
            while (m_bits > 0) {
                Put(BYTE(m_accumulator & 0xFF));
                m_accumulator >>= 8;
                m_bits -= 8;
            }
            FlushBlock();
            m_ok = m_ok && std::fflush(m_file) == 0;
        }
    }

    void Put(BYTE b) {
        m_block[m_count++] = b;
        if (m_count >= 254) FlushBlock();
    }

    void FlushBlock() {
        // An empty block would write a length of 0, which readers take as the end of the image
        // data.
        if (m_count == 0) return;
        Byte(m_count);
        Bytes(m_block, size_t(m_count));
        m_count = 0;
    }

    FILE* m_file;
    bool m_ok = true;
    uint32_t m_accumulator = 0;
    int m_bits = 0;
    int m_width = 9;
    int m_maxCode = 511;
    int m_nextFree = kFirstFree;
    bool m_clearing = false;
    BYTE m_block[256] = {};
    int m_count = 0;
};

}  // namespace

BOOL CGifCodec::GIFWrite(const BYTE* pixels, const CString& fileName, int width, int height, int background,
                         const DWORD* red, const DWORD* green, const DWORD* blue) {
    if (!pixels || !red || !green || !blue || width < 1 || height < 1 || width > 0xFFFF || height > 0xFFFF) {
        m_error = "Error, bad GIF picture";
        return FALSE;
    }
    FILE* file = std::fopen(fileName, "wb");
    if (!file) {
        m_error = "Can't open GIF for writing";
        return FALSE;
    }
    GifWriter out(file);
    out.Bytes("GIF87a", 6);
    out.Word(width);
    out.Word(height);
    out.Byte(0xE7);  // a global table of 256 entries
    out.Byte(background);
    out.Byte(0);
    for (int i = 0; i < 256; ++i) {
        out.Byte(int(red[i] & 0xFF));
        out.Byte(int(green[i] & 0xFF));
        out.Byte(int(blue[i] & 0xFF));
    }
    out.Byte(0x2C);
    out.Word(0);
    out.Word(0);
    out.Word(width);
    out.Word(height);
    out.Byte(0);
    // The minimum code size matches kClearCode 256 and the starting width of 9 bits.
    out.Byte(8);
    out.Compress(pixels, size_t(width) * size_t(height));
    out.Byte(0);
    out.Byte(0x3B);
    // Closing can still fail while buffered data is written, so its result counts as well.
    const bool closed = std::fclose(file) == 0;
    if (!out.Ok() || !closed) {
        m_error = "Error writing GIF file";
        std::remove(fileName);
        return FALSE;
    }
    return TRUE;
}
