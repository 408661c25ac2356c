// DV Splitter: an interleaved DV stream (whole DV25 frames) in.
#include "dv_splitter.h"
#include <cstring>
#include "media_types.h"
#include "registration.h"

namespace dshow::filters {

namespace {

// The format block of an interleaved DV type: the stream's AAUX and VAUX pack values.
struct DvInfo {
    DWORD dwDVAAuxSrc, dwDVAAuxCtl, dwDVAAuxSrc1, dwDVAAuxCtl1, dwDVVAuxSrc, dwDVVAuxCtl, dwDVReserved[2];
};
// TypesFor lays this struct over the raw format bytes, so it must stay eight packed 4-byte values:
// 8 * 4 = 32.
static_assert(sizeof(DvInfo) == 32);

constexpr WORD kChannels = 2;
constexpr WORD kBlockAlign = 4;

bool IsInterleavedDv(const CMediaType& mt) {
    return mt.majortype == MEDIATYPE_Interleaved &&
           (mt.subtype == MEDIASUBTYPE_dvsd || mt.subtype == MEDIASUBTYPE_DVSD);
}

CMediaType DvVideoType(DvSystem system) {
    const bool pal = system == DvSystem::Pal;
    const LONG bytes = pal ? kDvPalFrameBytes : kDvNtscFrameBytes;
    VIDEOINFOHEADER vih{};
    vih.AvgTimePerFrame = pal ? 400000 : 333667;
    // Widened to 64 bits before multiplying: a 144000-byte frame gives 11520000000000, far beyond
    // 32 bits, and divided by 400000 that is 28800000 bits a second.
    vih.dwBitRate = static_cast<DWORD>(static_cast<ULONGLONG>(bytes) * 8 * 10000000 / vih.AvgTimePerFrame);
    vih.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    vih.bmiHeader.biWidth = 720;
    vih.bmiHeader.biHeight = pal ? 576 : 480;
    vih.bmiHeader.biPlanes = 1;
    vih.bmiHeader.biBitCount = 24;
    vih.bmiHeader.biCompression = MAKEFOURCC('d', 'v', 's', 'd');
    vih.bmiHeader.biSizeImage = static_cast<DWORD>(bytes);
    return VideoInfoMediaType(MEDIASUBTYPE_dvsd, vih);
}

WAVEFORMATEX StereoPcm(DWORD rate) { return PcmWaveFormat(rate, kChannels, 16); }

DWORD RateOf(const CMediaType& mt) { return reinterpret_cast<const WAVEFORMATEX*>(mt.pbFormat)->nSamplesPerSec; }

const AMOVIESETUP_MEDIATYPE kInterleavedDv[] = {{&MEDIATYPE_Interleaved, &MEDIASUBTYPE_dvsd}};
const AMOVIESETUP_MEDIATYPE kDvVideo[] = {{&MEDIATYPE_Video, &MEDIASUBTYPE_dvsd}};
const AMOVIESETUP_MEDIATYPE kPcm[] = {{&MEDIATYPE_Audio, &MEDIASUBTYPE_PCM}};
const AMOVIESETUP_PIN kPins[] = {
    {u"Input", FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, kInterleavedDv},
    {u"DVVidOut0", FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, kDvVideo},
    {u"AudOut00", FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, kPcm},
};

}  // namespace

const AMOVIESETUP_FILTER kDvSplitterSetup = {&CLSID_DVSplitter, u"DV Splitter", MERIT_NORMAL, 3, kPins};

// ---- input ----

DvSplitterInputPin::DvSplitterInputPin(DvSplitter* filter, CCritSec* lock, HRESULT* phr)
    : CBaseInputPin("DV Splitter input", filter, lock, phr, u"Input"), m_splitter(filter) {}

HRESULT DvSplitterInputPin::CheckMediaType(const CMediaType* pmt) {
    CMediaType video, audio;
    if (!DvSplitter::TypesFor(*pmt, &video, &audio)) return VFW_E_TYPE_NOT_ACCEPTED;
    // Outputs already connected keep their types: the input must still give them.
    for (int n = 1; n < m_splitter->GetPinCount(); ++n) {
        // Pin 0 is the input and the rest are DvSplitterOutputPin, which the cast relies on;
        // before the first connection there are none and the loop does nothing.
        auto* out = static_cast<DvSplitterOutputPin*>(m_splitter->GetPin(n));
        if (out->IsConnected() && !(out->CurrentMediaType() == (out->IsAudio() ? audio : video)))
            return VFW_E_TYPE_NOT_ACCEPTED;
    }
    return S_OK;
}

HRESULT DvSplitterInputPin::CompleteConnect(IPin* pReceivePin) {
    HRESULT hr = CBaseInputPin::CompleteConnect(pReceivePin);
    // Runs after the base class has accepted the connection, since InputConnected reads the pin's
    // current type.
    if (SUCCEEDED(hr)) m_splitter->InputConnected();
    return hr;
}

STDMETHODIMP DvSplitterInputPin::Receive(IMediaSample* pSample) {
    HRESULT hr = CBaseInputPin::Receive(pSample);
    // The base class answers other than S_OK while flushing or stopped; the sample is then not
    // split and upstream gets that answer.
    if (hr != S_OK) return hr;
    return m_splitter->Split(pSample);
}

STDMETHODIMP DvSplitterInputPin::EndOfStream() {
    // Waits for a Split in progress, so the end is queued behind its samples.
    CAutoLock guard(m_splitter->ReceiveLock());
    HRESULT hr = CheckStreaming();
    if (hr != S_OK) return hr;
    m_splitter->ForEachOutput([](DvSplitterOutputPin* out, void*) { out->DeliverEndOfStream(); }, nullptr);
    return S_OK;
}

// Takes no receive lock: a Split may hold it while waiting for a buffer, and the flush is what
// frees one. The input is marked as flushing first, so no new sample gets in behind the outputs'
// flush.
STDMETHODIMP DvSplitterInputPin::BeginFlush() {
    HRESULT hr = CBaseInputPin::BeginFlush();
    m_splitter->ForEachOutput([](DvSplitterOutputPin* out, void*) { out->DeliverBeginFlush(); }, nullptr);
    return hr;
}

STDMETHODIMP DvSplitterInputPin::EndFlush() {
    // The outputs leave the flush first; were the input opened before them, a new sample could
    // reach a queue that still throws samples away.
    m_splitter->ForEachOutput([](DvSplitterOutputPin* out, void*) { out->DeliverEndFlush(); }, nullptr);
    return CBaseInputPin::EndFlush();
}

STDMETHODIMP DvSplitterInputPin::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) {
    CAutoLock guard(m_splitter->ReceiveLock());
    CBasePin::NewSegment(tStart, tStop, dRate);
    // ForEachOutput takes a plain function pointer, so the lambda cannot capture and the three
    // values travel through the context pointer. The struct can live on the stack because the
    // calls finish before this returns.
    struct Segment {
        REFERENCE_TIME start, stop;
        double rate;
    } segment{tStart, tStop, dRate};
    m_splitter->ForEachOutput(
        [](DvSplitterOutputPin* out, void* context) {
            auto* s = static_cast<Segment*>(context);
            out->DeliverNewSegment(s->start, s->stop, s->rate);
        },
        &segment);
    return S_OK;
}

