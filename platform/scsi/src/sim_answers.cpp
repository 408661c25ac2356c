// The simulated drive's answers: identification, mode pages, configuration,
// disc, track and capacity information, and reading.
#include <unistd.h>

#include <vector>

#include "sim_mmc.h"

namespace scsi {

using namespace sim;

// Answers the query and read commands of the simulated drive, and handles tray movement and mode
// page changes. A typical handler checks the command block, builds a big-endian reply in a local
// buffer and passes it to Answer with the allocation length from the command; a refused command
// sets sense data and returns early. Handlers share the medium, track list, capacity and format
// state, so their replies must agree with one another. ModeSelect stores the write parameters page
// that ModeSense returns, and the read commands copy image data straight into the caller's buffer.
void SimulatedDrive::Inquiry(const Request& rq, Reply& rp) {
    if (rq.cdb[1] & 0x01) {  // vital product data pages are not modelled
        InvalidField(rp);
        return;
    }
    BYTE d[64] = {};
    d[0] = 0x05;
    d[1] = 0x80;
    d[2] = 0x05;
    d[3] = 0x02;
    // The length field counts what follows byte 4, so 64 bytes give 59.
    d[4] = sizeof(d) - 5;
    // Fields are fixed width, padded with spaces and without a terminator; longer text is cut.
    auto text = [&](int at, int width, const char* s) {
        std::memset(d + at, ' ', width);
        std::memcpy(d + at, s, std::min<size_t>(std::strlen(s), width));
    };
    text(8, 8, model_.vendor);
    text(16, 16, model_.product);
    text(32, 4, model_.revision);
    text(36, 12, "SIMULATED");
    Answer(rq, rp, d, sizeof(d), Be16(rq.cdb + 3));
}

void SimulatedDrive::StartStopUnit(const Request& rq, Reply& rp) {
    const BYTE b4 = rq.cdb[4];
    // Without the load/eject bit the tray must not move, whatever the start bit says.
    if (!(b4 & 0x02)) return;  // start/stop the spindle only
    if (b4 & 0x01) {
        trayOpen_ = false;
    } else {
        // The lock blocks ejecting only; loading an open tray works even while locked.
        if (locked_) {
            Fail(rp, 5, 0x53, 0x02);  // medium removal prevented
            return;
        }
        trayOpen_ = true;
    }
}

// Builds the page alone in p, then places it behind the 8-byte header and the optional block
// descriptor.
void SimulatedDrive::ModeSense(const Request& rq, Reply& rp) {
    const BYTE page = rq.cdb[2] & 0x3F;
    const BYTE pc = rq.cdb[2] >> 6;
    BYTE p[128] = {};
    DWORD len = 0;
    if (page == 0x05) {
        std::memcpy(p, page05_, sizeof(page05_));
        if (pc == 2) {  // defaults
            // Bytes 0 and 1, the page code and length, survive the reset to defaults.
            std::memset(p + 2, 0, sizeof(page05_) - 2);
            p[2] = 0x01;
            p[3] = 0x04;
            p[4] = 0x08;
            p[11] = 0x96;
        }
        len = sizeof(page05_);
    } else if (page == 0x2A) {
        const DWORD n = static_cast<DWORD>(model_.writeSpeeds.size());
        len = 32 + 4 * n;
        // Caps the page at the size of p, which leaves room for 24 speed entries of 4 bytes after
        // the first 32. The loop below tests against the same limit.
        if (len > sizeof(p)) len = sizeof(p);
        p[0] = 0x2A;
        // The page length leaves out its own two leading bytes: four speeds make 48 bytes and a
        // length of 46.
        p[1] = static_cast<BYTE>(len - 2);
        p[2] = 0x01 | 0x02 | 0x08 | (model_.dvdDash ? 0x10 : 0) | (model_.dvdRam ? 0x20 : 0);
        p[3] = (model_.cdWrite ? 0x01 : 0) | (model_.cdWrite && model_.cdRwWrite ? 0x02 : 0) | 0x04 |
               (model_.dvdDash ? 0x10 : 0) | (model_.dvdRam ? 0x20 : 0);
        p[4] = (model_.bufe ? 0x80 : 0) | 0x40;
        p[6] = 0x29 | (locked_ ? 0x02 : 0);
        PutBe16(p + 8, model_.maxReadSpeed);
        // The first listed speed is reported as the maximum, so the model's list must start with
        // the fastest. A stored speed of 0xFFFF stands for that maximum.
        const WORD maxWrite = n ? model_.writeSpeeds[0] : 0;
        const WORD current = writeSpeed_ == 0xFFFF ? maxWrite : writeSpeed_;
        PutBe16(p + 18, maxWrite);
        PutBe16(p + 20, current);
        PutBe16(p + 28, current);
        PutBe16(p + 30, n);
        for (DWORD i = 0; i < n && 32 + 4 * i + 4 <= len; ++i) PutBe16(p + 32 + 4 * i + 2, model_.writeSpeeds[i]);
    } else if (page == 0x30 && model_.page30) {
        p[0] = 0x30;
        p[1] = 0x02;
        len = 4;
    } else {
        InvalidField(rp);
        return;
    }
    if (model_.psBit && pc != 2) p[0] |= 0x80;
    const DWORD bdl = model_.blockDescriptor ? 8 : 0;
    BYTE out[8 + 8 + 128] = {};
    const DWORD total = 8 + bdl + len;
    // The mode data length does not count its own two bytes. Page 30h with a block descriptor
    // gives 8 + 8 + 4 = 20 in total and 18 here.
    PutBe16(out, total - 2);
    PutBe16(out + 6, bdl);
    if (bdl) PutBe16(out + 8 + 6, kBlock);
    std::memcpy(out + 8 + bdl, p, len);
    Answer(rq, rp, out, total, Be16(rq.cdb + 7));
}

// Checks the whole parameter list before touching page05_, so a refused command leaves the stored
// page as it was.
void SimulatedDrive::ModeSelect(const Request& rq, Reply& rp) {
    const DWORD length = Be16(rq.cdb + 7);
    if (!(rq.cdb[1] & 0x10) || rq.direction != Direction::Out || length > rq.dataLength || !rq.data) {
        InvalidField(rp);
        return;
    }
    const BYTE* d = static_cast<const BYTE*>(rq.data);
    // The header must be complete before the block descriptor length at bytes 6 and 7 is read.
    if (length < 8) {
        Fail(rp, 5, 0x1A, 0x00);
        return;
    }
    const DWORD bdl = Be16(d + 6);
    const DWORD at = 8 + bdl;
    // The first test makes the page length byte readable for the second. With an 8-byte block
    // descriptor the page starts at 16, and a page length of 50 needs 68 bytes in all.
    if (length < at + 2 || length < at + 2 + d[at + 1]) {
        Fail(rp, 5, 0x1A, 0x00);  // parameter list length error
        return;
    }
    const BYTE code = d[at] & 0x3F;
    if (code != 0x05) {
        InvalidParameter(rp);  // only the write parameters page is changeable
        return;
    }
    const BYTE* page = d + at;
    if (page[1] != 0x32 || (page[2] & 0x0F) > 4) {
        InvalidParameter(rp);
        return;
    }
    std::memcpy(page05_, page, sizeof(page05_));
    // Drops the top bits of the received page code; ModeSense adds the 80h bit itself when the
    // model calls for it.
    page05_[0] = 0x05;
}

// Collects the features this model supports, marks those that apply to the loaded disc, then
// filters them by the request type and starting feature.
void SimulatedDrive::GetConfiguration(const Request& rq, Reply& rp) {
    if (!model_.getConfiguration) {
        Fail(rp, 5, 0x20, 0x00);
        return;
    }
    const BYTE rt = rq.cdb[1] & 0x03;
    const WORD first = Be16(rq.cdb + 2);
    const bool present = medium_ != SimMedium::None && !trayOpen_;
    // With no disc or an open tray this is 0, which matches no profile, so nothing tied to a disc
    // is marked current.
    const WORD current = present ? Facts(medium_).profile : 0;

    std::vector<WORD> profiles = {0x0008, 0x0009, 0x000A, 0x0010};
    if (model_.dvdDash) profiles.insert(profiles.end(), {0x0011, 0x0013, 0x0014});
    if (model_.dvdDashDl) profiles.insert(profiles.end(), {0x0015, 0x0016});
    if (model_.dvdRam) profiles.push_back(0x0012);
    if (model_.dvdPlus) profiles.insert(profiles.end(), {0x001A, 0x001B});
    if (model_.dvdPlusDl) profiles.push_back(0x002B);
    std::sort(profiles.begin(), profiles.end());

    struct Feature {
        WORD code;
        bool current;
        std::vector<BYTE> data;
    };
    std::vector<Feature> features;
    {
        Feature f{0x0000, true, {}};
        // Each profile takes four bytes; 001Bh, when current, becomes 00 1B 01 00.
        for (WORD pr : profiles) f.data.insert(f.data.end(), {BYTE(pr >> 8), BYTE(pr), BYTE(pr == current), 0});
        features.push_back(f);
    }
    const bool cdPresent = Facts(medium_).cd && present;
    const bool cdRw = model_.cdWrite && model_.cdRwWrite;
    const bool cdWritable = current == 0x0009 || (current == 0x000A && cdRw);
    features.push_back({0x001E, cdPresent, {0, 0, 0, 0}});  // CD Read
    if (model_.cdWrite) {
        // Track at once (with test write, buffer under-run protection, CD-RW when it writes them).
        features.push_back({0x002D, model_.cdWrite && cdWritable, {BYTE(0x40 | 0x04 | (cdRw ? 0x02 : 0)), 0, 0, 1}});
        if (model_.cdMastering)
            features.push_back({0x002E, cdWritable, {BYTE(0x40 | 0x20 | 0x04 | (cdRw ? 0x02 : 0)), 0, 0x0F, 0}});
        if (cdRw) features.push_back({0x0037, current == 0x000A, {0, 0xFF, 0, 0}});
    }
    if (model_.dvdPlus) {
        features.push_back({0x002A, current == 0x001A, {0x01, 0, 0, 0}});
        features.push_back({0x002B, current == 0x001B, {0x01, 0, 0, 0}});
    }
    if (model_.dvdDash) {
        BYTE b = 0x40 | 0x04 | 0x02 | (model_.dvdDashDl ? 0x08 : 0);
        features.push_back({0x002F, current == 0x0011 || current == 0x0014, {b, 0, 0, 0}});
    }
    if (model_.dvdDashDl) features.push_back({0x0033, current == 0x0016, {0, 0, 0, 1}});
    if (model_.dvdPlusDl) features.push_back({0x003B, current == 0x002B, {0x01, 0, 0, 0}});
    // The blocks above add features grouped by disc family (002Dh before 002Ah, for instance),
    // while the reply lists them in ascending order.
    std::sort(features.begin(), features.end(), [](const Feature& a, const Feature& b) { return a.code < b.code; });

    std::vector<BYTE> out(8, 0);
    PutBe16(out.data() + 6, current);
    for (const auto& f : features) {
        // Type 2 wants exactly the requested feature, type 1 only current ones from there on, and
        // type 0 everything from there on. If none match, the reply is still a valid 8-byte
        // header.
        if (rt == 2 && f.code != first) continue;
        if (f.code < first) continue;
        if (rt == 1 && !f.current) continue;
        out.insert(out.end(), {BYTE(f.code >> 8), BYTE(f.code), BYTE(0x02 | (f.current ? 1 : 0)), BYTE(f.data.size())});
        out.insert(out.end(), f.data.begin(), f.data.end());
    }
    // Counts the bytes after this 4-byte field, so a bare header reports 4.
    PutBe32(out.data(), static_cast<DWORD>(out.size() - 4));
    Answer(rq, rp, out.data(), static_cast<DWORD>(out.size()), Be16(rq.cdb + 7));
}

void SimulatedDrive::ReadToc(const Request& rq, Reply& rp) {
    const bool msf = (rq.cdb[1] & 0x02) != 0;
    const BYTE format = rq.cdb[2] & 0x0F;
    const DWORD allocation = Be16(rq.cdb + 7);
    std::vector<BYTE> out(4, 0);
    auto address = [&](BYTE* p, DWORD lba) {
        if (!msf) {
            PutBe32(p, lba);
            return;
        }
        // Disc time starts 150 frames before block 0, at 75 frames a second. Block 0 becomes
        // 00:02:00 and block 16 becomes 00:02:16.
        const DWORD f = lba + 150;
        p[0] = 0;
        p[1] = static_cast<BYTE>(f / (60 * 75));
        p[2] = static_cast<BYTE>(f / 75 % 60);
        p[3] = static_cast<BYTE>(f % 75);
    };
    if (format == 4) {
        if (!Facts(medium_).cd) {
            InvalidField(rp);
            return;
        }
        out.resize(28, 0);
        out[4] = 0x80;
        out[5] = 0x00;
        out[6] = 0x80 | (medium_ == SimMedium::CdRw ? 0x40 : 0);
        address(out.data() + 8, 0);
        // The disc's capacity doubles as the last possible start of the lead-out.
        address(out.data() + 12, capacity_);
    } else if (format == 0) {
        const DWORD end = RecordedEnd();
        // A disc with nothing recorded and no format has no table of contents, so the command
        // fails instead of returning an empty list.
        if (end == 0 && !formatted_) {
            InvalidField(rp);
            return;
        }
        BYTE firstTrack = 1, lastTrack = 0, leadOutControl = 0x14;
        if (Sequential()) {
            for (size_t i = 0; i < tracks_.size(); ++i) {
                const SimTrack& t = tracks_[i];
                // Open tracks without data, reserved ones included, are left out.
                if (!t.closed && !t.written) continue;
                // ADR 1; control 0 for two-channel audio, 4 for data.
                leadOutControl = t.audio ? 0x10 : 0x14;
                BYTE d[8] = {0, leadOutControl, BYTE(i + 1), 0};
                address(d + 4, t.start);
                out.insert(out.end(), d, d + 8);
                lastTrack = static_cast<BYTE>(i + 1);
            }
        } else {
            // Media that are not written sequentially appear as a single data track from block 0.
            BYTE d[8] = {0, 0x14, 1, 0};
            address(d + 4, 0);
            out.insert(out.end(), d, d + 8);
            lastTrack = 1;
        }
        BYTE d[8] = {0, leadOutControl, 0xAA, 0};
        // On a formatted disc the lead-out lies at the full capacity even if less has been
        // recorded.
        address(d + 4, Sequential() ? end : (formatted_ ? std::max(end, capacity_) : end));
        out.insert(out.end(), d, d + 8);
        out[2] = firstTrack;
        out[3] = lastTrack;
    } else {
        InvalidField(rp);
        return;
    }
    // The length leaves out its own two bytes: one track plus the lead-out make 20 bytes and
    // report 18.
    PutBe16(out.data(), static_cast<DWORD>(out.size() - 2));
    Answer(rq, rp, out.data(), static_cast<DWORD>(out.size()), allocation);
}

void SimulatedDrive::ReadDiscInformation(const Request& rq, Reply& rp) {
    if (rq.cdb[1] & 0x07) {  // only standard disc information
        InvalidField(rp);
        return;
    }
    BYTE d[34] = {};
    PutBe16(d, sizeof(d) - 2);
    const int status = StatusLocked();
    // Last session states used here are 0 for empty, 1 for incomplete and 3 for complete.
    int lastState = 3;
    int sessions = 1, firstInLast = 1, lastInLast = 1;
    if (Sequential()) {
        sessions = std::max(1, SessionCount());
        lastInLast = static_cast<int>(tracks_.size());
        firstInLast = lastInLast;
        // Tracks are numbered from 1, so the index of the first one in the last session is raised
        // by one.
        for (size_t i = 0; i < tracks_.size(); ++i)
            if (tracks_[i].session == sessions) {
                firstInLast = static_cast<int>(i + 1);
                break;
            }
        if (!complete_) {
            const SimTrack* open = nullptr;
            // A written, reserved or closed track in the last session makes it incomplete;
            // otherwise it counts as empty.
            for (const auto& t : tracks_)
                if (t.session == sessions && (t.written || t.reserved || t.closed)) open = &t;
            lastState = open ? 1 : 0;
        }
    } else if (status == 0) {
        lastState = 0;
    }
    // The session state sits in bits 2 and 3 above the disc status. A rewritable disc with state 3
    // and status 2 gives 10h + 0Ch + 02h = 1Eh.
    d[2] = static_cast<BYTE>((Rewritable() ? 0x10 : 0) | (lastState << 2) | status);
    d[3] = 1;
    d[4] = static_cast<BYTE>(sessions);
    d[5] = static_cast<BYTE>(firstInLast);
    d[6] = static_cast<BYTE>(lastInLast);
    if (medium_ == SimMedium::DvdPlusRw) {
        // This query has a side effect: each call moves a running background format one step on.
        // With backgroundLeft_ at 3, the third call reports it complete.
        if (backgroundFormat_ == 2 && --backgroundLeft_ <= 0) backgroundFormat_ = 3;
        d[7] = static_cast<BYTE>(backgroundFormat_ == 3   ? 3
                                 : backgroundFormat_ == 2 ? 2
                                 : backgroundFormat_ == 1 ? 1
                                                          : 0);
    }
    PutBe32(d + 16, 0xFFFFFFFF);  // last session lead-in start
    PutBe32(d + 20, 0xFFFFFFFF);  // last possible lead-out start
    Answer(rq, rp, d, sizeof(d), Be16(rq.cdb + 7));
}

// Looks up one track by number. For media that are not sequential it makes up a single track
// covering the whole disc, so the code below can treat both alike.
void SimulatedDrive::ReadTrackInformation(const Request& rq, Reply& rp) {
    const BYTE type = rq.cdb[1] & 0x03;
    const DWORD number = Be32(rq.cdb + 2);
    SimTrack t;
    DWORD tn = number;
    if (Sequential()) {
        // Rejecting 0 and numbers past the end keeps the index below within the list.
        if (type != 1 || number == 0 || number > tracks_.size()) {
            InvalidField(rp);
            return;
        }
        t = tracks_[number - 1];
    } else {
        if (type != 1 || number != 1) {
            InvalidField(rp);
            return;
        }
        t.start = 0;
        t.size = capacity_;
        t.written = recordedEnd_;
        t.closed = formatted_;
        tn = 1;
    }
    BYTE d[48] = {};
    PutBe16(d, sizeof(d) - 2);
    d[2] = static_cast<BYTE>(tn);
    d[3] = static_cast<BYTE>(t.session);
    d[5] = t.audio ? 0x00 : 0x04;
    // An open track without a reservation has no size of its own yet, so it is taken to reach the
    // end of the disc.
    const bool invisible = Sequential() && !t.closed && !t.reserved;
    const bool blank = t.written == 0 && !t.closed;
    d[6] = static_cast<BYTE>((t.reserved ? 0x80 : 0) | (blank ? 0x40 : 0) | 0x20 | 0x01);
    const bool open = Sequential() ? !t.closed : true;
    d[7] = static_cast<BYTE>((t.written ? 0x02 : 0) | (open ? 0x01 : 0));
    const DWORD size = invisible ? capacity_ - t.start : t.size;
    DWORD free = 0;
    if (Sequential()) {
        // With capacity 1000, an unreserved track at 200 holding 300 blocks has size 800 and 500
        // free; its next writable block is 500 and its last recorded one 499.
        free = t.closed ? 0 : size - t.written;
    } else {
        free = capacity_ > recordedEnd_ ? capacity_ - recordedEnd_ : 0;
    }
    PutBe32(d + 8, t.start);
    // A closed track has no next writable address and reports 0.
    PutBe32(d + 12, open ? t.start + (Sequential() ? t.written : 0) : 0);
    PutBe32(d + 16, free);
    PutBe32(d + 20, 16);
    PutBe32(d + 24, size);
    PutBe32(d + 28, t.written ? t.start + t.written - 1 : 0);
    Answer(rq, rp, d, sizeof(d), Be16(rq.cdb + 7));
}

void SimulatedDrive::ReadFormatCapacities(const Request& rq, Reply& rp) {
    std::vector<BYTE> out(4, 0);
    // Appends one 8-byte descriptor: a 32-bit block count, a type byte and a 24-bit parameter.
    auto add = [&](DWORD blocks, BYTE b4, DWORD param) {
        BYTE d[8];
        PutBe32(d, blocks);
        d[4] = b4;
        d[5] = static_cast<BYTE>(param >> 16);
        d[6] = static_cast<BYTE>(param >> 8);
        d[7] = static_cast<BYTE>(param);
        out.insert(out.end(), d, d + 8);
    };
    const bool present = medium_ != SimMedium::None && !trayOpen_;
    if (!present) {
        add(0xFFFFFFFF, 0x03, kBlock);
    } else {
        // The first descriptor gives the current capacity, with type 2 for formatted and 1 for
        // unformatted media; sequential discs count as formatted. The ones after it list possible
        // formats.
        add(capacity_, formatted_ || Sequential() ? 0x02 : 0x01, kBlock);
        switch (medium_) {
            case SimMedium::DvdPlusRw:
                // The format type occupies the upper six bits of the byte, hence the shift.
                add(capacity_, 0x26 << 2, 0);
                break;
            case SimMedium::DvdRam:
                add(capacity_, 0x00, kBlock);
                break;
            case SimMedium::DvdRwRestricted:
            case SimMedium::DvdRwSequential:
                add(capacity_, 0x00, kBlock);
                add(capacity_, 0x15 << 2, kBlock);
                break;
            default:
                break;
        }
    }
    out[3] = static_cast<BYTE>(out.size() - 4);
    Answer(rq, rp, out.data(), static_cast<DWORD>(out.size()), Be16(rq.cdb + 7));
}

void SimulatedDrive::ReadBufferCapacity(const Request& rq, Reply& rp) {
    BYTE d[12] = {};
    PutBe16(d, 10);
    PutBe32(d + 4, model_.bufferLength);
    // Reports a fixed three quarters of the buffer as free. Subtracting a quarter avoids the
    // overflow that multiplying by three first could cause.
    PutBe32(d + 8, model_.bufferLength - model_.bufferLength / 4);
    Answer(rq, rp, d, sizeof(d), Be16(rq.cdb + 7));
}

void SimulatedDrive::Read10(const Request& rq, Reply& rp) {
    const DWORD lba = Be32(rq.cdb + 2);
    const DWORD count = Be16(rq.cdb + 7);
    // The sum is made in 64 bits, since block FFFFFFFFh plus 1 would wrap to 0 and pass. Later
    // 32-bit sums rely on this check.
    if (static_cast<uint64_t>(lba) + count > capacity_) {
        Fail(rp, 5, 0x21, 0x00);
        return;
    }
    // The count is at most 65535, so the byte total fits a DWORD.
    const DWORD bytes = count * kBlock;
    if (rq.direction != Direction::In || rq.dataLength < bytes || (bytes && !rq.data)) {
        InvalidField(rp);
        return;
    }
    for (const auto& t : tracks_) {
        // CD audio sectors have no 2048-byte user data to read.
        const DWORD end = t.start + (t.closed || t.reserved ? t.size : t.written);
        // Both ranges exclude their end. With an audio track at 100, a read of 10 blocks from 90
        // passes, and one of 11 blocks is refused.
        if (t.audio && lba < end && lba + count > t.start) {
            Fail(rp, 5, 0x64, 0x00);
            return;
        }
    }
    BYTE* out = static_cast<BYTE*>(rq.data);
    // Clearing first gives blocks beyond the end of the image file their zeros.
    std::memset(out, 0, bytes);
    DWORD done = 0;
    // pread may return fewer bytes than asked, so the loop continues from where it stopped.
    while (done < bytes) {
        ssize_t n = ::pread(fd_, out + done, bytes - done, static_cast<off_t>(lba) * kBlock + done);
        if (n <= 0) break;  // past the end of the image: unwritten blocks read as zeros
        done += static_cast<DWORD>(n);
    }
    // The full length is reported even when the image is shorter, because the zeros count as data.
    rp.transferred = bytes;
}

}  // namespace scsi

