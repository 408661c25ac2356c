// The byte layout of a RIFF AVI 1.0 file: header lists, the 'movi' list of chunks and the 'idx1' index.
#include "avi_layout.h"
#include <cstring>
#include <numeric>

namespace dshow::filters {

namespace {

const DWORD AVIF_HASINDEX = 0x10;
const DWORD AVIF_ISINTERLEAVED = 0x100;
const DWORD AVIIF_KEYFRAME = 0x10;

// Little-endian, low byte first, whatever the host's order: 0x11223344 goes out as 44 33 22 11.
void Put32(std::vector<BYTE>& out, DWORD v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
}
void Put16(std::vector<BYTE>& out, WORD v) {
    out.push_back(static_cast<BYTE>(v));
    out.push_back(static_cast<BYTE>(v >> 8));
}
void PutFcc(std::vector<BYTE>& out, const char* fcc) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(fcc[i]));
}
void Patch32(std::vector<BYTE>& out, size_t at, DWORD v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<BYTE>(v >> (8 * i));
}

// The stream number becomes two decimal digits, so it has to stay below 100. Stream 12 with kind
// "dc" gives '12dc'.
DWORD ChunkId(size_t stream, const char* kind) {
    char id[4] = {static_cast<char>('0' + stream / 10), static_cast<char>('0' + stream % 10), kind[0], kind[1]};
    return mmioFOURCC(id[0], id[1], id[2], id[3]);
}

const BITMAPINFOHEADER* Bitmap(const AviStreamFormat& f) {
    return f.format.size() >= sizeof(BITMAPINFOHEADER) ? reinterpret_cast<const BITMAPINFOHEADER*>(f.format.data())
                                                       : nullptr;
}
// The minus 2 admits a 16-byte block that ends before cbSize, so callers must not read cbSize
// through this pointer.
const WAVEFORMATEX* Wave(const AviStreamFormat& f) {
    return f.format.size() >= sizeof(WAVEFORMATEX) - 2 ? reinterpret_cast<const WAVEFORMATEX*>(f.format.data())
                                                       : nullptr;
}

}  // namespace

// The stream's number is its position in m_streams. Streams must be added before Begin, because
// each one lengthens the header and Finish can only overwrite a header of the same size.
void AviLayout::AddStream(const AviStreamFormat& format) {
    Stream s;
    s.format = format;
    size_t n = m_streams.size();
    if (format.video) {
        const BITMAPINFOHEADER* bih = Bitmap(format);
        bool raw = bih && (bih->biCompression == BI_RGB || bih->biCompression == BI_BITFIELDS);
        s.chunkId = ChunkId(n, raw ? "db" : "dc");
    } else {
        s.chunkId = ChunkId(n, "wb");
    }
    m_streams.push_back(std::move(s));
}

