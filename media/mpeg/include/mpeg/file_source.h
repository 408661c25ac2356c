#pragma once
// Sources that fill the bit reader from a stdio file: MpegFileSource reads a
// video elementary stream, or one video stream of a program stream by following
// its PES packets, in both directions; MpegPlainFileSource reads a file as one
// plain byte range (the stream-type sniff uses it).
#include <cstdio>

#include "mpeg/bit_reader.h"

// One packet's payload in the file. Offsets are 64-bit: files above 2 GiB work.
struct PesPacketRecord {
    int32_t headerLength = 0;    // start code to payload; negative: the search's error
    LONGLONG payloadOffset = 0;  // file offset of the first payload byte
    LONGLONG payloadLength = 0;
};

class MpegFileSource : public MpegBitReader {
public:
    static constexpr int kRecordCount = 80;
    static constexpr int kScanBlock = 1024;
    static constexpr int kLongScanBlock = 65536;

    MpegFileSource();
    ~MpegFileSource() override;

    int Attach(FILE* file, int streamId, int bufferSize);
    void Detach();
    BOOL IsAttached() const { return file_ != nullptr; }
    BOOL IsProgramStream() const { return wantedStartCode_ != 0; }

    void FindPacketForward(LONGLONG offset, PesPacketRecord* record);
    void FindPacketBackward(LONGLONG offset, PesPacketRecord* record);

    int SetPosition(const PesPacketRecord& record, LONGLONG offset);
    LONGLONG GetPosition(PesPacketRecord* record) const;

    // The record of a whole elementary-stream file, or the first packet of the stream.
    int FirstRecord(PesPacketRecord* record);

protected:
    int ReadForward(int writePos, int count) override;
    int ReadBackward(int startPos, int count) override;
    int Seek(LONGLONG offset) override;

private:
    // The chain of packets whose payload bytes are in the ring, oldest first.
    const PesPacketRecord& Oldest() const { return chain_[chainHead_]; }
    const PesPacketRecord& Newest() const { return chain_[(chainHead_ + chainCount_ - 1) % kRecordCount]; }
    void ResetChain(const PesPacketRecord& record);
    void DropOldest();
    void DropNewest();
    BOOL PushNewest(const PesPacketRecord& record);
    BOOL PushOldest(const PesPacketRecord& record);
    int ParsePacketHeader(LONGLONG packetStart, PesPacketRecord* record);
    size_t ReadAt(LONGLONG offset, BYTE* dst, size_t count);
    // The next (or previous) packet of the stream with a payload; false at the end.
    BOOL NextPayloadPacket(const PesPacketRecord& after, PesPacketRecord* out, int* error);
    BOOL PreviousPayloadPacket(const PesPacketRecord& before, PesPacketRecord* out, int* error);

    FILE* file_ = nullptr;
    DWORD wantedStartCode_ = 0;
    PesPacketRecord* chain_ = nullptr;
    int chainHead_ = 0;
    int chainCount_ = 0;
    int constructionStatus_ = mpeg_status::kOk;
    LONGLONG oldestDropped_ = 0;
    LONGLONG newestConsumed_ = 0;
    BYTE* scan_ = nullptr;
    LONGLONG fileSize_ = 0;
    LONGLONG filePos_ = -1;  // where the FILE stands, -1 unknown
};

class MpegPlainFileSource : public MpegBitReader {
public:
    MpegPlainFileSource() = default;
    ~MpegPlainFileSource() override = default;

    int Attach(FILE* file, int bufferSize);
    LONGLONG CurrentOffset() const;
    int SeekTo(LONGLONG offset);

protected:
    int ReadForward(int writePos, int count) override;
    int ReadBackward(int startPos, int count) override;
    int Seek(LONGLONG offset) override;

private:
    FILE* file_ = nullptr;
    LONGLONG windowStart_ = 0;
    LONGLONG windowEnd_ = 0;
    LONGLONG fileSize_ = 0;
};
