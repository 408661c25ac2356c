/*
 * Puts simulated drives behind the burner under test and swaps the library's sleep and
 * post-message hooks for quick, recording ones. The recorded posts and the first drive live in
 * globals because the hook is a plain function without a context pointer. A test adds its drives,
 * calls Start to initialize and select, launches a job and then polls with WaitFor until the job
 * ends. TearDown shuts the burner down before it removes the drives and hooks that a job could
 * still be using.
 */
#include "burner_fixture.h"

#include <chrono>
#include <fstream>
#include <functional>
#include <random>
#include <thread>

#include "discburn/burn_hooks.h"
#include "scsi/devices.h"

namespace discburn_test {
namespace {

std::mutex g_postMutex;
std::vector<Posted> g_posted;
std::shared_ptr<scsi::SimulatedDrive> g_firstDrive;

BOOL RecordPost(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    std::lock_guard<std::mutex> lock(g_postMutex);
    // The log size places the post among the first drive's commands; it is 0 while no drive has
    // been added.
    g_posted.push_back({window, message, wParam, lParam, g_firstDrive ? g_firstDrive->Log().size() : 0});
    return TRUE;
}

// A second of the library is a millisecond here.
void FastSleep(DWORD ms) { std::this_thread::sleep_for(std::chrono::microseconds(ms)); }

}  // namespace

void __stdcall RecordCallback(int failed, void* user) {
    auto* r = static_cast<CallbackRecord*>(user);
    r->failed = failed;
    ++r->calls;
}

void BurnerTest::SetUp() {
    scsi::SetRealDevicesEnabled(FALSE);
    scsi::RemoveSimulatedDrives();
    discburn::SetSleepHook(FastSleep);
    discburn::SetPostMessageHook(RecordPost);
    std::lock_guard<std::mutex> lock(g_postMutex);
    g_posted.clear();
}

void BurnerTest::TearDown() {
    burner.Uninitialize();
    scsi::RemoveSimulatedDrives();
    g_firstDrive.reset();
    discburn::SetSleepHook(nullptr);
    discburn::SetPostMessageHook(nullptr);
}

void BurnerTest::Restart() {
    TearDown();
    SetUp();
    drives.clear();
    record.calls = 0;
}

std::shared_ptr<scsi::SimulatedDrive> BurnerTest::AddDrive(scsi::SimMedium medium, scsi::SimMediumState state,
                                                           scsi::SimDriveModel model) {
    // The image name follows the drive count, so Restart begins again at disc0.img.
    auto drive = std::make_shared<scsi::SimulatedDrive>(tmp.file("disc" + std::to_string(drives.size()) + ".img"),
                                                        medium, state, model);
    scsi::InstallSimulatedDrive(drive);
    drives.push_back(drive);
    if (!g_firstDrive) g_firstDrive = drive;
    return drive;
}

void BurnerTest::Start(unsigned char mode, unsigned char index) {
    ASSERT_EQ(burner.Initialize(), 1);
    burner.SetBurnMode(mode);
    ASSERT_EQ(burner.ChooseDrive(index), 1);
    // Drops the commands of initialization and selection, so tests count only what follows.
    for (auto& d : drives) d->ClearLog();
}

bool BurnerTest::WaitFor(const std::function<bool()>& done, int seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        // The condition is tested before the clock, so one that already holds succeeds at once.
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

std::string BurnerTest::Pattern(size_t bytes, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(bytes, '\0');
    // A given seed yields the same bytes in every run.
    for (auto& c : s) c = static_cast<char>(rng());
    return s;
}

std::string BurnerTest::ReadDisc(scsi::SimulatedDrive& drive, size_t bytes) {
    std::ifstream in(drive.ImagePath(), std::ios::binary);
    std::string s(bytes, '\0');
    in.read(s.data(), static_cast<std::streamsize>(bytes));
    // An image shorter than requested gives a shorter string, not one padded with zeros.
    s.resize(static_cast<size_t>(in.gcount()));
    return s;
}

std::vector<scsi::SimLogEntry> BurnerTest::Only(const std::vector<scsi::SimLogEntry>& log,
                                                std::initializer_list<BYTE> ops) {
    std::vector<scsi::SimLogEntry> out;
    for (const auto& e : log)
        for (BYTE op : ops)
            if (e.opcode() == op) out.push_back(e);
    return out;
}

std::vector<Posted> BurnerTest::PostedMessages() {
    std::lock_guard<std::mutex> lock(g_postMutex);
    return g_posted;
}

}  // namespace discburn_test
