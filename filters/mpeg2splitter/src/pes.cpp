// PES packet headers of a program stream, as the splitter reads them, and the time stamps they carry.
#include "pes.h"

#include <cstring>

namespace mpeg2splitter {

namespace {

// Ids whose packets have no extended header (padding, private stream 2, ECM, EMM,
// DSM-CC, program stream directory and friends).
bool HasShortHeader(BYTE id) {
    return id == 0xBC || id == 0xBE || id == 0xBF || id == 0xF0 || id == 0xF1 || id == 0xF2 || id == 0xF8 || id == 0xFF;
}

// A PTS field whose marker bits are wrong is no PTS.
bool ReadPts(const BYTE* f, LONGLONG* pts) {
    if ((f[0] >> 5) != 1 || !(f[2] & 1) || !(f[4] & 1) || !(f[0] & 1)) return false;
    *pts = (static_cast<LONGLONG>((f[0] >> 1) & 7) << 30) | (static_cast<LONGLONG>((f[1] << 8 | f[2]) >> 1) << 15) |
           static_cast<LONGLONG>((f[3] << 8 | f[4]) >> 1);
    return true;
}

// Where the next PES packet may start: the next start code whose id is 0xBC or above.
size_t NextPacketStart(const BYTE* data, size_t length, size_t from) {
    for (;;) {
        const size_t at = FindStartCode(data, length, from);
        if (at + 3 >= length || data[at + 3] >= 0xBC) return at;
        from = at + 1;
    }
}

}  // namespace

PesParse ParsePesHeader(const BYTE* p, size_t avail, size_t spare, PesHeader* out) {
    if (avail < 6) return PesParse::NeedMore;
    const BYTE id = p[3];
    const size_t total = (static_cast<size_t>(p[4]) << 8 | p[5]) + 6;
    if (total + spare > avail) return PesParse::NeedMore;
    out->streamId = id;
    out->total = total;
    out->hasPts = false;
    out->pts = 0;
    if (HasShortHeader(id)) {
        out->payloadOffset = 6;
        return PesParse::Ok;
    }
    if (total < 9) return PesParse::Bad;
    const size_t headerEnd = 9 + static_cast<size_t>(p[8]);
    // A header longer than its packet leaves no payload.
    out->payloadOffset = headerEnd < total ? headerEnd : total;
    // The PTS only counts when the header and the packet hold all five of its bytes.
    if ((p[7] & 0x80) && headerEnd >= 14 && total >= 14) out->hasPts = ReadPts(p + 9, &out->pts);
    return PesParse::Ok;
}

bool NextPes(const BYTE* data, size_t n, size_t spare, size_t* pos, PesHeader* out) {
    while (n - *pos > 4) {
        *pos = NextPacketStart(data, n, *pos);
        if (n - *pos <= 4) return false;
        switch (ParsePesHeader(data + *pos, n - *pos, spare, out)) {
            case PesParse::Ok:
                return true;
            case PesParse::NeedMore:
                return false;
            case PesParse::Bad:
                *pos += 4;
                break;
        }
    }
    return false;
}

size_t FindStartCode(const BYTE* p, size_t n, size_t from) {
    if (n < 4) return 0;
    const size_t last = n - 3;  // a start code needs its fourth byte
    size_t i = from;
    while (i < last) {
        const void* hit = std::memchr(p + i + 2, 1, last - i);
        if (!hit) return last;
        const size_t one = static_cast<const BYTE*>(hit) - p;  // p[one] == 1, one >= i + 2
        if (p[one - 1] == 0 && p[one - 2] == 0) return one - 2;
        i = one - 1;
    }
    return last;
}

REFERENCE_TIME PtsToTime(LONGLONG pts, LONGLONG first) {
    constexpr LONGLONG kWrap = 1LL << 33;
    LONGLONG delta = (pts - first) & (kWrap - 1);
    if (delta >= kWrap / 2) delta -= kWrap;
    return llMulDiv(delta, UNITS, 90000, 0);
}

}  // namespace mpeg2splitter
