// Wall time of one still thumbnail (Open + GrabStill at 80 × 60) of 720 × 576 AVI, WMV
// and MPEG clips beside the ffmpeg program making the same picture
// (-frames:v 1 -s 80x60), in the same run. Prints the ratios at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "grabber/still_grabber.h"
#include "user/wingdi.h"

namespace {

// Measures how long a still picture takes in this process against a separate ffmpeg process for
// the same clip. The main function prepares a scratch folder, registers the filter modules, makes
// the clips and registers two benchmarks for each entry of g_clips. The reporter keeps the times
// by benchmark name and divides them in Finalize. The folder has to outlive the runs, since both
// benchmarks read their clips from it.
std::string g_dir;
std::string g_bin;
std::map<std::string, std::string> g_clips;  // name -> path

bool Run(const std::string& command) { return std::system(command.c_str()) == 0; }

bool Make(const std::string& name, const std::string& codecs) {
    const std::string path = g_dir + "/" + name;
    // The codec options stand after both inputs and before the output path, so ffmpeg applies them
    // to the output. Ten seconds at 25 frames per second give 250 pictures.
    if (!Run("ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=720x576:rate=25 -f lavfi "
             "-i sine -t 10 " +
             codecs + " '" + path + "'"))
        return false;
    // A clip enters the map only once ffmpeg has written it, and the map decides which benchmarks
    // are registered.
    g_clips[name] = path;
    return true;
}

void BM_StillGrabber(benchmark::State& state, const std::string& name) {
    const std::string path = g_clips[name];
    for (auto _ : state) {
        // A new grabber in every iteration keeps the cost of building the graph in the measured
        // time, as the other benchmark pays for a process start each time.
        CStillGrabber grabber;
        HBITMAP bitmap = nullptr;
        if (!grabber.Open(path.c_str()) || !grabber.GrabStill(&bitmap, 80, 60) || !bitmap) {
            state.SkipWithError("no thumbnail");
            // SkipWithError only marks the run as failed; the loop has to be left by hand.
            break;
        }
        DeleteObject(bitmap);
    }
}

void BM_FfmpegProgram(benchmark::State& state, const std::string& name) {
    const std::string path = g_clips[name];
    const std::string out = g_dir + "/thumb.bmp";
    for (auto _ : state) {
        if (!Run("ffmpeg -nostdin -hide_banner -loglevel error -y -i '" + path + "' -frames:v 1 -s 80x60 '" + out +
                 "'")) {
            state.SkipWithError("ffmpeg failed");
            break;
        }
    }
}

double Fastest(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }

// Collects each run's time per iteration and prints ours against the program's.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            // Failed runs and the aggregate rows that repetitions add (mean, median and the like)
            // stay out of the table.
            if (r.iterations > 0 && !r.error_occurred && r.run_type == Run::RT_Iteration) {
                std::string name = r.benchmark_name();
                const size_t suffix = name.find("/real_time");
                // UseRealTime adds this suffix to the reported name. Without it the key is
                // "StillGrabber/clip.avi", the form Finalize looks up.
                if (suffix != std::string::npos) name.erase(suffix);
                m_times[name] = r.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nOur time / the ffmpeg program's (target: at most 1.5):\n");
        for (const auto& [name, path] : g_clips) {
            const auto ours = m_times.find("StillGrabber/" + name), peer = m_times.find("FfmpegProgram/" + name);
            // A clip needs both times for a ratio, so one left out by a benchmark filter or by an
            // error prints no line. With 30 ms against 24 ms the line shows 1.25.
            if (ours == m_times.end() || peer == m_times.end() || peer->second <= 0) continue;
            std::printf("  %-12s %.2f\n", name.c_str(), ours->second / peer->second);
        }
    }

private:
    std::map<std::string, double> m_times;
};

}  // namespace

int main(int argc, char** argv) {
    // mkdtemp replaces the X characters in place, so this must be a writable array.
    char pattern[] = "/tmp/grabber_bench_XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (!dir) return 1;
    g_dir = dir;
    // The filters come from the installation folder, registered in a registry of the run's own.
    setenv("LUMETRA_REGISTRY_DIR", dir, 1);
    // The last argument 0 keeps a value already set in the environment, while the registry folder
    // above is always replaced.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("LUMETRA_AUDIO_DEVICE", "none", 0);
    char self[4096] = {};
    // readlink adds no terminating null, so the string is built from the returned length.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string bin = n > 0 ? std::string(self, size_t(n)) : std::string();
    // The first cut drops the program's name and the second its folder: /opt/x/bench/prog becomes
    // /opt/x/bench, then /opt/x/bin.
    bin = bin.substr(0, bin.find_last_of('/'));
    g_bin = bin.substr(0, bin.find_last_of('/')) + "/bin";
    for (const char* module : {"KVStillCap.so", "KVColorSpaceConverter.so"}) {
        // regsvr32 is a child process and inherits the registry folder set above, so this has to
        // come after the setenv calls.
        if (!Run("'" + g_bin + "/regsvr32' /s '" + g_bin + "/" + module + "'")) {
            std::fprintf(stderr, "could not register %s\n", module);
            return 1;
        }
    }
    const bool made = Make("clip.avi", "-c:v mpeg4 -q:v 3 -c:a pcm_s16le") &&
                      Make("clip.wmv", "-c:v wmv2 -b:v 4M -c:a wmav2") &&
                      Make("clip.mpg", "-c:v mpeg2video -b:v 6M -c:a mp2 -f dvd");
    if (!made) {
        std::fprintf(stderr, "ffmpeg could not make the clips\n");
        return 1;
    }
    CoInitialize(nullptr);
    for (const auto& [name, path] : g_clips) {
        benchmark::RegisterBenchmark(("StillGrabber/" + name).c_str(), BM_StillGrabber, name)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("FfmpegProgram/" + name).c_str(), BM_FfmpegProgram, name)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    CoUninitialize();
    Run("rm -rf '" + g_dir + "'");
    return 0;
}
