// A video compressor of the video compressor category.
#include "compressor_video.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "encoder_output.h"
#include "media_types.h"
#include "registration.h"
#include "video_layouts.h"
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace dshow::filters {

namespace {

// Takes uncompressed pictures, converts them to the encoder's pixel format and delivers the
// encoded packets with the times of the samples they came from. OpenEncoder serves both
// negotiation and streaming: CheckInputType and OutputType open an encoder briefly to learn what
// it accepts and writes, and StartStreaming opens the one that Receive feeds. Encode passes
// packets on, matching them to m_times by picture number. The settings from IAMVideoCompression,
// SetState and SetFormat are shared under m_settingsLock and take effect when an encoder is next
// opened.
constexpr LONG kDefaultKeyFrameRate = 15;
constexpr double kDefaultQuality = 0.85;
// Also keeps the size arithmetic in OutputType within an int: the largest case, 24-bit RGB, comes
// to 8192 * 8192 * 3 * 2 + 65536 = 402718720 bytes.
constexpr LONG kLargestSide = 8192;

// The compressors take every uncompressed layout there is.
const VideoLayout* LayoutOf(const AM_MEDIA_TYPE& mt) {
    // Null means not accepted. A non-null result also promises callers that VideoInfoOf succeeds
    // for the same type and that the sides are within range.
    const VIDEOINFOHEADER* vih = VideoInfoOf(mt);
    if (!vih) return nullptr;
    // A negative height marks a top-down picture, so the size is checked on its absolute value.
    const LONG w = vih->bmiHeader.biWidth, h = std::abs(vih->bmiHeader.biHeight);
    if (w <= 0 || h <= 0 || w > kLargestSide || h > kLargestSide) return nullptr;
    const VideoLayout* l = FindVideoLayout(mt.subtype);
    if (!l) return nullptr;
    // A top-down picture is only a DIB's choice; YUV pictures have one orientation.
    if (!l->rgb && vih->bmiHeader.biHeight < 0) return nullptr;
    // 4:2:0 chroma has half the luma's width and height, so both sides must be even: 320x240
    // passes, 321x240 does not.
    if (IsYuv420(*l) && (w % 2 || h % 2)) return nullptr;
    return l;
}

}  // namespace

// ---- output pin ----

VideoCompressorOutputPin::VideoCompressorOutputPin(VideoCompressor* filter, HRESULT* phr)
    : StreamConfigOutputPin(TEXT("Compressor output"), filter, phr), m_compressor(filter) {}

// A null format is allowed and withdraws the earlier wish.
STDMETHODIMP VideoCompressorOutputPin::SetFormat(AM_MEDIA_TYPE* pmt) { return m_compressor->SetWantedFormat(pmt); }

HRESULT VideoCompressorOutputPin::UnconnectedFormat(CMediaType* mt) { return m_compressor->OutputType(mt); }

STDMETHODIMP VideoCompressorOutputPin::GetNumberOfCapabilities(int* piCount, int* piSize) {
    if (!piCount || !piSize) return E_POINTER;
    // The one format there is follows the input: none before the input is connected.
    *piCount = m_compressor->IsInputConnected() ? 1 : 0;
    *piSize = sizeof(VIDEO_STREAM_CONFIG_CAPS);
    return S_OK;
}

STDMETHODIMP VideoCompressorOutputPin::GetStreamCaps(int iIndex, AM_MEDIA_TYPE** ppmt, BYTE* pSCC) {
    if (!ppmt || !pSCC) return E_POINTER;
    if (iIndex < 0) return E_INVALIDARG;
    // Running past the end is not an error: S_FALSE ends a caller's enumeration, while a negative
    // index was refused above.
    if (iIndex > 0 || !m_compressor->IsInputConnected()) return S_FALSE;
    CMediaType mt;
    HRESULT hr = m_compressor->OutputType(&mt);
    if (FAILED(hr)) return hr;
    const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat);
    VIDEO_STREAM_CONFIG_CAPS caps{};
    caps.guid = FORMAT_VideoInfo;
    const SIZE size = {vih->bmiHeader.biWidth, std::abs(vih->bmiHeader.biHeight)};
    // The compressor neither crops nor scales, so all the ranges shrink to the one size of the
    // input.
    caps.InputSize = caps.MinCroppingSize = caps.MaxCroppingSize = caps.MinOutputSize = caps.MaxOutputSize = size;
    caps.CropGranularityX = caps.CropGranularityY = caps.OutputGranularityX = caps.OutputGranularityY = 1;
    caps.CropAlignX = caps.CropAlignY = 1;
    caps.MinFrameInterval = caps.MaxFrameInterval = vih->AvgTimePerFrame;
    caps.MinBitsPerSecond = 0;
    caps.MaxBitsPerSecond = 0;
    return HandOutCaps(mt, caps, ppmt, pSCC);
}

