// CMpeg2Splitter: reads an MPEG-2 program stream in pull mode and sends out each of its elementary streams.
#include "splitter_filter.h"

#include <new>

#include "ifo_reader.h"
#include "splitter_registration.h"
#include "user/user.h"

namespace mpeg2splitter {

namespace {

// Connects a pull-mode input to one output pin per stream and drives the parser between them.
// CompleteConnect lets the parser scan the file, which calls back into CreateStreamPin for the
// pins, and then sizes the ring allocator; BreakConnect undoes this. While streaming, Receive
// appends each sample to the ring, has the parser deliver the complete packets and consumes what
// they covered. m_seekState steers this path: 1 discards input while a seek is worked out, 2
// parses for headers only until GetPendingSeek hands out the jump. Where both are needed, the
// filter lock is taken before the streaming lock.
int ScreenPixelsPerInch() {
    HDC screen = GetDC(nullptr);
    const int ppi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
    if (screen) ReleaseDC(nullptr, screen);
    // The result is always positive: 96, the standard Windows density, replaces a missing or zero
    // answer.
    return ppi > 0 ? ppi : 96;
}

}  // namespace

// ---- generic half ----

CSplitterFilterBase::CSplitterFilterBase(LPCTSTR name, LPUNKNOWN pUnk, REFCLSID clsid, HRESULT* phr)
    : CBaseFilter(name, pUnk, &m_filterLock, clsid, phr) {
    InitStreamInfo(&m_info);
    m_input.reset(new (std::nothrow) CSplitterInputPin(this, &m_filterLock, phr));
    if (!m_input && phr) *phr = E_OUTOFMEMORY;
}

// The filter owns the output pins through the plain pointers in m_outputs; the sinks the parser
// holds are these same objects.
CSplitterFilterBase::~CSplitterFilterBase() {
    m_input.reset();
    for (CSplitterOutputPin* pin : m_outputs) delete pin;
}

int CSplitterFilterBase::GetPinCount() {
    CAutoLock lock(&m_filterLock);
    return 1 + static_cast<int>(m_outputs.size());
}

// Pin 0 is the input and pin n is m_outputs[n - 1], so with three outputs 1 to 3 are valid.
// Testing n >= 1 before the cast keeps a negative n from turning into a huge index.
CBasePin* CSplitterFilterBase::GetPin(int n) {
    CAutoLock lock(&m_filterLock);
    if (n == 0) return m_input.get();
    if (n >= 1 && static_cast<size_t>(n) <= m_outputs.size()) return m_outputs[static_cast<size_t>(n - 1)];
    return nullptr;
}

const AMOVIESETUP_FILTER* CSplitterFilterBase::GetSetupData() { return &kSplitterSetup; }

// The parser calls this for a stream that needs a pin. The sink it gets stays null on failure and
// is otherwise valid until BreakConnect deletes the pin.
HRESULT CSplitterFilterBase::CreateStreamPin(LPCWSTR name, StreamSink** sink) {
    *sink = nullptr;
    HRESULT hr = S_OK;
    auto* pin = new (std::nothrow) CSplitterOutputPin(this, &m_filterLock, &hr, name);
    if (!pin) return E_OUTOFMEMORY;
    if (FAILED(hr)) {
        delete pin;
        return hr;
    }
    CAutoLock lock(&m_pinListLock);
    try {
        m_outputs.push_back(pin);
    } catch (const std::bad_alloc&) {
        delete pin;
        return E_OUTOFMEMORY;
    }
    // Makes existing pin enumerators out of date, so that the new pin is seen.
    IncrementPinVersion();
    *sink = pin;
    return S_OK;
}

HRESULT CSplitterFilterBase::BreakConnect() {
    CAutoLock lock(&m_filterLock);
    // The parser goes before the pins, because its stream records point to them as sinks.
    m_parser.reset();
    CAutoLock listLock(&m_pinListLock);
    while (!m_outputs.empty()) {
        CSplitterOutputPin* pin = m_outputs.back();
        m_outputs.pop_back();
        IncrementPinVersion();
        // Disconnect clears just the end it is called on, so both ends need the call before the
        // pin is deleted.
        if (IPin* peer = pin->GetConnected()) {
            peer->Disconnect();
            pin->Disconnect();
        }
        delete pin;
    }
    m_duration = 0;
    return S_OK;
}

void CSplitterFilterBase::Reset() {
    if (CSequentialAllocator* ring = Ring()) ring->ConsumeAll();
    if (m_parser) m_parser->RefreshDeliveryModes();
}

STDMETHODIMP CSplitterFilterBase::Stop() {
    CAutoLock lock(&m_filterLock);
    if (m_State == State_Stopped) return S_OK;
    if (m_input->IsConnected()) {
        // The pull thread may wait for a ring sample that a queue or a sink still
        // holds: decommitting wakes it, and it ends.
        if (CSequentialAllocator* ring = Ring()) ring->Decommit();
        m_input->Inactive();
    }
    {
        // Taken only after the input has been made inactive, since the pull thread may need this
        // lock to finish its last Receive.
        CAutoLock streaming(&m_streamingLock);
        for (CSplitterOutputPin* pin : m_outputs)
            if (pin->IsConnected()) pin->Inactive();
        Reset();
    }
    m_State = State_Stopped;
    return S_OK;
}

STDMETHODIMP CSplitterFilterBase::Pause() {
    CAutoLock lock(&m_filterLock);
    if (m_State == State_Stopped) {
        // Outputs become active before the input, so that they are ready when the first packets
        // arrive. If one fails, the filter stays in the stopped state.
        for (CSplitterOutputPin* pin : m_outputs) {
            if (!pin->IsConnected()) continue;
            HRESULT hr = pin->Active();
            if (FAILED(hr)) return hr;
        }
        // The pull thread's first Receive waits for the streaming lock, and so finds
        // the filter paused. Reset before it starts, so nothing it appends is dropped.
        CAutoLock streaming(&m_streamingLock);
        Reset();
        if (m_input->IsConnected()) {
            HRESULT hr = m_input->Active();
            if (FAILED(hr)) return hr;
        }
        m_State = State_Paused;
        return S_OK;
    }
    m_State = State_Paused;
    return S_OK;
}

HRESULT CSplitterFilterBase::Receive(IMediaSample* sample) {
    CSequentialAllocator* ring = Ring();
    if (!ring || !m_parser) return E_UNEXPECTED;
    ring->Append(sample);
    if (m_seekState == 1) {
        // A seek is being worked out: what was read before it is of no use.
        return ring->ConsumeAll();
    }
    // The pending run may begin with the rest of earlier samples. If 70000 bytes are pending and
    // the parser consumes 69000, the last 1000 stay in the ring and are parsed again together with
    // the next sample.
    LONG pending = 0;
    BYTE* data = ring->GetPending(&pending);
    LONG consumed = 0;
    m_parser->Process(data, pending, &consumed, m_seekState == 2);
    HRESULT hr = ring->Consume(consumed);
    for (CSplitterOutputPin* pin : m_outputs) pin->SendAnyway();
    return hr;
}

HRESULT CSplitterFilterBase::EndOfStream(bool drain) {
    CSequentialAllocator* ring = Ring();
    if (m_seekState == 1) return S_OK;  // the seek restarts the reading
    if (drain && ring && m_parser) {
        LONG pending = 0;
        BYTE* data = ring->GetPending(&pending);
        LONG consumed = 0;
        // The final TRUE tells the parser that a packet cut off at the end will not be completed.
        // What it leaves is dropped by Reset below, so consumed is not passed on to the ring.
        m_parser->Process(data, pending, &consumed, m_seekState == 2, TRUE);
    }
    // A jump waiting for a sequence header that never came is dropped.
    if (m_seekState == 2) m_seekState = 0;
    Reset();
    for (CSplitterOutputPin* pin : m_outputs)
        if (pin->IsConnected()) pin->DeliverEndOfStream();
    return S_OK;
}

HRESULT CSplitterFilterBase::BeginFlush() {
    for (CSplitterOutputPin* pin : m_outputs)
        if (pin->IsConnected()) pin->DeliverBeginFlush();
    return S_OK;
}

// The data from before the flush is dropped first, and the seek is applied while downstream is
// still flushing, before DeliverEndFlush lets new data through.
HRESULT CSplitterFilterBase::EndFlush() {
    Reset();
    ApplySeek();
    for (CSplitterOutputPin* pin : m_outputs)
        if (pin->IsConnected()) pin->DeliverEndFlush();
    return S_OK;
}

// S_OK hands out the position once and clears the state, so the next call gives S_FALSE. Until a
// sequence header has been delivered the jump has to wait, and Receive goes on parsing for headers
// only.
HRESULT CSplitterFilterBase::GetPendingSeek(REFERENCE_TIME* position) {
    CAutoLock lock(&m_streamingLock);
    if (m_seekState != 2 || !m_parser || !m_parser->HasSequenceHeader()) return S_FALSE;
    m_seekState = 0;
    *position = m_pendingSeek;
    // The reading jumps: what is pending from before the jump is not continued.
    if (CSequentialAllocator* ring = Ring()) ring->ConsumeAll();
    return S_OK;
}

// ---- the MPEG-2 splitter ----

CUnknown* CMpeg2Splitter::CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) {
    auto* filter = new (std::nothrow) CMpeg2Splitter(pUnk, phr);
    if (!filter && phr) *phr = E_OUTOFMEMORY;
    return filter;
}

