// The encoding side of the WM ASF Writer.
#include "asf_encoder.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include "media_types.h"
#include "pcm_converter.h"
#include "video_layouts.h"
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace dshow::filters {

namespace {

// Samples waiting for the encoder; beyond either limit the streaming threads wait. The
// count bounds how long completing the file at a stop can take.
const size_t kQueueLimit = 64u << 20;
const size_t kQueueItems = 256;
// Room after each copied sample: the scaler may read a little past a row's end.
const size_t kPadding = 64;
// Applied to the width and to both signs of the height, so 8192 and -8192 pass and 8193 does not.
const LONG kMaxInputSize = 8192;

// The uncompressed layouts the writer encodes.
const GUID* const kInputSubtypes[] = {&MEDIASUBTYPE_RGB24, &MEDIASUBTYPE_RGB32, &MEDIASUBTYPE_YUY2, &MEDIASUBTYPE_UYVY,
                                      &MEDIASUBTYPE_I420,  &MEDIASUBTYPE_IYUV,  &MEDIASUBTYPE_YV12};

// The list decides, not FindVideoLayout: a layout that function may know but kInputSubtypes lacks
// still gives null. IsAcceptedInput refuses null, which is why Open can use the layout unchecked.
const VideoLayout* LayoutOf(const CMediaType& mt) {
    for (const GUID* subtype : kInputSubtypes)
        if (IsEqualGUID(mt.subtype, *subtype)) return FindVideoLayout(*subtype);
    return nullptr;
}

// libav reports errors as negative values; zero and positive results count as success, and the
// particular error code is dropped.
HRESULT FromAv(int err) { return err >= 0 ? S_OK : E_FAIL; }

}  // namespace

// One per profile stream, at the same index, even when nothing is connected, so Item::stream
// indexes m_streams directly. Once the worker runs, the codec, converter and timing fields belong
// to it; streaming threads read only connected.
struct AsfStreamState {
    WmStreamInfo info;
    bool connected = false;
    AVStream* stream = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    // Video
    const VideoLayout* layout = nullptr;
    int inWidth = 0, inHeight = 0;
    LONG inBiHeight = 0;  // as the format has it: positive for a bottom-up DIB
    SwsContext* scale = nullptr;
    // In codec time-base ticks, that is frame numbers. Starting at -1 lets a first picture with
    // pts 0 through.
    int64_t lastPts = -1;
    // In 100 ns units: the time given to the next sample if it comes without a timestamp.
    REFERENCE_TIME nextTime = 0;
    // Audio
    PcmConverter converter;
    WAVEFORMATEX pcm{};  // what the converter gives: 16-bit at the profile's rate
    std::vector<BYTE> converted;
    // All channels hold the same number of samples, so EncodeFrames tests only channel 0.
    std::vector<std::vector<float>> pending;  // per channel, not yet a whole frame
    // The pts of the next audio frame, counted in samples per channel.
    int64_t samplesOut = 0;
    bool audioStarted = false;

    // The stream pointer is not freed here because it belongs to the format context.
    ~AsfStreamState() {
        if (scale) sws_freeContext(scale);
        if (packet) av_packet_free(&packet);
        if (codec) avcodec_free_context(&codec);
    }
};

// Used twice: when a pin is offered a type, and again in Open, which then reads the format block
// without further checks.
bool IsAcceptedInput(const WmStreamInfo& stream, const CMediaType& mt) {
    if (stream.video) {
        const VIDEOINFOHEADER* vih = VideoInfoOf(mt);
        const VideoLayout* layout = LayoutOf(mt);
        if (!vih || !layout) return false;
        LONG w = vih->bmiHeader.biWidth, h = vih->bmiHeader.biHeight;
        if (w < 2 || w > kMaxInputSize || h == 0 || h < -kMaxInputSize || h > kMaxInputSize) return false;
        // These layouts store one chroma sample for each 2x2 block, so both sides must be even. A
        // top-down height such as -241 is caught too, as its remainder is -1, not 0.
        if (IsYuv420(*layout) && (w % 2 || h % 2)) return false;
        return true;
    }
    const WAVEFORMATEX* wfx = WaveFormatOf(mt, sizeof(WAVEFORMATEX));
    return wfx && mt.subtype == MEDIASUBTYPE_PCM && IsConvertiblePcm(*wfx);
}

AsfEncoder::AsfEncoder() = default;

// Close joins the worker first; Teardown then frees the stream states that the worker was using.
AsfEncoder::~AsfEncoder() {
    Close();
    Teardown();
}

// Builds an encoder per connected stream, then creates the file, writes the header and starts the
// worker, in that order. Any failure before the worker starts goes through Teardown, which leaves
// the object ready for another Open.
HRESULT AsfEncoder::Open(const std::string& path, const WmProfileData& profile,
                         const std::vector<const CMediaType*>& inputs,
                         const std::vector<std::pair<std::string, std::string>>& tags, Finished finished) {
    // The stream states outlive Close, so an encoder that has written a file is refused here; each
    // file needs a new AsfEncoder.
    if (m_format || m_worker.joinable() || !m_streams.empty()) return E_UNEXPECTED;
    if (inputs.size() != profile.streams.size()) return E_INVALIDARG;
    m_finished = std::move(finished);
    m_result = S_OK;
    m_finishing = false;
    if (avformat_alloc_output_context2(&m_format, nullptr, "asf", path.c_str()) < 0 || !m_format) return E_FAIL;
    for (const auto& [key, value] : tags) av_dict_set(&m_format->metadata, key.c_str(), value.c_str(), 0);

    HRESULT hr = S_OK;
    for (size_t i = 0; i < profile.streams.size() && SUCCEEDED(hr); ++i) {
        auto state = std::make_unique<AsfStreamState>();
        AsfStreamState& s = *state;
        s.info = profile.streams[i];
        m_streams.push_back(std::move(state));
        // The empty state stays in m_streams to keep the indexes equal to the profile's, but it
        // gets no codec and no stream in the file.
        if (!inputs[i]) continue;
        if (!IsWritableStream(s.info) || !IsAcceptedInput(s.info, *inputs[i])) {
            hr = VFW_E_TYPE_NOT_ACCEPTED;
            break;
        }
        s.connected = true;
        const AVCodec* codec = avcodec_find_encoder(s.info.video ? AV_CODEC_ID_WMV2 : AV_CODEC_ID_WMAV2);
        s.codec = codec ? avcodec_alloc_context3(codec) : nullptr;
        s.packet = av_packet_alloc();
        if (!s.codec || !s.packet) {
            hr = E_OUTOFMEMORY;
            break;
        }
        s.codec->bit_rate = s.info.bitrate;
        // Must be set before avcodec_open2, because the encoder decides there whether its setup
        // data goes into extradata, from where it is copied to the stream.
        if (m_format->oformat->flags & AVFMT_GLOBALHEADER) s.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (s.info.video) {
            const VIDEOINFOHEADER* vih = VideoInfoOf(*inputs[i]);
            s.layout = LayoutOf(*inputs[i]);
            s.inWidth = vih->bmiHeader.biWidth;
            s.inHeight = std::abs(vih->bmiHeader.biHeight);
            s.inBiHeight = vih->bmiHeader.biHeight;
            // Frame time is in 100 ns units: 400000 gives 10000000 / 400000 = 25, so the rate is
            // 25/1 and the time base below is 1/25. One tick is therefore one frame, which
            // EncodeVideo relies on to limit the rate.
            AVRational rate = av_d2q(10000000.0 / static_cast<double>(s.info.frameTime), 65535);
            s.codec->width = s.info.width;
            s.codec->height = s.info.height;
            s.codec->pix_fmt = AV_PIX_FMT_YUV420P;
            s.codec->framerate = rate;
            s.codec->time_base = av_inv_q(rate);
            // Zero means no spacing was given; 80000000 units are 8 seconds.
            REFERENCE_TIME spacing = s.info.keyFrameSpacing ? s.info.keyFrameSpacing : 80000000;
            // Turns the spacing into frames: 80000000 / 400000 = 200. With a frame time of 100000
            // the result would be 800 and is cut to 600.
            s.codec->gop_size = static_cast<int>(std::clamp<REFERENCE_TIME>(spacing / s.info.frameTime, 1, 600));
            // Without B-frames the packets leave the encoder in display order.
            s.codec->max_b_frames = 0;
            // One context does both the resize and the change to YUV420P. It takes the height
            // without its sign; the signed one goes to PicturePlanes with each sample.
            s.scale = sws_getContext(s.inWidth, s.inHeight, s.layout->format, s.info.width, s.info.height,
                                     AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
            if (!s.scale) {
                hr = E_FAIL;
                break;
            }
        } else {
            const WAVEFORMATEX* in = WaveFormatOf(*inputs[i], sizeof(WAVEFORMATEX));
            WORD channels = s.info.wave.nChannels;
            s.pcm = PcmWaveFormat(s.info.wave.nSamplesPerSec, channels, 16);
            if (!s.converter.Open(*in, s.pcm)) {
                hr = VFW_E_TYPE_NOT_ACCEPTED;
                break;
            }
            s.pending.resize(channels);
            s.codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
            s.codec->sample_rate = static_cast<int>(s.info.wave.nSamplesPerSec);
            av_channel_layout_default(&s.codec->ch_layout, channels);
            // Replaces the rate set above for both kinds of stream: 16000 bytes per second become
            // 128000 bits per second.
            s.codec->bit_rate = static_cast<int64_t>(s.info.wave.nAvgBytesPerSec) * 8;
            // One tick per sample, so samplesOut can be used directly as the pts.
            s.codec->time_base = {1, s.codec->sample_rate};
        }
        if (avcodec_open2(s.codec, codec, nullptr) < 0) {
            hr = VFW_E_TYPE_NOT_ACCEPTED;
            break;
        }
        // The stream is made only after the encoder has opened, since avcodec_open2 fills in
        // values that the codec parameters must carry, such as extradata.
        s.stream = avformat_new_stream(m_format, nullptr);
        if (!s.stream || avcodec_parameters_from_context(s.stream->codecpar, s.codec) < 0) {
            hr = E_OUTOFMEMORY;
            break;
        }
        // Only a request: the muxer may choose another time base when the header is written, so
        // Send rescales every packet.
        s.stream->time_base = s.codec->time_base;
    }
    // Tested before avio_open, as are all encoder settings, so a refused setup does not create or
    // truncate the target file.
    if (SUCCEEDED(hr) && m_format->nb_streams == 0) hr = VFW_E_NOT_CONNECTED;
    if (SUCCEEDED(hr) && avio_open(&m_format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) hr = E_ACCESSDENIED;
    if (SUCCEEDED(hr)) {
        if (avformat_write_header(m_format, nullptr) < 0) hr = E_FAIL;
        else m_headerWritten = true;
    }
    if (FAILED(hr)) {
        Teardown();
        return hr;
    }
    // Set without m_lock because no other thread has the encoder yet; the worker starts after
    // these writes and sees them.
    m_ended.assign(m_streams.size(), false);
    m_running = true;
    m_worker = std::thread([this] { Run(); });
    return S_OK;
}

// Callable from several streaming threads at once. The vector m_streams is read without the lock,
// which works because it does not change between a successful Open and destruction.
HRESULT AsfEncoder::Push(size_t stream, const BYTE* data, size_t size, REFERENCE_TIME start, bool timed) {
    if (stream >= m_streams.size() || !m_streams[stream]->connected) return E_UNEXPECTED;
    if (!data && size) return E_POINTER;
    Item item;
    item.stream = stream;
    // The copy is made before taking m_lock, so a large sample does not hold up the worker. The
    // padding is zero-filled and is left out of item.size and of the byte count.
    item.data.resize(size + kPadding);
    if (size) std::memcpy(item.data.data(), data, size);
    item.size = size;
    item.start = start;
    item.timed = timed;
    std::unique_lock<std::mutex> guard(m_lock);
    // The limit is tested before the sample is added, so it can be passed: with 63 MiB queued, a 6
    // MiB sample still goes in and makes 69. Finishing and failure also end the wait, otherwise a
    // stop could leave this thread blocked.
    m_changed.wait(guard, [this] {
        return (m_queuedBytes < kQueueLimit && m_queue.size() < kQueueItems) || m_finishing || FAILED(m_result);
    });
    if (FAILED(m_result)) return m_result;
    if (m_finishing || m_ended[stream] || !m_running) return S_FALSE;
    m_queuedBytes += size;
    m_queue.push_back(std::move(item));
    // Producers and the worker wait on the same condition variable, so waking just one thread
    // could pick one that cannot proceed.
    m_changed.notify_all();
    return S_OK;
}

// Unconnected streams never end and are skipped in the test. The finish item goes behind the
// samples already queued, so these are still encoded.
void AsfEncoder::EndOfStream(size_t stream) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (stream >= m_streams.size() || m_finishing || !m_running) return;
    m_ended[stream] = true;
    for (size_t i = 0; i < m_streams.size(); ++i)
        if (m_streams[i]->connected && !m_ended[i]) return;
    QueueFinish(true);
}

// Ignores the queue limits, so it cannot block. Both callers test m_finishing first, so there is
// one finish item at most, and with the flag set Push adds nothing behind it.
void AsfEncoder::QueueFinish(bool notify) {
    Item finish;
    finish.finish = true;
    finish.notify = notify;
    m_finishing = true;
    m_queue.push_back(std::move(finish));
    m_changed.notify_all();
}

// A second call finds nothing to queue or join and returns the same result. The finish item
// carries notify = false: a success is told by the return value, not through Finished.
HRESULT AsfEncoder::Close() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_finishing && m_running) QueueFinish(false);
        m_running = false;
    }
    // Joined without m_lock, which the worker needs to take the remaining items.
    if (m_worker.joinable()) m_worker.join();
    // The stream states stay until the encoder goes: a streaming thread may still be
    // looking at them on its way out of Push.
    if (m_format) {
        if (m_format->pb) avio_closep(&m_format->pb);
        avformat_free_context(m_format);
        m_format = nullptr;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    return m_result;
}

