// The streaming burn path: a growing image in numbered pieces -> source cache
// -> burn thread -> transport -> simulated drive (writing its image file at
// memory speed). The burn's data rate runs to the last block written; after it
// the reader waits out the idle polls that end a streaming source (reported as
// end_polls_ms, shortened by a faster clock once the producer has ended; until
// then the path runs on the real clock). Each round also copies the same bytes through the same disk
// as plain file I/O (the pieces written while a reader follows them into an
// image file), so the burn is reported as a share of what the disk allows.
// Reported beside the rate of a 16x DVD writer (22.16 MB/s): x16 is the
// sustained rate over that; core_at_16x the share of one core the path would
// take at 16x (CPU per MB times 22.16 MB/s; the producer excluded), and
// ours_core_at_16x the same less the image-file writes the simulated drive
// does (measured as the plain copy's writes of the same bytes).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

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

// The producer: the image grows in 1 MiB writes, a new numbered piece every
// quarter; returns its thread's CPU seconds.
double WritePieces(const std::string& path, const std::vector<char>& chunk, size_t imageBytes) {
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
    return ThreadCpuSeconds() - t0;
}

struct PlainCopy {
    double seconds = 0, bytes = 0, imageWriteCpu = 0;
};

// The same bytes through the same disk as plain file I/O: the producer writes
// the pieces while this thread reads them in 64 KiB blocks as they grow and
// writes them to an image file.
PlainCopy CopyThroughDisk(const std::filesystem::path& folder, const std::vector<char>& chunk, size_t imageBytes) {
    const std::string path = (folder / "copy.udf").string();
    std::ofstream(path, std::ios::binary).write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    PlainCopy r;
    const auto start = std::chrono::steady_clock::now();
    std::atomic<bool> produced{false};
    std::thread producer([&] {
        WritePieces(path, chunk, imageBytes);
        produced = true;
    });
    const int image = open((folder / "copy.img").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char> block(65536);
    int piece = 0;
    int in = open(path.c_str(), O_RDONLY);
    while (in >= 0) {
        const ssize_t n = read(in, block.data(), block.size());
        if (n > 0) {
            const double t0 = ThreadCpuSeconds();
            if (write(image, block.data(), static_cast<size_t>(n)) != n) break;
            r.imageWriteCpu += ThreadCpuSeconds() - t0;
            r.bytes += static_cast<double>(n);
            continue;
        }
        const bool done = produced;
        const std::string next = path + std::to_string(piece + 1);
        if (access(next.c_str(), F_OK) == 0) {
            close(in);
            in = open(next.c_str(), O_RDONLY);
            ++piece;
        } else if (done) {
            break;
        } else {
            std::this_thread::yield();
        }
    }
    if (in >= 0) close(in);
    close(image);
    producer.join();
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return r;
}

std::atomic<int> g_done{0};
void __stdcall Done(int, void*) { g_done = 1; }

void BM_StreamingBurn(benchmark::State& state) {
    const size_t imageBytes = static_cast<size_t>(state.range(0)) << 20;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("burn-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    scsi::SetRealDevicesEnabled(FALSE);
    std::vector<char> chunk(1 << 20);
    for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>(i * 131 + 7);

    double seconds = 0, cpu = 0, bytes = 0, copySeconds = 0, copyBytes = 0, imageWriteCpu = 0, dataSeconds = 0;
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
        discburn::SetSleepHook(nullptr);
        state.ResumeTiming();

        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = ProcessCpuSeconds();
        std::atomic<double> producerCpu{0};
        std::thread producer([&] {
            producerCpu = WritePieces(path, chunk, imageBytes);
            discburn::SetSleepHook(BenchSleep);
            burner.EndCreateSource();
        });
        std::string mutablePath = path;
        burner.StartBurnUDF(mutablePath.data(), Done, nullptr, 1, 1, nullptr);
        // The moment the last block reached the drive: after it the reader only
        // waits out its idle polls, which the streaming design requires.
        auto lastWrite = start;
        for (ULONG seen = 0; !g_done;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const ULONG now = burner.GetBlocksWritten();
            if (now != seen) {
                seen = now;
                lastWrite = std::chrono::steady_clock::now();
            }
        }
        producer.join();
        const auto end = std::chrono::steady_clock::now();
        seconds += std::chrono::duration<double>(end - start).count();
        dataSeconds += std::chrono::duration<double>(lastWrite - start).count();
        cpu += ProcessCpuSeconds() - cpuStart - producerCpu;
        bytes += static_cast<double>(burner.GetBlocksWritten()) * 2048;

        state.PauseTiming();
        burner.Uninitialize();
        // The plain copy in the same round, so that both see the same load.
        const PlainCopy copy = CopyThroughDisk(folder, chunk, imageBytes);
        copySeconds += copy.seconds;
        copyBytes += copy.bytes;
        imageWriteCpu += copy.imageWriteCpu;
        state.ResumeTiming();
    }
    const double mb = bytes / 1e6;
    state.counters["MBps"] = mb / seconds;
    state.counters["x16"] = mb / seconds / kDvd16xMBps;
    state.counters["cpu_ms_per_MB"] = cpu * 1000 / mb;
    state.counters["core_at_16x"] = cpu / mb * kDvd16xMBps;
    state.counters["ours_core_at_16x"] = (cpu - imageWriteCpu) / mb * kDvd16xMBps;
    state.counters["copy_MBps"] = copyBytes / 1e6 / copySeconds;
    state.counters["data_MBps"] = mb / dataSeconds;
    state.counters["share_of_copy"] = (mb / dataSeconds) / (copyBytes / 1e6 / copySeconds);
    state.counters["end_polls_ms"] = (seconds - dataSeconds) * 1000 / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    scsi::RemoveSimulatedDrives();
    discburn::SetSleepHook(nullptr);
    std::filesystem::remove_all(folder);
}

BENCHMARK(BM_StreamingBurn)->Arg(128)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
