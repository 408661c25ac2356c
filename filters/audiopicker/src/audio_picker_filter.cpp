// CAudioPickerFilter: an in-place audio filter that passes 16-bit PCM through and keeps its band levels.
#include "audio_picker_filter.h"
#include "dshow/base/cprop.h"

#include <cstring>
#include <new>

#include "band_analysis.h"

namespace {

constexpr char kBufferEventName[] = "Get Buffer Event";
// A PCM format block holds at least the fields up to wBitsPerSample.
constexpr ULONG kPcmFormatBytes = 16;

// Looks at the major type and subtype only; the format block needs HasWaveFormat before it may be
// read.
bool IsPcmAudio(const CMediaType* mt) {
    return IsEqualGUID(*mt->Type(), MEDIATYPE_Audio) && IsEqualGUID(*mt->Subtype(), MEDIASUBTYPE_PCM);
}

bool HasWaveFormat(const CMediaType* mt) {
    // The 16 bytes end before cbSize, so code relying on this check must not read that field.
    return IsEqualGUID(*mt->FormatType(), FORMAT_WaveFormatEx) && mt->Format() && mt->FormatLength() >= kPcmFormatBytes;
}

}  // namespace

CUnknown* CAudioPickerFilter::CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) {
    // A failed allocation gives null and not an exception; errors inside the constructor come back
    // through phr.
    auto* filter = new (std::nothrow) CAudioPickerFilter(pUnk, phr);
    if (!filter && phr) *phr = E_OUTOFMEMORY;
    return filter;
}

CAudioPickerFilter::CAudioPickerFilter(LPUNKNOWN pUnk, HRESULT* phr)
    : CTransInPlaceFilter(TEXT("KV_AudioPicker_Filter"), pUnk, CLSID_AudioPicker, phr, true) {
    // A manual-reset event, created unsignalled. Its name is shared, so this call may open an
    // event that already exists and keeps its state; the reset below covers that case.
    m_bufferEvent = CreateEvent(nullptr, TRUE, FALSE, kBufferEventName);
    if (m_bufferEvent) ResetEvent(m_bufferEvent);
}

CAudioPickerFilter::~CAudioPickerFilter() {
    if (m_bufferEvent) CloseHandle(m_bufferEvent);
}

STDMETHODIMP CAudioPickerFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    CheckPointer(ppv, E_POINTER);
    if (IsEqualIID(riid, IID_ISpecifyPropertyPages))
        return GetInterface(static_cast<ISpecifyPropertyPages*>(this), ppv);
    if (IsEqualIID(riid, IID_IAudioPickerBands)) return GetInterface(static_cast<IAudioPickerBands*>(this), ppv);
    // Everything but the two interfaces added here is left to the base class.
    return CTransInPlaceFilter::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CAudioPickerFilter::CheckInputType(const CMediaType* mtIn) {
    if (!HasWaveFormat(mtIn)) return E_INVALIDARG;
    if (!IsPcmAudio(mtIn)) return E_FAIL;
    CAutoLock lock(&m_bandsLock);
    // Accepting a type clears the levels, so clients read zeros until the next buffer is analysed.
    // A mere query for the type has the same effect.
    m_bands = AudioBandBlock{};
    return S_OK;
}

HRESULT CAudioPickerFilter::CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) {
    // Samples are changed in place, or here not at all, so the output type must equal the input
    // type.
    return HasWaveFormat(mtIn) && IsPcmAudio(mtIn) && *mtIn == *mtOut ? S_OK : E_FAIL;
}

// Output buffers like the upstream ones, so that a sample copied for a read-only
// upstream always fits.
HRESULT CAudioPickerFilter::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES*) {
    if (!m_pInput->IsConnected()) return E_UNEXPECTED;
    ALLOCATOR_PROPERTIES request{};
    // Without an upstream allocator, or when it reports nothing, the request stays zero and the
    // minimums below fill it in.
    if (IMemAllocator* upstream = InputAllocator()) upstream->GetProperties(&request);
    if (request.cbBuffer < 1) request.cbBuffer = static_cast<LONG>(m_pInput->CurrentMediaType().GetSampleSize());
    if (request.cBuffers < 1) request.cBuffers = 1;
    if (request.cbAlign < 1) request.cbAlign = 1;
    ALLOCATOR_PROPERTIES actual{};
    HRESULT hr = pAlloc->SetProperties(&request, &actual);
    if (FAILED(hr)) return hr;
    // An allocator may succeed and still grant less than was asked, which would leave copied
    // samples without room.
    if (actual.cBuffers < request.cBuffers || actual.cbBuffer < request.cbBuffer) return E_FAIL;
    return S_OK;
}

HRESULT CAudioPickerFilter::GetMediaType(int iPosition, CMediaType* pMediaType) {
    if (!m_pInput->IsConnected()) return E_UNEXPECTED;
    if (iPosition < 0) return E_INVALIDARG;
    // Only one type is offered, the input's own, at position 0.
    if (iPosition > 0) return VFW_S_NO_MORE_ITEMS;
    *pMediaType = m_pInput->CurrentMediaType();
    return S_OK;
}

HRESULT CAudioPickerFilter::Transform(IMediaSample* pSample) {
    const CMediaType& mt = m_pInput->CurrentMediaType();
    if (HasWaveFormat(&mt)) {
        const auto* format = reinterpret_cast<const WAVEFORMATEX*>(mt.Format());
        BYTE* data = nullptr;
        if (SUCCEEDED(pSample->GetPointer(&data))) {
            // The analysis runs on a local block and the lock covers only the copy, so GetBands
            // neither waits for the computation nor sees a half-filled block. When a buffer cannot
            // be analysed, the previous levels stay.
            AudioBandBlock measured{};
            if (audiopicker::ComputeBands(&measured, data, format->nChannels, format->wBitsPerSample,
                                          static_cast<int>(format->nSamplesPerSec), pSample->GetActualDataLength())) {
                CAutoLock lock(&m_bandsLock);
                m_bands = measured;
            }
        }
    }
    // Signalled for each buffer, even one that was not analysed. The event stays set until someone
    // resets it; this method does not.
    if (m_bufferEvent) SetEvent(m_bufferEvent);
    return S_OK;
}

STDMETHODIMP CAudioPickerFilter::GetPages(CAUUID* pPages) { return SinglePropertyPage(pPages, CLSID_AudioPickerPage); }

STDMETHODIMP CAudioPickerFilter::GetBands(AudioBandBlock* block) {
    CheckPointer(block, E_POINTER);
    // Under the lock all 92 bytes come from the same buffer, because Transform replaces the block
    // on the streaming thread.
    CAutoLock lock(&m_bandsLock);
    *block = m_bands;
    return S_OK;
}
