#pragma once
// A sink for the splitter's graph tests: accepts any type on its one input pin and
// keeps every payload whole, with its times and flags, the segments and the end of
// stream. It can be slow, and it can hold on to samples as a decoder does.
#include <deque>
#include <mutex>
#include <vector>

#include "dshow/streams.h"

namespace mpeg2splitter_test {

struct Delivery {
    size_t offset = 0;  // into RecordingSink::bytes
    LONG length = 0;
    bool hasTime = false;
    REFERENCE_TIME start = 0, stop = 0;
    bool sync = false, discontinuity = false;
};

class RecordingSink;

class RecordingPin : public CBaseInputPin {
public:
    RecordingPin(RecordingSink* sink, CCritSec* lock, HRESULT* phr);
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    STDMETHODIMP Receive(IMediaSample* pSample) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    STDMETHODIMP NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;
    HRESULT Inactive() override;

private:
    RecordingSink* m_sink;
};

class RecordingSink : public CBaseFilter {
public:
    RecordingSink();
    ~RecordingSink() override;
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? &m_pin : nullptr; }
    IPin* Input() { return &m_pin; }

    // Forgets what arrived (not what is held).
    void Clear();
    // Lets go of every held sample.
    void ReleaseHeld();
    // Waits for the end of stream (a flush cancels one that came); false after `ms`.
    bool WaitForEnd(DWORD ms) { return ended.Wait(ms); }

    std::mutex lock;
    std::vector<BYTE> bytes;
    std::vector<Delivery> deliveries;
    std::vector<REFERENCE_TIME> segments;
    int endOfStreams = 0;
    int flushes = 0;
    // Where the deliveries, bytes and ends of stream stood at the last end of flush.
    size_t deliveriesAtFlush = 0;
    size_t bytesAtFlush = 0;
    int endOfStreamsAtFlush = 0;
    CAMEvent ended{TRUE};

    // Set before running.
    DWORD delayMs = 0;               // per sample
    size_t hold = 0;                 // samples kept (the oldest let go beyond that)
    bool holdUntilReleased = false;  // keep every sample until ReleaseHeld, even across Stop
    std::deque<IMediaSample*> held;

private:
    friend class RecordingPin;
    CCritSec m_filterLock;
    RecordingPin m_pin;
};

}  // namespace mpeg2splitter_test
