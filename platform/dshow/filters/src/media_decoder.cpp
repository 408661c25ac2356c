// Media Stream Decoder: pulls a file from an IAsyncReader (the File Source).
#include "media_decoder.h"
#include <cstring>
#include <functional>
#include "dib_scale.h"
#include "media_types.h"
#include "registration.h"
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace dshow::filters {

// The libavformat/libavcodec state of one opened file.
struct MediaSession {
    // The session holds its own reference, taken in Open and released in the destructor.
    IAsyncReader* reader = nullptr;
    LONGLONG size = 0;
    // Byte offset of the next read. ReadPacket and SeekTo move it and keep it between 0 and size.
    LONGLONG position = 0;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    int videoIndex = -1, audioIndex = -1;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    SwsContext* scale = nullptr;
    // Made in Stream from the first audio frame that gets that far, then kept for the life of the
    // session.
    SwrContext* resample = nullptr;
    int width = 0, height = 0;
    int channels = 0, rate = 0;
    // Not owned: these point at pins held by the filter's m_outputs, and stay null for a stream
    // that is not offered.
    MediaDecoderOutput* videoPin = nullptr;
    MediaDecoderOutput* audioPin = nullptr;
    std::vector<uint8_t> scratch;

    // The order matters: the format goes before the AVIOContext it reads through, and the reader
    // goes last because the callbacks read from it. avformat_close_input leaves a caller's own
    // AVIOContext alone, so it is freed here. Its buffer is taken from io->buffer, since
    // libavformat may have replaced the one allocated in Open.
    ~MediaSession() {
        if (scale) sws_freeContext(scale);
        if (resample) swr_free(&resample);
        if (video) avcodec_free_context(&video);
        if (audio) avcodec_free_context(&audio);
        if (format) avformat_close_input(&format);
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
        if (reader) reader->Release();
    }
};

namespace {

int ReadPacket(void* opaque, uint8_t* buf, int size) {
    auto* s = static_cast<MediaSession*>(opaque);
    LONGLONG left = s->size - s->position;
    if (left <= 0) return AVERROR_EOF;
    // The read is cut to what is left. With a size of 100000 and the position at 65536, a request
    // for 65536 bytes reads 34464, and the next call returns AVERROR_EOF.
    LONG n = static_cast<LONG>(std::min<LONGLONG>(left, size));
    if (FAILED(s->reader->SyncRead(s->position, n, buf))) return AVERROR(EIO);
    s->position += n;
    return n;
}

int64_t SeekTo(void* opaque, int64_t offset, int whence) {
    auto* s = static_cast<MediaSession*>(opaque);
    // AVSEEK_FORCE is only a flag on top of the mode, so it is masked out before the comparison.
    // AVSEEK_SIZE asks for the file size and must not move the position.
    switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE:
            return s->size;
        case SEEK_SET:
            break;
        case SEEK_CUR:
            offset += s->position;
            break;
        case SEEK_END:
            offset += s->size;
            break;
        default:
            return -1;
    }
    // An offset equal to the size is allowed; the next read then reports the end of the file. A
    // refused seek leaves the position as it was.
    if (offset < 0 || offset > s->size) return -1;
    s->position = offset;
    return offset;
}

AVCodecContext* OpenDecoder(AVStream* stream) {
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) return nullptr;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    if (!ctx) return nullptr;
    // avcodec_free_context also sets ctx to null, so a failure here returns null just as a missing
    // decoder does. On success the caller owns the context.
    if (avcodec_parameters_to_context(ctx, stream->codecpar) < 0 || avcodec_open2(ctx, codec, nullptr) < 0)
        avcodec_free_context(&ctx);
    return ctx;
}

CMediaType VideoType(int width, int height, const AVStream* stream) {
    VIDEOINFOHEADER vih{};
    AVRational rate = stream->avg_frame_rate.num ? stream->avg_frame_rate : stream->r_frame_rate;
    // One frame in 100 ns units: 25/1 gives 400000 and 30000/1001 gives 333667. With no rate
    // known, 400000 is used, so the frame time is not left at zero.
    vih.AvgTimePerFrame = rate.num ? av_rescale(10000000, rate.den, rate.num) : 400000;
    vih.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    vih.bmiHeader.biWidth = width;
    // A positive height means a bottom-up DIB, so the picture written in Stream has to have its
    // last row first.
    vih.bmiHeader.biHeight = height;
    vih.bmiHeader.biPlanes = 1;
    vih.bmiHeader.biBitCount = 32;
    vih.bmiHeader.biCompression = BI_RGB;
    // Four bytes a pixel. Open admits sides up to 8192, so the largest product is 268435456, which
    // fits an int.
    vih.bmiHeader.biSizeImage = static_cast<DWORD>(width * height * 4);
    return VideoInfoMediaType(MEDIASUBTYPE_RGB32, vih);
}

CMediaType AudioType(int channels, int rate) {
    // Sixteen bits here must agree with AV_SAMPLE_FMT_S16 and the two bytes per sample used in
    // Stream.
    return PcmMediaType(PcmWaveFormat(static_cast<DWORD>(rate), static_cast<WORD>(channels), 16));
}