// Called twice per file: by Begin with zero counts to reserve the space, by Finish with the real
// ones. The length must depend on nothing but the streams' number and formats, so new fields need
// a fixed size.
std::vector<BYTE> AviLayout::Header() const {
    // The durations of the master stream rule: the others are stretched to match it.
    REFERENCE_TIME masterDuration = 0;
    // m_master is -1 for no master and may exceed the stream count; either way masterDuration
    // stays 0 and nothing is stretched. An audio master's 176400 bytes at 88200 bytes a second
    // give 20,000,000 units, two seconds.
    if (m_master >= 0 && static_cast<size_t>(m_master) < m_streams.size()) {
        const Stream& m = m_streams[static_cast<size_t>(m_master)];
        if (m.format.video) masterDuration = m.format.frameTime * m.chunks;
        else if (const WAVEFORMATEX* w = Wave(m.format); w && w->nAvgBytesPerSec)
            masterDuration = static_cast<REFERENCE_TIME>(m.bytes * 10000000ull / w->nAvgBytesPerSec);
    }

    std::vector<BYTE> h;
    PutFcc(h, "RIFF");
    Put32(h, 0);
    PutFcc(h, "AVI ");
    PutFcc(h, "LIST");
    size_t hdrlSize = h.size();
    Put32(h, 0);
    PutFcc(h, "hdrl");

    const Stream* firstVideo = nullptr;
    DWORD largest = 0;
    ULONGLONG bytes = 0;
    for (const Stream& s : m_streams) {
        if (s.format.video && !firstVideo) firstVideo = &s;
        largest = std::max(largest, s.largest + 8);
        bytes += s.bytes;
    }
    const BITMAPINFOHEADER* vbih = firstVideo ? Bitmap(firstVideo->format) : nullptr;
    REFERENCE_TIME frameTime = firstVideo ? firstVideo->format.frameTime : 0;
    // A positive masterDuration proves m_master is in range, so the indexing cannot overrun.
    // Another stream as master sets the frame time: 20,000,000 units over 50 frames give 400,000 a
    // frame.
    if (firstVideo && masterDuration > 0 && m_master >= 0 && &m_streams[static_cast<size_t>(m_master)] != firstVideo &&
        firstVideo->chunks)
        frameTime = masterDuration / firstVideo->chunks;
    REFERENCE_TIME total = firstVideo ? frameTime * firstVideo->chunks : masterDuration;
    PutFcc(h, "avih");
    Put32(h, 56);
    // The field is in microseconds: 400000 units of 100 ns become 40000.
    Put32(h, static_cast<DWORD>(frameTime / 10));
    Put32(h, total > 0 ? static_cast<DWORD>(bytes * 10000000ull / static_cast<ULONGLONG>(total)) : 0);
    Put32(h, 0);
    Put32(h, AVIF_HASINDEX | AVIF_ISINTERLEAVED);
    // Once the file has more RIFFs, this field counts just the first one's frames; the 'dmlh'
    // chunk below holds the total.
    Put32(h, firstVideo ? (m_riffs > 1 ? firstVideo->riff0Chunks : firstVideo->chunks) : 0);
    Put32(h, 0);
    Put32(h, static_cast<DWORD>(m_streams.size()));
    Put32(h, largest);
    Put32(h, vbih ? static_cast<DWORD>(vbih->biWidth) : 0);
    Put32(h, vbih ? static_cast<DWORD>(std::abs(vbih->biHeight)) : 0);
    for (int i = 0; i < 4; ++i) Put32(h, 0);

    for (size_t i = 0; i < m_streams.size(); ++i) {
        const Stream& s = m_streams[i];
        PutFcc(h, "LIST");
        size_t strlSize = h.size();
        Put32(h, 0);
        PutFcc(h, "strl");
        PutFcc(h, "strh");
        Put32(h, 56);
        DWORD scale = 1, rate = 1, length = s.chunks, sampleSize = 0, handler = 0;
        const bool master = static_cast<LONG>(i) == m_master;
        if (s.format.video) {
            const BITMAPINFOHEADER* bih = Bitmap(s.format);
            handler = bih ? bih->biCompression : 0;
            REFERENCE_TIME ft = s.format.frameTime > 0 ? s.format.frameTime : 400000;
            if (!master && masterDuration > 0 && s.chunks) ft = masterDuration / s.chunks;
            // Reduces rate/scale to lowest terms. 400000 has gcd 400000 with 10,000,000, giving
            // 25/1; 333667 has gcd 1, giving 10000000/333667, about 29.97 frames a second.
            ULONGLONG g = std::gcd(static_cast<ULONGLONG>(ft), 10000000ull);
            scale = static_cast<DWORD>(ft / static_cast<REFERENCE_TIME>(g));
            rate = static_cast<DWORD>(10000000ull / g);
        } else if (const WAVEFORMATEX* w = Wave(s.format)) {
            DWORD align = w->nBlockAlign ? w->nBlockAlign : 1;
            DWORD avg = w->nAvgBytesPerSec;
            if (!master && masterDuration > 0 && s.bytes)
                avg = static_cast<DWORD>(s.bytes * 10000000ull / static_cast<ULONGLONG>(masterDuration));
            scale = align;
            rate = avg ? avg : align;
            // Rate over scale is then blocks a second, and length counts blocks instead of chunks:
            // 176400 bytes with 4-byte blocks make 44100.
            sampleSize = align;
            length = static_cast<DWORD>(s.bytes / align);
        }
        PutFcc(h, s.format.video ? "vids" : "auds");
        Put32(h, handler);
        Put32(h, 0);  // flags
        Put16(h, 0);  // priority
        Put16(h, 0);  // language
        Put32(h, 0);  // initial frames
        Put32(h, scale);
        Put32(h, rate);
        Put32(h, 0);  // start
        Put32(h, length);
        Put32(h, s.largest);
        Put32(h, 0xFFFFFFFF);  // quality: default
        Put32(h, sampleSize);
        const BITMAPINFOHEADER* bih = s.format.video ? Bitmap(s.format) : nullptr;
        Put16(h, 0);
        Put16(h, 0);
        Put16(h, bih ? static_cast<WORD>(bih->biWidth) : 0);
        Put16(h, bih ? static_cast<WORD>(std::abs(bih->biHeight)) : 0);
        PutFcc(h, "strf");
        Put32(h, static_cast<DWORD>(s.format.format.size()));
        h.insert(h.end(), s.format.format.begin(), s.format.format.end());
        // Chunks start on even positions. The pad byte is left out of the size written above.
        if (h.size() & 1) h.push_back(0);
        // The super index, room reserved for every entry it may get.
        PutFcc(h, "indx");
        // 24 bytes of fields plus 256 entries of 16 make 4120 whether or not the entries are used,
        // which keeps the header's length constant.
        Put32(h, static_cast<DWORD>(24 + 16 * kSuperEntries));
        Put16(h, 4);
        h.push_back(0);
        h.push_back(0);  // AVI_INDEX_OF_INDEXES
        Put32(h, static_cast<DWORD>(s.super.size()));
        Put32(h, s.chunkId);
        for (int r = 0; r < 3; ++r) Put32(h, 0);
        for (size_t e = 0; e < kSuperEntries; ++e) {
            const SuperEntry entry = e < s.super.size() ? s.super[e] : SuperEntry{0, 0, 0};
            Put32(h, static_cast<DWORD>(entry.offset));
            Put32(h, static_cast<DWORD>(entry.offset >> 32));
            Put32(h, entry.size);
            Put32(h, entry.duration);
        }
        Patch32(h, strlSize, static_cast<DWORD>(h.size() - strlSize - 4));
    }
    // The whole file's frame count, for readers that follow the extended RIFFs.
    PutFcc(h, "LIST");
    Put32(h, 4 + 8 + 248);
    PutFcc(h, "odml");
    PutFcc(h, "dmlh");
    Put32(h, 248);
    Put32(h, firstVideo ? firstVideo->chunks : 0);
    for (int i = 0; i < 61; ++i) Put32(h, 0);
    Patch32(h, hdrlSize, static_cast<DWORD>(h.size() - hdrlSize - 4));
    return h;
}

