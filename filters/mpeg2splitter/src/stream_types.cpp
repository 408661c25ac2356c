// The media types of the elementary streams the splitter recognises.
#include "stream_types.h"

#include <cstring>
#include <new>

#include "pes.h"
#include "ps_parser.h"

namespace mpeg2splitter {

namespace {

// kbit/s by layer (I, II, III) and bit-rate index, MPEG-1 audio.
constexpr int kMpegAudioKbps[3][15] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
};
// In Hz, by the two-bit rate index of the header. Index 3 is reserved and is refused before this
// table is read.
constexpr DWORD kMpegAudioRates[3] = {44100, 48000, 32000};

// kbit/s by frmsizecod / 2.
constexpr int kAc3Kbps[19] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 448, 512, 576, 640};

// AvgTimePerFrame by frame rate code 1 to 8.
constexpr REFERENCE_TIME kFrameTimes[8] = {417083, 416666, 400000, 333667, 333333, 200000, 166833, 166666};
// biYPelsPerMeter factors (× 1/10000) by aspect ratio information 1 to 14.
constexpr LONGLONG kAspectFactors[14] = {393700, 265156, 276810, 299802, 317125, 332164, 351770,
                                         369093, 386416, 403739, 421062, 442912, 455707, 473030};

// Builds the format block as the WAVEFORMATEX followed directly by `extraBytes` bytes, which must
// agree with wfx.cbSize. If the allocation fails, the type is left without a format block;
// MpegAudioType and Ac3Type test for that through Format().
void SetWaveFormat(CMediaType* mt, const GUID& subtype, const WAVEFORMATEX& wfx, const BYTE* extra, ULONG extraBytes) {
    mt->InitMediaType();
    mt->SetType(&MEDIATYPE_Audio);
    mt->SetSubtype(&subtype);
    mt->SetFormatType(&FORMAT_WaveFormatEx);
    BYTE* format = mt->AllocFormatBuffer(sizeof(WAVEFORMATEX) + extraBytes);
    if (!format) return;
    std::memcpy(format, &wfx, sizeof wfx);
    if (extraBytes) std::memcpy(format + sizeof wfx, extra, extraBytes);
}

bool InRange(BYTE b, BYTE low, BYTE high) { return b >= low && b <= high; }

// The fields are meaningful only after ReadMpegAudioHeader has returned true.
struct MpegAudioHeader {
    int layer = 0;  // 1, 2 or 3
    int bitrateIndex = 0;
    int rateIndex = 0;
    int kbps = 0;  // 0: free format
    DWORD rate = 0;
    bool padding = false;
};

// An MPEG-1 audio frame header: sync, the ID bit, a layer, a bit rate and a sampling rate.
bool ReadMpegAudioHeader(const BYTE* p, size_t length, MpegAudioHeader* h) {
    // The mask takes the last four sync bits and the ID bit together, so a header with ID 0
    // (MPEG-2 low sampling rates) is refused.
    if (length < 4 || p[0] != 0xFF || (p[1] & 0xF8) != 0xF8) return false;
    const int layerBits = (p[1] >> 1) & 3;
    h->bitrateIndex = p[2] >> 4;
    h->rateIndex = (p[2] >> 2) & 3;
    // Layer bits 0, bit-rate index 15 and rate index 3 are not valid values, and the last two
    // would also read past the tables.
    if (layerBits == 0 || h->bitrateIndex == 15 || h->rateIndex == 3) return false;
    // The bits count downward: 3 is layer I, 2 is layer II, 1 is layer III. FF FB 90 00 has layer
    // bits 1, bit-rate index 9 and rate index 0, so it reads as layer III, 128 kbit/s, 44100 Hz.
    h->layer = 4 - layerBits;
    h->kbps = kMpegAudioKbps[h->layer - 1][h->bitrateIndex];
    h->rate = kMpegAudioRates[h->rateIndex];
    h->padding = (p[2] & 2) != 0;
    return true;
}