// ---- filter ----

VideoCompressor::VideoCompressor(const VideoCompressorInfo& info, LPUNKNOWN pUnk, HRESULT*)
    : CTransformFilter("Video compressor", pUnk, info.clsid),
      m_info(info),
      m_keyFrameRate(info.temporal ? kDefaultKeyFrameRate : 1),
      m_quality(kDefaultQuality) {}

// Covers a filter released without a StopStreaming; after one, there is nothing left to free.
VideoCompressor::~VideoCompressor() { CloseEncoder(); }

HRESULT VideoCompressor::Create(const VideoCompressorInfo& info, REFIID riid, void** ppv) {
    HRESULT hr = S_OK;
    return FinishCreate(new VideoCompressor(info, nullptr, &hr), hr, riid, ppv);
}

STDMETHODIMP VideoCompressor::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    // The casts matter because the filter has several interface bases, each with its own vtable
    // pointer.
    if (IsEqualIID(riid, IID_IAMVideoCompression)) return GetInterface(static_cast<IAMVideoCompression*>(this), ppv);
    if (IsEqualIID(riid, IID_IAMVfwCompressDialogs))
        return GetInterface(static_cast<IAMVfwCompressDialogs*>(this), ppv);
    return CTransformFilter::NonDelegatingQueryInterface(riid, ppv);
}

CBasePin* VideoCompressor::GetPin(int n) {
    // The pins are made together on first use, before the base class looks for them, so that the
    // output is the pin with the stream configuration. Code that touches m_pOutput relies on
    // GetPin having run.
    if (!m_pInput) {
        HRESULT hr = S_OK;
        m_pInput = new CTransformInputPin(TEXT("Compressor input"), this, &hr, u"Input");
        m_pOutput = new VideoCompressorOutputPin(this, &hr);
    }
    return CTransformFilter::GetPin(n);
}

// Returns an opened context that the caller must free, or null when the encoder is absent or
// refuses the parameters. It takes m_settingsLock itself to read the key frame rate, quality and
// wanted format.
AVCodecContext* VideoCompressor::OpenEncoder(LONG width, LONG height, REFERENCE_TIME frameTime) const {
    const AVCodec* codec = avcodec_find_encoder_by_name(m_info.encoder);
    if (!codec) return nullptr;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    if (!ctx) return nullptr;
    ctx->width = width;
    ctx->height = height;
    ctx->pix_fmt = static_cast<AVPixelFormat>(m_info.pixelFormat);
    // This format uses the full 0 to 255 range, which the encoder is told explicitly.
    if (ctx->pix_fmt == AV_PIX_FMT_YUVJ420P) ctx->color_range = AVCOL_RANGE_JPEG;
    // MPEG-4 time bases must fit 16 bits; the frame time survives the rounding closely.
    int num = 1, den = 25;
    // Frame times are in units of 100 ns: 400000 / 10000000 reduces to 1/25. Without a frame time,
    // 25 frames a second is assumed.
    if (frameTime > 0) av_reduce(&num, &den, frameTime, 10000000, 65535);
    ctx->time_base = AVRational{num, den};
    ctx->framerate = AVRational{den, num};
    // Without B-frames, packets leave in the order the pictures came in. Encode depends on this
    // when it discards the times of earlier pictures.
    ctx->max_b_frames = 0;
    CAutoLock guard(&m_settingsLock);
    // A key frame rate of 0 leaves the encoder's own interval in place. Setting both fields to the
    // same value makes the minimum and maximum spacing agree.
    if (m_info.temporal && m_keyFrameRate > 0) {
        ctx->gop_size = m_keyFrameRate;
        ctx->keyint_min = m_keyFrameRate;
    }
    const VIDEOINFOHEADER* wanted = m_haveWanted ? VideoInfoOf(m_wanted) : nullptr;
    // A wanted bit rate takes precedence over the quality setting, since the two are alternative
    // ways of rate control.
    if (wanted && wanted->dwBitRate && m_info.temporal && m_info.quality) {
        ctx->bit_rate = wanted->dwBitRate;
    } else if (m_info.quality) {
        // Quality 1 is the finest quantiser (2), 0 the coarsest (31).
        const double q = 31.0 - 29.0 * std::clamp(m_quality, 0.0, 1.0);
        ctx->flags |= AV_CODEC_FLAG_QSCALE;
        // FFmpeg expects the quantiser in lambda units, 118 to a step: the default quality 0.85
        // gives 31 - 24.65 = 6.35, times 118, rounded to 749.
        ctx->global_quality = static_cast<int>(std::lround(q * FF_QP2LAMBDA));
    }
    if (avcodec_open2(ctx, codec, nullptr) < 0) {
        avcodec_free_context(&ctx);
        return nullptr;
    }
    return ctx;
}

