#pragma once
// The data disc burn: an ISO 9660 image (Joliet and Rock Ridge names) made by libisofs
// from the files, with the files of an earlier session when one is taken over, streamed
// from libisofs's burn source to the writer.
#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "discwriter/mmc_drive.h"

namespace datadisc {

struct DiscFile {
    std::string folder;  // "\" the root
    std::string source;
    std::string longName;
    std::string shortName;
};

struct DataBurn {
    std::vector<DiscFile> files;
    std::string label;
    bool finalize = true;
    // Where the session whose files are kept starts; none for a new disc.
    std::optional<DWORD> importFrom;
};

// The start of the session a new burn would take over: the last closed session of an
// appendable disc, or block 0 of an overwritable medium that holds an image.
std::optional<DWORD> FindLastSession(discwriter::MmcDrive& drive);

// 0 on success, else the error code.
DWORD BurnDataDisc(discwriter::MmcDrive& drive, const DataBurn& burn, std::atomic<DWORD>& toWrite,
                   std::atomic<DWORD>& written);

// Makes libisofs ready once per process.
bool InitializeIsofs();

}  // namespace datadisc
