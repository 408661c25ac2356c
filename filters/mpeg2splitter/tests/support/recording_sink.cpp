/*
 * Records what reaches the input pin: Receive copies each payload into one growing byte vector and
 * notes its offset, times and flags. The pin runs on the streaming thread while a test reads the
 * results, so both share the sink's mutex, and the `ended` event signals the end of stream. Held
 * samples keep a reference until the hold limit, a flush, a stop or ReleaseHeld lets them go.
 */
#include "support/recording_sink.h"

namespace mpeg2splitter_test {

RecordingPin::RecordingPin(RecordingSink* sink, CCritSec* lock, HRESULT* phr)
    : CBaseInputPin(TEXT("Recording input"), sink, lock, phr, u"In"), m_sink(sink) {}

HRESULT RecordingPin::CheckMediaType(const CMediaType*) { return S_OK; }

STDMETHODIMP RecordingPin::Receive(IMediaSample* pSample) {
    HRESULT hr = CBaseInputPin::Receive(pSample);
    // During a flush the base class answers S_FALSE, which is passed on with nothing recorded.
    if (hr != S_OK) return hr;
    BYTE* data = nullptr;
    pSample->GetPointer(&data);
    Delivery d;
    d.length = pSample->GetActualDataLength();
    // A sample with a start but no stop time yields a different success code, so it counts as
    // having no time.
    d.hasTime = pSample->GetTime(&d.start, &d.stop) == S_OK;
    d.sync = pSample->IsSyncPoint() == S_OK;
    d.discontinuity = pSample->IsDiscontinuity() == S_OK;
    {
        std::lock_guard<std::mutex> guard(m_sink->lock);
        d.offset = m_sink->bytes.size();
        m_sink->bytes.insert(m_sink->bytes.end(), data, data + d.length);
        m_sink->deliveries.push_back(d);
        if (m_sink->hold > 0 || m_sink->holdUntilReleased) {
            pSample->AddRef();
            m_sink->held.push_back(pSample);
            // With `hold` at 2, the third sample makes the queue 3 long and the oldest is let go.
            if (!m_sink->holdUntilReleased && m_sink->held.size() > m_sink->hold) {
                m_sink->held.front()->Release();
                m_sink->held.pop_front();
            }
        }
    }
    // Sleeps outside the lock, so a slow sink doesn't block a test reading the results.
    if (m_sink->delayMs) Sleep(m_sink->delayMs);
    return S_OK;
}

STDMETHODIMP RecordingPin::EndOfStream() {
    {
        std::lock_guard<std::mutex> guard(m_sink->lock);
        ++m_sink->endOfStreams;
    }
    m_sink->ended.Set();
    return S_OK;
}

STDMETHODIMP RecordingPin::BeginFlush() {
    CBaseInputPin::BeginFlush();
    // An end of stream from before the flush must not satisfy a later WaitForEnd.
    m_sink->ended.Reset();
    std::lock_guard<std::mutex> guard(m_sink->lock);
    ++m_sink->flushes;
    return S_OK;
}

STDMETHODIMP RecordingPin::EndFlush() {
    if (!m_sink->holdUntilReleased) m_sink->ReleaseHeld();
    {
        std::lock_guard<std::mutex> guard(m_sink->lock);
        // Marks the counts, so that entries from these indexes on are known to have arrived after
        // the flush.
        m_sink->deliveriesAtFlush = m_sink->deliveries.size();
        m_sink->bytesAtFlush = m_sink->bytes.size();
        m_sink->endOfStreamsAtFlush = m_sink->endOfStreams;
    }
    return CBaseInputPin::EndFlush();
}

HRESULT RecordingPin::Inactive() {
    // Held samples go back before the base class decommits the allocator.
    if (!m_sink->holdUntilReleased) m_sink->ReleaseHeld();
    return CBaseInputPin::Inactive();
}

STDMETHODIMP RecordingPin::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) {
    std::lock_guard<std::mutex> guard(m_sink->lock);
    m_sink->segments.push_back(tStart);
    return CBaseInputPin::NewSegment(tStart, tStop, dRate);
}

RecordingSink::RecordingSink()
    : CBaseFilter(TEXT("Recording sink"), nullptr, &m_filterLock, GUID_NULL), m_pin(this, &m_filterLock, nullptr) {}

RecordingSink::~RecordingSink() { ReleaseHeld(); }

void RecordingSink::Clear() {
    std::lock_guard<std::mutex> guard(lock);
    bytes.clear();
    deliveries.clear();
    segments.clear();
    endOfStreams = 0;
    flushes = 0;
    deliveriesAtFlush = bytesAtFlush = 0;
    endOfStreamsAtFlush = 0;
    ended.Reset();
}

// The queue is swapped out under the lock and released outside it, so returning buffers to their
// allocator never happens with the mutex held.
void RecordingSink::ReleaseHeld() {
    std::deque<IMediaSample*> samples;
    {
        std::lock_guard<std::mutex> guard(lock);
        samples.swap(held);
    }
    for (IMediaSample* s : samples) s->Release();
}

}  // namespace mpeg2splitter_test
