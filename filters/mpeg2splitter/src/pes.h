#pragma once
// PES packet headers of a program stream, as the splitter reads them, and the
// time stamps they carry.
#include <cstddef>

#include "dshow/streams.h"

namespace mpeg2splitter {

struct PesHeader {
    BYTE streamId = 0;
    size_t total = 0;          // the whole packet from its start code
    size_t payloadOffset = 0;  // from the start code; equals total when the header fills the packet
    bool hasPts = false;
    LONGLONG pts = 0;  // 33 bits
};

enum class PesParse { Ok, NeedMore, Bad };

// True when p (at least 4 bytes) starts a packet 00 00 01 with a stream id of 0xBC or above.
inline bool StartsPesPacket(const BYTE* p) { return p[0] == 0 && p[1] == 0 && p[2] == 1 && p[3] >= 0xBC; }

// Reads the header of the packet at p, `avail` bytes being there. The packet must fit
// with `spare` bytes behind it, else NeedMore. Bad for a header that cannot be a packet.
PesParse ParsePesHeader(const BYTE* p, size_t avail, size_t spare, PesHeader* out);

// The next PES packet (id 0xBC or above) at or after *pos in [data, data + n) that fits
// with `spare` bytes behind it: true with its header and *pos at its start code. False
// where the walk ends, *pos then at the first byte that may yet begin a packet. Headers
// that cannot be a packet are stepped over.
bool NextPes(const BYTE* data, size_t n, size_t spare, size_t* pos, PesHeader* out);

// Offset of the first 00 00 01 at or after `from` in [p, p + n) with room for the
// fourth byte; n - 3 (or 0) when there is none.
size_t FindStartCode(const BYTE* p, size_t n, size_t from);

// (pts - first) modulo 2^33 as a signed 33-bit count of 90 kHz ticks, in 100 ns units.
REFERENCE_TIME PtsToTime(LONGLONG pts, LONGLONG first);

}  // namespace mpeg2splitter
