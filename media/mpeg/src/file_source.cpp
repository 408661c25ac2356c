// Sources that fill the bit reader from a stdio file, forwards and backwards.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "mpeg/file_source.h"

using namespace mpeg_status;

namespace {
// These are the last bytes of 00 00 01 start codes. The forward scan passes over codes below
// kFirstStreamId, handles the pack header and the program end on their own, and skips other
// packets by their 16-bit length.
constexpr int kPackStart = 0xBA;
constexpr int kProgramEnd = 0xB9;
constexpr int kFirstStreamId = 0xBB;
}  // namespace

// A constructor cannot return a status, so a failed allocation is kept in constructionStatus_,
// which Attach returns before it uses chain_.
MpegFileSource::MpegFileSource() {
    chain_ = new (std::nothrow) PesPacketRecord[kRecordCount];
    if (chain_ == nullptr) constructionStatus_ = kNoMemory;
}

MpegFileSource::~MpegFileSource() {
    std::free(scan_);
    delete[] chain_;
}

// chain_ is a ring of packet records, oldest at chainHead_, describing where the buffered bytes
// came from. After a reset one record is both the oldest and the newest.
void MpegFileSource::ResetChain(const PesPacketRecord& record) {
    chainHead_ = 0;
    chainCount_ = 1;
    chain_[0] = record;
}

// The last record stays, because ReadForward and ReadBackward look for the neighbouring packet
// starting from the record at their end of the chain.
void MpegFileSource::DropOldest() {
    if (chainCount_ <= 1) return;
    chainHead_ = (chainHead_ + 1) % kRecordCount;
    --chainCount_;
}

void MpegFileSource::DropNewest() {
    if (chainCount_ <= 1) return;
    --chainCount_;
}

// A full pool gives up its oldest record when all of that record's bytes in
// the ring have been read already; otherwise the newer packet is not taken.
BOOL MpegFileSource::PushNewest(const PesPacketRecord& record) {
    if (chainCount_ == kRecordCount) {
        // With a 2000-byte payload of which 500 are dropped, the oldest record still has 1500
        // bytes in the ring, and Behind() must cover them. The window's start then moves on by
        // 1500, and the next record is held from its first byte, hence oldestDropped_ = 0.
        LONGLONG held = Oldest().payloadLength - oldestDropped_;
        if (held > Behind()) return FALSE;
        int h = static_cast<int>(held);
        startPos_ = (startPos_ + h) % size_;
        valid_ -= h;
        oldestDropped_ = 0;
        DropOldest();
    }
    chain_[(chainHead_ + chainCount_) % kRecordCount] = record;
    ++chainCount_;
    return TRUE;
}

BOOL MpegFileSource::PushOldest(const PesPacketRecord& record) {
    if (chainCount_ == kRecordCount) {
        // The mirror case takes back the newest record by moving the write position over its
        // newestConsumed_ bytes. At least 8 unread bytes must remain, or the older packet is
        // refused. The record that becomes newest had been read to its end, so its whole payload
        // counts as consumed.
        LONGLONG held = newestConsumed_;
        if (held + 8 > Held()) return FALSE;
        int h = static_cast<int>(held);
        // Adding size_ keeps the remainder from going negative: writePos_ 100, 300 bytes removed
        // and a size_ of 4096 give 3896.
        writePos_ = (writePos_ - h + size_) % size_;
        valid_ -= h;
        DropNewest();
        newestConsumed_ = Newest().payloadLength;
    }
    chainHead_ = (chainHead_ - 1 + kRecordCount) % kRecordCount;
    chain_[chainHead_] = record;
    ++chainCount_;
    return TRUE;
}

// Reads from an absolute file offset; -1 when the file cannot be positioned.
size_t MpegFileSource::ReadAt(LONGLONG offset, BYTE* dst, size_t count) {
    // filePos_ remembers where stdio stands, so consecutive reads need no seek. It is -1 when
    // unknown; a short read sets it so, which makes the next call seek and thereby clear the
    // end-of-file state.
    if (filePos_ != offset) {
        if (fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0) {
            filePos_ = -1;
            return static_cast<size_t>(-1);
        }
    }
    size_t got = count ? std::fread(dst, 1, count, file_) : 0;
    filePos_ = got < count ? -1 : offset + static_cast<LONGLONG>(got);
    return got;
}

