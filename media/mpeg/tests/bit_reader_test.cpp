// The bit reader over a memory source, and the file sources over small files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "mpeg/bit_reader.h"
#include "mpeg/file_source.h"
#include "testing/temp_dir.h"

using namespace mpeg_status;

namespace {

// A source over bytes in memory, with the same contract as the file sources.
class MemoryReader : public MpegBitReader {
public:
    explicit MemoryReader(std::vector<BYTE> data) : data_(std::move(data)) {}

protected:
    // The n bytes from end_ onwards go into the ring at writePos, each index reduced modulo size_
    // so that a run may cross the wrap. At the end of data_ the count is cut short, down to 0, and
    // that is how the caller learns that nothing is left.
    int ReadForward(int writePos, int count) override {
        int n = static_cast<int>(std::min<size_t>(count, data_.size() - end_));
        for (int i = 0; i < n; ++i) buffer_[(writePos + i) % size_] = data_[end_ + i];
        end_ += n;
        // The ring holds at most capacity_ bytes, so appending drops the oldest ones. With a
        // capacity_ of 15, start_ 0 and end_ 20, start_ moves up to 5.
        if (end_ - start_ > static_cast<size_t>(capacity_)) start_ = end_ - capacity_;
        return n;
    }
    // Mirror image of ReadForward: bytes are stored downwards from just before startPos, nearest
    // first, so a short read still leaves them adjacent to the held data.
    int ReadBackward(int startPos, int count) override {
        int n = static_cast<int>(std::min<size_t>(count, start_));
        // Adding size_ before the modulo keeps the index from going negative: startPos 2 and i 5
        // in a ring of 16 give 13.
        for (int i = 1; i <= n; ++i) buffer_[(startPos - i + size_) % size_] = data_[start_ - i];
        start_ -= n;
        // Growing at the front pushes out the newest bytes, so end_ comes down. A later
        // ReadForward then fetches them again from data_.
        if (end_ - start_ > static_cast<size_t>(capacity_)) end_ = start_ + capacity_;
        return n;
    }
    int Seek(LONGLONG offset) override {
        // The offset counts from the read position, which lies Held() bytes before end_. With end_
        // 30, 10 bytes held and an offset of 5, the target is 25. A target equal to the data size
        // is accepted and loads nothing.
        LONGLONG target = static_cast<LONGLONG>(end_) - Held() + offset;
        if (target < 0 || target > static_cast<LONGLONG>(data_.size())) return kBadState;
        int n = static_cast<int>(std::min<LONGLONG>(capacity_, static_cast<LONGLONG>(data_.size()) - target));
        // The window is refilled from index 0 of the ring, so start_, end_ and ResetWindow must
        // all change together to describe the new contents.
        std::memcpy(buffer_, data_.data() + target, n);
        start_ = static_cast<size_t>(target);
        end_ = start_ + n;
        ResetWindow(n);
        return n;
    }

private:
    std::vector<BYTE> data_;
    // start_ and end_ bound the part of data_ now in the ring, as the half-open range [start_,
    // end_). Both include bytes already read but still kept for going back.
    size_t start_ = 0;
    size_t end_ = 0;
};

// Values run from 0x10 to 0xD7 and repeat every 200 bytes. None is zero, so zero fill stands out,
// and neighbours always differ, so a read that is off by one shows up.
std::vector<BYTE> Counting(int n) {
    std::vector<BYTE> v(n);
    for (int i = 0; i < n; ++i) v[i] = static_cast<BYTE>(0x10 + i % 200);
    return v;
}

// Ten bytes are refused here, while a later test sets up 11. A 2048-byte buffer starts with chunks
// of half its size in both directions, and SetChunk rejects values too near either end of the
// range.
TEST(MpegBitReader, SetupBufferRefusesTinyBuffersAndHalvesChunks) {
    MemoryReader small(Counting(100));
    EXPECT_EQ(small.SetupBuffer(10), kBadState);
    MemoryReader r(Counting(100));
    ASSERT_EQ(r.SetupBuffer(2048), kOk);
    EXPECT_EQ(r.GetChunk(FALSE), 1024);
    EXPECT_EQ(r.GetChunk(TRUE), 1024);
    EXPECT_EQ(r.SetupBuffer(2048), kBadState);  // already set up
    EXPECT_EQ(r.SetChunk(4, FALSE), kBadState);
    EXPECT_EQ(r.SetChunk(2045, FALSE), kBadState);
}

TEST(MpegBitReader, PeeksAcrossTheRingWrapInStreamOrder) {
    MemoryReader r(Counting(200));
    ASSERT_EQ(r.SetupBuffer(16), kOk);
    // Walk far enough that reads wrap around the 16-byte ring many times.
    for (int i = 0; i < 150; ++i) {
        int st = 0;
        DWORD v = r.Peek16(&st);
        ASSERT_EQ(st, kOk) << i;
        ASSERT_EQ(v, (DWORD(0x10 + i % 200) << 8) | DWORD(0x10 + (i + 1) % 200)) << i;
        ASSERT_EQ(r.ShowBits(16), v) << i;
        // Neither Peek16 nor ShowBits consumes anything, so this skip alone moves the reader, one
        // byte per round.
        ASSERT_EQ(r.SkipForward(1), kOk);
    }
}

TEST(MpegBitReader, WindowDataRunsAcrossTheRingWrapWithinHeldBytes) {
    MemoryReader r(Counting(200));
    ASSERT_EQ(r.SetupBuffer(32), kOk);
    ASSERT_EQ(r.SetChunk(26, FALSE), kOk);  // holds far more than the mirror spans
    for (int i = 0; i < 150; ++i) {
        ASSERT_EQ(r.PeekByte(), DWORD(0x10 + i % 200)) << i;  // fills the ring
        MpegBitReader::Window w(r);
        const int run = w.Contiguous();
        // A run longer than Held() would expose ring bytes that are not part of the stream at this
        // position.
        ASSERT_LE(run, r.Held()) << i;
        for (int k = 0; k < run; ++k) ASSERT_EQ(w.Data()[k], BYTE(0x10 + (i + k) % 200)) << i << " " << k;
        // Skip counts bits, so 8 moves one byte. The next round's PeekByte must see that move once
        // the window has gone out of scope.
        w.Skip(8);
    }
}

TEST(MpegBitReader, BitReadsCarryIntoBytes) {
    MemoryReader r({0xA5, 0x0F, 0xF0, 0x12, 0x34});
    ASSERT_EQ(r.SetupBuffer(64), kOk);
    EXPECT_EQ(r.GetBits(3), 0x5u);      // 101
    EXPECT_EQ(r.GetBits(9), 0x50u);     // 0 0101 0000
    EXPECT_EQ(r.PeekBits(12), 0xFF0u);  // 1111 1111 0000
    // Twelve bits are used up so far, so these 16 start in the low half of 0x0F and end in the
    // high half of 0x12: F, F0, 1.
    EXPECT_EQ(r.GetBits(16), 0xFF01u);
    EXPECT_EQ(r.GetByte(), 0x12u);  // the partly read byte counts whole
    // An oversized request yields 0 and kBadState, whereas running out of data is reported as
    // kNothing.
    EXPECT_EQ(r.PeekBits(41), 0u);
    EXPECT_EQ(r.Status(), kBadState);
}

TEST(MpegBitReader, SkipPastTheEndKeepsThePosition) {
    MemoryReader r(Counting(40));
    ASSERT_EQ(r.SetupBuffer(16), kOk);
    ASSERT_EQ(r.SkipForward(30), kOk);
    // From 30, skipping 20 would reach 50 of 40 bytes. The skip is refused as a whole, not cut to
    // the 10 bytes that remain.
    EXPECT_EQ(r.SkipForward(20), kNothing);
    EXPECT_EQ(r.Status(), kNothing);
    r.SetStatus(kOk);
    EXPECT_EQ(r.PeekByte(), DWORD(0x10 + 30));
    EXPECT_EQ(r.SkipBackward(25), kOk);
    EXPECT_EQ(r.PeekByte(), DWORD(0x10 + 5));
    // One byte too many: the reader stands at 5, so going back 6 would land before the data.
    EXPECT_EQ(r.SkipBackward(6), kNothing);
    r.SetStatus(kOk);
    EXPECT_EQ(r.PeekByte(), DWORD(0x10 + 5));
}

TEST(MpegBitReader, DataEndReadsAsZeroAndStopsTheReader) {
    MemoryReader r({0xFF, 0xFF});
    ASSERT_EQ(r.SetupBuffer(16), kOk);
    // Two bytes exist, so the lower 16 bits of the word are filled with zeros and the status tells
    // that the data ran short.
    EXPECT_EQ(r.ShowWord(), 0xFFFF0000u);
    EXPECT_EQ(r.Status(), kNothing);
    r.SkipBits(30);  // never beyond the data
    EXPECT_EQ(r.Held(), 0);
}

TEST(MpegBitReader, NextStartCodeStopsAtThePrefix) {
    MemoryReader r({0x12, 0x00, 0x00, 0x00, 0x01, 0xB3, 0x44});
    ASSERT_EQ(r.SetupBuffer(16), kOk);
    r.GetBits(3);
    // The search begins inside the first byte. Three zeros come before the 01, and the reader must
    // stop at the second of them, where the prefix 00 00 01 begins.
    r.NextStartCode();
    EXPECT_EQ(r.Status(), kOk);
    EXPECT_EQ(r.Peek32(), 0x000001B3u);
    r.Get32();
    r.NextStartCode();  // none left: the search ends, and does not spin
    EXPECT_EQ(r.Status(), kNothing);
}

// The code lies 4321 bytes in and the ring has 11, so the search has to refill many times without
// losing a prefix split between two refills.
TEST(MpegBitReader, NextStartCodeFindsCodesBeyondSmallRings) {
    std::vector<BYTE> data(5000, 0xFF);
    const BYTE code[] = {0, 0, 1, 0xB8};
    std::copy(code, code + 4, data.begin() + 4321);
    MemoryReader r(data);
    ASSERT_EQ(r.SetupBuffer(11), kOk);
    r.NextStartCode();
    ASSERT_EQ(r.Status(), kOk);
    EXPECT_EQ(r.Peek32(), 0x1B8u);
}

TEST(MpegBitReader, PreviousStartCodeFindsTheEarlierCode) {
    std::vector<BYTE> data(3000, 0x55);
    const BYTE first[] = {0, 0, 1, 0xB3};
    const BYTE second[] = {0, 0, 1, 0x00};
    std::copy(first, first + 4, data.begin() + 100);
    std::copy(second, second + 4, data.begin() + 2500);
    MemoryReader r(data);
    ASSERT_EQ(r.SetupBuffer(64), kOk);
    // Brings the reader exactly onto the second code; the search back then covers 2400 bytes
    // through a 64-byte ring.
    ASSERT_EQ(r.SkipForward(2500), kOk);
    ASSERT_EQ(r.Peek32(), 0x100u);
    r.PreviousStartCode();  // standing on a code finds the one before it
    ASSERT_EQ(r.Status(), kOk);
    EXPECT_EQ(r.Peek32(), 0x1B3u);
    r.PreviousStartCode();
    EXPECT_EQ(r.Status(), kNothing);
}

// Packets of a program stream: wanted video packets with empty and MPEG-1
// headers, foreign packets between them.
std::vector<BYTE> ProgramStream(std::vector<std::vector<BYTE>> payloads) {
    std::vector<BYTE> out = {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 0, 0, 3, 0xF8};
    for (size_t i = 0; i < payloads.size(); ++i) {
        // a foreign audio packet first
        std::vector<BYTE> audio = {0, 0, 1, 0xC0, 0, 5, 0x0F, 1, 2, 3, 4};
        out.insert(out.end(), audio.begin(), audio.end());
        std::vector<BYTE> header;
        if (i % 2 == 0) {
            header = {0x80, 0x80, 0x05, 0x21, 0, 1, 0, 1};  // MPEG-2 header with a PTS
        } else {
            header = {0xFF, 0xFF, 0x40, 0x20, 0x31, 0, 1, 0, 1, 0x11, 0, 1, 0, 1};  // stuffing, STD, PTS+DTS
        }
        // The packet length field counts what follows it, header remainder and payload, but not
        // the 6 bytes of start code and length. Ten payload bytes behind the 8-byte MPEG-2 header
        // give 18.
        size_t length = header.size() + payloads[i].size();
        out.insert(out.end(), {0, 0, 1, 0xE0, static_cast<BYTE>(length >> 8), static_cast<BYTE>(length)});
        out.insert(out.end(), header.begin(), header.end());
        out.insert(out.end(), payloads[i].begin(), payloads[i].end());
    }
    out.insert(out.end(), {0, 0, 1, 0xB9});
    return out;
}

class MpegFileSourceTest : public testing_support::TempDirTest {};

TEST_F(MpegFileSourceTest, FollowsTheVideoPacketsInBothDirections) {
    std::vector<std::vector<BYTE>> payloads;
    std::vector<BYTE> expected;
    for (int p = 0; p < 40; ++p) {
        // Sizes run from 37 to 76 bytes, so some payloads exceed the 64-byte buffer. Every fifth
        // packet is empty, and as p is odd and even in turn there, both header kinds occur without
        // a payload. The total is 1800 bytes.
        std::vector<BYTE> payload(p % 5 == 3 ? 0 : 37 + p);  // some packets are empty
        // Each byte holds its own position in the joined video stream modulo 256, so a lost or
        // repeated packet shifts all that follows.
        for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<BYTE>(expected.size() + i);
        expected.insert(expected.end(), payload.begin(), payload.end());
        payloads.push_back(payload);
    }
    const std::string path = tmp.file("ps.mpg");
    testing_support::TempDir::WriteFile(path, std::string(reinterpret_cast<const char*>(ProgramStream(payloads).data()),
                                                          ProgramStream(payloads).size()));
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    MpegFileSource source;
    ASSERT_EQ(source.Attach(f, 0xE0, 64), kOk);
    for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(source.GetByte(), expected[i]) << i;
    }
    EXPECT_EQ(source.Held(), 0);
    // Back across many packets, then forwards again.
    ASSERT_EQ(source.SkipBackward(static_cast<int>(expected.size()) - 5), kOk);
    for (size_t i = 5; i < 200; ++i) ASSERT_EQ(source.GetByte(), expected[i]) << i;
    // A long jump forwards goes through Seek.
    ASSERT_EQ(source.SkipForward(900), kOk);
    // 200 bytes were read again and 900 skipped, hence 1100; going back 1000 then gives 100.
    EXPECT_EQ(source.PeekByte(), expected[1100]);
    ASSERT_EQ(source.SkipBackward(1000), kOk);
    EXPECT_EQ(source.PeekByte(), expected[100]);
    PesPacketRecord record;
    // The packet record and the returned offset together name a position, and handing both to
    // SetPosition must lead back to the same byte.
    LONGLONG offset = source.GetPosition(&record);
    EXPECT_GT(record.payloadLength, 0);
    EXPECT_EQ(source.SetPosition(record, offset) > 0, true);
    EXPECT_EQ(source.PeekByte(), expected[100]);
    // The test opened the file and closes it itself, so the source has to let go of it first.
    source.Detach();
    std::fclose(f);
}

