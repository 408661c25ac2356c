#pragma once
// The compressors of the video and audio compressor categories: FFmpeg encoders under
// the names users know for their codecs, each with the formats it writes into an AVI
// file, declared once. An entry is listed only when the linked FFmpeg has its encoder.
#include <cstddef>
#include <vector>
#include "dshow/streams.h"

struct AVCodecContext;

namespace dshow::filters {

struct VideoCompressorInfo {
    const char16_t* name;  // "FriendlyName"
    CLSID clsid;
    const char* encoder;  // FFmpeg's encoder
    DWORD fourcc;         // biCompression
    int pixelFormat;      // the AVPixelFormat the encoder is fed
    WORD bitCount;        // biBitCount unless the encoder says
    bool temporal;        // frames refer to earlier frames
    bool quality;         // a quality scale (IAMVideoCompression::put_Quality) applies
};

// One output format an audio compressor offers: rate, channels and, for PCM, bits
// per sample or, for MPEG audio, the bit rate.
struct AudioChoice {
    DWORD rate;
    WORD channels;
    WORD bits;
    DWORD bitRate;
};

struct AudioCompressorInfo {
    const char16_t* name;
    CLSID clsid;
    const char* encoder;
    WORD formatTag;
    const AudioChoice* choices;
    size_t choiceCount;
};

extern const VideoCompressorInfo kVideoCompressors[];
extern const size_t kVideoCompressorCount;
extern const AudioCompressorInfo kAudioCompressors[];
extern const size_t kAudioCompressorCount;

bool EncoderAvailable(const char* encoder);
// The encoder of a choice (PCM of 8 bits has an encoder of its own).
const char* AudioEncoderFor(const AudioCompressorInfo& info, const AudioChoice& choice);

// Opens the encoder of a choice; null when FFmpeg refuses the parameters.
AVCodecContext* OpenAudioEncoder(const AudioCompressorInfo& info, const AudioChoice& choice);
// The media type a choice's encoder writes: WAVEFORMATEX with the codec's own extra
// bytes, as an AVI file keeps it. False when the encoder does not open with it.
bool AudioChoiceType(const AudioCompressorInfo& info, const AudioChoice& choice, CMediaType* out);
// The choice that a WAVEFORMATEX-typed media type names (tag, rate, channels and,
// where the choices differ in them, bits or bit rate); -1 when none does.
int FindAudioChoice(const AudioCompressorInfo& info, const AM_MEDIA_TYPE& mt);

// A media subtype GUID made from a FourCC or a wave format tag.
GUID SubtypeFromFourcc(DWORD fourcc);

}  // namespace dshow::filters
