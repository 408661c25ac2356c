// The DV camcorder's frames.
#include "dv_frames.h"

#include <cstring>
#include <vector>
#include "test_pattern.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace dshow::devices {

namespace {

constexpr int kWidth = 720;
constexpr int kAudioRate = 48000;
constexpr int kAudioChannels = 2;

}  // namespace

// EncodeVideo draws and compresses the picture. Without audio its packet is the finished frame;
// with audio the packet and a stretch of tone go through the muxer, whose output gathers in muxed.
// Buffers and counters carry over from call to call, so calls must not overlap.
struct DvFrameEncoder::Impl {
    bool pal;
    bool audio;
    int height;
    AVRational frameTime;
    AVCodecContext* codec = nullptr;
    SwsContext* sws = nullptr;
    AVFrame* picture = nullptr;
    AVPacket* packet = nullptr;
    std::vector<BYTE> pattern;
    // The muxer of the interleaved frames writes into `muxed` through `io`.
    AVFormatContext* mux = nullptr;
    AVIOContext* io = nullptr;
    std::vector<BYTE> muxed;
    // Frames encoded so far, used as the timestamp. The frame number passed to Encode only chooses
    // the picture, so gaps in it leave the timestamps consecutive.
    LONGLONG frames = 0;
    // Samples handed to the muxer so far, which is also the position of the next tone sample.
    LONGLONG audioFed = 0;
    std::vector<BYTE> tone;
    bool headed = false;
    bool ok = false;

    Impl(bool isPal, bool withAudio)
        : pal(isPal),
          audio(withAudio),
          height(isPal ? 576 : 480),
          frameTime(isPal ? AVRational{1, 25} : AVRational{1001, 30000}) {
        // Video comes first because the muxer copies its parameters from the opened codec. If
        // either fails, Encode returns E_FAIL and the destructor frees what was made.
        ok = OpenVideo() && (!audio || OpenMuxer());
    }

