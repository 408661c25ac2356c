// Frames per second of every catalogue entry at 720 x 480 and 720 x 576 and
// progress 0.25, 0.5 and 0.75, on one core. Entries without a render draw
// nothing and are measured all the same (their cost is the call).
//
// The entries with a comparable xfade transition (the table in xfade_peer.cpp) are also measured
// through an xfade graph on the same pictures (as planar GBR, converted once
// before timing, since xfade takes no packed format), sizes and progress
// values in the same run, one thread, graph setup outside the timed loop.
// The closing table prints both rates and the ratio ours / xfade (medians
// with --benchmark_repetitions), then the entries below 300 frames per second
// at 720 x 480 and the range of the ratios.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "transitions/trans_catalogue.h"
#include "transitions/trans_render.h"

#include "xfade_peer.h"

namespace {

constexpr double kTargetFps = 300.0;

std::vector<BYTE> Picture(int w, int h, uint32_t seed) {
    std::vector<BYTE> b(static_cast<size_t>(w) * h * 3);
    // A smooth gradient with a little noise, like video.
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            seed = seed * 1664525u + 1013904223u;
            size_t o = (static_cast<size_t>(r) * w + c) * 3;
            b[o] = static_cast<BYTE>(c + (seed >> 29));
            b[o + 1] = static_cast<BYTE>(r + (seed >> 30));
            b[o + 2] = static_cast<BYTE>((c + r) / 2);
        }
    return b;
}

void SetFps(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations());
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void RenderEffect(benchmark::State& state, int index, int w, int h, double p) {
    const std::vector<BYTE> from = Picture(w, h, 1), to = Picture(w, h, 2);
    std::vector<BYTE> dest(from.size());
    const TransCatalogueEntry& e = g_transCatalogue[index];
    TransSettings s;
    s.horzlines = e.horzlines;
    s.vertlines = e.vertlines;
    s.direction = e.direction;
    s.bgcolor = e.bgcolor;
    s.invert = e.invert;
    for (auto _ : state) {
        TransRenderFrame(index, w, h, from.data(), to.data(), dest.data(), s, p);
        benchmark::DoNotOptimize(dest.data());
        benchmark::ClobberMemory();
    }
    SetFps(state);
    state.SetLabel(TransRenderBuilt(index) ? e.displayName : "(not built)");
}

