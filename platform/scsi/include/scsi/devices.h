#pragma once
// The optical drives a program can talk to: the real ones found under /dev/sr*
// (with the SCSI address the kernel gives them), followed by the simulated
// drives installed in this process.
#include <memory>
#include <string>
#include <vector>

#include "scsi/transport.h"

namespace scsi {

class SimulatedDrive;

struct DeviceInfo {
    std::string path;  // "/dev/sr0", or "sim0" for a simulated drive
    bool hasAddress = false;
    int host = 0, channel = 0, target = 0, lun = 0;
    bool simulated = false;
    int simulatedIndex = -1;
};

// Real optical drives listed under sysBlock ("/sys/block" normally), sorted by
// number; their device nodes are devDir + "/srN".
std::vector<DeviceInfo> ListOpticalDrives(const std::string& sysBlock = "/sys/block",
                                          const std::string& devDir = "/dev");

// Every drive: the real ones, then the simulated ones.
std::vector<DeviceInfo> ListDevices();

// Opens a transport to a listed drive; null with *win32Error on failure.
std::unique_ptr<Transport> OpenDevice(const DeviceInfo& device, DWORD* win32Error);

// Simulated drives of this process, listed in installation order after the real
// drives. A drive is also installed from the registry, HKEY_LOCAL_MACHINE
// "SOFTWARE\kavrion\KV Lumetra\SimulatedDrive": "Image" (the medium's image
// file), "Medium" ("DVD+RW", "DVD-R", ... as SimMediumName spells them) and
// "State" ("blank", "appendable" or "complete"); its medium's state is kept in
// "<Image>.state" so that it outlives the program.
void InstallRegisteredSimulatedDrive();
void InstallSimulatedDrive(std::shared_ptr<SimulatedDrive> drive);
void RemoveSimulatedDrives();
std::shared_ptr<SimulatedDrive> GetSimulatedDrive(int index);

// When FALSE, ListDevices leaves out the real drives (tests use this so that
// they never touch a real /dev/sr* device).
void SetRealDevicesEnabled(BOOL enabled);

}  // namespace scsi