CMpeg2Splitter::CMpeg2Splitter(LPUNKNOWN pUnk, HRESULT* phr)
    : CSplitterFilterBase(TEXT("kvmpeg2splitter"), pUnk, CLSID_Mpeg2Splitter, phr) {}

STDMETHODIMP CMpeg2Splitter::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (IsEqualIID(riid, IID_ISpecifyPropertyPages))
        return GetInterface(static_cast<ISpecifyPropertyPages*>(this), ppv);
    if (IsEqualIID(riid, IID_ISplitterStreamInfo)) return GetInterface(static_cast<ISplitterStreamInfo*>(this), ppv);
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

// A missing subtype is accepted as well: whether the data can be split is then decided by the
// parser's scan in CompleteConnect.
HRESULT CMpeg2Splitter::CheckInputType(const CMediaType* mt) {
    if (IsEqualGUID(mt->majortype, MEDIATYPE_Stream) &&
        (IsEqualGUID(mt->subtype, MEDIASUBTYPE_MPEG2_PROGRAM) || IsEqualGUID(mt->subtype, MEDIASUBTYPE_NULL)))
        return S_OK;
    return S_FALSE;
}

HRESULT CMpeg2Splitter::CreateParser() {
    m_parser.reset(new (std::nothrow) CPsParser(this, ScreenPixelsPerInch()));
    // The filter keeps the option itself, so a value set before the connection reaches each new
    // parser.
    if (m_parser) m_parser->SetOption(m_option);
    return m_parser ? S_OK : E_OUTOFMEMORY;
}

