// The bit reader every decoder read goes through.
#include "mpeg/bit_reader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace mpeg_status;

MpegBitReader::MpegBitReader() = default;

MpegBitReader::~MpegBitReader() { std::free(buffer_); }

// Returns the object to its unbuffered state. SetupBuffer refuses to run while a buffer exists, so
// this has to come before a second setup. The status goes back to kOk as well, so an earlier error
// is lost here.
void MpegBitReader::Clear() {
    std::free(buffer_);
    buffer_ = nullptr;
    size_ = capacity_ = readPos_ = startPos_ = writePos_ = valid_ = 0;
    fwdChunk_ = bwdChunk_ = 0;
    bitOffset_ = 0;
    status_ = kOk;
}

// The minimum of 11 lets the default chunk meet SetChunk's limits: size 11 gives capacity 10 and
// chunk 5, leaving 5, while size 10 would leave only 4. The buffer gets kMirror extra bytes behind
// the ring for UpdateMirror.
int MpegBitReader::SetupBuffer(int size) {
    if (buffer_ != nullptr || size < 11) return kBadState;
    buffer_ = static_cast<BYTE*>(std::calloc(static_cast<size_t>(size) + kMirror, 1));
    if (buffer_ == nullptr) return kNoMemory;
    size_ = size;
    // One slot stays unused so that equal start and write indices cannot mean both an empty and a
    // full ring.
    capacity_ = size - 1;
    fwdChunk_ = bwdChunk_ = size / 2;
    readPos_ = startPos_ = writePos_ = valid_ = 0;
    bitOffset_ = 0;
    status_ = kOk;
    // The first fill goes through the source's own Seek. On failure Clear frees the buffer and
    // resets the status, so the error survives only in the return value.
    int loaded = CallSeek(0);
    if (loaded < 0) {
        Clear();
        return loaded;
    }
    status_ = kOk;
    return kOk;
}

// Both the chunk and the rest of the capacity must be at least 5 bytes. A refused value leaves the
// old chunk in place.
int MpegBitReader::SetChunk(int value, BOOL backward) {
    if (value < 5 || capacity_ - value < 5) return kBadState;
    (backward ? bwdChunk_ : fwdChunk_) = value;
    return kOk;
}

int MpegBitReader::SetChunks(int forward, int backward) {
    if (forward < 5 || capacity_ - forward < 5 || backward < 5 || capacity_ - backward < 5) return kBadState;
    fwdChunk_ = forward;
    bwdChunk_ = backward;
    return kOk;
}

// Repeats the ring's first bytes behind its end, so a short read that starts near the end can run
// on without wrapping its index. It must follow every write to the ring, or the start code scans
// would compare stale bytes.
void MpegBitReader::UpdateMirror() {
    if (buffer_ != nullptr) std::memcpy(buffer_ + size_, buffer_, std::min(size_, kMirror));
}

// Describes a ring freshly filled from index 0 with `loaded` bytes: the read position is at the
// oldest byte, so nothing lies behind it.
void MpegBitReader::ResetWindow(int loaded) {
    readPos_ = 0;
    bitOffset_ = 0;
    startPos_ = 0;
    writePos_ = loaded % size_;
    valid_ = loaded;
    UpdateMirror();
}

// The offset is relative to the read position: the skips pass their signed byte count. The mirror
// is renewed even when Seek fails, since the ring may have been partly rewritten.
int MpegBitReader::CallSeek(LONGLONG offset) {
    int r = Seek(offset);
    UpdateMirror();
    return r;
}

// Reads more bytes behind the newest one. Only bytes already read are ever
// overwritten, so the read position and everything after it stay held.
int MpegBitReader::RefillForward(int need) {
    if (buffer_ == nullptr) {
        if (status_ == kOk) status_ = kNothing;
        return 0;
    }
    int held = Held();
    // Bytes behind the read position count as room because they may be overwritten. With capacity
    // 2047, chunk 1024 and 2000 bytes held, room and request are both 47.
    int room = capacity_ - held;
    int request = std::min(fwdChunk_, room);
    if (request < need - held) request = std::min(room, need - held);
    // A full ring returns 0 without touching the status, unlike the end of the data, which also
    // returns 0 but records kNothing.
    if (request <= 0) return 0;
    int n = ReadForward(writePos_, request);
    UpdateMirror();
    if (n > 0) {
        n = std::min(n, request);
        writePos_ = (writePos_ + n) % size_;
        valid_ += n;
        // The new bytes have run over the oldest ones, so the start moves to just past the free
        // slot. The request was limited to the room, so the start cannot pass the read position.
        if (valid_ > capacity_) {
            valid_ = capacity_;
            startPos_ = (writePos_ + 1) % size_;
        }
    } else if (n == 0) {
        if (status_ == kOk) status_ = kNothing;
    } else {
        status_ = n;
    }
    return n;
}

