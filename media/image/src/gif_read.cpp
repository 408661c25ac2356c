// Reading the first image of a GIF file: the blocks, the variable-width LZW codes
// and the (optionally interlaced) rows.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "dib_layout.h"
#include "image/gif_codec.h"
#include "stdio_file.h"

namespace {

// Decodes the first image of a GIF file into a packed red-green-blue buffer. GIFRead checks the
// header, reads the global colour table, skips ahead to the first image descriptor and allocates
// zeroed pixels. DecodeImage then pulls values from LzwDecoder, which pulls codes from CodeReader,
// and places them in the order RowOrder gives. They share one file position, so each step must
// consume exactly its own bytes. GIFRead reports failure by a null result and a text in m_error.
// GifGetSize reads just the dimensions, and SwapRedBlue reorders finished pixels in place.
constexpr int kMaxCodes = 4096;

// Fails the image: a code no table entry stands for, or a value no colour has.
constexpr int kBroken = -3;
// Kept apart from CodeReader's -1 for data that ran out, though DecodeImage accepts both as the
// end of the picture.
constexpr int kEnd = -2;

using File = image::detail::StdioFile;

// The colour table as planes: 256 reds, 256 greens, 256 blues.
struct ColourTable {
    BYTE planes[3 * 256] = {};
    bool Read(File& file, int entries) {
        for (int i = 0; i < entries; ++i) {
            BYTE rgb[3];
            if (!file.Read(rgb, 3)) return false;
            planes[i] = rgb[0], planes[256 + i] = rgb[1], planes[512 + i] = rgb[2];
        }
        return true;
    }
};

WORD Le16(const BYTE* p) { return WORD(p[0] | (p[1] << 8)); }

// Sub-blocks of image data as one stream of codes, least significant bit first.
class CodeReader {
public:
    explicit CodeReader(File& file) : m_file(file) {}

    // The next sub-block into `to`; its length, 0 for the terminator or the end of the file.
    int ReadBlock(BYTE* to) {
        // The length byte is at most 255, so the target must hold that many; a negative result at
        // the end of the file counts as a terminator.
        const int count = m_file.Byte();
        if (count <= 0) {
            m_lastBlockEmpty = true;
            return 0;
        }
        const int got = int(std::fread(to, 1, size_t(count), m_file.get()));
        m_lastBlockEmpty = false;
        if (got < count) m_exhausted = true;  // a file cut inside a block: nothing follows
        return got;
    }

    // The next code of `width` bits; -1 once the data is used up.
    int Read(int width) {
        if (m_bit + width > m_end) {
            if (m_exhausted) return -1;
            // Keep the two last bytes: a code may straddle sub-blocks.
            m_buffer[0] = m_buffer[m_bytes - 2];
            m_buffer[1] = m_buffer[m_bytes - 1];
            const int count = ReadBlock(m_buffer + 2);
            if (count == 0) m_exhausted = true;
            m_bytes = 2 + count;
            // The unread bits now sit at the end of the two kept bytes. With m_end 96 and m_bit
            // 91, five bits are left and reading goes on at bit 11. On the first call both are 0,
            // which gives 16, the start of the new data.
            m_bit = m_bit - m_end + 16;
            m_end = m_bytes * 8;
            if (m_bit + width > m_end) return -1;
        }
        int code = 0;
        for (int i = 0; i < width; ++i, ++m_bit) code |= ((m_buffer[m_bit / 8] >> (m_bit % 8)) & 1) << i;
        return code;
    }

    // Drops the sub-blocks up to the terminator.
    void SkipRest() {
        // Once the terminator is consumed, the next byte belongs to the following block and must
        // not be taken for a length.
        if (m_lastBlockEmpty) return;
        BYTE scratch[256];
        while (ReadBlock(scratch) > 0) {
        }
    }