const REFERENCE_TIME kUnitsPerSecond = 10000000;
const REFERENCE_TIME kMillisecond = 10000;

LONGLONG DurationOf(const AVFormatContext* format, int videoIndex, int audioIndex) {
    // The container's duration is preferred; it counts in AV_TIME_BASE units, so 2000000 becomes
    // 20000000. Failing that, the video stream's own duration is tried, then the audio's. A result
    // of 0 means that the length is unknown.
    if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
        return av_rescale(format->duration, kUnitsPerSecond, AV_TIME_BASE);
    for (int index : {videoIndex, audioIndex}) {
        if (index < 0) continue;
        const AVStream* st = format->streams[index];
        if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
            return av_rescale_q(st->duration, st->time_base, AVRational{1, static_cast<int>(kUnitsPerSecond)});
    }
    return 0;
}

REFERENCE_TIME PresentationTime(const AVFormatContext* format, const AVStream* stream, int64_t pts) {
    // Callers test for t >= 0, so -1 stands for no time.
    if (pts == AV_NOPTS_VALUE) return -1;
    REFERENCE_TIME t = av_rescale_q(pts, stream->time_base, AVRational{1, 10000000});
    // Times are counted from the start of the file. With a time base of 1/90000, a pts of 180000
    // is 20000000; a start_time of 1400000 microseconds takes off 14000000 and leaves 6000000.
    if (format->start_time != AV_NOPTS_VALUE)
        t -= av_rescale_q(format->start_time, AV_TIME_BASE_Q, AVRational{1, 10000000});
    return t;
}

// Program and transport streams carry no duration, and libavformat's estimate from the
// last time stamps it meets falls short when the last packets hold several frames. The
// end is read from the packets of the file's last megabyte instead: the latest
// presentation time, or decoding time plus a frame, of the video, plus a frame.
REFERENCE_TIME VideoEndOfStream(AVFormatContext* format, int videoIndex, LONGLONG size) {
    // Only formats flagged for discontinuous time stamps are scanned. For the others, and for a
    // file without usable video, -1 makes Open fall back on DurationOf.
    if (videoIndex < 0 || !(format->iformat->flags & AVFMT_TS_DISCONT)) return -1;
    AVStream* st = format->streams[videoIndex];
    AVRational rate = st->avg_frame_rate.num ? st->avg_frame_rate : st->r_frame_rate;
    if (rate.num <= 0 || rate.den <= 0) return -1;
    // One frame in the stream's own time base: at 25 frames a second and 1/90000 this is 3600.
    const int64_t frame = av_rescale_q(1, av_inv_q(rate), st->time_base);
    const int64_t from = std::max<int64_t>(0, size - (1 << 20));
    // This moves the demuxer away from the start of the file. It need not be moved back, because
    // Stream seeks before it reads its first packet.
    if (avformat_seek_file(format, -1, INT64_MIN, from, from, AVSEEK_FLAG_BYTE) < 0) return -1;
    AVPacket* packet = av_packet_alloc();
    int64_t end = AV_NOPTS_VALUE;
    while (packet && av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == videoIndex) {
            // Takes the later of the pts and the dts plus a frame, and the largest over all
            // packets, since packets arrive in decoding order. With a frame of 3600, a pts of
            // 97200 and a dts of 90000 give 97200; a packet with only that dts gives 93600. The
            // last frame's own length is added after the loop.
            int64_t e = packet->pts;
            if (packet->dts != AV_NOPTS_VALUE && (e == AV_NOPTS_VALUE || packet->dts + frame > e))
                e = packet->dts + frame;
            if (e != AV_NOPTS_VALUE && (end == AV_NOPTS_VALUE || e > end)) end = e;
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    if (end == AV_NOPTS_VALUE) return -1;
    REFERENCE_TIME t = PresentationTime(format, st, end + frame);
    return t > 0 ? t : -1;
}

}  // namespace

// ---- pins ----

MediaDecoderInput::MediaDecoderInput(MediaDecoder* filter, CCritSec* lock, HRESULT* phr)
    : CBasePin("Media decoder input", filter, lock, phr, u"Input", PINDIR_INPUT), m_decoder(filter) {}

