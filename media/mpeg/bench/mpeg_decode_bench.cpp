// Decoding speed of the MPEG video decoder beside libavcodec (one thread) and
// libmpeg2, on the same streams in the same run; and the
// thumbnail path beside libavcodec + libswscale. Prints the ratios at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "mpeg/picture_stepper.h"
#include "mpeg/video_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
#include <inttypes.h>
#include <mpeg2dec/mpeg2.h>
}

namespace {

// Set once by main before the first Make. The benchmark functions get only a stream name and look
// up the path in g_streams.
std::string g_dir;
std::map<std::string, std::string> g_streams;  // name -> path
constexpr int kFrames = 60;

bool Make(const std::string& name, const std::string& size, const std::string& args) {
    std::string path = g_dir + "/" + name;
    // args goes in unquoted, so the shell splits it into options, and it stands before the path,
    // so the options apply to the output. -nostdin keeps ffmpeg from reading the terminal.
    std::string cmd = "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=" + size +
                      ":rate=25 -frames:v " + std::to_string(kFrames) + " " + args + " '" + path + "'";
    if (std::system(cmd.c_str()) != 0) return false;
    g_streams[name] = path;
    return true;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::vector<uint8_t> data;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return data;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
    std::fclose(f);
    return data;
}

// Ours: every picture, handed out as the decoder's own Y, Cb and Cr planes
// through the picture stepper, as the peers leave theirs in their own buffers.
void BM_Ours(benchmark::State& state, const std::string& name) {
    const std::string path = g_streams[name];
    int64_t pictures = 0;
    for (auto _ : state) {
        // A new decoder each round, so opening the file is part of the time here as in the peers'
        // loops.
        MpegVideoDecoder d;
        if (d.Open(path.c_str(), nullptr, 0, 0, 1 << 16, 1 << 16) != 1) {
            state.SkipWithError("open failed");
            return;
        }
        MpegPictureStepper stepper(d);
        // The callback copies nothing; DoNotOptimize on the first plane pointer keeps the compiler
        // from dropping the hand-over.
        pictures += stepper.DecodeAll([](const MpegPlanes& frame) { benchmark::DoNotOptimize(frame.plane[0]); });
    }
    // The count runs over all rounds and kIsRate divides it by the measured time: 10 rounds of 60
    // pictures in 2 seconds show as 300.
    state.counters["pictures/s"] = benchmark::Counter(static_cast<double>(pictures), benchmark::Counter::kIsRate);
}

// libavcodec, one thread, reading the same file through libavformat.
void BM_Libav(benchmark::State& state, const std::string& name) {
    av_log_set_level(AV_LOG_ERROR);
    const std::string path = g_streams[name];
    int64_t pictures = 0;
    for (auto _ : state) {
        AVFormatContext* fmt = nullptr;
        avformat_open_input(&fmt, path.c_str(), nullptr, nullptr);
        int index = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        const AVCodec* codec = avcodec_find_decoder(fmt->streams[index]->codecpar->codec_id);
        AVCodecContext* ctx = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(ctx, fmt->streams[index]->codecpar);
        // Has to stand before avcodec_open2, which sets up the decoder's threads from it.
        ctx->thread_count = 1;
        avcodec_open2(ctx, codec, nullptr);
        AVPacket* pkt = av_packet_alloc();
        AVFrame* f = av_frame_alloc();
        // A packet may give no frame or several, since B pictures make the decoder hold frames
        // back for display order. Packets of other streams are released too, or their data would
        // leak.
        while (av_read_frame(fmt, pkt) >= 0) {
            if (pkt->stream_index == index && avcodec_send_packet(ctx, pkt) == 0) {
                while (avcodec_receive_frame(ctx, f) == 0) ++pictures;
            }
            av_packet_unref(pkt);
        }
        // A null packet tells the decoder that the input has ended. It then hands out the frames
        // it still holds, which the count would otherwise miss.
        avcodec_send_packet(ctx, nullptr);
        while (avcodec_receive_frame(ctx, f) == 0) ++pictures;
        av_frame_free(&f);
        av_packet_free(&pkt);
        avcodec_free_context(&ctx);
        avformat_close_input(&fmt);
    }
    state.counters["pictures/s"] = benchmark::Counter(static_cast<double>(pictures), benchmark::Counter::kIsRate);
}

void BM_Libmpeg2(benchmark::State& state, const std::string& name) {
    // libmpeg2 takes elementary streams only; the file is read as the others do.
    const std::string path = g_streams[name];
    int64_t pictures = 0;
    for (auto _ : state) {
        // libmpeg2 is given pointers into this vector, not a copy, so the vector has to stay
        // unchanged while parsing goes on.
        std::vector<uint8_t> data = ReadFile(path);
        mpeg2dec_t* dec = mpeg2_init();
        const mpeg2_info_t* info = mpeg2_info(dec);
        size_t pos = 0;
        bool done = false;
        while (!done) {
            mpeg2_state_t s = mpeg2_parse(dec);
            switch (s) {
                // The parser wants input, as it does on the first call. It gets up to 64 KiB at a
                // time; when nothing is left, done ends the loop, because the break leaves only
                // the switch.
                case STATE_BUFFER: {
                    if (pos >= data.size()) {
                        done = true;
                        break;
                    }
                    size_t n = std::min<size_t>(65536, data.size() - pos);
                    mpeg2_buffer(dec, data.data() + pos, data.data() + pos + n);
                    pos += n;
                    break;
                }
                case STATE_SLICE:
                case STATE_END:
                case STATE_INVALID_END:
                    // A decoded picture is not always due for display: a reference picture waits
                    // for the B pictures shown before it, and display_fbuf can be null meanwhile.
                    if (info->display_fbuf) ++pictures;
                    break;
                default:
                    break;
            }
        }
        mpeg2_close(dec);
    }
    state.counters["pictures/s"] = benchmark::Counter(static_cast<double>(pictures), benchmark::Counter::kIsRate);
}

// The thumbnail path: open, count, decode one picture, 80x60 bitmap.
void BM_ThumbnailOurs(benchmark::State& state, const std::string& name) {
    const std::string path = g_streams[name];
    // Room for the largest stream made, 720x576: 3 bytes per pixel, 54 bytes of bitmap header and
    // up to 4 bytes of padding a row, 1246518 in all. Both buffers are made outside the loop, so
    // their allocation is not timed.
    std::vector<uint8_t> image(3 * 720 * 576 + 54 + 4 * 576);
    std::vector<uint8_t> thumb(80 * 60 * 3);
    for (auto _ : state) {
        MpegVideoDecoder d;
        d.Open(path.c_str(), nullptr, 0, 0, 2048, 2048);
        if (d.baseStream->lastPictureNumber < 0) d.baseStream->CountPictures();
        d.pictureDecoder.DecodePicture();
        WORD w = 0, h = 0;
        d.pictureDecoder.GetFrame(image.data(), &w, &h, kOutputBitmap, static_cast<DWORD>(image.size()));
        // Bitmap rows are padded to 4 bytes: width 720 gives 2160, while 718 would give 2156 for
        // 2154 bytes of pixels.
        const DWORD stride = (3u * w + 3u) & ~3u;
        for (int y = 0; y < 60; ++y) {
            // Picks single pixels by integer division, without blending: at 720x576 thumbnail row
            // 30 takes stored row 288, and column 79 takes column 711.
            const uint8_t* row = image.data() + 54 + static_cast<size_t>(y * h / 60) * stride;
            for (int x = 0; x < 80; ++x) {
                const uint8_t* p = row + 3 * (x * w / 80);
                thumb[3 * (y * 80 + x)] = p[0];
                thumb[3 * (y * 80 + x) + 1] = p[1];
                thumb[3 * (y * 80 + x) + 2] = p[2];
            }
        }
        benchmark::DoNotOptimize(thumb.data());
    }
}

void BM_ThumbnailLibav(benchmark::State& state, const std::string& name) {
    av_log_set_level(AV_LOG_ERROR);
    const std::string path = g_streams[name];
    std::vector<uint8_t> thumb(80 * 60 * 3);
    for (auto _ : state) {
        AVFormatContext* fmt = nullptr;
        avformat_open_input(&fmt, path.c_str(), nullptr, nullptr);
        avformat_find_stream_info(fmt, nullptr);
        // Read from the stream's header data, without counting; it is 0 where the number is not
        // known.
        int64_t frames = fmt->streams[0]->nb_frames;
        benchmark::DoNotOptimize(frames);
        int index = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        const AVCodec* codec = avcodec_find_decoder(fmt->streams[index]->codecpar->codec_id);
        AVCodecContext* ctx = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(ctx, fmt->streams[index]->codecpar);
        ctx->thread_count = 1;
        avcodec_open2(ctx, codec, nullptr);
        AVPacket* pkt = av_packet_alloc();
        AVFrame* f = av_frame_alloc();
        bool got = false;
        while (!got && av_read_frame(fmt, pkt) >= 0) {
            if (pkt->stream_index == index && avcodec_send_packet(ctx, pkt) == 0)
                got = avcodec_receive_frame(ctx, f) == 0;
            av_packet_unref(pkt);
        }
        // If the input ended before a picture came out, the null packet makes the decoder release
        // one it still holds.
        if (!got) {
            avcodec_send_packet(ctx, nullptr);
            got = avcodec_receive_frame(ctx, f) == 0;
        }
        if (got) {
            // Scales and converts in one step. The stride of 240 is 80 pixels of 3 bytes, blue
            // first. The context is built and freed each round, so its setup counts in the time.
            SwsContext* sws = sws_getContext(f->width, f->height, static_cast<AVPixelFormat>(f->format), 80, 60,
                                             AV_PIX_FMT_BGR24, SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
            uint8_t* dst[1] = {thumb.data()};
            int dstStride[1] = {240};
            sws_scale(sws, f->data, f->linesize, 0, f->height, dst, dstStride);
            sws_freeContext(sws);
        }
        av_frame_free(&f);
        av_packet_free(&pkt);
        avcodec_free_context(&ctx);
        avformat_close_input(&fmt);
        benchmark::DoNotOptimize(thumb.data());
    }
}

// Registered in main as the "min" statistic. The library computes it only for repeated benchmarks,
// and the reporter finds the result by that name.
double Fastest(const std::vector<double>& v) { return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end()); }

// Collects the time per iteration of each run (the median when the runs are
// repeated) and prints ours against each peer, by wall-clock time and by CPU
// time: on a loaded machine the CPU time is the steadier of the two.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            // Repeated benchmarks report each repetition as well as the aggregates. Taking the
            // repetitions too would let them overwrite one another under the same key, so only the
            // median counts then.
            const bool single = r.run_type == Run::RT_Iteration && r.repetitions <= 1;
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (r.iterations > 0 && (single || median)) {
                // run_name carries no aggregate suffix, so medians and single runs use the same
                // kind of key, such as Ours/stream. The times are per iteration in the benchmark's
                // own unit, so ours and its peers have to be registered with the same unit.
                times_[r.run_name.str()] = {r.GetAdjustedRealTime(), r.GetAdjustedCPUTime()};
            }
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "min") {
                fastest_[r.run_name.str()] = {r.GetAdjustedRealTime(), r.GetAdjustedCPUTime()};
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // The ratios wait until here because ours is run before its peers, and a ratio needs both
    // times.
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nRatios (peer time / our time; above 1 means ours is faster)%s:\n",
                    fastest_.empty() ? "" : ", medians of the repetitions");
        Print(times_);
        if (!fastest_.empty()) {
            std::printf("\nRatios of the fastest repetitions:\n");
            Print(fastest_);
        }
    }