// The bytes of the frame the header starts; 0 for a free-format frame, whose length
// the header does not give.
size_t MpegAudioFrameBytes(const MpegAudioHeader& h) {
    const size_t bitsPerSecond = static_cast<size_t>(h.kbps) * 1000;
    if (h.layer == 1) return (12 * bitsPerSecond / h.rate + (h.padding ? 1 : 0)) * 4;
    // 128 kbit/s at 44100 Hz gives 417 bytes, or 418 with padding.
    return 144 * bitsPerSecond / h.rate + (h.padding ? 1 : 0);
}

}  // namespace

bool MpegAudioType(const BYTE* p, size_t length, CMediaType* mt) {
    MpegAudioHeader h;
    if (!ReadMpegAudioHeader(p, length, &h)) return false;
    const int layer = h.layer;
    const int bitrateIndex = h.bitrateIndex;
    const int mode = p[3] >> 6;
    const int kbps = h.kbps;
    const DWORD rate = h.rate;

    MPEG1WAVEFORMAT f{};
    f.wfx.wFormatTag = WAVE_FORMAT_MPEG;
    f.wfx.nChannels = mode == 3 ? 1 : 2;
    f.wfx.nSamplesPerSec = rate;
    // kbit/s times 1000 / 8 is bytes per second.
    f.wfx.nAvgBytesPerSec = static_cast<DWORD>(kbps) * 125;
    const DWORD bytesPerSecond = f.wfx.nAvgBytesPerSec;
    // At 44100 Hz the frame length varies with the padding, so no fixed block size fits and 1 is
    // used. At the other rates it is the frame size: layer II at 192 kbit/s and 48000 Hz gives
    // 24000 * 1152 / 48000 = 576.
    if (rate == 44100) f.wfx.nBlockAlign = 1;
    else if (layer == 1) f.wfx.nBlockAlign = static_cast<WORD>(4 * (bytesPerSecond * 96 / rate));
    else if (layer == 3 && bitrateIndex == 0) f.wfx.nBlockAlign = 1;
    else f.wfx.nBlockAlign = static_cast<WORD>(bytesPerSecond * 1152 / rate);
    f.wfx.wBitsPerSample = 0;
    f.wfx.cbSize = sizeof(MPEG1WAVEFORMAT) - sizeof(WAVEFORMATEX);
    // MPEG1WAVEFORMAT wants one flag bit per layer, so layers 1, 2 and 3 become 1, 2 and 4. Mode
    // and mode extension are turned into bits the same way, while emphasis is its code plus one.
    f.fwHeadLayer = static_cast<WORD>(1 << (layer - 1));
    f.dwHeadBitrate = static_cast<DWORD>(kbps) * 1000;
    f.fwHeadMode = static_cast<WORD>(1 << mode);
    f.fwHeadModeExt = static_cast<WORD>(1 << ((p[3] >> 4) & 3));
    f.wHeadEmphasis = static_cast<WORD>((p[3] & 3) + 1);
    f.fwHeadFlags = static_cast<WORD>(((p[2] & 1) ? 0x1 : 0) | ((p[3] & 0x08) ? 0x2 : 0) | ((p[3] & 0x04) ? 0x4 : 0) |
                                      ((p[1] & 0x01) ? 0x8 : 0) | ((p[1] & 0x08) ? 0x10 : 0));
    // The extra bytes are the part of `f` behind its WAVEFORMATEX, so the finished block is a
    // whole MPEG1WAVEFORMAT.
    SetWaveFormat(mt, MEDIASUBTYPE_MPEG1AudioPayload, f.wfx, reinterpret_cast<const BYTE*>(&f) + sizeof f.wfx,
                  f.wfx.cbSize);
    return mt->Format() != nullptr;
}

size_t FindMpegAudioFrame(const BYTE* data, size_t length) {
    // Moves one byte at a time because a sync pattern can also occur inside audio data, and a
    // false match must not skip a real frame.
    for (size_t i = 0; i + 4 <= length; ++i) {
        MpegAudioHeader h;
        if (!ReadMpegAudioHeader(data + i, length - i, &h)) continue;
        const size_t frame = MpegAudioFrameBytes(h);
        // A frame running past the data cannot be confirmed, and the test also keeps the
        // subtraction below from wrapping. Four bytes of the next frame are needed too: a 417-byte
        // frame at 10 is confirmed only if bytes 427 to 430 are present.
        if (frame == 0 || frame > length - i) continue;
        MpegAudioHeader next;
        if (ReadMpegAudioHeader(data + i + frame, length - i - frame, &next) && next.layer == h.layer &&
            next.rateIndex == h.rateIndex)
            return i;
    }
    return length;
}