HRESULT AviLayout::Begin() {
    m_index.clear();
    for (Stream& s : m_streams) {
        s.chunks = 0, s.bytes = 0, s.largest = 0, s.riff0Chunks = 0;
        s.riffEntries.clear();
        s.super.clear();
    }
    m_riffs = 1;
    std::vector<BYTE> h = Header();
    m_headerSize = h.size();
    m_riffStart = 0;
    m_moviList = h.size();
    PutFcc(h, "LIST");
    Put32(h, 4);
    PutFcc(h, "movi");
    m_end = h.size();
    return Put(0, h);
}

HRESULT AviLayout::OpenRiff() {
    // Every RIFF can add one entry to each stream's super index, so their number may not pass the
    // 256 reserved slots.
    if (static_cast<size_t>(m_riffs) >= kSuperEntries) return E_OUTOFMEMORY;
    std::vector<BYTE> h;
    PutFcc(h, "RIFF");
    Put32(h, 0);
    PutFcc(h, "AVIX");
    PutFcc(h, "LIST");
    Put32(h, 4);
    PutFcc(h, "movi");
    HRESULT hr = Put(m_end, h);
    if (FAILED(hr)) return hr;
    // State moves on only after the write succeeded. The 'movi' LIST begins 12 bytes in, after
    // 'RIFF', its size and 'AVIX'.
    ++m_riffs;
    m_riffStart = m_end;
    m_moviList = m_end + 12;
    m_end += h.size();
    return S_OK;
}