// Runs until it meets the finish item. After an error it goes on taking items without encoding
// them, so that blocked producers are released and the finish item is reached.
void AsfEncoder::Run() {
    for (;;) {
        Item item;
        HRESULT before;
        {
            std::unique_lock<std::mutex> guard(m_lock);
            m_changed.wait(guard, [this] { return !m_queue.empty(); });
            item = std::move(m_queue.front());
            m_queue.pop_front();
            // Must match what Push added. The bytes are given back when the item is taken, not
            // when it is encoded, so a producer can refill the queue meanwhile.
            m_queuedBytes -= item.size;
            before = m_result;
            m_changed.notify_all();
        }
        if (item.finish) {
            HRESULT hr = FinishFile();
            {
                std::lock_guard<std::mutex> guard(m_lock);
                // The first error wins; the result of completing the file counts only if nothing
                // failed before.
                if (SUCCEEDED(m_result)) m_result = hr;
                hr = m_result;
            }
            // An error met before was reported when it happened.
            if (m_finished && FAILED(hr) && !m_reported) m_finished(hr);
            else if (m_finished && SUCCEEDED(hr) && item.notify) m_finished(S_OK);
            return;
        }
        if (FAILED(before)) continue;
        // Encoding runs without the lock, so samples can be queued during it.
        HRESULT hr = Process(item);
        if (FAILED(hr)) {
            {
                std::lock_guard<std::mutex> guard(m_lock);
                m_result = hr;
                m_changed.notify_all();
            }
            // Called outside m_lock, so the callback does not hold up producers. Later items are
            // skipped by the test above, so this happens once.
            if (m_finished) m_finished(hr);
            m_reported = true;
        }
    }
}

