/*
 * Provides the two ends of a test graph: a source that sends the same picture again and again with
 * rising time stamps, and a sink that takes one video subtype and keeps the last sample. The
 * source's worker thread calls OnThreadStartPlay and then FillBuffer until the frames or the stop
 * time run out. A seek flushes and restarts that loop through ChangeStart, with m_seekLock
 * guarding the position. The sink records its results under a mutex of their own, so that a test
 * can read them while the graph runs.
 */
#include "support/picture_filters.h"

#include <algorithm>
#include <cstring>

namespace colortest {

// {5B0E3C51-8D2A-4F6E-A1B7-3C9D2E4F6A01}
static const GUID kClsidPictureSource = {0x5b0e3c51, 0x8d2a, 0x4f6e, {0xa1, 0xb7, 0x3c, 0x9d, 0x2e, 0x4f, 0x6a, 0x01}};
// {5B0E3C52-8D2A-4F6E-A1B7-3C9D2E4F6A01}
static const GUID kClsidPictureSink = {0x5b0e3c52, 0x8d2a, 0x4f6e, {0xa1, 0xb7, 0x3c, 0x9d, 0x2e, 0x4f, 0x6a, 0x01}};

// Builds a complete media type in either header form. The sign of height is kept in the header,
// where a negative one means top-down RGB, while the image size uses its absolute value.
CMediaType VideoType(const GUID& subtype, LONG width, LONG height, bool videoInfo2) {
    CMediaType mt;
    mt.SetType(&MEDIATYPE_Video);
    mt.SetSubtype(&subtype);
    BITMAPINFOHEADER bih{};
    bih.biSize = sizeof(BITMAPINFOHEADER);
    bih.biWidth = width;
    bih.biHeight = height;
    bih.biPlanes = 1;
    bih.biBitCount = GetBitCount(&subtype);
    // These planar formats average 12 bits per pixel: 8 of Y, plus one U and one V byte for every
    // four pixels.
    if (IsEqualGUID(subtype, MEDIASUBTYPE_YV12) || IsEqualGUID(subtype, MEDIASUBTYPE_I420) ||
        IsEqualGUID(subtype, MEDIASUBTYPE_IYUV))
        bih.biBitCount = 12;
    if (IsEqualGUID(subtype, MEDIASUBTYPE_ARGB32)) bih.biBitCount = 32;
    bool rgb = IsEqualGUID(subtype, MEDIASUBTYPE_RGB32) || IsEqualGUID(subtype, MEDIASUBTYPE_ARGB32) ||
               IsEqualGUID(subtype, MEDIASUBTYPE_RGB24) || IsEqualGUID(subtype, MEDIASUBTYPE_RGB555) ||
               IsEqualGUID(subtype, MEDIASUBTYPE_RGB8);
    // With 16 bits, BI_RGB means 555, so RGB565 has to be marked with BI_BITFIELDS. For the YUV
    // subtypes the first field of the GUID is the FourCC code.
    bih.biCompression = IsEqualGUID(subtype, MEDIASUBTYPE_RGB565) ? BI_BITFIELDS : rgb ? BI_RGB : subtype.Data1;
    LONG absHeight = height < 0 ? -height : height;
    // Rows round up to whole 32-bit words: 5 pixels of 24 bits give (120 + 31) >> 5 = 4 words, or
    // 16 bytes.
    bih.biSizeImage = (DWORD)((((bih.biBitCount * width) + 31) >> 5) * 4 * absHeight);
    if (!videoInfo2) {
        // Room for a full colour table after the header.
        ULONG size = sizeof(VIDEOINFOHEADER) + (IsEqualGUID(subtype, MEDIASUBTYPE_RGB8) ? 256 * 4 : 0);
        auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(mt.AllocFormatBuffer(size));
        std::memset(vih, 0, size);
        vih->AvgTimePerFrame = PictureSource::kFrameTime;
        vih->bmiHeader = bih;
        mt.SetFormatType(&FORMAT_VideoInfo);
    } else {
        auto* vih2 = reinterpret_cast<VIDEOINFOHEADER2*>(mt.AllocFormatBuffer(sizeof(VIDEOINFOHEADER2)));
        std::memset(vih2, 0, sizeof(VIDEOINFOHEADER2));
        vih2->AvgTimePerFrame = PictureSource::kFrameTime;
        vih2->dwPictAspectRatioX = 4;
        vih2->dwPictAspectRatioY = 3;
        vih2->bmiHeader = bih;
        mt.SetFormatType(&FORMAT_VideoInfo2);
    }
    mt.SetSampleSize(bih.biSizeImage);
    return mt;
}

PictureSourcePin::PictureSourcePin(HRESULT* phr, PictureSource* filter)
    : CSourceStream(TEXT("Picture source pin"), phr, filter, u"Output"),
      CSourceSeeking(TEXT("Picture source seeking"), static_cast<IPin*>(this), phr, &m_seekLock),
      m_source(filter) {
    // Reads the frame count of the filter, which must therefore be set before the pin is created.
    m_rtDuration = filter->frames * PictureSource::kFrameTime;
    m_rtStop = m_rtDuration;
}

STDMETHODIMP PictureSourcePin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    // CSourceStream knows nothing of the seeking base class, so the interface has to be handed out
    // here.
    if (IsEqualIID(riid, IID_IMediaSeeking)) return GetInterface(static_cast<IMediaSeeking*>(this), ppv);
    return CSourceStream::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT PictureSourcePin::GetMediaType(CMediaType* pmt) {
    *pmt = m_source->type;
    return S_OK;
}

HRESULT PictureSourcePin::CheckMediaType(const CMediaType* pmt) { return *pmt == m_source->type ? S_OK : E_FAIL; }

HRESULT PictureSourcePin::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest) {
    pRequest->cBuffers = 2;
    // An allocator cannot work with buffers of size 0, so an empty picture still asks for one
    // byte.
    pRequest->cbBuffer = (LONG)std::max<size_t>(m_source->picture.size(), 1);
    ALLOCATOR_PROPERTIES actual;
    HRESULT hr = pAlloc->SetProperties(pRequest, &actual);
    if (FAILED(hr)) return hr;
    // The allocator may grant less than was asked for. FillBuffer copies the whole picture, so a
    // smaller buffer must stop the connection.
    return actual.cbBuffer < pRequest->cbBuffer ? E_FAIL : S_OK;
}

