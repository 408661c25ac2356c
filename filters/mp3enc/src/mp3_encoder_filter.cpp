// CMp3EncoderFilter: 16-bit PCM in, MPEG audio layer III frames out.
#include "mp3_encoder_filter.h"
#include "dshow/base/cprop.h"

#include <cstring>
#include <new>

#include "settings_tables.h"
#include "win32/text.h"

namespace {

// Runs the encoder as a DirectShow transform filter. Type negotiation stores the input format in
// m_session and derives the output type from the settings; StartStreaming then opens the encoder,
// Receive feeds it PCM, and DeliverFrames sends each finished frame downstream. Receive queues
// forward jumps of the input's time stamps in a small ring, and DeliverFrames adds them once the
// output has come that far. Receive, EndOfStream and BeginFlush take m_receiveLock, because they
// share the encoder's output and the time line.
const WAVEFORMATEX* WaveFormat(const CMediaType* mt) {
    if (!mt || !IsEqualGUID(*mt->FormatType(), FORMAT_WaveFormatEx) || mt->FormatLength() < sizeof(WAVEFORMATEX) ||
        !mt->Format())
        return nullptr;
    return reinterpret_cast<const WAVEFORMATEX*>(mt->Format());
}

// Whether the output runs at the set rate: the input's rate must be a multiple of it.
bool RateMatches(DWORD inputRate, int setRate) { return setRate > 0 && inputRate % static_cast<DWORD>(setRate) == 0; }

}  // namespace

CUnknown* CMp3EncoderFilter::CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) {
    auto* filter = new (std::nothrow) CMp3EncoderFilter(pUnk, phr);
    if (!filter && phr) *phr = E_OUTOFMEMORY;
    return filter;
}

CMp3EncoderFilter::CMp3EncoderFilter(LPUNKNOWN pUnk, HRESULT* phr)
    : CTransformFilter(TEXT("KV MP3 Encoder"), pUnk, CLSID_KVMp3Encoder), CPersistStream(pUnk, phr) {
    // Stored first, so that Open never finds the settings unset.
    m_session.StoreSettings(mp3enc::kBuiltInSettings);
    // GetMediaType uses m_pInput without a null check, so the pin has to exist from here on. The
    // base class deletes both pins.
    m_pInput = new (std::nothrow) CTransformInputPin(TEXT("PCM input"), this, phr, u"PCM");
    m_pOutput = new (std::nothrow) CTransformOutputPin(TEXT("MP3 output"), this, phr, u"MP3 Out");
    if ((!m_pInput || !m_pOutput) && phr) *phr = E_OUTOFMEMORY;
}

CMp3EncoderFilter::~CMp3EncoderFilter() = default;

STDMETHODIMP CMp3EncoderFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    CheckPointer(ppv, E_POINTER);
    if (IsEqualIID(riid, IID_ISpecifyPropertyPages))
        return GetInterface(static_cast<ISpecifyPropertyPages*>(this), ppv);
    if (IsEqualIID(riid, IID_IPersistStream)) return GetInterface(static_cast<IPersistStream*>(this), ppv);
    if (IsEqualIID(riid, IID_IMp3EncoderSettings)) return GetInterface(static_cast<IMp3EncoderSettings*>(this), ppv);
    return CTransformFilter::NonDelegatingQueryInterface(riid, ppv);
}

// ---- media types

HRESULT CMp3EncoderFilter::CheckInputType(const CMediaType* mtIn) {
    if (!IsEqualGUID(*mtIn->Type(), MEDIATYPE_Audio) || mtIn->IsTemporalCompressed()) return E_INVALIDARG;
    const WAVEFORMATEX* in = WaveFormat(mtIn);
    // TRUE only asks: a type that is merely being tried must not replace the stored input format.
    if (!in || m_session.SetInputFormat(in, TRUE) != S_OK) return E_INVALIDARG;
    return S_OK;
}