HRESULT AsfEncoder::Process(Item& item) {
    AsfStreamState& s = *m_streams[item.stream];
    if (s.info.video) return EncodeVideo(s, item);
    return EncodeAudio(s, item.data.data(), item.size, item.start, item.timed);
}

// Gives the sample a frame number, converts it to the encoder's size and layout, and writes
// whatever packets come out.
HRESULT AsfEncoder::EncodeVideo(AsfStreamState& s, const Item& item) {
    REFERENCE_TIME t = item.timed ? item.start : s.nextTime;
    s.nextTime = t + s.info.frameTime;
    // With a time base of 1/25, a start of 400000 gives pts 1. A sample at 500000 gives 1.25,
    // rounded to 1 again, and is dropped below.
    int64_t pts = av_rescale_q(t, {1, 10000000}, s.codec->time_base);
    // Frames faster than the profile's rate are dropped, as a frame-rate limit.
    if (pts < 0 || pts <= s.lastPts) return S_OK;

    const uint8_t* planes[4];
    int strides[4];
    // A short sample is not a picture.
    if (!PicturePlanes(*s.layout, s.inWidth, s.inBiHeight, item.data.data(), item.size, planes, strides)) return S_OK;

    AVFrame* frame = av_frame_alloc();
    if (!frame) return E_OUTOFMEMORY;
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = s.info.width;
    frame->height = s.info.height;
    HRESULT hr = FromAv(av_frame_get_buffer(frame, 0));
    if (SUCCEEDED(hr)) {
        sws_scale(s.scale, planes, strides, 0, s.inHeight, frame->data, frame->linesize);
        frame->pts = pts;
        // Set only for a picture that was converted, so a short sample does not use up its frame
        // number.
        s.lastPts = pts;
        hr = FromAv(avcodec_send_frame(s.codec, frame));
    }
    // The encoder holds its own reference to the picture data, so the frame is released here
    // whether sending worked or not.
    av_frame_free(&frame);
    return SUCCEEDED(hr) ? Send(s, false) : hr;
}

