// Frames per second of a few effects (fade, an edge wipe, the circle, random
// blocks) at 720 x 480 and 720 x 576, rendered through the control as a host
// does — IDispatch::Invoke of Transition with its id looked up once, and
// ITransVideoEffect::RenderTimed — beside CTransBase::Render of the same effect in
// the same run. The closing table prints each path's time per frame over the
// library's; the target is at most 1.02.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "transctl/kvedittrans.h"
#include "transitions/trans_base.h"
#include "transitions/trans_catalogue.h"
#include "win32/module.h"
#include "win32/windows.h"

namespace {

// The name labels the benchmark and the closing table; className is what IndexOf looks up in the
// library's catalogue.
struct Effect {
    const char* name;
    const char* className;
};
constexpr Effect kEffects[] = {
    {"fade", "C_T_Fade"}, {"wipe", "C_T_Wipe"}, {"circle", "C_T_Circle"}, {"random", "C_T_RandomPixels"}};
constexpr LONG kSizes[][2] = {{720, 480}, {720, 576}};
// 5 s of 10 s puts each path at progress 0.5, so the three render the same frame.
constexpr double kDuration = 10.0, kCurSec = 5.0;

// A name missing from the catalogue gives index 0, its first effect, so the names in kEffects must
// match the catalogue exactly.
int IndexOf(const char* className) {
    for (int i = 0; i < kTransEffectCount; ++i)
        if (std::strcmp(g_transCatalogue[i].className, className) == 0) return i;
    return 0;
}

// A ramp by column plus 0 to 7 of repeatable noise, cut to a byte: column 300 gives 300 - 256 = 44
// plus the noise. The same seed gives the same picture, so the paths get equal input. Rows carry
// no padding, which suits a DIB only when w * 3 is a multiple of 4, as 720 * 3 = 2160 is.
std::vector<BYTE> Picture(LONG w, LONG h, uint32_t seed) {
    std::vector<BYTE> b(static_cast<size_t>(w) * h * 3);
    for (size_t i = 0; i < b.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        b[i] = static_cast<BYTE>((i / 3 % static_cast<size_t>(w)) + (seed >> 29));
    }
    return b;
}

// The input and output of one benchmark. from must stay declared before dest, whose size is taken
// from it. Header fields not set here stay zero, which means uncompressed.
struct Frames {
    BITMAPINFOHEADER header{};
    std::vector<BYTE> from, to, dest;
    Frames(LONG w, LONG h) : from(Picture(w, h, 1)), to(Picture(w, h, 2)), dest(from.size()) {
        header.biSize = sizeof header;
        header.biWidth = w;
        header.biHeight = h;
        header.biPlanes = 1;
        header.biBitCount = 24;
    }
};

std::string g_registry;
IDispatch* g_control = nullptr;
ITransVideoEffect* g_video = nullptr;
DISPID g_select = 0, g_duration = 0, g_transition = 0;

// A property put passes its value as an argument named DISPID_PROPERTYPUT; that is the convention
// of IDispatch.
void Put(DISPID id, VARIANT v) {
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS p{&v, &named, 1, 1};
    g_control->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &p, nullptr, nullptr, nullptr);
}

// Both control paths share one control and may run in random order, so each run selects its effect
// and duration again, ahead of the timed loop.
void Prepare(int index) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = index;
    Put(g_select, v);
    v.vt = VT_R8;
    v.dblVal = kDuration;
    Put(g_duration, v);
}

