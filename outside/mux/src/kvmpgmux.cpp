// The multiplexer: two growing elementary streams in, libavformat's DVD program-stream
// muxer out (2048-byte packs at 10.08 Mbit/s).
extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>

#include "growing_source.h"
#include "job/job_control.h"
#include "mux/kvmpgmux.h"
#include "user/winuser.h"

namespace mux {

namespace {

// The exported calls and both inputs share this one job: kvmpgmux holds it through a JobScope
// while it runs, kvmpgmux_EndCreateSource and kvmpgmux_Stop signal it from other threads, and each
// GrowingSource polls it while waiting for data. A scope that did not begin makes kvmpgmux return
// 0.
outside_job::JobControl g_job;
// Atomic because a caller may poll the position while the job's thread adds to it in WriteOut. It
// is reset when the next job starts, so the last job's count stays readable.
std::atomic<unsigned long long> g_written{0};

constexpr int kIoBuffer = 64 * 1024;

// Translates GrowingSource's results for libavformat, which wants a negative code at the end
// rather than 0. A stop gets its own code, so Peek reports it as an error and a stopped stream is
// not mistaken for a finished one.
int ReadPacket(void* opaque, uint8_t* buffer, int size) {
    int n = static_cast<GrowingSource*>(opaque)->Read(buffer, size);
    if (n == GrowingSource::kReadStopped) return AVERROR_EXIT;
    return n == GrowingSource::kReadEnd ? AVERROR_EOF : n;
}

// One elementary stream read through libavformat's raw demuxer of its kind.
class Input {
public:
    Input(const std::string& path, const char* format) : m_source(path, g_job), m_format(format) {}
    ~Input() {
        // A custom reader stays ours: libavformat frees neither it nor its buffer.
        avformat_close_input(&m_ctx);
        if (m_io) {
            // The buffer is freed through the context because libavformat may have replaced the
            // one allocated in Open.
            av_freep(&m_io->buffer);
            avio_context_free(&m_io);
        }
        av_packet_free(&m_pending);
    }

    // Blocks while the stream is too short to be recognised: opening and probing read through
    // ReadPacket, which waits until the file exists and grows, the source ends or the job is
    // stopped.
    bool Open(std::string* error) {
        auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBuffer));
        m_io = buffer ? avio_alloc_context(buffer, kIoBuffer, 0, &m_source, &ReadPacket, nullptr, nullptr) : nullptr;
        m_ctx = m_io ? avformat_alloc_context() : nullptr;
        if (!m_ctx) {
            // Without an I/O context nobody else holds the buffer; once the context exists, the
            // destructor frees both.
            if (!m_io) av_free(buffer);
            *error = "out of memory";
            return false;
        }
        m_ctx->pb = m_io;
        m_ctx->flags |= AVFMT_FLAG_CUSTOM_IO | AVFMT_FLAG_GENPTS;
        if (avformat_open_input(&m_ctx, nullptr, av_find_input_format(m_format), nullptr) < 0) {
            m_ctx = nullptr;  // freed by the failed open
            *error = std::string("not a readable ") + m_format + " stream";
            return false;
        }
        // Reads ahead to learn the picture size and sample rate that IsMpegVideo and IsMpegAudio
        // check. The packets read here are kept by libavformat and still come out of
        // av_read_frame.
        if (avformat_find_stream_info(m_ctx, nullptr) < 0 || m_ctx->nb_streams < 1) {
            *error = std::string("no ") + m_format + " stream found";
            return false;
        }
        m_pending = av_packet_alloc();
        return m_pending != nullptr;
    }

    AVStream* Stream() const { return m_ctx->streams[0]; }

    // The next packet with a time stamp, kept until taken; false at the end.
    bool Peek(int* error) {
        // Repeated calls return the same packet until Take, so the merge loop can look at both
        // streams and consume only one.
        if (m_has) return true;
        if (m_ended) return false;
        for (;;) {
            int rc = av_read_frame(m_ctx, m_pending);
            if (rc < 0) {
                // Latched for errors as well as for the end, so a finished stream is not read
                // again. At a clean end *error keeps its value, which is how the caller tells the
                // two apart.
                m_ended = true;
                if (rc != AVERROR_EOF) *error = rc;
                return false;
            }
            // Interleaving compares decoding times, so a packet without one cannot be placed and
            // is dropped, uncounted.
            if (m_pending->stream_index == 0 && m_pending->dts != AV_NOPTS_VALUE) break;
            av_packet_unref(m_pending);
        }
        m_has = true;
        return true;
    }
    // The pending packet's decoding time in microseconds.
    int64_t Time() const { return av_rescale_q(m_pending->dts + m_shift, Stream()->time_base, AV_TIME_BASE_Q); }
    // The pending packet's presentation time, or its decoding time when it has none.
    int64_t PresentationTime() const { return m_pending->pts != AV_NOPTS_VALUE ? m_pending->pts : m_pending->dts; }
    // Moves every stamp of the stream by `shift` in its time base.
    void Shift(int64_t shift) { m_shift = shift; }
    // Applies the shift in place, so Time must be read before this call. The packet still belongs
    // to Input; writing it hands its data to the muxer and leaves it blank for the next Peek.
    AVPacket* Take() {
        m_has = false;
        ++m_packets;
        if (m_pending->pts != AV_NOPTS_VALUE) m_pending->pts += m_shift;
        if (m_pending->dts != AV_NOPTS_VALUE) m_pending->dts += m_shift;
        return m_pending;
    }
    int64_t Packets() const { return m_packets; }

private:
    GrowingSource m_source;
    const char* m_format;
    AVIOContext* m_io = nullptr;
    AVFormatContext* m_ctx = nullptr;
    AVPacket* m_pending = nullptr;
    bool m_has = false;
    bool m_ended = false;
    int64_t m_packets = 0;
    // In the stream's own time base. It is set after the first Peek but before the first Take, so
    // it covers the whole stream.
    int64_t m_shift = 0;
};