// ---- outputs ----

DvSplitterOutputPin::DvSplitterOutputPin(DvSplitter* filter, CCritSec* lock, HRESULT* phr, LPCWSTR name, bool audio)
    : CBaseOutputPin("DV Splitter output", filter, lock, phr, name), m_splitter(filter), m_audio(audio) {}

DvSplitterOutputPin::~DvSplitterOutputPin() = default;

HRESULT DvSplitterOutputPin::CheckMediaType(const CMediaType* pmt) {
    return *pmt == (m_audio ? m_splitter->AudioType() : m_splitter->VideoType()) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT DvSplitterOutputPin::GetMediaType(int iPosition, CMediaType* pmt) {
    if (iPosition < 0) return E_INVALIDARG;
    if (iPosition > 0) return VFW_S_NO_MORE_ITEMS;
    *pmt = m_audio ? m_splitter->AudioType() : m_splitter->VideoType();
    return S_OK;
}

HRESULT DvSplitterOutputPin::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest) {
    // Video: one DV frame a buffer. Audio: the most one frame can carry, at the
    // output's rate (a frame of another rate is converted, and may come out longer).
    const LONG size = m_audio ? kDvMaxAudioSamples * kBlockAlign * 2 : kDvPalFrameBytes;
    // Conversion from 32000 to 48000 Hz makes a frame 1.5 times as long, within the doubled size.
    // Video takes the larger PAL frame for both systems, so the buffer fits either.
    return SetAllocatorAtLeast(pAlloc, pRequest, m_audio ? 8 : 4, size);
}

