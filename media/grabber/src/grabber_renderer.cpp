// The frame grabber's renderer: one RGB24 input whose first sample after a seek goes
// to the callback.
#include <cmath>

#include "grabber/grabber_renderer.h"

// Accepts RGB24 samples from the graph and hands one whole picture to a callback. When the pins
// connect, the input pin checks the media type and stores its video header in the renderer; while
// the graph runs, each sample passes from Receive to Deliver, which decides whether it goes out.
// Arm, Disarm and Deliver meet under the receive lock, and filter state changes use a separate
// filter lock. The renderer object owns both the filter and the pin, and shares its reference
// count with the filter.
CGrabberInputPin::CGrabberInputPin(CGrabberRenderer* renderer, CBaseFilter* filter, CCritSec* filterLock,
                                   CCritSec* receiveLock, HRESULT* phr)
    : CBaseInputPin(TEXT("Grabber input"), filter, filterLock, phr, u"Input"),
      m_renderer(renderer),
      m_receiveLock(receiveLock) {}

HRESULT CGrabberInputPin::CheckMediaType(const CMediaType* pmt) {
    // The length test comes before the cast below, so the header is read only from a block large
    // enough to hold it.
    if (*pmt->FormatType() != FORMAT_VideoInfo || *pmt->Type() != MEDIATYPE_Video ||
        *pmt->Subtype() != MEDIASUBTYPE_RGB24 || pmt->FormatLength() < sizeof(VIDEOINFOHEADER)) {
        return E_INVALIDARG;
    }
    const BITMAPINFOHEADER& h = reinterpret_cast<const VIDEOINFOHEADER*>(pmt->Format())->bmiHeader;
    // A negative height passes; Deliver takes its absolute value when it counts the rows.
    if (h.biBitCount != 24 || h.biWidth <= 0 || h.biHeight == 0) return E_INVALIDARG;
    return S_OK;
}

HRESULT CGrabberInputPin::SetMediaType(const CMediaType* pmt) {
    HRESULT hr = CBaseInputPin::SetMediaType(pmt);
    if (FAILED(hr)) return hr;
    m_renderer->SetVideoHeader(reinterpret_cast<const VIDEOINFOHEADER*>(pmt->Format())->bmiHeader);
    return S_OK;
}

STDMETHODIMP CGrabberInputPin::EndOfStream() {
    CAutoLock lock(m_receiveLock);
    return CBaseInputPin::EndOfStream();
}

// The segment times are not kept: sample times already count from the segment's start, and Deliver
// adds the armed position itself.
STDMETHODIMP CGrabberInputPin::NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) { return S_OK; }

STDMETHODIMP CGrabberInputPin::Receive(IMediaSample* sample) {
    // The lock is held through the callback, which is what lets Disarm wait for it.
    CAutoLock lock(m_receiveLock);
    return m_renderer->Deliver(sample);
}

CGrabberFilter::CGrabberFilter(CGrabberRenderer* renderer, LPUNKNOWN owner, CCritSec* lock, HRESULT* phr)
    : CBaseFilter(TEXT("Grabber filter"), owner, lock, CLSID_NULL, phr), m_renderer(renderer) {}

CBasePin* CGrabberFilter::GetPin(int n) { return n == 0 ? m_renderer->Pin() : nullptr; }

STDMETHODIMP CGrabberFilter::Stop() {
    // This is the filter lock and not the receive lock, so the method itself does not wait for a
    // callback in progress.
    CAutoLock lock(m_pLock);
    return CBaseFilter::Stop();
}

STDMETHODIMP CGrabberFilter::Pause() {
    CAutoLock lock(m_pLock);
    return CBaseFilter::Pause();
}

STDMETHODIMP CGrabberFilter::Run(REFERENCE_TIME start) {
    CAutoLock lock(m_pLock);
    return CBaseFilter::Run(start);
}

CGrabberRenderer::CGrabberRenderer(LPUNKNOWN owner, HRESULT* phr) : CUnknown(TEXT("Grabber renderer"), owner) {
    m_pFilter = new CGrabberFilter(this, GetOwner(), &m_filterLock, phr);
    // The pin is given the filter's pointer, so the filter has to exist first; the destructor
    // deletes them in the opposite order.
    m_pPin = new CGrabberInputPin(this, m_pFilter, &m_filterLock, &m_receiveLock, phr);
    if (!m_pFilter || !m_pPin) *phr = E_OUTOFMEMORY;
}

