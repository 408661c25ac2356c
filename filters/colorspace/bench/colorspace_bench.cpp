// The converters beside libswscale (and libyuv when built with it) at the two
// broadcast sizes; prints each pair's processor-time ratio (ours / peer, below 1
// is faster).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

extern "C" {
#include <libswscale/swscale.h>
}
#include <libyuv.h>

#include "colorkernels/kernels.h"

namespace {

// Times ColorConvert against libswscale, libyuv and a plain memcpy on same-sized pictures, then
// prints a table of times and ratios. main first registers the runs for each convertible pair of
// formats and each size, and the library then runs them and hands the results to RatioReporter.
// The reporter files each time under its run's name, and main builds the same names again to find
// the times for the table. Name is thus the one link between registering, reporting and printing.
// Buffers and contexts are set up before each timed loop, so only the conversion is measured.
struct Format {
    int code;
    const char* name;
    AVPixelFormat av;
};
// The libswscale names give byte order in memory, so blue-first RGB32 and RGB24 pair with BGRA and
// BGR24.
const Format kInputs[] = {{kColorYuy2, "YUY2", AV_PIX_FMT_YUYV422}, {kColorUyvy, "UYVY", AV_PIX_FMT_UYVY422},
                          {kColorYv12, "YV12", AV_PIX_FMT_YUV420P}, {kColorRgb32, "RGB32", AV_PIX_FMT_BGRA},
                          {kColorRgb24, "RGB24", AV_PIX_FMT_BGR24}, {kColorRgb555, "RGB555", AV_PIX_FMT_RGB555LE},
                          {kColorRgb8, "RGB8", AV_PIX_FMT_PAL8}};
// Differs from the inputs in three ways: ARGB32 stands in for RGB32, RGB565 is added and RGB8 is
// left out, since those codes are output only and input only.
const Format kOutputs[] = {{kColorYuy2, "YUY2", AV_PIX_FMT_YUYV422},     {kColorUyvy, "UYVY", AV_PIX_FMT_UYVY422},
                           {kColorYv12, "YV12", AV_PIX_FMT_YUV420P},     {kColorArgb32, "ARGB32", AV_PIX_FMT_BGRA},
                           {kColorRgb24, "RGB24", AV_PIX_FMT_BGR24},     {kColorRgb555, "RGB555", AV_PIX_FMT_RGB555LE},
                           {kColorRgb565, "RGB565", AV_PIX_FMT_RGB565LE}};
struct Size {
    int w, h;
};
// Both sizes are even, as YV12 needs, and 720 pixels of 24 bits take 2160 bytes, already a
// multiple of four. The libyuv strides below count on that: at width 722 a row has 2166 bytes but
// ColorRowBytes gives 2168, so w * 3 would no longer match.
const Size kSizes[] = {{720, 480}, {720, 576}};

// The fixed seed gives every contender for a pair the same picture on each run. The 64 bytes past
// the picture leave room for routines that load whole vectors beyond the last pixel.
std::vector<uint8_t> RandomPicture(int format, int w, int h) {
    std::vector<uint8_t> b(ColorImageBytes(format, w, h) + 64);
    std::mt19937 rng(7);
    for (auto& x : b) x = (uint8_t)rng();
    return b;
}

// Plane pointers and strides as libswscale wants them (PAL8 carries its palette as plane 1).
void AvPlanes(int format, uint8_t* base, int w, int h, uint8_t* palette, uint8_t* planes[4], int strides[4]) {
    // libswscale takes arrays of four, so planes the format lacks are cleared to null with a zero
    // stride.
    for (int i = 0; i < 4; ++i) {
        planes[i] = nullptr;
        strides[i] = 0;
    }
    planes[0] = base;
    strides[0] = ColorRowBytes(format, w);
    if (format == kColorYv12) {
        // At 720x480 the chroma planes start at 345600 and 432000, and end at 518400, the size
        // ColorImageBytes gives.
        planes[1] = base + w * h;
        planes[2] = planes[1] + (w / 2) * (h / 2);
        strides[1] = strides[2] = w / 2;
    } else if (format == kColorRgb8) {
        planes[1] = palette;
    }
}

// The job is filled once and reused. For RGB8 input the converter works the palette through again
// at every call, so that cost is part of the measured time.
void Ours(benchmark::State& state, int in, int out, Size s) {
    std::vector<uint8_t> src = RandomPicture(in, s.w, s.h), dst(ColorImageBytes(out, s.w, s.h));
    std::vector<uint8_t> palette(1024, 128);
    ColorJob j;
    j.inFormat = in;
    j.src = src.data();
    // Source, destination and region share one size, so the whole picture is converted.
    j.srcWidth = j.dstWidth = j.width = s.w;
    j.srcHeight = j.dstHeight = j.height = s.h;
    j.palette = palette.data();
    j.paletteEntries = 256;
    j.outFormat = out;
    // With top-down output every RGB input has its rows reversed, while YUV input is walked
    // straight through.
    j.outBottomUp = FALSE;
    j.dst = dst.data();
    for (auto _ : state) {
        ColorConvert(j);
        // Makes the result count as used, so that the compiler cannot drop the conversion.
        benchmark::DoNotOptimize(dst.data());
    }
}

// The context is made once, outside the timed loop, and is owned by this function. Equal sizes on
// both sides mean the picture is not resized. All strides are positive, so rows are taken in
// memory order for each pair.
void Swscale(benchmark::State& state, const Format& in, const Format& out, Size s) {
    SwsContext* ctx = sws_getContext(s.w, s.h, in.av, s.w, s.h, out.av, SWS_POINT, nullptr, nullptr, nullptr);
    // A run skipped here is marked as failed, so RatioReporter keeps no time for it and the table
    // shows dashes.
    if (!ctx) {
        state.SkipWithError("libswscale has no such conversion");
        return;
    }
    std::vector<uint8_t> src = RandomPicture(in.code, s.w, s.h), dst(ColorImageBytes(out.code, s.w, s.h) + 64);
    std::vector<uint8_t> palette(1024, 128);
    uint8_t* sp[4];
    int ss[4];
    uint8_t* dp[4];
    int ds[4];
    AvPlanes(in.code, src.data(), s.w, s.h, palette.data(), sp, ss);
    AvPlanes(out.code, dst.data(), s.w, s.h, nullptr, dp, ds);
    for (auto _ : state) {
        // The slice starts at row 0 and spans the full height, so one call converts a whole
        // picture, like one ColorConvert call.
        sws_scale(ctx, sp, ss, 0, s.h, dp, ds);
        benchmark::DoNotOptimize(dst.data());
    }
    sws_freeContext(ctx);
}

// libyuv's routine for a pair, on pictures laid out as the converter lays them
// out (YV12 holds V before U). RGB input is bottom-up and the bench asks for
// top-down output, so RGB sources are read with a negative height, as libyuv flips.
using YuvRoutine = void (*)(const uint8_t* src, uint8_t* dst, int w, int h);
// The routines are lambdas without captures, which is what lets them convert to a plain function
// pointer.
struct YuvPair {
    int in, out;
    YuvRoutine run;
};

struct Planes {
    uint8_t *y, *u, *v;
};
// Serves both sources and destinations, hence the cast; planes taken from a source are only read.
// At 720x480, V starts at 345600 and U at 432000.
Planes Yv12(const uint8_t* base, int w, int h) {
    uint8_t* y = const_cast<uint8_t*>(base);
    uint8_t* v = y + w * h;
    return {y, v + (w / 2) * (h / 2), v};
}

// Pairs missing here simply get no libyuv run. Strides are worked out from the width alone,
// without row padding.
const YuvPair kLibyuv[] = {
    {kColorYuy2, kColorArgb32,
     [](const uint8_t* s, uint8_t* d, int w, int h) { libyuv::YUY2ToARGB(s, w * 2, d, w * 4, w, h); }},
    {kColorUyvy, kColorArgb32,
     [](const uint8_t* s, uint8_t* d, int w, int h) { libyuv::UYVYToARGB(s, w * 2, d, w * 4, w, h); }},
    {kColorYuy2, kColorYv12,
     [](const uint8_t* s, uint8_t* d, int w, int h) {
         Planes o = Yv12(d, w, h);
         // libyuv's I420 calls take U before V; the named pointers put each plane in its argument
         // although V comes first in memory.
         libyuv::YUY2ToI420(s, w * 2, o.y, w, o.u, w / 2, o.v, w / 2, w, h);
     }},
    {kColorUyvy, kColorYv12,
     [](const uint8_t* s, uint8_t* d, int w, int h) {
         Planes o = Yv12(d, w, h);
         libyuv::UYVYToI420(s, w * 2, o.y, w, o.u, w / 2, o.v, w / 2, w, h);
     }},
    {kColorYv12, kColorYv12,
     [](const uint8_t* s, uint8_t* d, int w, int h) {
         Planes i = Yv12(s, w, h), o = Yv12(d, w, h);
         libyuv::I420Copy(i.y, w, i.u, w / 2, i.v, w / 2, o.y, w, o.u, w / 2, o.v, w / 2, w, h);
     }},
    {kColorYv12, kColorYuy2,
     [](const uint8_t* s, uint8_t* d, int w, int h) {
         Planes i = Yv12(s, w, h);
         libyuv::I420ToYUY2(i.y, w, i.u, w / 2, i.v, w / 2, d, w * 2, w, h);
     }},
    {kColorYv12, kColorUyvy,
     [](const uint8_t* s, uint8_t* d, int w, int h) {
         Planes i = Yv12(s, w, h);
         libyuv::I420ToUYVY(i.y, w, i.u, w / 2, i.v, w / 2, d, w * 2, w, h);
     }},
    {kColorYv12, kColorArgb32,
     [](const uint8_t* s, uint8_t* d, int w, int h) {
         Planes i = Yv12(s, w, h);
         libyuv::I420ToARGB(i.y, w, i.u, w / 2, i.v, w / 2, d, w * 4, w, h);
     }},
    {kColorYv12, kColorRgb24,
     [](const uint8_t* s, uint8_t* d, int w, int h) {
         Planes i = Yv12(s, w, h);
         libyuv::I420ToRGB24(i.y, w, i.u, w / 2, i.v, w / 2, d, w * 3, w, h);
     }},
    {kColorYv12, kColorRgb555,
     [](const uint8_t* s, uint8_t* d, int w, int h) {
         Planes i = Yv12(s, w, h);
         // libyuv's ARGB1555 has the colour fields of RGB555 and an alpha in the top bit.
         libyuv::I420ToARGB1555(i.y, w, i.u, w / 2, i.v, w / 2, d, w * 2, w, h);
     }},
    {kColorYv12, kColorRgb565,
     [](const uint8_t* s, uint8_t* d, int w, int h) {
         Planes i = Yv12(s, w, h);
         libyuv::I420ToRGB565(i.y, w, i.u, w / 2, i.v, w / 2, d, w * 2, w, h);
     }},
    {kColorRgb32, kColorYuy2,
     [](const uint8_t* s, uint8_t* d, int w, int h) { libyuv::ARGBToYUY2(s, w * 4, d, w * 2, w, -h); }},
    {kColorRgb32, kColorUyvy,
     [](const uint8_t* s, uint8_t* d, int w, int h) { libyuv::ARGBToUYVY(s, w * 4, d, w * 2, w, -h); }},
    {kColorRgb32, kColorYv12,
     [](const uint8_t* s, uint8_t* d, int w, int h) {
         Planes o = Yv12(d, w, h);
         libyuv::ARGBToI420(s, w * 4, o.y, w, o.u, w / 2, o.v, w / 2, w, -h);
     }},
    {kColorRgb32, kColorArgb32,
     [](const uint8_t* s, uint8_t* d, int w, int h) { libyuv::ARGBCopy(s, w * 4, d, w * 4, w, -h); }},
    {kColorRgb32, kColorRgb24,
     [](const uint8_t* s, uint8_t* d, int w, int h) { libyuv::ARGBToRGB24(s, w * 4, d, w * 3, w, -h); }},
    {kColorRgb32, kColorRgb555,
     [](const uint8_t* s, uint8_t* d, int w, int h) { libyuv::ARGBToARGB1555(s, w * 4, d, w * 2, w, -h); }},
    {kColorRgb32, kColorRgb565,
     [](const uint8_t* s, uint8_t* d, int w, int h) { libyuv::ARGBToRGB565(s, w * 4, d, w * 2, w, -h); }},
    {kColorRgb24, kColorYv12,
     [](const uint8_t* s, uint8_t* d, int w, int h) {
         Planes o = Yv12(d, w, h);
         libyuv::RGB24ToI420(s, w * 3, o.y, w, o.u, w / 2, o.v, w / 2, w, -h);
     }},
    {kColorRgb24, kColorArgb32,
     [](const uint8_t* s, uint8_t* d, int w, int h) { libyuv::RGB24ToARGB(s, w * 3, d, w * 4, w, -h); }},
    {kColorRgb555, kColorYv12,
     [](const uint8_t* s, uint8_t* d, int w, int h) {
         Planes o = Yv12(d, w, h);
         libyuv::ARGB1555ToI420(s, w * 2, o.y, w, o.u, w / 2, o.v, w / 2, w, -h);
     }},
    {kColorRgb555, kColorArgb32,
     [](const uint8_t* s, uint8_t* d, int w, int h) { libyuv::ARGB1555ToARGB(s, w * 2, d, w * 4, w, -h); }},
};

// The result points into the static table, so it stays valid until the registered benchmark runs.
const YuvPair* LibyuvFor(int in, int out) {
    for (const YuvPair& p : kLibyuv)
        if (p.in == in && p.out == out) return &p;
    return nullptr;
}

void Libyuv(benchmark::State& state, const YuvPair* pair, Size s) {
    std::vector<uint8_t> src = RandomPicture(pair->in, s.w, s.h), dst(ColorImageBytes(pair->out, s.w, s.h));
    for (auto _ : state) {
        pair->run(src.data(), dst.data(), s.w, s.h);
        benchmark::DoNotOptimize(dst.data());
    }
}

// The memory limit of a packed pair: a plain copy moving as many bytes as the
// conversion reads and writes.
void Memcpy(benchmark::State& state, int in, int out, Size s) {
    // A copy of n bytes reads n and writes n, so half the sum moves the same total. YUY2 to ARGB32
    // at 720x480: (691200 + 1382400) / 2 = 1036800 bytes.
    size_t bytes = (ColorImageBytes(in, s.w, s.h) + ColorImageBytes(out, s.w, s.h)) / 2;
    // Both buffers are written while being built, so their memory is already in place when timing
    // starts.
    std::vector<uint8_t> src(bytes, 1), dst(bytes);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), bytes);
        benchmark::DoNotOptimize(dst.data());
    }
}

