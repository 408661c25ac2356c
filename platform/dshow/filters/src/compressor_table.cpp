// The compressors of the video and audio compressor categories.
#include "compressor_table.h"
#include <algorithm>
#include <cstring>
#include "media_types.h"
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
#include <libavutil/pixfmt.h>
}

namespace dshow::filters {

namespace {

// Holds the constant tables of compressors and turns a row plus one of its audio choices into an
// opened FFmpeg encoder or a media type. AudioChoiceType opens the encoder through
// OpenAudioEncoder, reads the block size, frame size and header bytes it settled on, closes it and
// lets AppendWave pack the result. FindAudioChoice goes the other way, from a media type back to
// the index of a choice. The tables are constant, and the functions keep no state between calls.
constexpr WORD kTagPcm = 0x0001;
constexpr WORD kTagMsAdpcm = 0x0002;
constexpr WORD kTagALaw = 0x0006;
constexpr WORD kTagMuLaw = 0x0007;
constexpr WORD kTagImaAdpcm = 0x0011;
constexpr WORD kTagGsm610 = 0x0031;
constexpr WORD kTagMp3 = 0x0055;

// The first character lands in the lowest byte, so 'C','R','A','M' gives 0x4D415243, which reads
// CRAM in memory on a little-endian machine.
constexpr DWORD Fcc(char a, char b, char c, char d) { return MAKEFOURCC(a, b, c, d); }

// Choices are known to callers by their index here, as FindAudioChoice returns it, so the order
// matters. Some rate and channel pairs occur with both 16 and 8 bits (44100 stereo, for one),
// which is why PCM is also matched by bits.
const AudioChoice kPcmChoices[] = {
    {44100, 2, 16, 0}, {48000, 2, 16, 0}, {32000, 2, 16, 0}, {22050, 2, 16, 0}, {11025, 2, 16, 0},
    {8000, 2, 16, 0},  {44100, 1, 16, 0}, {48000, 1, 16, 0}, {22050, 1, 16, 0}, {11025, 1, 16, 0},
    {8000, 1, 16, 0},  {44100, 2, 8, 0},  {22050, 1, 8, 0},  {11025, 1, 8, 0},  {8000, 1, 8, 0},
};
// Shared by both ADPCM compressors. Each rate and channel pair occurs once, so these two values
// are enough to find a choice again.
const AudioChoice kAdpcmChoices[] = {
    {48000, 2, 4, 0}, {44100, 2, 4, 0}, {32000, 2, 4, 0}, {22050, 2, 4, 0}, {11025, 2, 4, 0}, {8000, 2, 4, 0},
    {48000, 1, 4, 0}, {44100, 1, 4, 0}, {32000, 1, 4, 0}, {22050, 1, 4, 0}, {11025, 1, 4, 0}, {8000, 1, 4, 0},
};
const AudioChoice kLawChoices[] = {
    {48000, 2, 8, 0}, {44100, 2, 8, 0}, {22050, 2, 8, 0}, {11025, 2, 8, 0}, {8000, 2, 8, 0},
    {48000, 1, 8, 0}, {44100, 1, 8, 0}, {22050, 1, 8, 0}, {11025, 1, 8, 0}, {8000, 1, 8, 0},
};
const AudioChoice kGsmChoices[] = {{8000, 1, 0, 13000}};
// 48000 and 44100 stereo occur twice and differ in bit rate alone. A new row must differ from the
// others in rate, channels or bit rate, or FindAudioChoice will stop at the earlier one.
const AudioChoice kMp3Choices[] = {
    {48000, 2, 0, 128000}, {48000, 2, 0, 192000}, {44100, 2, 0, 128000}, {44100, 2, 0, 192000}, {32000, 2, 0, 96000},
    {22050, 2, 0, 64000},  {16000, 2, 0, 48000},  {11025, 2, 0, 32000},  {8000, 2, 0, 24000},   {48000, 1, 0, 64000},
    {44100, 1, 0, 64000},  {22050, 1, 0, 32000},  {16000, 1, 0, 24000},  {11025, 1, 0, 16000},  {8000, 1, 0, 8000},
};

// The extra bytes of an MPEG Layer-3 WAVEFORMATEX.
struct Mp3Extra {
    // Packed because fdwFlags follows a single WORD: with natural alignment two bytes of padding
    // would come before it and the block would no longer be the 12 bytes that readers of the
    // format expect.
    WORD wID;
    DWORD fdwFlags;
    WORD nBlockSize, nFramesPerBlock, nCodecDelay;
} __attribute__((packed));
static_assert(sizeof(Mp3Extra) == 12);

// Lays the extra bytes directly behind the WAVEFORMATEX and sets cbSize to match, whatever the
// caller left in it. The extra pointer is not read when extraSize is 0, so it may be null then.
void AppendWave(CMediaType* out, const WAVEFORMATEX& wfx, const BYTE* extra, WORD extraSize) {
    std::vector<BYTE> format(sizeof(WAVEFORMATEX) + extraSize);
    WAVEFORMATEX w = wfx;
    w.cbSize = extraSize;
    std::memcpy(format.data(), &w, sizeof(w));
    if (extraSize) std::memcpy(format.data() + sizeof(w), extra, extraSize);
    out->InitMediaType();
    out->SetType(&MEDIATYPE_Audio);
    // A wave format tag takes the place of the FourCC: tag 0x0055 gives
    // 00000055-0000-0010-8000-00AA00389B71.
    GUID subtype = SubtypeFromFourcc(wfx.wFormatTag);
    out->SetSubtype(&subtype);
    out->SetFormatType(&FORMAT_WaveFormatEx);
    out->SetFormat(format.data(), static_cast<ULONG>(format.size()));
    out->SetSampleSize(wfx.nBlockAlign);
}

}  // namespace

// Rows are filled by position in the field order of VideoCompressorInfo, so the two flags at the
// end are temporal, then quality. Just the two MPEG-4 rows set both, and OpenEncoder honours a
// wanted bit rate for those alone.
const VideoCompressorInfo kVideoCompressors[] = {
    {u"Microsoft Video 1",
     {0xea0fda41, 0x990a, 0x409e, {0x86, 0x95, 0x85, 0x0f, 0x86, 0xfb, 0xa8, 0x39}},
     "msvideo1",
     Fcc('C', 'R', 'A', 'M'),
     AV_PIX_FMT_RGB555LE,
     16,
     true,
     false},
    {u"Cinepak Codec by Radius",
     {0x1f82e661, 0x1cc9, 0x41c2, {0xbf, 0xb2, 0x5a, 0x1a, 0x1e, 0xf0, 0xac, 0x50}},
     "cinepak",
     Fcc('c', 'v', 'i', 'd'),
     AV_PIX_FMT_RGB24,
     24,
     true,
     false},
    {u"Motion JPEG",
     {0x6c3042df, 0x02a6, 0x420d, {0x84, 0xeb, 0xe2, 0xf9, 0xb2, 0x8d, 0x63, 0xfe}},
     "mjpeg",
     Fcc('M', 'J', 'P', 'G'),
     AV_PIX_FMT_YUVJ420P,
     24,
     false,
     true},
    {u"Huffyuv",
     {0x6b9bf1f9, 0x42b7, 0x482e, {0xb4, 0x23, 0x6f, 0xd1, 0x21, 0x0a, 0x0a, 0x1e}},
     "huffyuv",
     Fcc('H', 'F', 'Y', 'U'),
     AV_PIX_FMT_YUV422P,
     16,
     false,
     false},
    {u"Intel IYUV codec",
     {0xd6272a96, 0x537e, 0x4dd7, {0x9e, 0x18, 0x86, 0xe3, 0x20, 0x66, 0x12, 0xf5}},
     "rawvideo",
     Fcc('I', 'Y', 'U', 'V'),
     AV_PIX_FMT_YUV420P,
     12,
     false,
     false},
    {u"Microsoft MPEG-4 Video Codec V2",
     {0x482e33a7, 0x3888, 0x4778, {0xb1, 0x22, 0x3f, 0xae, 0x6a, 0x0c, 0xcc, 0x4c}},
     "msmpeg4v2",
     Fcc('M', 'P', '4', '2'),
     AV_PIX_FMT_YUV420P,
     24,
     true,
     true},
    {u"Microsoft MPEG-4 Video Codec V3",
     {0xaca38f67, 0xdbb6, 0x441f, {0xb2, 0xce, 0xdb, 0x35, 0x4f, 0x4b, 0x12, 0x77}},
     "msmpeg4",
     Fcc('M', 'P', '4', '3'),
     AV_PIX_FMT_YUV420P,
     24,
     true,
     true},
};
const size_t kVideoCompressorCount = std::size(kVideoCompressors);

// The choice array and its count must come from the same table. Compressors and their create
// functions keep references to these rows, so the rows have to live as long as the process.
const AudioCompressorInfo kAudioCompressors[] = {
    {u"PCM",
     {0xe0db4f74, 0xb31d, 0x4c20, {0x84, 0xf5, 0x76, 0x28, 0x42, 0x03, 0x62, 0xc8}},
     "pcm_s16le",
     kTagPcm,
     kPcmChoices,
     std::size(kPcmChoices)},
    {u"IMA ADPCM",
     {0x2f0229bc, 0xd469, 0x4e42, {0xb8, 0x24, 0xa0, 0x4c, 0xdb, 0xbd, 0xfd, 0xf0}},
     "adpcm_ima_wav",
     kTagImaAdpcm,
     kAdpcmChoices,
     std::size(kAdpcmChoices)},
    {u"Microsoft ADPCM",
     {0xbb800844, 0x0ed2, 0x477b, {0x8a, 0x71, 0xb1, 0x0e, 0xf2, 0xa5, 0x24, 0x53}},
     "adpcm_ms",
     kTagMsAdpcm,
     kAdpcmChoices,
     std::size(kAdpcmChoices)},
    {u"CCITT A-Law",
     {0x9a2f5837, 0x04dc, 0x4179, {0x9c, 0x85, 0xe7, 0x3c, 0x6d, 0x9b, 0xa5, 0x83}},
     "pcm_alaw",
     kTagALaw,
     kLawChoices,
     std::size(kLawChoices)},
    {u"CCITT u-Law",
     {0x410c1bc1, 0x9a19, 0x4ae2, {0xa0, 0x9c, 0x54, 0xa9, 0x7c, 0xfc, 0x7b, 0xc0}},
     "pcm_mulaw",
     kTagMuLaw,
     kLawChoices,
     std::size(kLawChoices)},
    {u"GSM 6.10",
     {0x6470448e, 0x2e99, 0x4603, {0x9e, 0xea, 0x33, 0xa1, 0x3f, 0xfa, 0xd3, 0xa5}},
     "libgsm_ms",
     kTagGsm610,
     kGsmChoices,
     std::size(kGsmChoices)},
    {u"MPEG Layer-3",
     {0x869c73c4, 0x7644, 0x4dd8, {0x8f, 0x57, 0x20, 0x75, 0x5f, 0xb6, 0x2d, 0x9f}},
     "libmp3lame",
     kTagMp3,
     kMp3Choices,
     std::size(kMp3Choices)},
};
const size_t kAudioCompressorCount = std::size(kAudioCompressors);

GUID SubtypeFromFourcc(DWORD fourcc) {
    return GUID{fourcc, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
}

bool EncoderAvailable(const char* encoder) { return avcodec_find_encoder_by_name(encoder) != nullptr; }

// WAVE files store 8-bit PCM unsigned and 16-bit PCM signed, hence the separate encoder for 8
// bits.
const char* AudioEncoderFor(const AudioCompressorInfo& info, const AudioChoice& choice) {
    return info.formatTag == kTagPcm && choice.bits == 8 ? "pcm_u8" : info.encoder;
}

// The caller owns the returned context and releases it with avcodec_free_context.
AVCodecContext* OpenAudioEncoder(const AudioCompressorInfo& info, const AudioChoice& choice) {
    const AVCodec* codec = avcodec_find_encoder_by_name(AudioEncoderFor(info, choice));
    if (!codec) return nullptr;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    if (!ctx) return nullptr;
    ctx->sample_rate = static_cast<int>(choice.rate);
    av_channel_layout_default(&ctx->ch_layout, choice.channels);
    // Interleaved 16-bit samples are preferred where the encoder lists them; otherwise its first
    // listed format is used. Whoever feeds the encoder must therefore look at sample_fmt and not
    // assume 16 bits.
    ctx->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    if (codec->sample_fmts)
        for (const AVSampleFormat* f = codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f)
            if (*f == AV_SAMPLE_FMT_S16) ctx->sample_fmt = AV_SAMPLE_FMT_S16;
    // One tick is one sample, so timestamps are plain sample counts.
    ctx->time_base = AVRational{1, static_cast<int>(choice.rate)};
    if (choice.bitRate) ctx->bit_rate = choice.bitRate;
    // ADPCM blocks as the system's own ADPCM codecs size them: 256 bytes a channel up to
    // 11 kHz, doubling with the rate.
    if (info.formatTag == kTagImaAdpcm || info.formatTag == kTagMsAdpcm) {
        // 44100 Hz stereo gives 256 * 2 * (44100 / 11025 = 4) = 2048 bytes. At 8000 Hz the
        // division yields 0, and the max keeps the mono block at 256.
        const int block = 256 * choice.channels * std::max<int>(1, static_cast<int>(choice.rate / 11025));
        // This has to come before avcodec_open2, where the encoder derives its block_align and
        // frame_size. The option belongs to the codec's private data, which the search flag
        // reaches.
        av_opt_set_int(ctx, "block_size", block, AV_OPT_SEARCH_CHILDREN);
    }
    if (avcodec_open2(ctx, codec, nullptr) < 0) {
        avcodec_free_context(&ctx);
        return nullptr;
    }
    return ctx;
}

// Nothing is written to out unless the result is true.
bool AudioChoiceType(const AudioCompressorInfo& info, const AudioChoice& choice, CMediaType* out) {
    AVCodecContext* ctx = OpenAudioEncoder(info, choice);
    if (!ctx) return false;
    WAVEFORMATEX w{};
    w.wFormatTag = info.formatTag;
    w.nChannels = choice.channels;
    w.nSamplesPerSec = choice.rate;
    std::vector<BYTE> extra;
    bool ok = true;
    switch (info.formatTag) {
        case kTagPcm:
        case kTagALaw:
        case kTagMuLaw:
            w.wBitsPerSample = choice.bits;
            // 44100 Hz, stereo, 16 bits: 2 * 16 / 8 = 4 bytes a block and 176400 bytes a second.
            w.nBlockAlign = static_cast<WORD>(choice.channels * choice.bits / 8);
            w.nAvgBytesPerSec = choice.rate * w.nBlockAlign;
            break;
        case kTagImaAdpcm:
        case kTagMsAdpcm:
        case kTagGsm610: {
            w.wBitsPerSample = info.formatTag == kTagGsm610 ? 0 : 4;
            w.nBlockAlign = static_cast<WORD>(ctx->block_align);
            // The rate below divides by frame_size, so an encoder that reports no fixed frame is
            // turned down first. The break leaves the switch, and the context is still freed after
            // it.
            ok = ctx->frame_size > 0 && ctx->block_align > 0;
            if (!ok) break;
            // Blocks a second times bytes a block, multiplied before dividing to keep precision:
            // GSM blocks of 65 bytes for 320 samples at 8000 Hz give 8000 * 65 / 320 = 1625.
            w.nAvgBytesPerSec =
                static_cast<DWORD>(static_cast<ULONGLONG>(choice.rate) * ctx->block_align / ctx->frame_size);
            if (info.formatTag == kTagMsAdpcm) {
                // wSamplesPerBlock, the coefficient count and the coefficients, as the encoder made them.
                extra.assign(ctx->extradata, ctx->extradata + ctx->extradata_size);
                // 2 bytes of samples per block, 2 of count and seven coefficient pairs of 4 bytes
                // make 32; another size would not be this layout.
                ok = ctx->extradata_size == 32;
            } else {
                const WORD samplesPerBlock = static_cast<WORD>(ctx->frame_size);
                extra.resize(2);
                std::memcpy(extra.data(), &samplesPerBlock, 2);
            }
            break;
        }
        case kTagMp3: {
            w.nBlockAlign = 1;
            w.nAvgBytesPerSec = choice.bitRate / 8;
            // MPEG-1 frames hold 1152 samples, those of the lower rates 576.
            const DWORD perFrame = choice.rate >= 32000 ? 144 : 72;
            // A frame's bytes are samples / 8 * bit rate / sample rate, hence 144 and 72. At
            // 128000 bits and 44100 Hz this is 144 * 128000 / 44100 = 417, rounded down.
            Mp3Extra m{1, 0, static_cast<WORD>(perFrame * choice.bitRate / choice.rate), 1, 1393};
            extra.resize(sizeof(m));
            std::memcpy(extra.data(), &m, sizeof(m));
            break;
        }
        default:
            ok = false;
    }
    // The extra bytes were copied out of the context by now, so it can go before the type is
    // built.
    avcodec_free_context(&ctx);
    if (!ok) return false;
    AppendWave(out, w, extra.data(), static_cast<WORD>(extra.size()));
    return true;
}

int FindAudioChoice(const AudioCompressorInfo& info, const AM_MEDIA_TYPE& mt) {
    const WAVEFORMATEX* w = WaveFormatOf(mt, sizeof(WAVEFORMATEX));
    if (!w || w->wFormatTag != info.formatTag) return -1;
    for (size_t i = 0; i < info.choiceCount; ++i) {
        const AudioChoice& c = info.choices[i];
        if (c.rate != w->nSamplesPerSec || c.channels != w->nChannels) continue;
        if (info.formatTag == kTagPcm && c.bits != w->wBitsPerSample) continue;
        // The same division as in AudioChoiceType, so a type made there is found again: at 48000
        // stereo, 16000 bytes a second is the 128000 choice and 24000 the 192000 one.
        if (info.formatTag == kTagMp3 && c.bitRate / 8 != w->nAvgBytesPerSec) continue;
        return static_cast<int>(i);
    }
    return -1;
}

}  // namespace dshow::filters
