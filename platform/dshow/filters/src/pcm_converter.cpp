// PCM to PCM conversion (rate, channels, bits) over libswresample.
#include "pcm_converter.h"
extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace dshow::filters {

namespace {
// Sets up one libswresample context for a pair of PCM formats and pushes interleaved frames
// through it. Open has to succeed first; until then Convert and Drain return -1 and OutputBound
// returns 0. The format test also protects the arithmetic, because the block alignments used as
// divisors are stored only after they have been checked. Input that the resampler cannot turn into
// output yet stays in the context between calls until Drain takes it out or Close discards it.
AVSampleFormat SampleFormat(WORD bits) {
    switch (bits) {
        case 8:
            return AV_SAMPLE_FMT_U8;
        case 16:
            return AV_SAMPLE_FMT_S16;
        case 32:
            return AV_SAMPLE_FMT_S32;
        default:
            return AV_SAMPLE_FMT_NONE;
    }
}
}  // namespace

bool IsConvertiblePcm(const WAVEFORMATEX& wfx) {
    return wfx.wFormatTag == WAVE_FORMAT_PCM && SampleFormat(wfx.wBitsPerSample) != AV_SAMPLE_FMT_NONE &&
           wfx.nChannels >= 1 && wfx.nChannels <= 8 && wfx.nSamplesPerSec >= 1000 && wfx.nSamplesPerSec <= 384000 &&
           wfx.nBlockAlign == wfx.nChannels * wfx.wBitsPerSample / 8;
}

PcmConverter::~PcmConverter() { Close(); }

void PcmConverter::Close() {
    if (m_swr) swr_free(&m_swr);
    m_swr = nullptr;
}

// The old context goes first, so a failed Open leaves the converter closed even if it was open
// before.
bool PcmConverter::Open(const WAVEFORMATEX& in, const WAVEFORMATEX& out) {
    Close();
    if (!IsConvertiblePcm(in) || !IsConvertiblePcm(out)) return false;
    m_in = in;
    m_out = out;
    AVChannelLayout inLayout, outLayout;
    av_channel_layout_default(&inLayout, in.nChannels);
    av_channel_layout_default(&outLayout, out.nChannels);
    int err = swr_alloc_set_opts2(&m_swr, &outLayout, SampleFormat(out.wBitsPerSample),
                                  static_cast<int>(out.nSamplesPerSec), &inLayout, SampleFormat(in.wBitsPerSample),
                                  static_cast<int>(in.nSamplesPerSec), 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_uninit(&outLayout);
    // Mono and stereo map as the system always did: mono goes to both sides at full
    // level, stereo is averaged into mono.
    if (err >= 0 && m_swr && in.nChannels == 1 && out.nChannels == 2) {
        // One weight for each output and input pair; the last argument is the number of inputs per
        // matrix row. It has to be set before swr_init.
        const double up[2] = {1.0, 1.0};
        err = swr_set_matrix(m_swr, up, 1);
    } else if (err >= 0 && m_swr && in.nChannels == 2 && out.nChannels == 1) {
        const double down[2] = {0.5, 0.5};
        err = swr_set_matrix(m_swr, down, 2);
    }
    if (err < 0 || !m_swr || swr_init(m_swr) < 0) {
        Close();
        return false;
    }
    return true;
}

long PcmConverter::OutputBound(long inBytes) const {
    if (!m_swr) return 0;
    int64_t frames = inBytes / m_in.nBlockAlign;
    // The estimate includes input still held from earlier calls; an error comes back negative and
    // is clamped to 0 below.
    int64_t outFrames = swr_get_out_samples(m_swr, static_cast<int>(frames));
    return static_cast<long>(std::max<int64_t>(outFrames, 0) * m_out.nBlockAlign);
}

long PcmConverter::Convert(const BYTE* in, long inBytes, BYTE* out, long capacity) {
    if (!m_swr || inBytes < 0 || capacity < 0) return -1;
    const uint8_t* inPlanes[1] = {in};
    uint8_t* outPlanes[1] = {out};
    // Only whole frames fit: a capacity of 10 bytes with 4-byte frames asks for 2 frames, so at
    // most 8 bytes are written.
    int got = swr_convert(m_swr, outPlanes, static_cast<int>(capacity / m_out.nBlockAlign), in ? inPlanes : nullptr,
                          static_cast<int>(inBytes / m_in.nBlockAlign));
    if (got < 0) return -1;
    return static_cast<long>(got) * m_out.nBlockAlign;
}

long PcmConverter::Drain(BYTE* out, long capacity) { return Convert(nullptr, 0, out, capacity); }

}  // namespace dshow::filters
