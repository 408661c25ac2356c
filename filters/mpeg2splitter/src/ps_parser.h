#pragma once
// CPsParser: the byte-level half of the splitter. It scans the start of a program
// stream for its elementary streams (one output pin each) and its duration, cuts
// the pending input into PES packets and hands each payload, time-stamped, to the
// pin of its stream, and finds time-stamped packets for the seek search.
#include <memory>
#include <vector>

#include "dshow/streams.h"
#include "pes.h"
#include "stream_reader.h"

namespace mpeg2splitter {

// The parser's view of one output pin.
class StreamSink {
public:
    virtual HRESULT Deliver(const BYTE* data, LONG length, REFERENCE_TIME time, BOOL hasTime) = 0;
    virtual HRESULT AddMediaType(const CMediaType& mt) = 0;
    virtual HRESULT GetConnectionType(CMediaType* mt) = 0;

protected:
    ~StreamSink() = default;
};

// The filter's side: a new output pin of that name, and the sink that feeds it.
class StreamPinFactory {
public:
    virtual HRESULT CreateStreamPin(LPCWSTR name, StreamSink** sink) = 0;

protected:
    ~StreamPinFactory() = default;
};

// One discovered elementary stream.
struct PsStream {
    BYTE streamId = 0;
    bool hasSubId = false;
    BYTE subId = 0;  // the first payload byte of the private-stream-1 packets it takes
    int kind = 0;
    int skip = 0;          // bytes after the PES header that are not payload
    bool pesMode = false;  // deliver whole PES packets
    StreamSink* sink = nullptr;
    PsStream* next = nullptr;  // the next record of the same stream id
};

class CPsParser {
public:
    static constexpr LONG kScanBytes = 0x640000;
    static constexpr LONG kBufferSize = 0x10000;
    static constexpr LONG kBufferCount = 16;

    // `pixelsPerInch`: the screen's horizontal pixels per logical inch, for the video type.
    CPsParser(StreamPinFactory* factory, int pixelsPerInch);
    ~CPsParser();
    CPsParser(const CPsParser&) = delete;
    CPsParser& operator=(const CPsParser&) = delete;

    // Scan, stream discovery and duration. VFW_E_TYPE_NOT_ACCEPTED when no time stamp, no
    // audio or video stream, or no stream it can deliver was found.
    HRESULT Open(StreamReader* reader);
    void GetAllocatorRequirements(LONG* size, LONG* count) const {
        *size = kBufferSize;
        *count = kBufferCount;
    }
    // Each pin connected with major type MPEG2_PES gets whole packets.
    void RefreshDeliveryModes();
    // Delivers every complete packet of the data; *consumed says how far it got. A packet
    // cut off at the end stays pending, unless `atEnd` says no more data will follow.
    HRESULT Process(const BYTE* data, LONG length, LONG* consumed, BOOL headerOnly, BOOL atEnd = FALSE);
    void SelectStream(int kind, int subId);
    HRESULT CreateDvdStream(int kind, int channels, int rateKHz);
    void GetSelectedIds(BYTE* ac3, BYTE* lpcm, BYTE* subpicture) const;
    void SetOption(int flag) { m_option = flag; }
    // The next time-stamped packet the seek search goes by: 1 with its time, the offset
    // past it and its payload, or 0 with the bytes walked.
    int FindTimestamp(const BYTE* data, LONG length, LONG* consumed, REFERENCE_TIME* time, const BYTE** payload,
                      BOOL atEnd = FALSE) const;
    REFERENCE_TIME GetDuration() const { return m_duration; }
    BOOL HasSequenceHeader() const { return m_sequenceHeaderDelivered; }
    // Stream discovery for one scanned packet.
    HRESULT OnPayload(DWORD startCode, const BYTE* payload, LONG length);

    // Whether the program has a video stream: without one, audio packets give the times
    // of the duration and seek searches, and no sequence header is waited for.
    bool HasVideo() const { return FirstOfKind(16) != nullptr; }
    // The next time-stamped packet in the file at or after *position (before `limit`),
    // read in windows; *position moves past it.
    struct Stamp {
        LONGLONG position = 0;         // of the packet
        LONGLONG payloadPosition = 0;  // of its payload
        REFERENCE_TIME time = 0;
        const PsStream* stream = nullptr;
        const BYTE* payload = nullptr;  // in `window`, valid until the next read
        size_t payloadLength = 0;
    };
    HRESULT NextStamp(StreamReader* reader, LONGLONG fileLength, LONGLONG limit, LONGLONG* position,
                      std::vector<BYTE>& window, Stamp* out, bool* found) const;

private:
    struct Found {
        size_t packet = 0, payload = 0, end = 0;
        REFERENCE_TIME time = 0;
        const PsStream* stream = nullptr;
    };
    bool FindStamp(const BYTE* data, size_t length, bool atEnd, size_t* walked, Found* out) const;
    PsStream* Match(BYTE id, const BYTE* payload, size_t length) const;
    const PsStream* FirstOfKind(int kind) const;
    bool Stamped(const PsStream* s) const;
    HRESULT CreateRecord(BYTE id, bool hasSubId, BYTE subId, int kind, int skip, LPCWSTR name, const CMediaType& mt,
                         bool pesCopy);
    HRESULT Scan(const BYTE* buffer, size_t size);
    HRESULT FindFrameRate(StreamReader* reader, LONGLONG length, int* code);
    HRESULT FindDuration(StreamReader* reader, LONGLONG length, int frameRateCode);
    // The picture start codes in the payloads of `video` from the packet at `position`
    // to the end of the file.
    HRESULT CountPictures(StreamReader* reader, LONGLONG length, LONGLONG position, const PsStream* video,
                          std::vector<BYTE>& window, LONGLONG* pictures) const;
    REFERENCE_TIME TimeOf(LONGLONG pts) const { return PtsToTime(pts, m_firstPts); }

    StreamPinFactory* m_factory;
    int m_pixelsPerInch;
    LONGLONG m_firstPts = 0;
    bool m_haveFirstPts = false;
    BYTE m_firstAudioId = 0;
    BYTE m_firstVideoId = 0;
    bool m_sequenceHeaderDelivered = false;
    bool m_ac3Synced = false;
    REFERENCE_TIME m_duration = 0;
    int m_option = 0;
    PsStream* m_table[0x100 - 0xBC] = {};
    std::vector<std::unique_ptr<PsStream>> m_records;
};

}  // namespace mpeg2splitter