private:
    struct Times {
        double real;
        double cpu;
    };
    static void Print(const std::map<std::string, Times>& times) {
        std::printf("  %-28s %-16s %6s %6s\n", "stream", "peer", "real", "cpu");
        for (const auto& [name, ours] : times) {
            auto slash = name.find('/');
            if (slash == std::string::npos) continue;
            std::string kind = name.substr(0, slash);
            std::string stream = name.substr(slash + 1);
            if (kind != "Ours" && kind != "ThumbnailOurs") continue;
            for (const char* peer : {"Libav", "Libmpeg2", "ThumbnailLibav"}) {
                std::string peerKind = peer;
                // Skips a pair when just one side is a thumbnail benchmark: Ours meets Libav and
                // Libmpeg2, ThumbnailOurs meets ThumbnailLibav alone.
                if ((kind == "Ours") != (peerKind != "ThumbnailLibav")) continue;
                auto it = times.find(peerKind + "/" + stream);
                // A peer left out by a benchmark filter has no entry and gets no line. A peer at
                // 30 ms against ours at 20 prints 1.50.
                if (it != times.end() && ours.real > 0 && ours.cpu > 0) {
                    std::printf("  %-28s %-16s %6.2f %6.2f\n", stream.c_str(), peer, it->second.real / ours.real,
                                it->second.cpu / ours.cpu);
                }
            }
        }
    }

    std::map<std::string, Times> times_;
    std::map<std::string, Times> fastest_;
};

}  // namespace

