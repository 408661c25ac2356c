// Splitting speed of the MPEG-2 splitter beside libavformat's program stream demuxer,
// on the same 1 GB DVD program stream in the same run: ours is File Source ->
// splitter -> a Null Renderer on every pin; the peer an av_read_frame loop. Prints
// MB/s of both and the ratio. LUMETRA_BENCH_MB sets another size.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "dshow/filters.h"
#include "dshow/streams.h"
#include "mpeg2splitter/mpeg2splitter.h"
#include "testing/bench_environment.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

// Set by MakeStream before a benchmark runs, then read by each pass of both.
std::string g_stream;
double g_megabytes = 0;
// Each benchmark stores its entry after its timed loop, under the name it is registered by;
// RatioReporter::Finalize looks the entries up by the same strings.
std::map<std::string, double> g_cpu;  // process CPU seconds per pass (all threads)

// User plus system time of the whole process, so the difference of two calls takes in the graph's
// streaming threads and not just the thread that waits for them.
double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The run's own registry and folders, with the splitter registered.
struct Environment {
    // As a member it is built before the constructor body runs, so the registry and folders stand
    // before any filter is registered, and it is torn down after CoUninitialize.
    testing_support::BenchEnvironment folders{"splitter-bench", {"kvmpeg2splitter.so"}};
    Environment() {
        CoInitialize(nullptr);
        dshow::RegisterSystemFilters();
    }
    ~Environment() { CoUninitialize(); }
};

// The arguments go through the shell, so a caller quotes its paths. Only an exit status of zero
// counts as success.
bool Ffmpeg(const std::string& args) {
    return std::system(("ffmpeg -nostdin -hide_banner -loglevel error -y " + args).c_str()) == 0;
}

// A 20 s DVD encode (MPEG-2 video at 8 Mbit/s, AC-3 and MPEG audio) looped to the size.
bool MakeStream(const std::string& folder, long megabytes) {
    const std::string clip = folder + "/clip.vob";
    g_stream = folder + "/big.vob";
    if (!Ffmpeg("-f lavfi -i testsrc2=size=720x576:rate=25:duration=20 -f lavfi -i "
                "sine=frequency=440:sample_rate=48000:duration=20 -map 0:v -map 1:a -map 1:a -c:v mpeg2video "
                "-b:v 8M -maxrate 9M -bufsize 1835k -g 12 -bf 2 -c:a:0 ac3 -c:a:1 mp2 -ac 2 -f dvd '" +
                clip + "'"))
        return false;
    const auto clipBytes = std::filesystem::file_size(clip);
    // ffmpeg plays the clip once more than the loop count, which makes up for the rounded-down
    // division. With a 20 MB clip and 1024 MB asked for, 1024 / 20 gives 51 loops, so 52 copies or
    // about 1040 MB.
    const long loops = static_cast<long>(megabytes * 1048576 / static_cast<long>(clipBytes));
    if (!Ffmpeg("-stream_loop " + std::to_string(loops) + " -i '" + clip + "' -map 0:v -map 0:a -c copy -f dvd '" +
                g_stream + "'"))
        return false;
    std::filesystem::remove(clip);
    // The speeds are worked out from the size the file really has, since whole copies of the clip
    // seldom add up to the size asked for.
    g_megabytes = static_cast<double>(std::filesystem::file_size(g_stream)) / 1048576.0;
    return true;
}

template <class I>
I* Create(REFCLSID clsid, REFIID iid) {
    // Stays null when the class cannot be created, which is what the callers test. A pointer
    // returned here carries a reference that the caller releases.
    I* p = nullptr;
    CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, reinterpret_cast<void**>(&p));
    return p;
}

