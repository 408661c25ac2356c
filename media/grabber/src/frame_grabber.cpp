// CFrameGrabber: source, optional decoder and the grabber's renderer in one graph.
#include "grabber/frame_grabber.h"

#include <cmath>

#include "dshow/filters.h"
#include "grabber_detail.h"
#include "grabber/graph_functions.h"
#include "win32/systime.h"
#include "win32/text.h"

using grabber::detail::SafeRelease;

namespace {

// Builds a graph once in Open and then runs it in GrabAt until a picture arrives. GrabAt seeks,
// arms the renderer with the callback, starts the graph and polls, while the picture itself is
// delivered on the graph's streaming thread. The renderer's Delivered flag is what links the two
// threads. Open has to succeed before GrabAt can do anything useful, because it obtains the
// control, event and seeking interfaces that GrabAt checks for.
constexpr DWORD kLongestWaitMs = 5999;
constexpr LONG kEventWaitMs = 10;
constexpr DWORD kPollMs = 10;

}  // namespace

CFrameGrabber::CFrameGrabber() = default;

CFrameGrabber::~CFrameGrabber() {
    SafeRelease(m_pGraph);
    SafeRelease(m_pDecoderSettings);
    SafeRelease(m_pDecoder);
    SafeRelease(m_pEvents);
    SafeRelease(m_pSeeking);
    SafeRelease(m_pMediaControl);
    // The renderer is held through RendererControl, which is no COM interface, so its reference
    // goes back through ReleaseRenderer.
    if (m_pRenderer) m_pRenderer->ReleaseRenderer();
}

BOOL CFrameGrabber::Open(LPCSTR fileName, BOOL framesMode) {
    // A grabber opens one file in its life. m_pGraph stays set when a later step fails, so a
    // second Open returns FALSE in that case too.
    if (!fileName || m_pGraph) return FALSE;
    // The system's file source and decoders register when their library loads;
    // asking makes sure it is loaded.
    dshow::RegisterSystemFilters();
    if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                reinterpret_cast<void**>(&m_pGraph)))) {
        return FALSE;
    }
    m_framesMode = framesMode;
    // With a length of -1 the count includes the terminating null: "a.avi" needs 6.
    const int wideLength = MultiByteToWideChar(CP_ACP, 0, fileName, -1, nullptr, 0);
    if (wideLength <= 0) return FALSE;
    std::u16string wide(size_t(wideLength), u'\0');
    MultiByteToWideChar(CP_ACP, 0, fileName, -1, wide.data(), wideLength);
    IBaseFilter* source = nullptr;
    if (FAILED(m_pGraph->AddSourceFilter(wide.c_str(), u"SOURCE", &source))) return FALSE;

    HRESULT hr = S_OK;
    m_pRenderer = grabber::CreateRenderer(&hr);
    BOOL ok = m_pRenderer != nullptr;
    if (ok) m_pRenderer->SetFramesMode(framesMode);

    // The decoder is optional: without it the source connects to the renderer directly.
    if (ok && SUCCEEDED(CoCreateInstance(CLSID_GrabberDecoder, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                         reinterpret_cast<void**>(&m_pDecoder)))) {
        if (SUCCEEDED(m_pGraph->AddFilter(m_pDecoder, u"Decoder"))) {
            if (SUCCEEDED(
                    m_pDecoder->QueryInterface(IID_IDecoderSettings, reinterpret_cast<void**>(&m_pDecoderSettings)))) {
                m_pDecoderSettings->SetFirstSetting(0);
                m_pDecoderSettings->SetSecondSetting(1);
            }
        } else {
            // This also clears the pointer, and the connection step below tests it: a decoder that
            // cannot join the graph leaves the direct route open.
            SafeRelease(m_pDecoder);
        }
    }
    IBaseFilter* renderer = ok ? m_pRenderer->Filter() : nullptr;
    ok = ok && SUCCEEDED(m_pGraph->AddFilter(renderer, u"Renderer"));
    if (ok && m_pDecoder) {
        // These calls reach the member ConnectFilters, which lets the graph add filters in
        // between, and not the free function of the same name.
        ok = SUCCEEDED(ConnectFilters(source, 0, m_pDecoder, 0)) &&
             SUCCEEDED(ConnectFilters(m_pDecoder, 0, renderer, 0));
    } else if (ok) {
        // The renderer takes only RGB24 video, so when the first output cannot lead there, for
        // example because it carries audio, the second is tried.
        ok = SUCCEEDED(ConnectFilters(source, 0, renderer, 0)) || SUCCEEDED(ConnectFilters(source, 1, renderer, 0));
    }
    // The graph holds its own reference on the source; this one was needed only for connecting.
    source->Release();
    if (!ok) return FALSE;

    m_pGraph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&m_pMediaControl));
    m_pGraph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&m_pEvents));
    if (FAILED(m_pGraph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&m_pSeeking))) ||
        !m_pMediaControl || !m_pEvents) {
        return FALSE;
    }
    if (framesMode) {
        LONGLONG frames = 0, mediaDuration = 0;
        // The time format has to change first, so that GetDuration answers in frames.
        if (FAILED(m_pSeeking->SetTimeFormat(&TIME_FORMAT_FRAME)) || FAILED(m_pSeeking->GetDuration(&frames))) {
            return FALSE;
        }
        // For 250 frames at 25 per second this gives 100,000,000 units of 100 ns: a duration of
        // 10.0 seconds and 400,000 units per frame.
        m_pSeeking->ConvertTimeFormat(&mediaDuration, &TIME_FORMAT_MEDIA_TIME, frames, &TIME_FORMAT_FRAME);
        m_frameCount = int(frames);
        m_duration = double(mediaDuration) * 1e-7;
        // A file without frames has no frame duration, rather than a division by zero.
        m_pRenderer->SetDurations(frames > 0 ? mediaDuration / frames : 0, mediaDuration);
    } else {
        LONGLONG duration = 0;
        // In this mode the frame count stays 0 and the renderer gets no durations, as it then
        // numbers each picture 0.
        m_pSeeking->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME);
        m_pSeeking->GetDuration(&duration);
        m_duration = double(duration) * 1e-7;
    }
    return TRUE;
}

