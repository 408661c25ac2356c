// CPsParser: the byte-level half of the splitter.
#include "ps_parser.h"

#include <algorithm>
#include <new>

#include "stream_types.h"

namespace mpeg2splitter {

namespace {

constexpr size_t kScanMinimum = 140;  // the scan walks while this much remains
constexpr LONG kChunk = 0x10000;
// A search window holds any PES packet (at most 65,541 bytes) with room to spare.
constexpr size_t kWindow = 2 * kChunk;
// Enough of an MPEG audio stream to hold two whole frames wherever it starts.
constexpr size_t kUnframedBytes = 0x4000;

using Bytes = std::vector<BYTE>;

bool IsVideoId(BYTE id) { return id >= 0xE0 && id <= 0xEF; }
bool IsAudioId(BYTE id) { return id >= 0xC0 && id <= 0xDF; }

// The length counts from the start code. Twelve fixed bytes are followed by entries of three bytes
// that each begin with a stream id, so a length of 18 holds two entries, at 12 and 15. The ids
// 0xB8 and 0xB9 stand for all audio and all video streams. The length is tested first, which keeps
// the marker bit reads in bounds.
bool ValidSystemHeader(const BYTE* p, size_t length) {
    if (length < 12 || !(p[6] & 0x80) || !(p[8] & 1) || !(p[10] & 0x20) || (length - 12) % 3 != 0) return false;
    for (size_t i = 12; i < length; i += 3) {
        const BYTE id = p[i];
        if (id != 0xB8 && id != 0xB9 && id < 0xBC) return false;
    }
    return true;
}

// 10,000,000 / frames per second for frame rate codes 1 to 8.
double FrameTime(int code) {
    // The code must be 1 to 8, which the caller checks. Code 3 is 25 frames per second and gives
    // 400,000 units of 100 ns.
    static const double kRates[] = {24000.0 / 1001, 24, 25, 30000.0 / 1001, 30, 50, 60000.0 / 1001, 60};
    return 1e7 / kRates[code - 1];
}

// Counts picture start codes (00 00 01 00) in one stream's payloads, handed over packet
// by packet: a start code split between two packets counts once.
class PictureCounter {
public:
    void Add(const BYTE* p, size_t n) {
        // Start codes that begin in the bytes kept from the packets before.
        BYTE join[6];
        // At most three new bytes are needed to complete a start code that begins in the kept
        // tail. With a tail of 00 00 01 and a packet that begins with 00, the joined bytes hold
        // one picture start code at index 0.
        const size_t head = std::min<size_t>(n, 3);
        std::copy(m_tail, m_tail + 3, join);
        std::copy(p, p + head, join + 3);
        for (size_t i = 0; i < 3 && i + 3 < 3 + head; ++i)
            if (join[i] == 0 && join[i + 1] == 0 && join[i + 2] == 1 && join[i + 3] == 0) ++m_count;
        // Finds the codes that lie wholly in this packet; those begun in the tail were counted
        // above, so none counts twice. When there is no further code FindStartCode returns n - 3,
        // or 0 for a tiny packet, and either ends the loop.
        for (size_t i = FindStartCode(p, n, 0); i + 3 < n; i = FindStartCode(p, n, i + 1))
            if (p[i + 3] == 0) ++m_count;
        // The last three bytes of everything so far.
        std::copy(join + head, join + head + 3, m_tail);
        // A packet of three bytes or fewer relies on the shift above instead: after one byte d, a
        // tail of a b c becomes b c d.
        if (n > 3) std::copy(p + n - 3, p + n, m_tail);
    }
    LONGLONG Count() const { return m_count; }

private:
    // Not zeros, which would let a first packet beginning with 01 00 count as a picture start.
    BYTE m_tail[3] = {0xFF, 0xFF, 0xFF};
    LONGLONG m_count = 0;
};

}  // namespace

CPsParser::CPsParser(StreamPinFactory* factory, int pixelsPerInch)
    : m_factory(factory), m_pixelsPerInch(pixelsPerInch) {}

CPsParser::~CPsParser() = default;

// Each id from 0xBC up has its own chain of records. A record without a sub-stream id takes any
// packet of its id, even with a null payload of length 0; the others also need the first payload
// byte to equal their subId.
PsStream* CPsParser::Match(BYTE id, const BYTE* payload, size_t length) const {
    if (id < 0xBC) return nullptr;
    for (PsStream* s = m_table[id - 0xBC]; s; s = s->next)
        if (!s->hasSubId || (length > 0 && payload[0] == s->subId)) return s;
    return nullptr;
}

const PsStream* CPsParser::FirstOfKind(int kind) const {
    for (const auto& s : m_records)
        if (s->kind == kind) return s.get();
    return nullptr;
}

// Tells whose time stamps count when positions and the duration are worked out. Video (16),
// subpictures (48) and pins that take whole PES packets count in any case; other streams count
// only in a program without video.
bool CPsParser::Stamped(const PsStream* s) const {
    if (s->pesMode || s->kind == 16 || s->kind == 48) return true;
    return !HasVideo();  // an audio-only program goes by its audio times
}

// Scan has to come first: it fills the records and the first PTS that the searches for the frame
// rate and the duration match packets and time stamps against.
HRESULT CPsParser::Open(StreamReader* reader) {
    m_sequenceHeaderDelivered = false;
    m_ac3Synced = false;
    LONGLONG length = 0;
    HRESULT hr = reader->GetLength(&length);
    if (FAILED(hr)) return hr;
    // The clamp keeps the size within what a LONG holds. An empty file gives 0 bytes, so Scan
    // finds no stream and the file is refused below.
    const LONG scanBytes = static_cast<LONG>(std::clamp<LONGLONG>(length, 0, kScanBytes));
    {
        std::vector<BYTE> buffer;
        try {
            buffer.resize(static_cast<size_t>(scanBytes));
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        reader->SetPosition(0);
        LONG got = 0;
        hr = reader->Read(buffer.data(), scanBytes, &got);
        if (FAILED(hr)) return hr;
        hr = Scan(buffer.data(), static_cast<size_t>(got));
        if (FAILED(hr)) return hr;
    }
    // Packets of streams it cannot recognise (video cut off before its next sequence
    // header, say) give no pin: such a file is refused, not connected without pins.
    if (!m_haveFirstPts || (!m_firstAudioId && !m_firstVideoId) || m_records.empty()) return VFW_E_TYPE_NOT_ACCEPTED;
    // Stands when there is no video or no sequence header is found; FrameTime reads it as
    // 30000/1001 frames per second.
    int frameRateCode = 4;
    hr = FindFrameRate(reader, length, &frameRateCode);
    if (SUCCEEDED(hr)) hr = FindDuration(reader, length, frameRateCode);
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CPsParser::Scan(const BYTE* buffer, size_t size) {
    // The payloads of each MPEG audio stream while none of its packets has begun on a frame header.
    Bytes unframed[0xE0 - 0xC0];
    size_t pos = 0;
    // Each step checks that it stays within the buffer, so the subtraction cannot wrap. The
    // minimum also keeps the fixed header reads below, up to p[13], inside the buffer.
    while (size - pos >= kScanMinimum) {
        const size_t at = FindStartCode(buffer, size, pos);
        if (size - at < kScanMinimum) break;
        pos = at;
        const BYTE* p = buffer + pos;
        const BYTE id = p[3];
        if (id == 0xBA) {
            // A pack header has 14 bytes plus the stuffing counted in the low three bits of its
            // last byte: 0xFB there means 3 more, 17 in all.
            const size_t skip = 14 + (p[13] & 7);
            if (skip > size - pos) break;
            pos += skip;
        } else if (id == 0xBB) {
            const size_t headerLength = (static_cast<size_t>(p[4]) << 8 | p[5]) + 6;
            if (headerLength > size - pos) break;
            if (!ValidSystemHeader(p, headerLength)) {
                // A header that fails the check gives no length to go by, so the search resumes
                // one byte on.
                ++pos;
                continue;
            }
            for (size_t i = 12; i < headerLength; i += 3) {
                if (IsAudioId(p[i]) && !m_firstAudioId) m_firstAudioId = p[i];
                if (IsVideoId(p[i]) && !m_firstVideoId) m_firstVideoId = p[i];
            }
            pos += headerLength;
        } else if (id < 0xBC) {
            ++pos;
        } else {
            PesHeader h;
            const PesParse r = ParsePesHeader(p, size - pos, 4, &h);
            if (r == PesParse::NeedMore) break;
            if (r == PesParse::Bad) {
                ++pos;
                continue;
            }
            // Any stream may supply the first PTS, even one that ends up without a record.
            if (h.hasPts && !m_haveFirstPts) {
                m_firstPts = h.pts;
                m_haveFirstPts = true;
            }
            const BYTE* payload = p + h.payloadOffset;
            const size_t payloadLength = h.total - h.payloadOffset;
            // The id is passed as the start code read as a number, 0x1C0 for id 0xC0. Lack of
            // memory is the one failure that ends the scan.
            if (OnPayload(0x100u | id, payload, static_cast<LONG>(payloadLength)) == E_OUTOFMEMORY)
                return E_OUTOFMEMORY;
            // Asked after OnPayload, so payloads are kept only for audio ids that still have no
            // record.
            if (IsAudioId(id) && !Match(id, payload, payloadLength)) {
                Bytes& kept = unframed[id - 0xC0];
                // Stops the copy at kUnframedBytes: with 16,000 bytes kept, a payload of 1,000
                // adds just 384.
                const size_t room = kUnframedBytes - std::min(kUnframedBytes, kept.size());
                try {
                    kept.insert(kept.end(), payload, payload + std::min(room, payloadLength));
                } catch (const std::bad_alloc&) {
                    return E_OUTOFMEMORY;
                }
            }
            if (IsVideoId(id) && !m_firstVideoId) m_firstVideoId = id;
            if (IsAudioId(id) && !m_firstAudioId) m_firstAudioId = id;
            pos += h.total;
        }
    }
    // A file that starts in the middle of an MPEG audio stream may have no packet that
    // begins on a frame header: such a stream is known by a frame inside its payloads.
    for (BYTE id = 0xC0; id <= 0xDF; ++id) {
        const Bytes& kept = unframed[id - 0xC0];
        // A stream may have gained its record after some of its payloads were kept. MPEG audio
        // records carry no sub-stream id, so the id alone is enough for the match.
        if (kept.empty() || Match(id, nullptr, 0)) continue;
        const size_t at = FindMpegAudioFrame(kept.data(), kept.size());
        CMediaType mt;
        if (at == kept.size() || !MpegAudioType(kept.data() + at, kept.size() - at, &mt)) continue;
        if (CreateRecord(id, false, 0, 35, 0, u"Audio", mt, false) == E_OUTOFMEMORY) return E_OUTOFMEMORY;
    }
    return S_OK;
}

// Walks packets to the first one whose PTS counts by Stamped. The payload offset is the packet's
// own start in PES mode, else it lies past the header and the stream's skip bytes: a packet at 100
// with a 14-byte header and a skip of 4 gives 118. On failure walked is where the walk stopped, so
// a caller can go on from there with more data.
bool CPsParser::FindStamp(const BYTE* data, size_t length, bool atEnd, size_t* walked, Found* out) const {
    // At the end of the file nothing follows the last packet, so asking for four bytes behind it
    // would lose it.
    const size_t spare = atEnd ? 0 : 4;
    size_t pos = 0;
    PesHeader h;
    while (NextPes(data, length, spare, &pos, &h)) {
        const BYTE* payload = data + pos + h.payloadOffset;
        const size_t payloadLength = h.total - h.payloadOffset;
        const PsStream* s = Match(h.streamId, payload, payloadLength);
        if (s && h.hasPts && Stamped(s)) {
            out->packet = pos;
            out->payload =
                s->pesMode ? pos : pos + h.payloadOffset + std::min(static_cast<size_t>(s->skip), payloadLength);
            out->end = pos + h.total;
            out->time = TimeOf(h.pts);
            out->stream = s;
            *walked = out->end;
            return true;
        }
        pos += h.total;
    }
    *walked = pos;
    return false;
}

// The outcome is 1 or 0. The consumed count is set either way, while the time and payload are
// written only on 1.
int CPsParser::FindTimestamp(const BYTE* data, LONG length, LONG* consumed, REFERENCE_TIME* time, const BYTE** payload,
                             BOOL atEnd) const {
    size_t walked = 0;
    Found f;
    const bool found = length > 0 && FindStamp(data, static_cast<size_t>(length), atEnd, &walked, &f);
    *consumed = static_cast<LONG>(walked);
    if (!found) return 0;
    *time = f.time;
    *payload = data + f.payload;
    return 1;
}

// Finds the next counting time stamp at or after *position and moves *position past its packet, so
// repeated calls walk the file. The stamp is reported as found only when its packet begins before
// limit. The payload pointer in out lies in window and goes stale with the next read into it.
HRESULT CPsParser::NextStamp(StreamReader* reader, LONGLONG fileLength, LONGLONG limit, LONGLONG* position,
                             std::vector<BYTE>& window, Stamp* out, bool* found) const {
    *found = false;
    if (window.size() < kWindow) window.resize(kWindow);
    while (*position < limit && *position < fileLength) {
        const LONG want = static_cast<LONG>(std::min<LONGLONG>(kWindow, fileLength - *position));
        reader->SetPosition(*position);
        LONG got = 0;
        HRESULT hr = reader->Read(window.data(), want, &got);
        if (FAILED(hr)) return hr;
        // A read that returns less than asked for counts as the end too, or the loop could wait
        // for bytes that never come.
        const bool atEnd = *position + got >= fileLength || got < want;
        size_t walked = 0;
        Found f;
        if (FindStamp(window.data(), static_cast<size_t>(got), atEnd, &walked, &f)) {
            out->position = *position + static_cast<LONGLONG>(f.packet);
            out->payloadPosition = *position + static_cast<LONGLONG>(f.payload);
            out->time = f.time;
            out->stream = f.stream;
            out->payload = window.data() + f.payload;
            out->payloadLength = f.end - f.payload;
            *position += static_cast<LONGLONG>(f.end);
            *found = out->position < limit;
            return S_OK;
        }
        // Short of the end, the next window begins where the walk stopped, so a packet cut by the
        // window's edge is seen whole the next time. The step of at least one byte keeps the loop
        // moving.
        if (atEnd) {
            *position = fileLength;
            break;
        }
        *position += static_cast<LONGLONG>(std::max<size_t>(walked, 1));
    }
    return S_OK;
}

// Leaves the code as it was when there is no video or no sequence header turns up. Only video
// packets that carry a PTS are looked into.
HRESULT CPsParser::FindFrameRate(StreamReader* reader, LONGLONG length, int* code) {
    if (!HasVideo()) return S_OK;
    std::vector<BYTE> window;
    LONGLONG position = 0;
    for (;;) {
        Stamp s;
        bool found = false;
        HRESULT hr = NextStamp(reader, length, length, &position, window, &s, &found);
        if (FAILED(hr) || !found) return hr;
        if (s.stream->kind != 16) continue;
        // The bound keeps p[7] inside the payload. Its low four bits are the code, so 0x23 gives
        // 3; FindDuration ignores a value outside 1 to 8.
        for (size_t i = 0; i + 8 <= s.payloadLength; ++i) {
            const BYTE* p = s.payload + i;
            if (p[0] == 0 && p[1] == 0 && p[2] == 1 && p[3] == 0xB3) {
                *code = p[7] & 0x0F;
                return S_OK;
            }
        }
    }
}

// Steps back from the end in 64 KB chunks until one holds a time after the first PTS, then goes
// forward to the last stamp in the file. For 200,000 bytes the chunks start at 134,464, 68,928,
// 3,392 and 0. The duration stays 0 when no chunk has such a time.
HRESULT CPsParser::FindDuration(StreamReader* reader, LONGLONG length, int frameRateCode) {
    m_duration = 0;
    std::vector<BYTE> window;
    LONGLONG chunk = std::max<LONGLONG>(0, length - kChunk);
    for (;;) {
        LONGLONG position = chunk;
        Stamp s;
        bool found = false;
        do {
            HRESULT hr = NextStamp(reader, length, chunk + kChunk, &position, window, &s, &found);
            if (FAILED(hr)) return hr;
        } while (found && s.time <= 0);
        if (found) {
            Stamp last = s;
            for (;;) {
                HRESULT hr = NextStamp(reader, length, length, &position, window, &s, &found);
                if (FAILED(hr)) return hr;
                if (!found) break;
                // Its payload pointer is overwritten by later reads; only the position, time and
                // stream are used from here on.
                last = s;
            }
            // A last time stamp before the first (a jump in the stamps) says nothing of
            // the length: unknown, as without time stamps.
            if (last.time < 0) return S_OK;
            REFERENCE_TIME duration = last.time;
            // The pictures from the last time stamp on add their frame times.
            const PsStream* video = last.stream->kind == 16 ? last.stream : FirstOfKind(16);
            LONGLONG pictures = 0;
            if (video) {
                HRESULT hr = CountPictures(reader, length, last.position, video, window, &pictures);
                if (FAILED(hr)) return hr;
            }
            // The last stamp already gives the start of the first picture counted, so n pictures
            // add n - 1 frame times. A last stamp at 10 s with three pictures at 25 frames per
            // second gives 10.08 s.
            if (pictures > 0 && frameRateCode >= 1 && frameRateCode <= 8)
                duration += static_cast<REFERENCE_TIME>(FrameTime(frameRateCode) * static_cast<double>(pictures - 1));
            m_duration = duration;
            return S_OK;
        }
        if (chunk == 0) return S_OK;
        chunk = std::max<LONGLONG>(0, chunk - kChunk);
    }
}

HRESULT CPsParser::CountPictures(StreamReader* reader, LONGLONG length, LONGLONG position, const PsStream* video,
                                 std::vector<BYTE>& window, LONGLONG* pictures) const {
    if (window.size() < kWindow) window.resize(kWindow);
    // Lives across the windows, so a start code split between the last packet of one and the first
    // of the next still counts.
    PictureCounter counter;
    while (position < length) {
        const LONG want = static_cast<LONG>(std::min<LONGLONG>(kWindow, length - position));
        reader->SetPosition(position);
        LONG got = 0;
        HRESULT hr = reader->Read(window.data(), want, &got);
        if (FAILED(hr)) return hr;
        const bool atEnd = position + got >= length || got < want;
        const BYTE* data = window.data();
        const size_t n = static_cast<size_t>(got);
        size_t pos = 0;
        PesHeader h;
        while (NextPes(data, n, atEnd ? 0 : 4, &pos, &h)) {
            const BYTE* payload = data + pos + h.payloadOffset;
            const size_t payloadLength = h.total - h.payloadOffset;
            // Audio and other payloads may hold the same bytes by chance.
            if (Match(h.streamId, payload, payloadLength) == video) counter.Add(payload, payloadLength);
            pos += h.total;
        }
        if (atEnd) break;
        position += static_cast<LONGLONG>(std::max<size_t>(pos, 1));
    }
    *pictures = counter.Count();
    return S_OK;
}

// Has to run again after a pin is connected or disconnected, because Stamped, FindStamp and
// Process go by the stored flag. A pin whose connection type cannot be had counts as not in PES
// mode.
void CPsParser::RefreshDeliveryModes() {
    for (const auto& s : m_records) {
        CMediaType mt;
        s->pesMode = SUCCEEDED(s->sink->GetConnectionType(&mt)) && IsEqualGUID(mt.majortype, MEDIATYPE_MPEG2_PES);
    }
}

// Delivers each whole packet of a known stream and reports how far it got. A packet cut off at the
// end of the data is left unconsumed, and the caller hands it in again with more bytes behind it.
// Packets that match no stream are consumed without delivery.
HRESULT CPsParser::Process(const BYTE* data, LONG length, LONG* consumed, BOOL headerOnly, BOOL atEnd) {
    const size_t n = length > 0 ? static_cast<size_t>(length) : 0;
    const size_t spare = atEnd ? 0 : 4;
    size_t pos = 0;
    PesHeader h;
    while (NextPes(data, n, spare, &pos, &h)) {
        const BYTE* p = data + pos;
        const BYTE* payload = p + h.payloadOffset;
        const size_t payloadLength = h.total - h.payloadOffset;
        PsStream* s = Match(h.streamId, payload, payloadLength);
        if (!s) {
            pos += h.total;
            continue;
        }
        const BOOL hasTime = h.hasPts ? TRUE : FALSE;
        const REFERENCE_TIME time = h.hasPts ? TimeOf(h.pts) : 0;
        auto deliver = [&](const BYTE* from, size_t count) {
            if (count > 0) s->sink->Deliver(from, static_cast<LONG>(count), time, hasTime);
        };
        // Tested first, since such a pin gets the packet with its header and without waiting for a
        // sequence header or an AC-3 sync word.
        if (s->pesMode) {
            deliver(p, h.total);
        } else if (s->kind == 16 && !m_sequenceHeaderDelivered) {
            // Video starts at a sequence header; what comes before it is of no use.
            if (payloadLength >= 4 && payload[0] == 0 && payload[1] == 0 && payload[2] == 1 && payload[3] == 0xB3) {
                if (headerOnly) {
                    // The delivery is cut before the first group-of-pictures start code, so a code
                    // at 152 leaves 152 bytes. The search starts at 4, past the sequence header's
                    // own start code.
                    size_t end = payloadLength;
                    for (size_t i = FindStartCode(payload, payloadLength, 4); i + 3 < payloadLength;
                         i = FindStartCode(payload, payloadLength, i + 1))
                        if (payload[i + 3] == 0xB8) {
                            end = i;
                            break;
                        }
                    deliver(payload, end);
                    m_sequenceHeaderDelivered = true;
                    *consumed = static_cast<LONG>(pos + h.total);
                    return S_OK;
                }
                deliver(payload, payloadLength);
                m_sequenceHeaderDelivered = true;
            }
        } else if (s->kind == 33 && !m_ac3Synced) {
            // Drops what precedes the first sync word, 0x0B77 in either byte order, so the stream
            // starts on a frame. Packets without one are consumed undelivered; once one is found,
            // later packets go through the branch below.
            for (size_t i = std::min(static_cast<size_t>(s->skip), payloadLength); i + 1 < payloadLength; ++i) {
                if ((payload[i] == 0x0B && payload[i + 1] == 0x77) || (payload[i] == 0x77 && payload[i + 1] == 0x0B)) {
                    deliver(payload + i, payloadLength - i);
                    m_ac3Synced = true;
                    break;
                }
            }
        } else if (payloadLength > static_cast<size_t>(s->skip)) {
            // The skip bytes belong to the sub-stream's header and are not part of the coded data;
            // a payload no longer than them gives no sample.
            deliver(payload + s->skip, payloadLength - static_cast<size_t>(s->skip));
        }
        pos += h.total;
    }
    *consumed = static_cast<LONG>(pos);
    return S_OK;
}

// Match compares against this id, so the change takes effect with the next packet. With
// kNoSubpicture the record stays in place but no longer delivers.
void CPsParser::SelectStream(int kind, int subId) {
    for (const auto& s : m_records)
        if (s->hasSubId && s->kind == kind) s->subId = static_cast<BYTE>(subId);
}

void CPsParser::GetSelectedIds(BYTE* ac3, BYTE* lpcm, BYTE* subpicture) const {
    // Looks only at the chain of private stream 1 and gives 0 for a kind that has no record there.
    auto selected = [this](int kind) -> BYTE {
        for (const PsStream* s = m_table[0xBD - 0xBC]; s; s = s->next)
            if (s->kind == kind && s->hasSubId) return s->subId;
        return 0;
    };
    *ac3 = selected(33);
    *lpcm = selected(34);
    *subpicture = selected(48);
}

}  // namespace mpeg2splitter