// Stream id 0 treats the file as one record whose payload is the whole file; another id selects
// the packets of that stream in a program stream, and at least one must be found. Each failure
// after file_ is set goes through Detach, so Attach can be called again.
int MpegFileSource::Attach(FILE* file, int streamId, int bufferSize) {
    if (constructionStatus_ != kOk) return constructionStatus_;
    if (file == nullptr || file_ != nullptr || scan_ != nullptr) return kBadState;
    file_ = file;
    filePos_ = -1;
    if (fseeko(file_, 0, SEEK_END) != 0 || (fileSize_ = ftello(file_)) < 0 || fseeko(file_, 0, SEEK_SET) != 0) {
        Detach();
        return kFileError;
    }
    if (streamId != 0) {
        if (streamId <= kFirstStreamId || streamId > 0xFF) {
            Detach();
            return kBadState;
        }
        // An id of 0xE0 becomes 0x1E0; the packet searches take the id back out of the low byte.
        wantedStartCode_ = 0x100u + static_cast<DWORD>(streamId);
        // The backward search reads three bytes beyond its block, so the buffer must be larger
        // than kLongScanBlock.
        scan_ = static_cast<BYTE*>(std::malloc(kLongScanBlock + 8));
        if (scan_ == nullptr) {
            Detach();
            return kNoMemory;
        }
        PesPacketRecord first;
        FindPacketForward(0, &first);
        if (first.headerLength < 0) {
            Detach();
            return kNothing;
        }
        ResetChain(first);
    } else {
        wantedStartCode_ = 0;
        PesPacketRecord whole;
        whole.payloadLength = fileSize_;
        ResetChain(whole);
    }
    oldestDropped_ = newestConsumed_ = 0;
    int r = SetupBuffer(bufferSize);
    if (r != kOk) {
        Detach();
        return r;
    }
    return kOk;
}

// Both file_ and scan_ must end up null, since Attach refuses to start otherwise. chain_ is kept
// for the next Attach, and the FILE itself is not closed here.
void MpegFileSource::Detach() {
    chainHead_ = chainCount_ = 0;
    oldestDropped_ = newestConsumed_ = 0;
    std::free(scan_);
    scan_ = nullptr;
    Clear();
    file_ = nullptr;
    wantedStartCode_ = 0;
    fileSize_ = 0;
    filePos_ = -1;
}

int MpegFileSource::FirstRecord(PesPacketRecord* record) {
    if (file_ == nullptr) return kBadState;
    if (IsProgramStream()) {
        FindPacketForward(0, record);
        return record->headerLength < 0 ? record->headerLength : kOk;
    }
    *record = PesPacketRecord();
    record->payloadLength = fileSize_;
    return kOk;
}

// The header of the packet starting at packetStart (its 00 00 01 xx).
int MpegFileSource::ParsePacketHeader(LONGLONG packetStart, PesPacketRecord* record) {
    // Errors are both returned and stored in headerLength, because the searches hand back only the
    // record and their callers test for a negative headerLength.
    if (packetStart < 0) return record->headerLength = kBadData;
    BYTE h[64];
    size_t n = ReadAt(packetStart, h, sizeof h);
    if (n == static_cast<size_t>(-1)) return record->headerLength = kFileError;
    if (n < 7) return record->headerLength = kStepFailed;
    int packetLength = (h[4] << 8) | h[5];
    int headerLength;
    // A byte of the form 10xxxxxx marks an MPEG-2 packet: nine fixed bytes, then as many as the
    // ninth one says. With h[8] = 5 the header is 14 bytes long.
    if (h[6] >= 0x80 && h[6] <= 0xBF) {
        if (n < 9) return record->headerLength = kStepFailed;
        headerLength = 9 + h[8];
    } else {
        // An MPEG-1 header has no length field and must be walked: stuffing, an optional two-byte
        // buffer size, then time stamps. The 7 already counts the flags byte, so a time stamp adds
        // 4 and a pair adds 9. Two stuffing bytes, a buffer size and flags 0x21 give 7 + 2 + 2 + 4
        // = 15.
        headerLength = 7;
        size_t k = 6;
        while (k < n && h[k] == 0xFF) {
            ++headerLength;
            ++k;
        }
        if (k < n && h[k] >= 0x40 && h[k] <= 0x7F) {
            headerLength += 2;
            k += 2;
        }
        if (k >= n) return record->headerLength = kBadData;
        BYTE flags = h[k];
        if (flags >= 0x20 && flags <= 0x2F) {
            headerLength += 4;
        } else if (flags >= 0x30 && flags <= 0x3F) {
            headerLength += 9;
        } else if (flags != 0x0F) {
            return record->headerLength = kBadData;
        }
    }
    record->headerLength = headerLength;
    record->payloadOffset = packetStart + headerLength;
    // A header longer than its packet leaves an empty payload, which every
    // reader passes over.
    record->payloadLength = std::max<LONGLONG>(0, static_cast<LONGLONG>(packetLength) + 6 - headerLength);
    return kOk;
}