HRESULT PictureSourcePin::OnThreadStartPlay() {
    CAutoLock lock(&m_seekLock);
    // Runs on the worker thread each time the loop starts, and rounds the start position down to a
    // whole frame.
    m_next = (LONG)(m_rtStart / PictureSource::kFrameTime);
    return DeliverNewSegment(m_rtStart, m_rtStop, m_dRateSeeking);
}

HRESULT PictureSourcePin::FillBuffer(IMediaSample* pSample) {
    REFERENCE_TIME start;
    {
        CAutoLock lock(&m_seekLock);
        // S_FALSE ends the loop, upon which the base class sends the end of stream. A frame that
        // begins exactly at the stop time is no longer sent.
        if (m_next >= m_source->frames || m_next * PictureSource::kFrameTime >= m_rtStop) return S_FALSE;
        // Time stamps count from the start of the segment. After a seek to 10.5 frames, frame 10
        // goes out first and starts half a frame before zero.
        start = m_next++ * PictureSource::kFrameTime - m_rtStart;
    }
    BYTE* data = nullptr;
    pSample->GetPointer(&data);
    std::memcpy(data, m_source->picture.data(), m_source->picture.size());
    // A length of zero or more replaces the real size, so a test can send samples that claim to be
    // shorter. The whole picture is copied either way.
    pSample->SetActualDataLength(m_source->length >= 0 ? m_source->length : (LONG)m_source->picture.size());
    REFERENCE_TIME stop = start + PictureSource::kFrameTime;
    pSample->SetTime(&start, &stop);
    pSample->SetSyncPoint(TRUE);
    return S_OK;
}

HRESULT PictureSourcePin::ChangeStart() {
    if (ThreadExists()) {
        // The order matters. The flush frees a Receive that is blocked downstream, so that Stop
        // can finish; the flush must end before Pause restarts the loop, or the new samples would
        // be refused. Without a thread nothing needs doing, as the next start reads the new
        // position.
        DeliverBeginFlush();
        CSourceStream::Stop();
        DeliverEndFlush();
        CSourceStream::Pause();
    }
    return S_OK;
}

// Samples past the new stop time may already be on their way, so this restarts too, and from the
// start position rather than the current one.
HRESULT PictureSourcePin::ChangeStop() { return ChangeStart(); }

PictureSource::PictureSource(const CMediaType& t, std::vector<BYTE> p, LONG n, LONG len)
    : CSource(TEXT("Picture source"), nullptr, kClsidPictureSource),
      type(t),
      picture(std::move(p)),
      frames(n),
      length(len) {
    HRESULT hr = S_OK;
    // The pin adds itself to the filter in its base constructor and CSource deletes it, so the
    // pointer is not kept.
    new PictureSourcePin(&hr, this);
}

PictureSinkPin::PictureSinkPin(PictureSink* filter, CCritSec* lock, HRESULT* phr)
    : CBaseInputPin(TEXT("Picture sink pin"), filter, lock, phr, u"Input"), m_sink(filter) {}

