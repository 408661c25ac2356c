// A DVD recording (720x480, 8 Mbit/s, NTSC, the capture page's default best quality)
// from the test-pattern device through the capture engine and the MPEG encoder module,
// beside ffmpeg encoding its own test source to the same target with the encoder
// settings the module uses for that quality. Reported per recorded second: CPU seconds
// (all threads, the pattern source and the shown, painted preview included for the
// engine; the whole ffmpeg process for the peer), the headroom that leaves on two
// cores, and the frames the file is short of the time recorded (dropped).
//
// The recording time is CAPTURE_BENCH_SECONDS (default 10; the target is stated for 60).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <algorithm>

#include "capture/capture_engine.h"
#include "dshow/devices.h"
#include "dshow/filters.h"
#include "testing/bench_environment.h"
#include "testing/media_probe.h"
#include "user/user.h"

namespace {

using testing_support::CountVideoFrames;

const double kNtscRate = 30000.0 / 1001.0;
const int kBitRate = 8000000;
const int kQuality = 0;
// What the encoder module makes of quality 0 for DVD: B-frames, rate-distortion
// macroblock decisions, a search range of 32, closed 18-picture GOPs, MPEG audio
// layer II at 224 kbit/s.
const char* const kSameEncoderSettings =
    " -bf 2 -mbd rd -me_range 32 -g 18 -flags +cgop -sc_threshold 1000000000 -c:a mp2 -b:a 224k";

int RecordSeconds() {
    const char* s = std::getenv("CAPTURE_BENCH_SECONDS");
    const int n = s ? std::atoi(s) : 0;
    return n > 0 ? n : 10;
}

double CpuSeconds(int who) {
    rusage u{};
    getrusage(who, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The process's own registry and runtime folders, and the modules the chains create.
struct Environment {
    testing_support::BenchEnvironment folders{"capture-bench",
                                              {"KVColorSpaceConverter.so", "KVVideoDownSampler.so", "kvmpeg2enc.so"}};
    Environment() {
        setenv("LUMETRA_AUDIO_DEVICE", "none", 0);
        CoInitialize(nullptr);
        dshow::RegisterSystemFilters();
        dshow::RegisterCaptureDevices();
    }
    ~Environment() { CoUninitialize(); }
};

Environment& Env() {
    static Environment env;
    return env;
}

double g_engineCpuPerSecond = 0;
double g_ffmpegCpuPerSecond = 0;
double g_ffmpegOneThreadCpuPerSecond = 0;

// Runs the window's messages for a while, as the capture page does while it records:
// the preview is painted.
double PumpFor(int seconds) {
    const auto begin = std::chrono::steady_clock::now();
    const auto end = begin + std::chrono::seconds(seconds);
    for (auto now = begin; now < end; now = std::chrono::steady_clock::now()) {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::max<long long>(left, 1)), QS_ALLINPUT);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

HWND PreviewWindow() {
    return CreateWindowEx(0, "STATIC", "video", WS_POPUP | WS_VISIBLE, 0, 0, 360, 240, nullptr, nullptr, nullptr,
                          nullptr);
}

// Opens the engine on the test-pattern device at 720x480 and starts its preview; false,
// with the benchmark skipped, when it cannot.
bool OpenWithPreview(CCaptureEngine& engine, HWND window, benchmark::State& state) {
    int width = 720, height = 480;
    if (engine.Open(window, window, CString(dshow::kTestPatternDeviceName), "NULL", AnalogVideo_NTSC_M, FALSE, TRUE) &&
        engine.SetCaptureSize(&width, &height, TRUE) && engine.StartPreview())
        return true;
    state.SkipWithError("the engine does not open on the test-pattern device");
    return false;
}

void Report(benchmark::State& state, double cpu, double seconds, int frames) {
    const double perSecond = cpu / seconds;
    const int expected = static_cast<int>(std::lround(seconds * kNtscRate));
    state.SetIterationTime(seconds);
    state.counters["cpu_s_per_s"] = perSecond;
    state.counters["headroom_2_cores"] = perSecond > 0 ? 2.0 / perSecond : 0;
    state.counters["frames"] = frames;
    state.counters["dropped_frames"] = std::max(0, expected - frames);
}

void BM_EngineNtscDvd(benchmark::State& state) {
    Environment& env = Env();
    const int seconds = RecordSeconds();
    HWND window = PreviewWindow();
    for (auto _ : state) {
        CCaptureEngine engine;
        if (!OpenWithPreview(engine, window, state)) break;
        const std::string path = env.folders.folder() + "/bench.mpg";
        const double cpu0 = CpuSeconds(RUSAGE_SELF);
        if (!engine.StartDvdMpeg(2, FALSE, kQuality, kBitRate, 0, path.c_str(), FALSE, FALSE)) {
            state.SkipWithError("the DVD recording does not start");
            break;
        }
        const double ran = PumpFor(seconds);
        engine.StopMpeg();
        const double cpu = CpuSeconds(RUSAGE_SELF) - cpu0;
        engine.Close();
        const int frames = CountVideoFrames(env.folders.folder() + "/bench_0.mpg");
        Report(state, cpu, ran, frames);
        g_engineCpuPerSecond = cpu / ran;
    }
    DestroyWindow(window);
}

// The same device and preview without the recording: what the source and the preview
// branch take of the engine's figure.
void BM_EnginePreviewOnly(benchmark::State& state) {
    Env();
    const int seconds = RecordSeconds();
    HWND window = PreviewWindow();
    for (auto _ : state) {
        CCaptureEngine engine;
        if (!OpenWithPreview(engine, window, state)) break;
        const double cpu0 = CpuSeconds(RUSAGE_SELF);
        const double ran = PumpFor(seconds);
        const double cpu = CpuSeconds(RUSAGE_SELF) - cpu0;
        engine.Close();
        state.SetIterationTime(ran);
        state.counters["cpu_s_per_s"] = cpu / ran;
    }
    DestroyWindow(window);
}

// ffmpeg as it runs by default (its encoder on as many threads as it likes), or with
// one encoder thread, as the module's encoder runs.
void BM_FfmpegNtscDvd(benchmark::State& state, const char* threads) {
    Environment& env = Env();
    const int seconds = RecordSeconds();
    for (auto _ : state) {
        const std::string path = env.folders.folder() + "/ffmpeg.mpg";
        const std::string command =
            "ffmpeg -v error -y -f lavfi -i testsrc2=size=720x480:rate=30000/1001 -f lavfi -i "
            "sine=frequency=1000:sample_rate=48000 -t " +
            std::to_string(seconds) + " -target ntsc-dvd -b:v " + std::to_string(kBitRate) + kSameEncoderSettings +
            threads + " '" + path + "'";
        const double cpu0 = CpuSeconds(RUSAGE_CHILDREN);
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("ffmpeg failed");
            break;
        }
        const double cpu = CpuSeconds(RUSAGE_CHILDREN) - cpu0;
        Report(state, cpu, seconds, CountVideoFrames(path));
        if (!*threads) g_ffmpegCpuPerSecond = cpu / seconds;
        else g_ffmpegOneThreadCpuPerSecond = cpu / seconds;
    }
}

BENCHMARK(BM_EngineNtscDvd)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_EnginePreviewOnly)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_FfmpegNtscDvd, default_threads, "")->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_FfmpegNtscDvd, one_thread, " -threads 1")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (g_engineCpuPerSecond > 0 && g_ffmpegCpuPerSecond > 0)
        std::printf("engine CPU per recorded second / ffmpeg's: %.2f\n", g_engineCpuPerSecond / g_ffmpegCpuPerSecond);
    if (g_engineCpuPerSecond > 0 && g_ffmpegOneThreadCpuPerSecond > 0)
        std::printf("engine CPU per recorded second / ffmpeg's with one encoder thread: %.2f\n",
                    g_engineCpuPerSecond / g_ffmpegOneThreadCpuPerSecond);
    benchmark::Shutdown();
    return 0;
}
