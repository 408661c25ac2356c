// The road from a recording's streams to the last sector on the disc: the wizard's way
// (multiplexer, authoring, disc image and burn overlapping, each file deleted once the
// next step has it) beside the tools one after another on the same streams (ffmpeg -c
// copy -f dvd, dvdauthor, genisoimage, then a burn of the finished image). Reported:
// wall time, peak disk use of the work folder, and both against the image's size.
//
// The streams are ten minutes of 720 by 480 MPEG-2 at 4.8 Mbit/s with MPEG audio at
// 224 kbit/s, made once by ffmpeg. The simulated drive writes at the disk's speed.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "author/kvdvdauthor.h"
#include "discburn/burn_hooks.h"
#include "discburn/kvVideoDVD.h"
#include "mux/kvmpgmux.h"
#include "scsi/devices.h"
#include "scsi/sim_drive.h"
#include "udf/kvUDF.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSeconds = 600;
const char* const kLabel = "20241217_1200";

std::string Quote(const std::string& s) { return "'" + s + "'"; }

bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1 </dev/null").c_str()) == 0; }

// The burner's one-second polls shortened; its short waits stay real.
void BenchSleep(DWORD ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms >= 1000 ? ms / 100 : ms)); }

uintmax_t FolderBytes(const fs::path& folder) {
    uintmax_t total = 0;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        std::error_code sizeError;
        if (it->is_regular_file(sizeError)) total += it->file_size(sizeError);
    }
    return total;
}