void MpegFileSource::FindPacketForward(LONGLONG offset, PesPacketRecord* record) {
    *record = PesPacketRecord();
    if (!IsProgramStream() || scan_ == nullptr) {
        record->headerLength = kBadState;
        return;
    }
    // The search goes from start code to start code and jumps over foreign packets whole, so bytes
    // in their payloads are not mistaken for a wanted packet. The outcome is in the record, with a
    // negative headerLength on failure.
    const int wantedId = static_cast<int>(wantedStartCode_ & 0xFF);
    LONGLONG pos = std::max<LONGLONG>(0, offset);
    for (;;) {
        size_t got = ReadAt(pos, scan_, kScanBlock);
        if (got == static_cast<size_t>(-1)) {
            record->headerLength = kFileError;
            return;
        }
        int n = static_cast<int>(got);
        if (n < 4) {
            record->headerLength = kStepFailed;
            return;
        }
        LONGLONG next = pos + n - 3;  // keep 3 bytes: a prefix may straddle blocks
        for (int i = 0; i + 3 < n; ++i) {
            // A prefix starting at i, i + 1 or i + 2 would need a 0 or 1 at i + 2, so a larger
            // value rules out all three. Adding 2 here and 1 in the loop moves on by three.
            if (scan_[i + 2] > 1) {
                i += 2;
                continue;
            }
            if (scan_[i] != 0 || scan_[i + 1] != 0 || scan_[i + 2] != 1) continue;
            int code = scan_[i + 3];
            LONGLONG start = pos + i;
            if (code == kPackStart) {
                // An MPEG-1 pack header is 12 bytes long and an MPEG-2 one longer, so 12 does not
                // overshoot either; what remains is scanned as ordinary bytes.
                next = start + 12;
                break;
            }
            if (code == kProgramEnd) {
                record->headerLength = kFileError;
                return;
            }
            if (code < kFirstStreamId) continue;
            if (code == wantedId) {
                ParsePacketHeader(start, record);
                return;
            }
            int length;
            // The start code can lie at the block's end with its length field outside, in which
            // case the two bytes are read on their own.
            if (i + 5 < n) {
                length = (scan_[i + 4] << 8) | scan_[i + 5];
            } else {
                BYTE two[2];
                if (ReadAt(start + 4, two, 2) != 2) {
                    record->headerLength = kStepFailed;
                    return;
                }
                length = (two[0] << 8) | two[1];
            }
            // The length field ends six bytes into the packet: a packet at 1000 with length 2028
            // puts the next scan at 3034.
            next = start + 6 + length;
            break;
        }
        pos = next;
    }
}