HRESULT AsfEncoder::EncodeAudio(AsfStreamState& s, const BYTE* data, size_t size, REFERENCE_TIME start, bool timed) {
    if (!s.audioStarted) {
        s.audioStarted = true;
        // Only the first sample's time is used; from then on the position is counted in samples. A
        // start of 5000000 (half a second) at 44100 Hz gives 22050.
        if (timed && start > 0) s.samplesOut = av_rescale(start, s.codec->sample_rate, 10000000);
    }
    long bound = s.converter.OutputBound(static_cast<long>(size));
    s.converted.resize(static_cast<size_t>(std::max<long>(bound, 0)) + s.pcm.nBlockAlign);
    long got =
        s.converter.Convert(data, static_cast<long>(size), s.converted.data(), static_cast<long>(s.converted.size()));
    if (got < 0) return E_FAIL;
    AppendPcm(s, static_cast<size_t>(got));
    return EncodeFrames(s, false);
}

// Splits interleaved 16-bit samples into the per-channel float lists. In stereo, pcm[5] is frame 2
// of channel 1; 16384 becomes 0.5 and -32768 becomes -1.0. Bytes short of a whole block are left
// out.
void AsfEncoder::AppendPcm(AsfStreamState& s, size_t bytes) {
    const size_t channels = s.pending.size();
    const size_t frames = bytes / s.pcm.nBlockAlign;
    const auto* pcm = reinterpret_cast<const int16_t*>(s.converted.data());
    for (size_t c = 0; c < channels; ++c)
        for (size_t i = 0; i < frames; ++i)
            s.pending[c].push_back(static_cast<float>(pcm[i * channels + c]) / 32768.0f);
}