    bool LastBlockEmpty() const { return m_lastBlockEmpty; }

private:
    File& m_file;
    // Two carried bytes, then the longest possible sub-block.
    BYTE m_buffer[2 + 255] = {};
    int m_bit = 0;
    int m_end = 0;
    int m_bytes = 2;
    bool m_lastBlockEmpty = false;
    bool m_exhausted = false;
};

// Codes into pixel values through the string table.
class LzwDecoder {
public:
    // Codes below m_clear stand for themselves, so their suffixes are set once here and Reset
    // leaves them alone. With a minimum size of 2, clear is 4, end is 5, the first free entry is 6
    // and codes start at 3 bits.
    LzwDecoder(CodeReader& codes, int minCodeSize)
        : m_codes(codes), m_clear(1 << minCodeSize), m_endCode(m_clear + 1), m_initialWidth(minCodeSize + 1) {
        Reset();
        for (int i = 0; i < m_clear; ++i) m_suffix[i] = uint16_t(i);
    }

    // The next pixel value; kEnd or -1 when the data ends, kBroken when it is damaged.
    int Next() {
        // The first code is read through Restart, so a stream decodes whether or not it opens with
        // a clear code.
        if (m_fresh) {
            m_fresh = false;
            return Restart();
        }
        // One code can stand for many pixels; the ones left over from the last code are handed out
        // before another is read.
        if (m_top > 0) return m_stack[--m_top];
        int code = m_codes.Read(m_width);
        if (code < 0) return code;
        if (code == m_clear) {
            Reset();
            return Restart();
        }
        if (code == m_endCode) {
            m_codes.SkipRest();
            return kEnd;
        }
        // A code may only name an entry that exists, or the one being defined.
        if (code > m_nextFree || (code == m_nextFree && m_nextFree >= kMaxCodes)) return kBroken;
        const int incoming = code;
        // The code names the entry this very step defines: the previous string plus its own first
        // pixel. With a minimum size of 2, codes 1 and 6 after a clear give 1, then 1 1. The extra
        // pixel is pushed first because the stack reverses the order.
        if (code == m_nextFree) {
            m_stack[m_top++] = m_first;
            code = m_previous;
        }
        while (code >= m_clear) {
            // Every entry's prefix is an older entry, so a chain is shorter than the table.
            if (m_top >= kMaxCodes) return kBroken;
            m_stack[m_top++] = m_suffix[code];
            code = m_prefix[code];
        }
        m_first = m_suffix[code];
        m_stack[m_top++] = m_first;
        // The new entry is the previous string extended by the first pixel of the current one.
        // Once the table is full, decoding continues with the entries it has.
        if (m_nextFree < kMaxCodes) {
            m_prefix[m_nextFree] = uint16_t(m_previous);
            m_suffix[m_nextFree] = uint16_t(m_first);
            ++m_nextFree;
            // Codes widen as soon as the next free entry no longer fits: entry 8 moves 3-bit codes
            // to 4. The limit stops at 4096, so the width never passes 12.
            if (m_nextFree >= m_limit && m_limit < kMaxCodes) {
                m_limit *= 2;
                ++m_width;
            }
        }
        m_previous = incoming;
        return m_stack[--m_top];
    }

private:
    // Old prefixes and suffixes can stay, since Next refuses codes beyond m_nextFree and each
    // entry is rewritten before it can be used again.
    void Reset() {
        m_width = m_initialWidth;
        m_limit = 2 * m_clear;
        m_nextFree = m_clear + 2;
        m_top = 0;
    }

    // The first code after a clear names a colour by itself.
    int Restart() {
        int code;
        // Several clear codes in a row count as one.
        do {
            code = m_codes.Read(m_width);
        } while (code == m_clear);
        if (code < 0) return code;
        if (code == m_endCode) {
            m_codes.SkipRest();
            return kEnd;
        }
        // No string entries exist right after a clear, so a larger code has nothing to refer to.
        if (code > m_endCode) return kBroken;
        m_first = m_previous = code;
        return code;
    }

