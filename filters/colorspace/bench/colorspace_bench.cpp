// The converters beside libswscale (and libyuv when built with it) at the two
// broadcast sizes; prints each pair's processor-time ratio (ours / peer, below 1
// is faster).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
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

struct Format {
    int code;
    const char* name;
    AVPixelFormat av;
};
const Format kInputs[] = {{kColorYuy2, "YUY2", AV_PIX_FMT_YUYV422}, {kColorUyvy, "UYVY", AV_PIX_FMT_UYVY422},
                          {kColorYv12, "YV12", AV_PIX_FMT_YUV420P}, {kColorRgb32, "RGB32", AV_PIX_FMT_BGRA},
                          {kColorRgb24, "RGB24", AV_PIX_FMT_BGR24}, {kColorRgb555, "RGB555", AV_PIX_FMT_RGB555LE},
                          {kColorRgb8, "RGB8", AV_PIX_FMT_PAL8}};
const Format kOutputs[] = {{kColorYuy2, "YUY2", AV_PIX_FMT_YUYV422},     {kColorUyvy, "UYVY", AV_PIX_FMT_UYVY422},
                           {kColorYv12, "YV12", AV_PIX_FMT_YUV420P},     {kColorArgb32, "ARGB32", AV_PIX_FMT_BGRA},
                           {kColorRgb24, "RGB24", AV_PIX_FMT_BGR24},     {kColorRgb555, "RGB555", AV_PIX_FMT_RGB555LE},
                           {kColorRgb565, "RGB565", AV_PIX_FMT_RGB565LE}};
struct Size {
    int w, h;
};
const Size kSizes[] = {{720, 480}, {720, 576}};

std::vector<uint8_t> RandomPicture(int format, int w, int h) {
    std::vector<uint8_t> b(ColorImageBytes(format, w, h) + 64);
    std::mt19937 rng(7);
    for (auto& x : b) x = (uint8_t)rng();
    return b;
}

// Plane pointers and strides as libswscale wants them (PAL8 carries its palette as plane 1).
void AvPlanes(int format, uint8_t* base, int w, int h, uint8_t* palette, uint8_t* planes[4], int strides[4]) {
    for (int i = 0; i < 4; ++i) {
        planes[i] = nullptr;
        strides[i] = 0;
    }
    planes[0] = base;
    strides[0] = ColorRowBytes(format, w);
    if (format == kColorYv12) {
        planes[1] = base + w * h;
        planes[2] = planes[1] + (w / 2) * (h / 2);
        strides[1] = strides[2] = w / 2;
    } else if (format == kColorRgb8) {
        planes[1] = palette;
    }
}

void Ours(benchmark::State& state, int in, int out, Size s) {
    std::vector<uint8_t> src = RandomPicture(in, s.w, s.h), dst(ColorImageBytes(out, s.w, s.h));
    std::vector<uint8_t> palette(1024, 128);
    ColorJob j;
    j.inFormat = in;
    j.src = src.data();
    j.srcWidth = j.dstWidth = j.width = s.w;
    j.srcHeight = j.dstHeight = j.height = s.h;
    j.palette = palette.data();
    j.paletteEntries = 256;
    j.outFormat = out;
    j.outBottomUp = FALSE;
    j.dst = dst.data();
    for (auto _ : state) {
        ColorConvert(j);
        benchmark::DoNotOptimize(dst.data());
    }
}

void Swscale(benchmark::State& state, const Format& in, const Format& out, Size s) {
    SwsContext* ctx = sws_getContext(s.w, s.h, in.av, s.w, s.h, out.av, SWS_POINT, nullptr, nullptr, nullptr);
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
        sws_scale(ctx, sp, ss, 0, s.h, dp, ds);
        benchmark::DoNotOptimize(dst.data());
    }
    sws_freeContext(ctx);
}