CGrabberRenderer::~CGrabberRenderer() {
    delete m_pPosition;
    delete m_pPin;
    delete m_pFilter;
}

STDMETHODIMP CGrabberRenderer::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    CheckPointer(ppv, E_POINTER);
    CAutoLock lock(&m_filterLock);
    if (riid == IID_IBaseFilter || riid == IID_IMediaFilter || riid == IID_IPersist) {
        // The non-delegating call is needed: the filter's ordinary QueryInterface goes to its
        // owner, this object, and would come back here without end.
        return m_pFilter->NonDelegatingQueryInterface(riid, ppv);
    }
    if (riid == IID_IMediaPosition || riid == IID_IMediaSeeking) {
        if (!m_pPosition) {
            HRESULT hr = S_OK;
            // Seeking calls on the renderer travel upstream through the input pin. The helper is
            // made on the first request and kept until the destructor.
            m_pPosition = new CPosPassThru(TEXT("Grabber pass-through"), GetOwner(), &hr, m_pPin);
            if (!m_pPosition) return E_OUTOFMEMORY;
            if (FAILED(hr)) {
                delete m_pPosition;
                m_pPosition = nullptr;
                return hr;
            }
        }
        return m_pPosition->NonDelegatingQueryInterface(riid, ppv);
    }
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

void CGrabberRenderer::SetDurations(LONGLONG frameDuration, LONGLONG mediaDuration) {
    m_frameDuration = frameDuration;
    m_mediaDuration = mediaDuration;
}

void CGrabberRenderer::Arm(LONGLONG start, LONGLONG stop, GrabberCallback callback, void* userData) {
    CAutoLock lock(&m_receiveLock);
    m_start = start;
    m_stop = stop;
    m_callback = callback;
    m_userData = userData;
}

void CGrabberRenderer::Disarm() {
    CAutoLock lock(&m_receiveLock);
    m_callback = nullptr;
}

HRESULT CGrabberRenderer::Deliver(IMediaSample* sample) {
    REFERENCE_TIME start = 0, end = 0;
    const HRESULT timed = sample->GetTime(&start, &end);
    BYTE* data = nullptr;
    HRESULT hr = sample->GetPointer(&data);
    if (FAILED(hr)) return hr;
    const LONG length = sample->GetActualDataLength();
    // Samples that are not wanted still get S_OK, so the stream flows on instead of stopping with
    // an error.
    if (m_delivered || !m_callback || !data) return S_OK;
    // Pictures that end before the position are preroll; untimed ones count as on time.
    if (SUCCEEDED(timed) && end < 0) return S_OK;
    // Only whole pictures reach the callback.
    const BITMAPINFOHEADER& h = m_videoHeader;
    // Widening before the negation keeps the lowest 32-bit height from overflowing.
    const uint64_t rows = h.biHeight < 0 ? -int64_t(h.biHeight) : h.biHeight;
    // Rows are padded to a multiple of 4 bytes: a width of 81 needs 243 bytes and takes 244.
    if (uint64_t(length) < ((uint64_t(h.biWidth) * 24 + 31) / 32) * 4 * rows) return S_OK;
    int frame = 0;
    if (m_framesMode) {
        // A picture is numbered by where it starts: the first after a seek to 10 is 10.
        const LONGLONG at =
            SUCCEEDED(timed) && m_frameDuration > 0 ? (start + m_frameDuration / 2) / m_frameDuration : 0;
        // Adding half a frame rounds to the nearest one. With 400,000 units per frame, a start of
        // 790,000 gives 2, and after a seek to 10 the number is 12. An untimed sample gets the
        // seek position itself.
        frame = int(at + (m_start >= 0 ? m_start : 0));
    }
    m_callback(m_userData, frame, &m_videoHeader, data);
    // Set only after the callback returns, so GrabAt, which polls this flag from another thread,
    // never sees it while the picture is still being handled.
    m_delivered = TRUE;
    return S_OK;
}

namespace grabber {

RendererControl* CreateRenderer(HRESULT* hr) {
    *hr = S_OK;
    auto* renderer = new CGrabberRenderer(nullptr, hr);
    // A new CUnknown starts with no references; this one belongs to the caller, and on failure
    // releasing it destroys the object.
    renderer->AddRefRenderer();
    if (FAILED(*hr)) {
        renderer->ReleaseRenderer();
        return nullptr;
    }
    return renderer;
}

}  // namespace grabber