// Reads bytes before the oldest one. At least 8 bytes after the read position
// stay held when they were held, so that backward scans do not thrash.
int MpegBitReader::RefillBackward(int need) {
    if (buffer_ == nullptr) {
        if (status_ == kOk) status_ = kNothing;
        return 0;
    }
    int behind = Behind();
    // These bytes are taken out of the room, so the cut at the newest end below cannot reach them.
    int keep = std::min(Held(), 8);
    int room = capacity_ - behind - keep;
    int request = std::min(bwdChunk_, room);
    if (request < need - behind) request = std::min(room, need - behind);
    if (request <= 0) return 0;
    int n = ReadBackward(startPos_, request);
    UpdateMirror();
    if (n > 0) {
        n = std::min(n, request);
        startPos_ = (startPos_ - n + size_) % size_;
        valid_ += n;
        // Here the newest bytes give way: the write index drops to the slot just before the new
        // start, and the unread bytes beyond it must be read again later.
        if (valid_ > capacity_) {
            valid_ = capacity_;
            writePos_ = (startPos_ - 1 + size_) % size_;
        }
    } else if (n == 0) {
        if (status_ == kOk) status_ = kNothing;
    } else {
        status_ = n;
    }
    return n;
}

// Reads from the start of the current byte and ignores the bit offset. A failure also returns 0,
// so only statusOut tells it from a real zero. kNothing is stored only over kOk, which keeps an
// earlier error visible.
DWORD MpegBitReader::PeekWhole(int bytes, int* statusOut) {
    if (Held() < bytes) RefillForward(bytes);
    int held = Held();
    DWORD v = 0;
    if (held < bytes) {
        if (statusOut) *statusOut = status_ < 0 ? status_ : kNothing;
        if (status_ == kOk) status_ = kNothing;
        return 0;
    }
    for (int i = 0; i < bytes; ++i) v = (v << 8) | buffer_[(readPos_ + i) % size_];
    if (statusOut) *statusOut = kOk;
    return v;
}

DWORD MpegBitReader::GetWhole(int bytes, int* statusOut) {
    int st = kOk;
    DWORD v = PeekWhole(bytes, &st);
    if (statusOut) *statusOut = st;
    if (st != kOk) return 0;
    readPos_ = (readPos_ + bytes) % size_;
    // Any bits left in the first byte are consumed with it. On failure neither the position nor
    // the bit offset changes.
    bitOffset_ = 0;
    return v;
}

DWORD MpegBitReader::PeekBits(int n, int* statusOut) {
    if (n < 0 || n + bitOffset_ > 40) {
        status_ = kBadState;
        if (statusOut) *statusOut = kBadState;
        return 0;
    }
    if (n == 0) {
        if (statusOut) *statusOut = kOk;
        return 0;
    }
    // Rounds up to the whole bytes that the bits touch. At bit offset 3 with n = 7 this gives 17
    // >> 3 = 2 bytes; the shift below then drops 16 - 3 - 7 = 6 low bits and the mask keeps 7.
    int bytes = (bitOffset_ + n + 7) >> 3;
    if (Held() < bytes) RefillForward(bytes);
    if (Held() < bytes) {
        if (statusOut) *statusOut = status_ < 0 ? status_ : kNothing;
        if (status_ == kOk) status_ = kNothing;
        return 0;
    }
    uint64_t w = 0;
    for (int i = 0; i < bytes; ++i) w = (w << 8) | buffer_[(readPos_ + i) % size_];
    w >>= bytes * 8 - bitOffset_ - n;
    if (statusOut) *statusOut = kOk;
    return static_cast<DWORD>(w & ((uint64_t(1) << n) - 1));
}

DWORD MpegBitReader::GetBits(int n) {
    if (n > 32) {
        status_ = kBadState;
        return 0;
    }
    int st = kOk;
    DWORD v = PeekBits(n, &st);
    if (st != kOk) return 0;
    SkipBits(n);
    return v;
}

// Near the end of the data the missing bytes read as zero and kNothing is recorded, so a table
// lookup still gets a full word. With AB CD held and bit offset 4 the result is BCD00000.
uint32_t MpegBitReader::ShowWordSlow() {
    RefillForward(4);
    int held = Held();
    if (held >= 4) return ShowWord();
    uint32_t w = 0;
    for (int i = 0; i < 4; ++i) w = (w << 8) | (i < held ? buffer_[(readPos_ + i) % size_] : 0);
    if (status_ == kOk) status_ = kNothing;
    return w << bitOffset_;
}