bool Mpeg2VideoType(const BYTE* payload, size_t length, int pixelsPerInch, CMediaType* mt) {
    const size_t at = FindStartCode(payload, length, 0);
    // 200 bytes cover the longest sequence header, 12 + 64 + 64 = 140 bytes, so the fixed indexes
    // into `s` below, up to 75, stay inside the payload.
    if (at + 3 >= length || payload[at + 3] != 0xB3 || length - at < 200) return false;
    const BYTE* s = payload + at;
    const size_t n = length - at;
    // Width and height are 12 bits each and share the middle byte. The bytes 2D 01 E0 give 0x2D0 =
    // 720 and 0x1E0 = 480.
    const DWORD width = static_cast<DWORD>(s[4]) << 4 | s[5] >> 4;
    const DWORD height = static_cast<DWORD>(s[5] & 0x0F) << 8 | s[6];
    int aspect = s[7] >> 4;
    int frameRate = s[7] & 0x0F;
    DWORD bitRate = static_cast<DWORD>(s[8]) << 10 | static_cast<DWORD>(s[9]) << 2 | s[10] >> 6;
    // Aspect and frame rate code 0 are forbidden, and bit 0x20 is the marker that must follow the
    // bit rate. A failure here means this is no real sequence header.
    if (aspect == 0 || frameRate == 0 || !(s[10] & 0x20)) return false;
    // Codes 9 to 15 fold to 1 to 7, which keeps the index into kFrameTimes in range.
    if (frameRate >= 9) frameRate &= 7;
    if (aspect == 15) aspect = 1;  // reserved: square pixels
    // All ones means that no fixed rate is given, so the low 18 bits count as 0.
    if (bitRate == 0x3FFFF) bitRate = 0;
    const bool intra = s[11] & 2;
    // A 64-byte intra matrix starts in the last bit of s[11] and pushes the next flag on by 64
    // bytes, to the last bit of s[75]. Without it the flag stays in s[11].
    const bool nonIntra = intra ? (s[75] & 1) : (s[11] & 1);
    // The result is 12, 76 or 140 bytes.
    const size_t headerLength = 12 + (intra ? 64 : 0) + (nonIntra ? 64 : 0);

    // The search starts behind the matrices, so their bytes are not taken for a start code. The
    // next start code has to be an extension (B5) with identifier 1, the sequence extension.
    const size_t ext = FindStartCode(s, n, headerLength);
    if (ext + 14 > n || s[ext + 3] != 0xB5 || (s[ext + 4] >> 4) != 1) return false;
    const BYTE* e = s + ext;
    // The extension holds the bits above the header's 12. Its two width bits straddle e[5] and
    // e[6]; a value of 1 there adds 4096.
    const DWORD fullWidth = (static_cast<DWORD>((e[5] & 1) << 1 | e[6] >> 7) << 12) | width;
    const DWORD fullHeight = (static_cast<DWORD>((e[6] >> 5) & 3) << 12) | height;
    // Twelve more bits, seven of them from e[7], go above the header's 18.
    const DWORD fullBitRate = (static_cast<DWORD>((e[6] & 0x1F) << 7 | e[7] >> 1) << 18) | bitRate;

    mt->InitMediaType();
    mt->SetType(&MEDIATYPE_Video);
    mt->SetSubtype(&MEDIASUBTYPE_MPEG2_VIDEO);
    mt->SetFormatType(&FORMAT_MPEG2Video);
    // dwSequenceHeader is the variable-length tail of MPEG2VIDEOINFO, so the size is counted from
    // its offset, not from sizeof.
    const ULONG formatLength = static_cast<ULONG>(FIELD_OFFSET(MPEG2VIDEOINFO, dwSequenceHeader) + headerLength);
    BYTE* format = mt->AllocFormatBuffer(formatLength);
    if (!format) return false;
    std::memset(format, 0, formatLength);
    MPEG2VIDEOINFO info{};
    info.hdr.rcSource = {0, 0, static_cast<LONG>(fullWidth), static_cast<LONG>(fullHeight)};
    // The stream counts in units of 400 bit/s: 20000 units are 8000000 bit/s. The product can
    // exceed 32 bits, hence the wider multiplication.
    info.hdr.dwBitRate = static_cast<DWORD>(static_cast<ULONGLONG>(fullBitRate) * 400);
    info.hdr.AvgTimePerFrame = kFrameTimes[frameRate - 1];
    BITMAPINFOHEADER& bmi = info.hdr.bmiHeader;
    bmi.biSize = sizeof(BITMAPINFOHEADER);
    bmi.biWidth = static_cast<LONG>(fullWidth);
    bmi.biHeight = static_cast<LONG>(fullHeight);
    // A metre is 39.37 inches, so 96 pixels per inch become 3779 per metre.
    const LONGLONG xPels = static_cast<LONGLONG>(pixelsPerInch) * 3937 / 100;
    bmi.biXPelsPerMeter = static_cast<LONG>(xPels);
    bmi.biYPelsPerMeter = static_cast<LONG>(xPels * kAspectFactors[aspect - 1] / 10000);
    info.cbSequenceHeader = static_cast<DWORD>(headerLength);
    info.dwProfile = e[4] & 7;
    info.dwLevel = e[5] >> 4;
    std::memcpy(format, &info, FIELD_OFFSET(MPEG2VIDEOINFO, dwSequenceHeader));
    // The raw sequence header goes in with its matrices, which a decoder can read from the format
    // block. The extension is not copied; `info` carries the values taken from it.
    std::memcpy(format + FIELD_OFFSET(MPEG2VIDEOINFO, dwSequenceHeader), s, headerLength);
    return true;
}