HRESULT CMp3EncoderFilter::CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) {
    const WAVEFORMATEX* out = WaveFormat(mtOut);
    if (!out) return VFW_E_INVALIDMEDIATYPE;
    const WAVEFORMATEX* in = WaveFormat(mtIn);
    if (!in || out->nSamplesPerSec == 0) return VFW_E_TYPE_NOT_ACCEPTED;
    const int setRate = CurrentSettings().SampleRate;
    // With 44100 in and 22050 set, the remainder is 0 and the output must run at 22050. With 48000
    // set the rates do not match, and this test lets other output rates pass.
    if (RateMatches(in->nSamplesPerSec, setRate) && out->nSamplesPerSec != static_cast<DWORD>(setRate))
        return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

HRESULT CMp3EncoderFilter::SetMediaType(PIN_DIRECTION direction, const CMediaType* pmt) {
    const WAVEFORMATEX* format = WaveFormat(pmt);
    if (!format) return VFW_E_INVALIDMEDIATYPE;
    if (direction == PINDIR_INPUT) {
        m_session.SetInputFormat(format, FALSE);
        WAVEFORMATEX in;
        // Playing time of one PCM byte in 100 ns units, 2 being the bytes of a 16-bit sample:
        // 44100 Hz stereo gives 10000000 / 176400, about 56.7. It is 0 when the session refused
        // the format.
        m_timePerByte = SUCCEEDED(m_session.GetInputFormat(&in))
                            ? 10000000.0f / static_cast<float>(in.nChannels * in.nSamplesPerSec * 2)
                            : 0.0f;
        // A new input can change the output's rate and channels. The result is dropped, so a
        // refusal downstream does not refuse the input.
        Renegotiate();
        return S_OK;
    }
    WAVEFORMATEX in;
    // The output rate must divide the input rate: 48000 in allows 24000 but not 32000, which
    // leaves 16000 over.
    if (format->nSamplesPerSec == 0 || FAILED(m_session.GetInputFormat(&in)) ||
        in.nSamplesPerSec % format->nSamplesPerSec != 0)
        return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

// Offers a single type. With the input connected the call also changes the stored settings, so it
// is more than a query.
HRESULT CMp3EncoderFilter::GetMediaType(int iPosition, CMediaType* pMediaType) {
    if (iPosition < 0) return E_INVALIDARG;
    if (iPosition > 0) return VFW_S_NO_MORE_ITEMS;
    Mp3EncoderSettings s = CurrentSettings();
    if (s.PES) {
        pMediaType->SetType(&MEDIATYPE_MPEG2_PES);
        pMediaType->SetSubtype(&MEDIASUBTYPE_MPEG2_AUDIO);
    } else {
        pMediaType->SetType(&MEDIATYPE_Audio);
        pMediaType->SetSubtype(&MEDIASUBTYPE_MP3);
    }
    WAVEFORMATEX in;
    // Without an input there is no rate or channel count to describe, so the type goes out with no
    // format block and the settings stay untouched.
    if (!m_pInput->IsConnected() || FAILED(m_session.GetInputFormat(&in))) {
        pMediaType->SetFormatType(&FORMAT_None);
        return S_OK;
    }

    // Fit the settings to the input and keep them so.
    if (!RateMatches(in.nSamplesPerSec, s.SampleRate)) s.SampleRate = static_cast<int32_t>(in.nSamplesPerSec);
    // Mode 3 is libmp3lame's mono. On stereo input it lasts only while ForceMono is set; otherwise
    // it returns to 0, plain stereo.
    if (in.nChannels == 1 || s.ForceMono) s.StereoMode = 3;
    else if (s.StereoMode == 3) s.StereoMode = 0;
    // Open reads these settings later, so the encoder produces the rate and channels announced
    // here.
    m_session.StoreSettings(s);

    MPEGLAYER3WAVEFORMAT f{};
    f.wfx.wFormatTag = WAVE_FORMAT_MPEGLAYER3;
    f.wfx.nChannels = s.StereoMode == 3 ? 1 : 2;
    f.wfx.nSamplesPerSec = static_cast<DWORD>(s.SampleRate);
    // BitRate is in kbit/s: 128 gives 16000 bytes per second.
    f.wfx.nAvgBytesPerSec = static_cast<DWORD>(s.BitRate * 1000 / 8);
    f.wfx.nBlockAlign = 1;
    f.wfx.wBitsPerSample = 0;
    f.wfx.cbSize = MPEGLAYER3_WFX_EXTRA_BYTES;
    f.wID = MPEGLAYER3_ID_MPEG;
    f.fdwFlags = 0;
    f.nBlockSize = 1;
    f.nFramesPerBlock = 1;
    f.nCodecDelay = 0;
    m_outputFormat = f;
    pMediaType->SetFormatType(&FORMAT_WaveFormatEx);
    if (!pMediaType->SetFormat(reinterpret_cast<BYTE*>(&f), sizeof f)) return E_OUTOFMEMORY;
    pMediaType->SetSampleSize(CMp3EncoderSession::kBufferSize);
    pMediaType->SetTemporalCompression(FALSE);
    return S_OK;
}

HRESULT CMp3EncoderFilter::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) {
    pProp->cBuffers = 1;
    // A frame is cut from a session buffer of this size, so it fits into one output sample.
    pProp->cbBuffer = CMp3EncoderSession::kBufferSize;
    if (pProp->cbAlign < 1) pProp->cbAlign = 1;
    ALLOCATOR_PROPERTIES actual{};
    HRESULT hr = pAlloc->SetProperties(pProp, &actual);
    if (FAILED(hr)) return hr;
    // An allocator may succeed with other values than those requested, so the actual ones decide.
    if (actual.cBuffers < 1 || actual.cbBuffer < CMp3EncoderSession::kBufferSize) return E_INVALIDARG;
    return S_OK;
}

// The output type of position 0 for the current settings, offered downstream while
// stopped; a type the downstream pin refuses leaves the connection as it is.
HRESULT CMp3EncoderFilter::Renegotiate() {
    if (!m_pOutput || !m_pOutput->IsConnected() || !IsStopped()) return S_FALSE;
    CMediaType mt;
    // This also stores the fitted settings, which therefore stay changed even if the type is
    // refused below.
    HRESULT hr = GetMediaType(0, &mt);
    if (FAILED(hr)) return hr;
    if (m_pOutput->GetConnected()->QueryAccept(&mt) != S_OK) return VFW_E_TYPE_NOT_ACCEPTED;
    return ReconnectPin(m_pOutput, &mt);
}

// ---- streaming

void CMp3EncoderFilter::ResetTimeLine() {
    m_nextOutputTime = -1;
    m_inputTime = 0;
    m_inputSamples = 0;
    m_outputSamples = 0;
    // Every record becomes free, so jumps from an earlier run cannot shift the new time line.
    for (ResyncRecord& r : m_ring) r = {0, 0, 1};
    m_ringWrite = m_ringRead = 0;
}

HRESULT CMp3EncoderFilter::StartStreaming() {
    WAVEFORMATEX in{};
    // If no format is stored, the zeroed block gives m_inputBlock 0 and the start is refused
    // below.
    m_session.GetInputFormat(&in);
    m_inputBlock = in.nChannels * 2;
    const WAVEFORMATEX* out = WaveFormat(&m_pOutput->CurrentMediaType());
    const int outRate = out ? static_cast<int>(out->nSamplesPerSec) : 0;
    if (outRate <= 0 || m_inputBlock <= 0) return VFW_E_TYPE_NOT_ACCEPTED;
    // A Layer III frame holds 1152 samples at the MPEG-1 rates, 32000 and up, and 576 at the lower
    // ones.
    m_samplesPerFrame = outRate >= 32000 ? 1152 : 576;
    // In 100 ns units: 1152 samples at 44100 Hz give 261224. MulDiv keeps the product in 64 bits,
    // where an int would overflow.
    m_frameDuration = MulDiv(10000000, m_samplesPerFrame, outRate);
    ResetTimeLine();
    HRESULT hr = m_session.Open();
    if (FAILED(hr)) return hr;
    m_ended = 0;
    m_reopen = FALSE;
    // Read once per run, so a change made while streaming counts from the next start.
    GetSetDuration(&m_setDuration);
    return S_OK;
}

HRESULT CMp3EncoderFilter::StopStreaming() {
    // Nothing is flushed here: audio still inside the encoder is lost unless EndOfStream came
    // first.
    m_session.Close();
    return S_OK;
}

HRESULT CMp3EncoderFilter::Receive(IMediaSample* pSample) {
    CAutoLock lock(&m_receiveLock);
    if (!pSample || m_ended) return S_OK;
    BYTE* data = nullptr;
    if (FAILED(pSample->GetPointer(&data)) || !data) return S_OK;
    const long length = pSample->GetActualDataLength();
    if (length <= 0) return S_OK;
    // First usable sample after a flush. BeginFlush reset only the output time, so the counters
    // and the ring are cleared here.
    if (m_reopen) {
        m_reopen = FALSE;
        ResetTimeLine();
        if (FAILED(m_session.Open())) return S_OK;
    }

    REFERENCE_TIME start = 0, stop = 0;
    if (pSample->GetTime(&start, &stop) != VFW_E_SAMPLE_TIME_NOT_SET) {
        // A negative time would also be taken for the "not set" value of m_nextOutputTime.
        if (start < 0) return S_OK;
        if (m_nextOutputTime < 0) {
            m_nextOutputTime = m_inputTime = start;
        } else {
            ResyncRecord& r = m_ring[m_ringWrite];
            // Only jumps of more than 1 ms forward count. If the input ended at 5000000 and this
            // sample starts at 5200000, a gap of 200000 is recorded and m_inputTime moves up, so
            // it is not counted twice. With the ring full m_inputTime stays behind, and a later
            // sample can still record the gap.
            if (r.free && start - m_inputTime > 10000) {
                r = {m_inputSamples, start - m_inputTime, 0};
                m_inputTime = start;
                m_ringWrite = (m_ringWrite + 1) % kResyncRecords;
            }
        }
    }
    m_inputTime += static_cast<REFERENCE_TIME>(static_cast<float>(length) * m_timePerByte);
    m_inputSamples += length / m_inputBlock;

    // Encode stops when its buffer is filled, so encoding and delivery alternate.
    for (long done = 0; done < length;) {
        const int used = m_session.Encode(data + done, static_cast<int>(length - done));
        DeliverFrames();
        // Also ends the loop on a leftover smaller than a sample frame, for which Encode returns
        // 0.
        if (used <= 0) break;
        done += used;
    }
    return S_OK;
}

void CMp3EncoderFilter::DeliverFrames() {
    // Input without time stamps starts at zero.
    if (m_nextOutputTime < 0) m_nextOutputTime = 0;
    const BYTE* frame = nullptr;
    for (int length; (length = m_session.NextFrame(&frame)) > 0;) {
        ResyncRecord& r = m_ring[m_ringRead];
        // At 1152 samples per frame, a jump recorded after 2000 samples is added before the third
        // frame, when m_outputSamples is 2304. One frame takes up one jump at most.
        if (!r.free && r.inputSamples <= m_outputSamples) {
            m_nextOutputTime += r.gap;
            r.free = 1;
            m_ringRead = (m_ringRead + 1) % kResyncRecords;
        }
        IMediaSample* out = nullptr;
        if (SUCCEEDED(m_pOutput->GetDeliveryBuffer(&out, nullptr, nullptr, 0)) && out) {
            BYTE* target = nullptr;
            if (SUCCEEDED(out->GetPointer(&target)) && target && out->GetSize() >= length) {
                // The frame lies in the session's buffer and must be copied before the next Encode
                // moves it.
                std::memcpy(target, frame, static_cast<size_t>(length));
                out->SetSyncPoint(TRUE);
                out->SetActualDataLength(length);
                REFERENCE_TIME begin = m_nextOutputTime, end = m_nextOutputTime + m_frameDuration;
                out->SetTime(&begin, m_setDuration ? &end : nullptr);
                m_pOutput->Deliver(out);
            }
            out->Release();
        }
        // Advances even when the frame could not be delivered, so the following frames keep their
        // times.
        m_outputSamples += m_samplesPerFrame;
        m_nextOutputTime += m_frameDuration;
    }
}

HRESULT CMp3EncoderFilter::EndOfStream() {
    {
        // The inner block frees the lock before the end of stream goes downstream, after the last
        // frames.
        CAutoLock lock(&m_receiveLock);
        if (!m_ended && m_session.IsOpen() && SUCCEEDED(m_session.Flush())) DeliverFrames();
        m_session.Close();
        m_ended = 1;
    }
    return CTransformFilter::EndOfStream();
}

// A flush throws away what is pending, delivering nothing into the flushing
// downstream; the encoder starts afresh with the next sample.
HRESULT CMp3EncoderFilter::BeginFlush() {
    // The base class goes first, without the lock: flushing downstream releases a Receive blocked
    // in delivery, which holds that lock.
    HRESULT hr = CTransformFilter::BeginFlush();
    if (FAILED(hr)) return hr;
    CAutoLock lock(&m_receiveLock);
    m_session.Close();
    // Close leaves encoded bytes in the buffer, so they are dropped separately.
    m_session.DropOutput();
    m_nextOutputTime = -1;
    m_ended = 0;
    m_reopen = TRUE;
    return hr;
}

// ---- property pages and persistence

STDMETHODIMP CMp3EncoderFilter::GetPages(CAUUID* pPages) { return SinglePropertyPage(pPages, CLSID_KVMp3EncoderAbout); }

// Both CBaseFilter and CPersistStream bring in IPersist, so the choice has to be explicit.
STDMETHODIMP CMp3EncoderFilter::GetClassID(CLSID* pClsid) { return CBaseFilter::GetClassID(pClsid); }

HRESULT CMp3EncoderFilter::WriteToStream(IStream* pStream) {
    const Mp3EncoderSettings s = CurrentSettings();
    ULONG written = 0;
    // The block is written as it lies in memory, so changing the layout of Mp3EncoderSettings
    // makes saved graphs unreadable or misread.
    HRESULT hr = pStream->Write(&s, sizeof s, &written);
    if (FAILED(hr)) return hr;
    return written == sizeof s ? S_OK : STG_E_WRITEFAULT;
}

// A block read short is refused: the settings stay as they were.
HRESULT CMp3EncoderFilter::ReadFromStream(IStream* pStream) {
    Mp3EncoderSettings s{};
    ULONG read = 0;
    HRESULT hr = pStream->Read(&s, sizeof s, &read);
    if (FAILED(hr)) return hr;
    if (read != sizeof s) return STG_E_READFAULT;
    m_session.StoreSettings(s);
    return S_OK;
}