void MpegFileSource::FindPacketBackward(LONGLONG offset, PesPacketRecord* record) {
    *record = PesPacketRecord();
    if (!IsProgramStream() || scan_ == nullptr) {
        record->headerLength = kBadState;
        return;
    }
    // Lengths can only be followed forwards, so this search matches the four-byte start code alone
    // and takes the last one that begins before offset.
    const BYTE wantedId = static_cast<BYTE>(wantedStartCode_ & 0xFF);
    LONGLONG end = std::min(offset, fileSize_);
    // The previous packet is mostly near; a long run of foreign data is
    // crossed in growing blocks.
    LONGLONG block = kScanBlock;
    while (end > 0) {
        LONGLONG start = std::max<LONGLONG>(0, end - block);
        block = std::min<LONGLONG>(2 * block, kLongScanBlock);
        int span = static_cast<int>(end - start);
        // Three more bytes than the span are read, so that a start code beginning on the span's
        // last byte is seen whole.
        size_t got = ReadAt(start, scan_, static_cast<size_t>(span) + 3);
        if (got == static_cast<size_t>(-1)) {
            record->headerLength = kFileError;
            return;
        }
        int n = static_cast<int>(got);
        // Candidates by the 0x01 of their prefix, found from the end backwards.
        size_t length = static_cast<size_t>(std::max(0, std::min(span, n - 3) + 2));
        while (length > 2) {
            const void* hit = memrchr(scan_, 1, length);
            if (hit == nullptr) break;
            int k = static_cast<int>(static_cast<const BYTE*>(hit) - scan_);
            int i = k - 2;
            if (i >= 0 && scan_[i] == 0 && scan_[i + 1] == 0 && scan_[i + 3] == wantedId) {
                ParsePacketHeader(start + i, record);
                return;
            }
            // The next search ends just before this 0x01, so each round has fewer bytes to look at
            // and the loop ends.
            length = static_cast<size_t>(k);
        }
        end = start;
    }
    record->headerLength = kStepFailed;
}

BOOL MpegFileSource::NextPayloadPacket(const PesPacketRecord& after, PesPacketRecord* out, int* error) {
    // Starting after the previous payload keeps the search out of packet contents. Packets with
    // empty payloads are stepped over, so a record returned here has at least one byte to read.
    PesPacketRecord from = after;
    for (;;) {
        PesPacketRecord r;
        FindPacketForward(from.payloadOffset + from.payloadLength, &r);
        if (r.headerLength < 0) {
            *error = r.headerLength;
            return FALSE;
        }
        if (r.payloadLength > 0) {
            *out = r;
            return TRUE;
        }
        from = r;
    }
}

BOOL MpegFileSource::PreviousPayloadPacket(const PesPacketRecord& before, PesPacketRecord* out, int* error) {
    // The search begins at the packet's own start, header included, so it cannot find the same
    // packet again.
    LONGLONG packetStart = before.payloadOffset - before.headerLength;
    for (;;) {
        PesPacketRecord r;
        FindPacketBackward(packetStart, &r);
        if (r.headerLength < 0) {
            *error = r.headerLength;
            return FALSE;
        }
        if (r.payloadLength > 0) {
            *out = r;
            return TRUE;
        }
        packetStart = r.payloadOffset - r.headerLength;
    }
}

int MpegFileSource::ReadForward(int writePos, int count) {
    // Copies payload bytes into the ring from writePos on, taking in the next packet when the
    // newest is used up. An error or the end of the file only ends the loop, and the bytes copied
    // so far are returned.
    int copied = 0;
    int pos = writePos;
    while (copied < count && chainCount_ > 0) {
        if (newestConsumed_ >= Newest().payloadLength) {
            PesPacketRecord next;
            int error = 0;
            if (!IsProgramStream() || !NextPayloadPacket(Newest(), &next, &error)) break;
            if (!PushNewest(next)) break;
            newestConsumed_ = 0;
        }
        const PesPacketRecord& rec = Newest();
        LONGLONG left = rec.payloadLength - newestConsumed_;
        // One read stays within the record, the requested count and the part of the ring before
        // its end; the next round continues at position 0.
        int n = static_cast<int>(std::min<LONGLONG>(left, std::min(count - copied, size_ - pos)));
        size_t got = ReadAt(rec.payloadOffset + newestConsumed_, buffer_ + pos, static_cast<size_t>(n));
        if (got == static_cast<size_t>(-1) || got == 0) break;
        newestConsumed_ += static_cast<LONGLONG>(got);
        copied += static_cast<int>(got);
        pos = (pos + static_cast<int>(got)) % size_;
        if (static_cast<int>(got) < n) break;
    }
    // New bytes beyond the capacity push out old ones. With valid_ 3000, 2000 copied and a
    // capacity of 4096, 904 bytes go: an oldest record of 500 leaves the chain, and the next one
    // has 404 bytes dropped.
    LONGLONG overflow = static_cast<LONGLONG>(valid_) + copied - capacity_;
    if (overflow > 0) {
        oldestDropped_ += overflow;
        while (chainCount_ > 1 && oldestDropped_ >= Oldest().payloadLength) {
            oldestDropped_ -= Oldest().payloadLength;
            DropOldest();
        }
    }
    return copied;
}