HRESULT AsfEncoder::EncodeFrames(AsfStreamState& s, bool last) {
    const size_t channels = s.pending.size();
    // An encoder may report a frame size of 0; at least 1 keeps the loop below moving forward.
    const size_t frameSize = static_cast<size_t>(std::max(s.codec->frame_size, 1));
    // At the end, what is left is padded with silence to a whole frame.
    if (last && !s.pending[0].empty())
        for (auto& channel : s.pending) channel.resize(frameSize, 0.0f);
    while (s.pending[0].size() >= frameSize) {
        AVFrame* frame = av_frame_alloc();
        if (!frame) return E_OUTOFMEMORY;
        frame->format = AV_SAMPLE_FMT_FLTP;
        frame->nb_samples = static_cast<int>(frameSize);
        frame->sample_rate = s.codec->sample_rate;
        // Format, sample count and channel layout must all be set before av_frame_get_buffer,
        // which works out the buffer sizes from them.
        HRESULT hr = FromAv(av_channel_layout_copy(&frame->ch_layout, &s.codec->ch_layout));
        if (SUCCEEDED(hr)) hr = FromAv(av_frame_get_buffer(frame, 0));
        if (SUCCEEDED(hr)) {
            for (size_t c = 0; c < channels; ++c) {
                std::memcpy(frame->data[c], s.pending[c].data(), frameSize * sizeof(float));
                s.pending[c].erase(s.pending[c].begin(), s.pending[c].begin() + static_cast<ptrdiff_t>(frameSize));
            }
            frame->pts = s.samplesOut;
            s.samplesOut += static_cast<int64_t>(frameSize);
            hr = FromAv(avcodec_send_frame(s.codec, frame));
        }
        av_frame_free(&frame);
        if (SUCCEEDED(hr)) hr = Send(s, false);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

// Empties the encoder after each frame, so that it can accept the next one. EAGAIN means it wants
// more input, EOF that a flush is complete; both are normal ends.
HRESULT AsfEncoder::Send(AsfStreamState& s, bool flush) {
    // A null frame starts the flush, after which this encoder takes no more frames.
    if (flush) avcodec_send_frame(s.codec, nullptr);
    for (;;) {
        int err = avcodec_receive_packet(s.codec, s.packet);
        if (err == AVERROR(EAGAIN) || err == AVERROR_EOF) return S_OK;
        if (err < 0) return E_FAIL;
        s.packet->stream_index = s.stream->index;
        // With an encoder tick of 1/25 and a stream tick of 1/1000, pts 3 becomes 120.
        av_packet_rescale_ts(s.packet, s.codec->time_base, s.stream->time_base);
        // Takes over the packet's data and leaves the packet blank, so the same one serves the
        // next round. Every write failure is reported as a full medium, whatever its cause.
        if (av_interleaved_write_frame(m_format, s.packet) < 0) return STG_E_MEDIUMFULL;
    }
}

// Runs on the worker, at the finish item. After an earlier error the encoders are not flushed, but
// the trailer is still attempted and the file closed.
HRESULT AsfEncoder::FinishFile() {
    if (!m_format || !m_headerWritten) return S_OK;
    HRESULT hr;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        hr = m_result;
    }
    if (SUCCEEDED(hr)) {
        for (auto& s : m_streams) {
            if (!s->codec || !s->stream) continue;
            if (!s->info.video) {
                // What the resampler holds, then the last partial frame.
                long bound = s->converter.OutputBound(0) + 4096;
                s->converted.resize(static_cast<size_t>(bound));
                long got = s->converter.Drain(s->converted.data(), bound);
                if (got > 0) AppendPcm(*s, static_cast<size_t>(got));
                if (SUCCEEDED(hr)) hr = EncodeFrames(*s, true);
            }
            // Comes after the remaining audio has been encoded, because the flush closes the
            // encoder to new frames.
            if (SUCCEEDED(hr)) hr = Send(*s, true);
        }
    }
    // The trailer completes the header (duration, packet count) and the index.
    if (av_write_trailer(m_format) < 0 && SUCCEEDED(hr)) hr = STG_E_MEDIUMFULL;
    // Closed here rather than in Close, so that the file is complete when Finished is called and
    // an error in the last buffered write is still counted. It also sets pb to null, which Close
    // tests.
    if (avio_closep(&m_format->pb) < 0 && SUCCEEDED(hr)) hr = STG_E_MEDIUMFULL;
    m_headerWritten = false;
    return hr;
}

// Needs the worker joined or never started, since it frees what the worker uses without waiting
// for it.
void AsfEncoder::Teardown() {
    m_streams.clear();
    if (m_format) {
        // avformat_free_context does not close the file, so an open pb has to be closed first.
        if (m_format->pb) avio_closep(&m_format->pb);
        avformat_free_context(m_format);
        m_format = nullptr;
    }
    m_headerWritten = false;
    std::lock_guard<std::mutex> guard(m_lock);
    m_queue.clear();
    m_queuedBytes = 0;
}

}  // namespace dshow::filters
