// DV Video Decoder: DV frames (dvsd) to RGB32 pictures at full, half, quarter or DC size (IIPDVDec).
#include "dv_decoder.h"
#include "dib_scale.h"
#include "registration.h"
extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

namespace dshow::filters {

namespace {

// The format block is checked here because DvLines and GetMediaType later read it as a
// VIDEOINFOHEADER without checking again.
bool IsDv(const CMediaType& mt) {
    return mt.majortype == MEDIATYPE_Video && (mt.subtype == MEDIASUBTYPE_dvsd || mt.subtype == MEDIASUBTYPE_DVSD) &&
           mt.formattype == FORMAT_VideoInfo && mt.pbFormat && mt.cbFormat >= sizeof(VIDEOINFOHEADER);
}

// DV frames are 720 wide, 480 lines (525/60) or 576 (625/50).
LONG DvLines(const CMediaType& mt) {
    const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat);
    // The height's sign gives row order, not size, so it is dropped; a height other than 576
    // counts as 480 lines.
    return std::abs(vih->bmiHeader.biHeight) == 576 ? 576 : 480;
}

}  // namespace

DvDecoder::DvDecoder(LPUNKNOWN pUnk, HRESULT*) : CTransformFilter("DV Video Decoder", pUnk, CLSID_DVVideoCodec) {}

DvDecoder::~DvDecoder() { StopStreaming(); }

HRESULT DvDecoder::Create(LPUNKNOWN outer, REFIID riid, void** ppv) {
    HRESULT hr = S_OK;
    return FinishCreate(new DvDecoder(outer, &hr), hr, riid, ppv);
}

STDMETHODIMP DvDecoder::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (IsEqualIID(riid, IID_IIPDVDec)) return GetInterface(static_cast<IIPDVDec*>(this), ppv);
    return CTransformFilter::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP DvDecoder::get_IPDisplay(int* displayPix) {
    CheckPointer(displayPix, E_POINTER);
    *displayPix = m_display;
    return S_OK;
}

STDMETHODIMP DvDecoder::put_IPDisplay(int displayPix) {
    if (displayPix < DVRESOLUTION_FULL || displayPix > DVRESOLUTION_DC) return E_INVALIDARG;
    CAutoLock guard(&m_csFilter);
    if (m_pOutput && m_pOutput->IsConnected() && displayPix != m_display) {
        // A new size needs a new output type: only while stopped.
        if (m_State != State_Stopped) return VFW_E_NOT_STOPPED;
        // Set before GetMediaType, which works out the new size from it through OutputSize.
        m_display = displayPix;
        CMediaType mt;
        GetMediaType(0, &mt);
        return ReconnectPin(m_pOutput, &mt);
    }
    m_display = displayPix;
    return S_OK;
}

// Reads the line count from the input's current type, so callers need a connected input.
void DvDecoder::OutputSize(LONG* width, LONG* height) {
    LONG lines = DvLines(m_pInput->CurrentMediaType());
    // With 480 lines, half size shifts by 1 to 360x240 and DC by 3 to 90x60; 576 lines at DC give
    // 90x72.
    int shift = m_display - DVRESOLUTION_FULL;  // full 0, half 1, quarter 2, DC 3
    *width = 720 >> shift;
    *height = lines >> shift;
}

HRESULT DvDecoder::CheckInputType(const CMediaType* mtIn) { return IsDv(*mtIn) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED; }

HRESULT DvDecoder::GetMediaType(int iPosition, CMediaType* pMediaType) {
    if (iPosition < 0) return E_INVALIDARG;
    // The size and frame time come from the input's format, so there is no type to offer before it
    // connects.
    if (!m_pInput->IsConnected()) return VFW_E_NOT_CONNECTED;
    if (iPosition > 0) return VFW_S_NO_MORE_ITEMS;
    LONG w, h;
    OutputSize(&w, &h);
    const auto* in = reinterpret_cast<const VIDEOINFOHEADER*>(m_pInput->CurrentMediaType().pbFormat);
    VIDEOINFOHEADER vih{};
    vih.AvgTimePerFrame = in->AvgTimePerFrame;
    vih.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    vih.bmiHeader.biWidth = w;
    // A positive height marks a bottom-up DIB, the row order ScaleToDib writes.
    vih.bmiHeader.biHeight = h;
    vih.bmiHeader.biPlanes = 1;
    vih.bmiHeader.biBitCount = 32;
    vih.bmiHeader.biCompression = BI_RGB;
    vih.bmiHeader.biSizeImage = static_cast<DWORD>(w * h * 4);
    pMediaType->InitMediaType();
    pMediaType->SetType(&MEDIATYPE_Video);
    pMediaType->SetSubtype(&MEDIASUBTYPE_RGB32);
    pMediaType->SetFormatType(&FORMAT_VideoInfo);
    pMediaType->SetFormat(reinterpret_cast<BYTE*>(&vih), sizeof(vih));
    pMediaType->SetSampleSize(vih.bmiHeader.biSizeImage);
    return S_OK;
}