    CodeReader& m_codes;
    const int m_clear;
    const int m_endCode;
    const int m_initialWidth;
    int m_width = 0;
    int m_limit = 0;
    int m_nextFree = 0;
    int m_first = 0;
    int m_previous = 0;
    bool m_fresh = true;
    uint16_t m_prefix[kMaxCodes] = {};
    uint16_t m_suffix[kMaxCodes] = {};
    // The chain loop in Next stops at kMaxCodes entries, and the string's first pixel is pushed
    // after it, hence the extra slot.
    int m_stack[kMaxCodes + 1] = {};
    int m_top = 0;
};

// Rows in file order: top to bottom, or the four interlaced passes.
class RowOrder {
public:
    RowOrder(int height, bool interlaced) : m_height(height), m_interlaced(interlaced) {}
    int Row() const { return m_row; }
    bool Done() const { return m_row >= m_height; }
    void Advance() {
        if (!m_interlaced) {
            ++m_row;
            return;
        }
        static const int kStep[4] = {8, 8, 4, 2};
        static const int kStart[4] = {0, 4, 2, 1};
        // Passes with no row in a short picture are skipped by the loop. For height 5 the rows
        // come as 0, 4, 2, 1, 3, and the next step to 5 makes Done true.
        m_row += kStep[m_pass];
        while (m_row >= m_height && m_pass < 3) m_row = kStart[++m_pass];
    }

private:
    int m_height;
    bool m_interlaced;
    int m_pass = 0;
    int m_row = 0;
};

bool DecodeImage(File& file, const ColourTable& table, BYTE* pixels, int width, int height, bool interlaced) {
    const int minCodeSize = file.Byte();
    // Codes start one bit wider than this, so 11 already gives the 12-bit codes that fill the
    // table.
    if (minCodeSize < 1 || minCodeSize > 11) return false;
    CodeReader codes(file);
    // The tables and the stack take about 32 KB, so the decoder is put on the heap.
    auto lzw = std::make_unique<LzwDecoder>(codes, minCodeSize);
    RowOrder rows(height, interlaced);
    int x = 0;
    while (!rows.Done()) {
        const int v = lzw->Next();
        if (v == kBroken) return false;
        if (v < 0) return true;  // the data ended early: the rest stays 0
        // Minimum sizes above 8 allow values beyond the 256 entries of a colour plane.
        if (v >= 256) return false;
        BYTE* px = pixels + (size_t(rows.Row()) * width + x) * 3;
        px[0] = table.planes[v], px[1] = table.planes[256 + v], px[2] = table.planes[512 + v];
        if (++x == width) {
            x = 0;
            rows.Advance();
        }
    }
    // Reading the end code also skips the remaining sub-blocks. The result is ignored because the
    // picture is already complete.
    lzw->Next();  // normally the end code
    return true;
}

}  // namespace

CGifCodec::CGifCodec() : m_error("No Error") {}

CGifCodec::~CGifCodec() = default;

