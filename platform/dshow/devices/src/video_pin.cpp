// The video capture pin of the built-in analog devices.
#include "video_pin.h"

#include <cstring>
#include "device_settings.h"

namespace dshow::devices {

VideoCapturePin::VideoCapturePin(HRESULT* phr, LiveSource* filter, LPCWSTR name, const GUID& category,
                                 std::shared_ptr<AnalogState> state, bool tuner)
    : LiveStream(TEXT("Video capture pin"), phr, filter, name, category), m_state(std::move(state)), m_tuner(tuner) {
    const LONG standard = m_state->standard;
    const SIZE size = CaptureSizesOf(standard).front();
    // Gives m_format a complete VIDEOINFOHEADER from the start, which the other methods cast to
    // without checking. With a 525-line standard this is YUY2 at 720x480.
    m_format = MakeVideoType(VideoSubtypes().front(), size.cx, size.cy, standard);
}

STDMETHODIMP VideoCapturePin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    // The casts pick one base explicitly, because the object has a separate subobject for each
    // interface.
    if (IsEqualIID(riid, IID_IAMStreamConfig)) return GetInterface(static_cast<IAMStreamConfig*>(this), ppv);
    if (IsEqualIID(riid, IID_IAMAnalogVideoDecoder))
        return GetInterface(static_cast<IAMAnalogVideoDecoder*>(this), ppv);
    if (IsEqualIID(riid, IID_IAMVideoProcAmp)) return GetInterface(static_cast<IAMVideoProcAmp*>(this), ppv);
    // The class implements the tuner methods in any case; this flag decides whether a client can
    // reach them. Without it the request falls through to the base class.
    if (m_tuner && IsEqualIID(riid, IID_IAMTVTuner)) return GetInterface(static_cast<IAMTVTuner*>(this), ppv);
    if (m_tuner && IsEqualIID(riid, IID_IAMTuner)) return GetInterface(static_cast<IAMTuner*>(this), ppv);
    return LiveStream::NonDelegatingQueryInterface(riid, ppv);
}

// Tests a caller's type against the tables for the given standard. It takes no lock, so the caller
// passes in a copy of the standard.
bool VideoCapturePin::Acceptable(const AM_MEDIA_TYPE& mt, LONG standard, const VideoSubtype** subtype) const {
    // The block's length and pointer are checked before it is read as a VIDEOINFOHEADER below.
    if (!IsEqualGUID(mt.majortype, MEDIATYPE_Video) || !IsEqualGUID(mt.formattype, FORMAT_VideoInfo) ||
        mt.cbFormat < sizeof(VIDEOINFOHEADER) || !mt.pbFormat)
        return false;
    const VideoSubtype* s = FindSubtype(mt.subtype);
    if (!s) return false;
    const BITMAPINFOHEADER& bih = reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat)->bmiHeader;
    if (bih.biBitCount != s->bitCount || bih.biCompression != s->compression) return false;
    bool sizeOk = false;
    // Width and height must match exactly, so a negative (top-down) height is refused too.
    for (const SIZE& size : CaptureSizesOf(standard))
        if (size.cx == bih.biWidth && size.cy == bih.biHeight) sizeOk = true;
    if (!sizeOk) return false;
    // Written only on success, and may be null when the caller just wants the verdict.
    if (subtype) *subtype = s;
    return true;
}

// Offers a single type, the current format. Clients find the other choices through GetStreamCaps
// and select one with SetFormat before connecting.
HRESULT VideoCapturePin::GetMediaType(int position, CMediaType* mt) {
    if (position < 0) return E_INVALIDARG;
    if (position > 0) return VFW_S_NO_MORE_ITEMS;
    CAutoLock lock(&m_formatLock);
    *mt = m_format;
    return S_OK;
}