BOOL CFrameGrabber::GrabAt(double start, double stop, GrabberCallback callback, void* userData) {
    if (!m_pRenderer || !m_pMediaControl || !m_pSeeking || !m_pEvents) return FALSE;
    // A grabber hands out one picture in its life: a later grab runs without a callback.
    const BOOL deliveredBefore = m_pRenderer->Delivered();
    // Seconds become units of 100 ns, so 1.5 turns into 15,000,000; frame numbers are only rounded
    // down, so 10.7 turns into 10.
    const double scale = m_framesMode ? 1.0 : 1e7;
    LONGLONG startPosition = LONGLONG(std::floor(start * scale));
    LONGLONG stopPosition = LONGLONG(std::floor(stop * scale));
    if (start >= 0 || stop >= 0) {
        // The stop position is passed on in frames mode only. In seconds mode the graph may run
        // past it until one of the conditions below ends the wait.
        const bool stopToo = m_framesMode && stop >= 0;
        m_pSeeking->SetPositions(&startPosition, start >= 0 ? AM_SEEKING_AbsolutePositioning : AM_SEEKING_NoPositioning,
                                 &stopPosition, stopToo ? AM_SEEKING_AbsolutePositioning : AM_SEEKING_NoPositioning);
    }
    // The callback must be in place before Run, since a sample can arrive as soon as the graph
    // runs.
    m_pRenderer->Arm(start >= 0 ? LONGLONG(std::floor(start * scale)) : -1,
                     stop >= 0 ? LONGLONG(std::floor(stop * scale)) : -1, callback, userData);
    if (FAILED(m_pMediaControl->Run())) {
        m_pRenderer->Disarm();
        return FALSE;
    }
    const DWORD began = GetTickCount();
    for (;;) {
        LONG code = 0;
        LONG_PTR first = 0, second = 0;
        if (m_pEvents->GetEvent(&code, &first, &second, kEventWaitMs) == S_OK) {
            m_pEvents->FreeEventParams(code, first, second);
            if (code == EC_COMPLETE || code == EC_USERABORT) break;
        }
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // is 32 ms.
        if (GetTickCount() - began > kLongestWaitMs || m_pRenderer->Delivered()) break;
        Sleep(kPollMs);
    }
    m_pMediaControl->Stop();
    if (m_pDecoderSettings) {
        m_pDecoderSettings->SetFirstSetting(1);
        m_pDecoderSettings->SetSecondSetting(0);
    }
    // Disarm takes the lock held during delivery, so it waits for a callback in progress, and
    // userData is not used after GrabAt returns.
    m_pRenderer->Disarm();
    // Delivered stays TRUE once it is set, so without the earlier value a second grab would report
    // the first one's picture as its own.
    return !deliveredBefore && m_pRenderer->Delivered();
}

int CFrameGrabber::GetVideoWidth() const { return m_pRenderer ? m_pRenderer->VideoHeader().biWidth : 0; }

// The sign comes through unchanged: the renderer also accepts types with a negative height.
int CFrameGrabber::GetVideoHeight() const { return m_pRenderer ? m_pRenderer->VideoHeader().biHeight : 0; }

HRESULT CFrameGrabber::RegisterInRot() {
    if (!m_pGraph) return S_OK;
    return grabber::detail::RegisterGraphInRot(m_pGraph, &m_rotCookie);
}

HRESULT CFrameGrabber::RevokeFromRot() {
    if (!m_pGraph) return S_OK;
    return grabber::detail::RevokeGraphFromRot(m_rotCookie);
}

// Connect may insert further filters between the two pins, unlike the ConnectDirect call in the
// free function. A missing filter or pin gives E_FAIL.
HRESULT CFrameGrabber::ConnectFilters(IBaseFilter* upstream, int outputIndex, IBaseFilter* downstream, int inputIndex) {
    if (!m_pGraph) return E_FAIL;
    IPin* out = FindFilterPin(upstream, PINDIR_OUTPUT, outputIndex);
    IPin* in = FindFilterPin(downstream, PINDIR_INPUT, inputIndex);
    const HRESULT hr = out && in ? m_pGraph->Connect(out, in) : E_FAIL;
    if (out) out->Release();
    if (in) in->Release();
    return hr;
}