int main(int argc, char** argv) {
    // mkdtemp replaces the X's in place and returns this same array, so it has to be writable and
    // to last as long as dir is used.
    char pattern[] = "/tmp/mpeg_bench_XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (!dir) return 1;
    g_dir = dir;
    // The chain stops at the first stream that fails. -bf 2 allows two B pictures in a row, so
    // coding and display order differ; the flags on the first stream turn on interlaced coding,
    // and -f dvd wraps the last in a program stream.
    bool ok = Make("mpeg2_720x480.m2v", "720x480", "-c:v mpeg2video -b:v 6M -g 15 -bf 2 -flags +ilme+ildct") &&
              Make("mpeg2_720x576.m2v", "720x576", "-c:v mpeg2video -b:v 6M -g 12 -bf 2") &&
              Make("dvd_720x576.vob", "720x576", "-c:v mpeg2video -b:v 6M -g 12 -bf 2 -f dvd");
    if (!ok) {
        std::fprintf(stderr, "ffmpeg could not make the streams\n");
        return 1;
    }
    // The .vob is left out here, since BM_Libmpeg2 passes the file's bytes straight to the video
    // parser.
    for (const char* s : {"mpeg2_720x480.m2v", "mpeg2_720x576.m2v"}) {
        benchmark::RegisterBenchmark((std::string("Ours/") + s).c_str(), BM_Ours, std::string(s))
            ->Unit(benchmark::kMillisecond)
            ->ComputeStatistics("min", Fastest);
        benchmark::RegisterBenchmark((std::string("Libav/") + s).c_str(), BM_Libav, std::string(s))
            ->Unit(benchmark::kMillisecond)
            ->ComputeStatistics("min", Fastest);
        benchmark::RegisterBenchmark((std::string("Libmpeg2/") + s).c_str(), BM_Libmpeg2, std::string(s))
            ->Unit(benchmark::kMillisecond)
            ->ComputeStatistics("min", Fastest);
    }
    for (const char* s : {"mpeg2_720x576.m2v", "dvd_720x576.vob"}) {
        benchmark::RegisterBenchmark((std::string("ThumbnailOurs/") + s).c_str(), BM_ThumbnailOurs, std::string(s))
            ->Unit(benchmark::kMicrosecond)
            ->ComputeStatistics("min", Fastest);
        benchmark::RegisterBenchmark((std::string("ThumbnailLibav/") + s).c_str(), BM_ThumbnailLibav, std::string(s))
            ->Unit(benchmark::kMicrosecond)
            ->ComputeStatistics("min", Fastest);
    }
    // Takes the library's own flags out of argv, so a filter or a number of repetitions given
    // there applies to the run below.
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // rmdir removes only an empty directory, so the files have to go first.
    for (const auto& [name, path] : g_streams) std::remove(path.c_str());
    rmdir(dir);
    return 0;
}