int MpegFileSource::ReadBackward(int startPos, int count) {
    int copied = 0;
    int pos = startPos;
    while (copied < count && chainCount_ > 0) {
        // oldestDropped_ is the number of payload bytes of the oldest record that lie before the
        // window. At 0 that record is held from its start, and the packet before it is needed.
        if (oldestDropped_ <= 0) {
            PesPacketRecord prev;
            int error = 0;
            if (!IsProgramStream() || !PreviousPayloadPacket(Oldest(), &prev, &error)) break;
            if (!PushOldest(prev)) break;
            oldestDropped_ = prev.payloadLength;
        }
        const PesPacketRecord& rec = Oldest();
        // The ring is filled downwards, and position 0 stands for its end. With pos 100 and 500
        // bytes wanted, the first read puts 100 bytes at 0, the second 400 bytes at size_ - 400.
        int room = pos == 0 ? size_ : pos;
        int n = static_cast<int>(std::min<LONGLONG>(oldestDropped_, std::min(count - copied, room)));
        int dst = room - n;
        size_t got = ReadAt(rec.payloadOffset + oldestDropped_ - n, buffer_ + dst, static_cast<size_t>(n));
        // A short read would leave a gap right before the bytes already held, so unlike in
        // ReadForward it fails the whole call.
        if (got != static_cast<size_t>(n)) return kFileError;
        oldestDropped_ -= n;
        copied += n;
        pos = dst;
    }
    LONGLONG overflow = static_cast<LONGLONG>(valid_) + copied - capacity_;
    if (overflow > 0) {
        // Here the newest bytes give way. If 300 bytes of the newest record were held and 904 must
        // go, the count falls to -604; dropping that record and adding the 2000 of the one before
        // leaves 1396.
        newestConsumed_ -= overflow;
        while (chainCount_ > 1 && newestConsumed_ <= 0) {
            DropNewest();
            newestConsumed_ += Newest().payloadLength;
        }
    }
    return copied;
}

LONGLONG MpegFileSource::GetPosition(PesPacketRecord* record) const {
    if (chainCount_ == 0) {
        *record = PesPacketRecord();
        return 0;
    }
    int idx = (chainHead_ + chainCount_ - 1) % kRecordCount;
    // Held() counts the bytes from the read position to the window's end, so a negative result
    // lies in an earlier record. With 300 consumed and 1000 held it is -700, which a previous
    // payload of 2000 turns into offset 1300.
    LONGLONG offset = newestConsumed_ - Held();
    int walked = 1;
    while (offset < 0 && walked < chainCount_) {
        idx = (idx - 1 + kRecordCount) % kRecordCount;
        offset += chain_[idx].payloadLength;
        ++walked;
    }
    *record = chain_[idx];
    return std::max<LONGLONG>(0, offset);
}

int MpegFileSource::SetPosition(const PesPacketRecord& record, LONGLONG offset) {
    if (buffer_ == nullptr || file_ == nullptr) return kBadState;
    if (record.headerLength < 0 || offset < 0 || offset > record.payloadLength) return kBadState;
    int n = static_cast<int>(std::min<LONGLONG>(record.payloadLength - offset, capacity_));
    size_t got = ReadAt(record.payloadOffset + offset, buffer_, static_cast<size_t>(n));
    // This error comes from positioning the file, before anything is written to the buffer, so the
    // old window and chain still stand.
    if (got == static_cast<size_t>(-1)) return kFileError;
    ResetChain(record);
    // The single record is both ends of the chain: offset 200 with 1800 bytes read gives 200
    // dropped and 2000 consumed.
    oldestDropped_ = offset;
    newestConsumed_ = offset + static_cast<LONGLONG>(got);
    ResetWindow(static_cast<int>(got));
    return static_cast<int>(got);
}

int MpegFileSource::Seek(LONGLONG offset) {
    PesPacketRecord rec;
    // Distances count payload bytes only, so target is carried from packet to packet by their
    // payload lengths. Nothing changes in the reader until SetPosition, so a failed search leaves
    // the position as it was.
    LONGLONG target = GetPosition(&rec) + offset;
    int error = kStepFailed;
    while (target < 0) {
        PesPacketRecord prev;
        if (!IsProgramStream()) return kBadState;
        if (!PreviousPayloadPacket(rec, &prev, &error)) return error;
        target += prev.payloadLength;
        rec = prev;
    }
    // In a program stream the end of one packet means the start of the next. Only when no further
    // packet is found may the position rest at a packet's end.
    while (target > rec.payloadLength || (target == rec.payloadLength && IsProgramStream() && target > 0)) {
        PesPacketRecord next;
        if (!IsProgramStream()) return kBadState;
        if (!NextPayloadPacket(rec, &next, &error)) {
            if (target == rec.payloadLength) break;
            return error;
        }
        target -= rec.payloadLength;
        rec = next;
    }
    return SetPosition(rec, target);
}

