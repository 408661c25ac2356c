// The simulated drive's recording: writing at the next writable address,
// reservation, disc structures, closing, blanking and formatting.
#include <unistd.h>

#include "sim_mmc.h"

namespace scsi {

using namespace sim;

void SimulatedDrive::Write10(const Request& rq, Reply& rp) {
    const DWORD lba = Get32(rq.cdb + 2);
    const DWORD count = Get16(rq.cdb + 7);
    if (!Writable()) {
        Fail(rp, 5, 0x30, 0x05);  // cannot write medium, incompatible format
        return;
    }
    const DWORD bytes = count * kBlock;
    if (rq.direction != Direction::Out || rq.dataLength != bytes || (bytes && !rq.data)) {
        InvalidField(rp);
        return;
    }
    if (static_cast<uint64_t>(lba) + count > capacity_) {
        Fail(rp, 5, 0x21, 0x00);
        return;
    }
    SimTrack* target = nullptr;
    if (Sequential()) {
        for (auto& t : tracks_) {
            if (t.closed || complete_) continue;
            const DWORD limit = t.reserved ? t.start + t.size : capacity_;
            if (t.start + t.written == lba && lba + count <= limit) target = &t;
        }
        if (!target) {
            Fail(rp, 5, 0x21, 0x02);  // invalid address for write
            return;
        }
    } else if (medium_ == SimMedium::DvdPlusRw && !formatted_) {
        // An unformatted DVD+RW starts formatting on the first write.
        formatted_ = true;
        backgroundFormat_ = 2;
        backgroundLeft_ = model_.backgroundPolls;
    }
    const BYTE* in = static_cast<const BYTE*>(rq.data);
    DWORD done = 0;
    while (done < bytes) {
        ssize_t n = ::pwrite(fd_, in + done, bytes - done, static_cast<off_t>(lba) * kBlock + done);
        if (n <= 0) {
            Fail(rp, 3, 0x0C, 0x00);
            return;
        }
        done += static_cast<DWORD>(n);
    }
    if (target) {
        target->written += count;
    } else {
        recordedEnd_ = std::max(recordedEnd_, lba + count);
    }
    rp.transferred = bytes;
}

void SimulatedDrive::ReserveTrack(const Request& rq, Reply& rp) {
    const DWORD size = Get32(rq.cdb + 5);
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
    OpenInvisibleTrack(t.session);
}

void SimulatedDrive::SetStreaming(const Request& rq, Reply& rp) {
    const DWORD length = Get16(rq.cdb + 9);
    if (length != 28 || rq.dataLength < length || rq.direction != Direction::Out) Fail(rp, 5, 0x1A, 0x00);
}

void SimulatedDrive::SendDvdStructure(const Request& rq, Reply& rp) {
    const BYTE format = rq.cdb[7];
    const DWORD length = Get16(rq.cdb + 8);
    if (rq.direction != Direction::Out || rq.dataLength < length || length < 4 || !rq.data) {
        Fail(rp, 5, 0x1A, 0x00);
        return;
    }
    const BYTE* d = static_cast<const BYTE*>(rq.data);
    if (Get16(d) + 2u != length) {
        InvalidParameter(rp);
        return;
    }
    if (format == 0x0F) {
        const bool dash = medium_ == SimMedium::DvdR || medium_ == SimMedium::DvdRwSequential ||
                          medium_ == SimMedium::DvdRwRestricted;
        if (!dash || length != 22) InvalidField(rp);
    } else if (format == 0x20) {
        if (medium_ != SimMedium::DvdPlusRDl || length != 12) {
            InvalidField(rp);
            return;
        }
        layerBoundary_ = Get32(d + 8);
    } else {
        InvalidField(rp);
    }
}

void SimulatedDrive::CloseTrackSession(const Request& rq, Reply& rp) {
    const BYTE function = rq.cdb[2] & 0x07;
    const DWORD number = Get16(rq.cdb + 4);
    if (!Sequential()) {
        if (medium_ == SimMedium::DvdPlusRw) {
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
        if (!t.reserved) t.size = t.written;
        t.closed = true;
    };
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
            if (wasInvisible && t == &tracks_.back()) OpenInvisibleTrack(t->session);
            return;
        }
        case 2: {
            const int session = tracks_.empty() ? 1 : tracks_.back().session;
            bool any = false;
            for (const auto& t : tracks_)
                if (t.session == session && (t.written || t.reserved || t.closed)) any = true;
            if (!any) return;  // an empty session has nothing to close
            dropEmptyTail();
            for (auto& t : tracks_)
                if (t.session == session) closeTrack(t);
            const bool multi = (page05_[3] & 0xC0) == 0xC0;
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

void SimulatedDrive::Blank(const Request& rq, Reply& rp) {
    const bool immed = (rq.cdb[1] & 0x10) != 0;
    const BYTE type = rq.cdb[1] & 0x07;
    if (type > 1 && type != 5 && type != 6) {
        InvalidField(rp);
        return;
    }
    if (medium_ != SimMedium::CdRw && medium_ != SimMedium::DvdRwRestricted && medium_ != SimMedium::DvdRwSequential) {
        Fail(rp, 5, 0x30, 0x00);  // incompatible medium installed
        return;
    }
    if (::ftruncate(fd_, 0) != 0) {
        Fail(rp, 3, 0x51, 0x00);  // erase failure
        return;
    }
    ResetMedium(medium_ == SimMedium::CdRw ? SimMedium::CdRw : SimMedium::DvdRwSequential, SimMediumState::Blank);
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
    if (Get16(d + 2) != 8) {
        Fail(rp, 5, 0x1A, 0x00);
        return;
    }
    const bool immed = (d[1] & 0x02) != 0;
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
    recordedEnd_ = 0;
    if (::ftruncate(fd_, 0) != 0) {
        Fail(rp, 3, 0x31, 0x00);  // medium format corrupted
        return;
    }
    if (immed) {
        immediateLeft_ = model_.immediatePolls;
        immediateAscq_ = 0x04;
    }
}

}  // namespace scsi