// Adds indexes at m_end, then patches the sizes that cover them. The order matters: the standard
// indexes lie inside 'movi', so its size is taken after them, while 'idx1' follows 'movi' and
// counts only towards the RIFF.
HRESULT AviLayout::CloseRiff() {
    // One standard index per stream at the end of this RIFF's 'movi'.
    for (size_t i = 0; i < m_streams.size(); ++i) {
        Stream& s = m_streams[i];
        if (s.riffEntries.empty()) continue;
        char id[4] = {'i', 'x', static_cast<char>('0' + i / 10), static_cast<char>('0' + i % 10)};
        std::vector<BYTE> ix;
        PutFcc(ix, id);
        Put32(ix, static_cast<DWORD>(24 + 8 * s.riffEntries.size()));
        Put16(ix, 2);
        ix.push_back(0);
        ix.push_back(1);  // AVI_INDEX_OF_CHUNKS
        Put32(ix, static_cast<DWORD>(s.riffEntries.size()));
        Put32(ix, s.chunkId);
        // Base for the entries' offsets. Being relative to the RIFF's start, they fit 32 bits even
        // when the file has grown past 4 GiB.
        Put32(ix, static_cast<DWORD>(m_riffStart));
        Put32(ix, static_cast<DWORD>(m_riffStart >> 32));
        Put32(ix, 0);
        ULONGLONG units = 0;
        for (const StdEntry& e : s.riffEntries) {
            Put32(ix, static_cast<DWORD>(e.offset - m_riffStart));
            // The top bit marks a chunk that is not a key frame; the low 31 bits hold the size.
            Put32(ix, e.size | (e.key ? 0u : 0x80000000u));
            units += e.size;
        }
        DWORD duration = static_cast<DWORD>(s.riffEntries.size());
        if (!s.format.video) {
            const WAVEFORMATEX* w = Wave(s.format);
            duration = static_cast<DWORD>(units / (w && w->nBlockAlign ? w->nBlockAlign : 1));
        }
        HRESULT hr = Put(m_end, ix);
        if (FAILED(hr)) return hr;
        // Points at the 'ix##' chunk's header and counts its 8 bytes, unlike the standard entries,
        // which point at chunk data.
        s.super.push_back({m_end, static_cast<DWORD>(ix.size()), duration});
        m_end += ix.size();
        s.riffEntries.clear();
    }
    BYTE size[4];
    DWORD moviSize = static_cast<DWORD>(m_end - m_moviList - 8);
    std::memcpy(size, &moviSize, 4);
    HRESULT hr = m_write(m_moviList + 4, size, 4);
    if (FAILED(hr)) return hr;
    if (m_riffStart == 0) {
        if (m_oldIndex) {
            std::vector<BYTE> idx;
            PutFcc(idx, "idx1");
            Put32(idx, static_cast<DWORD>(m_index.size() * 16));
            for (const IndexEntry& e : m_index) {
                Put32(idx, e.id);
                Put32(idx, e.flags);
                Put32(idx, e.offset);
                Put32(idx, e.size);
            }
            hr = Put(m_end, idx);
            if (FAILED(hr)) return hr;
            m_end += idx.size();
        }
        m_riff0Size = m_end - 8;
        // Header later needs the first RIFF's frame count, and s.chunks keeps growing in the
        // following RIFFs.
        for (Stream& s : m_streams) s.riff0Chunks = s.chunks;
        return S_OK;  // the first RIFF's size goes in with the final header
    }
    DWORD riffSize = static_cast<DWORD>(m_end - m_riffStart - 8);
    std::memcpy(size, &riffSize, 4);
    return m_write(m_riffStart + 4, size, 4);
}