// Samples the folder's size every 20 ms while it lives.
class PeakWatch {
public:
    explicit PeakWatch(fs::path folder) : m_folder(std::move(folder)), m_thread([this] { Watch(); }) {}
    ~PeakWatch() { Stop(); }
    uintmax_t Stop() {
        m_running = false;
        if (m_thread.joinable()) m_thread.join();
        return m_peak;
    }

private:
    void Watch() {
        while (m_running) {
            m_peak = std::max<uintmax_t>(m_peak, FolderBytes(m_folder));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    fs::path m_folder;
    std::atomic<bool> m_running{true};
    std::atomic<uintmax_t> m_peak{0};
    std::thread m_thread;
};

// The streams, made once and copied into each run's work folder.
const fs::path& Streams() {
    static const fs::path folder = [] {
        fs::path f = fs::temp_directory_path() / ("road-bench-streams-" + std::to_string(getpid()));
        fs::create_directories(f);
        const std::string source = "-t " + std::to_string(kSeconds) +
                                   " -f lavfi -i testsrc=size=720x480:rate=30000/1001 -t " + std::to_string(kSeconds) +
                                   " -f lavfi -i sine=frequency=440:sample_rate=48000";
        Run("ffmpeg -y -loglevel error " + source +
            " -map 0:v -vf noise=alls=12:allf=t -c:v mpeg2video -b:v 4800k -maxrate 8000k -bufsize 1835k -g 15 -bf 2 "
            "-f mpeg2video " +
            Quote((f / "rec.mpv").string()) + " -map 1:a -c:a mp2 -ac 2 -b:a 224k -f mp2 " +
            Quote((f / "rec.mpa").string()));
        return f;
    }();
    return folder;
}

struct Drive {
    CKVVideoDVD burner;
    explicit Drive(const fs::path& image) {
        scsi::SetRealDevicesEnabled(FALSE);
        scsi::RemoveSimulatedDrives();
        discburn::SetSleepHook(BenchSleep);
        scsi::InstallSimulatedDrive(std::make_shared<scsi::SimulatedDrive>(image.string(), scsi::SimMedium::DvdPlusR));
        burner.Initialize();
        burner.SetBurnMode(0);
        burner.ChooseDrive(0);
    }
    ~Drive() {
        burner.Uninitialize();
        scsi::RemoveSimulatedDrives();
    }
    bool WaitEnd() {
        while (burner.TestBurnEnd() != 1) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return burner.TestBurnSuccess() == 1;
    }
};

struct WorkFolder {
    fs::path work;
    fs::path disc;
    explicit WorkFolder(const char* name) {
        const fs::path root = fs::temp_directory_path() / ("road-bench-" + std::to_string(getpid()));
        work = root / name / "";
        disc = root / (std::string(name) + ".disc");
        fs::remove_all(root / name);
        fs::remove(disc);
        fs::create_directories(work);
        fs::copy_file(Streams() / "rec.mpv", work / "rec.mpv");
        fs::copy_file(Streams() / "rec.mpa", work / "rec.mpa");
    }
    ~WorkFolder() {
        fs::remove_all(work);
        fs::remove(disc);
    }
    std::string W(const char* name) const { return (work / name).string(); }
};

std::string AuthoringDocument(const std::string& folder) {
    return "<kvdvdauthor output=\"" + folder + "\" jumppad=\"on\"><vmg><fppgc>jump title 1;</fppgc></vmg><vts><title>" +
           "<pgc><vob path=\"" + folder + "1.mpg\" chapters=\"00:00:00.0,00:10:00.0\"/></pgc></title></vts>" +
           "</kvdvdauthor>\n";
}

void Report(benchmark::State& state, double seconds, uintmax_t peak, uintmax_t image) {
    state.counters["seconds"] = seconds;
    state.counters["peak_MB"] = static_cast<double>(peak) / 1048576.0;
    state.counters["image_MB"] = static_cast<double>(image) / 1048576.0;
    state.counters["peak_per_image"] = image ? static_cast<double>(peak) / static_cast<double>(image) : 0;
}

// The wizard's road: the libraries overlap, as the record page runs them.
void BM_WizardRoad(benchmark::State& state) {
    for (auto _ : state) {
        WorkFolder run("wizard");
        Drive drive(run.disc);
        {
            FILE* f = std::fopen(run.W("authorinfo.xml").c_str(), "w");
            std::fputs(AuthoringDocument(run.work.string()).c_str(), f);
            std::fclose(f);
        }
        const std::string image = run.W(kLabel) + ".udi";
        PeakWatch peak(run.work);
        const auto start = std::chrono::steady_clock::now();
        kvmpgmux_EndCreateSource();  // the recording has ended
        std::thread mux([&] {
            kvmpgmux(run.W("1.mpg").c_str(), run.W("rec.mpv").c_str(), run.W("rec.mpa").c_str(), 5, 100, 0, nullptr, 1);
            fs::remove(run.W("rec.mpv"));
            fs::remove(run.W("rec.mpa"));
            kvdvdauthor_EndCreateSource();
        });
        std::thread author([&] {
            kvdvdauthor(run.W("authorinfo.xml").c_str(), nullptr, 1, 1);
            fs::remove(run.W("1.mpg"));
        });
        author.join();
        mux.join();
        std::thread udf([&] {
            const std::string sources = run.W("AUDIO_TS") + "?" + run.W("VIDEO_TS");
            kvUDF(sources.c_str(), image.c_str(), kLabel, nullptr, 100);
            fs::remove_all(run.W("VIDEO_TS"));
            fs::remove_all(run.W("AUDIO_TS"));
        });
        while (!fs::exists(image)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::string path = image;
        drive.burner.StartBurnUDF(path.data(), nullptr, nullptr, 1, 1, nullptr);
        udf.join();
        drive.burner.EndCreateSource();
        const bool ok = drive.WaitEnd();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const uintmax_t imageBytes = static_cast<uintmax_t>(drive.burner.GetBlocksWritten()) * 2048;
        Report(state, seconds, peak.Stop(), imageBytes);
        if (!ok) state.SkipWithError("the burn failed");
    }
}

// The tools one after another on the same streams, then a burn of the finished image.
void BM_ToolsOneAfterAnother(benchmark::State& state) {
    for (auto _ : state) {
        WorkFolder run("tools");
        Drive drive(run.disc);
        const std::string image = run.W(kLabel) + ".iso";
        PeakWatch peak(run.work);
        const auto start = std::chrono::steady_clock::now();
        bool ok = Run("ffmpeg -y -loglevel error -i " + Quote(run.W("rec.mpv")) + " -i " + Quote(run.W("rec.mpa")) +
                      " -c copy -f dvd -muxrate 10080000 " + Quote(run.W("1.mpg"))) &&
                  Run("VIDEO_FORMAT=NTSC dvdauthor -o " + Quote(run.W("dvd")) + " -t " + Quote(run.W("1.mpg"))) &&
                  Run("VIDEO_FORMAT=NTSC dvdauthor -o " + Quote(run.W("dvd")) + " -T") &&
                  Run("genisoimage -dvd-video -udf -quiet -V " + std::string(kLabel) + " -o " + Quote(image) + " " +
                      Quote(run.W("dvd")));
        std::string path = image;
        ok = ok && drive.burner.StartBurnUDF(path.data(), nullptr, nullptr, 0, 0, nullptr) == 1 && drive.WaitEnd();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        Report(state, seconds, peak.Stop(), fs::exists(image) ? fs::file_size(image) : 0);
        if (!ok) state.SkipWithError("a tool failed");
    }
}

BENCHMARK(BM_WizardRoad)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_ToolsOneAfterAnother)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