    ~Impl() {
        if (mux) {
            // A trailer may only follow a written header, and it goes out through io, so it is
            // written before io is freed.
            if (headed) av_write_trailer(mux);
            avformat_free_context(mux);
        }
        if (io) {
            // Freed through io->buffer because the library may have replaced the buffer it was
            // given; avio_context_free leaves it alone.
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
        av_packet_free(&packet);
        av_frame_free(&picture);
        sws_freeContext(sws);
        avcodec_free_context(&codec);
    }

    bool OpenVideo() {
        const AVCodec* dv = avcodec_find_encoder_by_name("dvvideo");
        if (!dv) return false;
        codec = avcodec_alloc_context3(dv);
        if (!codec) return false;
        codec->width = kWidth;
        codec->height = height;
        // DV25: 4:1:1 sampling in 525-line systems, 4:2:0 in 625-line ones.
        codec->pix_fmt = pal ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_YUV411P;
        codec->time_base = frameTime;
        codec->framerate = av_inv_q(frameTime);
        // Non-square pixels make the picture 4:3: 720 * 16 / 15 is 768 by 576 lines, 720 * 8 / 9
        // is 640 by 480.
        codec->sample_aspect_ratio = pal ? AVRational{16, 15} : AVRational{8, 9};
        if (avcodec_open2(codec, dv, nullptr) < 0) return false;
        picture = av_frame_alloc();
        packet = av_packet_alloc();
        if (!picture || !packet) return false;
        picture->format = codec->pix_fmt;
        picture->width = kWidth;
        picture->height = height;
        if (av_frame_get_buffer(picture, 0) < 0) return false;
        // Source and target have the same size, so only the pixel format changes.
        sws = sws_getContext(kWidth, height, AV_PIX_FMT_YUYV422, kWidth, height, codec->pix_fmt, SWS_POINT, nullptr,
                             nullptr, nullptr);
        // YUYV takes 2 bytes a pixel: 720 * 480 * 2 = 691200.
        pattern.resize(static_cast<size_t>(kWidth) * height * 2);
        return sws != nullptr;
    }

    static int WriteMuxed(void* opaque, uint8_t* data, int size) {
        auto* self = static_cast<Impl*>(opaque);
        self->muxed.insert(self->muxed.end(), data, data + size);
        return size;
    }

    bool OpenMuxer() {
        const AVOutputFormat* format = av_guess_format("dv", nullptr, nullptr);
        if (!format || avformat_alloc_output_context2(&mux, format, nullptr, nullptr) < 0) return false;
        constexpr int kIoBytes = 32768;
        auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBytes));
        if (!buffer) return false;
        io = avio_alloc_context(buffer, kIoBytes, 1, this, nullptr, &Impl::WriteMuxed, nullptr);
        if (!io) {
            av_free(buffer);
            return false;
        }
        // The header is written through pb, so io must be attached before avformat_write_header.
        mux->pb = io;
        mux->flags |= AVFMT_FLAG_CUSTOM_IO;
        // The order of creation fixes the stream indexes that Encode and FeedAudio use: 0 for
        // video, 1 for sound.
        AVStream* video = avformat_new_stream(mux, nullptr);
        AVStream* sound = avformat_new_stream(mux, nullptr);
        if (!video || !sound || avcodec_parameters_from_context(video->codecpar, codec) < 0) return false;
        video->time_base = frameTime;
        sound->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
        sound->codecpar->codec_id = AV_CODEC_ID_PCM_S16LE;
        sound->codecpar->sample_rate = kAudioRate;
        av_channel_layout_default(&sound->codecpar->ch_layout, kAudioChannels);
        sound->time_base = AVRational{1, kAudioRate};
        headed = avformat_write_header(mux, nullptr) >= 0;
        return headed;
    }

    // Audio samples due by the end of frame `k`.
    LONGLONG AudioDue(LONGLONG k) const { return pal ? k * kAudioRate / 25 : k * kAudioRate * 1001 / 30000; }

    HRESULT EncodeVideo(LONGLONG frame) {
        DrawTestFrame(pattern.data(), kWidth, height, PixelFormat::YUY2, static_cast<LONG>(frame), pal ? 25 : 30, true);
        // The encoder may still hold a reference to the last picture's buffer; in that case this
        // gives the frame one of its own.
        if (av_frame_make_writable(picture) < 0) return E_OUTOFMEMORY;
        const uint8_t* src[1] = {pattern.data()};
        const int stride[1] = {kWidth * 2};
        sws_scale(sws, src, stride, 0, height, picture->data, picture->linesize);
        picture->pts = frames;
        if (avcodec_send_frame(codec, picture) < 0) return E_FAIL;
        return avcodec_receive_packet(codec, packet) < 0 ? E_FAIL : S_OK;
    }

    // Feeds the tone a frame ahead of the video, so that the muxer always has the
    // audio a frame needs when its picture arrives.
    HRESULT FeedAudio() {
        // AudioDue rounds down a running total, so fractions do not pile up. In 525-line systems
        // the total goes 3203, 4804, 6406, feeding 3203, 1601 and 1602 samples; in 625-line ones
        // 3840 come first, then 1920 each time.
        const LONGLONG due = AudioDue(frames + 2);
        const LONG count = static_cast<LONG>(due - audioFed);
        if (count <= 0) return S_OK;
        tone.resize(static_cast<size_t>(count) * kAudioChannels * 2);
        FillTestTone(tone.data(), count, kAudioChannels, kAudioRate, audioFed);
        AVPacket* pcm = av_packet_alloc();
        if (!pcm || av_new_packet(pcm, static_cast<int>(tone.size())) < 0) {
            av_packet_free(&pcm);
            return E_OUTOFMEMORY;
        }
        std::memcpy(pcm->data, tone.data(), tone.size());
        pcm->stream_index = 1;
        // Sound timestamps count samples and video timestamps count frames, matching the time
        // bases set in OpenMuxer.
        pcm->pts = pcm->dts = audioFed;
        pcm->duration = count;
        const int r = av_write_frame(mux, pcm);
        av_packet_free(&pcm);
        audioFed = due;
        return r < 0 ? E_FAIL : S_OK;
    }

    HRESULT Encode(LONGLONG frame, BYTE* out, LONG size) {
        const LONG bytes = pal ? kDvFrameBytesPal : kDvFrameBytesNtsc;
        if (!ok) return E_FAIL;
        if (size < bytes) return E_INVALIDARG;
        HRESULT hr = EncodeVideo(frame);
        if (FAILED(hr)) return hr;
        if (!audio) {
            // A packet of another size fails the frame and leaves out untouched.
            const bool whole = packet->size == bytes;
            if (whole) std::memcpy(out, packet->data, static_cast<size_t>(bytes));
            av_packet_unref(packet);
            ++frames;
            return whole ? S_OK : E_FAIL;
        }
        hr = FeedAudio();
        if (FAILED(hr)) {
            av_packet_unref(packet);
            return hr;
        }
        packet->stream_index = 0;
        packet->pts = packet->dts = frames;
        packet->duration = 1;
        const int r = av_write_frame(mux, packet);
        av_packet_unref(packet);
        // Pushes what io still buffers through WriteMuxed; otherwise the end of the frame might
        // not be in muxed yet.
        avio_flush(io);
        ++frames;
        if (r < 0 || muxed.size() < static_cast<size_t>(bytes)) return E_FAIL;
        std::memcpy(out, muxed.data(), static_cast<size_t>(bytes));
        // Takes exactly one frame off the front; bytes beyond it stay for the next call.
        muxed.erase(muxed.begin(), muxed.begin() + bytes);
        return S_OK;
    }
};

DvFrameEncoder::DvFrameEncoder(bool pal, bool withAudio) : m_impl(std::make_unique<Impl>(pal, withAudio)) {}
// Defined here because unique_ptr needs the complete Impl to delete it.
DvFrameEncoder::~DvFrameEncoder() = default;
bool DvFrameEncoder::Ok() const { return m_impl->ok; }
LONG DvFrameEncoder::FrameBytes() const { return m_impl->pal ? kDvFrameBytesPal : kDvFrameBytesNtsc; }
HRESULT DvFrameEncoder::Encode(LONGLONG frame, BYTE* out, LONG size) { return m_impl->Encode(frame, out, size); }

}  // namespace dshow::devices
