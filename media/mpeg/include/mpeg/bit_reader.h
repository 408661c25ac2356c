#pragma once
// The bit reader every decoder read goes through: a byte ring filled by a
// subclass (forwards, backwards or by repositioning), a byte position with a
// bit offset, and start-code searches in both directions.
#include <cstdint>

#include "mpeg/status.h"
#include "win32/types.h"

class MpegBitReader {
public:
    MpegBitReader();
    virtual ~MpegBitReader();
    MpegBitReader(const MpegBitReader&) = delete;
    MpegBitReader& operator=(const MpegBitReader&) = delete;

    void Clear();
    int SetupBuffer(int size);
    int SetChunk(int value, BOOL backward);
    int SetChunks(int forward, int backward);
    int GetChunk(BOOL backward) const { return backward ? bwdChunk_ : fwdChunk_; }

    int SkipForward(int count);
    int SkipBackward(int count);

    // Whole bytes from the read position, big-endian; the bit offset is not applied.
    DWORD PeekByte(int* statusOut = nullptr) { return PeekWhole(1, statusOut); }
    DWORD Peek16(int* statusOut = nullptr) { return PeekWhole(2, statusOut); }
    DWORD Peek32(int* statusOut = nullptr) { return PeekWhole(4, statusOut); }
    DWORD GetByte(int* statusOut = nullptr) { return GetWhole(1, statusOut); }
    DWORD Get16(int* statusOut = nullptr) { return GetWhole(2, statusOut); }
    DWORD Get32(int* statusOut = nullptr) { return GetWhole(4, statusOut); }

    // n bits after the bit offset, right-aligned; n + bit offset at most 40.
    DWORD PeekBits(int n, int* statusOut = nullptr);
    DWORD PeekBitsChecked(int n, int* statusOut) { return PeekBits(n, statusOut); }
    // n bits (at most 32), then past them; nothing moves on a failed read.
    DWORD GetBits(int n);

    void NextStartCode();
    void PreviousStartCode();

    int Status() const { return status_; }
    void SetStatus(int status) { status_ = status; }
    int BitOffset() const { return bitOffset_; }
    void SetBitOffset(int bits) { bitOffset_ = static_cast<BYTE>(bits & 7); }
    int Size() const { return size_; }
    BOOL HasBuffer() const { return buffer_ != nullptr; }

    // Bytes held from the read position on.
    int Held() const {
        int d = writePos_ - readPos_;
        return d < 0 ? d + size_ : d;
    }

    // Hot path of variable-length decoding: the next 25 bits after the bit
    // offset, left-aligned in 32 bits. Bytes past the end of the data read as 0
    // (and the status becomes 0).
    uint32_t ShowWord() {
        if (Held() >= 4) {
            uint32_t w;
            __builtin_memcpy(&w, buffer_ + readPos_, 4);  // the mirror covers the wrap
            return __builtin_bswap32(w) << bitOffset_;
        }
        return ShowWordSlow();
    }
    uint32_t ShowBits(int n) { return ShowWord() >> (32 - n); }  // 1 <= n <= 25
    // Moves past n bits; never beyond the data held.
    void SkipBits(int n) {
        int bits = bitOffset_ + n;
        int bytes = bits >> 3;
        if (bytes >= Held() && !(bytes == Held() && (bits & 7) == 0)) {
            readPos_ = writePos_;
            bitOffset_ = 0;
            if (status_ == mpeg_status::kOk) status_ = mpeg_status::kNothing;
            return;
        }
        readPos_ += bytes;
        if (readPos_ >= size_) readPos_ -= size_;
        bitOffset_ = static_cast<BYTE>(bits & 7);
    }
    uint32_t ReadBits(int n) {  // 1 <= n <= 25
        uint32_t v = ShowBits(n);
        SkipBits(n);
        return v;
    }

    // The read state copied into locals for a tight decode loop, written back
    // by Sync and on destruction. Reads that need a refill go through the reader.
    class Window {
    public:
        explicit Window(MpegBitReader& reader) : r_(&reader) { Reload(); }
        ~Window() {
            if (r_) Sync();
        }
        Window(const Window&) = delete;
        Window& operator=(const Window&) = delete;

        void Rebind(MpegBitReader& reader) {
            Sync();
            r_ = &reader;
            Reload();
        }
        void Sync() {
            r_->readPos_ = pos_;
            r_->bitOffset_ = static_cast<BYTE>(bits_);
        }
        // Writes the read state back and lets go of the reader, which others
        // then read on; nothing more is written back, and the window is not
        // read again.
        void Release() {
            if (r_) Sync();
            r_ = nullptr;
        }
        uint32_t Show() {
            if (held_ >= 4) {
                uint32_t w;
                __builtin_memcpy(&w, buf_ + pos_, 4);
                return __builtin_bswap32(w) << bits_;
            }
            Sync();
            uint32_t w = r_->ShowWord();
            Reload();
            return w;
        }
        void Skip(int n) {
            int b = bits_ + n;
            int bytes = b >> 3;
            if (bytes < held_) {
                pos_ += bytes;
                if (pos_ >= size_) pos_ -= size_;
                held_ -= bytes;
                bits_ = b & 7;
                return;
            }
            Sync();
            r_->SkipBits(n);
            Reload();
        }
        uint32_t Read(int n) {  // 1 <= n <= 25
            uint32_t v = Show() >> (32 - n);
            Skip(n);
            return v;
        }

        // For a loop that keeps its own bit cache: the bytes from the read
        // position on, the bit offset into the first, and how many of them are
        // held and readable in one run (the mirror carries a read across the
        // ring's end). Give the bits consumed back with Skip.
        const BYTE* Data() const { return buf_ + pos_; }
        int BitPos() const { return bits_; }
        int Contiguous() const {
            const int mirror = size_ < kMirror ? size_ : kMirror;
            const int run = size_ + mirror - pos_;
            return held_ < run ? held_ : run;
        }

    private:
        void Reload() {
            buf_ = r_->buffer_;
            size_ = r_->size_;
            pos_ = r_->readPos_;
            bits_ = r_->bitOffset_;
            held_ = r_->Held();
        }
        MpegBitReader* r_;
        const BYTE* buf_ = nullptr;
        int size_ = 0;
        int pos_ = 0;
        int bits_ = 0;
        int held_ = 0;
    };

protected:
    virtual int ReadForward(int writePos, int count) = 0;
    virtual int ReadBackward(int startPos, int count) = 0;
    // Loads the stream from (read position + offset) on into the ring from
    // position 0 and resets the window; returns the bytes loaded or an error.
    virtual int Seek(LONGLONG offset) = 0;

    // After a subclass loaded `loaded` bytes at position 0.
    void ResetWindow(int loaded);
    // Bytes before the read position that are still held.
    int Behind() const { return valid_ - Held(); }

    BYTE* buffer_ = nullptr;
    int size_ = 0;
    int capacity_ = 0;
    int readPos_ = 0;
    BYTE bitOffset_ = 0;
    int startPos_ = 0;
    int writePos_ = 0;
    int valid_ = 0;
    int fwdChunk_ = 0;
    int bwdChunk_ = 0;
    int status_ = mpeg_status::kOk;

private:
    static constexpr int kMirror = 8;  // ring bytes 0..7 repeated behind the end
    void UpdateMirror();
    int RefillForward(int need);
    int RefillBackward(int need);
    DWORD PeekWhole(int bytes, int* statusOut);
    DWORD GetWhole(int bytes, int* statusOut);
    uint32_t ShowWordSlow();
    int CallSeek(LONGLONG offset);
};
