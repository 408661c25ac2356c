/*
 * Generates test tones, feeds them into a filter graph by hand and records what comes out at the
 * other end. PushSource copies bytes into a buffer from its pin's allocator and delivers it on the
 * caller's thread; RecordingPin copies each arriving sample into its sink. The sink's records and
 * counters are shared between the streaming and the test thread under m_dataLock, which is
 * released before the base class or the graph is called. Pushing needs a connected pin and a
 * paused or running graph, since a stopped one gives out no buffers.
 */
#include "mp3enc_test/audio_graph.h"

#include <cmath>
#include <cstring>
#include <fstream>

namespace mp3enc_test {

namespace {
// {5B0E6A10-8C42-4F1D-A3E7-1D2C3B4A5F60}, {5B0E6A11-...}
const GUID kPushSourceClsid = {0x5b0e6a10, 0x8c42, 0x4f1d, {0xa3, 0xe7, 0x1d, 0x2c, 0x3b, 0x4a, 0x5f, 0x60}};
const GUID kRecordingSinkClsid = {0x5b0e6a11, 0x8c42, 0x4f1d, {0xa3, 0xe7, 0x1d, 0x2c, 0x3b, 0x4a, 0x5f, 0x60}};
}  // namespace

// Channel c gets hz * (c + 1), so with 440 Hz the left channel carries 440 and the right 880, and
// swapped or mixed channels can be told apart. The amplitude has to fit 16 bits, and a fraction of
// a frame at the end is dropped.
std::vector<int16_t> Sine(DWORD rate, WORD channels, double seconds, double hz, double amplitude) {
    const size_t frames = static_cast<size_t>(seconds * rate);
    std::vector<int16_t> out(frames * channels);
    for (size_t n = 0; n < frames; ++n)
        for (WORD c = 0; c < channels; ++c)
            out[n * channels + c] =
                static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * hz * (c + 1) * n / rate)));
    return out;
}

// ---- PushSource

PushPin::PushPin(PushSource* source, CCritSec* lock, HRESULT* phr)
    : CBaseOutputPin(TEXT("Push pin"), source, lock, phr, u"Out"), m_source(source) {}

// Only the exact type given to the constructor passes, format block included. S_FALSE counts as a
// refusal because the base classes look for S_OK.
HRESULT PushPin::CheckMediaType(const CMediaType* mt) { return *mt == m_source->type ? S_OK : S_FALSE; }

HRESULT PushPin::GetMediaType(int position, CMediaType* mt) {
    if (position < 0) return E_INVALIDARG;
    if (position > 0) return VFW_S_NO_MORE_ITEMS;
    *mt = m_source->type;
    return S_OK;
}

// The downstream's wish for more than 4 buffers is kept and a smaller one is raised to 4, but the
// buffer size is the test's choice alone. An alignment of 0 would be refused by the allocator, so
// it becomes 1.
HRESULT PushPin::DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* props) {
    props->cBuffers = std::max<LONG>(props->cBuffers, 4);
    props->cbBuffer = m_source->bufferSize;
    if (props->cbAlign < 1) props->cbAlign = 1;
    ALLOCATOR_PROPERTIES actual{};
    return alloc->SetProperties(props, &actual);
}

// The base class would try the downstream's allocator first and announce the buffers as writable.
// The read-only case skips that, so the receiver has to cope with buffers it must not change in
// place.
HRESULT PushPin::DecideAllocator(IMemInputPin* pin, IMemAllocator** alloc) {
    if (!m_source->readOnly) return CBaseOutputPin::DecideAllocator(pin, alloc);
    // Our own allocator, handed over read-only.
    HRESULT hr = InitAllocator(alloc);
    if (FAILED(hr)) return hr;
    ALLOCATOR_PROPERTIES props{};
    // The result is ignored because an input pin may have no requirements; the zeroed properties
    // then stand and DecideBufferSize fills them in.
    pin->GetAllocatorRequirements(&props);
    hr = DecideBufferSize(*alloc, &props);
    if (SUCCEEDED(hr)) hr = pin->NotifyAllocator(*alloc, TRUE);
    if (FAILED(hr)) {
        (*alloc)->Release();
        *alloc = nullptr;
    }
    return hr;
}

PushSource::PushSource(const CMediaType& mediaType, HRESULT* phr, LONG size, BOOL ro)
    : CBaseFilter(TEXT("Push source"), nullptr, &m_lock, kPushSourceClsid, phr),
      type(mediaType),
      bufferSize(size),
      readOnly(ro),
      m_pin(std::make_unique<PushPin>(this, &m_lock, phr)) {}

// Waits while all buffers are in use downstream. A stop time without a start time is ignored, and
// a start alone makes a sample with no stop time.
HRESULT PushSource::Push(const void* data, LONG length, const REFERENCE_TIME* start, const REFERENCE_TIME* stop) {
    IMediaSample* sample = nullptr;
    HRESULT hr = m_pin->GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
    if (FAILED(hr)) return hr;
    BYTE* target = nullptr;
    sample->GetPointer(&target);
    // Bytes beyond the buffer are cut off without an error, so a caller must keep each push within
    // bufferSize.
    length = std::min(length, sample->GetSize());
    std::memcpy(target, data, static_cast<size_t>(length));
    sample->SetActualDataLength(length);
    if (start) {
        REFERENCE_TIME begin = *start;
        REFERENCE_TIME end = stop ? *stop : 0;
        sample->SetTime(&begin, stop ? &end : nullptr);
    }
    hr = m_pin->Deliver(sample);
    sample->Release();
    return hr;
}