TEST_F(MpegFileSourceTest, PacketHeaderLengths) {
    std::vector<BYTE> payload(10, 0x42);
    const std::string path = tmp.file("one.mpg");
    auto bytes = ProgramStream({payload, payload});
    testing_support::TempDir::WriteFile(path, std::string(bytes.begin(), bytes.end()));
    FILE* f = std::fopen(path.c_str(), "rb");
    MpegFileSource source;
    ASSERT_EQ(source.Attach(f, 0xE0, 64), kOk);
    PesPacketRecord first, second;
    source.FindPacketForward(0, &first);
    // Header lengths count from the packet's start code: 9 fixed bytes of an MPEG-2 header, then 5
    // of time stamp. Getting here also means passing over the pack header and the audio packet.
    EXPECT_EQ(first.headerLength, 9 + 5);
    // The search resumes right behind the first payload, where the next audio packet stands.
    source.FindPacketForward(first.payloadOffset + first.payloadLength, &second);
    EXPECT_EQ(second.headerLength, 7 + 2 + 2 + 9);  // stuffing, STD buffer, both time stamps
    EXPECT_EQ(second.payloadLength, 10);
    PesPacketRecord back;
    // Starting at the end of the file, the backward search must pass the end code and settle on
    // the last video packet.
    source.FindPacketBackward(static_cast<LONGLONG>(bytes.size()), &back);
    EXPECT_EQ(back.payloadOffset, second.payloadOffset);
    source.Detach();
    std::fclose(f);
}

TEST_F(MpegFileSourceTest, RefusesBadArgumentsAndStreamsWithoutVideo) {
    const std::string path = tmp.file("audio.mpg");
    std::vector<BYTE> bytes = {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 0, 0, 3, 0xF8, 0, 0, 1, 0xC0, 0, 2, 0x0F, 9};
    testing_support::TempDir::WriteFile(path, std::string(bytes.begin(), bytes.end()));
    FILE* f = std::fopen(path.c_str(), "rb");
    MpegFileSource source;
    EXPECT_EQ(source.Attach(nullptr, 0xE0, 64), kBadState);
    EXPECT_EQ(source.Attach(f, 0xB0, 64), kBadState);
    // The arguments are fine, but the file has only an audio packet, so the result is kNothing.
    // The source stays unattached, which lets the next Attach succeed.
    EXPECT_EQ(source.Attach(f, 0xE0, 64), kNothing);
    ASSERT_EQ(source.Attach(f, 0, 64), kOk);  // as an elementary stream
    // A source that is already attached refuses another Attach until Detach.
    EXPECT_EQ(source.Attach(f, 0, 64), kBadState);
    source.Detach();
    std::fclose(f);
}

}  // namespace
