// Media, DVD facts and simulated drives for the tests of the road to a burned disc.
#include "job_test/disc_road.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <regex>
#include <thread>

#include "discburn/burn_hooks.h"
#include "scsi/devices.h"
#include "testing/media_probe.h"

namespace job_test {

namespace {

// Wraps a string in single quotes so that the shell takes it as one literal word. A quote inside
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs a command line of our own making; true when it exits with 0.
bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1 </dev/null").c_str()) == 0; }

// Builds ffmpeg's input arguments: the picture is input 0 and the tone is input 1, the numbers the
// -map options rely on. Each has its own -t because the generated sources have no end of their
// own. A height of 576 gives 25 frames a second, any other 30000/1001.
std::string Source(double seconds, int height) {
    const bool pal = height == 576;
    char text[512];
    std::snprintf(
        text, sizeof text,
        "-t %.3f -f lavfi -i testsrc=size=720x%d:rate=%s -t %.3f -f lavfi -i sine=frequency=440:sample_rate=48000",
        seconds, height, pal ? "25" : "30000/1001", seconds);
    return text;
}

// The noise changes in each frame, so prediction saves little and the stream has real data in it
// even though the test picture hardly moves.
const char* kVideo = "-vf noise=alls=24:allf=t -c:v mpeg2video -b:v 6000k -maxrate 8000k -bufsize 1835k -g 15 -bf 2";
const char* kAudio = "-c:a mp2 -ac 2 -b:a 224k";

// Sleeps two microseconds for each millisecond asked, so a wait of 1000 ms takes about 2 ms but
// still gives way to other threads.
void FastSleep(DWORD ms) { std::this_thread::sleep_for(std::chrono::microseconds(ms * 2)); }

// Shared by a burner job's callback and the test waiting for it. The result starts as failed, so
// it reads as success only after the callback has stored 0.
struct Completion {
    std::atomic<int> calls{0};
    std::atomic<int> failed{1};
};
void __stdcall Done(int failed, void* user) {
    auto* c = static_cast<Completion*>(user);
    c->failed = failed;
    // Counted after the result is stored: a waiter that sees the count rise reads the final
    // result.
    ++c->calls;
}

}  // namespace

NotifyWindow::NotifyWindow() {
    m_hwnd = CreateWindowEx(0, "Static", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
}

NotifyWindow::~NotifyWindow() {
    if (m_hwnd) DestroyWindow(m_hwnd);
}

// Empties the queue of one message without waiting. The message is both ends of the filter, so
// other kinds stay queued for a later call; with nothing posted the result is empty.
std::vector<WPARAM> NotifyWindow::Take(UINT message) {
    std::vector<WPARAM> out;
    MSG msg;
    while (PeekMessage(&msg, m_hwnd, message, message, PM_REMOVE)) out.push_back(msg.wParam);
    return out;
}

bool MakeElementaryStreams(const std::string& video, const std::string& audio, double seconds, int height) {
    // One run writes both files: the options after each -map apply to the output name that follows
    // them.
    return Run("ffmpeg -y -loglevel error " + Source(seconds, height) + " -map 0:v " + kVideo + " -f mpeg2video " +
               Quote(video) + " -map 1:a " + kAudio + " -f mp2 " + Quote(audio));
}

bool MakeProgramStream(const std::string& path, double seconds, int height) {
    return Run("ffmpeg -y -loglevel error " + Source(seconds, height) + " " + kVideo + " " + kAudio +
               " -f dvd -muxrate 10080000 " + Quote(path));
}

bool MakeDvdFolders(const std::string& folder, const std::string& programStream) {
    // The second run, with -T, writes the disc's table of contents from the title sets already in
    // the folder, so it has to come after the first.
    return Run("VIDEO_FORMAT=NTSC dvdauthor -o " + Quote(folder) + " -t " + Quote(programStream)) &&
           Run("VIDEO_FORMAT=NTSC dvdauthor -o " + Quote(folder) + " -T");
}

// Each fact has its own search over lsdvd's text, so one that is not found keeps its default.
DvdFacts ReadDvd(const std::string& path) {
    DvdFacts facts;
    const std::string out = testing_support::CommandOutput("lsdvd -x " + Quote(path) + " 2>/dev/null");
    std::smatch m;
    if (std::regex_search(out, m, std::regex("Disc Title: ([^\\n]*)"))) facts.label = m[1];
    facts.titles = 0;
    const std::regex title("\\nTitle: \\d+, Length: ");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), title); it != std::sregex_iterator(); ++it)
        ++facts.titles;
    // Tells a disc that could not be read (-1) from one that was read but holds no titles (0).
    if (facts.label.empty() && facts.titles == 0) facts.titles = -1;
    // A length of 00:01:02.500 gives 62.5 seconds.
    if (std::regex_search(out, m, std::regex("Title: 01, Length: (\\d+):(\\d+):(\\d+\\.\\d+)")))
        facts.seconds = std::stoi(m[1]) * 3600 + std::stoi(m[2]) * 60 + std::stod(m[3]);
    if (std::regex_search(out, m, std::regex("Format: (NTSC|PAL), .*Width: (\\d+), Height: (\\d+)"))) {
        facts.videoFormat = m[1];
        facts.width = std::stoi(m[2]);
        facts.height = std::stoi(m[3]);
    }
    if (std::regex_search(out, m, std::regex("Audio: 1, .*Format: ([a-z0-9]+),"))) facts.audioFormat = m[1];
    const std::regex audio("\\n\\tAudio: \\d+,");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), audio); it != std::sregex_iterator(); ++it)
        ++facts.audioStreams;
    return facts;
}

std::string Unauthor(const std::string& path, const std::string& scratch) {
    // dvdunauthor writes into the current directory, hence the cd; a relative path would be looked
    // up from the scratch folder.
    if (!Run("mkdir -p " + Quote(scratch) + " && cd " + Quote(scratch) + " && dvdunauthor " + Quote(path))) return "";
    return testing_support::CommandOutput("cat " + Quote(scratch + "/dvdauthor.xml"));
}

void UseSimulatedDrivesOnly() {
    scsi::SetRealDevicesEnabled(FALSE);
    scsi::RemoveSimulatedDrives();
    discburn::SetSleepHook(FastSleep);
}

void RestoreBurnerDefaults() {
    scsi::RemoveSimulatedDrives();
    discburn::SetSleepHook(nullptr);
}

std::shared_ptr<scsi::SimulatedDrive> InstallDrive(const std::string& image, scsi::SimMedium medium) {
    auto drive = std::make_shared<scsi::SimulatedDrive>(image, medium);
    scsi::InstallSimulatedDrive(drive);
    return drive;
}

// Turns the burner's asynchronous job into a blocking call: it starts the job, then polls the
// callback's counter within WaitUntil's default limit.
bool ExtractDisc(CKVVideoDVD& burner, const std::string& path, unsigned long sectors) {
    Completion done;
    std::string name = path;
    if (burner.StartExtract(name.data(), 0, sectors, 0, &Done, &done) != 1) return false;
    return WaitUntil([&] { return done.calls.load() > 0; }) && done.failed == 0;
}

bool WaitUntil(const std::function<bool()>& done, int seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // The condition is tested before the clock, so it is checked at least once even with a limit
    // of 0 seconds.
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace job_test
