// One recording: the video and audio encoders, each on its own worker thread.
#include "encoder_session.h"
#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>
#include "output_names.h"
#include "packed_to_planar.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace mpegenc {

namespace {

// The limit of videoIn. PushVideo waits when it is reached, so a slow encoder holds back the
// source instead of letting raw pictures pile up in memory.
const size_t kVideoQueueFrames = 8;
// A writer waiting for audio that never comes lets video through after this many packets.
const size_t kVideoPacketsWithoutAudio = 120;
// The PCM handed to PushAudio is taken to have this rate and channel count; a resampler is made
// only when the profile wants another rate.
const int kInputRate = 48000;
const int kInputChannels = 2;

// The RGB layouts map to blue-first formats. I420 and YV12 share one planar format because
// FillFrame swaps the chroma pointers for YV12.
AVPixelFormat PixelFormatOf(PixelLayout layout) {
    switch (layout) {
        case PixelLayout::Yuy2:
            return AV_PIX_FMT_YUYV422;
        case PixelLayout::Uyvy:
            return AV_PIX_FMT_UYVY422;
        case PixelLayout::Rgb24:
            return AV_PIX_FMT_BGR24;
        case PixelLayout::Rgb32:
            return AV_PIX_FMT_BGR0;
        default:
            return AV_PIX_FMT_YUV420P;
    }
}

// The least number of bytes a sample must have to hold a whole picture. Packed rows are padded to
// a multiple of 4 bytes: 350 pixels of Rgb24 take 1050 bytes, padded to 1052. A planar 720x480
// picture takes 345600 + 2 * 86400 = 518400 bytes.
size_t FrameBytes(const VideoInput& in) {
    size_t w = static_cast<size_t>(in.width), h = static_cast<size_t>(in.height);
    switch (in.layout) {
        case PixelLayout::Yuy2:
        case PixelLayout::Uyvy:
            return ((w * 2 + 3) & ~size_t{3}) * h;
        case PixelLayout::Rgb24:
            return ((w * 3 + 3) & ~size_t{3}) * h;
        case PixelLayout::Rgb32:
            return w * 4 * h;
        default:
            return w * h + 2 * ((w / 2) * (h / 2));
    }
}

// Owns its packets until the writer pops them; whatever is left is freed with the queue. The ended
// flag means that nothing more will be added, not that the queue is empty.
struct PacketQueue {
    std::deque<AVPacket*> packets;
    bool ended = false;
    ~PacketQueue() {
        for (AVPacket* p : packets) av_packet_free(&p);
    }
};

}  // namespace

// The state shared by the threads of a recording. PushVideo and PushAudio fill the input queues
// under inLock, VideoLoop and AudioLoop turn these into packets in the output queues under
// outLock, and WriterLoop merges the packets into files. The end of input follows the same path,
// queue by queue. Once Create has opened the output and started the threads, the file state
// belongs to the writer thread until it is joined.
struct EncoderSession::Impl {
    EncoderSettings settings;
    OutputProfile profile{};
    VideoInput input{};
    bool withAudio = false;

    AVCodecContext* venc = nullptr;
    AVCodecContext* aenc = nullptr;
    SwsContext* sws = nullptr;
    SwrContext* swr = nullptr;
    // Pictures converted from the samples as they arrive; one is reused once the queue
    // and the encoder have let go of it, so the steady state allocates nothing.
    std::mutex convertLock;
    std::vector<AVFrame*> framePool;

    // Inputs.
    std::mutex inLock;
    // Signals new input, the end of input and room in the video queue. Encoder threads and pushing
    // callers wait on the same condition, so every change wakes all of them.
    std::condition_variable inChanged;
    std::deque<AVFrame*> videoIn;  // references to pool pictures
    std::deque<std::vector<uint8_t>> audioIn;
    bool videoInEnded = false, audioInEnded = false;
    // Start time of the first timed picture, in 100 ns units; -1 until one arrives. Later pictures
    // are placed relative to it.
    int64_t firstVideoTime = -1;
    // The first output slot not yet taken, counted in frames at the profile's rate.
    int64_t nextVideoIndex = 0;

    // Encoded packets waiting for the writer.
    std::mutex outLock;
    std::condition_variable outChanged;
    PacketQueue videoOut, audioOut;

