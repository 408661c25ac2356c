#pragma once
// The kinds of disc the burner makes and the codes it answers about a drive.
#include <string>

namespace burner {

enum class DiscKind { Dvd, LongDvd, Vcd, Svcd, DataCd, DataDvd };

struct DiscKindInfo {
    DiscKind kind;
    const char* word;       // as the commands name it
    const char* label;      // as the window shows it
    bool videoDvd;          // authored as DVD-Video; otherwise a data image of the files
    bool cd;                // goes on a CD
    const char* muxFormat;  // ffmpeg's program-stream muxer for a recording's streams
};

// One row per kind, in the order the window lists them.
const DiscKindInfo* DiscKinds(int* count);
// The row of a command's type word (case-insensitive), or null.
const DiscKindInfo* FindDiscKind(const std::string& word);
const DiscKindInfo& InfoOf(DiscKind kind);

// The answer to "checkdrive": 100000 + free MB for a CD that can be written,
// 200000 + free MB for a DVD, 300000 + free MB for a double-layer DVD; 0 for no
// medium, a complete or read-only disc, or none free. `discType` and
// `discStatus` are the disc library's codes.
int DriveCode(unsigned char discType, unsigned char discStatus, unsigned long freeBlocks);

}  // namespace burner