// Besides checking the layout, this opens an encoder for the offered size and frees it at once, so
// an unsupported size fails at connection and not when streaming starts.
HRESULT VideoCompressor::CheckInputType(const CMediaType* mtIn) {
    const VideoLayout* layout = LayoutOf(*mtIn);
    if (!layout) return VFW_E_TYPE_NOT_ACCEPTED;
    // The encoder has the last word on sizes (block codecs want multiples of 4...).
    const VIDEOINFOHEADER* vih = VideoInfoOf(*mtIn);
    AVCodecContext* probe =
        OpenEncoder(vih->bmiHeader.biWidth, std::abs(vih->bmiHeader.biHeight), vih->AvgTimePerFrame);
    if (!probe) return VFW_E_TYPE_NOT_ACCEPTED;
    avcodec_free_context(&probe);
    return S_OK;
}

// Builds the type afresh from the connected input, the wanted format and a trial encoder. The
// output type thus exists only while the input is connected, and the same settings must give the
// same bytes because CheckTransform compares against it.
HRESULT VideoCompressor::OutputType(CMediaType* out) {
    if (!IsInputConnected()) return VFW_E_NOT_CONNECTED;
    const VIDEOINFOHEADER* in = VideoInfoOf(InputType());
    if (!in) return VFW_E_NOT_CONNECTED;
    const LONG width = in->bmiHeader.biWidth, height = std::abs(in->bmiHeader.biHeight);
    REFERENCE_TIME frameTime = in->AvgTimePerFrame;
    DWORD bitRate = 0;
    {
        // The lock is held just for these reads; OpenEncoder takes it again on its own.
        CAutoLock guard(&m_settingsLock);
        if (const VIDEOINFOHEADER* w = m_haveWanted ? VideoInfoOf(m_wanted) : nullptr) {
            // A wanted frame time replaces the input's for the output type; a zero leaves the
            // input's in force.
            if (w->AvgTimePerFrame > 0) frameTime = w->AvgTimePerFrame;
            bitRate = w->dwBitRate;
        }
    }
    AVCodecContext* ctx = OpenEncoder(width, height, frameTime);
    if (!ctx) return VFW_E_TYPE_NOT_ACCEPTED;
    // The codec's own header bytes (Huffyuv's tables) follow the bitmap header, as in an AVI file.
    const ULONG extra = ctx->extradata ? static_cast<ULONG>(ctx->extradata_size) : 0;
    // The vector starts zeroed, so header fields not set below, such as the source and target
    // rectangles, are zero.
    std::vector<BYTE> format(sizeof(VIDEOINFOHEADER) + extra);
    auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(format.data());
    vih->AvgTimePerFrame = frameTime;
    vih->dwBitRate = bitRate;
    // biSize counts the codec's bytes too, which is how a reader finds out that they are there.
    vih->bmiHeader.biSize = sizeof(BITMAPINFOHEADER) + extra;
    vih->bmiHeader.biWidth = width;
    vih->bmiHeader.biHeight = height;
    vih->bmiHeader.biPlanes = 1;
    vih->bmiHeader.biBitCount =
        ctx->bits_per_coded_sample > 0 ? static_cast<WORD>(ctx->bits_per_coded_sample) : m_info.bitCount;
    vih->bmiHeader.biCompression = m_info.fourcc;
    // Raw pictures have one exact size, while the other encoders produce packets of varying
    // length.
    const bool raw = !m_info.temporal && !m_info.quality && std::strcmp(m_info.encoder, "rawvideo") == 0;
    const int rawSize = av_image_get_buffer_size(static_cast<AVPixelFormat>(m_info.pixelFormat), width, height, 1);
    // For compressed output this is a generous buffer size, not a real picture size: 320x240 in
    // 4:2:0 is 115200 bytes, giving 115200 * 2 + 65536 = 295936. DecideBufferSize uses it as the
    // sample size.
    vih->bmiHeader.biSizeImage = static_cast<DWORD>(raw ? rawSize : rawSize * 2 + 65536);
    // The extradata belongs to the context and must be copied before the context is freed.
    if (extra) std::memcpy(format.data() + sizeof(VIDEOINFOHEADER), ctx->extradata, extra);
    avcodec_free_context(&ctx);

    out->InitMediaType();
    out->SetType(&MEDIATYPE_Video);
    GUID subtype = SubtypeFromFourcc(m_info.fourcc);
    out->SetSubtype(&subtype);
    out->SetFormatType(&FORMAT_VideoInfo);
    out->SetFormat(format.data(), static_cast<ULONG>(format.size()));
    out->SetTemporalCompression(m_info.temporal);
    if (raw) out->SetSampleSize(vih->bmiHeader.biSizeImage);
    else out->SetVariableSize();
    return S_OK;
}