HRESULT CMpeg2Splitter::CompleteConnect(IPin*) {
    if (FAILED(CreateParser())) return E_OUTOFMEMORY;
    IAsyncReader* upstream = m_input->Reader();
    if (!upstream) return E_UNEXPECTED;
    AsyncStreamReader reader(upstream);
    // The reference that came with the pointer is given back before Open, so that no return below
    // has to do it.
    upstream->Release();
    const HRESULT opened = m_parser->Open(&reader);
    if (FAILED(opened)) return opened;
    m_duration = m_parser->GetDuration();
    // Streams an IFO file described before the connection get their pins now.
    if (m_info.subpictureCount > 0) m_parser->CreateDvdStream(48, 0, 0);
    if (m_info.hasAc3) m_parser->CreateDvdStream(33, 6, 48);
    if (m_info.hasLpcm) m_parser->CreateDvdStream(34, 0, 0);
    if (CSequentialAllocator* ring = Ring()) {
        ALLOCATOR_PROPERTIES props{}, actual{};
        ring->GetProperties(&props);
        m_parser->GetAllocatorRequirements(&props.cbBuffer, &props.cBuffers);
        // Without prefix or padding the buffers lie back to back, which the ring's slot arithmetic
        // and its unbroken run depend on. The parser asks for 16 buffers of 0x10000 bytes,
        // 0x100000 in all.
        props.cbAlign = 1;
        props.cbPrefix = 0;
        ring->SetProperties(&props, &actual);
    }
    return opened;
}