// Narrower than Acceptable: a peer must take the subtype and size now in m_format, not just any
// listed ones. The frame time is not compared.
HRESULT VideoCapturePin::CheckMediaType(const CMediaType* mt) {
    CAutoLock lock(&m_formatLock);
    const auto* mine = reinterpret_cast<const VIDEOINFOHEADER*>(m_format.Format());
    if (!IsEqualGUID(*mt->Type(), MEDIATYPE_Video) || !IsEqualGUID(*mt->Subtype(), *m_format.Subtype()) ||
        !IsEqualGUID(*mt->FormatType(), FORMAT_VideoInfo) || mt->FormatLength() < sizeof(VIDEOINFOHEADER))
        return E_INVALIDARG;
    const auto* theirs = reinterpret_cast<const VIDEOINFOHEADER*>(mt->Format());
    return theirs->bmiHeader.biWidth == mine->bmiHeader.biWidth &&
                   theirs->bmiHeader.biHeight == mine->bmiHeader.biHeight
               ? S_OK
               : E_INVALIDARG;
}

// Asks for four buffers of one whole frame each, for example 691200 bytes for YUY2 at 720x480.
HRESULT VideoCapturePin::DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* request) {
    LONG bytes;
    {
        // The size is copied out so that the allocator is not called with m_formatLock held.
        CAutoLock lock(&m_formatLock);
        bytes = static_cast<LONG>(m_format.GetSampleSize());
    }
    return SetAllocatorExactly(alloc, request, 4, bytes);
}

STDMETHODIMP VideoCapturePin::SetFormat(AM_MEDIA_TYPE* pmt) {
    // The buffers were sized for the current format, so it must not change while frames are being
    // delivered.
    if (Streaming()) return VFW_E_NOT_STOPPED;
    LONG standard;
    {
        // Only a copy is taken under this lock. No method here holds it together with
        // m_formatLock, so the two cannot deadlock; keep it that way.
        std::lock_guard<std::mutex> guard(m_state->lock);
        standard = m_state->standard;
    }
    CMediaType next;
    // Null asks for the default: first subtype, first size of the current standard.
    if (!pmt) {
        const SIZE size = CaptureSizesOf(standard).front();
        next = MakeVideoType(VideoSubtypes().front(), size.cx, size.cy, standard);
    } else {
        const VideoSubtype* s = nullptr;
        if (!Acceptable(*pmt, standard, &s)) return VFW_E_INVALIDMEDIATYPE;
        const BITMAPINFOHEADER& bih = reinterpret_cast<const VIDEOINFOHEADER*>(pmt->pbFormat)->bmiHeader;
        // Rebuilt from the tables instead of copied, so the caller's frame time, bit rate and
        // image size are replaced by those of the standard.
        next = MakeVideoType(*s, bih.biWidth, bih.biHeight, standard);
    }
    IPin* peer = GetConnected();
    // The peer is asked before m_format is touched, so a refusal leaves the old format in place.
    if (peer && peer->QueryAccept(&next) != S_OK) return VFW_E_INVALIDMEDIATYPE;
    {
        CAutoLock lock(&m_formatLock);
        m_format = next;
    }
    // A connected pin takes the new format through a reconnection.
    if (peer) {
        // Must come after m_format is stored and its lock released, because the new negotiation
        // reads the format through GetMediaType and CheckMediaType. Without a graph the format is
        // simply kept.
        if (IFilterGraph* graph = m_pFilter->GetFilterGraph()) return graph->Reconnect(static_cast<IPin*>(this));
    }
    return S_OK;
}

