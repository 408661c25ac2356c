// The writers of the machine, by the media they write.
#include "discwriter/writer_list.h"

namespace discwriter {
namespace {

bool WritesKind(MmcDrive& drive, WriterKind kind) {
    // CD-R writing alone decides for CD, while one writable DVD format is enough for DVD. A drive
    // that does both is in both lists.
    if (kind == WriterKind::Cd) return drive.Supports(CAP_WRITE_CD_R) != FALSE;
    for (BYTE c : {CAP_WRITE_DVD_R, CAP_WRITE_DVD_RW, CAP_WRITE_DVD_PLUS_R, CAP_WRITE_DVD_PLUS_RW, CAP_WRITE_DVD_RAM})
        if (drive.Supports(c)) return true;
    return false;
}

}  // namespace

std::vector<WriterInfo> ListWriters(WriterKind kind) {
    std::vector<WriterInfo> writers;
    for (const scsi::DeviceInfo& device : scsi::ListDevices()) {
        WriterInfo info{device, {}};
        auto drive = OpenWriter(info);
        std::string vendor, product;
        // A device that cannot be opened, is no optical drive or writes other media is passed over
        // without ending the search.
        if (!drive || !drive->Inquiry(&vendor, &product) || !WritesKind(*drive, kind)) continue;
        info.name = device.path + " " + vendor + " " + product;
        writers.push_back(std::move(info));
    }
    return writers;
}

// The caller owns the connection. The reason for a failure is dropped and only null is returned.
std::unique_ptr<MmcDrive> OpenWriter(const WriterInfo& writer) {
    DWORD error = 0;
    auto transport = scsi::OpenDevice(writer.device, &error);
    if (!transport) return nullptr;
    return std::make_unique<MmcDrive>(std::move(transport));
}

}  // namespace discwriter
