/*
 * Builds packs, PES packets and elementary stream starts as byte vectors, and keeps what a parser
 * delivers in memory. The frame and sequence builders make payloads, Pes wraps one in a packet,
 * and Append joins packets into a stream for MemoryReader to serve. KeepingFactory makes and owns
 * a sink for each pin asked for, and the sinks store copies, so results can be compared after
 * parsing.
 */
#include "support/pes_builder.h"

#include <algorithm>
#include <cstring>

namespace mpeg2splitter_test {

void Append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

Bytes PackHeader() { return {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 0x01, 0x89, 0xC3, 0xF8}; }

Bytes Pes(BYTE id, const Bytes& payload, long long pts, int headerExtra) {
    const bool hasPts = pts >= 0;
    const int headerData = (hasPts ? 5 : 0) + headerExtra;
    // The length field counts what follows it: 3 fixed header bytes, the header data and the
    // payload. 200 payload bytes with a PTS give 3 + 5 + 200 = 208. It has 16 bits, so the sum
    // must stay below 65536.
    const size_t length = 3 + static_cast<size_t>(headerData) + payload.size();
    Bytes p = {0,
               0,
               1,
               id,
               static_cast<BYTE>(length >> 8),
               static_cast<BYTE>(length),
               0x81,
               static_cast<BYTE>(hasPts ? 0x80 : 0),
               static_cast<BYTE>(headerData)};
    if (hasPts) {
        // The 33 bits are split 3, 15 and 15, each group closed by a marker bit of 1. A PTS of
        // 90000 becomes 21 00 05 BF 21.
        p.push_back(static_cast<BYTE>(0x21 | ((pts >> 29) & 0x0E)));
        p.push_back(static_cast<BYTE>(pts >> 22));
        p.push_back(static_cast<BYTE>(((pts >> 14) & 0xFE) | 1));
        p.push_back(static_cast<BYTE>(pts >> 7));
        p.push_back(static_cast<BYTE>(((pts << 1) & 0xFE) | 1));
    }
    p.insert(p.end(), static_cast<size_t>(headerExtra), 0xFF);
    Append(p, payload);
    return p;
}

// Width and height take 12 bits each, so 0x2D0 and 0x240 pack into 2D 02 40. Aspect 2 with rate
// code 3 gives the byte 0x23.
Bytes SequenceHeader(int frameRateCode, int aspect, bool withExtension) {
    // 720 x 576, bit rate 15000 (× 400), marker, vbv, no matrices.
    Bytes s = {0, 0, 1, 0xB3, 0x2D, 0x02, 0x40, static_cast<BYTE>(aspect << 4 | frameRateCode), 0x0E, 0xA6, 0x23, 0x10};
    if (withExtension) Append(s, {0, 0, 1, 0xB5, 0x14, 0x8A, 0x00, 0x01, 0x00, 0x00});
    Append(s, {0, 0, 1, 0xB8, 0x00, 0x08, 0x00, 0x40, 0, 0, 1, 0x00, 0x00, 0x0F, 0xFF, 0xF8});
    s.resize(240, 0xA5);  // room the detection asks for
    return s;
}

Bytes Mp2Frame(size_t length) {
    Bytes f = {0xFF, 0xFD, 0xA4, 0x00};
    f.resize(length, 0x55);
    return f;
}

Bytes Ac3Frame(int code, size_t length) {
    Bytes f = {0x0B, 0x77, 0x12, 0x34, static_cast<BYTE>(code & 0x3F), 0x40};
    f.resize(length, 0x66);
    return f;
}

HRESULT MemoryReader::GetLength(LONGLONG* total) {
    *total = static_cast<LONGLONG>(m_bytes.size());
    return S_OK;
}

// The position moves by the `n` asked for, even past the end. With 100 bytes and position 90, a
// read of 20 copies 10, returns S_FALSE and leaves 110; the next read gets 0 bytes.
HRESULT MemoryReader::Read(BYTE* buffer, LONG n, LONG* got) {
    const LONGLONG size = static_cast<LONGLONG>(m_bytes.size());
    const LONGLONG from = std::clamp<LONGLONG>(m_position, 0, size);
    const LONG count = static_cast<LONG>(std::min<LONGLONG>(n, size - from));
    if (count > 0) std::memcpy(buffer, m_bytes.data() + from, static_cast<size_t>(count));
    m_position += n;
    *got = count;
    return count == n ? S_OK : S_FALSE;
}

HRESULT KeepingSink::Deliver(const BYTE* data, LONG length, REFERENCE_TIME time, BOOL hasTime) {
    received.push_back({Bytes(data, data + length), length, hasTime ? time : 0, hasTime});
    return S_OK;
}

HRESULT KeepingSink::AddMediaType(const CMediaType& mt) {
    types.push_back(mt);
    return S_OK;
}

HRESULT KeepingSink::GetConnectionType(CMediaType* mt) {
    // With `pes` set, the second type added stands for the connected one; a sink with one type
    // falls back to the first.
    if (types.empty()) return VFW_E_NOT_CONNECTED;
    *mt = pes && types.size() > 1 ? types[1] : types[0];
    return S_OK;
}

HRESULT KeepingFactory::CreateStreamPin(LPCWSTR name, mpeg2splitter::StreamSink** sink) {
    // Each sink is allocated on its own, so the pointer handed out stays valid while the vector
    // grows, for as long as the factory lives.
    sinks.push_back(std::make_unique<KeepingSink>(name));
    *sink = sinks.back().get();
    return S_OK;
}

KeepingSink* KeepingFactory::Find(const std::u16string& name) {
    for (auto& s : sinks)
        if (s->name == name) return s.get();
    return nullptr;
}

}  // namespace mpeg2splitter_test
