// The MPEG encoder filter: two input pins, the private interfaces and IFileSinkFilter.
#include "mpeg_encoder_filter.h"
#include "win32/text.h"
#include <cstring>

namespace mpegenc {

namespace {

// The one PCM format the audio pin takes. The type check, the offered type and the audio setters
// all use these values, so they stay in agreement.
const int kAudioRate = 48000;
const int kAudioChannels = 2;
const int kAudioBits = 16;

struct SubtypeLayout {
    const GUID* subtype;
    PixelLayout layout;
};
// I420 and IYUV are two GUIDs for the same plane order and share a layout. YV12 has its two chroma
// planes swapped and needs its own.
const SubtypeLayout kVideoSubtypes[] = {
    {&MEDIASUBTYPE_YUY2, PixelLayout::Yuy2},   {&MEDIASUBTYPE_UYVY, PixelLayout::Uyvy},
    {&MEDIASUBTYPE_RGB24, PixelLayout::Rgb24}, {&MEDIASUBTYPE_RGB32, PixelLayout::Rgb32},
    {&MEDIASUBTYPE_I420, PixelLayout::I420},   {&MEDIASUBTYPE_IYUV, PixelLayout::I420},
    {&MEDIASUBTYPE_YV12, PixelLayout::Yv12},
};

// The result points into the static table, so nobody frees it; null means the subtype is not
// supported.
const SubtypeLayout* LayoutOf(const GUID& subtype) {
    for (const SubtypeLayout& s : kVideoSubtypes)
        if (IsEqualGUID(*s.subtype, subtype)) return &s;
    return nullptr;
}

// Both the connection check and StartSession use this, so a type accepted at connection is
// interpreted by the same rules when recording starts. On false, out is left untouched. Types
// described by VIDEOINFOHEADER2 are refused, since only FORMAT_VideoInfo passes.
bool VideoInputOf(const CMediaType& mt, VideoInput* out) {
    // The length and pointer tests must come before the cast below, which reads header fields
    // straight from the format block.
    if (!IsEqualGUID(*mt.Type(), MEDIATYPE_Video) || !IsEqualGUID(*mt.FormatType(), FORMAT_VideoInfo) ||
        mt.FormatLength() < sizeof(VIDEOINFOHEADER) || !mt.Format())
        return false;
    const SubtypeLayout* s = LayoutOf(*mt.Subtype());
    if (!s) return false;
    const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt.Format());
    LONG w = vih->bmiHeader.biWidth, h = vih->bmiHeader.biHeight;
    // The sign of the height gives only the row order. A 720 x -480 RGB type yields height 480
    // with bottomUp false; 720 x 480 yields the same height with bottomUp true.
    LONG ah = h < 0 ? -h : h;
    if (w < 16 || w > 4096 || ah < 16 || ah > 4096 || (w & 1) || (ah & 1)) return false;
    out->layout = s->layout;
    out->width = w;
    out->height = ah;
    // For the YUV layouts the sign is ignored and rows are taken as top-down, as DIB orientation
    // applies to RGB only.
    out->bottomUp = h > 0 && (s->layout == PixelLayout::Rgb24 || s->layout == PixelLayout::Rgb32);
    return true;
}

// The format block must hold a whole WAVEFORMATEX, and the tag must be plain PCM, so an extensible
// header is refused even when it describes the same samples.
bool IsOurAudio(const CMediaType& mt) {
    if (!IsEqualGUID(*mt.Type(), MEDIATYPE_Audio) || !IsEqualGUID(*mt.Subtype(), MEDIASUBTYPE_PCM) ||
        !IsEqualGUID(*mt.FormatType(), FORMAT_WaveFormatEx) || mt.FormatLength() < sizeof(WAVEFORMATEX) || !mt.Format())
        return false;
    const auto* wfx = reinterpret_cast<const WAVEFORMATEX*>(mt.Format());
    return wfx->wFormatTag == WAVE_FORMAT_PCM && wfx->nChannels == kAudioChannels &&
           wfx->nSamplesPerSec == kAudioRate && wfx->wBitsPerSample == kAudioBits;
}

}  // namespace

// Pins --------------------------------------------------------------------------------