HRESULT CMpeg2Splitter::BreakConnect() { return CSplitterFilterBase::BreakConnect(); }

STDMETHODIMP CMpeg2Splitter::GetPages(CAUUID* pPages) {
    CheckPointer(pPages, E_POINTER);
    // The count is zero until the array exists, so a failed allocation leaves an empty list. The
    // caller frees the array, hence the COM task allocator.
    pPages->cElems = 0;
    pPages->pElems = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID)));
    if (!pPages->pElems) return E_OUTOFMEMORY;
    pPages->cElems = 1;
    pPages->pElems[0] = CLSID_SplitterPage;
    return S_OK;
}

// Reads with the title set at this moment, so SetTitle has to come first. CompleteConnect creates
// pins from m_info, so a file loaded after the connection gets none until CreateStream is called.
STDMETHODIMP CMpeg2Splitter::LoadIfo(const char* path) {
    CAutoLock lock(&m_filterLock);
    return CIfoReader::Read(path, m_title, &m_info) ? S_OK : E_FAIL;
}

STDMETHODIMP CMpeg2Splitter::SelectStream(int kind, int subId) {
    // The pull thread compares each private-stream-1 packet with the selection.
    CAutoLock lock(&m_filterLock);
    CAutoLock streaming(&m_streamingLock);
    // With no parser the selection is not stored for a later connection, unlike the option, and
    // the call still returns S_OK.
    if (m_parser) m_parser->SelectStream(kind, subId);
    return S_OK;
}

STDMETHODIMP CMpeg2Splitter::GetStreamInfo(StreamInfoBlock* out) {
    CheckPointer(out, E_POINTER);
    CAutoLock lock(&m_filterLock);
    *out = m_info;
    return S_OK;
}

STDMETHODIMP CMpeg2Splitter::CreateStream(int kind) {
    // The pin list and the stream records are walked by the pull thread.
    CAutoLock lock(&m_filterLock);
    CAutoLock streaming(&m_streamingLock);
    if (m_parser) m_parser->CreateDvdStream(kind, 0, 0);
    return S_OK;
}

STDMETHODIMP CMpeg2Splitter::GetSelectedIds(BYTE* ac3, BYTE* lpcm, BYTE* subpicture) {
    CheckPointer(ac3, E_POINTER);
    CheckPointer(lpcm, E_POINTER);
    CheckPointer(subpicture, E_POINTER);
    CAutoLock lock(&m_filterLock);
    CAutoLock streaming(&m_streamingLock);
    *ac3 = *lpcm = *subpicture = 0;
    // Without a parser the three ids stay zero.
    if (m_parser) m_parser->GetSelectedIds(ac3, lpcm, subpicture);
    return S_OK;
}

STDMETHODIMP CMpeg2Splitter::SetTitle(int index) {
    CAutoLock lock(&m_filterLock);
    m_title = index;
    return S_OK;
}

STDMETHODIMP CMpeg2Splitter::SetOption(int flag) {
    CAutoLock lock(&m_filterLock);
    CAutoLock streaming(&m_streamingLock);
    m_option = flag;
    if (m_parser) m_parser->SetOption(flag);
    return S_OK;
}

}  // namespace mpeg2splitter