    // Program-stream output.
    AVFormatContext* oc = nullptr;
    // The number in the current file's name. It rises when a file is closed, while filesOpened
    // counts successful opens and is atomic because FilesWritten may read it during the recording.
    int fileIndex = 0;
    std::atomic<int> filesOpened{0};
    int64_t packetsInFile = 0;
    // Used to estimate how much the next GOP will add. The largest size is kept across files, the
    // position starts anew with each file.
    int64_t lastKeyPosition = 0, largestGop = 0;
    // Every file's time line, in the muxer's 90 kHz: a packet's time less the file's
    // start (the first key frame's decoding time; 0 in the first file) plus the lead,
    // which lifts the earliest stamps of the recording (the video's first decoding time,
    // the audio encoder's priming) to zero. Nothing is clamped, so no stamp steps back.
    int64_t fileStart = 0;
    int64_t lead = -1;  // set by the first packet written
    // Elementary-stream output.
    std::unique_ptr<PieceWriter> mpv, mpa;
    int64_t videoPacketsSinceFlush = 0;

    std::thread videoThread, audioThread, writerThread;
    std::atomic<bool> failed{false};
    bool finished = false;
    std::mutex finishLock;

    // Also runs when Create gives up halfway, so any of these may still be null, which the
    // libraries' free functions accept. After a complete start, Finish has joined the threads
    // before this point.
    ~Impl() {
        if (oc) CloseFile();
        avcodec_free_context(&venc);
        avcodec_free_context(&aenc);
        sws_freeContext(sws);
        swr_free(&swr);
        for (AVFrame* f : videoIn) av_frame_free(&f);
        for (AVFrame* f : framePool) av_frame_free(&f);
    }

    // Needs the resolved profile. On failure it leaves what it has allocated to the destructor.
    bool OpenVideoEncoder(std::string* error) {
        const AVCodec* codec = avcodec_find_encoder(profile.mpeg1 ? AV_CODEC_ID_MPEG1VIDEO : AV_CODEC_ID_MPEG2VIDEO);
        if (!codec || !(venc = avcodec_alloc_context3(codec))) {
            *error = "no MPEG video encoder";
            return false;
        }
        venc->width = profile.width;
        venc->height = profile.height;
        // One tick is one frame, so VideoLoop can use a plain picture count as the time stamp.
        venc->time_base = AVRational{profile.fpsDen, profile.fpsNum};
        venc->framerate = AVRational{profile.fpsNum, profile.fpsDen};
        venc->pix_fmt = AV_PIX_FMT_YUV420P;
        venc->bit_rate = profile.videoBitRate;
        venc->rc_max_rate = profile.maxRate;
        venc->rc_min_rate = profile.minRate;
        venc->rc_buffer_size = profile.bufferBits;
        // Rate control starts with the decoder's buffer three quarters full: 750,000 bits of a
        // 1,000,000-bit buffer.
        venc->rc_initial_buffer_occupancy = profile.bufferBits * 3 / 4;
        venc->gop_size = profile.gop;
        venc->max_b_frames = settings.bFrames ? 2 : 0;
        venc->mb_decision = settings.rateDistortion ? FF_MB_DECISION_RD : FF_MB_DECISION_SIMPLE;
        if (settings.closedGop) {
            // Closed GOPs keep their fixed length: no scene-change I-frames.
            venc->flags |= AV_CODEC_FLAG_CLOSED_GOP;
            // The option lives in the codec's private data, a child of the context, so the search
            // has to include children. The same goes for the options set below.
            av_opt_set_int(venc, "sc_threshold", 1000000000, AV_OPT_SEARCH_CHILDREN);
        }
        // A 4:3 picture whatever its pixel count.
        av_reduce(&venc->sample_aspect_ratio.num, &venc->sample_aspect_ratio.den, 4LL * profile.height,
                  3LL * profile.width, 255);
        // One encoding thread: the capture, audio and writer threads already spread the
        // work, and slice threads cost more CPU in hand-overs than they save.
        venc->thread_count = 1;
        av_opt_set_int(venc, "me_range", std::clamp(settings.searchRange, 4, 64), AV_OPT_SEARCH_CHILDREN);
        if (settings.trellis) av_opt_set_int(venc, "trellis", 1, AV_OPT_SEARCH_CHILDREN);
        if (profile.scanOffset) av_opt_set_int(venc, "scan_offset", 1, AV_OPT_SEARCH_CHILDREN);
        if (avcodec_open2(venc, codec, nullptr) < 0) {
            *error = "the video encoder refused its settings";
            return false;
        }
        // One converter changes both pixel format and size. It is made for every input, though
        // FillFrame bypasses it when the packed rows can be copied directly.
        sws = sws_getContext(input.width, input.height, PixelFormatOf(input.layout), profile.width, profile.height,
                             AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!sws) *error = "no picture converter for the input";
        return sws != nullptr;
    }