// One pass of the graph over the file; false when it cannot be built or does not end.
bool SplitOnce() {
    auto* graph = Create<IGraphBuilder>(CLSID_FilterGraph, IID_IGraphBuilder);
    auto* source = Create<IBaseFilter>(CLSID_AsyncReader, IID_IBaseFilter);
    auto* splitter = Create<IBaseFilter>(CLSID_Mpeg2Splitter, IID_IBaseFilter);
    if (!graph || !source || !splitter) return false;
    graph->AddFilter(source, u"File Source");
    graph->AddFilter(splitter, u"Splitter");
    IFileSourceFilter* load = nullptr;
    source->QueryInterface(IID_IFileSourceFilter, reinterpret_cast<void**>(&load));
    std::u16string name(g_stream.begin(), g_stream.end());
    load->Load(name.c_str(), nullptr);
    load->Release();
    IPin *out = nullptr, *in = nullptr;
    source->FindPin(u"Output", &out);
    splitter->FindPin(u"Input", &in);
    // The input is connected before the output pins are listed, because the splitter learns from
    // the file's packets which streams, and so which pins, there are.
    bool ok = out && in && SUCCEEDED(graph->ConnectDirect(out, in, nullptr));
    if (out) out->Release();
    if (in) in->Release();
    std::vector<IBaseFilter*> renderers;
    IEnumPins* pins = nullptr;
    splitter->EnumPins(&pins);
    // The release sits in the loop's step so that the continue for the input pin passes through it
    // too. A failed connection clears ok, which ends the loop before another pin is fetched.
    for (IPin* pin = nullptr; ok && pins->Next(1, &pin, nullptr) == S_OK; pin->Release()) {
        PIN_DIRECTION d;
        pin->QueryDirection(&d);
        if (d != PINDIR_OUTPUT) continue;
        auto* renderer = Create<IBaseFilter>(CLSID_NullRenderer, IID_IBaseFilter);
        renderers.push_back(renderer);
        graph->AddFilter(renderer, u"Null Renderer");
        IPin* input = nullptr;
        renderer->FindPin(u"Input", &input);
        ok = input && SUCCEEDED(graph->ConnectDirect(pin, input, nullptr));
        if (input) input->Release();
    }
    pins->Release();
    IMediaControl* control = nullptr;
    IMediaEvent* events = nullptr;
    graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events));
    LONG code = 0;
    // Runs only a graph that is connected throughout, and waits at most 600,000 ms, or ten
    // minutes. The event code is checked as well, since the wait also succeeds when the graph ends
    // by an error or a user abort.
    ok = ok && SUCCEEDED(control->Run()) && events->WaitForCompletion(600000, &code) == S_OK && code == EC_COMPLETE;
    // Stopped before the references go, also after a failed or timed-out run, so that the filters
    // are not released while they stream.
    control->Stop();
    events->Release();
    control->Release();
    graph->Release();
    for (IBaseFilter* r : renderers) r->Release();
    splitter->Release();
    source->Release();
    return ok;
}

void BM_Splitter(benchmark::State& state) {
    const double cpu = CpuSeconds();
    for (auto _ : state)
        if (!SplitOnce()) {
            state.SkipWithError("the graph did not play the stream to its end");
            return;
        }
    // The mean over the passes. A failed pass returns before this line, so the name gets no entry
    // and Finalize leaves out the CPU comparison.
    g_cpu["Splitter"] = (CpuSeconds() - cpu) / static_cast<double>(state.iterations());
}

void BM_Libavformat(benchmark::State& state) {
    const double cpu = CpuSeconds();
    for (auto _ : state) {
        // Null makes avformat_open_input allocate the context; when opening fails it leaves
        // nothing to close.
        AVFormatContext* ctx = nullptr;
        if (avformat_open_input(&ctx, g_stream.c_str(), nullptr, nullptr) < 0) {
            state.SkipWithError("libavformat cannot open the stream");
            return;
        }
        AVPacket* packet = av_packet_alloc();
        int64_t bytes = 0;
        while (av_read_frame(ctx, packet) >= 0) {
            bytes += packet->size;
            // Drops the packet's data before the next read fills the same AVPacket; without it
            // every frame's buffer would leak.
            av_packet_unref(packet);
        }
        // Makes the byte sum count as used, so the optimiser cannot drop the work behind it.
        benchmark::DoNotOptimize(bytes);
        av_packet_free(&packet);
        avformat_close_input(&ctx);
    }
    g_cpu["Libavformat"] = (CpuSeconds() - cpu) / static_cast<double>(state.iterations());
}

// Collects the wall time of each and prints the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // Keeps the measured runs and passes over aggregates such as means, as well as runs
        // without iterations. With repetitions the last run of a name wins.
        for (const Run& r : runs)
            if (r.iterations > 0 && r.run_type == Run::RT_Iteration)
                times_[r.run_name.function_name] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const double ours = times_["Splitter"], peer = times_["Libavformat"];
        // A name that was filtered out or failed reads as 0 here and suppresses the line. Times
        // are in milliseconds, the unit both are registered with: 1024 MB in 2000 ms prints 512
        // MB/s. A ratio above 1 means the splitter took less time.
        if (ours > 0 && peer > 0)
            std::printf("\n%.0f MB: splitter %.0f MB/s, libavformat %.0f MB/s; ratio (libavformat time / ours) %.2f\n",
                        g_megabytes, g_megabytes / (ours / 1000), g_megabytes / (peer / 1000), peer / ours);
        const double oursCpu = g_cpu["Splitter"], peerCpu = g_cpu["Libavformat"];
        if (oursCpu > 0 && peerCpu > 0)
            std::printf("CPU seconds per pass (all threads): splitter %.2f, libavformat %.2f; ratio %.2f\n", oursCpu,
                        peerCpu, peerCpu / oursCpu);
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    // Comes first and lives to the end of main, as both the stream file and the filter
    // registration depend on it.
    Environment environment;
    const char* size = std::getenv("LUMETRA_BENCH_MB");
    if (!MakeStream(environment.folders.folder(), size ? std::atol(size) : 1024)) {
        std::fprintf(stderr, "ffmpeg could not make the stream\n");
        return 1;
    }
    // Both read from the page cache: one pass of each before the timed ones.
    SplitOnce();
    // The name must stay equal to the key used in BM_Splitter and Finalize, and the unit must stay
    // milliseconds for the MB/s sum there.
    benchmark::RegisterBenchmark("Splitter", BM_Splitter)->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RegisterBenchmark("Libavformat", BM_Libavformat)->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