void Libyuv(benchmark::State& state, int in, int out, Size s) {
    std::vector<uint8_t> src = RandomPicture(in, s.w, s.h), dst(ColorImageBytes(out, s.w, s.h));
    const uint8_t* y = src.data();
    const uint8_t* v = y + s.w * s.h;
    const uint8_t* u = v + (s.w / 2) * (s.h / 2);
    for (auto _ : state) {
        if (in == kColorYuy2) libyuv::YUY2ToARGB(y, s.w * 2, dst.data(), s.w * 4, s.w, s.h);
        else if (in == kColorUyvy) libyuv::UYVYToARGB(y, s.w * 2, dst.data(), s.w * 4, s.w, s.h);
        else if (out == kColorArgb32) libyuv::I420ToARGB(y, s.w, u, s.w / 2, v, s.w / 2, dst.data(), s.w * 4, s.w, s.h);
        else libyuv::I420ToRGB24(y, s.w, u, s.w / 2, v, s.w / 2, dst.data(), s.w * 3, s.w, s.h);
        benchmark::DoNotOptimize(dst.data());
    }
}

std::string Name(const char* who, const Format& in, const Format& out, Size s) {
    return std::string(in.name) + "To" + out.name + "/" + std::to_string(s.w) + "x" + std::to_string(s.h) + "/" + who;
}

double MinOf(const std::vector<double>& v) { return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end()); }

// Keeps each run's time by name, to print the ratios after the console table;
// with --benchmark_repetitions the best repetition stands for the run, which is
// the steadiest figure on a busy machine.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            if (r.run_type == Run::RT_Iteration && !medians.count(r.run_name.str()))
                times[r.run_name.str()] = r.GetAdjustedCPUTime();
            else if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "min") {
                times[r.run_name.str()] = r.GetAdjustedCPUTime();
                medians[r.run_name.str()] = true;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, bool> medians;
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    for (const Format& in : kInputs)
        for (const Format& out : kOutputs) {
            if (!ColorCanConvert(in.code, out.code)) continue;
            for (Size s : kSizes) {
                benchmark::RegisterBenchmark(Name("ours", in, out, s).c_str(), Ours, in.code, out.code, s)
                    ->ComputeStatistics("min", MinOf);
                benchmark::RegisterBenchmark(Name("libswscale", in, out, s).c_str(), Swscale, in, out, s)
                    ->ComputeStatistics("min", MinOf);
                bool libyuvHas = ((in.code == kColorYuy2 || in.code == kColorUyvy) && out.code == kColorArgb32) ||
                                 (in.code == kColorYv12 && (out.code == kColorArgb32 || out.code == kColorRgb24));
                if (libyuvHas)
                    benchmark::RegisterBenchmark(Name("libyuv", in, out, s).c_str(), Libyuv, in.code, out.code, s)
                        ->ComputeStatistics("min", MinOf);
            }
        }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\n%-28s %10s %12s %8s %10s %8s\n", "conversion", "ours(us)", "swscale(us)", "ratio", "libyuv(us)",
                "ratio");
    for (const Format& in : kInputs)
        for (const Format& out : kOutputs)
            for (Size s : kSizes) {
                auto ours = reporter.times.find(Name("ours", in, out, s));
                if (ours == reporter.times.end()) continue;
                std::string label =
                    std::string(in.name) + "To" + out.name + " " + std::to_string(s.w) + "x" + std::to_string(s.h);
                std::printf("%-28s %10.1f", label.c_str(), ours->second / 1e3);
                auto sws = reporter.times.find(Name("libswscale", in, out, s));
                if (sws != reporter.times.end())
                    std::printf(" %12.1f %8.2f", sws->second / 1e3, ours->second / sws->second);
                else std::printf(" %12s %8s", "-", "-");
                auto yuv = reporter.times.find(Name("libyuv", in, out, s));
                if (yuv != reporter.times.end())
                    std::printf(" %10.1f %8.2f", yuv->second / 1e3, ours->second / yuv->second);
                std::printf("\n");
            }
    benchmark::Shutdown();
    return 0;
}