    bool OpenAudioEncoder(std::string* error) {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MP2);
        if (!codec || !(aenc = avcodec_alloc_context3(codec))) {
            *error = "no MPEG audio encoder";
            return false;
        }
        aenc->sample_fmt = AV_SAMPLE_FMT_S16;
        aenc->sample_rate = profile.audioSampleRate;
        av_channel_layout_default(&aenc->ch_layout, kInputChannels);
        aenc->bit_rate = profile.audioBitRate;
        // One tick is one sample, matching the sample count that EncodeAudio uses as its time
        // stamp.
        aenc->time_base = AVRational{1, profile.audioSampleRate};
        if (avcodec_open2(aenc, codec, nullptr) < 0) {
            *error = "the audio encoder refused its settings";
            return false;
        }
        // At the input rate swr stays null, and AudioLoop takes that as the sign to use the
        // samples unchanged.
        if (profile.audioSampleRate != kInputRate) {
            AVChannelLayout stereo;
            av_channel_layout_default(&stereo, kInputChannels);
            if (swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_S16, profile.audioSampleRate, &stereo,
                                    AV_SAMPLE_FMT_S16, kInputRate, 0, nullptr) < 0 ||
                swr_init(swr) < 0) {
                *error = "no audio resampler";
                return false;
            }
        }
        return true;
    }

    // Program-stream files --------------------------------------------------------------

    bool OpenFile() {
        // Called by Create for the first file and by the writer thread for each later one. The
        // encoders must already be open, since their parameters are copied into the streams.
        std::string name = SplitFileName(settings.path, fileIndex);
        if (avformat_alloc_output_context2(&oc, nullptr, MuxerName(profile.container), name.c_str()) < 0 || !oc)
            return false;
        // Video must be added first: WriteProgramStream and Lead find the video as stream 0 and
        // the audio as stream 1.
        AVStream* vs = avformat_new_stream(oc, nullptr);
        avcodec_parameters_from_context(vs->codecpar, venc);
        vs->time_base = venc->time_base;
        // The muxer sizes its video buffer from the encoder's VBV.
        for (int i = 0; i < venc->nb_coded_side_data; ++i) {
            const AVPacketSideData& sd = venc->coded_side_data[i];
            uint8_t* dst = av_stream_new_side_data(vs, sd.type, sd.size);
            if (dst) std::memcpy(dst, sd.data, sd.size);
        }
        if (aenc) {
            AVStream* as = avformat_new_stream(oc, nullptr);
            avcodec_parameters_from_context(as->codecpar, aenc);
            as->time_base = aenc->time_base;
        }
        // The packet size and the muxer options have to be set before the header is written,
        // because the muxer reads them then.
        oc->packet_size = profile.packetSize;
        if (profile.muxRate > 0) av_opt_set_int(oc->priv_data, "muxrate", profile.muxRate, 0);
        // The muxer takes this in microseconds, so it is 0.44 seconds.
        if (profile.container == Container::Vcd) av_opt_set_int(oc->priv_data, "preload", 440000, 0);
        if (avio_open(&oc->pb, name.c_str(), AVIO_FLAG_WRITE) < 0 || avformat_write_header(oc, nullptr) < 0) {
            // CloseFile is no use here, as a trailer may only follow a written header. A null oc
            // afterwards means that no file is open, and fileIndex has not moved.
            if (oc->pb) avio_closep(&oc->pb);
            avformat_free_context(oc);
            oc = nullptr;
            return false;
        }
        ++filesOpened;
        packetsInFile = 0;
        lastKeyPosition = avio_tell(oc->pb);
        return true;
    }

    void CloseFile() {
        // The trailer comes first because it writes out the packets the muxer still holds, for
        // which the file must be open.
        av_write_trailer(oc);
        avio_closep(&oc->pb);
        avformat_free_context(oc);
        oc = nullptr;
        ++fileIndex;
    }

    bool OpenOutput() {
        // In this mode oc stays null, which turns off the program-stream steps in WriterLoop and
        // in the destructor.
        if (settings.elementaryStreams) {
            // Widened before multiplying: 2048 MB is 2147483648 bytes, one more than a 32-bit int
            // can hold. Negative sizes count as 0.
            int64_t piece = static_cast<int64_t>(std::max(settings.pieceSizeMB, 0)) * 1024 * 1024;
            mpv = std::make_unique<PieceWriter>(ElementaryFileName(settings.path, ".mpv"), piece);
            mpa = std::make_unique<PieceWriter>(ElementaryFileName(settings.path, ".mpa"), piece);
            return mpv->Open() && (!aenc || mpa->Open());
        }
        return OpenFile();
    }

    // Whether the next GOP would carry this file past the maximum size. The muxer holds
    // back up to a second or so, and a GOP may be larger than the last, so keep a margin.
    bool FileIsFull() {
        // Without a limit there is only one file. A file with no packets yet is never full,
        // however small the limit, so no empty file is left behind.
        if (settings.maxFileSizeMB <= 0 || packetsInFile == 0) return false;
        const int64_t limit = static_cast<int64_t>(settings.maxFileSizeMB) * 1024 * 1024;
        // Two of the largest GOPs plus one second of both streams, in bytes. With a largest GOP of
        // 500,000 bytes and rates of 6,000,000 and 224,000 bits that is 1,000,000 + 778,000, so a
        // limit of 100 MB (104,857,600) is treated as reached from 103,079,600.
        int64_t margin = 2 * largestGop + (profile.videoBitRate + profile.audioBitRate) / 8;
        // With a small limit the margin could exceed the limit itself; the cap lets a file fill at
        // least half way.
        margin = std::min(margin, limit / 2);
        return avio_tell(oc->pb) + margin >= limit;
    }

    void WriteProgramStream(AVPacket* pkt, bool video) {
        // A new file starts only at a video key frame, because decoding can begin there. The
        // distance between two key frames in the file also measures the GOP just written.
        if (video && (pkt->flags & AV_PKT_FLAG_KEY) && oc) {
            int64_t position = avio_tell(oc->pb);
            largestGop = std::max(largestGop, position - lastKeyPosition);
            lastKeyPosition = position;
            if (FileIsFull()) {
                CloseFile();
                if (!OpenFile()) {
                    failed = true;
                    return;
                }
                // Packets are written in decoding order, so nothing after this key
                // frame, of either stream, decodes before it.
                fileStart = av_rescale_q(pkt->dts, venc->time_base, oc->streams[0]->time_base);
            }
        }
        if (!oc) return;
        AVStream* st = oc->streams[video ? 0 : 1];
        pkt->stream_index = st->index;
        // From encoder ticks to the muxer's: one NTSC frame of 1001/30000 s becomes 3003 ticks of
        // 90 kHz.
        av_packet_rescale_ts(pkt, video ? venc->time_base : aenc->time_base, st->time_base);
        // If the first decoding time is -3003, the lead is 3003 and the first file starts at 0. A
        // later file whose key frame decodes at 900900 has that as its start, and the key frame
        // gets 900900 + 3003 - 900900 = 3003.
        if (pkt->pts != AV_NOPTS_VALUE) pkt->pts += lead - fileStart;
        if (pkt->dts != AV_NOPTS_VALUE) pkt->dts += lead - fileStart;
        // The muxer takes over the packet's data and leaves the packet blank, so the caller still
        // has to free the packet itself.
        if (av_interleaved_write_frame(oc, pkt) < 0) failed = true;
        ++packetsInFile;
    }

    // How far the recording's earliest stamp lies before zero, in the muxer's time base:
    // the video's first decoding time, or the audio's first frame, which begins with the
    // encoder's priming samples. Called with the first packets of both queues at hand.
    int64_t Lead() const {
        // Starting from 0 keeps the result from being negative, which leaves -1 free to mean that
        // the lead is not set. With a first video time of -3003 ticks and a first audio time of
        // -481 samples at 48 kHz (about -902 ticks), the lead is 3003.
        int64_t earliest = 0;
        if (!videoOut.packets.empty() && videoOut.packets.front()->dts != AV_NOPTS_VALUE)
            earliest = std::min(
                earliest, av_rescale_q(videoOut.packets.front()->dts, venc->time_base, oc->streams[0]->time_base));
        if (aenc) {
            // The queue can be empty when video was let through without waiting for audio. The
            // first audio frame will then begin at minus the encoder's padding, so that value
            // stands in for it.
            const int64_t first = audioOut.packets.empty() ? -aenc->initial_padding : audioOut.packets.front()->pts;
            earliest = std::min(earliest, av_rescale_q(first, aenc->time_base, oc->streams[1]->time_base));
        }
        return -earliest;
    }

    void WriteElementary(AVPacket* pkt, bool video) {
        PieceWriter* w = video ? mpv.get() : mpa.get();
        if (!w->Write(pkt->data, static_cast<size_t>(pkt->size))) failed = true;
        // Only video packets are counted, but both files are flushed together, so a reader
        // following the recording finds sound and picture of about the same length.
        if (video && settings.flushFrames > 0 && ++videoPacketsSinceFlush >= settings.flushFrames) {
            mpv->Flush();
            mpa->Flush();
            videoPacketsSinceFlush = 0;
        }
    }

    // Threads -------------------------------------------------------------------------

    void SendPackets(AVCodecContext* enc, PacketQueue& queue) {
        for (;;) {
            AVPacket* pkt = av_packet_alloc();
            // A negative result normally means that the encoder wants more input or is fully
            // drained; either way there is nothing more to fetch now.
            if (avcodec_receive_packet(enc, pkt) < 0) {
                av_packet_free(&pkt);
                return;
            }
            // Locked for each packet and not while encoding, so the writer can work in between.
            // From here the queue owns the packet.
            std::lock_guard<std::mutex> lock(outLock);
            queue.packets.push_back(pkt);
            outChanged.notify_all();
        }
    }

    // Must come after the last SendPackets for the queue: the writer stops once both queues are
    // ended and empty.
    void EndQueue(PacketQueue& queue) {
        std::lock_guard<std::mutex> lock(outLock);
        queue.ended = true;
        outChanged.notify_all();
    }

    // A pool picture nobody else holds, or a new one.
    AVFrame* FreePicture() {
        // A picture is writable when the pool holds the only reference to it, so none still queued
        // or used by the encoder is overwritten. The caller must hold convertLock until it has
        // cloned the picture, or the same one could be given out twice.
        for (AVFrame* f : framePool)
            if (av_frame_is_writable(f)) return f;
        AVFrame* f = av_frame_alloc();
        if (!f) return nullptr;
        f->format = AV_PIX_FMT_YUV420P;
        f->width = profile.width;
        f->height = profile.height;
        if (av_frame_get_buffer(f, 0) < 0) {
            av_frame_free(&f);
            return nullptr;
        }
        // The pool keeps ownership; the caller gets a borrowed pointer and must not free it.
        framePool.push_back(f);
        return f;
    }

    // Capture cards' packed 4:2:2 at the encoded size: rows straight into the planes.
    bool FillFromPacked(AVFrame* picture, const uint8_t* data) {
        const bool yuy2 = input.layout == PixelLayout::Yuy2;
        // Returns false without touching the picture when the input has another layout, is
        // bottom-up or needs scaling; FillFrame then uses the general converter.
        if ((!yuy2 && input.layout != PixelLayout::Uyvy) || input.bottomUp || input.width != profile.width ||
            input.height != profile.height)
            return false;
        const int w = input.width, h = input.height;
        const size_t stride = static_cast<size_t>((w * 2 + 3) & ~3);
        for (int y = 0; y < h; y += 2) {
            // Two rows of the picture share one chroma row. With an odd height the last row is
            // paired with itself: at height 5, y is 4 and next is 4 too.
            const int next = std::min(y + 1, h - 1);
            const PlanarRows rows{picture->data[0] + static_cast<ptrdiff_t>(y) * picture->linesize[0],
                                  picture->data[0] + static_cast<ptrdiff_t>(next) * picture->linesize[0],
                                  picture->data[1] + static_cast<ptrdiff_t>(y / 2) * picture->linesize[1],
                                  picture->data[2] + static_cast<ptrdiff_t>(y / 2) * picture->linesize[2]};
            PackedRowPairToPlanar(yuy2, data + y * stride, data + next * stride, w, rows);
        }
        return true;
    }

    void FillFrame(AVFrame* picture, const uint8_t* data) {
        if (FillFromPacked(picture, data)) return;
        const uint8_t* planes[4] = {data, nullptr, nullptr, nullptr};
        int strides[4] = {0, 0, 0, 0};
        const int w = input.width, h = input.height;
        switch (input.layout) {
            case PixelLayout::Yuy2:
            case PixelLayout::Uyvy:
                strides[0] = (w * 2 + 3) & ~3;
                break;
            case PixelLayout::Rgb24:
                strides[0] = (w * 3 + 3) & ~3;
                break;
            case PixelLayout::Rgb32:
                strides[0] = w * 4;
                break;
            case PixelLayout::I420:
            case PixelLayout::Yv12: {
                // The planes follow each other without padding. At 352x288 the second starts at
                // byte 101376 and the third at 126720.
                const uint8_t* second = data + w * h;
                const uint8_t* third = second + (w / 2) * (h / 2);
                bool yv12 = input.layout == PixelLayout::Yv12;
                // YV12 stores V before U, while the converter expects U in plane 1.
                planes[1] = yv12 ? third : second;
                planes[2] = yv12 ? second : third;
                strides[0] = w;
                strides[1] = strides[2] = w / 2;
                break;
            }
        }
        if (input.bottomUp) {
            // Starts at the last stored row and walks backwards with a negative stride, which
            // turns the picture upright without copying it first.
            planes[0] += static_cast<ptrdiff_t>(strides[0]) * (h - 1);
            strides[0] = -strides[0];
        }
        sws_scale(sws, planes, strides, 0, h, picture->data, picture->linesize);
    }

    void VideoLoop() {
        int64_t pts = 0;
        for (;;) {
            AVFrame* frame = nullptr;
            {
                std::unique_lock<std::mutex> lock(inLock);
                inChanged.wait(lock, [&] { return !videoIn.empty() || videoInEnded; });
                // The end is acted on only when the queue is empty, so pictures queued before
                // EndVideo are still encoded.
                if (videoIn.empty()) break;
                frame = videoIn.front();
                videoIn.pop_front();
                // Wakes a PushVideo that is waiting for room.
                inChanged.notify_all();
            }
            // The count is enough as a time stamp, because PushVideo has already filled gaps and
            // dropped surplus pictures. Clones share pixels but have their own stamp, so repeated
            // pictures still get different times.
            frame->pts = pts++;
            if (avcodec_send_frame(venc, frame) < 0) failed = true;
            av_frame_free(&frame);
            SendPackets(venc, videoOut);
        }
        // A null frame makes the encoder give up the pictures it held back for B-frames. Without
        // it the last pictures would be lost.
        avcodec_send_frame(venc, nullptr);
        SendPackets(venc, videoOut);
        EndQueue(videoOut);
    }

    // Cuts the collected samples into whole encoder frames and keeps the remainder in pending for
    // the next chunk. Sizes in pending count single values, so a frame of 1152 stereo samples is
    // 2304 of them.
    void EncodeAudio(std::vector<int16_t>& pending, int64_t& pts, bool last) {
        const size_t frameSamples = static_cast<size_t>(aenc->frame_size > 0 ? aenc->frame_size : 1152);
        const size_t frameValues = frameSamples * kInputChannels;
        // At the end a partial frame is filled with silence: 3000 values grow to 4608, two full
        // frames.
        if (last && pending.size() % frameValues) pending.resize((pending.size() / frameValues + 1) * frameValues, 0);
        size_t used = 0;
        while (pending.size() - used >= frameValues) {
            AVFrame* f = av_frame_alloc();
            f->format = AV_SAMPLE_FMT_S16;
            f->nb_samples = static_cast<int>(frameSamples);
            f->sample_rate = aenc->sample_rate;
            av_channel_layout_copy(&f->ch_layout, &aenc->ch_layout);
            if (av_frame_get_buffer(f, 0) == 0) {
                std::memcpy(f->data[0], pending.data() + used, frameValues * sizeof(int16_t));
                f->pts = pts;
                if (avcodec_send_frame(aenc, f) < 0) failed = true;
                SendPackets(aenc, audioOut);
            }
            av_frame_free(&f);
            // Advances even when no buffer could be had for the frame, so the sound after it keeps
            // its place in time.
            pts += static_cast<int64_t>(frameSamples);
            used += frameValues;
        }
        pending.erase(pending.begin(), pending.begin() + static_cast<ptrdiff_t>(used));
    }

    // Appends the converted samples to pending. A null chunk marks the end of input and fetches
    // the samples the resampler still holds back.
    void Resample(const std::vector<uint8_t>* chunk, std::vector<int16_t>& pending) {
        const int inSamples = chunk ? static_cast<int>(chunk->size() / (2 * kInputChannels)) : 0;
        // An upper bound, not the exact count; pending is cut back below to what was really
        // produced, or to its old size after an error.
        const int room = swr_get_out_samples(swr, inSamples);
        if (room <= 0) return;
        size_t at = pending.size();
        pending.resize(at + static_cast<size_t>(room) * kInputChannels);
        // Taken only after the resize, which may move the storage.
        uint8_t* out = reinterpret_cast<uint8_t*>(pending.data() + at);
        const uint8_t* in = chunk ? chunk->data() : nullptr;
        int got = swr_convert(swr, &out, room, chunk ? &in : nullptr, inSamples);
        pending.resize(at + static_cast<size_t>(std::max(got, 0)) * kInputChannels);
    }

    void AudioLoop() {
        std::vector<int16_t> pending;
        int64_t pts = 0;
        for (;;) {
            std::vector<uint8_t> chunk;
            {
                std::unique_lock<std::mutex> lock(inLock);
                inChanged.wait(lock, [&] { return !audioIn.empty() || audioInEnded; });
                if (audioIn.empty()) break;
                chunk = std::move(audioIn.front());
                audioIn.pop_front();
            }
            if (swr) {
                Resample(&chunk, pending);
            } else {
                size_t at = pending.size();
                pending.resize(at + chunk.size() / 2);
                std::memcpy(pending.data() + at, chunk.data(), (chunk.size() / 2) * 2);
            }
            EncodeAudio(pending, pts, false);
        }
        // The order matters: the resampler's remainder has to reach pending before the last
        // partial frame is padded, and the encoder is drained only after that frame.
        if (swr) Resample(nullptr, pending);
        EncodeAudio(pending, pts, true);
        avcodec_send_frame(aenc, nullptr);
        SendPackets(aenc, audioOut);
        EndQueue(audioOut);
    }

    void WriterLoop() {
        for (;;) {
            AVPacket* pkt = nullptr;
            bool video = true;
            {
                std::unique_lock<std::mutex> lock(outLock);
                // Waits until each stream has a packet or has ended, since only then is it known
                // which comes next. The packet limit keeps a silent audio input from holding back
                // video forever.
                outChanged.wait(lock, [&] {
                    bool videoReady = !videoOut.packets.empty() || videoOut.ended;
                    bool audioReady = !audioOut.packets.empty() || audioOut.ended;
                    return (videoReady && audioReady) || videoOut.packets.size() > kVideoPacketsWithoutAudio;
                });
                // Packets still queued when a stream ends are written first; the loop is left only
                // when both queues are empty and ended.
                if (videoOut.packets.empty() && audioOut.packets.empty()) {
                    if (videoOut.ended && audioOut.ended) break;
                    continue;
                }
                if (videoOut.packets.empty()) {
                    video = false;
                } else if (!audioOut.packets.empty()) {
                    // The packet that decodes first goes first, compared across the two time
                    // bases; on a tie it is the video.
                    video = av_compare_ts(videoOut.packets.front()->dts, venc->time_base, audioOut.packets.front()->dts,
                                          aenc->time_base) <= 0;
                }
                // Has to happen before the pop below, because Lead looks at the first packet of
                // each queue.
                if (lead < 0 && oc) lead = Lead();
                PacketQueue& q = video ? videoOut : audioOut;
                pkt = q.packets.front();
                q.packets.pop_front();
            }
            // After a failure packets are still taken and freed, so the queues do not grow and the
            // loop reaches its end.
            if (!failed) {
                if (settings.elementaryStreams) WriteElementary(pkt, video);
                else WriteProgramStream(pkt, video);
            }
            av_packet_free(&pkt);
        }
        // Closed on this thread, so the files are complete once Finish has joined it.
        if (oc) CloseFile();
        if (mpv) mpv->Close();
        if (mpa) mpa->Close();
    }
};

