// Building the ISO image with libisofs and writing it session by session.
#include "data_burn.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

// The burn source is read here directly, with no burning library in between.
#define LIBISOFS_WITHOUT_LIBBURN 1
extern "C" {
#include <libisofs/libisofs.h>
}

namespace datadisc {
namespace {

// Finds where the next session belongs on the disc, has libisofs lay out an image for that address
// and copies the image stream to the writer in block order. The address found by FindLastSession
// travels in DataBurn::importFrom to BurnDataDisc, which imports the old file tree before it adds
// the new files. Sequential media then get their track and session closed, while a grown
// overwritable medium gets its first blocks rewritten as the last data. The holder structs release
// the libisofs objects on every return path.
constexpr DWORD kBlocksPerRead = 32;
constexpr DWORD kDescriptorArea = 32;  // blocks an overwritable medium's descriptors live in
constexpr DWORD kGrowAlignment = 16;

// A failure without sense data still gets a nonzero code (0x040000), because 0 means success to
// the caller.
DWORD Failure(const discwriter::MmcDrive& drive) {
    return drive.LastSense() ? drive.LastSense() : PackSense(4, 0x00, 0x00);
}

// Type 1 is the primary volume descriptor; the five letters after it are the ISO 9660 identifier.
bool IsVolumeDescriptor(const BYTE* block) { return block[0] == 1 && std::memcmp(block + 1, "CD001", 5) == 0; }

// libisofs reads the kept session through the writer.
struct DriveSource {
    IsoDataSource source;
    discwriter::MmcDrive* drive;
};

int SourceOpen(IsoDataSource*) { return ISO_SUCCESS; }
int SourceClose(IsoDataSource*) { return ISO_SUCCESS; }
// Gets back to the drive through the data pointer that BurnDataDisc sets. A failed read makes the
// import fail, and the drive's sense then becomes the error code.
int SourceRead(IsoDataSource* src, uint32_t lba, uint8_t* buffer) {
    auto* self = static_cast<DriveSource*>(src->data);
    return self->drive->Read(lba, 1, buffer) ? ISO_SUCCESS : ISO_DATA_SOURCE_FAILURE;
}
void SourceFree(IsoDataSource*) {}

// Owners of libisofs objects.
struct ImageHolder {
    IsoImage* image = nullptr;
    ~ImageHolder() {
        if (image) iso_image_unref(image);
    }
};
struct WriteOptsHolder {
    IsoWriteOpts* opts = nullptr;
    ~WriteOptsHolder() {
        if (opts) iso_write_opts_free(opts);
    }
};
struct BurnSourceHolder {
    burn_source* source = nullptr;
    bool drained = false;
    ~BurnSourceHolder() {
        if (!source) return;
        // A stream abandoned halfway still has the library's thread producing data, so it is
        // cancelled before its memory goes.
        if (!drained) source->cancel(source);
        source->free_data(source);
        std::free(source);
    }
};

// The folder of the image named by a disc folder ("\", "\a\b"), made when missing.
IsoDir* FolderOf(IsoImage* image, const std::string& folder) {
    IsoDir* dir = iso_image_get_root(image);
    size_t at = 0;
    while (at < folder.size()) {
        const size_t end = folder.find_first_of("\\/", at);
        const std::string name = folder.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? folder.size() : end + 1;
        // Empty parts are skipped: "\" gives one empty part and stays at the root, "\a\b" gives
        // "", "a" and "b".
        if (name.empty() || name == ".") continue;
        if (name == "..") return nullptr;
        IsoNode* node = nullptr;
        // A result of 1 means found. Folders taken over from an earlier session are entered again
        // this way instead of being made twice.
        if (iso_dir_get_node(dir, name.c_str(), &node) == 1) {
            if (iso_node_get_type(node) != LIBISO_DIR) return nullptr;
            dir = reinterpret_cast<IsoDir*>(node);
            continue;
        }
        IsoDir* made = nullptr;
        if (iso_image_add_new_dir(image, dir, name.c_str(), &made) < 0) return nullptr;
        dir = made;
    }
    return dir;
}

// A long name no other entry of the folder has: "name (2).mp3", "name (3).mp3" ...
std::string UniqueName(IsoDir* dir, const std::string& name) {
    IsoNode* node = nullptr;
    if (iso_dir_get_node(dir, name.c_str(), &node) != 1) return name;
    const size_t dot = name.rfind('.');
    // A leading dot does not start an extension: ".mp3" becomes ".mp3 (2)", while "a.mp3" becomes
    // "a (2).mp3".
    const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    const std::string ext = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
    for (int n = 2;; ++n) {
        const std::string candidate = stem + " (" + std::to_string(n) + ")" + ext;
        if (iso_dir_get_node(dir, candidate.c_str(), &node) != 1) return candidate;
    }
}

// Stops at the first file that cannot be added, and the caller then gives up the whole burn, so no
// disc is written with part of the list.
bool AddFiles(IsoImage* image, const std::vector<DiscFile>& files) {
    for (const DiscFile& f : files) {
        IsoDir* dir = FolderOf(image, f.folder);
        // Without a long name the last part of the source path is used; a path without a slash is
        // taken whole, since npos + 1 is 0.
        const std::string base = f.longName.empty() ? f.source.substr(f.source.rfind('/') + 1) : f.longName;
        if (!dir || base.empty() || base.find('/') != std::string::npos) return false;
        // libisofs looks at the source file here, so a missing file fails before the first write.
        // UniqueName also sees imported files: a second "first.mp3" is added as "first (2).mp3"
        // and the old one stays.
        if (iso_tree_add_new_node(image, dir, UniqueName(dir, base).c_str(), f.source.c_str(), nullptr) < 0)
            return false;
    }
    return true;
}

// True for media written at the next writable address, with a track and a session to close
// afterwards. The others are addressed from block 0.
bool Sequential(BYTE type) {
    switch (type) {
        case DISC_CD_R:
        case DISC_CD_RW:
        case DISC_DVD_R:
        case DISC_DVD_RW_SEQUENTIAL:
        case DISC_DVD_PLUS_R:
        case DISC_DVD_PLUS_R_DL:
        case DISC_DVD_R_DL_SEQUENTIAL:
            return true;
        default:
            return false;
    }
}

}  // namespace

bool InitializeIsofs() {
    // The static initializer runs once even with several threads calling, and its result is kept,
    // so a failed start is not tried again.
    static const bool ready = [] {
        if (iso_init() < 0) return false;
        iso_set_msgs_severities(const_cast<char*>("NEVER"), const_cast<char*>("NEVER"), const_cast<char*>(""));
        return true;
    }();
    return ready;
}

// An empty result means nothing to take over. Block 0 is a real answer, so callers must test
// whether there is a value, not whether it is nonzero.
std::optional<DWORD> FindLastSession(discwriter::MmcDrive& drive) {
    BYTE block[discwriter::kDataBlock];
    if (drive.IsOverwritable()) {
        if (drive.Read(16, 1, block) && IsVolumeDescriptor(block)) return 0;
        return std::nullopt;
    }
    discwriter::DiscInformation disc;
    // Status 1 is an appendable disc. The session count includes the open one, so at least 2 are
    // needed for a closed one to exist.
    if (!drive.ReadDiscInformation(&disc) || disc.status != 1 || disc.sessions < 2) return std::nullopt;
    const int kept = disc.sessions - 1;  // the last one is the open session
    // The first track belonging to the kept session marks its start. With 3 sessions counted, that
    // is the first track of session 2.
    for (int track = 1; track <= disc.lastTrackInLastSession; ++track) {
        discwriter::TrackInformation info;
        if (!drive.ReadTrackInformation(track, &info)) return std::nullopt;
        if (info.session != kept) continue;
        // The descriptors begin 16 blocks after the start of a session. If they are missing, the
        // search ends without trying an older session.
        if (drive.Read(info.start + 16, 1, block) && IsVolumeDescriptor(block)) return info.start;
        return std::nullopt;
    }
    return std::nullopt;
}

// Returns 0 or an error code. The two counters can be read from other threads during the burn;
// written is added to, not set, so it must be 0 on entry.
DWORD BurnDataDisc(discwriter::MmcDrive& drive, const DataBurn& burn, std::atomic<DWORD>& toWrite,
                   std::atomic<DWORD>& written) {
    if (!InitializeIsofs()) return BURN_ERROR_IMAGE_NOT_OPENED;
    const BYTE type = drive.DiscType();
    const bool sequential = Sequential(type);

    // Where the session goes and how much room it has.
    DWORD start = 0, room = 0;
    int track = 0;
    std::vector<BYTE> overwrite;  // the descriptors of a grown overwritable medium
    if (sequential) {
        discwriter::TrackInformation open;
        if (!drive.ReadOpenTrack(&open) || !open.nextWritableValid) return Failure(drive);
        start = open.nextWritable;
        room = open.freeBlocks;
        track = open.number;
    } else {
        room = drive.FreeBlocks();
        if (burn.importFrom) {
            // The image grows behind the kept one; its first blocks are rewritten last.
            overwrite.assign(kDescriptorArea * discwriter::kDataBlock, 0);
            if (!drive.Read(0, kDescriptorArea, overwrite.data())) return Failure(drive);
            const BYTE* pvd = overwrite.data() + 16 * discwriter::kDataBlock;
            // The volume size in blocks, stored low byte first: E8 03 00 00 is 1000.
            const DWORD oldSize =
                DWORD(pvd[80]) | (DWORD(pvd[81]) << 8) | (DWORD(pvd[82]) << 16) | (DWORD(pvd[83]) << 24);
            // Rounds up to a multiple of 16, and to 32 at least so the descriptor area stays free:
            // 1000 gives (1000 + 15) / 16 * 16 = 1008, and 20 gives 32.
            start = (std::max(oldSize, kDescriptorArea) + kGrowAlignment - 1) / kGrowAlignment * kGrowAlignment;
        }
        // The values are unsigned, so a start beyond the room would otherwise wrap to a huge
        // number and pass the size check below.
        room = room > start ? room - start : 0;
    }

    ImageHolder image;
    if (iso_image_new(burn.label.c_str(), &image.image) < 0) return BURN_ERROR_IMAGE_NOT_OPENED;
    iso_image_set_volume_id(image.image, burn.label.c_str());
    if (burn.importFrom) {
        DriveSource source{};
        source.source.refcount = 1;
        source.source.open = SourceOpen;
        source.source.close = SourceClose;
        source.source.read_block = SourceRead;
        source.source.free_data = SourceFree;
        source.source.data = &source;
        source.drive = &drive;
        IsoReadOpts* readOpts = nullptr;
        if (iso_read_opts_new(&readOpts, 0) < 0) return BURN_ERROR_IMAGE_NOT_OPENED;
        // One session is enough, because its tree already lists the files kept from earlier ones.
        iso_read_opts_set_start_block(readOpts, *burn.importFrom);
        IsoReadImageFeatures* features = nullptr;
        const int imported = iso_image_import(image.image, &source.source, readOpts, &features);
        iso_read_opts_free(readOpts);
        if (features) iso_read_image_features_destroy(features);
        if (imported < 0) return drive.LastSense() ? drive.LastSense() : BURN_ERROR_IMAGE_NOT_OPENED;
        // The import brings in the volume name of the old session, so the new label is set again.
        iso_image_set_volume_id(image.image, burn.label.c_str());
    }
    // This has to follow the import, so that new names are compared with the kept ones.
    if (!AddFiles(image.image, burn.files)) return BURN_ERROR_IMAGE_NOT_OPENED;

    WriteOptsHolder opts;
    if (iso_write_opts_new(&opts.opts, 0) < 0) return BURN_ERROR_IMAGE_NOT_OPENED;
    // libisofs shortens the names for this level itself: "recording_of_today.mp3" becomes
    // RECORDIN.MP3.
    iso_write_opts_set_iso_level(opts.opts, 1);  // 8.3 names
    iso_write_opts_set_rockridge(opts.opts, 1);
    iso_write_opts_set_joliet(opts.opts, 1);
    iso_write_opts_set_joliet_long_names(opts.opts, 1);
    // With this set, the data of imported files stays where it is on the disc and the new tree
    // points to it.
    iso_write_opts_set_appendable(opts.opts, burn.importFrom ? 1 : 0);
    // Addresses inside the image count from block 0 of the disc, so this must be the same block at
    // which the write loop begins.
    iso_write_opts_set_ms_block(opts.opts, start);
    // libisofs puts the new descriptors into this buffer, which therefore has to outlive the
    // stream.
    if (!overwrite.empty()) iso_write_opts_set_overwrite_buf(opts.opts, overwrite.data());

    BurnSourceHolder stream;
    if (iso_image_create_burn_source(image.image, opts.opts, &stream.source) < 0) return BURN_ERROR_IMAGE_NOT_OPENED;
    const off_t bytes = stream.source->get_size(stream.source);
    const DWORD blocks = static_cast<DWORD>((bytes + discwriter::kDataBlock - 1) / discwriter::kDataBlock);
    if (blocks > room) return PackSense(5, 0x21, 0x00);  // nothing is written: it would not fit
    toWrite = blocks + (overwrite.empty() ? 0 : kDescriptorArea);

    if (sequential) {
        const discwriter::WriteType mode = type == DISC_CD_R || type == DISC_CD_RW ? discwriter::WriteType::TrackAtOnce
                                                                                   : discwriter::WriteType::Incremental;
        // DVD+R is left out here; its finalizing is the separate step after the session is closed.
        // For the other types the last argument says whether another session may follow.
        if (type != DISC_DVD_PLUS_R && type != DISC_DVD_PLUS_R_DL &&
            !drive.SelectWriteParameters(mode, discwriter::BlockType::Mode1, FALSE, burn.finalize ? FALSE : TRUE))
            return Failure(drive);
    }
    std::vector<BYTE> buffer(kBlocksPerRead * discwriter::kDataBlock);
    DWORD lba = start;
    for (DWORD left = blocks; left > 0;) {
        const DWORD n = std::min(left, kBlocksPerRead);
        const int got =
            stream.source->read_xt(stream.source, buffer.data(), static_cast<int>(n * discwriter::kDataBlock));
        if (got <= 0) return BURN_ERROR_IMAGE_NOT_OPENED;  // a source file could not be read
        const DWORD gotBlocks = (static_cast<DWORD>(got) + discwriter::kDataBlock - 1) / discwriter::kDataBlock;
        // The rest of the last block is zeroed so that no bytes of the previous read reach the
        // disc: 5000 bytes take 3 blocks of 2048, with 1144 zeros.
        std::fill(buffer.begin() + got, buffer.begin() + gotBlocks * discwriter::kDataBlock, 0);
        if (!drive.Write(static_cast<int32_t>(lba), gotBlocks, buffer.data(), discwriter::kDataBlock))
            return Failure(drive);
        lba += gotBlocks;
        written += gotBlocks;
        left -= std::min(left, gotBlocks);
    }
    stream.drained = true;
    // The drive may still hold blocks in its cache; they must be on the disc before the track is
    // closed or the descriptors are replaced.
    if (!drive.SynchronizeCache()) return Failure(drive);

    if (sequential) {
        if (!drive.CloseTrack(track) || !drive.CloseSession()) return Failure(drive);
        if (burn.finalize && (type == DISC_DVD_PLUS_R || type == DISC_DVD_PLUS_R_DL) && !drive.Finalize())
            return Failure(drive);
        return 0;
    }
    // Until this write the start of the medium still describes the old image, whose blocks were
    // not touched, so an earlier failure leaves the old files listed.
    if (!overwrite.empty()) {
        if (!drive.Write(0, kDescriptorArea, overwrite.data(), discwriter::kDataBlock) || !drive.SynchronizeCache())
            return Failure(drive);
        written += kDescriptorArea;
    }
    if (type == DISC_DVD_PLUS_RW && !drive.CloseSession()) return Failure(drive);
    return 0;
}

}  // namespace datadisc