bool Ac3Type(const BYTE* p, size_t length, size_t from, CMediaType* mt) {
    for (size_t i = from; i + 1 < length; ++i) {
        const bool straight = p[i] == 0x0B && p[i + 1] == 0x77;
        const bool swapped = p[i] == 0x77 && p[i + 1] == 0x0B;
        if (!straight && !swapped) continue;
        // The rate byte is the fifth of the frame. In swapped data each pair of bytes is
        // exchanged, so it lies one further on, at offset 5.
        const size_t codes = i + (swapped ? 5 : 4);
        // The first sync word decides. If its rate byte is missing or invalid the payload is
        // refused, and no later sync word is tried.
        if (codes >= length) return false;
        const int fscod = p[codes] >> 6;
        const int frmsizecod = p[codes] & 0x3F;
        // Codes come in pairs with one bit rate, so 37 / 2 = 18 is the last entry of kAc3Kbps.
        if (frmsizecod > 37) return false;
        const int rate = fscod == 1 ? 44100 : fscod == 2 ? 32000 : 48000;
        WAVEFORMATEX wfx{};
        wfx.wFormatTag = 0x2000;
        // Fixed at six; the frame's own channel mode is not read.
        wfx.nChannels = 6;
        wfx.nSamplesPerSec = static_cast<DWORD>(rate);
        wfx.nAvgBytesPerSec = static_cast<DWORD>(kAc3Kbps[frmsizecod / 2]) * 125;
        // A frame carries 1536 samples per channel. Code 30 is 448 kbit/s, or 56000 bytes per
        // second, which at 48000 Hz gives blocks of 1792 bytes. MulDiv rounds to the nearest, so
        // 44100 Hz gives 1950.
        wfx.nBlockAlign = static_cast<WORD>(MulDiv(1536, static_cast<int>(wfx.nAvgBytesPerSec), rate));
        wfx.cbSize = 5;
        const BYTE extra[5] = {};
        SetWaveFormat(mt, MEDIASUBTYPE_DOLBY_AC3, wfx, extra, sizeof extra);
        return mt->Format() != nullptr;
    }
    return false;
}

// `rate` is in Hz and must not be 0, since it divides. With no frame to read, the bit rate is
// taken as 448 kbit/s, that is 56000 bytes per second.
void DvdAc3Type(int channels, int rate, CMediaType* mt) {
    WAVEFORMATEX wfx{};
    wfx.wFormatTag = 0x2000;
    wfx.nChannels = static_cast<WORD>(channels);
    wfx.nSamplesPerSec = static_cast<DWORD>(rate);
    wfx.nAvgBytesPerSec = 56000;
    wfx.nBlockAlign = static_cast<WORD>(1536LL * 56000 / rate);
    wfx.cbSize = 5;
    const BYTE extra[5] = {1, 0, 0, 0, 0};
    SetWaveFormat(mt, MEDIASUBTYPE_DOLBY_AC3, wfx, extra, sizeof extra);
}