EncoderSession::EncoderSession(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

// The threads use the Impl through a plain pointer, so they have to be joined before it is
// destroyed.
EncoderSession::~EncoderSession() { Finish(); }

std::unique_ptr<EncoderSession> EncoderSession::Create(const EncoderSettings& settings, const VideoInput& video,
                                                       bool withAudio, std::string* error) {
    // The output is opened after the encoders, whose parameters it needs, and the threads start
    // last, so a failed step can simply return and leave the cleaning up to the Impl.
    auto impl = std::make_unique<Impl>();
    impl->settings = settings;
    impl->input = video;
    impl->withAudio = withAudio;
    impl->profile = ResolveProfile(settings, video.width, video.height);
    if (settings.path.empty()) {
        *error = "no output path";
        return nullptr;
    }
    if (!impl->OpenVideoEncoder(error)) return nullptr;
    if (withAudio && !impl->OpenAudioEncoder(error)) return nullptr;
    if (!impl->OpenOutput()) {
        *error = "cannot create the output file";
        return nullptr;
    }
    // The threads keep this pointer. It stays valid when the unique_ptr moves into the session,
    // because the object itself does not move.
    Impl* p = impl.get();
    // No audio thread will run to end this queue, and the writer would otherwise wait for its
    // packets.
    if (!withAudio) p->audioOut.ended = true;
    p->videoThread = std::thread([p] { p->VideoLoop(); });
    if (withAudio) p->audioThread = std::thread([p] { p->AudioLoop(); });
    p->writerThread = std::thread([p] { p->WriterLoop(); });
    return std::unique_ptr<EncoderSession>(new EncoderSession(std::move(impl)));
}

void EncoderSession::PushVideo(const uint8_t* data, size_t size, bool hasTime, int64_t start) {
    Impl& m = *m_impl;
    if (size < FrameBytes(m.input)) return;  // a short sample would be read past its end
    // Held for the whole call and taken before inLock. It keeps pushes in order and nextVideoIndex
    // steady while inLock is released for the conversion.
    std::lock_guard<std::mutex> converting(m.convertLock);
    std::unique_lock<std::mutex> lock(m.inLock);
    if (m.videoInEnded) return;
    // Output runs at the profile's rate: a picture is placed by its time, repeated to
    // fill a gap (up to two seconds) and dropped when its slot is already taken.
    int64_t index = m.nextVideoIndex;
    if (hasTime) {
        if (m.firstVideoTime < 0) m.firstVideoTime = start;
        // Times are in units of 100 ns, so 10,000,000 make a second.
        long double seconds = static_cast<long double>(start - m.firstVideoTime) / 1e7L;
        index = std::llround(seconds * m.profile.fpsNum / m.profile.fpsDen);
    }
    if (index < m.nextVideoIndex) return;
    // The new picture fills the gap before it as well as its own slot. At 25 frames a second, with
    // slot 10 next and a picture at 0.6 s (slot 15), it is queued min(5, 50) + 1 = 6 times, for
    // slots 10 to 15.
    int64_t copies = std::min<int64_t>(index - m.nextVideoIndex, 2LL * m.profile.fpsNum / m.profile.fpsDen) + 1;
    // Converted straight from the sample into the encoder's format, outside the queue's lock.
    lock.unlock();
    AVFrame* picture = m.FreePicture();
    if (!picture) {
        m.failed = true;
        return;
    }
    m.FillFrame(picture, data);
    lock.lock();
    for (int64_t i = 0; i < copies; ++i) {
        // Waits for room before each copy. EndVideo also wakes it, so a caller blocked on a full
        // queue is released when the recording ends.
        m.inChanged.wait(lock, [&] { return m.videoIn.size() < kVideoQueueFrames || m.videoInEnded; });
        if (m.videoInEnded) return;
        // Only adds a reference to the same pixels. The picture returns to the pool's use when the
        // last of these references is gone.
        AVFrame* copy = av_frame_clone(picture);
        if (!copy) {
            m.failed = true;
            return;
        }
        m.videoIn.push_back(copy);
        m.inChanged.notify_all();
    }
    m.nextVideoIndex = index + 1;
}

// Copies the samples, so the caller may reuse its buffer at once. Unlike PushVideo it never waits
// for room in the queue.
void EncoderSession::PushAudio(const uint8_t* data, size_t size) {
    Impl& m = *m_impl;
    if (!m.withAudio || size == 0) return;
    std::lock_guard<std::mutex> lock(m.inLock);
    if (m.audioInEnded) return;
    // Cut to whole stereo samples of 4 bytes, so left and right cannot change places in later
    // chunks.
    m.audioIn.emplace_back(data, data + (size & ~size_t{3}));
    m.inChanged.notify_all();
}

// Later pictures are ignored and a waiting PushVideo returns, but pictures already queued are
// still encoded.
void EncoderSession::EndVideo() {
    std::lock_guard<std::mutex> lock(m_impl->inLock);
    m_impl->videoInEnded = true;
    m_impl->inChanged.notify_all();
}

void EncoderSession::EndAudio() {
    std::lock_guard<std::mutex> lock(m_impl->inLock);
    m_impl->audioInEnded = true;
    m_impl->inChanged.notify_all();
}

// Ends both inputs and returns when everything queued has been encoded and written. A second
// caller waits on the lock until the first is done, then finds the work finished.
void EncoderSession::Finish() {
    std::lock_guard<std::mutex> guard(m_impl->finishLock);
    if (m_impl->finished) return;
    EndVideo();
    EndAudio();
    // The encoder threads end the output queues as they leave, which in turn lets the writer stop.
    // The audio thread is not joinable when the recording has no sound.
    if (m_impl->videoThread.joinable()) m_impl->videoThread.join();
    if (m_impl->audioThread.joinable()) m_impl->audioThread.join();
    if (m_impl->writerThread.joinable()) m_impl->writerThread.join();
    m_impl->finished = true;
}

// Counts a program-stream file from the moment it is opened, so one still being written is
// included.
int EncoderSession::FilesWritten() const { return m_impl->settings.elementaryStreams ? 0 : m_impl->filesOpened.load(); }

// Once set, the flag stays set for the rest of the session.
bool EncoderSession::Failed() const { return m_impl->failed; }

}  // namespace mpegenc