HRESULT DvSplitterOutputPin::Active() {
    HRESULT hr = CBaseOutputPin::Active();
    if (FAILED(hr) || !IsConnected()) return hr;
    // Always a thread of its own: audio and video renderers both block until their
    // samples are due.
    hr = S_OK;
    // FALSE turns off the queue's own choice between direct and threaded delivery, and TRUE asks
    // for the thread.
    m_queue = std::make_unique<COutputQueue>(GetConnected(), &hr, FALSE, TRUE);
    // A queue that failed to start is dropped, so Deliver finds none and reports
    // VFW_E_NOT_COMMITTED.
    if (FAILED(hr)) m_queue.reset();
    return hr;
}

HRESULT DvSplitterOutputPin::Inactive() {
    // Destroying the queue ends its thread and returns waiting samples before the base class
    // decommits the allocator.
    m_queue.reset();
    return CBaseOutputPin::Inactive();
}

HRESULT DvSplitterOutputPin::Deliver(IMediaSample* sample) {
    // Checked before the AddRef, so a refused sample keeps its count and the caller's Release
    // still balances.
    if (!m_queue) return VFW_E_NOT_COMMITTED;
    sample->AddRef();  // the queue releases it once delivered
    return m_queue->Receive(sample);
}

HRESULT DvSplitterOutputPin::DeliverEndOfStream() {
    // Queued behind the samples already waiting, so downstream sees the end after the last of
    // them.
    if (m_queue) m_queue->EOS();
    return S_OK;
}

HRESULT DvSplitterOutputPin::DeliverBeginFlush() {
    if (m_queue) m_queue->BeginFlush();
    return S_OK;
}

HRESULT DvSplitterOutputPin::DeliverEndFlush() {
    if (m_queue) m_queue->EndFlush();
    return S_OK;
}

HRESULT DvSplitterOutputPin::DeliverNewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) {
    if (m_queue) m_queue->NewSegment(tStart, tStop, dRate);
    return S_OK;
}

// ---- filter ----

DvSplitter::DvSplitter(LPUNKNOWN pUnk, HRESULT* phr)
    : CBaseFilter("DV Splitter", pUnk, &m_lock, CLSID_DVSplitter, phr) {
    m_input = std::make_unique<DvSplitterInputPin>(this, &m_lock, phr);
    m_videoType = DvVideoType(DvSystem::Ntsc);
    m_audioType = PcmMediaType(StereoPcm(48000));
}

DvSplitter::~DvSplitter() = default;

HRESULT DvSplitter::Create(LPUNKNOWN outer, REFIID riid, void** ppv) {
    HRESULT hr = S_OK;
    return FinishCreate(new DvSplitter(outer, &hr), hr, riid, ppv);
}

int DvSplitter::GetPinCount() {
    CAutoLock guard(&m_lock);
    return 1 + static_cast<int>(m_outputs.size());
}

CBasePin* DvSplitter::GetPin(int n) {
    CAutoLock guard(&m_lock);
    if (n == 0) return m_input.get();
    if (n < 1 || n > static_cast<int>(m_outputs.size())) return nullptr;
    return m_outputs[static_cast<size_t>(n - 1)].get();
}

STDMETHODIMP DvSplitter::Stop() {
    // The input refuses new samples first and the one in hand is finished before the
    // output queues go away.
    m_input->Inactive();
    CAutoLock guard(&m_receiveLock);
    HRESULT hr = CBaseFilter::Stop();
    m_converter.Close();
    // Zero means no converter is open, so the next frame of another rate opens a fresh one.
    m_converterRate = 0;
    return hr;
}