// Gives for instance "YUY2ToUYVY/720x480/ours". It is the key into RatioReporter's times, so
// registering and printing must both go through it.
std::string Name(const char* who, const Format& in, const Format& out, Size s) {
    return std::string(in.name) + "To" + out.name + "/" + std::to_string(s.w) + "x" + std::to_string(s.h) + "/" + who;
}

// The empty case is tested first because min_element would return the end iterator, which must not
// be read.
double MinOf(const std::vector<double>& v) { return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end()); }

// Keeps each run's time by name, to print the ratios after the console table;
// with --benchmark_repetitions the best repetition stands for the run, which is
// the steadiest figure on a busy machine.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Repetitions and their aggregates share one run name. Each repetition overwrites the time
    // before it until the "min" aggregate arrives and settles the figure. Without repetitions
    // there is no aggregate and the single run's time stands.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            if (r.run_type == Run::RT_Iteration && !medians.count(r.run_name.str()))
                times[r.run_name.str()] = r.GetAdjustedCPUTime();
            else if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "min") {
                times[r.run_name.str()] = r.GetAdjustedCPUTime();
                // From here on, plain iterations under this name no longer replace the minimum.
                medians[r.run_name.str()] = true;
            }
        }
        // The base class still gets every run, failed ones included, for the usual console table.
        ConsoleReporter::ReportRuns(runs);
    }
    // Names whose time came from the "min" aggregate, not a median; only the presence of a key is
    // tested.
    std::map<std::string, bool> medians;
    // Processor time per iteration in nanoseconds, the library's default unit; main's division by
    // 1e3 depends on no benchmark choosing another.
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    for (const Format& in : kInputs)
        for (const Format& out : kOutputs) {
            if (!ColorCanConvert(in.code, out.code)) continue;
            for (Size s : kSizes) {
                // The statistic's name must stay "min", the text ReportRuns looks for.
                benchmark::RegisterBenchmark(Name("ours", in, out, s).c_str(), Ours, in.code, out.code, s)
                    ->ComputeStatistics("min", MinOf);
                benchmark::RegisterBenchmark(Name("libswscale", in, out, s).c_str(), Swscale, in, out, s)
                    ->ComputeStatistics("min", MinOf);
                if (const YuvPair* pair = LibyuvFor(in.code, out.code))
                    benchmark::RegisterBenchmark(Name("libyuv", in, out, s).c_str(), Libyuv, pair, s)
                        ->ComputeStatistics("min", MinOf);
                // A planar picture on either side gets no memcpy run, and its table line ends
                // after the libyuv columns.
                if (in.code != kColorYv12 && out.code != kColorYv12)
                    benchmark::RegisterBenchmark(Name("memcpy", in, out, s).c_str(), Memcpy, in.code, out.code, s)
                        ->ComputeStatistics("min", MinOf);
            }
        }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    // Must follow registration and Initialize, which reads the flags; it fills reporter.times
    // before the table is printed.
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\n%-28s %10s %12s %8s %10s %8s %10s %8s\n", "conversion", "ours(us)", "swscale(us)", "ratio",
                "libyuv(us)", "ratio", "memcpy(us)", "ratio");
    for (const Format& in : kInputs)
        for (const Format& out : kOutputs)
            for (Size s : kSizes) {
                auto ours = reporter.times.find(Name("ours", in, out, s));
                // Covers pairs that were never registered and runs filtered out on the command
                // line; without our time there is no ratio, so the line is dropped even if a peer
                // ran.
                if (ours == reporter.times.end()) continue;
                std::string label =
                    std::string(in.name) + "To" + out.name + " " + std::to_string(s.w) + "x" + std::to_string(s.h);
                std::printf("%-28s %10.1f", label.c_str(), ours->second / 1e3);
                auto sws = reporter.times.find(Name("libswscale", in, out, s));
                // Ours at 150 us against 300 us prints 0.50. The dashes otherwise printed keep the
                // later columns aligned.
                if (sws != reporter.times.end())
                    std::printf(" %12.1f %8.2f", sws->second / 1e3, ours->second / sws->second);
                else std::printf(" %12s %8s", "-", "-");
                auto yuv = reporter.times.find(Name("libyuv", in, out, s));
                if (yuv != reporter.times.end())
                    std::printf(" %10.1f %8.2f", yuv->second / 1e3, ours->second / yuv->second);
                else std::printf(" %10s %8s", "-", "-");
                auto copy = reporter.times.find(Name("memcpy", in, out, s));
                // These are the last columns, so nothing needs to fill the gap when there is no
                // copy time.
                if (copy != reporter.times.end())
                    std::printf(" %10.1f %8.2f", copy->second / 1e3, ours->second / copy->second);
                std::printf("\n");
            }
    benchmark::Shutdown();
    return 0;
}
