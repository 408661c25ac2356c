// ACM Wrapper: PCM in, PCM out in the format set on the output.
#include "acm_wrapper.h"
#include <cstring>
#include "media_types.h"
#include "registration.h"

namespace dshow::filters {

namespace {

// The formats the output offers after the input's own: common rates, stereo and mono.
struct PcmChoice {
    DWORD rate;
    WORD channels, bits;
};
// The order is visible outside: GetStreamCaps takes the index as it is, GetMediaType shifted by
// one.
const PcmChoice kChoices[] = {
    {44100, 2, 16}, {48000, 2, 16}, {32000, 2, 16}, {22050, 2, 16}, {11025, 2, 16},
    {8000, 2, 16},  {44100, 1, 16}, {48000, 1, 16}, {22050, 1, 16}, {11025, 1, 16},
    {8000, 1, 16},  {44100, 2, 8},  {22050, 1, 8},  {11025, 1, 8},  {8000, 1, 8},
};

CMediaType PcmChoiceType(const PcmChoice& c) { return PcmMediaType(PcmWaveFormat(c.rate, c.channels, c.bits)); }

}  // namespace

// ---- output pin ----

AcmOutputPin::AcmOutputPin(AcmWrapper* filter, HRESULT* phr)
    : StreamConfigOutputPin(TEXT("ACM output"), filter, phr), m_acm(filter) {}

STDMETHODIMP AcmOutputPin::SetFormat(AM_MEDIA_TYPE* pmt) { return m_acm->SetWantedFormat(pmt); }

// The format set by SetFormat comes first, then the input's own; with neither there is nothing to
// report.
HRESULT AcmOutputPin::UnconnectedFormat(CMediaType* mt) {
    if (m_acm->Wanted(mt)) return S_OK;
    if (!m_acm->IsInputConnected()) return VFW_E_NOT_CONNECTED;
    *mt = m_acm->InputType();
    return S_OK;
}

STDMETHODIMP AcmOutputPin::GetNumberOfCapabilities(int* piCount, int* piSize) {
    if (!piCount || !piSize) return E_POINTER;
    *piCount = static_cast<int>(std::size(kChoices));
    *piSize = sizeof(AUDIO_STREAM_CONFIG_CAPS);
    return S_OK;
}

// Each entry is one fixed format, so minimum and maximum are equal. A negative index is an error,
// while one past the end gives S_FALSE, which ends a caller's loop.
STDMETHODIMP AcmOutputPin::GetStreamCaps(int iIndex, AM_MEDIA_TYPE** ppmt, BYTE* pSCC) {
    if (!ppmt || !pSCC) return E_POINTER;
    if (iIndex < 0) return E_INVALIDARG;
    if (iIndex >= static_cast<int>(std::size(kChoices))) return S_FALSE;
    const PcmChoice& c = kChoices[iIndex];
    AUDIO_STREAM_CONFIG_CAPS caps{};
    caps.guid = MEDIATYPE_Audio;
    caps.MinimumChannels = caps.MaximumChannels = c.channels;
    caps.ChannelsGranularity = 1;
    caps.MinimumBitsPerSample = caps.MaximumBitsPerSample = c.bits;
    caps.BitsPerSampleGranularity = 8;
    caps.MinimumSampleFrequency = caps.MaximumSampleFrequency = c.rate;
    caps.SampleFrequencyGranularity = 1;
    return HandOutCaps(PcmChoiceType(c), caps, ppmt, pSCC);
}

// ---- filter ----

AcmWrapper::AcmWrapper(LPUNKNOWN pUnk, HRESULT*) : CTransformFilter("ACM Wrapper", pUnk, CLSID_ACMWrapper) {}

HRESULT AcmWrapper::Create(LPUNKNOWN outer, REFIID riid, void** ppv) {
    HRESULT hr = S_OK;
    return FinishCreate(new AcmWrapper(outer, &hr), hr, riid, ppv);
}

// Both pins are made together on the first call, before the base class would make its own, so that
// the output is an AcmOutputPin with the stream configuration interface.
CBasePin* AcmWrapper::GetPin(int n) {
    if (!m_pInput) {
        HRESULT hr = S_OK;
        m_pInput = new CTransformInputPin(TEXT("ACM input"), this, &hr, u"Input");
        m_pOutput = new AcmOutputPin(this, &hr);
    }
    return CTransformFilter::GetPin(n);
}

HRESULT AcmWrapper::CheckInputType(const CMediaType* mtIn) {
    return IsConvertiblePcmType(*mtIn) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

// Any two convertible PCM types go together until a format has been set; then the output must
// equal it exactly.
HRESULT AcmWrapper::CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) {
    if (!IsConvertiblePcmType(*mtIn) || !IsConvertiblePcmType(*mtOut)) return VFW_E_TYPE_NOT_ACCEPTED;
    CMediaType wanted;
    if (Wanted(&wanted) && !(wanted == *mtOut)) return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

// A format set on the output is the only one offered. Otherwise position 0 is the input's type and
// 1 to 15 are kChoices: 1 gives 44100 Hz stereo 16 bit, 15 gives 8000 Hz mono 8 bit, and 16 ends
// the list.
HRESULT AcmWrapper::GetMediaType(int iPosition, CMediaType* pMediaType) {
    if (iPosition < 0) return E_INVALIDARG;
    if (!IsInputConnected()) return VFW_E_NOT_CONNECTED;
    CMediaType wanted;
    if (Wanted(&wanted)) {
        if (iPosition > 0) return VFW_S_NO_MORE_ITEMS;
        *pMediaType = wanted;
        return S_OK;
    }
    if (iPosition == 0) {
        *pMediaType = InputType();
        return S_OK;
    }
    if (iPosition > static_cast<int>(std::size(kChoices))) return VFW_S_NO_MORE_ITEMS;
    const PcmChoice& c = kChoices[iPosition - 1];
    *pMediaType = PcmChoiceType(c);
    return S_OK;
}

HRESULT AcmWrapper::DecideBufferSize(IMemAllocator* pAllocator, ALLOCATOR_PROPERTIES* pprop) {
    // Half a second of output per buffer; what does not fit waits for the next sample.
    const WAVEFORMATEX* out = WaveFormatOf(OutputType());
    // 44100 Hz stereo 16 bit is 176400 bytes a second, so 88200 a buffer; 8000 Hz mono 8 bit would
    // need 4000 and is raised to 4096.
    return SetAllocatorAtLeast(pAllocator, pprop, 4, std::max<LONG>(static_cast<LONG>(out->nAvgBytesPerSec / 2), 4096));
}

// A null pmt withdraws the earlier choice. The new format is stored before the reconnection
// because CheckTransform compares the output type with it and would otherwise refuse the change.
HRESULT AcmWrapper::SetWantedFormat(const AM_MEDIA_TYPE* pmt) {
    if (pmt && !IsConvertiblePcmType(*pmt)) return VFW_E_INVALIDMEDIATYPE;
    {
        CAutoLock guard(&m_wantLock);
        m_haveWanted = pmt != nullptr;
        if (pmt) m_wanted = *pmt;
    }
    // A connected output takes the new format at once.
    if (IsOutputConnected()) {
        if (!IsStopped()) return VFW_E_NOT_STOPPED;
        if (!pmt) return S_OK;
        // QueryAccept says no with S_FALSE, a success code, so the test is for S_OK itself.
        if (m_pOutput->GetConnected()->QueryAccept(pmt) != S_OK) return VFW_E_INVALIDMEDIATYPE;
        return ReconnectPin(m_pOutput, pmt);
    }
    return S_OK;
}

// Hands out a copy made under the lock; when no format is set, out is left as it was.
bool AcmWrapper::Wanted(CMediaType* out) {
    CAutoLock guard(&m_wantLock);
    if (!m_haveWanted) return false;
    *out = m_wanted;
    return true;
}

// Only rate, channels and bits decide whether samples are copied, so two types that differ
// elsewhere still need no converter. m_copy holds for the whole run, and Transform and EndOfStream
// rely on it.
HRESULT AcmWrapper::StartStreaming() {
    WAVEFORMATEX in = PcmFieldsOf(*WaveFormatOf(InputType()));
    WAVEFORMATEX out = PcmFieldsOf(*WaveFormatOf(OutputType()));
    m_copy = in.nSamplesPerSec == out.nSamplesPerSec && in.nChannels == out.nChannels &&
             in.wBitsPerSample == out.wBitsPerSample;
    if (m_copy) return S_OK;
    return m_converter.Open(in, out) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT AcmWrapper::StopStreaming() {
    // Also reached after a copying run, in which the converter was not opened.
    m_converter.Close();
    return S_OK;
}

HRESULT AcmWrapper::Transform(IMediaSample* pIn, IMediaSample* pOut) {
    BYTE* src = nullptr;
    BYTE* dst = nullptr;
    pIn->GetPointer(&src);
    pOut->GetPointer(&dst);
    long inBytes = pIn->GetActualDataLength();
    long capacity = pOut->GetSize();
    long written;
    if (m_copy) {
        // A copy must fit whole, as nothing here keeps a remainder for the next sample.
        if (inBytes > capacity) return E_FAIL;
        std::memcpy(dst, src, static_cast<size_t>(inBytes));
        written = inBytes;
    } else {
        written = m_converter.Convert(src, inBytes, dst, capacity);
        if (written < 0) return E_FAIL;
    }
    pOut->SetActualDataLength(written);
    // S_FALSE tells the base class not to deliver this buffer, for example when the converter has
    // taken the input but produced no output yet.
    return written > 0 ? S_OK : S_FALSE;
}

HRESULT AcmWrapper::EndOfStream() {
    // The resampler holds a few frames back; they belong at the end of the stream.
    if (!m_copy && m_pOutput->IsConnected()) {
        IMediaSample* out = nullptr;
        if (SUCCEEDED(m_pOutput->GetDeliveryBuffer(&out, nullptr, nullptr, 0))) {
            BYTE* dst = nullptr;
            out->GetPointer(&dst);
            long written = m_converter.Drain(dst, out->GetSize());
            if (written > 0) {
                out->SetActualDataLength(written);
                m_pOutput->Deliver(out);
            }
            // The buffer goes back to its allocator whether or not it was delivered.
            out->Release();
        }
    }
    // This passes the end of the stream downstream, so it must come after the last data.
    return CTransformFilter::EndOfStream();
}

}  // namespace dshow::filters