void RenderXfade(benchmark::State& state, const char* transition, int w, int h, double p) {
    const std::vector<BYTE> from = Picture(w, h, 1), to = Picture(w, h, 2);
    XfadePeer peer;
    std::string error;
    if (!peer.Open(transition, w, h, from.data(), to.data(), p, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state)
        if (!peer.Step()) {
            state.SkipWithError("xfade produced no frame in its window");
            break;
        }
    SetFps(state);
    state.SetLabel(std::string("xfade ") + transition);
}

// One measured point: an entry at a size and progress, ours or the peer's.
struct Point {
    int index;
    int w, h;
    int percent;
    bool peer;
};

using PointKey = std::tuple<int, int, int, int>;  // index, w, h, percent

std::map<std::string, Point>& Registered() {
    static std::map<std::string, Point> points;
    return points;
}

int RegisterAll() {
    const int sizes[][2] = {{720, 480}, {720, 576}};
    for (int index = 0; index < kTransEffectCount; ++index)
        for (auto& sz : sizes)
            for (int percent : {25, 50, 75}) {
                const double p = percent / 100.0;
                const std::string name = std::string(g_transCatalogue[index].className) + "/" + std::to_string(sz[0]) +
                                         "x" + std::to_string(sz[1]) + "/p" + std::to_string(percent);
                benchmark::RegisterBenchmark(name.c_str(), RenderEffect, index, sz[0], sz[1], p)
                    ->Unit(benchmark::kMicrosecond);
                Registered()[name] = {index, sz[0], sz[1], percent, false};
                if (const char* transition = XfadeTransitionFor(g_transCatalogue[index].className)) {
                    const std::string peerName = name + "/xfade";
                    benchmark::RegisterBenchmark(peerName.c_str(), RenderXfade, transition, sz[0], sz[1], p)
                        ->Unit(benchmark::kMicrosecond);
                    Registered()[peerName] = {index, sz[0], sz[1], percent, true};
                }
            }
    return 0;
}

const int registered = RegisterAll();

// The console output, then the side-by-side table of the rates collected.
// Plain text: the table is meant to be read from logs.
class SideBySideReporter : public benchmark::ConsoleReporter {
public:
    SideBySideReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // With --benchmark_repetitions the table takes the median of the
        // repetitions (or the median aggregate when only aggregates arrive).
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.error_occurred || (run.run_type != Run::RT_Iteration && !median)) continue;
            auto point = Registered().find(run.run_name.str());
            auto fps = run.counters.find("fps");
            if (point == Registered().end() || fps == run.counters.end()) continue;
            const Point& pt = point->second;
            Samples& samples = (pt.peer ? peer_ : ours_)[{pt.index, pt.w, pt.h, pt.percent}];
            (median ? samples.median : samples.runs).push_back(fps->second.value);
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::FILE* out = stdout;
        std::fflush(out);
        GetOutputStream().flush();
        std::fprintf(out, "\n%-40s %-9s %4s %10s", "effect", "size", "p", "ours fps");
        std::fprintf(out, " %-11s %10s %7s", "xfade", "xfade fps", "ratio");
        std::fprintf(out, "\n");
        double lowRatio = 0, highRatio = 0;
        std::string lowName, highName;
        std::map<int, double> slowest;  // index -> lowest rate at 720 x 480
        for (const auto& [key, samples] : ours_) {
            const auto& [index, w, h, percent] = key;
            const double fps = Rate(samples);
            const TransCatalogueEntry& e = g_transCatalogue[index];
            const std::string label = std::string(e.displayName) + " (" + e.className + ")";
            std::fprintf(out, "%-40s %4dx%-4d %4.2f %10.0f", label.c_str(), w, h, percent / 100.0, fps);
            if (w == 720 && h == 480 && fps < kTargetFps)
                slowest[index] = slowest.count(index) ? std::min(slowest[index], fps) : fps;
            auto peer = peer_.find(key);
            const double peerFps = peer == peer_.end() ? 0 : Rate(peer->second);
            if (peerFps > 0) {
                const double ratio = fps / peerFps;
                std::fprintf(out, " %-11s %10.0f %7.2f", XfadeTransitionFor(e.className), peerFps, ratio);
                if (lowName.empty() || ratio < lowRatio) {
                    lowRatio = ratio;
                    lowName = label;
                }
                if (highName.empty() || ratio > highRatio) {
                    highRatio = ratio;
                    highName = label;
                }
            }
            std::fprintf(out, "\n");
        }
        std::fprintf(out, "\nBelow %.0f fps at 720x480:", kTargetFps);
        if (slowest.empty()) std::fprintf(out, " none");
        for (const auto& [index, fps] : slowest)
            std::fprintf(out, "\n  %s (%s): %.0f fps at its slowest", g_transCatalogue[index].displayName,
                         g_transCatalogue[index].className, fps);
        std::fprintf(out, "\n");
        if (!lowName.empty())
            std::fprintf(out, "Ratio ours / xfade: %.2f (%s) to %.2f (%s)\n", lowRatio, lowName.c_str(), highRatio,
                         highName.c_str());
        const std::string strays = XfadeTableStrays();
        if (!strays.empty()) std::fprintf(out, "xfade table names classes not in the catalogue: %s\n", strays.c_str());
        std::fflush(out);
    }

private:
    struct Samples {
        std::vector<double> runs, median;
    };

    static double Rate(Samples samples) {
        std::vector<double>& v = samples.median.empty() ? samples.runs : samples.median;
        if (v.empty()) return 0;
        std::sort(v.begin(), v.end());
        return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    }

    std::map<PointKey, Samples> ours_, peer_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SideBySideReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
