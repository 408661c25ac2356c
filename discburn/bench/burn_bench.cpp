// The streaming burn path: a growing image in numbered pieces -> source cache
// -> burn thread -> transport -> simulated drive (writing its image file at
// memory speed). Reported beside the rate of a 16x DVD writer (22.16 MB/s):
// x16 is the sustained rate over that, core_at_16x the share of one core the
// path would take at 16x (CPU per MB times 22.16 MB/s; the producer excluded).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "discburn/burn_hooks.h"
#include "discburn/kvVideoDVD.h"
#include "scsi/devices.h"
#include "scsi/sim_drive.h"

namespace {

constexpr double kDvd16xMBps = 22.16;

double ProcessCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// The library's one-second polls (the end-of-source idle polls) shortened;
// its short waits stay real.
void BenchSleep(DWORD ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms >= 1000 ? ms / 100 : ms)); }

std::atomic<int> g_done{0};
void __stdcall Done(int, void*) { g_done = 1; }

void BM_StreamingBurn(benchmark::State& state) {
    const size_t imageBytes = static_cast<size_t>(state.range(0)) << 20;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("burn-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    scsi::SetRealDevicesEnabled(FALSE);
    discburn::SetSleepHook(BenchSleep);
    std::vector<char> chunk(1 << 20);
    for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>(i * 131 + 7);

    double seconds = 0, cpu = 0, bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        scsi::RemoveSimulatedDrives();
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        scsi::InstallSimulatedDrive(std::make_shared<scsi::SimulatedDrive>(
            (folder / "disc.img").string(), scsi::SimMedium::DvdPlusRw, scsi::SimMediumState::Complete));
        CKVVideoDVD burner;
        burner.Initialize();
        burner.ChooseDrive(0);
        const std::string path = (folder / "image.udf").string();
        std::ofstream(path, std::ios::binary).write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        g_done = 0;
        state.ResumeTiming();

        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = ProcessCpuSeconds();
        std::atomic<double> producerCpu{0};
        std::thread producer([&] {
            const double t0 = ThreadCpuSeconds();
            size_t written = chunk.size();
            int piece = 0;
            std::ofstream out(path, std::ios::binary | std::ios::app);
            while (written < imageBytes) {
                if (written % (imageBytes / 4) == 0) {  // a new piece every quarter
                    out.close();
                    out.open(path + std::to_string(++piece), std::ios::binary);
                }
                out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
                out.flush();
                written += chunk.size();
            }
            out.close();
            burner.EndCreateSource();
            producerCpu = ThreadCpuSeconds() - t0;
        });
        std::string mutablePath = path;
        burner.StartBurnUDF(mutablePath.data(), Done, nullptr, 1, 1, nullptr);
        while (!g_done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        producer.join();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpu += ProcessCpuSeconds() - cpuStart - producerCpu;
        bytes += static_cast<double>(burner.GetBlocksWritten()) * 2048;

        state.PauseTiming();
        burner.Uninitialize();
        state.ResumeTiming();
    }
    const double mb = bytes / 1e6;
    state.counters["MBps"] = mb / seconds;
    state.counters["x16"] = mb / seconds / kDvd16xMBps;
    state.counters["cpu_ms_per_MB"] = cpu * 1000 / mb;
    state.counters["core_at_16x"] = cpu / mb * kDvd16xMBps;
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    scsi::RemoveSimulatedDrives();
    discburn::SetSleepHook(nullptr);
    std::filesystem::remove_all(folder);
}

BENCHMARK(BM_StreamingBurn)->Arg(128)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