// Counts from the start of the current byte and clears the bit offset on success. Short moves stay
// in the ring, moderate ones take one refill, and longer ones seek.
int MpegBitReader::SkipForward(int count) {
    if (count < 0) return SkipBackward(-count);
    if (buffer_ == nullptr) return kNothing;
    int held = Held();
    if (count <= held) {
        readPos_ = (readPos_ + count) % size_;
        bitOffset_ = 0;
        return kOk;
    }
    int shortfall = count - held;
    // One refill must be able to cover the shortfall. With chunk 1024, capacity 2047 and 100 bytes
    // held, a skip of 600 refills, while one of 1200 lacks 1100 bytes and seeks.
    if (shortfall < fwdChunk_ && shortfall <= capacity_ - held) {
        int n = RefillForward(count);
        if (n < 0) return n;
        if (Held() >= count) {
            readPos_ = (readPos_ + count) % size_;
            bitOffset_ = 0;
            return kOk;
        }
        // The data ends inside the skip: the position stays where it was.
        if (status_ == kOk || status_ == kNothing) {
            status_ = kNothing;
            return kNothing;
        }
        return status_;
    }
    int r = CallSeek(count);
    if (r >= 0) return kOk;
    if (status_ == kOk) status_ = kNothing;
    return kNothing;
}

int MpegBitReader::SkipBackward(int count) {
    if (count < 0) return SkipForward(-count);
    if (buffer_ == nullptr) return kNothing;
    int behind = Behind();
    if (count <= behind) {
        readPos_ = (readPos_ - count + size_) % size_;
        bitOffset_ = 0;
        return kOk;
    }
    int shortfall = count - behind;
    // The second limit repeats RefillBackward's room, including the 8 bytes it keeps, so a refill
    // is tried only when the whole shortfall fits.
    if (shortfall < bwdChunk_ && shortfall <= capacity_ - behind - std::min(Held(), 8)) {
        int n = RefillBackward(count);
        if (n < 0) return n;
        if (Behind() >= count) {
            readPos_ = (readPos_ - count + size_) % size_;
            bitOffset_ = 0;
            return kOk;
        }
        if (status_ == kOk || status_ == kNothing) {
            status_ = kNothing;
            return kNothing;
        }
        return status_;
    }
    int r = CallSeek(-static_cast<LONGLONG>(count));
    if (r >= 0) return kOk;
    if (status_ == kOk) status_ = kNothing;
    return kNothing;
}

// Stops on the first zero of the next 00 00 01 without consuming it, so a prefix at the current
// position is found again unless the caller moves past it. The search runs only while the status
// is kOk.
void MpegBitReader::NextStartCode() {
    if (buffer_ == nullptr) {
        if (status_ == kOk) status_ = kNothing;
        return;
    }
    if (bitOffset_ != 0) {
        if (Held() < 1) RefillForward(1);
        if (Held() < 1) {
            if (status_ == kOk) status_ = kNothing;
            return;
        }
        // Start codes are byte aligned, so a partly read byte is left behind first.
        readPos_ = (readPos_ + 1) % size_;
        bitOffset_ = 0;
    }
    while (status_ == kOk) {
        int held = Held();
        if (held < 3) {
            if (RefillForward(3) <= 0 || Held() <= held) {
                if (status_ == kOk) status_ = kNothing;
                return;
            }
            continue;
        }
        // Scan what is held; every pass moves on by at least one byte.
        int limit = held - 2;
        int pos = readPos_;
        for (int i = 0; i < limit; ++i) {
            const BYTE* p = buffer_ + pos;  // the mirror covers the wrap
            if (p[2] > 1) {
                // No prefix can start at i, i + 1 or i + 2 with a byte above 1 at i + 2.
                int step = std::min(3, limit - i);
                i += step - 1;
                pos += step;
                if (pos >= size_) pos -= size_;
                continue;
            }
            if (p[0] == 0 && p[1] == 0 && p[2] == 1) {
                readPos_ = pos;
                return;
            }
            if (++pos >= size_) pos -= size_;
        }
        readPos_ = pos;
    }
}

// Finds the nearest start code that begins at least 4 bytes back, so repeated calls walk backwards
// through the stream. When the data begins first, the status is left at kNothing.
void MpegBitReader::PreviousStartCode() {
    if (buffer_ == nullptr) {
        if (status_ == kOk) status_ = kNothing;
        return;
    }
    bitOffset_ = 0;
    // The nearest earlier start code can begin 4 bytes back at the latest.
    if (SkipBackward(4) != kOk) return;
    while (status_ == kOk) {
        // A seek can leave the window with too few bytes ahead for comparing a prefix.
        if (Held() < 3) RefillForward(3);
        if (Held() >= 3) {
            const BYTE* p = buffer_ + readPos_;
            if (p[0] == 0 && p[1] == 0 && p[2] == 1) return;
        } else if (status_ != kOk) {
            return;
        }
        int behind = Behind();
        if (behind > 0) {
            // Scan the held bytes before the read position directly.
            int pos = readPos_;
            for (int i = 0; i < behind; ++i) {
                pos = pos == 0 ? size_ - 1 : pos - 1;
                const BYTE* p = buffer_ + pos;
                if (p[0] == 0 && p[1] == 0 && p[2] == 1) {
                    readPos_ = pos;
                    return;
                }
            }
            readPos_ = pos;
        }
        // The read position is now at the oldest held byte, already tested. One more step back
        // makes the ring load earlier data, and the loop tests the byte it lands on.
        if (SkipBackward(1) != kOk) return;
    }
}