// Counts only writes that stdio accepted in full. A short write becomes an error that the I/O
// context remembers, and Finish checks it there.
int WriteOut(void* opaque, uint8_t* data, int size) {
    if (std::fwrite(data, 1, static_cast<size_t>(size), static_cast<FILE*>(opaque)) != static_cast<size_t>(size))
        return AVERROR(EIO);
    g_written.fetch_add(static_cast<unsigned long long>(size));
    return size;
}

// Owns the file, the I/O context writing to it and the muxer on top, and tears them down in the
// reverse order of use. Destroying it without Finish writes no trailer and leaves the partial file
// in place.
class Output {
public:
    ~Output() {
        if (m_ctx) avformat_free_context(m_ctx);
        if (m_io) {
            av_freep(&m_io->buffer);
            avio_context_free(&m_io);
        }
        if (m_file) std::fclose(m_file);
    }

    bool Open(const std::string& path, Input& video, Input& audio, std::string* error) {
        m_file = std::fopen(path.c_str(), "wb");
        if (!m_file) {
            *error = "cannot create " + path;
            return false;
        }
        auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBuffer));
        // There is no seek callback, so the muxer only writes forward, and the bytes counted in
        // WriteOut add up to the file's size.
        m_io = buffer ? avio_alloc_context(buffer, kIoBuffer, 1, m_file, nullptr, &WriteOut, nullptr) : nullptr;
        if (!m_io) av_free(buffer);
        if (!m_io || avformat_alloc_output_context2(&m_ctx, nullptr, "dvd", nullptr) < 0) {
            *error = "no DVD muxer";
            return false;
        }
        m_ctx->pb = m_io;
        m_ctx->flags |= AVFMT_FLAG_CUSTOM_IO;
        // The order fixes the stream indices that Multiplex passes to Write: 0 for video, 1 for
        // audio.
        for (Input* in : {&video, &audio}) {
            AVStream* st = avformat_new_stream(m_ctx, nullptr);
            if (!st || avcodec_parameters_copy(st->codecpar, in->Stream()->codecpar) < 0) return false;
            // A tag from the input format may mean nothing to the output; zero lets the muxer
            // choose.
            st->codecpar->codec_tag = 0;
            st->time_base = in->Stream()->time_base;
        }
        AVDictionary* options = nullptr;
        av_dict_set(&options, "muxrate", "10080000", 0);
        av_dict_set(&options, "packetsize", "2048", 0);
        int rc = avformat_write_header(m_ctx, &options);
        // Writing the header leaves the options it did not use in the dictionary, so it is freed
        // on success and failure alike.
        av_dict_free(&options);
        if (rc < 0) {
            *error = "the DVD muxer refuses the streams";
            return false;
        }
        return true;
    }

    bool Write(AVPacket* pkt, const Input& from, int index) {
        // The time base set in Open is only a hint; the muxer may choose another when it writes
        // the header.
        av_packet_rescale_ts(pkt, from.Stream()->time_base, m_ctx->streams[index]->time_base);
        pkt->stream_index = index;
        pkt->pos = -1;
        return av_interleaved_write_frame(m_ctx, pkt) >= 0;
    }

    // Empties the layers from the top down: the trailer drains the interleaving queue, then the
    // I/O buffer, then stdio's. Each flush runs even after an earlier failure, and a disk that
    // filled up late may show only here.
    bool Finish() {
        bool ok = av_write_trailer(m_ctx) >= 0;
        avio_flush(m_io);
        ok = ok && !m_io->error;
        ok = std::fflush(m_file) == 0 && ok;
        return ok;
    }

private:
    FILE* m_file = nullptr;
    AVIOContext* m_io = nullptr;
    AVFormatContext* m_ctx = nullptr;
};

// The demuxer is chosen by name, so the codec id alone proves little; a known picture size shows
// that a sequence header was decoded.
bool IsMpegVideo(const AVCodecParameters* p) {
    return (p->codec_id == AV_CODEC_ID_MPEG2VIDEO || p->codec_id == AV_CODEC_ID_MPEG1VIDEO) && p->width > 0 &&
           p->height > 0;
}