void LpcmType(int channels, int rate, int bits, CMediaType* mt) {
    WAVEFORMATEX wfx{};
    wfx.wFormatTag = WAVE_FORMAT_UNKNOWN;
    wfx.nChannels = static_cast<WORD>(channels);
    wfx.nSamplesPerSec = static_cast<DWORD>(rate);
    wfx.wBitsPerSample = static_cast<WORD>(bits);
    // DVD LPCM packs 20 and 24 bits in groups of two samples per channel.
    wfx.nBlockAlign = static_cast<WORD>(bits == 16 ? channels * 2 : channels * bits / 4);
    // Stereo at 48000 Hz and 20 bits gives 240000 bytes per second, with the block align above at
    // 2 * 20 / 4 = 10 bytes.
    wfx.nAvgBytesPerSec = static_cast<DWORD>(channels) * static_cast<DWORD>(rate) * static_cast<DWORD>(bits) / 8;
    SetWaveFormat(mt, MEDIASUBTYPE_DVD_LPCM_AUDIO, wfx, nullptr, 0);
}

// Subpictures get no format block; major type and subtype are all that describes them.
void SubpictureType(CMediaType* mt) {
    mt->InitMediaType();
    mt->SetType(&MEDIATYPE_Video);
    mt->SetSubtype(&MEDIASUBTYPE_DVD_SUBPICTURE);
}

// ---- stream discovery ----

