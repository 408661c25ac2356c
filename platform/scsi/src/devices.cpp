// The drive list: real optical drives from sysfs, then the simulated ones.
#include "scsi/devices.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "scsi/sgio.h"
#include "scsi/sim_drive.h"
#include "win32/registry.h"

namespace scsi {
namespace {

// Builds the list of drives to choose from and opens a transport on the chosen one. Real drives
// are found afresh by scanning sysfs, while simulated ones live in a process-wide list guarded by
// the mutex. Listing also consults the registry, which may name a further simulated drive to
// install. A DeviceInfo leads OpenDevice either to a node path or to an index into the simulated
// list, so an index taken before RemoveSimulatedDrives no longer names the same drive.
std::mutex g_mutex;
std::vector<std::shared_ptr<SimulatedDrive>> g_simulated;
std::atomic<bool> g_realEnabled{true};

// A transport on a simulated drive that the process-wide list keeps alive.
class SimulatedHandle : public Transport {
public:
    explicit SimulatedHandle(std::shared_ptr<SimulatedDrive> drive) : drive_(std::move(drive)) {}
    BOOL Execute(const Request& request, Reply& reply) override { return drive_->Execute(request, reply); }

private:
    // Shared ownership lets an open handle go on working after RemoveSimulatedDrives has emptied
    // the list.
    std::shared_ptr<SimulatedDrive> drive_;
};

// Skips the two letters of "sr"; the caller has already checked that only digits follow.
int NodeNumber(const std::string& name) { return std::atoi(name.c_str() + 2); }

bool ReadString(HKEY key, const char* name, std::string& value) {
    char buffer[4096];
    // One byte is held back from the query so that the terminator written below fits even when the
    // value fills the buffer.
    DWORD type = 0, size = sizeof(buffer) - 1;
    if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return false;
    buffer[size < sizeof(buffer) ? size : sizeof(buffer) - 1] = 0;
    value = buffer;
    return true;
}

bool ReadSimulatedDriveSettings(std::string& image, std::string& medium, std::string& state) {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\kavrion\\KV Lumetra\\SimulatedDrive", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return false;
    // Only the image is required. A missing medium or state leaves its string empty, and the
    // caller then picks a default.
    const bool ok = ReadString(key, "Image", image);
    ReadString(key, "Medium", medium);
    ReadString(key, "State", state);
    RegCloseKey(key);
    return ok;
}

}  // namespace

std::vector<DeviceInfo> ListOpticalDrives(const std::string& sysBlock, const std::string& devDir) {
    namespace fs = std::filesystem;
    std::vector<DeviceInfo> out;
    std::error_code ec;
    std::vector<std::string> names;
    // With the error_code overload an unreadable or absent directory gives an empty loop, hence an
    // empty list rather than an exception.
    for (const auto& entry : fs::directory_iterator(sysBlock, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > 2 && name.compare(0, 2, "sr") == 0 &&
            std::all_of(name.begin() + 2, name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            names.push_back(name);
    }
    // Numeric order puts sr2 before sr10, which a plain string sort would reverse.
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return NodeNumber(a) < NodeNumber(b); });
    for (const auto& name : names) {
        DeviceInfo info;
        info.path = devDir + "/" + name;
        // device -> .../H:C:T:L is the kernel's SCSI address of the drive.
        const fs::path link = fs::path(sysBlock) / name / "device";
        fs::path target = fs::read_symlink(link, ec);
        // A drive whose link can't be read or parsed is still listed, just without an address.
        if (!ec) {
            int h, c, t, l;
            if (std::sscanf(target.filename().string().c_str(), "%d:%d:%d:%d", &h, &c, &t, &l) == 4) {
                info.hasAddress = true;
                info.host = h;
                info.channel = c;
                info.target = t;
                info.lun = l;
            }
        }
        out.push_back(info);
    }
    return out;
}

std::vector<DeviceInfo> ListDevices() {
    std::vector<DeviceInfo> out;
    if (g_realEnabled) out = ListOpticalDrives();
    // Must run before the lock below: it takes g_mutex itself, and a std::mutex can't be locked
    // twice by one thread.
    InstallRegisteredSimulatedDrive();
    std::lock_guard<std::mutex> lock(g_mutex);
    for (size_t i = 0; i < g_simulated.size(); ++i) {
        DeviceInfo info;
        info.path = "sim" + std::to_string(i);
        info.simulated = true;
        info.simulatedIndex = static_cast<int>(i);
        out.push_back(info);
    }
    return out;
}

std::unique_ptr<Transport> OpenDevice(const DeviceInfo& device, DWORD* win32Error) {
    if (device.simulated) {
        auto drive = GetSimulatedDrive(device.simulatedIndex);
        if (!drive) {
            if (win32Error) *win32Error = 2;  // ERROR_FILE_NOT_FOUND
            return nullptr;
        }
        return std::make_unique<SimulatedHandle>(std::move(drive));
    }
    const int fd = OpenOpticalDevice(device.path, win32Error);
    if (fd < 0) return nullptr;
    return std::make_unique<SgIoTransport>(fd);
}

// Does nothing when the settings are absent, the image is empty or the medium name is unknown. It
// is safe to repeat, as an image path already in the list is not added again.
void InstallRegisteredSimulatedDrive() {
    std::string image, medium, state;
    if (!ReadSimulatedDriveSettings(image, medium, state) || image.empty()) return;
    const SimMedium kind = SimMediumFromName(medium.empty() ? "DVD+RW" : medium);
    if (kind == SimMedium::None) return;
    std::lock_guard<std::mutex> lock(g_mutex);
    // The duplicate check and the push share one lock, so two threads listing at once can't both
    // add the image.
    for (const auto& d : g_simulated)
        if (d->ImagePath() == image) return;  // already installed
    // Any other state text, including an empty one, means a blank disc.
    const SimMediumState initial = state == "complete"     ? SimMediumState::Complete
                                   : state == "appendable" ? SimMediumState::Appendable
                                                           : SimMediumState::Blank;
    auto drive = std::make_shared<SimulatedDrive>(image, kind, initial);
    drive->EnablePersistence();
    g_simulated.push_back(std::move(drive));
}

void InstallSimulatedDrive(std::shared_ptr<SimulatedDrive> drive) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_simulated.push_back(std::move(drive));
}

void RemoveSimulatedDrives() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_simulated.clear();
}

std::shared_ptr<SimulatedDrive> GetSimulatedDrive(int index) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (index < 0 || static_cast<size_t>(index) >= g_simulated.size()) return nullptr;
    return g_simulated[index];
}

void SetRealDevicesEnabled(BOOL enabled) { g_realEnabled = enabled != FALSE; }

}  // namespace scsi
