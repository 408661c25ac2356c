// The MP3 encoder filter beside the lame program: ten minutes of 48 kHz stereo PCM
// (made by the ffmpeg program) pushed through source -> KVMp3Enc -> Null Renderer,
// and `lame -b 128 -m j -q 5` on the same WAV file, in processor time; prints the
// ratio (ours / lame, below 1 is faster).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dshow/filters.h"
#include "dshow/streams.h"
#include "mp3enc/mp3enc.h"
#include "win32/module.h"

// POSIX leaves this declaration to the program; LameOnce hands it on so that the child gets the
// same environment.
extern char** environ;

namespace {

// At 192000 bytes per second this makes about 115 MB of PCM, held in memory as a whole.
constexpr int kSeconds = 600;
constexpr DWORD kRate = 48000;
constexpr LONG kBlockBytes = kRate / 10 * 4;  // 100 ms

// main fills both before any benchmark runs, and the runs only read them.
std::string g_folder;
std::vector<BYTE> g_pcm;

// Counts only the calling thread's processor time, so waiting and work on other threads are left
// out.
double ThreadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

// The WAV file's sample data: the bytes of its "data" chunk.
std::vector<BYTE> ReadWavData(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<BYTE> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Chunks start at byte 12, after "RIFF", the file size and "WAVE". Each has an 8-byte header,
    // a four-letter name and then the size, and the loop ends when no full header is left.
    for (size_t at = 12; at + 8 <= file.size();) {
        uint32_t size = 0;
        // Copied rather than cast, since the vector holds plain bytes; the file's little-endian
        // size is read in the host's byte order.
        std::memcpy(&size, &file[at + 4], 4);
        if (std::memcmp(&file[at], "data", 4) == 0)
            return std::vector<BYTE>(file.begin() + static_cast<long>(at + 8),
                                     file.begin() + static_cast<long>(std::min<size_t>(file.size(), at + 8 + size)));
        // RIFF pads odd chunks to an even length: a chunk of size 5 takes 8 + 5 + 1 = 14 bytes.
        at += 8 + size + (size & 1);
    }
    // No "data" chunk gives an empty vector, which main treats as a failure.
    return {};
}

// A source that pushes the PCM from the calling thread, as fast as taken.
class PcmPushPin : public CBaseOutputPin {
public:
    // The pin's one format is built here, and both CheckMediaType and GetMediaType work from it. A
    // block is 2 channels of 2 bytes, hence 4.
    PcmPushPin(CBaseFilter* filter, CCritSec* lock, HRESULT* phr)
        : CBaseOutputPin(TEXT("PCM"), filter, lock, phr, u"Out") {
        WAVEFORMATEX w{};
        w.wFormatTag = WAVE_FORMAT_PCM;
        w.nChannels = 2;
        w.nSamplesPerSec = kRate;
        w.wBitsPerSample = 16;
        w.nBlockAlign = 4;
        w.nAvgBytesPerSec = kRate * 4;
        CreateAudioMediaType(&w, &m_type, TRUE);
    }
    HRESULT CheckMediaType(const CMediaType* mt) override { return *mt == m_type ? S_OK : S_FALSE; }
    HRESULT GetMediaType(int position, CMediaType* mt) override {
        // One type is offered, at position 0; later positions end the enumeration and negative
        // ones are errors.
        if (position != 0) return position < 0 ? E_INVALIDARG : VFW_S_NO_MORE_ITEMS;
        *mt = m_type;
        return S_OK;
    }
    // A larger buffer count asked for downstream is kept, but the size is always one block,
    // because PushAll copies up to kBlockBytes into each buffer.
    HRESULT DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* props) override {
        props->cBuffers = std::max<LONG>(props->cBuffers, 4);
        props->cbBuffer = kBlockBytes;
        if (props->cbAlign < 1) props->cbAlign = 1;
        ALLOCATOR_PROPERTIES actual{};
        return alloc->SetProperties(props, &actual);
    }
    // Cuts the PCM into blocks of 19200 bytes, 6000 of them for 600 s, and delivers each from the
    // calling thread. The first failure ends the push without an end of stream.
    HRESULT PushAll(const std::vector<BYTE>& pcm) {
        for (size_t at = 0; at < pcm.size(); at += kBlockBytes) {
            IMediaSample* sample = nullptr;
            HRESULT hr = GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
            if (FAILED(hr)) return hr;
            BYTE* data = nullptr;
            sample->GetPointer(&data);
            // The last block may be shorter, so its true length is also set on the sample.
            const LONG n = static_cast<LONG>(std::min<size_t>(kBlockBytes, pcm.size() - at));
            std::memcpy(data, pcm.data() + at, static_cast<size_t>(n));
            sample->SetActualDataLength(n);
            // Times are in units of 100 ns and derive from the byte offset, so rounding does not
            // build up. Offset 19200 gives 19200 * 10000000 / 192000 = 1000000, or 100 ms.
            REFERENCE_TIME start = static_cast<REFERENCE_TIME>(at) * 10000000 / (kRate * 4);
            REFERENCE_TIME stop = start + static_cast<REFERENCE_TIME>(n) * 10000000 / (kRate * 4);
            sample->SetTime(&start, &stop);
            hr = Deliver(sample);
            // Released before the result is checked, so a failed delivery does not keep the buffer
            // from the allocator.
            sample->Release();
            if (FAILED(hr)) return hr;
        }
        return DeliverEndOfStream();
    }

private:
    CMediaType m_type;
};

