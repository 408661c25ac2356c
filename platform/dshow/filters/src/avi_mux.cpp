// AVI Mux: video and audio inputs (a new one whenever the last connects) into one AVI file.
#include "avi_mux.h"
#include <string>
#include "registration.h"

namespace dshow::filters {

namespace {

// Pads the number to two digits: 1 gives "Input 01", 12 gives "Input 12".
std::u16string InputName(size_t n) {
    std::string digits = std::to_string(n);
    if (digits.size() < 2) digits = "0" + digits;
    std::u16string name = u"Input ";
    for (char c : digits) name += static_cast<char16_t>(c);
    return name;
}

// Decides both whether a pin accepts a type and what Start hands to the layout, so a type accepted
// at connection also yields a stream.
bool FormatOf(const CMediaType& mt, AviStreamFormat* out) {
    if (mt.majortype == MEDIATYPE_Video && mt.formattype == FORMAT_VideoInfo && mt.pbFormat &&
        mt.cbFormat >= sizeof(VIDEOINFOHEADER)) {
        const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat);
        out->video = true;
        out->frameTime = vih->AvgTimePerFrame;
        const BYTE* bih = reinterpret_cast<const BYTE*>(&vih->bmiHeader);
        // Takes everything from the bitmap header to the end of the block, so a palette or codec
        // data after it comes along.
        out->format.assign(bih, static_cast<const BYTE*>(mt.pbFormat + mt.cbFormat));
        return true;
    }
    if (mt.majortype == MEDIATYPE_Audio && mt.formattype == FORMAT_WaveFormatEx && mt.pbFormat &&
        mt.cbFormat >= sizeof(WAVEFORMATEX)) {
        const auto* wfx = reinterpret_cast<const WAVEFORMATEX*>(mt.pbFormat);
        if (wfx->nBlockAlign == 0) return false;
        out->video = false;
        // cbSize comes from the other side and may promise more than the block holds; the smaller
        // size keeps the copy inside it.
        size_t size = std::min<size_t>(mt.cbFormat, sizeof(WAVEFORMATEX) + wfx->cbSize);
        out->format.assign(mt.pbFormat, mt.pbFormat + size);
        return true;
    }
    return false;
}

}  // namespace

// ---- input pins ----

AviMuxInputPin::AviMuxInputPin(AviMux* mux, CCritSec* lock, HRESULT* phr, LPCWSTR name)
    : CBaseInputPin("AVI Mux input", mux, lock, phr, name), m_mux(mux) {}