// Works from the given type alone and changes no filter state, so CheckMediaType can try a type
// and InputConnected later adopts the same answer. On false the two results are left as they were.
bool DvSplitter::TypesFor(const CMediaType& in, CMediaType* video, CMediaType* audio) {
    if (!IsInterleavedDv(in)) return false;
    const DvInfo* info = in.formattype == FORMAT_DvInfo && in.pbFormat && in.cbFormat >= sizeof(DvInfo)
                             ? reinterpret_cast<const DvInfo*>(in.pbFormat)
                             : nullptr;
    // The sample size tells the system; without it, the VAUX source pack's 50/60 flag.
    DvSystem system = DvSystem::Ntsc;
    // The flag counts only when the sample size is 0: size 0 with bit 0x00200000 set gives PAL,
    // while a nonzero size other than PAL's gives NTSC whatever the flag says.
    if (in.GetSampleSize() == static_cast<ULONG>(kDvPalFrameBytes)) system = DvSystem::Pal;
    else if (in.GetSampleSize() == 0 && info && (info->dwDVVAuxSrc & 0x00200000)) system = DvSystem::Pal;
    // A pack of zeros reads as 48 kHz 16-bit, as a stream without pack values is.
    DvAudioFormat audioFormat;
    if (!DvAudioFormatFromPack(info ? info->dwDVAAuxSrc : 0, system, &audioFormat)) audioFormat.rate = 48000;
    *video = DvVideoType(system);
    *audio = PcmMediaType(StereoPcm(audioFormat.rate));
    return true;
}

void DvSplitter::InputConnected() {
    {
        CAutoLock guard(&m_lock);
        TypesFor(m_input->CurrentMediaType(), &m_videoType, &m_audioType);
        m_system = m_videoType.GetSampleSize() == static_cast<ULONG>(kDvPalFrameBytes) ? DvSystem::Pal : DvSystem::Ntsc;
        m_audioRate = RateOf(m_audioType);
        // Outputs are made once, at the first connection; later ones just refresh the types, and
        // with the set of pins unchanged the pin version is left alone.
        if (!m_outputs.empty()) return;
        HRESULT hr = S_OK;
        // The order matters: DeliverVideo takes index 0 and DeliverAudio index 1.
        m_outputs.push_back(std::make_unique<DvSplitterOutputPin>(this, &m_lock, &hr, u"DVVidOut0", false));
        m_outputs.push_back(std::make_unique<DvSplitterOutputPin>(this, &m_lock, &hr, u"AudOut00", true));
    }
    // Tells pin enumerators to start over, now that two pins have been added.
    IncrementPinVersion();
}

// The list is gathered under the lock and the actions run after it is released, because they call
// into other filters, which may block or call back here.
void DvSplitter::ForEachOutput(void (*action)(DvSplitterOutputPin*, void*), void* context) {
    std::vector<DvSplitterOutputPin*> outputs;
    {
        CAutoLock guard(&m_lock);
        for (auto& out : m_outputs)
            if (out->IsConnected()) outputs.push_back(out.get());
    }
    for (DvSplitterOutputPin* out : outputs) action(out, context);
}

HRESULT DvSplitter::Split(IMediaSample* sample) {
    CAutoLock guard(&m_receiveLock);
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    const LONG size = sample->GetActualDataLength();
    // An empty sample counts as Invalid, which cannot equal m_system, so it is dropped below like
    // a damaged one.
    const DvSystem system = size > 0 ? CheckDvFrame(data, static_cast<size_t>(size)) : DvSystem::Invalid;
    if (system != m_system) {
        // Not a frame of the connected stream: nothing of it goes on, and the streams
        // stay in step through the timestamps of the frames that do.
        return S_OK;
    }
    const LONG bytes = system == DvSystem::Pal ? kDvPalFrameBytes : kDvNtscFrameBytes;
    // Audio is tried even if video fails. An unconnected output answers S_FALSE, and a frame
    // without usable audio S_OK. So with only video connected its failure goes upstream, while
    // with both connected one may fail alone.
    HRESULT videoResult = DeliverVideo(sample, data, bytes);
    HRESULT audioResult = DeliverAudio(sample, data, system);
    // Upstream stops only when no output takes samples any more.
    if (videoResult != S_OK && audioResult != S_OK) return FAILED(videoResult) ? videoResult : audioResult;
    return S_OK;
}

