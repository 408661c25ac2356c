// Laying out and writing the audio CD.
#include "audio_burn.h"

#include <algorithm>

#include "audio_decoder.h"

namespace audiocd {
namespace {

// Each queued file goes through two passes. The first decodes it to count its sectors, and those
// counts fix the start addresses, the free-space check and the progress total before the first
// write. The second decodes it again and sends the samples through SectorWriter, which moves the
// next address and the shared counter of written sectors together. Session-at-once is one unbroken
// run that has to match the cue sheet sector for sector; track-at-once asks the drive for an
// address before each track and closes it afterwards.
constexpr DWORD kSectorsPerWrite = 27;  // 63504 bytes, within one 64 KiB transfer

// A failed step must not come back as 0, which means success to the caller, so a failure without
// sense data gets a code of its own.
DWORD Failure(const discwriter::MmcDrive& drive) {
    return drive.LastSense() ? drive.LastSense() : PackSense(4, 0x00, 0x00);  // hardware error
}

// Address 0 lies 150 sectors into the disc's time scale, at 75 sectors a second: -150 gives
// 00:00:00, 0 gives 00:02:00 and 10000 gives 02:15:25. The bytes are plain binary, not BCD.
void PutMsf(BYTE* p, int32_t lba) {
    const int32_t f = lba + 150;
    p[0] = static_cast<BYTE>(f / (60 * 75));
    p[1] = static_cast<BYTE>(f / 75 % 60);
    p[2] = static_cast<BYTE>(f % 75);
}

// Writes sectors at consecutive addresses, counting them.
class SectorWriter {
public:
    SectorWriter(discwriter::MmcDrive& drive, int32_t lba, std::atomic<DWORD>& written)
        : m_drive(drive), m_lba(lba), m_written(written) {}

    // A gap of 150 sectors goes out as five writes of 27 and one of 15.
    bool Silence(DWORD sectors) {
        const std::vector<BYTE> zeros(kSectorsPerWrite * discwriter::kAudioBlock, 0);
        while (sectors > 0) {
            const DWORD n = std::min(sectors, kSectorsPerWrite);
            if (!Put(zeros.data(), n)) return false;
            sectors -= n;
        }
        return true;
    }

    // The file decoded again, cut or padded with silence to exactly `sectors`.
    bool Track(const std::string& path, DWORD sectors, bool* decoded) {
        std::vector<BYTE> buffer;
        buffer.reserve(kSectorsPerWrite * discwriter::kAudioBlock);
        DWORD left = sectors;
        bool ok = true;
        *decoded = DecodeToCdAudio(path, [&](const int16_t* frames, int count) {
            // A frame is two 16-bit samples, hence 4 bytes.
            const BYTE* bytes = reinterpret_cast<const BYTE*>(frames);
            size_t size = static_cast<size_t>(count) * 4;
            // Decoded blocks do not end on sector borders, so bytes are gathered until a full
            // write is ready. Once `left` reaches 0 the surplus is dropped, which keeps the track
            // at the length the layout was computed for.
            while (size > 0 && left > 0) {
                const size_t room = kSectorsPerWrite * discwriter::kAudioBlock - buffer.size();
                const size_t take = std::min(room, size);
                buffer.insert(buffer.end(), bytes, bytes + take);
                bytes += take;
                size -= take;
                if (buffer.size() == kSectorsPerWrite * discwriter::kAudioBlock) {
                    const DWORD n = std::min(left, kSectorsPerWrite);
                    // Returning false stops the decoder, which then reports failure as well; `ok`
                    // is what tells a failed write from a file that does not decode.
                    if (!Put(buffer.data(), n)) return ok = false;
                    left -= n;
                    buffer.clear();
                }
            }
            return true;
        });
        // A decoding failure returns true with *decoded false, so callers test the result first
        // and *decoded second.
        if (!ok || !*decoded) return ok;
        // The last sector is filled with silence.
        while (left > 0) {
            const DWORD n = std::min(left, kSectorsPerWrite);
            // The resize pads a short remainder with zeros, or cuts it if this pass decoded more
            // than the first. A track of 1000 frames has 4000 bytes and takes 2 sectors, so 704
            // bytes of silence are added.
            buffer.resize(n * discwriter::kAudioBlock, 0);
            if (!Put(buffer.data(), n)) return false;
            left -= n;
            buffer.clear();
        }
        return true;
    }

    int32_t Next() const { return m_lba; }

private:
    // Address and counter move only after a successful write, so after a failure they still
    // describe what the drive accepted.
    bool Put(const BYTE* data, DWORD sectors) {
        if (!m_drive.Write(m_lba, sectors, data, discwriter::kAudioBlock)) return false;
        m_lba += static_cast<int32_t>(sectors);
        m_written += sectors;
        return true;
    }