namespace scsi {

// Finds the track that holds a block, or null for a gap or unwritten space. A closed or reserved
// track covers its full size, any other only what is written. The pointer refers into tracks_ and
// is valid only until that list changes.
const SimTrack* SimulatedDrive::TrackAt(DWORD lba) const {
    for (const auto& t : tracks_) {
        const DWORD end = t.start + (t.closed || t.reserved ? t.size : t.written);
        if (lba >= t.start && lba < end) return &t;
    }
    return nullptr;
}

// Reads CD sectors of either kind. A first pass checks every sector and works out its size, so a
// refused command has copied nothing; a second pass reads the data.
void SimulatedDrive::ReadCd(const Request& rq, Reply& rp) {
    const BYTE expected = (rq.cdb[1] >> 2) & 0x07;  // 0 any, 1 CD-DA, 2 mode 1, ...
    const DWORD lba = Be32(rq.cdb + 2);
    const DWORD count = (DWORD(rq.cdb[6]) << 16) | (DWORD(rq.cdb[7]) << 8) | rq.cdb[8];
    const BYTE select = rq.cdb[9];
    if (!Facts(medium_).cd) {
        Fail(rp, 5, 0x30, 0x02);  // cannot read medium, incompatible format
        return;
    }
    // Also bounds the two vectors below, as the 24-bit count comes straight from the command.
    if (static_cast<uint64_t>(lba) + count > capacity_) {
        Fail(rp, 5, 0x21, 0x00);
        return;
    }
    // Audio sectors are all user data; of a data sector only the 2048 user bytes are kept.
    std::vector<DWORD> sizes(count);
    std::vector<bool> audio(count);
    uint64_t total = 0;
    for (DWORD i = 0; i < count; ++i) {
        const SimTrack* t = TrackAt(lba + i);
        // A block outside every track is treated as data.
        audio[i] = t && t->audio;
        if ((expected == 1 && !audio[i]) || (expected >= 2 && audio[i])) {
            Fail(rp, 5, 0x64, 0x00);  // illegal mode for this track
            return;
        }
        if (!audio[i] && (select & 0xE8)) {
            InvalidField(rp);  // sync, headers and EDC of data sectors are not kept
            return;
        }
        // The selection bits decide the size: on a data sector 10h yields the user data and 0
        // yields nothing, while on an audio sector any of the top five bits yields the whole
        // sector.
        sizes[i] = audio[i] ? ((select & 0xF8) ? kCdDaBlock : 0) : ((select & 0x10) ? kBlock : 0);
        total += sizes[i];
    }
    if (rq.direction != Direction::In || rq.dataLength < total || (total && !rq.data)) {
        InvalidField(rp);
        return;
    }
    BYTE* out = static_cast<BYTE*>(rq.data);
    std::memset(out, 0, static_cast<size_t>(total));
    // A negative descriptor skips the read loop, so audio sectors then stay zero.
    const int audioFd = AudioFd(false);
    for (DWORD i = 0; i < count; ++i) {
        const int fd = audio[i] ? audioFd : fd_;
        // Audio and data come from separate descriptors, each addressed by the absolute block
        // number times its own sector size.
        const off_t at = static_cast<off_t>(lba + i) * (audio[i] ? kCdDaBlock : kBlock);
        DWORD done = 0;
        while (fd >= 0 && done < sizes[i]) {
            const ssize_t n = ::pread(fd, out + done, sizes[i] - done, at + done);
            if (n <= 0) break;  // unwritten sectors read as zeros
            done += static_cast<DWORD>(n);
        }
        // Advances by the full sector size even after a short read, so that later sectors keep
        // their place.
        out += sizes[i];
    }
    rp.transferred = static_cast<DWORD>(total);
}

}  // namespace scsi
