// The simulated drive's recording: writing at the next writable address,
// reservation, disc structures, closing, blanking and formatting.
#include <unistd.h>

#include <climits>

#include "sim_mmc.h"

namespace scsi {

using namespace sim;

// pwrite may store less than asked, so the loop goes on from where it stopped. Zero bytes succeed
// without touching the file. After a failure part of the data may be stored, but callers then
// leave their track bookkeeping unchanged.
bool SimulatedDrive::WriteSectors(int fd, const BYTE* data, DWORD bytes, off_t at) {
    DWORD done = 0;
    while (done < bytes) {
        ssize_t n = ::pwrite(fd, data + done, bytes - done, at + done);
        if (n <= 0) return false;
        done += static_cast<DWORD>(n);
    }
    return true;
}

// Checks medium, block type and buffer length before choosing between session-at-once and ordinary
// writing. The written counts move only after the data is stored, so a write that failed on the
// medium can be repeated at the same address.
void SimulatedDrive::Write10(const Request& rq, Reply& rp) {
    const DWORD lba = Be32(rq.cdb + 2);
    const DWORD count = Be16(rq.cdb + 7);
    const bool cd = Facts(medium_).cd;
    if (!Writable() || (cd && !model_.cdWrite) || (medium_ == SimMedium::CdRw && !model_.cdRwWrite)) {
        Fail(rp, 5, 0x30, 0x05);  // cannot write medium, incompatible format
        return;
    }
    // On CD media page 05h says what a block is: raw CD-DA (2352 bytes) or mode 1 data.
    DWORD blockBytes = kBlock;
    bool audio = false;
    if (cd) {
        const BYTE blockType = page05_[4] & 0x0F;
        if (blockType == 0) {
            blockBytes = kCdDaBlock;
            audio = true;
        } else if (blockType != 8) {
            InvalidField(rp);
            return;
        }
    }
    // Cannot overflow: 65535 blocks of 2352 bytes are 154138320.
    const DWORD bytes = count * blockBytes;
    if (rq.direction != Direction::Out || rq.dataLength != bytes || (bytes && !rq.data)) {
        InvalidField(rp);
        return;
    }
    // Must branch off before the capacity check, because a pregap has negative addresses: -150
    // arrives as FFFFFF6Ah, which would look far beyond the end.
    if (cd && (page05_[2] & 0x0F) == 2) {
        WriteSessionAtOnce(rq, rp, static_cast<int32_t>(lba), count);
        return;
    }
    // Added in 64 bits, so an address near FFFFFFFFh cannot wrap round and pass.
    if (static_cast<uint64_t>(lba) + count > capacity_) {
        Fail(rp, 5, 0x21, 0x00);
        return;
    }
    SimTrack* target = nullptr;
    if (Sequential()) {
        // A write must start exactly at the next writable address of an open track. With 5000
        // blocks reserved at 0 and 100 of them written, only 100 and 5000 are accepted, and a
        // write at 100 must end by 5000. Once the reserved track is full, its limit passes a write
        // at 5000 on to the track behind it.
        for (auto& t : tracks_) {
            if (t.closed || complete_) continue;
            const DWORD limit = t.reserved ? t.start + t.size : capacity_;
            if (t.start + t.written == lba && lba + count <= limit) target = &t;
        }
        if (!target) {
            Fail(rp, 5, 0x21, 0x02);  // invalid address for write
            return;
        }
        // The first write fixes whether a track is audio or data; an empty track accepts either.
        if (cd && target->written && target->audio != audio) {
            Fail(rp, 5, 0x64, 0x00);  // illegal mode for this track
            return;
        }
    } else if (medium_ == SimMedium::DvdPlusRw && !formatted_) {
        // An unformatted DVD+RW starts formatting on the first write.
        formatted_ = true;
        backgroundFormat_ = 2;
        backgroundLeft_ = model_.backgroundPolls;
    }
    const BYTE* in = static_cast<const BYTE*>(rq.data);
    // Audio and data live in separate files, each indexed by block address times its own block
    // size: block 100 is at byte 235200 in the audio file and at 204800 in the image.
    const bool written = audio ? WriteSectors(AudioFd(true), in, bytes, static_cast<off_t>(lba) * kCdDaBlock)
                               : WriteSectors(fd_, in, bytes, static_cast<off_t>(lba) * kBlock);
    if (!written) {
        Fail(rp, 3, 0x0C, 0x00);
        return;
    }
    if (target) {
        // Must come before the count is raised, since a count of zero is what marks the first
        // write.
        if (!target->written) target->audio = audio;
        target->written += count;
    } else {
        // A high-water mark: rewriting lower blocks does not bring it down.
        recordedEnd_ = std::max(recordedEnd_, lba + count);
    }
    rp.transferred = bytes;
}

// Checks the whole sheet into a local list and replaces cue_ only at the end, so a rejected sheet
// leaves an earlier one in force. Page 05h must select session-at-once and the last track must be
// open and empty. The WRITE(10) commands that follow then go through WriteSessionAtOnce.
void SimulatedDrive::SendCueSheet(const Request& rq, Reply& rp) {
    const DWORD length = (DWORD(rq.cdb[6]) << 16) | (DWORD(rq.cdb[7]) << 8) | rq.cdb[8];
    if (!model_.cdWrite || !model_.cdMastering) {
        Fail(rp, 5, 0x20, 0x00);  // invalid command operation code
        return;
    }
    if (!Facts(medium_).cd || (medium_ == SimMedium::CdRw && !model_.cdRwWrite)) {
        Fail(rp, 5, 0x30, 0x05);
        return;
    }
    if (rq.direction != Direction::Out || !rq.data || rq.dataLength < length || length < 24 || length % 8) {
        Fail(rp, 5, 0x1A, 0x00);  // parameter list length error
        return;
    }
    SimTrack* open = tracks_.empty() ? nullptr : &tracks_.back();
    if ((page05_[2] & 0x0F) != 2 || complete_ || !open || open->closed || open->reserved || open->written) {
        SequenceError(rp);
        return;
    }
    std::vector<CueTrack> tracks;
    int32_t leadOut = -1, last = INT32_MIN;
    int lastNumber = 0;
    const BYTE* d = static_cast<const BYTE*>(rq.data);
    for (DWORD at = 0; at < length; at += 8) {
        const BYTE* e = d + at;
        if ((e[0] & 0x0F) != 1) continue;  // catalogue and ISRC entries carry no address
        const BYTE number = e[1], index = e[2];
        if (e[6] >= 60 || e[7] >= 75) {
            InvalidParameter(rp);
            return;
        }
        // Minutes, seconds and frames to a block address, at 75 frames a second with a 150-block
        // offset: 00:02:00 gives 0 and 00:00:00 gives -150.
        const int32_t address = (e[5] * 60 + e[6]) * 75 + e[7] - 150;
        if (number == 0) continue;  // lead-in
        if (address < last) {
            InvalidParameter(rp);
            return;
        }
        last = address;
        // The lead-out ends the sheet and later entries are not read. Without one leadOut stays
        // -1, which the final check rejects.
        if (number == 0xAA) {
            leadOut = address;
            break;
        }
        const bool newTrack = number != lastNumber;
        // Track numbers must run from 1 without gaps, and index 0 may only open a track. An
        // accepted order is 1/0, 1/1, 2/0, 2/1, AAh.
        if ((newTrack && number != lastNumber + 1) || number > 99 || index > 1 || (!newTrack && index == 0)) {
            InvalidParameter(rp);
            return;
        }
        if (newTrack) {
            // The first entry's address is taken as the pregap, so a track that opens with index 1
            // has an empty one. INT32_MIN marks a start not seen yet, and a clear data bit in the
            // control field means audio.
            tracks.push_back({address, INT32_MIN, (e[0] & 0x40) == 0});
            lastNumber = number;
        }
        if (index == 1) tracks.back().start = address;
    }
    for (const CueTrack& t : tracks) {
        if (t.start == INT32_MIN) {
            InvalidParameter(rp);  // a track without an index 1
            return;
        }
    }
    const int32_t nwa = static_cast<int32_t>(open->start);
    // The first track must start at the next writable address with a pregap of at most 150 blocks,
    // so on a blank disc the pregap starts between -150 and 0. The lead-out must lie beyond the
    // last start and within the capacity; its sign is tested before the unsigned cast.
    if (tracks.empty() || leadOut < 0 || tracks[0].start != nwa || tracks[0].pregap < nwa - 150 ||
        leadOut <= tracks.back().start || static_cast<DWORD>(leadOut) > capacity_) {
        InvalidParameter(rp);
        return;
    }
    cue_ = tracks;
    cueNext_ = tracks[0].pregap;
    cueLeadOut_ = leadOut;
}

// Takes the session as one unbroken run from the first pregap to the lead-out. Write10 has already
// matched the buffer length to the count.
void SimulatedDrive::WriteSessionAtOnce(const Request& rq, Reply& rp, int32_t lba, DWORD count) {
    if (cue_.empty()) {
        SequenceError(rp);
        return;
    }
    if (lba != cueNext_ || static_cast<int64_t>(lba) + count > cueLeadOut_) {
        Fail(rp, 5, 0x21, 0x02);
        return;
    }
    const bool audio = (page05_[4] & 0x0F) == 0;
    const DWORD blockBytes = audio ? kCdDaBlock : kBlock;
    // Every block must belong to a track of the kind page 05h writes.
    for (DWORD i = 0; i < count; ++i) {
        const int32_t b = lba + static_cast<int32_t>(i);
        // A pregap counts as part of the track it precedes: with pregaps at -150 and 1000, block
        // 999 belongs to the first track and block 1000 to the second.
        size_t t = 0;
        while (t + 1 < cue_.size() && cue_[t + 1].pregap <= b) ++t;
        if (cue_[t].audio != audio) {
            Fail(rp, 5, 0x64, 0x00);
            return;
        }
    }
    // The lead-in side of the first track's pregap is the drive's own.
    const int32_t first = cue_[0].start;
    // Blocks before the first start are accepted but not stored. For 160 blocks at -150 with the
    // start at 0, 150 are skipped and 10 are written from block 0. A transfer wholly inside the
    // pregap writes nothing and still succeeds.
    const DWORD skipped = lba < first ? static_cast<DWORD>(std::min<int64_t>(count, first - lba)) : 0;
    const BYTE* in = static_cast<const BYTE*>(rq.data) + skipped * blockBytes;
    const int32_t to = lba + static_cast<int32_t>(skipped);
    const DWORD bytes = (count - skipped) * blockBytes;
    const bool written = audio ? WriteSectors(AudioFd(true), in, bytes, static_cast<off_t>(to) * kCdDaBlock)
                               : WriteSectors(fd_, in, bytes, static_cast<off_t>(to) * kBlock);
    if (!written) {
        Fail(rp, 3, 0x0C, 0x00);
        return;
    }
    cueNext_ += static_cast<int32_t>(count);
    // Skipped blocks count as transferred, because the host did send them.
    rp.transferred = count * blockBytes;
    // Reaching the lead-out closes the session by itself; no close command is needed.
    if (cueNext_ == cueLeadOut_) CompleteSessionAtOnce();
}

// Turns the finished cue sheet into closed tracks. Each runs to the next track's index 1, so the
// following pregap is counted in its size: starts 0 and 1150 with lead-out 3000 give sizes 1150
// and 1850.
void SimulatedDrive::CompleteSessionAtOnce() {
    // Read before the pop, which may leave tracks_ empty.
    const int session = tracks_.back().session;
    tracks_.pop_back();  // the blank invisible track the session replaces
    for (size_t i = 0; i < cue_.size(); ++i) {
        SimTrack t;
        t.start = static_cast<DWORD>(cue_[i].start);
        const int32_t end = i + 1 < cue_.size() ? cue_[i + 1].start : cueLeadOut_;
        t.size = t.written = static_cast<DWORD>(end - cue_[i].start);
        t.session = session;
        t.closed = true;
        t.audio = cue_[i].audio;
        tracks_.push_back(t);
    }
    cue_.clear();
    // Only when both multi-session bits are set does another session open; otherwise the disc is
    // complete.
    if ((page05_[3] & 0xC0) == 0xC0) {
        OpenInvisibleTrack(session + 1);
    } else {
        complete_ = true;
    }
}

// Turns the empty invisible track into a reserved one and opens a new invisible track behind it in
// the same session. Reserving 5000 blocks at 0 makes 5000 writable as well as 0.
void SimulatedDrive::ReserveTrack(const Request& rq, Reply& rp) {
    const DWORD size = Be32(rq.cdb + 5);
    if (!Sequential() || complete_ || tracks_.empty()) {
        SequenceError(rp);
        return;
    }
    SimTrack& t = tracks_.back();
    if (t.closed || t.reserved || t.written || size == 0 || t.start + size > capacity_) {
        SequenceError(rp);
        return;
    }
    t.reserved = true;
    t.size = size;
    // Adding a track may move the vector's contents, so t must not be used after this call.
    OpenInvisibleTrack(t.session);
}

// Only the parameter list's length and direction are checked; nothing is stored.
void SimulatedDrive::SetStreaming(const Request& rq, Reply& rp) {
    const DWORD length = Be16(rq.cdb + 9);
    if (length != 28 || rq.dataLength < length || rq.direction != Direction::Out) Fail(rp, 5, 0x1A, 0x00);
}

void SimulatedDrive::SendDvdStructure(const Request& rq, Reply& rp) {
    const BYTE format = rq.cdb[7];
    const DWORD length = Be16(rq.cdb + 8);
    if (rq.direction != Direction::Out || rq.dataLength < length || length < 4 || !rq.data) {
        Fail(rp, 5, 0x1A, 0x00);
        return;
    }
    const BYTE* d = static_cast<const BYTE*>(rq.data);
    // The length field does not count its own two bytes, so a 12-byte structure carries 10.
    if (Be16(d) + 2u != length) {
        InvalidParameter(rp);
        return;
    }
    if (format == 0x0F) {
        const bool dash = medium_ == SimMedium::DvdR || medium_ == SimMedium::DvdRwSequential ||
                          medium_ == SimMedium::DvdRwRestricted;
        // This structure is checked but its contents are not kept.
        if (!dash || length != 22) InvalidField(rp);
    } else if (format == 0x20) {
        if (medium_ != SimMedium::DvdPlusRDl || length != 12) {
            InvalidField(rp);
            return;
        }
        layerBoundary_ = Be32(d + 8);
    } else {
        InvalidField(rp);
    }
}

// Functions 1 and 2 close a track and a session, while 3, 5 and 6 finalize. Closing something
// empty or already closed succeeds without change, so a repeated command does no harm.
void SimulatedDrive::CloseTrackSession(const Request& rq, Reply& rp) {
    const BYTE function = rq.cdb[2] & 0x07;
    const DWORD number = Be16(rq.cdb + 4);
    if (!Sequential()) {
        if (medium_ == SimMedium::DvdPlusRw) {
            // On DVD+RW, function 0 stops a running background format (2 to 1), and 2 or 3 finish
            // a running or stopped one. In other states they change nothing.
            if (function == 0) {
                if (backgroundFormat_ == 2) backgroundFormat_ = 1;
            } else if (function == 2 || function == 3) {
                if (backgroundFormat_ == 2 || backgroundFormat_ == 1) backgroundFormat_ = 3;
            } else if (function != 1) {
                InvalidField(rp);
            }
        } else if (function > 3) {
            InvalidField(rp);
        }
        return;  // random-writable media have nothing to close
    }
    auto closeTrack = [&](SimTrack& t) {
        if (t.closed) return;
        // An unreserved track shrinks to what was written. A reserved one keeps its size, because
        // the next track already starts behind it.
        if (!t.reserved) t.size = t.written;
        t.closed = true;
    };
    // Removes the empty invisible track first, so that closing does not leave a zero-length track.
    auto dropEmptyTail = [&]() {
        if (!tracks_.empty() && !tracks_.back().closed && !tracks_.back().reserved && !tracks_.back().written)
            tracks_.pop_back();
    };
    const bool plus = medium_ == SimMedium::DvdPlusR || medium_ == SimMedium::DvdPlusRDl;
    if (complete_) return;  // closing a finalized disc changes nothing
    switch (function) {
        case 1: {
            SimTrack* t = nullptr;
            if (number == 0xFF) {
                t = OpenTrack();
            } else if (number >= 1 && number <= tracks_.size()) {
                t = &tracks_[number - 1];
            } else {
                InvalidField(rp);
                return;
            }
            if (!t || t->closed || (!t->written && !t->reserved)) return;
            const bool wasInvisible = !t->reserved;
            closeTrack(*t);
            // A reserved track got its follower when it was reserved. Closing an invisible track
            // with 300 blocks at 0 opens the next one at 300.
            if (wasInvisible && t == &tracks_.back()) OpenInvisibleTrack(t->session);
            return;
        }
        case 2: {
            const int session = tracks_.empty() ? 1 : tracks_.back().session;
            bool any = false;
            for (const auto& t : tracks_)
                if (t.session == session && (t.written || t.reserved || t.closed)) any = true;
            // After a close the last track is the empty one of the new session, so a second close
            // ends here.
            if (!any) return;  // an empty session has nothing to close
            dropEmptyTail();
            for (auto& t : tracks_)
                if (t.session == session) closeTrack(t);
            const bool multi = (page05_[3] & 0xC0) == 0xC0;
            // DVD+R opens another session whatever page 05h says; other media do so only with both
            // multi-session bits set.
            if (!plus && !multi) {
                complete_ = true;
                return;
            }
            OpenInvisibleTrack(session + 1);
            return;
        }
        case 3:
        case 5:
        case 6: {
            // DVD+R finalizes with function 5 or 6 and other DVDs with 3; CD media accept none of
            // the three.
            if ((function == 3) == plus || Facts(medium_).cd) {
                InvalidField(rp);
                return;
            }
            dropEmptyTail();
            for (auto& t : tracks_) closeTrack(t);
            complete_ = true;
            return;
        }
        default:
            InvalidField(rp);
            return;
    }
}

// The blanking type is only checked for validity: each accepted one empties the whole medium. A
// restricted-overwrite DVD-RW comes back as sequential; FormatUnit does the reverse.
void SimulatedDrive::Blank(const Request& rq, Reply& rp) {
    const bool immed = (rq.cdb[1] & 0x10) != 0;
    const BYTE type = rq.cdb[1] & 0x07;
    if (type > 1 && type != 5 && type != 6) {
        InvalidField(rp);
        return;
    }
    if ((medium_ != SimMedium::CdRw && medium_ != SimMedium::DvdRwRestricted &&
         medium_ != SimMedium::DvdRwSequential) ||
        (medium_ == SimMedium::CdRw && !model_.cdRwWrite)) {
        Fail(rp, 5, 0x30, 0x00);  // incompatible medium installed
        return;
    }
    // Does not create the audio file, so blanking a data-only disc leaves no second file behind.
    const int audioFd = AudioFd(false);
    // The files are emptied before the reset, so a failure leaves the track list as it was.
    if (::ftruncate(fd_, 0) != 0 || (audioFd >= 0 && ::ftruncate(audioFd, 0) != 0)) {
        Fail(rp, 3, 0x51, 0x00);  // erase failure
        return;
    }
    ResetMedium(medium_ == SimMedium::CdRw ? SimMedium::CdRw : SimMedium::DvdRwSequential, SimMediumState::Blank);
    // Set after the reset, which clears the count. The blanking is already done; only the
    // following polls report it as in progress.
    if (immed) {
        immediateLeft_ = model_.immediatePolls;
        immediateAscq_ = 0x07;
    }
}

void SimulatedDrive::FormatUnit(const Request& rq, Reply& rp) {
    if ((rq.cdb[1] & 0x17) != 0x11) {
        InvalidField(rp);
        return;
    }
    if (rq.direction != Direction::Out || rq.dataLength < 12 || !rq.data) {
        Fail(rp, 5, 0x1A, 0x00);
        return;
    }
    const BYTE* d = static_cast<const BYTE*>(rq.data);
    // The list is a 4-byte header and one 8-byte descriptor, hence the minimum of 12 bytes above.
    if (Be16(d + 2) != 8) {
        Fail(rp, 5, 0x1A, 0x00);
        return;
    }
    const bool immed = (d[1] & 0x02) != 0;
    // The format type is the upper six bits: a byte of 98h gives 26h.
    const BYTE type = d[8] >> 2;
    if (type == 0x26 && medium_ == SimMedium::DvdPlusRw) {
        formatted_ = true;
        backgroundFormat_ = 2;
        backgroundLeft_ = model_.backgroundPolls;
    } else if (type == 0x00 && (medium_ == SimMedium::DvdRam || medium_ == SimMedium::DvdRwRestricted ||
                                medium_ == SimMedium::DvdRwSequential)) {
        ResetMedium(medium_ == SimMedium::DvdRam ? SimMedium::DvdRam : SimMedium::DvdRwRestricted,
                    SimMediumState::Blank);
    } else {
        InvalidParameter(rp);
        return;
    }
    // Needed for DVD+RW, whose branch does not go through ResetMedium.
    recordedEnd_ = 0;
    if (::ftruncate(fd_, 0) != 0) {
        Fail(rp, 3, 0x31, 0x00);  // medium format corrupted
        return;
    }
    // As in Blank, this must follow the reset, which would clear the count.
    if (immed) {
        immediateLeft_ = model_.immediatePolls;
        immediateAscq_ = 0x04;
    }
}

}  // namespace scsi