STDMETHODIMP VideoCapturePin::GetFormat(AM_MEDIA_TYPE** ppmt) {
    if (!ppmt) return E_POINTER;
    CAutoLock lock(&m_formatLock);
    *ppmt = CreateMediaType(&m_format);
    return *ppmt ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP VideoCapturePin::GetNumberOfCapabilities(int* count, int* size) {
    if (!count || !size) return E_POINTER;
    std::lock_guard<std::mutex> guard(m_state->lock);
    *count = static_cast<int>(VideoSubtypes().size() * CaptureSizesOf(m_state->standard).size());
    *size = sizeof(VIDEO_STREAM_CONFIG_CAPS);
    return S_OK;
}

// The caps buffer must hold a whole VIDEO_STREAM_CONFIG_CAPS, the size GetNumberOfCapabilities
// reports. Indexes keep their meaning only while the standard stays in the same line family.
STDMETHODIMP VideoCapturePin::GetStreamCaps(int index, AM_MEDIA_TYPE** ppmt, BYTE* caps) {
    if (!ppmt || !caps) return E_POINTER;
    LONG standard;
    {
        std::lock_guard<std::mutex> guard(m_state->lock);
        standard = m_state->standard;
    }
    const auto& sizes = CaptureSizesOf(standard);
    // S_FALSE marks an index out of range, so a client can also loop until the result is no longer
    // S_OK.
    if (index < 0 || static_cast<size_t>(index) >= sizes.size() * VideoSubtypes().size()) return S_FALSE;
    // All sizes of one subtype come before the next subtype. With 9 sizes, index 20 gives subtype
    // 20 / 9 = 2 (RGB24) and size 20 % 9 = 2 (640x480).
    const VideoSubtype& s = VideoSubtypes()[static_cast<size_t>(index) / sizes.size()];
    const SIZE size = sizes[static_cast<size_t>(index) % sizes.size()];
    CMediaType mt = MakeVideoType(s, size.cx, size.cy, standard);
    *ppmt = CreateMediaType(&mt);
    if (!*ppmt) return E_OUTOFMEMORY;
    // Fixed-size capabilities, as capture drivers describe each size they scale to.
    VIDEO_STREAM_CONFIG_CAPS c{};
    c.guid = FORMAT_VideoInfo;
    c.VideoStandard = static_cast<ULONG>(kAvailableStandards);
    // The first size of the list stands for the full picture from which the others are scaled.
    c.InputSize = sizes.front();
    c.MinCroppingSize = c.MaxCroppingSize = size;
    c.CropGranularityX = c.CropGranularityY = 1;
    c.CropAlignX = c.CropAlignY = 1;
    c.MinOutputSize = c.MaxOutputSize = size;
    c.OutputGranularityX = c.OutputGranularityY = 1;
    // Equal limits tell the client that the standard alone sets the frame rate.
    c.MinFrameInterval = c.MaxFrameInterval = FrameTimeOf(standard);
    // Computed in 64 bits, since 720 * 480 * 16 * 10000000 is far beyond a LONG; only the quotient
    // is narrowed.
    const LONGLONG bits = static_cast<LONGLONG>(size.cx) * size.cy * s.bitCount * 10000000 / FrameTimeOf(standard);
    c.MinBitsPerSecond = c.MaxBitsPerSecond = static_cast<LONG>(bits);
    std::memcpy(caps, &c, sizeof(c));
    return S_OK;
}

STDMETHODIMP VideoCapturePin::get_AvailableTVFormats(LONG* standards) {
    if (!standards) return E_POINTER;
    *standards = kAvailableStandards;
    return S_OK;
}

// Clearing the lowest set bit with standard & (standard - 1) leaves zero only for a single flag: 4
// & 3 is 0, but 6 & 5 is 4 and is refused.
STDMETHODIMP VideoCapturePin::put_TVFormat(LONG standard) {
    // One standard at a time, from those the decoder knows.
    if (standard == 0 || (standard & (standard - 1)) || !(standard & kAvailableStandards)) return E_INVALIDARG;
    {
        std::lock_guard<std::mutex> guard(m_state->lock);
        // Stored even when the pin is connected, so the capability list and later SetFormat calls
        // follow the new standard at once.
        m_state->standard = standard;
    }
    // An unconnected pin follows the standard's frame rate and, when its size does not
    // exist there, the standard's first size; a connected one keeps its format.
    if (!IsConnected()) {
        CAutoLock lock(&m_formatLock);
        const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(m_format.Format());
        const VideoSubtype* s = FindSubtype(*m_format.Subtype());
        // Copied out because vih points into m_format, which is replaced below.
        LONG w = vih->bmiHeader.biWidth, h = vih->bmiHeader.biHeight;
        bool fits = false;
        // Going from 525 to 625 lines, 640x480 is in both lists and stays, while 720x480 is
        // missing and becomes 720x576.
        for (const SIZE& size : CaptureSizesOf(standard))
            if (size.cx == w && size.cy == h) fits = true;
        if (!fits) {
            w = CaptureSizesOf(standard).front().cx;
            h = CaptureSizesOf(standard).front().cy;
        }
        m_format = MakeVideoType(s ? *s : VideoSubtypes().front(), w, h, standard);
    }
    return S_OK;
}

STDMETHODIMP VideoCapturePin::get_TVFormat(LONG* standard) {
    if (!standard) return E_POINTER;
    std::lock_guard<std::mutex> guard(m_state->lock);
    *standard = m_state->standard;
    return S_OK;
}

// Reports lock when the currently selected video input has a signal; the input number is first
// mapped to its connector type.
STDMETHODIMP VideoCapturePin::get_HorizontalLocked(LONG* locked) {
    if (!locked) return E_POINTER;
    LONG input;
    {
        std::lock_guard<std::mutex> guard(m_state->lock);
        input = m_state->videoInput;
    }
    *locked = InputHasSignal(AnalogState::PhysicalTypeOfInput(input)) ? 1 : 0;
    return S_OK;
}

STDMETHODIMP VideoCapturePin::put_VCRHorizontalLocking(LONG value) {
    // Any nonzero value is stored as 1, so the getter returns 0 or 1 and not the value passed in.
    m_vcrLocking = value ? 1 : 0;
    return S_OK;
}

STDMETHODIMP VideoCapturePin::get_VCRHorizontalLocking(LONG* value) {
    if (!value) return E_POINTER;
    *value = m_vcrLocking;
    return S_OK;
}

STDMETHODIMP VideoCapturePin::get_NumberOfLines(LONG* lines) {
    if (!lines) return E_POINTER;
    std::lock_guard<std::mutex> guard(m_state->lock);
    *lines = Is525Line(m_state->standard) ? 525 : 625;
    return S_OK;
}

STDMETHODIMP VideoCapturePin::put_OutputEnable(LONG value) {
    m_outputEnable = value ? 1 : 0;
    return S_OK;
}

STDMETHODIMP VideoCapturePin::get_OutputEnable(LONG* value) {
    if (!value) return E_POINTER;
    *value = m_outputEnable;
    return S_OK;
}

STDMETHODIMP VideoCapturePin::GetRange(LONG property, LONG* minimum, LONG* maximum, LONG* step, LONG* fallback,
                                       LONG* flags) {
    if (!minimum || !maximum || !step || !fallback || !flags) return E_POINTER;
    // The property number is used directly as an index into kProcAmp, so it must be checked before
    // the lookup.
    if (property < 0 || property >= static_cast<LONG>(std::size(kProcAmp))) return E_PROP_ID_UNSUPPORTED;
    const ProcAmpRange& r = kProcAmp[property];
    *minimum = r.minimum;
    *maximum = r.maximum;
    *step = r.step;
    *fallback = r.fallback;
    *flags = VideoProcAmp_Flags_Manual;
    return S_OK;
}

STDMETHODIMP VideoCapturePin::Set(LONG property, LONG value, LONG flags) {
    if (property < 0 || property >= static_cast<LONG>(std::size(kProcAmp))) return E_PROP_ID_UNSUPPORTED;
    const ProcAmpRange& r = kProcAmp[property];
    // Values outside the range are refused, not clamped, and the stored setting stays as it was.
    if (value < r.minimum || value > r.maximum) return E_INVALIDARG;
    std::lock_guard<std::mutex> guard(m_state->lock);
    // Both state arrays use the same index as kProcAmp and need at least as many entries.
    m_state->procAmp[property] = value;
    // Flags of 0 are stored as manual, so Get reports a definite mode.
    m_state->procAmpFlags[property] = flags ? flags : VideoProcAmp_Flags_Manual;
    return S_OK;
}

STDMETHODIMP VideoCapturePin::Get(LONG property, LONG* value, LONG* flags) {
    if (!value || !flags) return E_POINTER;
    if (property < 0 || property >= static_cast<LONG>(std::size(kProcAmp))) return E_PROP_ID_UNSUPPORTED;
    std::lock_guard<std::mutex> guard(m_state->lock);
    *value = m_state->procAmp[property];
    *flags = m_state->procAmpFlags[property];
    return S_OK;
}

STDMETHODIMP VideoCapturePin::put_Channel(LONG channel, LONG, LONG) {
    // The same limits as in ChannelMinMax; change them together. The sub-channel arguments are
    // ignored.
    if (channel < 1 || channel > 125) return E_INVALIDARG;
    std::lock_guard<std::mutex> guard(m_state->lock);
    m_state->channel = channel;
    return S_OK;
}

STDMETHODIMP VideoCapturePin::get_Channel(LONG* channel, LONG* video, LONG* audio) {
    if (!channel || !video || !audio) return E_POINTER;
    std::lock_guard<std::mutex> guard(m_state->lock);
    *channel = m_state->channel;
    *video = *audio = AMTUNER_SUBCHAN_DEFAULT;
    return S_OK;
}

STDMETHODIMP VideoCapturePin::ChannelMinMax(LONG* minimum, LONG* maximum) {
    if (!minimum || !maximum) return E_POINTER;
    *minimum = 1;
    *maximum = 125;
    return S_OK;
}

STDMETHODIMP VideoCapturePin::put_CountryCode(LONG code) {
    std::lock_guard<std::mutex> guard(m_state->lock);
    m_state->country = code;
    return S_OK;
}

STDMETHODIMP VideoCapturePin::get_CountryCode(LONG* code) {
    if (!code) return E_POINTER;
    std::lock_guard<std::mutex> guard(m_state->lock);
    *code = m_state->country;
    return S_OK;
}

STDMETHODIMP VideoCapturePin::get_TuningSpace(LONG* space) {
    if (!space) return E_POINTER;
    *space = 0;
    return S_OK;
}

STDMETHODIMP VideoCapturePin::SignalPresent(LONG* strength) {
    // Looks at the tuner connector itself, whichever input is selected, unlike
    // get_HorizontalLocked.
    if (!strength) return E_POINTER;
    *strength = InputHasSignal(PhysConn_Video_Tuner) ? AMTUNER_SIGNALPRESENT : AMTUNER_NOSIGNAL;
    return S_OK;
}

STDMETHODIMP VideoCapturePin::get_Mode(AMTunerModeType* mode) {
    if (!mode) return E_POINTER;
    *mode = AMTUNER_MODE_TV;
    return S_OK;
}

STDMETHODIMP VideoCapturePin::GetAvailableModes(LONG* modes) {
    if (!modes) return E_POINTER;
    *modes = AMTUNER_MODE_TV;
    return S_OK;
}

STDMETHODIMP VideoCapturePin::AutoTune(LONG channel, LONG* found) {
    if (!found) return E_POINTER;
    // A channel out of range yields both the error and a found value of 0; the output is written
    // in either case.
    HRESULT hr = put_Channel(channel, AMTUNER_SUBCHAN_DEFAULT, AMTUNER_SUBCHAN_DEFAULT);
    *found = SUCCEEDED(hr) && InputHasSignal(PhysConn_Video_Tuner) ? 1 : 0;
    return hr;
}

STDMETHODIMP VideoCapturePin::get_NumInputConnections(LONG* count) {
    if (!count) return E_POINTER;
    *count = 1;
    return S_OK;
}

STDMETHODIMP VideoCapturePin::put_InputType(LONG index, TunerInputType type) {
    if (index != 0) return E_INVALIDARG;
    m_inputType = type;
    return S_OK;
}

STDMETHODIMP VideoCapturePin::get_InputType(LONG index, TunerInputType* type) {
    if (!type) return E_POINTER;
    if (index != 0) return E_INVALIDARG;
    *type = m_inputType;
    return S_OK;
}

STDMETHODIMP VideoCapturePin::put_ConnectInput(LONG index) { return index == 0 ? S_OK : E_INVALIDARG; }

STDMETHODIMP VideoCapturePin::get_ConnectInput(LONG* index) {
    if (!index) return E_POINTER;
    *index = 0;
    return S_OK;
}

STDMETHODIMP VideoCapturePin::get_VideoFrequency(LONG* frequency) {
    if (!frequency) return E_POINTER;
    // Channels are spaced evenly by 6 MHz from channel 2 at 55.25 MHz: channel 3 gives 61250000
    // Hz, and the top channel 125 gives 793250000 Hz, which fits a LONG.
    std::lock_guard<std::mutex> guard(m_state->lock);
    *frequency = 55250000 + (m_state->channel - 2) * 6000000;
    return S_OK;
}

STDMETHODIMP VideoCapturePin::get_AudioFrequency(LONG* frequency) {
    if (!frequency) return E_POINTER;
    LONG video = 0;
    // The result needs no check, since a null pointer is this call's one error. It takes the state
    // lock itself, so that lock must not be held here.
    get_VideoFrequency(&video);
    *frequency = video + 4500000;
    return S_OK;
}

// One chunk is one frame, so its duration is the frame time of the current format.
REFERENCE_TIME VideoCapturePin::ChunkTime() {
    CAutoLock lock(&m_formatLock);
    return reinterpret_cast<const VIDEOINFOHEADER*>(m_format.Format())->AvgTimePerFrame;
}

// Draws frame n into the sample: the format and input are copied under their locks, then the slow
// drawing runs with neither held.
HRESULT VideoCapturePin::FillChunk(IMediaSample* sample, LONGLONG n) {
    LONG w, h, fps;
    const VideoSubtype* s;
    ULONG bytes;
    {
        CAutoLock lock(&m_formatLock);
        const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(m_format.Format());
        w = vih->bmiHeader.biWidth;
        h = vih->bmiHeader.biHeight;
        // 10000000 / 333667 would truncate to 29, so the 29.97 Hz frame time is mapped to 30 by
        // hand; a frame time of 400000 divides evenly to 25.
        fps = vih->AvgTimePerFrame == 333667 ? 30 : static_cast<LONG>(10000000 / vih->AvgTimePerFrame);
        // Points into the static table, so it stays valid after the lock is released.
        s = FindSubtype(*m_format.Subtype());
        bytes = m_format.GetSampleSize();
    }
    // A sample smaller than a frame is refused before drawing, which would otherwise write past
    // its end.
    if (!s || sample->GetSize() < static_cast<LONG>(bytes)) return E_UNEXPECTED;
    LONG input;
    {
        // Read afresh for each frame, so a change of input shows in the next one drawn.
        std::lock_guard<std::mutex> guard(m_state->lock);
        input = m_state->videoInput;
    }
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    DrawTestFrame(data, w, h, s->pixels, static_cast<LONG>(n), fps,
                  InputHasSignal(AnalogState::PhysicalTypeOfInput(input)) != FALSE);
    // Each frame fills the full image size, whatever the larger capacity of the buffer.
    sample->SetActualDataLength(static_cast<LONG>(bytes));
    return S_OK;
}

}  // namespace dshow::devices