HRESULT VideoCompressor::GetMediaType(int iPosition, CMediaType* pMediaType) {
    if (iPosition < 0) return E_INVALIDARG;
    if (iPosition > 0) return VFW_S_NO_MORE_ITEMS;
    return OutputType(pMediaType);
}

HRESULT VideoCompressor::CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) {
    if (!LayoutOf(*mtIn)) return VFW_E_TYPE_NOT_ACCEPTED;
    CMediaType mine;
    if (FAILED(OutputType(&mine))) return VFW_E_TYPE_NOT_ACCEPTED;
    // The format block is compared as well, so a type made under other settings no longer fits
    // once the wanted format changes.
    return *mtOut == mine ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

// Stores the format an application asks for and, if the output is already connected, renegotiates
// that connection. Of the wanted format OutputType takes over the frame time and the bit rate;
// null clears the wish.
HRESULT VideoCompressor::SetWantedFormat(const AM_MEDIA_TYPE* pmt) {
    if (pmt) {
        const VIDEOINFOHEADER* w = VideoInfoOf(*pmt);
        // The FourCC must agree in both the subtype and the bitmap header, since this compressor
        // writes just the one.
        if (!w || pmt->subtype != SubtypeFromFourcc(m_info.fourcc) || w->bmiHeader.biCompression != m_info.fourcc)
            return VFW_E_INVALIDMEDIATYPE;
        // The compressor does not scale: a size must be the input's.
        if (IsInputConnected()) {
            const VIDEOINFOHEADER* in = VideoInfoOf(InputType());
            if (w->bmiHeader.biWidth != in->bmiHeader.biWidth ||
                std::abs(w->bmiHeader.biHeight) != std::abs(in->bmiHeader.biHeight))
                return VFW_E_INVALIDMEDIATYPE;
        }
    }
    // Changing a live connection would change the type under a running encoder, so the graph has
    // to be stopped. An unconnected output may be set at any time.
    if (IsOutputConnected() && !IsStopped()) return VFW_E_NOT_STOPPED;
    {
        CAutoLock guard(&m_settingsLock);
        // This comes before the OutputType call below, which reads the wish to build the new type.
        m_haveWanted = pmt != nullptr;
        if (pmt) m_wanted = *pmt;
    }
    // Without a connection the wish simply waits for the next negotiation.
    if (!IsOutputConnected()) return S_OK;
    CMediaType mt;
    HRESULT hr = OutputType(&mt);
    if (FAILED(hr)) return hr;
    // The peer is asked first, so a type it refuses does not cost the existing connection.
    if (m_pOutput->GetConnected()->QueryAccept(&mt) != S_OK) return VFW_E_INVALIDMEDIATYPE;
    return ReconnectPin(m_pOutput, &mt);
}

HRESULT VideoCompressor::DecideBufferSize(IMemAllocator* pAllocator, ALLOCATOR_PROPERTIES* pprop) {
    const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(m_pOutput->CurrentMediaType().pbFormat);
    // The type is one of OutputType's, so biSizeImage holds the raw size or the larger allowance
    // for compressed pictures.
    const LONG size = static_cast<LONG>(vih->bmiHeader.biSizeImage);
    return SetAllocatorAtLeast(pAllocator, pprop, 2, size);
}

HRESULT VideoCompressor::StartStreaming() {
    // EndFlush also comes here with an encoder still open, which must be released first.
    CloseEncoder();
    const auto* in = VideoInfoOf(InputType());
    const auto* out = VideoInfoOf(m_pOutput->CurrentMediaType());
    if (!in || !out) return E_UNEXPECTED;
    // The frame time is taken from the agreed output type, since a wanted format may have replaced
    // the input's.
    m_codec = OpenEncoder(in->bmiHeader.biWidth, std::abs(in->bmiHeader.biHeight), out->AvgTimePerFrame);
    m_frame = av_frame_alloc();
    m_packet = av_packet_alloc();
    // Any of the three may have failed; CloseEncoder tests each pointer, so a partly built set is
    // cleaned up too.
    if (!m_codec || !m_frame || !m_packet) {
        CloseEncoder();
        return E_FAIL;
    }
    // av_frame_get_buffer sizes the planes from format, width and height, so these are set before
    // it.
    m_frame->format = m_codec->pix_fmt;
    m_frame->width = m_codec->width;
    m_frame->height = m_codec->height;
    if (av_frame_get_buffer(m_frame, 0) < 0) {
        CloseEncoder();
        return E_OUTOFMEMORY;
    }
    // Numbering restarts with the new encoder, and old entries in m_times would otherwise be
    // matched to new pictures.
    m_nextPts = 0;
    m_times.clear();
    return S_OK;
}

// May be called at any time and repeatedly. The FFmpeg free functions clear the pointers they are
// given, except sws_freeContext, after which m_scale has to be reset by hand.
void VideoCompressor::CloseEncoder() {
    if (m_codec) avcodec_free_context(&m_codec);
    if (m_frame) av_frame_free(&m_frame);
    if (m_packet) av_packet_free(&m_packet);
    if (m_scale) sws_freeContext(m_scale);
    m_scale = nullptr;
    m_times.clear();
}

HRESULT VideoCompressor::StopStreaming() {
    CloseEncoder();
    return S_OK;
}

// Converts one sample into the reused m_frame, numbers it, notes its times and hands it to Encode.
// It needs the encoder that StartStreaming opened.
HRESULT VideoCompressor::Receive(IMediaSample* pSample) {
    AM_SAMPLE2_PROPERTIES* const props = m_pInput->SampleProps();
    // Samples of another stream are not pictures and go downstream unencoded.
    if (props->dwStreamId != AM_STREAM_MEDIA) return m_pOutput->Deliver(pSample);
    if (!m_codec) return E_UNEXPECTED;
    const VideoLayout* layout = LayoutOf(InputType());
    const VIDEOINFOHEADER* vih = VideoInfoOf(InputType());
    BYTE* data = nullptr;
    pSample->GetPointer(&data);
    const uint8_t* planes[4];
    int strides[4];
    // A sample too short for its picture is dropped, not read past its end.
    const size_t length = static_cast<size_t>(std::max<LONG>(pSample->GetActualDataLength(), 0));
    // Returning success lets the upstream filter carry on after a dropped picture. It gets no
    // number either, so the pts stay consecutive.
    if (!layout ||
        !PicturePlanes(*layout, vih->bmiHeader.biWidth, vih->bmiHeader.biHeight, data, length, planes, strides))
        return S_OK;
    // The context is kept as long as the parameters stay the same and rebuilt when they change.
    // Source and target sizes are equal, so this converts the pixel format without scaling.
    m_scale = sws_getCachedContext(m_scale, m_codec->width, m_codec->height, layout->format, m_codec->width,
                                   m_codec->height, m_codec->pix_fmt, SWS_BICUBIC, nullptr, nullptr, nullptr);
    // The encoder may still hold a reference to the previous picture's buffer. Overwriting it in
    // place would alter a picture not yet encoded, so a new buffer is made when it is shared.
    if (!m_scale || av_frame_make_writable(m_frame) < 0) return E_FAIL;
    sws_scale(m_scale, planes, strides, 0, m_codec->height, m_frame->data, m_frame->linesize);
    // The time base is one frame, so the pts is the picture's number and serves as its key in
    // m_times.
    m_frame->pts = m_nextPts++;
    REFERENCE_TIME start = 0, stop = 0;
    // A sample without times leaves no entry, and its packet then goes out without times as well.
    if (SUCCEEDED(pSample->GetTime(&start, &stop))) m_times[m_frame->pts] = {start, stop};
    return Encode(m_frame);
}

// Sends one picture to the encoder and delivers the packets that come out, which need not belong
// to that picture. A null frame drains the encoder.
HRESULT VideoCompressor::Encode(const AVFrame* frame) {
    // Each packet takes the times of the input sample its picture came in.
    return EncodeAndDeliver(m_codec, m_packet, frame, m_pOutput, [this](IMediaSample* out, const AVPacket& packet) {
        auto at = m_times.find(packet.pts);
        if (at != m_times.end()) out->SetTime(&at->second.first, &at->second.second);
        // Packets come in picture order, so entries up to this one are finished with: a packet
        // numbered 5 removes 0 to 5, including pictures that gave no packet. It must follow
        // SetTime, because the iterator points at an entry erased here.
        m_times.erase(m_times.begin(), m_times.upper_bound(packet.pts));
        // Downstream seeks and indexes by sync points, so just the key frames may be marked.
        out->SetSyncPoint((packet.flags & AV_PKT_FLAG_KEY) != 0);
    });
}

HRESULT VideoCompressor::EndOfStream() {
    // Whatever the encoder still holds belongs before the end.
    if (m_codec) Encode(nullptr);
    return CTransformFilter::EndOfStream();
}

HRESULT VideoCompressor::EndFlush() {
    // After a flush the stream starts afresh, with a key frame.
    if (m_codec) StartStreaming();
    return CTransformFilter::EndFlush();
}

// ---- IAMVideoCompression ----

STDMETHODIMP VideoCompressor::put_KeyFrameRate(LONG KeyFrameRate) {
    // Where frames don't refer to one another each is a key frame, so there is no rate to set.
    if (!m_info.temporal) return E_NOTIMPL;
    CAutoLock guard(&m_settingsLock);
    // A negative value asks for the default; 0 is kept and leaves the interval to the encoder. An
    // encoder already open is not changed.
    m_keyFrameRate = KeyFrameRate < 0 ? kDefaultKeyFrameRate : KeyFrameRate;
    return S_OK;
}

STDMETHODIMP VideoCompressor::get_KeyFrameRate(LONG* pKeyFrameRate) {
    CheckPointer(pKeyFrameRate, E_POINTER);
    CAutoLock guard(&m_settingsLock);
    *pKeyFrameRate = m_keyFrameRate;
    return S_OK;
}

STDMETHODIMP VideoCompressor::put_PFramesPerKeyFrame(LONG) { return E_NOTIMPL; }
STDMETHODIMP VideoCompressor::get_PFramesPerKeyFrame(LONG*) { return E_NOTIMPL; }

STDMETHODIMP VideoCompressor::put_Quality(double Quality) {
    if (!m_info.quality) return E_NOTIMPL;
    if (Quality > 1.0) return E_INVALIDARG;
    CAutoLock guard(&m_settingsLock);
    // A negative value restores the default, 0.85. As with the key frame rate, the encoder reads
    // it when it is next opened.
    m_quality = Quality < 0 ? kDefaultQuality : Quality;
    return S_OK;
}

STDMETHODIMP VideoCompressor::get_Quality(double* pQuality) {
    CheckPointer(pQuality, E_POINTER);
    if (!m_info.quality) return E_NOTIMPL;
    CAutoLock guard(&m_settingsLock);
    *pQuality = m_quality;
    return S_OK;
}

STDMETHODIMP VideoCompressor::put_WindowSize(DWORDLONG) { return E_NOTIMPL; }
STDMETHODIMP VideoCompressor::get_WindowSize(DWORDLONG*) { return E_NOTIMPL; }

STDMETHODIMP VideoCompressor::GetInfo(LPWSTR pszVersion, int* pcbVersion, LPWSTR pszDescription, int* pcbDescription,
                                      LONG* pDefaultKeyFrameRate, LONG* pDefaultPFramesPerKey, double* pDefaultQuality,
                                      LONG* pCapabilities) {
    // Texts as the interface has them: byte counts in, bytes (with the terminator) out.
    auto copy = [](const std::u16string& text, LPWSTR out, int* cb) {
        if (!cb) return;
        // The full need is reported however much was copied, so a caller can pass a null buffer to
        // learn the size first: "Huffyuv" needs (7 + 1) * 2 = 16 bytes.
        const int need = static_cast<int>((text.size() + 1) * sizeof(char16_t));
        if (out && *cb > 0) {
            const size_t chars = std::min(text.size(), static_cast<size_t>(*cb) / sizeof(char16_t) - 1);
            std::memcpy(out, text.data(), chars * sizeof(char16_t));
            out[chars] = 0;
        }
        *cb = need;
    };
    std::u16string version;
    // The identifier is plain ASCII, so widening each character is a valid conversion to UTF-16.
    for (const char* c = LIBAVCODEC_IDENT; *c; ++c) version += static_cast<char16_t>(*c);
    copy(version, pszVersion, pcbVersion);
    copy(m_info.name, pszDescription, pcbDescription);
    if (pDefaultKeyFrameRate) *pDefaultKeyFrameRate = m_info.temporal ? kDefaultKeyFrameRate : 1;
    if (pDefaultPFramesPerKey) *pDefaultPFramesPerKey = 0;
    // A negative default tells the caller that quality does not apply to this compressor.
    if (pDefaultQuality) *pDefaultQuality = m_info.quality ? kDefaultQuality : -1.0;
    if (pCapabilities)
        *pCapabilities =
            (m_info.quality ? CompressionCaps_CanQuality : 0) | (m_info.temporal ? CompressionCaps_CanKeyFrame : 0);
    return S_OK;
}

STDMETHODIMP VideoCompressor::OverrideKeyFrame(LONG) { return E_NOTIMPL; }
STDMETHODIMP VideoCompressor::OverrideFrameSize(LONG, LONG) { return E_NOTIMPL; }

// ---- IAMVfwCompressDialogs ----

namespace {
// What GetState hands out and SetState takes back: the settings of IAMVideoCompression.
struct CompressorState {
    // The size and FourCC let SetState recognise its own data: a state saved from the MP42
    // compressor is refused by the MP43 one.
    DWORD size;
    DWORD fourcc;
    LONG keyFrameRate;
    double quality;
};
}  // namespace

STDMETHODIMP VideoCompressor::ShowDialog(int iDialog, HWND) {
    switch (iDialog) {
        case VfwCompressDialog_QueryConfig:
        case VfwCompressDialog_QueryAbout:
            return S_FALSE;  // no configuration or about dialog
        case VfwCompressDialog_Config:
        case VfwCompressDialog_About:
            // The query codes above already answer that neither dialog exists; a request to show
            // one fails, with a different code while the filter is not stopped.
            return IsStopped() ? E_NOTIMPL : VFW_E_NOT_STOPPED;
        default:
            return E_INVALIDARG;
    }
}

STDMETHODIMP VideoCompressor::GetState(LPVOID pState, int* pcbState) {
    CheckPointer(pcbState, E_POINTER);
    // A null buffer is a question for the size, so callers ask twice: once for the size and once
    // for the data.
    if (!pState) {
        *pcbState = sizeof(CompressorState);
        return S_OK;
    }
    if (*pcbState < static_cast<int>(sizeof(CompressorState))) return E_INVALIDARG;
    CAutoLock guard(&m_settingsLock);
    CompressorState state{sizeof(CompressorState), m_info.fourcc, m_keyFrameRate, m_quality};
    std::memcpy(pState, &state, sizeof(state));
    *pcbState = sizeof(state);
    return S_OK;
}

STDMETHODIMP VideoCompressor::SetState(LPVOID pState, int cbState) {
    CheckPointer(pState, E_POINTER);
    if (cbState != static_cast<int>(sizeof(CompressorState))) return E_INVALIDARG;
    CompressorState state;
    // The caller's block may have any alignment, so it is copied out before its fields are read.
    std::memcpy(&state, pState, sizeof(state));
    // Written as a negated comparison so that a NaN quality is refused too, since comparisons with
    // NaN are false.
    if (state.size != sizeof(CompressorState) || state.fourcc != m_info.fourcc || !(state.quality <= 1.0))
        return E_INVALIDARG;
    if (!IsStopped()) return VFW_E_NOT_STOPPED;
    CAutoLock guard(&m_settingsLock);
    m_keyFrameRate = state.keyFrameRate;
    m_quality = state.quality;
    return S_OK;
}

STDMETHODIMP VideoCompressor::SendDriverMessage(int, LONG, LONG) { return E_NOTIMPL; }

}  // namespace dshow::filters