HRESULT MediaDecoderInput::CheckMediaType(const CMediaType* pmt) {
    // Only the major type is checked here. Whether the bytes are a readable file is found out in
    // CompleteConnect, where Open reads them.
    return pmt->majortype == MEDIATYPE_Stream ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT MediaDecoderInput::CompleteConnect(IPin* pReceivePin) {
    IAsyncReader* reader = nullptr;
    if (FAILED(pReceivePin->QueryInterface(IID_IAsyncReader, reinterpret_cast<void**>(&reader))))
        return VFW_E_NO_TRANSPORT;
    // Open takes a reference of its own, so the local one is released whatever the result. If Open
    // fails, the connection fails with its error, so a connected input has a session behind it.
    HRESULT hr = m_decoder->Open(reader);
    reader->Release();
    if (FAILED(hr)) return hr;
    return CBasePin::CompleteConnect(pReceivePin);
}

HRESULT MediaDecoderInput::BreakConnect() {
    // The streaming thread reads through the connected pin's reader, so it is ended and the
    // session dropped before the connection is taken down.
    m_decoder->Close();
    return CBasePin::BreakConnect();
}

MediaDecoderOutput::MediaDecoderOutput(MediaDecoder* filter, CCritSec* lock, HRESULT* phr, LPCWSTR name,
                                       const CMediaType& type)
    : CBaseOutputPin("Media decoder output", filter, lock, phr, name), m_decoder(filter), m_type(type) {}

STDMETHODIMP MediaDecoderOutput::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (IsEqualIID(riid, IID_IMediaSeeking)) return GetInterface(static_cast<IMediaSeeking*>(this), ppv);
    return CBaseOutputPin::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP MediaDecoderOutput::GetCapabilities(DWORD* pCapabilities) {
    CheckPointer(pCapabilities, E_POINTER);
    *pCapabilities = AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanSeekForwards | AM_SEEKING_CanSeekBackwards |
                     AM_SEEKING_CanGetStopPos | AM_SEEKING_CanGetDuration;
    return S_OK;
}

STDMETHODIMP MediaDecoderOutput::CheckCapabilities(DWORD* pCapabilities) {
    CheckPointer(pCapabilities, E_POINTER);
    DWORD have = 0;
    GetCapabilities(&have);
    DWORD asked = *pCapabilities;
    *pCapabilities &= have;
    // S_OK means that everything asked for is there, S_FALSE that a part is, and E_FAIL that
    // nothing is. Asking for no capability at all gives S_OK.
    if (*pCapabilities == asked) return S_OK;
    return *pCapabilities ? S_FALSE : E_FAIL;
}

STDMETHODIMP MediaDecoderOutput::GetDuration(LONGLONG* pDuration) {
    CheckPointer(pDuration, E_POINTER);
    *pDuration = FromMediaTime(m_decoder->Duration());
    return S_OK;
}

STDMETHODIMP MediaDecoderOutput::GetStopPosition(LONGLONG* pStop) {
    CheckPointer(pStop, E_POINTER);
    m_decoder->Positions(nullptr, pStop);
    *pStop = FromMediaTime(*pStop);
    return S_OK;
}

// The graph knows where its clock is within the segment; the decoder only where it began.
STDMETHODIMP MediaDecoderOutput::GetCurrentPosition(LONGLONG*) { return E_NOTIMPL; }

STDMETHODIMP MediaDecoderOutput::SetPositions(LONGLONG* pCurrent, DWORD dwCurrentFlags, LONGLONG* pStop,
                                              DWORD dwStopFlags) {
    if ((dwCurrentFlags & AM_SEEKING_PositioningBitsMask) && !pCurrent) return E_POINTER;
    if ((dwStopFlags & AM_SEEKING_PositioningBitsMask) && !pStop) return E_POINTER;
    // The leading pin moves the file; another one only checks the arguments.
    if (!m_decoder->IsLeadingOutput(this)) return S_OK;
    // The decoder works in media time, so the caller's values are converted into locals and
    // converted back after the call, by which time SetPositions may have written the positions
    // actually used. The zeros stand for absent arguments and are not passed on.
    LONGLONG current = pCurrent ? ToMediaTime(*pCurrent) : 0, stop = pStop ? ToMediaTime(*pStop) : 0;
    HRESULT hr =
        m_decoder->SetPositions(pCurrent ? &current : nullptr, dwCurrentFlags, pStop ? &stop : nullptr, dwStopFlags);
    if (pCurrent) *pCurrent = FromMediaTime(current);
    if (pStop) *pStop = FromMediaTime(stop);
    return hr;
}

STDMETHODIMP MediaDecoderOutput::GetPositions(LONGLONG* pCurrent, LONGLONG* pStop) {
    m_decoder->Positions(pCurrent, pStop);
    if (pCurrent) *pCurrent = FromMediaTime(*pCurrent);
    if (pStop) *pStop = FromMediaTime(*pStop);
    return S_OK;
}

STDMETHODIMP MediaDecoderOutput::GetAvailable(LONGLONG* pEarliest, LONGLONG* pLatest) {
    if (pEarliest) *pEarliest = 0;
    if (pLatest) *pLatest = FromMediaTime(m_decoder->Duration());
    return S_OK;
}

LONGLONG MediaDecoderOutput::FrameTime() const {
    // The format block is checked before the cast. Audio gives 0, which marks the pin as having no
    // frame format.
    if (m_type.formattype != FORMAT_VideoInfo || m_type.cbFormat < sizeof(VIDEOINFOHEADER)) return 0;
    const LONGLONG frame = reinterpret_cast<const VIDEOINFOHEADER*>(m_type.pbFormat)->AvgTimePerFrame;
    return frame > 0 ? frame : 0;
}

STDMETHODIMP MediaDecoderOutput::IsFormatSupported(const GUID* pFormat) {
    CheckPointer(pFormat, E_POINTER);
    if (*pFormat == TIME_FORMAT_FRAME) return FrameTime() > 0 ? S_OK : S_FALSE;
    return CMediaTimeSeeking::IsFormatSupported(pFormat);
}

STDMETHODIMP MediaDecoderOutput::QueryPreferredFormat(GUID* pFormat) {
    return CMediaTimeSeeking::QueryPreferredFormat(pFormat);
}

STDMETHODIMP MediaDecoderOutput::SetTimeFormat(const GUID* pFormat) {
    CheckPointer(pFormat, E_POINTER);
    // Since TIME_FORMAT_FRAME is accepted only when FrameTime is above 0, a pin that counts in
    // frames has a frame time to multiply and divide by.
    if (IsFormatSupported(pFormat) != S_OK) return E_INVALIDARG;
    m_timeFormat = *pFormat;
    return S_OK;
}

STDMETHODIMP MediaDecoderOutput::IsUsingTimeFormat(const GUID* pFormat) {
    CheckPointer(pFormat, E_POINTER);
    return *pFormat == m_timeFormat ? S_OK : S_FALSE;
}

STDMETHODIMP MediaDecoderOutput::GetTimeFormat(GUID* pFormat) {
    CheckPointer(pFormat, E_POINTER);
    *pFormat = m_timeFormat;
    return S_OK;
}

STDMETHODIMP MediaDecoderOutput::ConvertTimeFormat(LONGLONG* pTarget, const GUID* pTargetFormat, LONGLONG Source,
                                                   const GUID* pSourceFormat) {
    CheckPointer(pTarget, E_POINTER);
    // A null format stands for the pin's current one.
    const GUID from = pSourceFormat ? *pSourceFormat : m_timeFormat;
    const GUID to = pTargetFormat ? *pTargetFormat : m_timeFormat;
    // Both formats are checked before any arithmetic; this is what keeps the division by FrameTime
    // below from dividing by zero.
    for (const GUID& format : {from, to})
        if (IsFormatSupported(&format) != S_OK) return E_INVALIDARG;
    // Conversion goes through media time. With a frame time of 400000, frame 50 is 20000000, and
    // 20100000 converts back to frame 50 because the division drops the remainder.
    const LONGLONG time = from == TIME_FORMAT_FRAME ? Source * FrameTime() : Source;
    *pTarget = to == TIME_FORMAT_FRAME ? time / FrameTime() : time;
    return S_OK;
}

STDMETHODIMP MediaDecoderOutput::SetRate(double dRate) { return dRate == 1.0 ? S_OK : E_INVALIDARG; }

STDMETHODIMP MediaDecoderOutput::GetRate(double* pdRate) {
    CheckPointer(pdRate, E_POINTER);
    *pdRate = 1.0;
    return S_OK;
}

STDMETHODIMP MediaDecoderOutput::GetPreroll(LONGLONG* pllPreroll) {
    CheckPointer(pllPreroll, E_POINTER);
    *pllPreroll = 0;
    return S_OK;
}

HRESULT MediaDecoderOutput::CheckMediaType(const CMediaType* pmt) {
    // The pin offers the one type fixed when the file was opened, so no other size or sample
    // format can be agreed on.
    return *pmt == m_type ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT MediaDecoderOutput::GetMediaType(int iPosition, CMediaType* pmt) {
    if (iPosition < 0) return E_INVALIDARG;
    if (iPosition > 0) return VFW_S_NO_MORE_ITEMS;
    *pmt = m_type;
    return S_OK;
}

HRESULT MediaDecoderOutput::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest) {
    LONG size = static_cast<LONG>(m_type.GetSampleSize());
    if (m_type.majortype == MEDIATYPE_Audio) {
        // For 48000 Hz stereo at 16 bits this is 192000 bytes, which Stream sees as room for 48000
        // samples per channel.
        const auto* wfx = reinterpret_cast<const WAVEFORMATEX*>(m_type.pbFormat);
        size = static_cast<LONG>(wfx->nAvgBytesPerSec);  // a second of sound per buffer at most
    }
    return SetAllocatorAtLeast(pAlloc, pRequest, 4, size);
}

// ---- filter ----

MediaDecoder::MediaDecoder(LPUNKNOWN pUnk, HRESULT* phr)
    : CBaseFilter("Media Stream Decoder", pUnk, &m_lock, CLSID_MediaStreamDecoder, phr) {
    // Only the input exists at first. The outputs are made in Open, when the file's streams are
    // known.
    m_input = std::make_unique<MediaDecoderInput>(this, &m_lock, phr);
}

MediaDecoder::~MediaDecoder() {
    // Stream holds a reference to *m_session, so the thread must have ended before the session is
    // destroyed.
    StopThread();
    m_session.reset();
}

HRESULT MediaDecoder::Create(LPUNKNOWN outer, REFIID riid, void** ppv) {
    HRESULT hr = S_OK;
    return FinishCreate(new MediaDecoder(outer, &hr), hr, riid, ppv);
}

int MediaDecoder::GetPinCount() { return 1 + static_cast<int>(m_outputs.size()); }

CBasePin* MediaDecoder::GetPin(int n) {
    if (n == 0) return m_input.get();
    if (n < 1 || n > static_cast<int>(m_outputs.size())) return nullptr;
    return m_outputs[static_cast<size_t>(n - 1)].get();
}

HRESULT MediaDecoder::Open(IAsyncReader* reader) {
    // Everything is built in this local session. Each early return destroys it and frees what it
    // holds so far, and the filter's pins and current session are not touched until the new file
    // has proved usable.
    auto s = std::make_unique<MediaSession>();
    reader->AddRef();
    s->reader = reader;
    LONGLONG available = 0;
    if (FAILED(reader->Length(&s->size, &available)) || s->size <= 0) return VFW_E_INVALID_FILE_FORMAT;
    const int kBuffer = 64 * 1024;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBuffer));
    if (!buffer) return E_OUTOFMEMORY;
    // The callbacks get the raw session pointer. It stays valid when the unique_ptr is moved into
    // m_session, because the object itself does not move.
    s->io = avio_alloc_context(buffer, kBuffer, 0, s.get(), &ReadPacket, nullptr, &SeekTo);
    if (!s->io) {
        // The buffer belongs to the session only through s->io, so it has to be freed by hand when
        // there is no context.
        av_free(buffer);
        return E_OUTOFMEMORY;
    }
    s->format = avformat_alloc_context();
    if (!s->format) return E_OUTOFMEMORY;
    // Set before the open, so that libavformat reads through ReadPacket and SeekTo; this is why
    // the open gets no file name.
    s->format->pb = s->io;
    if (avformat_open_input(&s->format, nullptr, nullptr, nullptr) < 0) {
        s->format = nullptr;  // freed by the failed open
        return VFW_E_INVALID_FILE_FORMAT;
    }
    if (avformat_find_stream_info(s->format, nullptr) < 0) return VFW_E_INVALID_FILE_FORMAT;
    s->videoIndex = av_find_best_stream(s->format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    s->audioIndex = av_find_best_stream(s->format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (s->videoIndex >= 0) {
        s->video = OpenDecoder(s->format->streams[s->videoIndex]);
        // An index of -1 withdraws the stream: no pin is made for it, and Stream matches packets
        // by index, so its decoder gets none. The file is refused only when neither stream is
        // left. The size limit also keeps the picture size within a LONG.
        if (!s->video || s->video->width <= 0 || s->video->height <= 0 || s->video->width > 8192 ||
            s->video->height > 8192)
            s->videoIndex = -1;
    }
    if (s->audioIndex >= 0) {
        s->audio = OpenDecoder(s->format->streams[s->audioIndex]);
        if (!s->audio || s->audio->ch_layout.nb_channels < 1 || s->audio->ch_layout.nb_channels > 8 ||
            s->audio->sample_rate <= 0)
            s->audioIndex = -1;
    }
    if (s->videoIndex < 0 && s->audioIndex < 0) return VFW_E_INVALID_FILE_FORMAT;

    HRESULT hr = S_OK;
    // Retires the pins and the session of a file opened earlier, and ends its thread, before the
    // new pins are added.
    if (!m_outputs.empty()) Close();
    if (s->videoIndex >= 0) {
        s->width = s->video->width;
        s->height = s->video->height;
        // Video is added before audio, so when both are connected the video pin is the leading
        // output that carries out seeks.
        m_outputs.push_back(std::make_unique<MediaDecoderOutput>(
            this, &m_lock, &hr, u"Video", VideoType(s->width, s->height, s->format->streams[s->videoIndex])));
        s->videoPin = m_outputs.back().get();
    }
    if (s->audioIndex >= 0) {
        s->channels = s->audio->ch_layout.nb_channels;
        s->rate = s->audio->sample_rate;
        m_outputs.push_back(
            std::make_unique<MediaDecoderOutput>(this, &m_lock, &hr, u"Audio", AudioType(s->channels, s->rate)));
        s->audioPin = m_outputs.back().get();
    }
    {
        CAutoLock guard(&m_seekLock);
        REFERENCE_TIME end = VideoEndOfStream(s->format, s->videoIndex, s->size);
        // The end found by scanning packets wins over the container's figure. If neither is known,
        // m_duration is 0 and the stop is MAX_TIME, so playback runs to the end of the file.
        m_duration = end > 0 ? end : DurationOf(s->format, s->videoIndex, s->audioIndex);
        m_start = 0;
        m_stop = m_duration > 0 ? m_duration : MAX_TIME;
    }
    m_session = std::move(s);
    IncrementPinVersion();
    return S_OK;
}

LONGLONG MediaDecoder::Duration() {
    // Positions and durations have a lock of their own because the streaming thread reads them.
    // SetPositions holds m_lock while it waits for that thread to end, so if the thread needed
    // m_lock here, both would wait for ever.
    CAutoLock guard(&m_seekLock);
    return m_duration;
}

void MediaDecoder::Positions(LONGLONG* start, LONGLONG* stop) {
    CAutoLock guard(&m_seekLock);
    if (start) *start = m_start;
    if (stop) *stop = m_stop;
}

bool MediaDecoder::IsLeadingOutput(const MediaDecoderOutput* pin) {
    // The first connected output in list order leads. The graph may pass the same seek to every
    // output, and this lets one seek restart the file once rather than once for each pin.
    for (auto& out : m_outputs)
        if (out->IsConnected()) return out.get() == pin;
    return false;
}

HRESULT MediaDecoder::SetPositions(LONGLONG* pCurrent, DWORD currentFlags, LONGLONG* pStop, DWORD stopFlags) {
    const DWORD startBits = currentFlags & AM_SEEKING_PositioningBitsMask;
    const DWORD stopBits = stopFlags & AM_SEEKING_PositioningBitsMask;
    if ((startBits && !pCurrent) || (stopBits && !pStop)) return E_POINTER;
    // An incremental position is a distance from the start, so it has a meaning for the stop only.
    if (startBits == AM_SEEKING_IncrementalPositioning) return E_INVALIDARG;
    CAutoLock guard(&m_lock);
    LONGLONG start, stop;
    {
        CAutoLock positions(&m_seekLock);
        // Relative values count from the stored start and stop, not from where playback has got
        // to. An incremental stop is added to the new start: a start of 30000000 with an increment
        // of 20000000 stops at 50000000.
        start = m_start;
        stop = m_stop;
        if (startBits == AM_SEEKING_AbsolutePositioning) start = *pCurrent;
        else if (startBits == AM_SEEKING_RelativePositioning) start += *pCurrent;
        if (stopBits == AM_SEEKING_AbsolutePositioning) stop = *pStop;
        else if (stopBits == AM_SEEKING_RelativePositioning) stop += *pStop;
        else if (stopBits == AM_SEEKING_IncrementalPositioning) stop = start + *pStop;
        // Positions outside the file are held to it.
        if (start < 0) start = 0;
        if (m_duration > 0 && start > m_duration) start = m_duration;
        // Keeps the segment from running backwards. With a duration of 100000000, a start of
        // 120000000 is cut to 100000000, and a stop of 50000000 is then raised to the same value.
        if (stop < start) stop = start;
        m_start = start;
        m_stop = stop;
    }
    // The caller gets the values after limiting, which can differ from those it asked for.
    if ((currentFlags & AM_SEEKING_ReturnTime) && pCurrent) *pCurrent = start;
    if ((stopFlags & AM_SEEKING_ReturnTime) && pStop) *pStop = stop;
    // Without positioning bits the call was only a query, and running playback is not interrupted.
    if (!startBits && !stopBits) return S_OK;
    if (m_State != State_Stopped && m_session) {
        // Downstream lets go of what it holds, the thread ends, and streaming begins
        // again from the new position in a new segment.
        for (auto& out : m_outputs)
            if (out->IsConnected()) out->DeliverBeginFlush();
        // The flush must begin first: the thread may be blocked in a downstream call, and the join
        // would then not return. It ends only after the join, so that no sample from the old
        // position can arrive behind the flush.
        StopThread();
        for (auto& out : m_outputs)
            if (out->IsConnected()) out->DeliverEndFlush();
        StartThread();
    }
    return S_OK;
}

void MediaDecoder::Close() {
    StopThread();
    m_session.reset();
    // Others may still hold the old output pins: disconnect them and keep them alive
    // with the filter.
    for (auto& out : m_outputs) {
        // Both ends are disconnected, since each pin keeps its own record of the connection.
        if (IPin* peer = out->GetConnected()) {
            peer->Disconnect();
            out->Disconnect();
        }
        m_retired.push_back(std::move(out));
    }
    // The entries were moved from and are now null; they must go before GetPin or a loop over the
    // outputs meets them.
    m_outputs.clear();
    IncrementPinVersion();
}

STDMETHODIMP MediaDecoder::Pause() {
    CAutoLock guard(&m_lock);
    // Read before the base class changes the state. Only the step from stopped starts the thread;
    // going from running to paused leaves the present one at work.
    bool starting = m_State == State_Stopped;
    HRESULT hr = CBaseFilter::Pause();
    if (SUCCEEDED(hr) && starting && m_session) StartThread();
    return hr;
}

void MediaDecoder::StartThread() {
    // The flag is cleared before the thread exists, or Stream would end at once. An earlier thread
    // must have been joined by now, because assigning to a std::thread that is still joinable ends
    // the process.
    m_stopping = false;
    m_thread = std::thread([this] { Stream(); });
}

STDMETHODIMP MediaDecoder::Stop() {
    // Set before the decommit, so that a thread woken from its wait for a buffer finds the flag
    // and leaves its loops instead of decoding on.
    m_stopping = true;
    HRESULT hr = CBaseFilter::Stop();  // decommits: a delivery waiting for a buffer returns
    StopThread();
    return hr;
}

void MediaDecoder::StopThread() {
    m_stopping = true;
    // The test lets this be called again, or before any thread has started, as happens when Stop
    // is followed by the destructor.
    if (m_thread.joinable()) m_thread.join();
}

void MediaDecoder::Stream() {
    MediaSession& s = *m_session;
    REFERENCE_TIME start, stop;
    // Start and stop are read once and hold for the whole run; a seek takes effect by ending this
    // thread and starting another.
    Positions(&start, &stop);
    // Streaming begins at the key frame before the start; what lies before the start is
    // decoded but not delivered.
    const int64_t origin = s.format->start_time != AV_NOPTS_VALUE ? s.format->start_time : 0;
    // Seeking uses the file's own clock in AV_TIME_BASE units. A start of 20000000 is 2000000
    // microseconds, and with a start_time of 1400000 the target is 3400000.
    const int64_t target = origin + av_rescale(start, AV_TIME_BASE, kUnitsPerSecond);
    if (av_seek_frame(s.format, -1, target, AVSEEK_FLAG_BACKWARD) < 0 &&
        avformat_seek_file(s.format, -1, INT64_MIN, target, target, 0) < 0) {
        // No way to the position: from the start, decoding up to it.
        if (av_seek_frame(s.format, -1, origin, AVSEEK_FLAG_BACKWARD) < 0)
            av_seek_frame(s.format, -1, 0, AVSEEK_FLAG_BACKWARD);
    }
    // Drops frames left over from the old position. It also takes a decoder out of the drained
    // state in which an earlier run to the end of the file left it; without this it would accept
    // no more packets.
    if (s.video) avcodec_flush_buffers(s.video);
    if (s.audio) avcodec_flush_buffers(s.audio);
    // The segment has to reach downstream before its samples, whose times are counted from this
    // start.
    for (auto& out : m_outputs)
        if (out->IsConnected()) out->DeliverNewSegment(start, stop, 1.0);

    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    bool finished = false;  // the stop position is reached
    // Frames carry their own times when their packet had one. The others follow the
    // frame before them; until a timed frame comes after a seek they wait, so that
    // their times can be counted back from it (the times libavformat guesses for them
    // from packet times can be off by a frame or a field).
    REFERENCE_TIME lastVideo = -1;
    std::vector<AVFrame*> untimed;
    // Bounds how many decoded pictures are kept in memory while no time turns up.
    const int kMaxUntimed = 64;
    // Declared ahead of its body because deliverVideo and releaseUntimed capture it by reference;
    // it must be assigned before either is called.
    std::function<void(AVFrame*, REFERENCE_TIME)> emitVideo;
    auto deliverVideo = [&](AVFrame* f) {
        if (!s.videoPin->IsConnected()) return;
        const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(s.videoPin->CurrentMediaType().pbFormat);
        const REFERENCE_TIME frameTime = vih->AvgTimePerFrame;
        const AVStream* st = s.format->streams[s.videoIndex];
        if (f->pts != AV_NOPTS_VALUE) {
            REFERENCE_TIME t = PresentationTime(s.format, st, f->pts);
            // The waiting frames take the times just before this one. With three waiting, a frame
            // time of 400000 and t at 2000000, they get 800000, 1200000 and 1600000.
            const REFERENCE_TIME count = static_cast<REFERENCE_TIME>(untimed.size());
            for (size_t i = 0; i < untimed.size(); ++i) {
                emitVideo(untimed[i], t - (count - static_cast<REFERENCE_TIME>(i)) * frameTime);
                av_frame_free(&untimed[i]);
            }
            untimed.clear();
            lastVideo = t;
            emitVideo(f, t);
        } else if (lastVideo >= 0) {
            lastVideo += frameTime;
            emitVideo(f, lastVideo);
        } else if (static_cast<int>(untimed.size()) < kMaxUntimed) {
            // The clone holds its own reference to the picture, which is needed because drain
            // unreferences the shared frame as soon as this returns.
            if (AVFrame* held = av_frame_clone(f)) untimed.push_back(held);
        } else {
            lastVideo = PresentationTime(s.format, st, f->best_effort_timestamp);
            emitVideo(f, lastVideo);
        }
    };
    // Frames still waiting for a time at the end of the file end with it: their times
    // count back from the file's end (or, when that is not known, are the decoder's guess).
    auto releaseUntimed = [&]() {
        if (untimed.empty()) return;
        const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(s.videoPin->CurrentMediaType().pbFormat);
        // With an end of 10000000 and two waiting frames of 400000, the times are 9200000 and
        // 9600000.
        const REFERENCE_TIME end = Duration();
        const REFERENCE_TIME count = static_cast<REFERENCE_TIME>(untimed.size());
        for (size_t i = 0; i < untimed.size(); ++i) {
            REFERENCE_TIME t = end > 0 ? end - (count - static_cast<REFERENCE_TIME>(i)) * vih->AvgTimePerFrame
                                       : PresentationTime(s.format, s.format->streams[s.videoIndex],
                                                          untimed[i]->best_effort_timestamp);
            emitVideo(untimed[i], t);
            av_frame_free(&untimed[i]);
        }
        untimed.clear();
    };
    emitVideo = [&](AVFrame* f, REFERENCE_TIME t) {
        if (m_stopping || finished) return;
        const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(s.videoPin->CurrentMediaType().pbFormat);
        // A negative time means none is known: the frame skips the start and stop tests and goes
        // out without a time stamp. Otherwise the millisecond absorbs rounding. With a start of
        // 20000000 and frames of 400000, a frame at 19600000 is dropped and one at 19620000 is
        // shown.
        if (t >= 0) {
            // A frame is shown when its time span reaches past the start.
            if (t + vih->AvgTimePerFrame - kMillisecond <= start) return;
            if (t >= stop) {
                finished = true;
                return;
            }
        }
        if (f->width != s.width || f->height != s.height) return;  // the size is fixed at connection
        IMediaSample* out = nullptr;
        if (FAILED(s.videoPin->GetDeliveryBuffer(&out, nullptr, nullptr, 0))) return;
        BYTE* data = nullptr;
        out->GetPointer(&data);
        int stride = s.width * 4;
        // The buffer's size is tested first, so that the picture is not converted into a buffer
        // too short for it.
        if (out->GetSize() < stride * s.height || !ScaleToDib(&s.scale, f, data, s.width, s.height, s.scratch)) {
            out->Release();
            return;
        }
        out->SetActualDataLength(stride * s.height);
        if (t >= 0) {
            // Sample times are relative to the segment. A frame already showing at the start gets
            // a negative begin: t at 19800000 with a start of 20000000 runs from -200000 to
            // 200000.
            REFERENCE_TIME from = t - start, to = from + vih->AvgTimePerFrame;
            out->SetTime(&from, &to);
        }
        out->SetSyncPoint(TRUE);
        s.videoPin->Deliver(out);
        out->Release();
    };
    auto deliverAudio = [&](AVFrame* f) {
        if (!s.audioPin->IsConnected()) return;
        REFERENCE_TIME t = PresentationTime(s.format, s.format->streams[s.audioIndex], f->best_effort_timestamp);
        if (t >= 0 && f->sample_rate > 0) {
            // A block is dropped only if it ends at or before the start; one that overlaps the
            // start is delivered whole. At 48000 Hz, 1024 samples last 213333 units.
            if (t + static_cast<REFERENCE_TIME>(f->nb_samples) * kUnitsPerSecond / f->sample_rate <= start) return;
            if (t >= stop) {
                // Audio reaching the stop ends the run only when no video is connected. Otherwise
                // reading goes on, since video frames before the stop may still be to come.
                if (!s.videoPin || !s.videoPin->IsConnected()) finished = true;
                return;
            }
        }
        // The input side is set up from the frame itself, the output side from the rate and
        // channel count promised by the pin's type.
        if (!s.resample) {
            AVChannelLayout outLayout;
            av_channel_layout_default(&outLayout, s.channels);
            swr_alloc_set_opts2(&s.resample, &outLayout, AV_SAMPLE_FMT_S16, s.rate, &f->ch_layout,
                                static_cast<AVSampleFormat>(f->format), f->sample_rate, 0, nullptr);
            av_channel_layout_uninit(&outLayout);
            if (!s.resample || swr_init(s.resample) < 0) {
                // swr_free also clears the pointer, so the next frame tries the setup again
                // instead of using a half-made context.
                if (s.resample) swr_free(&s.resample);
                return;
            }
        }
        IMediaSample* out = nullptr;
        if (FAILED(s.audioPin->GetDeliveryBuffer(&out, nullptr, nullptr, 0))) return;
        BYTE* data = nullptr;
        out->GetPointer(&data);
        // Counted in samples per channel, as swr_convert expects: 192000 bytes of 16-bit stereo
        // hold 48000.
        int capacity = out->GetSize() / (s.channels * 2);
        uint8_t* dst[1] = {data};
        int got = swr_convert(s.resample, dst, capacity, const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
        if (got > 0) {
            out->SetActualDataLength(got * s.channels * 2);
            if (t >= 0) {
                // The end time comes from the number of samples written, at the output rate,
                // rather than from the input frame's length.
                REFERENCE_TIME from = t - start,
                               to = from + static_cast<REFERENCE_TIME>(got) * kUnitsPerSecond / s.rate;
                out->SetTime(&from, &to);
            }
            out->SetSyncPoint(TRUE);
            s.audioPin->Deliver(out);
        }
        out->Release();
    };
    auto drain = [&](AVCodecContext* ctx, bool video) {
        // One packet may yield several frames or none, so frames are taken until the decoder has
        // no more to give. Both kinds share the one frame object, which is emptied after each
        // delivery.
        while (!m_stopping && avcodec_receive_frame(ctx, frame) == 0) {
            if (video) deliverVideo(frame);
            else deliverAudio(frame);
            av_frame_unref(frame);
        }
    };
    while (!m_stopping && !finished && av_read_frame(s.format, packet) >= 0) {
        // Packets of streams that are not offered get no decoder and are simply dropped.
        AVCodecContext* ctx = packet->stream_index == s.videoIndex   ? s.video
                              : packet->stream_index == s.audioIndex ? s.audio
                                                                     : nullptr;
        if (ctx && avcodec_send_packet(ctx, packet) >= 0) drain(ctx, ctx == s.video);
        av_packet_unref(packet);
    }
    // A thread told to stop sends no end of stream: after a seek, another run follows and
    // downstream must not take this one for the end.
    if (!m_stopping) {
        for (AVCodecContext* ctx : {s.video, s.audio}) {
            if (finished) break;
            if (!ctx) continue;
            // A null packet tells the decoder that no more input comes, so that it hands out the
            // frames it still holds for reordering.
            avcodec_send_packet(ctx, nullptr);
            drain(ctx, ctx == s.video);
        }
        // Runs after the decoders are drained, because a frame coming out there may still carry a
        // time and settle the waiting ones more exactly.
        if (!m_stopping && !finished) releaseUntimed();
        for (auto& out : m_outputs)
            if (out->IsConnected()) out->DeliverEndOfStream();
    }
    // Frames are still held here when the run was stopped or reached its stop position first; the
    // list owns them, so they are freed without being shown.
    for (AVFrame*& held : untimed) av_frame_free(&held);
    av_frame_free(&frame);
    av_packet_free(&packet);
}

}  // namespace dshow::filters
