#pragma once
// The writers of the machine: the real optical drives, then the simulated ones, that
// write CD media or DVD media.
#include <memory>
#include <string>
#include <vector>

#include "discwriter/mmc_drive.h"
#include "scsi/devices.h"

namespace discwriter {

enum class WriterKind { Cd, Dvd };

struct WriterInfo {
    scsi::DeviceInfo device;
    std::string name;  // "<device> <vendor> <product>"
};

std::vector<WriterInfo> ListWriters(WriterKind kind);
// A new connection to a listed writer; null when it cannot be opened.
std::unique_ptr<MmcDrive> OpenWriter(const WriterInfo& writer);

}  // namespace discwriter