    discwriter::MmcDrive& m_drive;
    int32_t m_lba;
    // Owned by the caller and atomic, so progress can be read from another thread during the burn.
    std::atomic<DWORD>& m_written;
};

}  // namespace

// Both vectors need one entry per track. With gaps of 150 and a first track of 1000 sectors
// starting at 0, track 1 has index 0 at -150 and index 1 at 0, and track 2 has them at 1000 and
// 1150.
std::vector<BYTE> MakeCueSheet(const std::vector<int32_t>& starts, const std::vector<DWORD>& pregaps, int32_t leadOut) {
    std::vector<BYTE> cue;
    auto entry = [&](BYTE track, BYTE index, BYTE dataForm, int32_t lba) {
        BYTE e[8] = {0x01, track, index, dataForm, 0, 0, 0, 0};  // two-channel audio, ADR 1
        PutMsf(e + 5, lba);
        cue.insert(cue.end(), e, e + 8);
    };
    entry(0, 0, 0x01, -150);  // lead-in, made by the drive
    for (size_t i = 0; i < starts.size(); ++i) {
        const BYTE track = static_cast<BYTE>(i + 1);
        if (pregaps[i]) entry(track, 0, 0x00, starts[i] - static_cast<int32_t>(pregaps[i]));
        entry(track, 1, 0x00, starts[i]);
    }
    entry(0xAA, 1, 0x01, leadOut);  // lead-out, made by the drive
    return cue;
}

DWORD BurnAudioCd(discwriter::MmcDrive& drive, const std::vector<QueuedTrack>& tracks, bool finalize,
                  std::atomic<DWORD>& toWrite, std::atomic<DWORD>& written) {
    // Every track is decoded once before anything is written: a file that does not
    // decode fails the burn with the disc untouched.
    std::vector<DWORD> sectors;
    for (const QueuedTrack& t : tracks) {
        uint64_t frames = 0;
        const bool ok = DecodeToCdAudio(t.path, [&](const int16_t*, int count) {
            frames += static_cast<uint64_t>(count);
            return true;
        });
        if (!ok || frames == 0) return BURN_ERROR_IMAGE_NOT_OPENED;
        // Rounded up: 588 frames take one sector, 589 take two.
        sectors.push_back(static_cast<DWORD>((frames + kFramesPerSector - 1) / kFramesPerSector));
    }
    if (sectors.empty()) return BURN_ERROR_IMAGE_NOT_OPENED;

    discwriter::TrackInformation open;
    if (!drive.ReadOpenTrack(&open) || !open.nextWritableValid) return Failure(drive);
    const bool sessionAtOnce = drive.CanWriteSessionAtOnce() != FALSE;
    // The first track's pregap is at least the two seconds every CD starts with.
    std::vector<DWORD> gaps;
    for (size_t i = 0; i < tracks.size(); ++i)
        gaps.push_back(i == 0 ? std::max<DWORD>(150, tracks[0].gap) : tracks[i].gap);
    std::vector<int32_t> starts;
    // The drive's next writable address becomes index 1 of the first track; that track's pregap
    // lies before it.
    int32_t at = static_cast<int32_t>(open.nextWritable);
    uint64_t onDisc = 0;
    for (size_t i = 0; i < sectors.size(); ++i) {
        if (i > 0) at += static_cast<int32_t>(gaps[i]);
        starts.push_back(at);
        at += static_cast<int32_t>(sectors[i]);
        // The first gap is left out because it sits before the writable area that freeBlocks
        // measures. Tracks of 1000 and 2000 sectors with gaps of 150 need 3150 here, while
        // session-at-once writes 3300 in all.
        onDisc += sectors[i] + (i > 0 ? gaps[i] : 0);
    }
    if (onDisc > open.freeBlocks) return PackSense(5, 0x21, 0x00);  // past the end of the medium
    toWrite = static_cast<DWORD>(onDisc + (sessionAtOnce ? gaps[0] : 0));

    const discwriter::WriteType type =
        sessionAtOnce ? discwriter::WriteType::SessionAtOnce : discwriter::WriteType::TrackAtOnce;
    // The last argument is the reverse of `finalize`: TRUE lets another session follow.
    if (!drive.SelectWriteParameters(type, discwriter::BlockType::RawAudio, TRUE, finalize ? FALSE : TRUE))
        return Failure(drive);

    bool decoded = true;
    if (sessionAtOnce) {
        if (!drive.SendCueSheet(MakeCueSheet(starts, gaps, at))) return Failure(drive);
        // Writing starts at the first pregap, at -150 when the first track starts at 0, because
        // the cue sheet already describes those sectors.
        SectorWriter writer(drive, starts[0] - static_cast<int32_t>(gaps[0]), written);
        for (size_t i = 0; i < sectors.size(); ++i) {
            if (!writer.Silence(gaps[i]) || !writer.Track(tracks[i].path, sectors[i], &decoded)) return Failure(drive);
            if (!decoded) return BURN_ERROR_IMAGE_NOT_OPENED;
        }
        if (!drive.SynchronizeCache()) return Failure(drive);
        return 0;
    }
    for (size_t i = 0; i < sectors.size(); ++i) {
        discwriter::TrackInformation track;
        // The address is read anew for each track, since closing the previous one lets the drive
        // decide where the next begins; `starts` is not used on this path.
        if (!drive.ReadOpenTrack(&track) || !track.nextWritableValid) return Failure(drive);
        SectorWriter writer(drive, static_cast<int32_t>(track.nextWritable), written);
        if (!writer.Track(tracks[i].path, sectors[i], &decoded)) return Failure(drive);
        if (!decoded) return BURN_ERROR_IMAGE_NOT_OPENED;
        // The next track's gap is silence at the end of this one.
        if (i + 1 < sectors.size() && !writer.Silence(gaps[i + 1])) return Failure(drive);
        // Buffered sectors have to reach the disc before their track is closed, and the session is
        // closed only after the last track.
        if (!drive.SynchronizeCache() || !drive.CloseTrack(track.number)) return Failure(drive);
    }
    return drive.CloseSession() ? 0 : Failure(drive);
}

}  // namespace audiocd