HRESULT AviLayout::AddChunk(size_t stream, const BYTE* data, ULONG size, bool keyFrame) {
    if (stream >= m_streams.size()) return E_INVALIDARG;
    // Rounds up to even: 5 becomes 6, 6 stays 6. Widening first keeps the largest ULONG from
    // wrapping.
    ULONGLONG padded = (static_cast<ULONGLONG>(size) + 1) & ~1ull;
    // Room for the chunk and, in the first RIFF, its 'idx1' entry and the standard indexes.
    ULONGLONG indexes = 0;
    // 32 bytes for an index's header and fields plus 8 an entry, as if every stream received one
    // more chunk. This overestimates, since the chunk belongs to one stream.
    for (const Stream& s : m_streams) indexes += 32 + 8 * (s.riffEntries.size() + 1);
    if (m_riffStart == 0 && m_oldIndex) indexes += (m_index.size() + 1) * 16 + 8;
    bool any = false;
    for (const Stream& s : m_streams) any = any || !s.riffEntries.empty();
    // With nothing in the current RIFF yet, an oversized chunk is written anyway; closing would
    // leave an empty RIFF and gain no room.
    if (any && m_end + 8 + padded + indexes - m_riffStart > m_riffLimit) {
        HRESULT hr = CloseRiff();
        if (SUCCEEDED(hr)) hr = OpenRiff();
        if (FAILED(hr)) return hr;
    }
    Stream& s = m_streams[stream];
    BYTE head[8];
    std::memcpy(head, &s.chunkId, 4);
    std::memcpy(head + 4, &size, 4);
    // The chunk is counted and indexed only after all its writes have succeeded, so after a
    // failure m_end still marks the end of the last whole chunk and the indexes list no partial
    // one.
    HRESULT hr = m_write(m_end, head, 8);
    if (SUCCEEDED(hr) && size) hr = m_write(m_end + 8, data, size);
    if (SUCCEEDED(hr) && (size & 1)) {
        BYTE zero = 0;
        hr = m_write(m_end + 8 + size, &zero, 1);
    }
    if (FAILED(hr)) return hr;
    // 'idx1' covers the first RIFF alone. Its offsets count from the 'movi' type code, so the
    // first chunk, 12 bytes after the start of the LIST, gets offset 4.
    if (m_riffStart == 0)
        m_index.push_back(
            {s.chunkId, keyFrame ? AVIIF_KEYFRAME : 0u, static_cast<DWORD>(m_end - (m_moviList + 8)), size});
    s.riffEntries.push_back({m_end + 8, size, keyFrame});
    m_end += 8 + padded;
    ++s.chunks;
    s.bytes += size;
    s.largest = std::max(s.largest, size);
    return S_OK;
}

// CloseRiff must come first: it adds the super index entries and sets m_riff0Size, which the final
// header needs.
HRESULT AviLayout::Finish() {
    HRESULT hr = CloseRiff();
    if (FAILED(hr)) return hr;
    std::vector<BYTE> h = Header();
    // A different length would run over the first chunks or leave a gap before them.
    if (h.size() != m_headerSize) return E_UNEXPECTED;  // the header never changes size
    Patch32(h, 4, static_cast<DWORD>(m_riff0Size));
    return Put(0, h);
}

}  // namespace dshow::filters