HRESULT CPsParser::CreateRecord(BYTE id, bool hasSubId, BYTE subId, int kind, int skip, LPCWSTR name,
                                const CMediaType& mt, bool pesCopy) {
    // The table is indexed from 0xBC, so `id` must not be lower. A record without a sub-stream id
    // claims the whole stream id and blocks any further one, while records with sub-ids block only
    // their equal.
    for (const PsStream* s = m_table[id - 0xBC]; s; s = s->next)
        if (!s->hasSubId || (hasSubId && s->subId == subId)) return S_FALSE;
    // One pin per kind on private stream 1.
    for (const auto& s : m_records)
        if (s->kind == kind && s->hasSubId && s->subId != 0) return S_FALSE;

    auto record = std::unique_ptr<PsStream>(new (std::nothrow) PsStream);
    if (!record) return E_OUTOFMEMORY;
    try {
        // Space is reserved before the pin exists, so the push_back below cannot throw once the
        // pin has been created and the table points at the record.
        m_records.reserve(m_records.size() + 1);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    record->streamId = id;
    record->hasSubId = hasSubId;
    record->subId = subId;
    record->kind = kind;
    record->skip = skip;
    // The pin is made before the record is linked; a failure here drops the record and leaves the
    // table as it was.
    HRESULT hr = m_factory->CreateStreamPin(name, &record->sink);
    if (FAILED(hr)) return hr;
    if (!record->sink) return E_OUTOFMEMORY;
    record->next = m_table[id - 0xBC];
    // m_records owns the record and the table holds a plain pointer. Moving the unique_ptr does
    // not move the record, so the pointer stays good.
    m_table[id - 0xBC] = record.get();
    // Taken out now because `record` is empty after the move.
    StreamSink* sink = record->sink;
    m_records.push_back(std::move(record));
    hr = sink->AddMediaType(mt);
    // The second type differs only in its major type, so the pin also offers the stream as whole
    // PES packets, after the elementary type.
    if (SUCCEEDED(hr) && pesCopy) {
        CMediaType pes(mt);
        pes.SetType(&MEDIATYPE_MPEG2_PES);
        hr = sink->AddMediaType(pes);
    }
    // Success codes are folded into S_OK, because S_FALSE from this method means that no stream
    // was created.
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CPsParser::OnPayload(DWORD startCode, const BYTE* payload, LONG length) {
    const BYTE id = static_cast<BYTE>(startCode & 0xFF);
    const size_t n = length > 0 ? static_cast<size_t>(length) : 0;
    // The range test comes first, since ids below 0xBC have no table entry. A payload that Match
    // already places needs no new record.
    if (id < 0xBC || Match(id, payload, n)) return S_FALSE;
    CMediaType mt;
    if (InRange(id, 0xC0, 0xDF)) {
        // A packet need not begin on a frame header. Refusing it creates nothing, so a later
        // packet of the same stream can still be recognised.
        if (!MpegAudioType(payload, n, &mt)) return S_FALSE;
        return CreateRecord(id, false, 0, 35, 0, u"Audio", mt, false);
    }
    if (InRange(id, 0xE0, 0xEF)) {
        if (!Mpeg2VideoType(payload, n, m_pixelsPerInch, &mt)) return S_FALSE;
        return CreateRecord(id, false, 0, 16, 0, u"Video", mt, false);
    }
    if (id != 0xBD || n == 0) return S_FALSE;
    const BYTE b = payload[0];
    // Subpicture, DTS and LPCM sub-streams may hold 0B 77 anywhere; they are never AC-3.
    const bool otherDvdStream = InRange(b, 0x20, 0x3F) || InRange(b, 0x88, 0x8F) || InRange(b, 0xA0, 0xA7);
    if (!otherDvdStream) {
        const bool dvdAc3 = InRange(b, 0x80, 0x87);
        // DVD AC-3 has four bytes ahead of the audio, the first being the sub-stream id. The sync
        // search starts behind them and the record skips the same four. Other AC-3 on this stream
        // starts at byte 0 and gets a record without a sub-id.
        if (Ac3Type(payload, n, dvdAc3 ? 4 : 0, &mt))
            return CreateRecord(id, dvdAc3, dvdAc3 ? b : 0, 33, dvdAc3 ? 4 : 0, u"AC3", mt, true);
    }
    // The format byte is payload[5], so at least six bytes are needed. 0x41 there means two
    // channels, 48000 Hz and 20 bits.
    if (InRange(b, 0xA0, 0xA7) && n > 5) {
        const int channels = (payload[5] & 7) + 1;
        const int rate = (payload[5] & 0x30) ? 96000 : 48000;
        const int quantisation = payload[5] >> 6;
        // Codes other than 1 and 2 count as 16 bits.
        const int bits = quantisation == 1 ? 20 : quantisation == 2 ? 24 : 16;
        LpcmType(channels, rate, bits, &mt);
        return CreateRecord(id, true, b, 34, 7, u"LPCM", mt, true);
    }
    if (InRange(b, 0x20, 0x3F)) {
        SubpictureType(&mt);
        // Only the sub-stream id precedes the subpicture data, hence a skip of 1.
        return CreateRecord(id, true, b, 48, 1, u"Subpicture", mt, true);
    }
    return S_FALSE;
}

// Creates a pin from a description alone, before any payload has been seen. Each kind gets the
// first sub-stream number of its range in OnPayload and the same skip, but only the elementary
// type is offered, without the PES copy. Rates come in kHz, and zero or negative values select the
// defaults.
HRESULT CPsParser::CreateDvdStream(int kind, int channels, int rateKHz) {
    CMediaType mt;
    switch (kind) {
        case 33:
            // An IFO gives no rate or channels here: AC-3's usual 48 kHz, 5.1.
            DvdAc3Type(channels > 0 ? channels : 6, (rateKHz > 0 ? rateKHz : 48) * 1000, &mt);
            return CreateRecord(0xBD, true, 0x80, 33, 4, u"AC3", mt, false);
        case 34:
            // With nothing given this is stereo at 48000 Hz and 16 bits: blocks of 4 bytes, 192000
            // bytes per second.
            LpcmType(channels > 0 ? channels : 2, (rateKHz > 0 ? rateKHz : 48) * 1000, 16, &mt);
            return CreateRecord(0xBD, true, 0xA0, 34, 7, u"LPCM", mt, false);
        case 48:
            SubpictureType(&mt);
            return CreateRecord(0xBD, true, 0x20, 48, 1, u"Subpicture", mt, false);
        default:
            return S_FALSE;
    }
}

}  // namespace mpeg2splitter