CMpegEncoderPin::CMpegEncoderPin(CMpegEncoder* filter, CCritSec* lock, HRESULT* phr, LPCWSTR name, bool video)
    : CBaseInputPin(video ? TEXT("MPEG encoder video pin") : TEXT("MPEG encoder audio pin"), filter, lock, phr, name),
      m_encoder(filter),
      m_video(video) {}

// The parsed VideoInput is thrown away here; StartSession derives it again from the connected
// type.
HRESULT CMpegEncoderPin::CheckMediaType(const CMediaType* pmt) {
    if (m_video) {
        VideoInput in;
        return VideoInputOf(*pmt, &in) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    return IsOurAudio(*pmt) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

// The video pin offers no type of its own, so the upstream pin has to propose one. The audio pin
// offers exactly one, at position 0.
HRESULT CMpegEncoderPin::GetMediaType(int iPosition, CMediaType* pMediaType) {
    if (iPosition < 0) return E_INVALIDARG;
    if (m_video || iPosition > 0) return VFW_S_NO_MORE_ITEMS;
    WAVEFORMATEX wfx{};
    wfx.wFormatTag = WAVE_FORMAT_PCM;
    wfx.nChannels = kAudioChannels;
    wfx.nSamplesPerSec = kAudioRate;
    wfx.wBitsPerSample = kAudioBits;
    // 2 channels * 16 bits / 8 gives 4 bytes per sample frame, and so 48000 * 4 = 192000 bytes per
    // second below.
    wfx.nBlockAlign = kAudioChannels * kAudioBits / 8;
    wfx.nAvgBytesPerSec = kAudioRate * wfx.nBlockAlign;
    return CreateAudioMediaType(&wfx, pMediaType, TRUE);
}

STDMETHODIMP CMpegEncoderPin::Receive(IMediaSample* pSample) {
    HRESULT hr = CBaseInputPin::Receive(pSample);
    // The base class checks the streaming state first. S_FALSE, its answer during a flush, is a
    // success code, so a FAILED test would let the sample through to the encoder.
    if (hr != S_OK) return hr;
    return m_video ? m_encoder->OnVideo(pSample) : m_encoder->OnAudio(pSample);
}

STDMETHODIMP CMpegEncoderPin::EndOfStream() {
    // The same gate as in Receive: an end of stream that arrives while stopped or flushing must
    // not mark the input as ended.
    HRESULT hr = CheckStreaming();
    if (hr != S_OK) return hr;
    return m_encoder->OnEndOfStream(m_video);
}

// Filter ------------------------------------------------------------------------------

CMpegEncoder::CMpegEncoder(LPUNKNOWN pUnk) : CBaseFilter(TEXT("MPEG encoder"), pUnk, &m_lock, CLSID_MpegEncoder) {
    HRESULT hr = S_OK;
    // The pins share the filter's state lock. Sample delivery is serialised separately by
    // m_receiveLock, so a picture waiting for the encoder does not hold m_lock.
    m_videoPin = new CMpegEncoderPin(this, &m_lock, &hr, u"Video", true);
    m_audioPin = new CMpegEncoderPin(this, &m_lock, &hr, u"Audio", false);
}

CMpegEncoder::~CMpegEncoder() {
    // Closes the output of a session that is still open when the filter is released without a
    // Stop.
    FinishSession();
    delete m_videoPin;
    delete m_audioPin;
}

CUnknown* CMpegEncoder::CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) {
    auto* filter = new CMpegEncoder(pUnk);
    if (!filter && phr) *phr = E_OUTOFMEMORY;
    return filter;
}

STDMETHODIMP CMpegEncoder::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    // Each cast selects the base whose vtable the caller expects; returning plain this would hand
    // out the wrong one for most of these interfaces. GetInterface also adds the reference.
    if (IsEqualIID(riid, IID_IMpegEncoderConfig)) return GetInterface(static_cast<IMpegEncoderConfig*>(this), ppv);
    if (IsEqualIID(riid, IID_IMpegEncoderOutput)) return GetInterface(static_cast<IMpegEncoderOutput*>(this), ppv);
    if (IsEqualIID(riid, IID_IMpegEncoderQuality)) return GetInterface(static_cast<IMpegEncoderQuality*>(this), ppv);
    if (IsEqualIID(riid, IID_IMpegEncoderStreamOptions))
        return GetInterface(static_cast<IMpegEncoderStreamOptions*>(this), ppv);
    if (IsEqualIID(riid, IID_IMpegEncoderLongDvd)) return GetInterface(static_cast<IMpegEncoderLongDvd*>(this), ppv);
    if (IsEqualIID(riid, IID_IFileSinkFilter)) return GetInterface(static_cast<IFileSinkFilter*>(this), ppv);
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

// The numbering is fixed: 0 is video, 1 is audio, and null stands for any other index.
CBasePin* CMpegEncoder::GetPin(int n) {
    if (n == 0) return m_videoPin;
    if (n == 1) return m_audioPin;
    return nullptr;
}

STDMETHODIMP CMpegEncoder::Pause() {
    CAutoLock lock(&m_lock);
    // Only the step out of Stopped opens a session; pausing a running graph keeps the current one.
    // The session is created before the base class activates the pins, because samples arriving
    // without one would be answered with S_FALSE and end the stream. If it fails, the filter stays
    // stopped.
    if (m_State == State_Stopped) {
        HRESULT hr = StartSession();
        if (FAILED(hr)) return hr;
    }
    return CBaseFilter::Pause();
}

STDMETHODIMP CMpegEncoder::Stop() {
    {
        CAutoLock lock(&m_lock);
        // The base class goes first so that the filter counts as stopped and new samples are
        // refused before the session is closed.
        HRESULT hr = CBaseFilter::Stop();
        if (FAILED(hr)) return hr;
    }
    // Runs after m_lock is released, because draining the encoders can take a while and may first
    // have to wait for a delivery that holds m_receiveLock.
    FinishSession();
    return S_OK;
}

// Called from Pause with m_lock held, so the lock order is m_lock, then m_receiveLock. Taking
// m_lock while holding m_receiveLock elsewhere could deadlock against it.
HRESULT CMpegEncoder::StartSession() {
    CAutoLock lock(&m_receiveLock);
    m_session.reset();
    m_videoEnded = m_audioEnded = false;
    // Video is required, while audio is optional and merely passed on to Create as a flag.
    if (!m_videoPin->IsConnected()) return VFW_E_NOT_CONNECTED;
    VideoInput video;
    if (!VideoInputOf(m_videoPin->CurrentMediaType(), &video)) return VFW_E_TYPE_NOT_ACCEPTED;
    std::string error;
    // Settings() hands over a copy, so setter calls made during a recording do not alter this
    // session and count from the next start.
    m_session = EncoderSession::Create(Settings(), video, m_audioPin->IsConnected(), &error);
    if (!m_session) return E_FAIL;
    // Cleared only once a session exists, so after a failed start GetFileCount still reports the
    // previous recording.
    m_filesWritten = 0;
    return S_OK;
}

// Reached from Stop, from the end of both streams and from the destructor. Whichever comes first
// does the work; the later ones find no session and return.
void CMpegEncoder::FinishSession() {
    CAutoLock lock(&m_receiveLock);
    if (!m_session) return;
    m_session->Finish();
    // The count is read after Finish, since draining may still open another file, and before the
    // reset, which destroys the session holding it.
    m_filesWritten = m_session->FilesWritten();
    m_session.reset();
}

// Runs on the upstream thread. PushVideo may block while m_receiveLock is held; that slows the
// source down, and it also makes OnAudio, GetFileCount and FinishSession wait.
HRESULT CMpegEncoder::OnVideo(IMediaSample* sample) {
    CAutoLock lock(&m_receiveLock);
    // S_FALSE tells the upstream filter to send no more data, without signalling an error.
    if (!m_session || m_videoEnded) return S_FALSE;
    BYTE* data = nullptr;
    // A sample whose buffer cannot be reached is skipped, and the stream goes on.
    if (FAILED(sample->GetPointer(&data)) || !data) return S_OK;
    LONG length = sample->GetActualDataLength();
    REFERENCE_TIME start = 0, stop = 0;
    // GetTime also succeeds when a sample has a start time but no stop time. That is enough here,
    // as only the start is passed on.
    bool hasTime = SUCCEEDED(sample->GetTime(&start, &stop));
    m_session->PushVideo(data, length > 0 ? static_cast<size_t>(length) : 0, hasTime, start);
    return m_session->Failed() ? S_FALSE : S_OK;
}

HRESULT CMpegEncoder::OnAudio(IMediaSample* sample) {
    CAutoLock lock(&m_receiveLock);
    if (!m_session || m_audioEnded) return S_FALSE;
    BYTE* data = nullptr;
    if (FAILED(sample->GetPointer(&data)) || !data) return S_OK;
    LONG length = sample->GetActualDataLength();
    // Empty audio samples are dropped here, whereas OnVideo passes an empty picture on with size
    // 0.
    if (length > 0) m_session->PushAudio(data, static_cast<size_t>(length));
    return S_OK;
}

// The recording is complete once video has ended and audio has either ended or was never
// connected. With both pins connected, the first end of stream only closes its own input and the
// second one finishes the files.
HRESULT CMpegEncoder::OnEndOfStream(bool video) {
    bool complete = false;
    {
        CAutoLock lock(&m_receiveLock);
        (video ? m_videoEnded : m_audioEnded) = true;
        if (m_session) {
            if (video) m_session->EndVideo();
            else m_session->EndAudio();
        }
        // The flag is set and both are tested under one lock. If the two pins end at the same
        // moment on different threads, only the later one sees the recording complete.
        complete = m_videoEnded && (m_audioEnded || !m_audioPin->IsConnected());
    }
    if (complete) {
        // The files are whole before the graph hears that the recording is complete.
        FinishSession();
        NotifyEvent(EC_COMPLETE, S_OK, 0);
    }
    return S_OK;
}

// Returns a copy under its own lock, so settings can be read while a blocked PushVideo holds
// m_receiveLock.
EncoderSettings CMpegEncoder::Settings() {
    std::lock_guard<std::mutex> lock(m_settingsLock);
    return m_settings;
}

// IMpegEncoderConfig -------------------------------------------------------------------

STDMETHODIMP CMpegEncoder::SetStreamType(int streamType) {
    // Stored as given, with no range check at this point.
    return Change([&](EncoderSettings& s) { s.streamType = streamType; });
}
STDMETHODIMP CMpegEncoder::SetVideoBitRate(int bitsPerSecond) {
    if (bitsPerSecond <= 0) return E_INVALIDARG;
    return Change([&](EncoderSettings& s) { s.videoBitRate = bitsPerSecond; });
}
STDMETHODIMP CMpegEncoder::SetFrameRateCode(int code) {
    // MPEG video defines frame rate codes 1 to 8; 0 is forbidden and higher values are reserved.
    if (code < 1 || code > 8) return E_INVALIDARG;
    return Change([&](EncoderSettings& s) { s.frameRateCode = code; });
}
STDMETHODIMP CMpegEncoder::SetMaxFileSize(int megabytes) {
    // Zero is accepted here, unlike in the bit rate setters.
    if (megabytes < 0) return E_INVALIDARG;
    return Change([&](EncoderSettings& s) { s.maxFileSizeMB = megabytes; });
}
STDMETHODIMP CMpegEncoder::SetElementaryStreams(int enable) {
    return Change([&](EncoderSettings& s) { s.elementaryStreams = enable != 0; });
}
// Reports success without storing anything, so callers that set it carry on.
STDMETHODIMP CMpegEncoder::SetValueA(int) { return S_OK; }
STDMETHODIMP CMpegEncoder::SetValueB(int) { return S_OK; }
STDMETHODIMP CMpegEncoder::SetAudioBitRate(int kbitPerSecond) {
    // This rate is in kbit/s while the video rate is in bit/s: 224 here, but 6000000 there.
    if (kbitPerSecond <= 0) return E_INVALIDARG;
    return Change([&](EncoderSettings& s) { s.audioBitRateK = kbitPerSecond; });
}
STDMETHODIMP CMpegEncoder::SetAudioSampleRate(int samplesPerSecond) {
    // The input is 48 kHz; VCD and SVCD convert to their 44.1 kHz themselves.
    if (samplesPerSecond != kAudioRate) return E_INVALIDARG;
    return Change([&](EncoderSettings& s) { s.audioSampleRate = samplesPerSecond; });
}
STDMETHODIMP CMpegEncoder::SetAudioChannels(int channels) {
    if (channels != kAudioChannels) return E_INVALIDARG;
    return Change([&](EncoderSettings& s) { s.audioChannels = channels; });
}
STDMETHODIMP CMpegEncoder::SetFrameSize(int width, int height) {
    // Tighter than the input limits: a captured picture may be up to 4096 on a side, but the size
    // set here stops at 720 x 576.
    if (width < 16 || height < 16 || width > 720 || height > 576) return E_INVALIDARG;
    return Change([&](EncoderSettings& s) {
        s.width = width;
        s.height = height;
    });
}

// IMpegEncoderOutput -------------------------------------------------------------------

STDMETHODIMP CMpegEncoder::GetFileCount(int* count) {
    if (!count) return E_POINTER;
    // During a recording the live session answers; afterwards the count saved by FinishSession
    // does. The lock keeps the session from being destroyed between the test and the call.
    CAutoLock lock(&m_receiveLock);
    *count = m_session ? m_session->FilesWritten() : m_filesWritten;
    return S_OK;
}

// IMpegEncoderQuality ------------------------------------------------------------------

STDMETHODIMP CMpegEncoder::SetClosedGop(int enable) {
    // Any nonzero value counts as on, as in the other switches of this interface.
    return Change([&](EncoderSettings& s) { s.closedGop = enable != 0; });
}
STDMETHODIMP CMpegEncoder::SetBFrames(int enable) {
    return Change([&](EncoderSettings& s) { s.bFrames = enable != 0; });
}
STDMETHODIMP CMpegEncoder::SetRateDistortion(int enable) {
    return Change([&](EncoderSettings& s) { s.rateDistortion = enable != 0; });
}
STDMETHODIMP CMpegEncoder::SetTrellis(int enable) {
    return Change([&](EncoderSettings& s) { s.trellis = enable != 0; });
}
// Only the first of the four values is used; the rest are neither checked nor stored.
STDMETHODIMP CMpegEncoder::SetSearchRange(int x, int, int, int) {
    if (x <= 0) return E_INVALIDARG;
    return Change([&](EncoderSettings& s) { s.searchRange = x; });
}

// IMpegEncoderStreamOptions, IMpegEncoderLongDvd ---------------------------------------

STDMETHODIMP CMpegEncoder::SetPieceOptions(int pieceSizeMB, int flushFrames) {
    // Both values are checked before either is stored, so a bad one leaves the previous pair in
    // place.
    if (pieceSizeMB < 0 || flushFrames < 0) return E_INVALIDARG;
    return Change([&](EncoderSettings& s) {
        s.pieceSizeMB = pieceSizeMB;
        s.flushFrames = flushFrames;
    });
}
STDMETHODIMP CMpegEncoder::SetLongDvd(int enable) {
    return Change([&](EncoderSettings& s) { s.longDvd = enable != 0; });
}

// The positions nobody relies on: accepted and ignored.
STDMETHODIMP CMpegEncoder::SetOption04(int) { return S_OK; }
STDMETHODIMP CMpegEncoder::SetOption06(int) { return S_OK; }
STDMETHODIMP CMpegEncoder::SetOption07(int) { return S_OK; }
STDMETHODIMP CMpegEncoder::SetOption08(int) { return S_OK; }
STDMETHODIMP CMpegEncoder::SetOption09(int) { return S_OK; }
STDMETHODIMP CMpegEncoder::SetOption10(int) { return S_OK; }
STDMETHODIMP CMpegEncoder::SetOption11(int) { return S_OK; }
STDMETHODIMP CMpegEncoder::SetOption12(int) { return S_OK; }
STDMETHODIMP CMpegEncoder::SetOption13(int) { return S_OK; }
STDMETHODIMP CMpegEncoder::SetOption14(int) { return S_OK; }
STDMETHODIMP CMpegEncoder::SetOption15(int) { return S_OK; }
STDMETHODIMP CMpegEncoder::SetOption16(int) { return S_OK; }
STDMETHODIMP CMpegEncoder::SetOption19(int) { return S_OK; }
STDMETHODIMP CMpegEncoder::SetOption20(int) { return S_OK; }
STDMETHODIMP CMpegEncoder::SetOption21(int) { return S_OK; }
STDMETHODIMP CMpegEncoder::SetOption22(int) { return S_OK; }
STDMETHODIMP CMpegEncoder::SetOption23(int) { return S_OK; }
STDMETHODIMP CMpegEncoder::SetOption24(int) { return S_OK; }
STDMETHODIMP CMpegEncoder::SetOption25(int) { return S_OK; }
STDMETHODIMP CMpegEncoder::SetOption26(int) { return S_OK; }
STDMETHODIMP CMpegEncoder::SetOption28(int) { return S_OK; }
STDMETHODIMP CMpegEncoder::SetOption30(int) { return S_OK; }
STDMETHODIMP CMpegEncoder::SetOption32(int) { return S_OK; }
STDMETHODIMP CMpegEncoder::SetOption33(int) { return S_OK; }
STDMETHODIMP CMpegEncoder::SetOption34(int) { return S_OK; }
STDMETHODIMP CMpegEncoder::SetOption35(int) { return S_OK; }
STDMETHODIMP CMpegEncoder::SetOption36(int) { return S_OK; }
STDMETHODIMP CMpegEncoder::SetOption37(int) { return S_OK; }
STDMETHODIMP CMpegEncoder::SetOption38(int) { return S_OK; }
STDMETHODIMP CMpegEncoder::SetOption39(int) { return S_OK; }
STDMETHODIMP CMpegEncoder::SetOption40(int) { return S_OK; }
STDMETHODIMP CMpegEncoder::SetOption41(int) { return S_OK; }
STDMETHODIMP CMpegEncoder::SetOption42(int) { return S_OK; }
STDMETHODIMP CMpegEncoder::SetOption43(int) { return S_OK; }
STDMETHODIMP CMpegEncoder::SetOption44(int) { return S_OK; }
STDMETHODIMP CMpegEncoder::SetOption45(int) { return S_OK; }
STDMETHODIMP CMpegEncoder::SetOption46(int) { return S_OK; }
STDMETHODIMP CMpegEncoder::SetOption47(int) { return S_OK; }
STDMETHODIMP CMpegEncoder::SetOption48(int) { return S_OK; }
STDMETHODIMP CMpegEncoder::SetOption49(int) { return S_OK; }
STDMETHODIMP CMpegEncoder::SetOption50(int) { return S_OK; }
STDMETHODIMP CMpegEncoder::SetOption51(int) { return S_OK; }
STDMETHODIMP CMpegEncoder::SetOption52(int) { return S_OK; }
STDMETHODIMP CMpegEncoder::SetOption53(int) { return S_OK; }

// IFileSinkFilter ------------------------------------------------------------------------

STDMETHODIMP CMpegEncoder::SetFileName(LPCOLESTR pszFileName, const AM_MEDIA_TYPE*) {
    if (!pszFileName) return E_POINTER;
    if (!*pszFileName) return E_INVALIDARG;
    std::string path = win32::WideToUtf8(pszFileName);
    return Change([&](EncoderSettings& s) { s.path = path; });
}

// The caller owns the returned string and frees it with CoTaskMemFree. When no name has been set,
// it gets a null pointer and E_FAIL, and pmt is left untouched.
STDMETHODIMP CMpegEncoder::GetCurFile(LPOLESTR* ppszFileName, AM_MEDIA_TYPE* pmt) {
    if (!ppszFileName) return E_POINTER;
    std::u16string path = win32::Utf8ToWide(Settings().path);
    if (path.empty()) {
        *ppszFileName = nullptr;
        return E_FAIL;
    }
    // One extra unit holds the terminator, which c_str() supplies to the copy below: a 10-unit
    // path takes 11 * 2 = 22 bytes.
    auto* copy = static_cast<WCHAR*>(CoTaskMemAlloc((path.size() + 1) * sizeof(WCHAR)));
    if (!copy) return E_OUTOFMEMORY;
    std::memcpy(copy, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
    *ppszFileName = copy;
    if (pmt) {
        // Zeroing leaves the subtype null and the format block empty, so the caller has nothing
        // inside pmt to free.
        std::memset(pmt, 0, sizeof *pmt);
        pmt->majortype = MEDIATYPE_Stream;
    }
    return S_OK;
}

}  // namespace mpegenc