// The last block may be shorter, and the first failed push ends the run. blockFrames must be above
// 0, or the loop would not advance.
HRESULT PushSource::PushPcm(const std::vector<int16_t>& samples, int blockFrames, REFERENCE_TIME start) {
    const auto* format = reinterpret_cast<const WAVEFORMATEX*>(type.Format());
    const size_t channels = format->nChannels;
    const size_t frames = samples.size() / channels;
    for (size_t first = 0; first < frames; first += static_cast<size_t>(blockFrames)) {
        const size_t n = std::min(frames - first, static_cast<size_t>(blockFrames));
        // Times come from the frame count, not from adding up durations, so rounding does not pile
        // up and each block ends where the next begins. At 44.1 kHz with blocks of 1152, the first
        // ends and the second starts at 261224.
        const REFERENCE_TIME begin = start + static_cast<REFERENCE_TIME>(first) * 10000000 / format->nSamplesPerSec;
        const REFERENCE_TIME end = start + static_cast<REFERENCE_TIME>(first + n) * 10000000 / format->nSamplesPerSec;
        HRESULT hr = Push(samples.data() + first * channels, static_cast<LONG>(n * channels * 2),
                          start >= 0 ? &begin : nullptr, start >= 0 ? &end : nullptr);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

HRESULT PushSource::Flush() {
    HRESULT hr = m_pin->DeliverBeginFlush();
    if (FAILED(hr)) return hr;
    return m_pin->DeliverEndFlush();
}

// ---- RecordingSink

RecordingPin::RecordingPin(RecordingSink* sink, CCritSec* lock, HRESULT* phr)
    : CBaseInputPin(TEXT("Recording pin"), sink, lock, phr, u"In"), m_sink(sink) {}

// The test for an unset function comes first because calling an empty std::function throws.
HRESULT RecordingPin::CheckMediaType(const CMediaType* mt) {
    return !m_sink->accept || m_sink->accept(*mt) ? S_OK : S_FALSE;
}

// The sample is recorded before the base class can refuse it, so data sent during a flush is kept
// and marked too. The bytes are copied because the buffer goes back to its allocator afterwards.
STDMETHODIMP RecordingPin::Receive(IMediaSample* sample) {
    ReceivedSample r;
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    r.data.assign(data, data + sample->GetActualDataLength());
    HRESULT timeResult = sample->GetTime(&r.start, &r.stop);
    // GetTime has a third outcome, a success code for a start without a stop, so only S_OK means
    // that both times are valid.
    r.hasStart = timeResult != VFW_E_SAMPLE_TIME_NOT_SET;
    r.hasStop = timeResult == S_OK;
    r.syncPoint = sample->IsSyncPoint() == S_OK;
    {
        std::lock_guard<std::mutex> g(m_sink->m_dataLock);
        r.duringFlush = m_sink->m_flushing;
        m_sink->m_samples.push_back(std::move(r));
    }
    return CBaseInputPin::Receive(sample);
}

STDMETHODIMP RecordingPin::EndOfStream() {
    {
        std::lock_guard<std::mutex> g(m_sink->m_dataLock);
        ++m_sink->m_endOfStreams;
    }
    // The graph reports completion once its renderers have sent EC_COMPLETE; without this event a
    // test waiting for the end would not return.
    m_sink->NotifyEvent(EC_COMPLETE, S_OK, 0);
    return S_OK;
}

STDMETHODIMP RecordingPin::BeginFlush() {
    {
        std::lock_guard<std::mutex> g(m_sink->m_dataLock);
        // The flag goes up before the base class starts flushing and comes down before it ends, so
        // a sample accepted after the flush is not marked as part of it.
        m_sink->m_flushing = true;
        ++m_sink->m_flushes;
    }
    return CBaseInputPin::BeginFlush();
}

STDMETHODIMP RecordingPin::EndFlush() {
    {
        std::lock_guard<std::mutex> g(m_sink->m_dataLock);
        m_sink->m_flushing = false;
    }
    return CBaseInputPin::EndFlush();
}

RecordingSink::RecordingSink(HRESULT* phr)
    : CBaseFilter(TEXT("Recording sink"), nullptr, &m_lock, kRecordingSinkClsid, phr),
      m_pin(std::make_unique<RecordingPin>(this, &m_lock, phr)) {}

// Returns a copy, so a test can go through the samples while more arrive.
std::vector<ReceivedSample> RecordingSink::Samples() {
    std::lock_guard<std::mutex> g(m_dataLock);
    return m_samples;
}

int RecordingSink::EndOfStreams() {
    std::lock_guard<std::mutex> g(m_dataLock);
    return m_endOfStreams;
}

int RecordingSink::Flushes() {
    std::lock_guard<std::mutex> g(m_dataLock);
    return m_flushes;
}

bool RecordingSink::WriteFile(const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    for (const ReceivedSample& s : Samples())
        out.write(reinterpret_cast<const char*>(s.data.data()), static_cast<std::streamsize>(s.data.size()));
    return static_cast<bool>(out);
}

}  // namespace mp3enc_test
