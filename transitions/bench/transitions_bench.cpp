// Frames per second of every catalogue entry at 720 x 480 and 720 x 576 and
// progress 0.25, 0.5 and 0.75, on one core. Entries without a render draw
// nothing and are measured all the same (their cost is the call).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "transitions/trans_catalogue.h"
#include "transitions/trans_render.h"

namespace {

std::vector<BYTE> Picture(int w, int h, uint32_t seed)
{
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

void RenderEffect(benchmark::State& state, int index, int w, int h, double p)
{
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
    state.SetItemsProcessed(state.iterations());
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(TransRenderBuilt(index) ? e.displayName : "(not built)");
}

int RegisterAll()
{
    const int sizes[][2] = {{720, 480}, {720, 576}};
    for (int index = 0; index < kTransEffectCount; ++index)
        for (auto& sz : sizes)
            for (double p : {0.25, 0.5, 0.75}) {
                std::string name = std::string(g_transCatalogue[index].className) + "/" + std::to_string(sz[0]) +
                                   "x" + std::to_string(sz[1]) + "/p" + std::to_string(static_cast<int>(p * 100));
                benchmark::RegisterBenchmark(name.c_str(), RenderEffect, index, sz[0], sz[1], p)
                    ->Unit(benchmark::kMicrosecond);
            }
    return 0;
}

const int registered = RegisterAll();

}  // namespace

BENCHMARK_MAIN();