class PcmPushSource : public CBaseFilter {
public:
    explicit PcmPushSource(HRESULT* phr)
        : CBaseFilter(TEXT("PCM push source"), nullptr, &m_lock, GUID_NULL, phr),
          m_pin(std::make_unique<PcmPushPin>(this, &m_lock, phr)) {}
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? m_pin.get() : nullptr; }
    PcmPushPin* Pin() { return m_pin.get(); }

private:
    // Declared before the pin, which holds its address, so the lock is built first and destroyed
    // last.
    CCritSec m_lock;
    std::unique_ptr<PcmPushPin> m_pin;
};

// Returns the first pin of the wanted direction with a reference the caller must release, or null
// if there is none; pins passed over are released here.
IPin* PinOf(IBaseFilter* f, PIN_DIRECTION want) {
    IEnumPins* pins = nullptr;
    f->EnumPins(&pins);
    IPin* found = nullptr;
    for (IPin* p = nullptr; !found && pins->Next(1, &p, nullptr) == S_OK;) {
        PIN_DIRECTION d;
        p->QueryDirection(&d);
        if (d == want) found = p;
        else p->Release();
    }
    pins->Release();
    return found;
}

// Takes the class factory straight from the module in the benchmark's own folder, so the encoder
// needs no registration. The module is not unloaded here, because the returned object's code lives
// in it. Null means failure.
IBaseFilter* CreateEncoder() {
    HMODULE module = LoadLibrary((std::string(MP3ENC_BENCH_BIN_DIR) + "/KVMp3Enc.so").c_str());
    using GetClassObject = HRESULT (*)(REFCLSID, REFIID, void**);
    auto get = module ? reinterpret_cast<GetClassObject>(GetProcAddress(module, "DllGetClassObject")) : nullptr;
    IClassFactory* factory = nullptr;
    if (!get || FAILED(get(CLSID_KVMp3Encoder, IID_IClassFactory, reinterpret_cast<void**>(&factory)))) return nullptr;
    IBaseFilter* encoder = nullptr;
    factory->CreateInstance(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&encoder));
    factory->Release();
    return encoder;
}

// One run of the graph over the whole stream; the processor time of the pushing thread,
// on which the encoder runs.
double EncodeOnce() {
    IGraphBuilder* graph = nullptr;
    CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                     reinterpret_cast<void**>(&graph));
    HRESULT hr = S_OK;
    auto* source = new PcmPushSource(&hr);
    // Base class filters start with a count of 0. This reference keeps the source alive until the
    // Release at the end, whether or not a graph held it.
    source->AddRef();
    IBaseFilter* encoder = CreateEncoder();
    IBaseFilter* sink = nullptr;
    CoCreateInstance(CLSID_NullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                     reinterpret_cast<void**>(&sink));
    // Stays -1 unless every step succeeds, and Run takes a negative time as failure.
    double seconds = -1;
    if (graph && encoder && sink) {
        graph->AddFilter(source, u"Source");
        graph->AddFilter(encoder, u"KV Mp3 Encoder");
        graph->AddFilter(sink, u"Null");
        IPin* a = PinOf(source, PINDIR_OUTPUT);
        IPin* b = PinOf(encoder, PINDIR_INPUT);
        IPin* c = PinOf(encoder, PINDIR_OUTPUT);
        IPin* d = PinOf(sink, PINDIR_INPUT);
        // No clock: the renderer takes every frame at once.
        IMediaFilter* timing = nullptr;
        graph->QueryInterface(IID_IMediaFilter, reinterpret_cast<void**>(&timing));
        IMediaControl* control = nullptr;
        graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
        // The steps run in order and stop at the first failure: source to encoder, encoder to
        // sink, clock off, run. The graph must be running before the push, as that commits the
        // allocators that GetDeliveryBuffer draws on.
        if (SUCCEEDED(graph->ConnectDirect(a, b, nullptr)) && SUCCEEDED(graph->ConnectDirect(c, d, nullptr)) &&
            SUCCEEDED(timing->SetSyncSource(nullptr)) && SUCCEEDED(control->Run())) {
            // The clock starts after Run and is read before Stop, so building and tearing down the
            // graph are not counted. The end of stream is.
            const double begin = ThreadSeconds();
            if (SUCCEEDED(source->Pin()->PushAll(g_pcm))) seconds = ThreadSeconds() - begin;
            control->Stop();
        }
        for (IPin* p : {a, b, c, d}) p->Release();
        timing->Release();
        control->Release();
    }
    if (graph) graph->Release();
    if (sink) sink->Release();
    if (encoder) encoder->Release();
    source->Release();
    return seconds;
}