void SetFps(benchmark::State& state) {
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The baseline: the effect is created directly and rendered with no control in between.
void Library(benchmark::State& state, int index, LONG w, LONG h) {
    Frames f(w, h);
    std::unique_ptr<CTransBase> effect(CreateTransEffect(index));
    for (auto _ : state) {
        effect->Render(&f.header, f.from.data(), f.to.data(), f.dest.data(), kCurSec / kDuration);
        benchmark::DoNotOptimize(f.dest.data());
    }
    SetFps(state);
}

// The arguments are built once outside the loop, so an iteration costs the dispatch, the unpacking
// of five arguments and the render.
void Invoke(benchmark::State& state, int index, LONG w, LONG h) {
    Frames f(w, h);
    Prepare(index);
    VARIANT args[5];
    for (VARIANT& a : args) VariantInit(&a);
    // Arguments run last to first.
    args[4].vt = args[3].vt = args[2].vt = args[1].vt = VT_I8;
    // Pointers travel as VT_I8 because a 32-bit integer could not hold them in a 64-bit process.
    args[4].llVal = reinterpret_cast<LONGLONG>(&f.header);
    args[3].llVal = reinterpret_cast<LONGLONG>(f.from.data());
    args[2].llVal = reinterpret_cast<LONGLONG>(f.to.data());
    args[1].llVal = reinterpret_cast<LONGLONG>(f.dest.data());
    args[0].vt = VT_R8;
    args[0].dblVal = kCurSec;
    DISPPARAMS params{args, nullptr, 5, 0};
    VARIANT result;
    for (auto _ : state) {
        g_control->Invoke(g_transition, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
        benchmark::DoNotOptimize(f.dest.data());
    }
    SetFps(state);
}

// With a = 5, b = 10 and duration = 15 the progress is 5 / (5 + 15 - 10) = 0.5, as in the other
// two paths.
void Timed(benchmark::State& state, int index, LONG w, LONG h) {
    Frames f(w, h);
    Prepare(index);
    for (auto _ : state) {
        // a / (a + duration - b) = 0.5
        g_video->RenderTimed(&f.header, f.from.data(), f.to.data(), f.dest.data(), 5.0, 10.0, 15.0);
        benchmark::DoNotOptimize(f.dest.data());
    }
    SetFps(state);
}

// Registers the control, creates it and looks up the ids the benchmarks use. On failure main
// removes the folder named by g_registry.
bool Setup() {
    // A registry of the benchmark's own, gone with it.
    char folder[] = "/tmp/lumetra-bench-XXXXXX";
    if (!mkdtemp(folder)) return false;
    g_registry = folder;
    // Set before the module is loaded and registered, so that registration finds this folder.
    setenv("LUMETRA_REGISTRY_DIR", folder, 1);
    // The last argument 0 keeps a platform the caller has already chosen.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    CoInitialize(nullptr);
    // The modules are in bin/ beside the benchmarks' folder.
    const auto bin = std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "bin";
    HMODULE module = ::LoadLibrary((bin / "KvEditTrans.ocx").c_str());
    auto reg =
        module ? reinterpret_cast<HRESULT (*)()>(reinterpret_cast<void*>(::GetProcAddress(module, "DllRegisterServer")))
               : nullptr;
    // Covers a module that did not load, a missing export and a failed registration.
    if (!reg || FAILED(reg())) return false;
    if (FAILED(CoCreateInstance(CLSID_KvEditTrans, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                reinterpret_cast<void**>(&g_control))))
        return false;
    // InitNew gives the control its fresh state, as no saved one is loaded; it has to come before
    // the first property put.
    IPersistStreamInit* persist = nullptr;
    g_control->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&persist));
    persist->InitNew();
    persist->Release();
    g_control->QueryInterface(IID_ITransVideoEffect, reinterpret_cast<void**>(&g_video));
    // GetIDsOfNames takes writable strings, hence the copy. A name that is not found leaves
    // DISPID_UNKNOWN.
    auto id = [](const char16_t* name) {
        std::u16string n(name);
        LPOLESTR names[1] = {n.data()};
        DISPID d = DISPID_UNKNOWN;
        g_control->GetIDsOfNames(IID_NULL, names, 1, 0, &d);
        return d;
    };
    g_select = id(u"Select");
    g_duration = id(u"Duration");
    g_transition = id(u"Transition");
    return true;
}

// Keeps each benchmark's best time per frame over its repetitions for the closing
// table: on a shared machine the best run is the one least disturbed.
class Ratios : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            // With repetitions, means and medians are reported as runs too; only measured ones may
            // enter the minimum.
            if (r.error_occurred || r.run_type != Run::RT_Iteration) continue;
            // The first repetition inserts its time and later ones can only lower it: 900 then 850
            // leaves 850. The key has to equal the name that main builds.
            auto [it, added] = ns.emplace(r.benchmark_name(), r.GetAdjustedRealTime());
            if (!added) it->second = std::min(it->second, r.GetAdjustedRealTime());
        }
    }
    std::map<std::string, double> ns;
};

}  // namespace

int main(int argc, char** argv) {
    if (!Setup()) {
        std::fprintf(stderr, "transctl_bench: the control could not be created\n");
        std::error_code ec;
        // The name is still empty when the folder itself could not be made.
        if (!g_registry.empty()) std::filesystem::remove_all(g_registry, ec);
        return 1;
    }
    for (const Effect& e : kEffects)
        for (const auto& size : kSizes) {
            int index = IndexOf(e.className);
            std::string tail = std::string(e.name) + "/" + std::to_string(size[0]) + "x" + std::to_string(size[1]);
            benchmark::RegisterBenchmark(("library/" + tail).c_str(), Library, index, size[0], size[1]);
            benchmark::RegisterBenchmark(("invoke/" + tail).c_str(), Invoke, index, size[0], size[1]);
            benchmark::RegisterBenchmark(("timed/" + tail).c_str(), Timed, index, size[0], size[1]);
        }
    // Repeated and interleaved unless the command line says otherwise, so that the
    // three paths of an effect meet the same load.
    std::vector<char*> args{argv[0], const_cast<char*>("--benchmark_repetitions=5"),
                            const_cast<char*>("--benchmark_enable_random_interleaving=true")};
    // The caller's flags follow the defaults because a later flag overrides an earlier one.
    args.insert(args.end(), argv + 1, argv + argc);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    Ratios reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%-24s %12s %12s %12s %8s %8s\n", "effect", "library ns", "invoke ns", "timed ns", "invoke", "timed");
    for (const Effect& e : kEffects)
        for (const auto& size : kSizes) {
            std::string tail = std::string(e.name) + "/" + std::to_string(size[0]) + "x" + std::to_string(size[1]);
            // A benchmark left out by a filter has no entry, and the lookup yields 0; without a
            // library time there is nothing to divide by, so the row is skipped.
            double lib = reporter.ns["library/" + tail], inv = reporter.ns["invoke/" + tail],
                   tim = reporter.ns["timed/" + tail];
            if (lib <= 0) continue;
            // A library time of 1000000 ns and an invoke time of 1015000 ns print as 1.015.
            std::printf("%-24s %12.0f %12.0f %12.0f %8.3f %8.3f\n", tail.c_str(), lib, inv, tim, inv / lib, tim / lib);
        }
    std::printf("target: the control at most 1.02 times the library's time per frame\n");
    // Both interfaces are released before COM shuts down, and the registry folder goes last.
    g_video->Release();
    g_control->Release();
    CoUninitialize();
    std::error_code ec;
    std::filesystem::remove_all(g_registry, ec);
    return 0;
}