HRESULT AviMuxInputPin::CheckMediaType(const CMediaType* pmt) {
    AviStreamFormat f;
    return FormatOf(*pmt, &f) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

// The spare input is added only after the connection has succeeded; a failed attempt leaves the
// list of pins as it was.
HRESULT AviMuxInputPin::CompleteConnect(IPin* pReceivePin) {
    HRESULT hr = CBaseInputPin::CompleteConnect(pReceivePin);
    if (SUCCEEDED(hr)) m_mux->InputConnected(this);
    return hr;
}

STDMETHODIMP AviMuxInputPin::Receive(IMediaSample* pSample) {
    HRESULT hr = CBaseInputPin::Receive(pSample);
    // The base class returns something other than S_OK when the sample must not be used, for
    // example S_FALSE while flushing, and that goes back upstream unchanged.
    if (hr != S_OK) return hr;
    return m_mux->Write(this, pSample);
}

STDMETHODIMP AviMuxInputPin::EndOfStream() {
    HRESULT hr = CheckStreaming();
    if (hr != S_OK) return hr;
    m_mux->InputEnded(this);
    return S_OK;
}

// ---- output pin ----

AviMuxOutputPin::AviMuxOutputPin(AviMux* mux, CCritSec* lock, HRESULT* phr)
    : CBaseOutputPin("AVI Mux output", mux, lock, phr, u"AVI Out") {}

HRESULT AviMuxOutputPin::CheckMediaType(const CMediaType* pmt) {
    return pmt->majortype == MEDIATYPE_Stream && pmt->subtype == MEDIASUBTYPE_Avi ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT AviMuxOutputPin::GetMediaType(int iPosition, CMediaType* pmt) {
    if (iPosition < 0) return E_INVALIDARG;
    if (iPosition > 0) return VFW_S_NO_MORE_ITEMS;
    pmt->InitMediaType();
    pmt->SetType(&MEDIATYPE_Stream);
    pmt->SetSubtype(&MEDIASUBTYPE_Avi);
    return S_OK;
}

HRESULT AviMuxOutputPin::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest) {
    // The file is written at positions, not in samples; the allocator is a formality.
    pRequest->cBuffers = std::max<LONG>(pRequest->cBuffers, 1);
    pRequest->cbBuffer = std::max<LONG>(pRequest->cbBuffer, 16);
    pRequest->cbAlign = std::max<LONG>(pRequest->cbAlign, 1);
    ALLOCATOR_PROPERTIES actual{};
    return pAlloc->SetProperties(pRequest, &actual);
}

HRESULT AviMuxOutputPin::CompleteConnect(IPin* pReceivePin) {
    // Asked for before the base class connects, so a downstream pin that cannot write at positions
    // is refused early. The reference obtained is kept in m_writer until BreakConnect.
    IPositionalWriter* writer = nullptr;
    if (FAILED(pReceivePin->QueryInterface(IID_IPositionalWriter, reinterpret_cast<void**>(&writer))))
        return VFW_E_NO_TRANSPORT;
    HRESULT hr = CBaseOutputPin::CompleteConnect(pReceivePin);
    if (FAILED(hr)) {
        writer->Release();
        return hr;
    }
    if (m_writer) m_writer->Release();
    m_writer = writer;
    return S_OK;
}

// The reference goes with the connection. Start's write function holds the same pointer without a
// reference of its own, so no chunk may be written after this.
HRESULT AviMuxOutputPin::BreakConnect() {
    if (m_writer) m_writer->Release();
    m_writer = nullptr;
    return CBaseOutputPin::BreakConnect();
}

// ---- filter ----

AviMux::AviMux(LPUNKNOWN pUnk, HRESULT* phr) : CBaseFilter("AVI Mux", pUnk, &m_lock, CLSID_AviDest, phr) {
    // The filter starts with one free input; InputConnected adds the others. The pins share m_lock
    // as their filter lock.
    m_inputs.push_back(std::make_unique<AviMuxInputPin>(this, &m_lock, phr, InputName(1).c_str()));
    m_output = std::make_unique<AviMuxOutputPin>(this, &m_lock, phr);
}

AviMux::~AviMux() = default;

HRESULT AviMux::Create(LPUNKNOWN outer, REFIID riid, void** ppv) {
    HRESULT hr = S_OK;
    return FinishCreate(new AviMux(outer, &hr), hr, riid, ppv);
}

STDMETHODIMP AviMux::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (IsEqualIID(riid, IID_IConfigAviMux)) return GetInterface(static_cast<IConfigAviMux*>(this), ppv);
    if (IsEqualIID(riid, IID_IConfigInterleaving)) return GetInterface(static_cast<IConfigInterleaving*>(this), ppv);
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

int AviMux::GetPinCount() {
    CAutoLock guard(&m_writeLock);
    return static_cast<int>(m_inputs.size()) + 1;
}

// Pin 0 is the output and pin n the input at n - 1, so new inputs take higher numbers and the
// existing ones keep theirs.
CBasePin* AviMux::GetPin(int n) {
    CAutoLock guard(&m_writeLock);
    if (n == 0) return m_output.get();
    if (n < 1 || n > static_cast<int>(m_inputs.size())) return nullptr;
    return m_inputs[static_cast<size_t>(n - 1)].get();
}

void AviMux::InputConnected(AviMuxInputPin* pin) {
    {
        CAutoLock guard(&m_writeLock);
        // Only the last input brings a new one. Reconnecting an earlier pin leaves the list alone.
        if (m_inputs.back().get() != pin) return;
        HRESULT hr = S_OK;
        m_inputs.push_back(
            std::make_unique<AviMuxInputPin>(this, &m_lock, &hr, InputName(m_inputs.size() + 1).c_str()));
    }
    IncrementPinVersion();
}

// Builds a fresh layout from the inputs connected at this moment and ends with Begin, which writes
// the provisional header. Streams and settings have to be in place before that.
HRESULT AviMux::Start() {
    CAutoLock guard(&m_writeLock);
    IPositionalWriter* writer = m_output->Writer();
    if (!writer) return VFW_E_NOT_CONNECTED;
    m_layout = std::make_unique<AviLayout>(
        [writer](ULONGLONG offset, const BYTE* data, ULONG size) { return writer->WriteAt(offset, data, size); });
    for (auto& in : m_inputs) {
        in->stream = -1;
        in->ended = false;
        AviStreamFormat f;
        // Unconnected inputs keep -1 and take no number, so with the first and third input
        // connected, the file has streams 0 and 1. The master stream refers to these numbers.
        if (!in->IsConnected() || !FormatOf(in->CurrentMediaType(), &f)) continue;
        in->stream = static_cast<int>(m_layout->StreamCount());
        m_layout->AddStream(f);
    }
    if (m_layout->StreamCount() == 0) return VFW_E_NOT_CONNECTED;
    m_layout->SetMasterStream(m_master);
    m_layout->SetCompatibilityIndex(m_oldIndex != FALSE);
    HRESULT hr = m_layout->Begin();
    m_writing = SUCCEEDED(hr);
    return hr;
}

// Clearing m_writing first makes this run once per file, whichever of Stop, the last input's end
// or a failed write gets here first. The layout has to finish before the writer, because it still
// writes the indexes and the header.
void AviMux::Complete() {
    if (!m_writing) return;
    m_writing = false;
    m_layout->Finish();
    if (IPositionalWriter* writer = m_output->Writer()) writer->Finish();
}

STDMETHODIMP AviMux::Pause() {
    CAutoLock guard(&m_lock);
    // Coming from running, the file is already open and goes on. From stopped, it is opened before
    // the base class activates the pins, so the first sample finds a layout.
    if (m_State == State_Stopped) {
        HRESULT hr = Start();
        if (FAILED(hr)) return hr;
    }
    return CBaseFilter::Pause();
}

STDMETHODIMP AviMux::Stop() {
    {
        // Waits for a Write in progress; samples that arrive afterwards find m_writing false.
        CAutoLock guard(&m_writeLock);
        Complete();
    }
    return CBaseFilter::Stop();
}

HRESULT AviMux::Write(AviMuxInputPin* pin, IMediaSample* sample) {
    CAutoLock guard(&m_writeLock);
    // S_FALSE tells the upstream filter to send no more.
    if (!m_writing || pin->stream < 0 || pin->ended) return S_FALSE;
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    LONG size = sample->GetActualDataLength();
    if (size < 0) return E_INVALIDARG;
    HRESULT hr = m_layout->AddChunk(static_cast<size_t>(pin->stream), data, static_cast<ULONG>(size),
                                    sample->IsSyncPoint() == S_OK);
    if (FAILED(hr)) {
        // The file is full (or the disk is): close it properly and tell the graph.
        Complete();
        NotifyEvent(EC_ERRORABORT, hr, 0);
    }
    return hr;
}

void AviMux::InputEnded(AviMuxInputPin* pin) {
    bool all = true;
    {
        CAutoLock guard(&m_writeLock);
        pin->ended = true;
        // Inputs outside the file have stream -1 and are not waited for.
        for (auto& in : m_inputs)
            if (in->stream >= 0 && !in->ended) all = false;
        if (all) Complete();
    }
    // Sent without m_writeLock held, and after Complete has run, so downstream hears of the end
    // once the file has been closed.
    if (all) m_output->DeliverEndOfStream();
}

STDMETHODIMP AviMux::SetMasterStream(LONG iStream) {
    CAutoLock guard(&m_lock);
    // Only the lower bound is checked; -1 means no master. A number beyond the streams in the file
    // acts like -1, as AviLayout::Header ignores it.
    if (iStream < -1) return E_INVALIDARG;
    if (m_State != State_Stopped) return VFW_E_NOT_STOPPED;
    m_master = iStream;
    return S_OK;
}

STDMETHODIMP AviMux::GetMasterStream(LONG* pStream) {
    CheckPointer(pStream, E_POINTER);
    *pStream = m_master;
    return S_OK;
}

STDMETHODIMP AviMux::SetOutputCompatibilityIndex(BOOL fOldIndex) {
    CAutoLock guard(&m_lock);
    if (m_State != State_Stopped) return VFW_E_NOT_STOPPED;
    m_oldIndex = fOldIndex;
    return S_OK;
}

STDMETHODIMP AviMux::GetOutputCompatibilityIndex(BOOL* pfOldIndex) {
    CheckPointer(pfOldIndex, E_POINTER);
    *pfOldIndex = m_oldIndex;
    return S_OK;
}

STDMETHODIMP AviMux::put_Mode(InterleavingMode mode) {
    if (mode < INTERLEAVE_NONE || mode > INTERLEAVE_NONE_BUFFERED) return E_INVALIDARG;
    CAutoLock guard(&m_lock);
    if (m_State != State_Stopped) return VFW_E_NOT_STOPPED;
    m_mode = mode;
    return S_OK;
}

STDMETHODIMP AviMux::get_Mode(InterleavingMode* pMode) {
    CheckPointer(pMode, E_POINTER);
    *pMode = m_mode;
    return S_OK;
}

STDMETHODIMP AviMux::put_Interleaving(const REFERENCE_TIME* prtInterleave, const REFERENCE_TIME* prtPreroll) {
    CAutoLock guard(&m_lock);
    if (prtInterleave) m_interleave = *prtInterleave;
    if (prtPreroll) m_preroll = *prtPreroll;
    return S_OK;
}

STDMETHODIMP AviMux::get_Interleaving(REFERENCE_TIME* prtInterleave, REFERENCE_TIME* prtPreroll) {
    if (prtInterleave) *prtInterleave = m_interleave;
    if (prtPreroll) *prtPreroll = m_preroll;
    return S_OK;
}

}  // namespace dshow::filters
