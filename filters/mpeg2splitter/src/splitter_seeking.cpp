// CSplitterSeeking: an output pin's IMediaSeeking.
#include "splitter_seeking.h"

#include <algorithm>

#include "splitter_filter.h"

namespace mpeg2splitter {

namespace {
constexpr REFERENCE_TIME kReplayBelow = 15000000;  // starts below 1.5 s replay from byte 0
constexpr REFERENCE_TIME kLead = 10000000;         // land about a second before the start
constexpr REFERENCE_TIME kCloseEnough = 5000000;
constexpr LONGLONG kNearBytes = 0x20001;
constexpr int kMaxProbes = 64;
}  // namespace

CSplitterSeeking::CSplitterSeeking(CSplitterOutputPin* pin, CSplitterFilterBase* filter, HRESULT* phr)
    : CSourceSeeking(TEXT("Seeking"), static_cast<IPin*>(pin), phr, &m_lock), m_pin(pin), m_filter(filter) {
    m_rtDuration = m_rtStop = filter->Duration();
    m_rtStart = 0;
}

HRESULT CSplitterSeeking::ChangeStart() {
    REFERENCE_TIME start, stop;
    {
        CAutoLock lock(&m_lock);
        start = m_rtStart;
        stop = m_rtStop;
    }
    if (start < stop) m_filter->SeekTo(m_pin, start, stop);
    return S_OK;
}

// ---- the filter's side ----

HRESULT CSplitterFilterBase::SeekTo(CSplitterOutputPin* pin, REFERENCE_TIME start, REFERENCE_TIME) {
    CAutoLock filterLock(&m_filterLock);
    if (!m_input || !m_input->IsConnected() || !m_parser) return S_OK;
    {
        // With video and audio both connected, only the video pin's seeks count.
        CAutoLock listLock(&m_pinListLock);
        if (m_outputs.size() > 1 && m_outputs[0]->IsConnected() && m_outputs[1]->IsConnected() &&
            std::u16string_view(pin->Name()) != u"Video")
            return S_OK;
    }
    IAsyncReader* upstream = m_input->Reader();
    if (!upstream) return S_OK;
    AsyncStreamReader reader(upstream);
    upstream->Release();
    LONGLONG length = 0;
    if (FAILED(reader.GetLength(&length))) length = 0;
    {
        CAutoLock lock(&m_streamingLock);
        if (m_seekState != 0) return S_OK;
        m_seekState = 1;
    }
    LONGLONG answer = 0;
    int target = 0;
    if (start >= kReplayBelow) {
        answer = Bisect(&reader, length, start);
        CAutoLock lock(&m_streamingLock);
        // A video decoder needs a sequence header before data from the middle.
        target = m_parser->HasSequenceHeader() || !m_parser->HasVideo() ? 0 : 2;
    }
    {
        CAutoLock lock(&m_streamingLock);
        m_seekTargetState = target;
        m_seekTargetStart = start;
        m_pendingSeek = answer * UNITS;
    }
    // A running reader flushes, and the seek takes effect at the end of the flush.
    m_input->PullPin().Seek(target == 2 ? 0 : answer * UNITS, length * UNITS);
    CAutoLock lock(&m_streamingLock);
    ApplySeek();
    return S_OK;
}

void CSplitterFilterBase::ApplySeek() {
    if (m_seekState != 1) return;
    m_seekState = m_seekTargetState;
    m_seekStart = m_seekTargetStart;
}

LONGLONG CSplitterFilterBase::Bisect(StreamReader* reader, LONGLONG length, REFERENCE_TIME start) {
    LONGLONG position = length / 2;
    if (m_duration > 0) {
        const double share =
            static_cast<double>(std::max<REFERENCE_TIME>(start - kReplayBelow, 0)) / static_cast<double>(m_duration);
        // A start past the end still probes inside the file.
        position = static_cast<LONGLONG>(std::min(share, 1.0) * static_cast<double>(length));
    }
    position = std::clamp<LONGLONG>(position, 0, std::max<LONGLONG>(length - 1, 0));
    const REFERENCE_TIME target = std::max<REFERENCE_TIME>(start - kLead, 0);
    LONGLONG low = 0, high = length;
    std::vector<BYTE> window;
    for (int probe = 0; probe < kMaxProbes; ++probe) {
        LONGLONG at = position;
        CPsParser::Stamp stamp;
        bool found = false;
        {
            CAutoLock lock(&m_streamingLock);
            if (FAILED(m_parser->NextStamp(reader, length, length, &at, window, &stamp, &found))) return low;
        }
        REFERENCE_TIME t = 0;  // no time stamp up to the end counts as time 0
        if (!found) {
            high = position;
            if (high - low < kNearBytes) return low;
        } else {
            t = stamp.time;
        }
        if (target - t >= 0 && target - t <= kCloseEnough) return position;
        if (high - low < kNearBytes) return low;
        if (t < target) {
            low = position;
            position = (position + high) / 2;
        } else {
            high = position;
            position = (position + low) / 2;
        }
    }
    return low;
}

}  // namespace mpeg2splitter