HRESULT DvDecoder::CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) {
    if (!IsDv(*mtIn)) return VFW_E_TYPE_NOT_ACCEPTED;
    CMediaType mine;
    if (FAILED(GetMediaType(0, &mine))) return VFW_E_TYPE_NOT_ACCEPTED;
    // The comparison takes in the format block, so an output type with another size or row order
    // is refused.
    return *mtOut == mine ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT DvDecoder::DecideBufferSize(IMemAllocator* pAllocator, ALLOCATOR_PROPERTIES* pprop) {
    LONG w, h;
    OutputSize(&w, &h);
    // At least two buffers, each with the w * h * 4 bytes that Transform checks for and fills.
    return SetAllocatorAtLeast(pAllocator, pprop, 2, w * h * 4);
}

HRESULT DvDecoder::StartStreaming() {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_DVVIDEO);
    if (!codec) return E_FAIL;
    m_codec = avcodec_alloc_context3(codec);
    m_frame = av_frame_alloc();
    m_packet = av_packet_alloc();
    if (!m_codec || !m_frame || !m_packet || avcodec_open2(m_codec, codec, nullptr) < 0) {
        // Any of the three may be null here; StopStreaming frees those that exist and leaves the
        // filter as if it had not started.
        StopStreaming();
        return E_FAIL;
    }
    return S_OK;
}

HRESULT DvDecoder::StopStreaming() {
    if (m_scale) sws_freeContext(m_scale);
    // sws_freeContext takes the pointer by value, so it is cleared by hand; the FFmpeg calls below
    // null theirs. That lets this run again from the destructor after a normal stop.
    m_scale = nullptr;
    if (m_codec) avcodec_free_context(&m_codec);
    if (m_frame) av_frame_free(&m_frame);
    if (m_packet) av_packet_free(&m_packet);
    return S_OK;
}

// S_FALSE makes the base class drop the output sample and carry on with the stream, so an unusable
// frame costs one picture and does not stop playback.
HRESULT DvDecoder::Transform(IMediaSample* pIn, IMediaSample* pOut) {
    if (!m_codec) return E_UNEXPECTED;
    BYTE* src = nullptr;
    pIn->GetPointer(&src);
    LONG size = pIn->GetActualDataLength();
    if (size <= 0) return S_FALSE;
    // Decoders read a little past the end of their input: give them a padded copy.
    m_input.assign(src, src + size);
    m_input.resize(static_cast<size_t>(size) + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    m_packet->data = m_input.data();
    // The packet size leaves out the zeroed padding, so the decoder does not take it for frame
    // data.
    m_packet->size = size;
    // A damaged frame is skipped, not fatal: tape dropouts happen.
    if (avcodec_send_packet(m_codec, m_packet) < 0) return S_FALSE;
    if (avcodec_receive_frame(m_codec, m_frame) < 0) return S_FALSE;
    LONG w, h;
    OutputSize(&w, &h);
    BYTE* dst = nullptr;
    pOut->GetPointer(&dst);
    // GetSize is the buffer's capacity; it is checked before scaling because ScaleToDib writes w *
    // h * 4 bytes with no limit of its own.
    if (pOut->GetSize() < w * h * 4 || !ScaleToDib(&m_scale, m_frame, dst, w, h, m_scratch)) {
        av_frame_unref(m_frame);
        return S_FALSE;
    }
    av_frame_unref(m_frame);
    pOut->SetActualDataLength(w * h * 4);
    return S_OK;
}

}  // namespace dshow::filters