bool IsMpegAudio(const AVCodecParameters* p) {
    return (p->codec_id == AV_CODEC_ID_MP2 || p->codec_id == AV_CODEC_ID_MP1) && p->sample_rate > 0;
}

// Samples by which a layer II decoder's output lags its input (the polyphase filter
// bank's delay): an encoder's first frame carries that many priming samples before the
// first one captured.
constexpr int kLayerTwoDelay = 481;

// The audio's time line as the encoder's own program streams have it: the first
// captured sample plays with the first picture, so the first frame starts its priming
// samples earlier. The raw readers start both streams at zero, which would put the
// sound ahead by the video's reordering delay and the priming.
void AlignAudioWithFirstPicture(Input& video, Input& audio, int* readError) {
    // If either stream has no first packet there is nothing to align. Peek latches the end or
    // error, and Multiplex deals with it.
    if (!video.Peek(readError) || !audio.Peek(readError)) return;
    const AVStream* sound = audio.Stream();
    const int64_t picture = av_rescale_q(video.PresentationTime(), video.Stream()->time_base, sound->time_base);
    const int64_t priming = av_rescale_q(kLayerTwoDelay, AVRational{1, sound->codecpar->sample_rate}, sound->time_base);
    // For example, with the first picture at 33.4 ms, 48 kHz sound starting at 0 and 481 samples
    // lasting 10.0 ms, the audio moves by 33.4 - 10.0 - 0, about 23.3 ms later.
    audio.Shift(picture - priming - audio.PresentationTime());
}

bool Multiplex(const std::string& outputPath, const std::string& videoPath, const std::string& audioPath,
               std::string* error) {
    Input video(videoPath, "mpegvideo"), audio(audioPath, "mp3");
    if (!video.Open(error) || !audio.Open(error)) return false;
    if (!IsMpegVideo(video.Stream()->codecpar) || !IsMpegAudio(audio.Stream()->codecpar)) {
        *error = "the streams are not MPEG video and MPEG audio";
        return false;
    }
    Output out;
    // Opening truncates the output file, so it waits until both inputs have been accepted.
    if (!out.Open(outputPath, video, audio, error)) return false;
    int readError = 0;
    AlignAudioWithFirstPicture(video, audio, &readError);
    for (;;) {
        // Blocks until each stream has a packet or has ended, since the earlier one cannot be
        // known before that. A stalled stream therefore holds back the other.
        const bool hasVideo = video.Peek(&readError), hasAudio = audio.Peek(&readError);
        if (readError || g_job.Stopped()) break;
        if (!hasVideo && !hasAudio) break;
        // The earlier decoding time goes first and video wins a tie: video at 33367 and audio at
        // 24000 microseconds takes audio. Once one stream ends, the other is drained.
        const bool takeVideo = hasVideo && (!hasAudio || video.Time() <= audio.Time());
        Input& from = takeVideo ? video : audio;
        if (!out.Write(from.Take(), from, takeVideo ? 0 : 1)) {
            *error = "writing the program stream failed";
            return false;
        }
    }
    // Tested before readError because a stop also surfaces as a read error, and the message should
    // name the stop.
    if (g_job.Stopped()) {
        *error = "stopped";
        return false;
    }
    if (readError) {
        *error = "reading the streams failed";
        return false;
    }
    if (video.Packets() == 0 || audio.Packets() == 0) {
        *error = "a stream holds no frame";
        return false;
    }
    if (!out.Finish()) {
        *error = "writing the program stream failed";
        return false;
    }
    return true;
}

}  // namespace

}  // namespace mux

using namespace mux;

extern "C" int kvmpgmux(const char* outputPath, const char* videoPath, const char* audioPath, int, int, int,
                        HWND notifyWindow, int) {
    outside_job::JobScope scope(g_job);
    if (!scope.Began() || !outputPath || !videoPath || !audioPath) return 0;
    g_written = 0;
    std::string error;
    const bool ok = Multiplex(outputPath, videoPath, audioPath, &error);
    g_job.SetError(ok ? "" : error);
    // A stop that arrives after the last write still counts: no message is posted and the result
    // is 0.
    if (!ok || g_job.Stopped()) return 0;
    // Posted rather than sent, so the job does not wait for the window's thread to handle it.
    if (notifyWindow) PostMessage(notifyWindow, WM_MUX_NOTIFY, MUX_NOTIFY_DONE, 0);
    return 1;
}

extern "C" void kvmpgmux_EndCreateSource(void) { g_job.EndSource(); }

extern "C" unsigned long long kvmpgmux_GetPos_DirectBurn(void) { return g_written.load(); }

extern "C" void kvmpgmux_Stop(void) { g_job.Stop(); }

extern "C" const char* kvmpgmux_GetLastError(void) {
    // Each thread gets its own copy, so the returned pointer stays valid until the same thread
    // calls again, even if another job changes the error meanwhile.
    thread_local std::string text;
    text = g_job.LastError();
    return text.c_str();
}