// The lame program's processor time (user and system) on the same WAV file.
double LameOnce() {
    const std::string in = g_folder + "/tone.wav", out = g_folder + "/lame.mp3";
    // `argv` below points into these strings, so the vector must not change and must outlive the
    // spawn call.
    std::vector<std::string> args = {"lame", "--silent", "-b", "128", "-m", "j", "-q", "5", in, out};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    // posix_spawnp finds the end of the arguments by this null.
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "lame", nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    rusage usage{};
    // wait4 reports the usage of this one child, so earlier lame runs do not add to it. A signal
    // or a nonzero exit code counts as failure.
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}

// Shared by both benchmarks: `once` measures its own seconds, and these are reported in place of
// the library's timer.
void Run(benchmark::State& state, double (*once)()) {
    for (auto _ : state) {
        const double seconds = once();
        if (seconds < 0) {
            state.SkipWithError("the run failed");
            return;
        }
        state.SetIterationTime(seconds);
    }
    // Both runs are credited with the PCM size, so their throughput figures can be compared.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(g_pcm.size()));
}

// The library passes the times of all repetitions; the least disturbed one is the smallest.
double MinOf(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }

// Keeps each benchmark's best time, to print the ratio after the console table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Inside this class `Run` names the library's result record, not the function above.
    void ReportRuns(const std::vector<Run>& runs) override {
        // Only the aggregate named "min" is kept, filed under the name given at registration. Its
        // time is in the benchmark's unit, milliseconds.
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "min")
                best[r.run_name.function_name] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> best;
};

}  // namespace

int main(int argc, char** argv) {
    // A registry and files of the benchmark's own, gone at the end.
    char folder[] = "/tmp/mp3enc-bench-XXXXXX";
    // mkdtemp writes the final name over the X's, which is why `folder` is a writable array.
    if (!mkdtemp(folder)) return 2;
    g_folder = folder;
    // Set before COM starts and the filters are registered, so that their entries go into this
    // folder.
    setenv("LUMETRA_REGISTRY_DIR", folder, 1);
    const std::string wav = g_folder + "/tone.wav";
    // The two channels carry different tones and noise. Noise spans -0.05 to 0.05, so the left
    // peaks at 0.3 + 0.2 + 0.05 = 0.55 and the right at 0.5, and neither clips.
    const std::string make =
        "ffmpeg -v error -y -f lavfi -i "
        "\"aevalsrc=0.3*sin(2*PI*440*t)+0.2*sin(2*PI*1234*t)+0.1*(random(0)-0.5)|0.3*sin(2*PI*660*t)+0.15*sin(2*PI*"
        "3210*t)+0.1*(random(1)-0.5):s=48000:d=" +
        std::to_string(kSeconds) + "\" -c:a pcm_s16le '" + wav + "'";
    if (std::system(make.c_str()) != 0 || (g_pcm = ReadWavData(wav)).empty()) {
        std::fprintf(stderr, "mp3enc_bench: cannot make the test WAV with ffmpeg\n");
        std::filesystem::remove_all(g_folder);
        return 1;
    }
    CoInitialize(nullptr);
    // EncodeOnce creates the filter graph and the null renderer by CLSID, so they must be
    // registered by now.
    dshow::RegisterSystemFilters();

    // One iteration is a full encode of the stream, done three times. The statistic's name "min"
    // and the benchmark's name must match what RatioReporter and the lookup below use.
    benchmark::RegisterBenchmark("KVMp3Enc", Run, EncodeOnce)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(3)
        ->ComputeStatistics("min", MinOf);
    benchmark::RegisterBenchmark("lame", Run, LameOnce)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(3)
        ->ComputeStatistics("min", MinOf);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ours = reporter.best.find("KVMp3Enc"), peer = reporter.best.find("lame");
    // Either entry can be absent, for instance when a command line filter leaves a benchmark out
    // or its run failed; no ratio is printed then.
    if (ours != reporter.best.end() && peer != reporter.best.end())
        std::printf(
            "\n%d s of 48 kHz stereo, processor time: KVMp3Enc %.0f ms, lame %.0f ms, ratio %.3f (target <= 1.05)\n",
            kSeconds, ours->second, peer->second, ours->second / peer->second);
    benchmark::Shutdown();
    CoUninitialize();
    std::filesystem::remove_all(g_folder);
    return 0;
}