// ---------------------------------------------------------------------------

int MpegPlainFileSource::Attach(FILE* file, int bufferSize) {
    if (file == nullptr || file_ != nullptr) return kBadState;
    file_ = file;
    if (fseeko(file_, 0, SEEK_END) != 0 || (fileSize_ = ftello(file_)) < 0) {
        file_ = nullptr;
        return kFileError;
    }
    // The window is the file range from windowStart_ up to, but not including, windowEnd_ that the
    // ring holds.
    windowStart_ = windowEnd_ = 0;
    int r = SetupBuffer(bufferSize);
    if (r != kOk) {
        file_ = nullptr;
        Clear();
    }
    return r;
}

LONGLONG MpegPlainFileSource::CurrentOffset() const { return windowEnd_ - Held(); }

int MpegPlainFileSource::SeekTo(LONGLONG offset) { return Seek(offset - CurrentOffset()); }

int MpegPlainFileSource::Seek(LONGLONG offset) {
    LONGLONG target = CurrentOffset() + offset;
    // The end of the file is a valid target; it leaves an empty window and returns 0.
    if (target < 0 || target > fileSize_) return kBadState;
    if (fseeko(file_, static_cast<off_t>(target), SEEK_SET) != 0) return kFileError;
    size_t got = std::fread(buffer_, 1, static_cast<size_t>(capacity_), file_);
    windowStart_ = target;
    windowEnd_ = target + static_cast<LONGLONG>(got);
    ResetWindow(static_cast<int>(got));
    return static_cast<int>(got);
}

int MpegPlainFileSource::ReadForward(int writePos, int count) {
    if (fseeko(file_, static_cast<off_t>(windowEnd_), SEEK_SET) != 0) return 0;
    // A request that crosses the ring's end takes two reads: with size_ 4096, writePos 4000 and
    // count 300 they are 96 and 204 bytes. The second is made only if the first was complete, so
    // the bytes stay contiguous.
    int first = std::min(count, size_ - writePos);
    size_t got = std::fread(buffer_ + writePos, 1, static_cast<size_t>(first), file_);
    if (static_cast<int>(got) == first && count > first)
        got += std::fread(buffer_, 1, static_cast<size_t>(count - first), file_);
    windowEnd_ += static_cast<LONGLONG>(got);
    if (windowEnd_ - windowStart_ > capacity_) windowStart_ = windowEnd_ - capacity_;
    return static_cast<int>(got);
}

int MpegPlainFileSource::ReadBackward(int startPos, int count) {
    int n = static_cast<int>(std::min<LONGLONG>(count, windowStart_));
    if (n <= 0) return 0;
    LONGLONG from = windowStart_ - n;
    if (fseeko(file_, static_cast<off_t>(from), SEEK_SET) != 0) return kFileError;
    // A negative dst means the range wraps: startPos 100 and n 300 give -200, so the first 200
    // bytes in file order go to the ring's end and the other 100 to its front.
    int dst = startPos - n;
    if (dst >= 0) {
        if (std::fread(buffer_ + dst, 1, static_cast<size_t>(n), file_) != static_cast<size_t>(n)) return kFileError;
    } else {
        int tail = -dst;  // bytes that wrap to the ring's end
        if (std::fread(buffer_ + size_ - tail, 1, static_cast<size_t>(tail), file_) != static_cast<size_t>(tail))
            return kFileError;
        if (std::fread(buffer_, 1, static_cast<size_t>(startPos), file_) != static_cast<size_t>(startPos))
            return kFileError;
    }
    // The window moves only after the reads succeeded; beyond the capacity it loses bytes at its
    // far end.
    windowStart_ = from;
    if (windowEnd_ - windowStart_ > capacity_) windowEnd_ = windowStart_ + capacity_;
    return n;
}
