#pragma once
// Graph pieces for the audio filters' tests: a source the test pushes samples through
// by hand (any time stamps, flushes and ends it likes), a sink that keeps every sample
// it receives; the graph fixture itself is the shared graph test support's.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "dshow/streams.h"
#include "dshow_test/graph_fixture.h"
#include "dshow_test/test_filters.h"

namespace mp3enc_test {

using dshow_test::PcmType;
// 16-bit PCM unless told otherwise.
inline WAVEFORMATEX PcmFormat(DWORD rate, WORD channels, WORD bits = 16) {
    return dshow_test::PcmFormat(rate, channels, bits);
}

// Interleaved 16-bit samples: a sine of `hz` per channel (channel c at hz * (c + 1)).
std::vector<int16_t> Sine(DWORD rate, WORD channels, double seconds, double hz, double amplitude = 12000.0);

class PushSource;

class PushPin : public CBaseOutputPin {
public:
    PushPin(PushSource* source, CCritSec* lock, HRESULT* phr);
    HRESULT CheckMediaType(const CMediaType* mt) override;
    HRESULT GetMediaType(int position, CMediaType* mt) override;
    HRESULT DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* props) override;
    HRESULT DecideAllocator(IMemInputPin* pin, IMemAllocator** alloc) override;

private:
    PushSource* m_source;
};

// Options: the buffer size its allocator asks for, and whether its buffers are
// handed downstream read-only.
class PushSource : public CBaseFilter {
public:
    PushSource(const CMediaType& type, HRESULT* phr, LONG bufferSize = 1 << 16, BOOL readOnly = FALSE);
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? m_pin.get() : nullptr; }

    // While the graph runs or is paused: one sample of these bytes, with a start time
    // (and a stop time) when given.
    HRESULT Push(const void* data, LONG length, const REFERENCE_TIME* start = nullptr,
                 const REFERENCE_TIME* stop = nullptr);
    // Pushes the samples in blocks of `blockFrames`, stamped from `start` on when it is
    // not negative (each block from its first sample's time), unstamped otherwise.
    HRESULT PushPcm(const std::vector<int16_t>& samples, int blockFrames, REFERENCE_TIME start = 0);
    HRESULT EndOfStream() { return m_pin->DeliverEndOfStream(); }
    HRESULT Flush();

    const CMediaType type;
    const LONG bufferSize;
    const BOOL readOnly;

private:
    CCritSec m_lock;
    std::unique_ptr<PushPin> m_pin;
};

struct ReceivedSample {
    std::vector<BYTE> data;
    bool hasStart = false, hasStop = false;
    REFERENCE_TIME start = 0, stop = 0;
    bool syncPoint = false;
    bool duringFlush = false;  // arrived between BeginFlush and EndFlush
};

class RecordingSink;

class RecordingPin : public CBaseInputPin {
public:
    RecordingPin(RecordingSink* sink, CCritSec* lock, HRESULT* phr);
    HRESULT CheckMediaType(const CMediaType* mt) override;
    STDMETHODIMP Receive(IMediaSample* sample) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;

private:
    RecordingSink* m_sink;
};

class RecordingSink : public CBaseFilter {
public:
    explicit RecordingSink(HRESULT* phr);
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? m_pin.get() : nullptr; }

    // Which types the input takes (all when unset).
    std::function<bool(const CMediaType&)> accept;

    std::vector<ReceivedSample> Samples();
    int EndOfStreams();
    int Flushes();
    CMediaType ConnectedType() { return m_pin->CurrentMediaType(); }
    // Every sample's bytes, in order, as one file.
    bool WriteFile(const std::string& path);

private:
    friend class RecordingPin;
    CCritSec m_lock;
    std::mutex m_dataLock;
    std::vector<ReceivedSample> m_samples;
    int m_endOfStreams = 0;
    int m_flushes = 0;
    bool m_flushing = false;
    std::unique_ptr<RecordingPin> m_pin;
};

}  // namespace mp3enc_test