// The caller owns the returned array and must release it with delete[]. The size pointers may be
// null, and they are written only on success.
BYTE* CGifCodec::GIFRead(const CString& fileName, int* width, int* height) {
    if (fileName.IsEmpty()) {
        m_error = "No Name Given";
        return nullptr;
    }
    File file(fileName, "rb");
    if (!file.get()) {
        m_error = CString("Cant open GIF :\n") + fileName;
        return nullptr;
    }
    BYTE magic[6];
    if (!file.Read(magic, 6)) {
        m_error = CString("Error reading GIF Magic #\n") + fileName;
        return nullptr;
    }
    if (std::memcmp(magic, "GIF", 3) != 0) {
        m_error = CString("Error, ") + fileName + " is not a valid .GIF file";
        return nullptr;
    }
    if (std::memcmp(magic + 3, "87a", 3) != 0 && std::memcmp(magic + 3, "89a", 3) != 0) {
        m_error = "Error, Bad GIF Version number";
        return nullptr;
    }
    BYTE screen[7];
    if (!file.Read(screen, 7)) {
        m_error = "Error, failed to GIF read screen descriptor.\nGiving up";
        return nullptr;
    }
    ColourTable global;
    // The low three bits give the table size, from 2 entries for 0 to 256 for 7. Entries the file
    // does not supply stay black.
    if ((screen[4] & 0x80) && !global.Read(file, 2 << (screen[4] & 7))) {
        m_error = "Error reading GIF colormap";
        return nullptr;
    }
    // Only a notice: decoding goes on and the text stays in m_error, so success must be judged by
    // the returned pointer.
    if (screen[6] != 0 && screen[6] != 49) m_error = "Non-square pixels in GIF image.\nIgnoring that fact...";

    for (;;) {
        const int c = file.Byte();
        if (c == EOF) {
            m_error = "Unexpected EOF in GIF.\nGiving up";
            return nullptr;
        }
        if (c == '!') {
            if (file.Byte() == EOF) {
                m_error = "Error on extension read.\nGiving up";
                return nullptr;
            }
            // Only ReadBlock is used here, so nothing is buffered and the file stands right behind
            // the extension's terminator afterwards.
            CodeReader blocks(file);
            BYTE scratch[256];
            while (blocks.ReadBlock(scratch) > 0) {
            }
            continue;
        }
        if (c == ',') break;
    }

    BYTE descriptor[9];
    if (!file.Read(descriptor, 9)) {
        m_error = "Error on dimension read\nGiving up";
        return nullptr;
    }
    // The size is that of the image itself, not of the screen; its offset in the first four bytes
    // is not used.
    const int w = Le16(descriptor + 4), h = Le16(descriptor + 6);
    if (w == 0 || h == 0) {
        m_error = "Error on dimension read\nGiving up";
        return nullptr;
    }
    const size_t size = size_t(w) * size_t(h) * 3;
    // The product is taken in 64 bits, as 65535 × 65535 overflows an int. The parentheses zero the
    // buffer, which DecodeImage relies on when the data ends early.
    BYTE* pixels = int64_t(w) * h > image::detail::kMaxPixels ? nullptr : new (std::nothrow) BYTE[size]();
    if (!pixels) {
        m_error = "Out of Memory in GIFRead";
        return nullptr;
    }
    const bool interlaced = descriptor[8] & 0x40;
    bool ok;
    // A local table replaces the global one entirely for this image.
    if (descriptor[8] & 0x80) {
        ColourTable local;
        if (!local.Read(file, 1 << ((descriptor[8] & 7) + 1))) {
            m_error = "Error reading GIF colormap\nGiving up";
            delete[] pixels;
            return nullptr;
        }
        ok = DecodeImage(file, local, pixels, w, h, interlaced);
        if (!ok) m_error = "Error reading GIF file\nLocalColorMap\nGiving up";
    } else {
        ok = DecodeImage(file, global, pixels, w, h, interlaced);
        if (!ok) m_error = "Error reading GIF file\nGIFScreen Colormap\nGiving up";
    }
    if (!ok) {
        delete[] pixels;
        return nullptr;
    }
    if (width) *width = w;
    if (height) *height = h;
    return pixels;
}

// Both pointers must be valid. They are set to -1 first and keep that value on any failure.
void GifGetSize(const CString& fileName, int* width, int* height) {
    *width = *height = -1;
    if (fileName.IsEmpty()) return;
    File file(fileName, "rb");
    if (!file.get()) return;
    BYTE head[13];
    if (!file.Read(head, 13) || std::memcmp(head, "GIF", 3) != 0 ||
        (std::memcmp(head + 3, "87a", 3) != 0 && std::memcmp(head + 3, "89a", 3) != 0)) {
        return;
    }
    ColourTable global;
    if ((head[10] & 0x80) && !global.Read(file, 2 << (head[10] & 7))) return;
    BYTE descriptor[9];
    // The descriptor has to follow the header and colour table directly; any other byte leaves the
    // size at -1.
    if (file.Byte() != ',' || !file.Read(descriptor, 9)) return;
    *width = Le16(descriptor + 4);
    *height = Le16(descriptor + 6);
}

BOOL SwapRedBlue(BYTE* buffer, int width, int height) {
    if (!buffer) return FALSE;
    // Negative dimensions count as zero, so they change nothing.
    const size_t pixels = size_t(std::max(width, 0)) * size_t(std::max(height, 0));
    for (size_t i = 0; i < pixels; ++i) std::swap(buffer[3 * i], buffer[3 * i + 2]);
    return TRUE;
}
