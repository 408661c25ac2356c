// Decoding over libavformat, libavcodec and libswresample. Only local files are read:
// the path goes through the file protocol alone, so no name is taken as a URL.
#include "audio_decoder.h"

#include <sys/stat.h>

#include <memory>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace audiocd {
namespace {

// A file is demuxed, decoded and resampled, and the CD frames are handed to a callback block by
// block. A Decoder serves one file: Open has to succeed before Run, which feeds packets to the
// codec, lets Drain collect the frames after each one, and at the end empties first the codec and
// then the resampler. Convert builds the resampler from the first decoded frame. A false from the
// callback travels back through Convert, Drain and Run and ends the decoding. The small closers
// tie library objects to unique_ptr, so an early return releases whatever was opened.
struct FormatCloser {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecCloser {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct SwrCloser {
    void operator()(SwrContext* c) const { swr_free(&c); }
};
struct FrameCloser {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketCloser {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};

class Decoder {
public:
    // stat follows symbolic links, so a link to a regular file is accepted. A relative path is
    // refused before the library sees it.
    bool Open(const std::string& path) {
        struct stat st;
        if (path.empty() || path[0] != '/' || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
        AVDictionary* options = nullptr;
        // The whitelist also covers files that a container or playlist refers to, which the
        // "file:" prefix alone would not.
        av_dict_set(&options, "protocol_whitelist", "file", 0);
        AVFormatContext* format = nullptr;
        const std::string url = "file:" + path;
        const int opened = avformat_open_input(&format, url.c_str(), nullptr, &options);
        // The open call leaves unused options in the dictionary, so it is freed on success and
        // failure alike. A failed open frees the context itself, which is why m_format takes it
        // only afterwards.
        av_dict_free(&options);
        if (opened < 0) return false;
        m_format.reset(format);
        if (avformat_find_stream_info(format, nullptr) < 0) return false;
        const AVCodec* codec = nullptr;
        // The two -1 values leave the choice of stream to the library; `codec` stays null when it
        // has no decoder.
        m_stream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
        if (m_stream < 0 || !codec) return false;
        m_codec.reset(avcodec_alloc_context3(codec));
        if (!m_codec || avcodec_parameters_to_context(m_codec.get(), format->streams[m_stream]->codecpar) < 0 ||
            avcodec_open2(m_codec.get(), codec, nullptr) < 0)
            return false;
        m_frame.reset(av_frame_alloc());
        m_packet.reset(av_packet_alloc());
        return m_frame && m_packet;
    }

    // Every decoded frame of the stream, resampled, into sink; stops after the first
    // frame when firstOnly.
    bool Run(const FrameSink& sink, bool firstOnly) {
        bool any = false;
        for (;;) {
            const int read = av_read_frame(m_format.get(), m_packet.get());
            if (read < 0) break;
            const bool ours = m_packet->stream_index == m_stream;
            // A packet of another stream counts as sent, so it still reaches the unref below
            // before being skipped.
            const int sent = ours ? avcodec_send_packet(m_codec.get(), m_packet.get()) : 0;
            av_packet_unref(m_packet.get());
            // A damaged packet is skipped as the ffmpeg program skips it.
            if (sent < 0 && sent != AVERROR_INVALIDDATA) return false;
            if (!ours) continue;
            // Taking out every ready frame leaves the codec able to accept the next packet.
            if (!Drain(sink, &any)) return false;
            if (firstOnly && any) return true;
        }
        // A null packet tells the codec that the input has ended, and it then gives up the frames
        // it was still holding back.
        avcodec_send_packet(m_codec.get(), nullptr);
        if (!Drain(sink, &any)) return false;
        if (firstOnly) return any;
        return Flush(sink);
    }

private:
    // True means the codec wants more input or is finished. `any` is set only once a frame has
    // been converted and accepted by the sink.
    bool Drain(const FrameSink& sink, bool* any) {
        for (;;) {
            const int got = avcodec_receive_frame(m_codec.get(), m_frame.get());
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
            if (got == AVERROR_INVALIDDATA) continue;
            if (got < 0) return false;
            const bool ok = Convert(m_frame.get(), sink);
            av_frame_unref(m_frame.get());
            if (!ok) return false;
            *any = true;
        }
    }

    bool MakeResampler(const AVFrame* frame) {
        AVChannelLayout in{};
        // A stream that gives only a channel count gets the default layout for it, such as mono
        // for 1; without a count, stereo is assumed.
        if (frame->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC && frame->ch_layout.nb_channels > 0)
            av_channel_layout_copy(&in, &frame->ch_layout);
        else av_channel_layout_default(&in, frame->ch_layout.nb_channels > 0 ? frame->ch_layout.nb_channels : 2);
        AVChannelLayout out = AV_CHANNEL_LAYOUT_STEREO;
        SwrContext* swr = nullptr;
        const int made =
            swr_alloc_set_opts2(&swr, &out, AV_SAMPLE_FMT_S16, kCdRate, &in, static_cast<AVSampleFormat>(frame->format),
                                frame->sample_rate, 0, nullptr);
        // The resampler holds its own copy of the layout, so this one can go before the result is
        // checked.
        av_channel_layout_uninit(&in);
        if (made < 0 || swr_init(swr) < 0) {
            swr_free(&swr);
            return false;
        }
        m_swr.reset(swr);
        m_inputRate = frame->sample_rate;
        return true;
    }

    bool Convert(const AVFrame* frame, const FrameSink& sink) {
        if (!m_swr && !MakeResampler(frame)) return false;
        if (frame->sample_rate != m_inputRate) return false;  // a stream that changes rate midway
        const int room = swr_get_out_samples(m_swr.get(), frame->nb_samples);
        if (room < 0) return false;
        // Two samples per frame; the extra two keep the buffer from being empty when `room` is 0,
        // so the output pointer stays valid.
        m_out.resize(static_cast<size_t>(room) * 2 + 2);
        uint8_t* out[1] = {reinterpret_cast<uint8_t*>(m_out.data())};
        const int n =
            swr_convert(m_swr.get(), out, room, const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
        // Zero frames is normal while the resampler is still gathering input; the sink is not
        // called with an empty block.
        return n >= 0 && (n == 0 || sink(m_out.data(), n));
    }

    // What the resampler still holds at the end.
    bool Flush(const FrameSink& sink) {
        // No resampler means no frame was decoded. That counts as success with nothing delivered,
        // so a caller that needs audio has to count frames, as BurnAudioCd does.
        if (!m_swr) return true;
        for (;;) {
            // The floor of 4096 frames gives the call room even if the estimate is low; the loop
            // ends when nothing more comes out.
            const int room = std::max(swr_get_out_samples(m_swr.get(), 0), 4096);
            m_out.resize(static_cast<size_t>(room) * 2);
            uint8_t* out[1] = {reinterpret_cast<uint8_t*>(m_out.data())};
            const int n = swr_convert(m_swr.get(), out, room, nullptr, 0);
            if (n < 0) return false;
            if (n == 0) return true;
            if (!sink(m_out.data(), n)) return false;
        }
    }

    std::unique_ptr<AVFormatContext, FormatCloser> m_format;
    std::unique_ptr<AVCodecContext, CodecCloser> m_codec;
    std::unique_ptr<SwrContext, SwrCloser> m_swr;
    std::unique_ptr<AVFrame, FrameCloser> m_frame;
    std::unique_ptr<AVPacket, PacketCloser> m_packet;
    // Reused for each block, so a sink may use its pointer only during the call.
    std::vector<int16_t> m_out;
    int m_stream = -1;
    // The rate the resampler was built for, against which later frames are checked.
    int m_inputRate = 0;
};

}  // namespace

// A new Decoder for each call lets the same file be decoded again from its start.
bool DecodeToCdAudio(const std::string& path, const FrameSink& sink) {
    Decoder decoder;
    return decoder.Open(path) && decoder.Run(sink, false);
}

bool IsDecodableAudio(const std::string& path) {
    Decoder decoder;
    return decoder.Open(path) && decoder.Run([](const int16_t*, int) { return true; }, true);
}

}  // namespace audiocd