HRESULT DvSplitter::DeliverVideo(IMediaSample* in, const BYTE* frame, LONG bytes) {
    DvSplitterOutputPin* out = m_outputs.empty() ? nullptr : m_outputs[0].get();
    if (!out || !out->IsConnected()) return S_FALSE;
    REFERENCE_TIME start = 0, stop = 0;
    const bool timed = SUCCEEDED(in->GetTime(&start, &stop));
    IMediaSample* sample = nullptr;
    HRESULT hr = out->GetDeliveryBuffer(&sample, timed ? &start : nullptr, timed ? &stop : nullptr, 0);
    if (FAILED(hr)) return hr;
    BYTE* dst = nullptr;
    sample->GetPointer(&dst);
    if (sample->GetSize() < bytes) {
        sample->Release();
        return E_UNEXPECTED;
    }
    std::memcpy(dst, frame, static_cast<size_t>(bytes));
    sample->SetActualDataLength(bytes);
    // An input without times passes nulls on, which also clears times left in the reused buffer.
    sample->SetTime(timed ? &start : nullptr, timed ? &stop : nullptr);
    sample->SetSyncPoint(TRUE);  // every DV frame stands alone
    sample->SetDiscontinuity(in->IsDiscontinuity() == S_OK);
    hr = out->Deliver(sample);
    // Gives up this function's reference; the queue holds the one Deliver added.
    sample->Release();
    return hr;
}

HRESULT DvSplitter::DeliverAudio(IMediaSample* in, const BYTE* frame, DvSystem system) {
    DvSplitterOutputPin* out = m_outputs.size() < 2 ? nullptr : m_outputs[1].get();
    if (!out || !out->IsConnected()) return S_FALSE;
    DvAudioFormat format;
    // A frame without audio (or with 12-bit audio, not read here) gives no audio sample.
    if (!ReadDvAudioFormat(frame, system, &format) || !format.linear16) return S_OK;
    // Room for the longest frame, since ExtractDvAudio is given no length; its result then says
    // how many stereo samples it wrote.
    m_samples.resize(static_cast<size_t>(kDvMaxAudioSamples) * kChannels);
    const LONG count = ExtractDvAudio(frame, system, format, m_samples.data());
    if (count <= 0) return S_OK;

    const BYTE* pcm = reinterpret_cast<const BYTE*>(m_samples.data());
    long pcmBytes = count * kBlockAlign;
    if (format.rate != m_audioRate) {
        // The tape changed rate: keep the output's.
        if (m_converterRate != format.rate) {
            // The converter stays open across frames of one rate. A failed Open leaves the rate at
            // 0, so this frame gives no audio and the next one tries again.
            m_converter.Close();
            m_converterRate = m_converter.Open(StereoPcm(format.rate), StereoPcm(m_audioRate)) ? format.rate : 0;
        }
        if (!m_converterRate) return S_OK;
        m_converted.resize(static_cast<size_t>(m_converter.OutputBound(pcmBytes)));
        pcmBytes = m_converter.Convert(pcm, pcmBytes, m_converted.data(), static_cast<long>(m_converted.size()));
        if (pcmBytes <= 0) return S_OK;
        pcm = m_converted.data();
    }

    // pcmBytes is at the output's rate by now: 7680 bytes are 1920 stereo samples, which at 48000
    // Hz last 400000 units, one PAL frame. Without input times neither value is used.
    REFERENCE_TIME start = 0, stop = 0;
    const bool timed = SUCCEEDED(in->GetTime(&start, &stop));
    // The audio starts with its frame; it lasts as long as its samples.
    stop = start + static_cast<REFERENCE_TIME>(pcmBytes / kBlockAlign) * 10000000 / m_audioRate;
    IMediaSample* sample = nullptr;
    HRESULT hr = out->GetDeliveryBuffer(&sample, timed ? &start : nullptr, timed ? &stop : nullptr, 0);
    if (FAILED(hr)) return hr;
    BYTE* dst = nullptr;
    sample->GetPointer(&dst);
    // Cuts to whole stereo samples: a 10-byte buffer would take 8, so a left-right pair is not
    // split.
    const long copy = std::min<long>(pcmBytes, sample->GetSize() / kBlockAlign * kBlockAlign);
    std::memcpy(dst, pcm, static_cast<size_t>(copy));
    sample->SetActualDataLength(copy);
    sample->SetTime(timed ? &start : nullptr, timed ? &stop : nullptr);
    sample->SetSyncPoint(TRUE);
    sample->SetDiscontinuity(in->IsDiscontinuity() == S_OK);
    hr = out->Deliver(sample);
    sample->Release();
    return hr;
}

}  // namespace dshow::filters