HRESULT PictureSinkPin::CheckMediaType(const CMediaType* pmt) {
    // The length is checked before the format block is read as a header below. VideoInfo2 types
    // are refused.
    if (!IsEqualGUID(*pmt->Type(), MEDIATYPE_Video) || !IsEqualGUID(*pmt->Subtype(), m_sink->subtype) ||
        !IsEqualGUID(*pmt->FormatType(), FORMAT_VideoInfo) || pmt->FormatLength() < sizeof(VIDEOINFOHEADER))
        return VFW_E_TYPE_NOT_ACCEPTED;
    LONG height = reinterpret_cast<const VIDEOINFOHEADER*>(pmt->Format())->bmiHeader.biHeight;
    // A heightSign of 0 accepts both orientations, and a height of 0 passes in every case.
    if ((m_sink->heightSign > 0 && height < 0) || (m_sink->heightSign < 0 && height > 0))
        return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

HRESULT PictureSinkPin::GetMediaType(int iPosition, CMediaType* pmt) {
    if (iPosition < 0) return E_INVALIDARG;
    if (iPosition >= (int)m_sink->preferred.size()) return VFW_S_NO_MORE_ITEMS;
    *pmt = m_sink->preferred[iPosition];
    return S_OK;
}

STDMETHODIMP PictureSinkPin::Receive(IMediaSample* pSample) {
    CAutoLock lock(&m_sink->m_receiveLock);
    HRESULT hr = CBaseInputPin::Receive(pSample);
    // The base class returns S_FALSE during a flush, so such samples are not recorded either.
    if (hr != S_OK) return hr;
    BYTE* data = nullptr;
    pSample->GetPointer(&data);
    LONG length = pSample->GetActualDataLength();
    // Stays at -1 for a sample without a time stamp.
    REFERENCE_TIME start = -1, stop = -1;
    pSample->GetTime(&start, &stop);
    {
        std::lock_guard<std::mutex> guard(m_sink->lock);
        ++m_sink->received;
        m_sink->lastSample.assign(data, data + length);
        m_sink->lastStart = start;
    }
    // Sleeps after the results lock is released, so a test can read them meanwhile, but still
    // under m_receiveLock, which holds up the source.
    if (m_sink->throttleMs) Sleep(m_sink->throttleMs);
    return S_OK;
}

STDMETHODIMP PictureSinkPin::EndOfStream() {
    CAutoLock lock(&m_sink->m_receiveLock);
    // An end of stream that arrives during a flush belongs to the old position and is not counted.
    // Taking m_receiveLock first means that a running Receive has finished by now.
    if (m_bFlushing) return S_OK;
    {
        std::lock_guard<std::mutex> guard(m_sink->lock);
        ++m_sink->endOfStreams;
    }
    // The graph reports completion only after its renderers have sent this event.
    m_sink->NotifyEvent(EC_COMPLETE, S_OK, 0);
    return S_OK;
}

PictureSink::PictureSink(const GUID& accepted, int sign)
    : CBaseFilter(TEXT("Picture sink"), nullptr, &m_lock, kClsidPictureSink), subtype(accepted), heightSign(sign) {
    HRESULT hr = S_OK;
    m_pin = new PictureSinkPin(this, &m_lock, &hr);
}

PictureSink::~PictureSink() {
    // The pass-through object refers to the pin, so it has to go first.
    if (m_seeking) m_seeking->Release();
    delete m_pin;
}

STDMETHODIMP PictureSink::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (IsEqualIID(riid, IID_IMediaSeeking)) {
        if (!m_seeking) {
            // Created on the first request and aggregated on the owner of the sink, so that it
            // shares the filter's identity. Seeks on the sink go upstream through its input pin.
            HRESULT hr = CreatePosPassThru(GetOwner(), TRUE, m_pin, &m_seeking);
            if (FAILED(hr)) return hr;
        }
        return m_seeking->QueryInterface(riid, ppv);
    }
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

IPin* PinOf(IBaseFilter* filter, PIN_DIRECTION dir) {
    IEnumPins* pins = nullptr;
    if (FAILED(filter->EnumPins(&pins))) return nullptr;
    IPin* pin = nullptr;
    IPin* found = nullptr;
    while (!found && pins->Next(1, &pin, nullptr) == S_OK) {
        PIN_DIRECTION d;
        pin->QueryDirection(&d);
        // The reference from the enumerator passes to the caller, who must release the pin; pins
        // of the other direction are released here. The result is null if none matches.
        if (d == dir) found = pin;
        else pin->Release();
    }
    pins->Release();
    return found;
}

}  // namespace colortest
