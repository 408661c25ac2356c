// The DV camcorder's frames: real DV25 that libavcodec decodes to the test pattern,
// and on the interleaved pin DV frames that demux with the test tone as audio.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>
#include "dshow/devices.h"
#include "dshow/streams.h"
#include "dv_frames.h"
#include "dshow_test/test_filters.h"
#include "test_devices.h"
#include "test_pattern.h"
#include "testing/temp_dir.h"
#include "win32/windows.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

using dshow::devices::kDvFrameBytesNtsc;
using dshow::devices::kDvFrameBytesPal;

// Checks the DV camcorder's output with libavcodec and libavformat, both for frames taken straight
// from the encoder and for frames captured from the pins through a filter graph. DecodeDv turns a
// frame into luma, which LumaError compares with the drawn pattern, and DemuxDv reads a run of
// frames back as video and audio. Capture runs a pin and returns its frames with the number of the
// first, which tells the comparison which picture to draw. Ptr releases the COM references the
// tests own.
template <typename T>
struct Ptr {
    T* p = nullptr;
    ~Ptr() {
        if (p) p->Release();
    }
    T* operator->() const { return p; }
    void** out() { return reinterpret_cast<void**>(&p); }
};

struct Decoded {
    int width = 0, height = 0;
    std::vector<BYTE> luma;  // width * height
};

// Decodes one DV frame with libavcodec's own decoder.
bool DecodeDv(const std::vector<BYTE>& frame, Decoded* out) {
    // Without a DV decoder in libavcodec this is null, and the function returns false by the same
    // path as a failed open; freeing a null context does nothing.
    const AVCodec* codec = avcodec_find_decoder_by_name("dvvideo");
    AVCodecContext* ctx = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!ctx || avcodec_open2(ctx, codec, nullptr) < 0) {
        avcodec_free_context(&ctx);
        return false;
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* picture = av_frame_alloc();
    // The frame is copied into a packet of libavcodec's own because decoders may read a little
    // past the data, and av_new_packet allocates that padding.
    av_new_packet(packet, static_cast<int>(frame.size()));
    std::copy(frame.begin(), frame.end(), packet->data);
    // DV codes each frame by itself, so one packet is enough to get a picture back.
    bool ok = avcodec_send_packet(ctx, packet) >= 0 && avcodec_receive_frame(ctx, picture) >= 0;
    if (ok) {
        out->width = picture->width;
        out->height = picture->height;
        out->luma.resize(static_cast<size_t>(out->width) * out->height);
        // Copied row by row because linesize may be larger than the width; one block copy would
        // take the padding along.
        for (int y = 0; y < out->height; ++y)
            std::copy(picture->data[0] + y * picture->linesize[0],
                      picture->data[0] + y * picture->linesize[0] + out->width,
                      out->luma.begin() + static_cast<ptrdiff_t>(y) * out->width);
    }
    av_frame_free(&picture);
    av_packet_free(&packet);
    avcodec_free_context(&ctx);
    return ok;
}

// Mean difference of the decoded luma from the pattern's frame `number`.
double LumaError(const Decoded& d, LONG number, LONG fps) {
    std::vector<BYTE> yuy2(static_cast<size_t>(d.width) * d.height * 2);
    dshow::devices::DrawTestFrame(yuy2.data(), d.width, d.height, dshow::devices::PixelFormat::YUY2, number, fps, true);
    double sum = 0;
    // YUY2 stores a luma byte at each even position, so pixel 3 of the decoded plane is compared
    // with byte 6.
    for (size_t i = 0; i < d.luma.size(); ++i) sum += std::abs(int(d.luma[i]) - int(yuy2[i * 2]));
    return sum / static_cast<double>(d.luma.size());
}

// What the demuxer found. The samples are interleaved, so stereo has two values for each moment.
struct Demuxed {
    bool video = false, audio = false;
    int sampleRate = 0, channels = 0;
    std::vector<int16_t> samples;
};

// Writes the frames to a file and reads it back with libavformat's DV demuxer.
bool DemuxDv(const std::vector<std::vector<BYTE>>& frames, const std::string& path, Demuxed* out) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    // Raw DV has no file header, so frames written back to back already make a readable file.
    for (const auto& frame : frames) std::fwrite(frame.data(), 1, frame.size(), f);
    std::fclose(f);
    AVFormatContext* ctx = nullptr;
    // The format is named instead of probed. On failure avformat_open_input frees the context
    // itself, so there is nothing to close here.
    if (avformat_open_input(&ctx, path.c_str(), av_find_input_format("dv"), nullptr) < 0) return false;
    bool ok = avformat_find_stream_info(ctx, nullptr) >= 0;
    // No packet has stream index -1, so without an audio stream the samples stay empty.
    int audioIndex = -1;
    for (unsigned i = 0; ok && i < ctx->nb_streams; ++i) {
        const AVCodecParameters* par = ctx->streams[i]->codecpar;
        if (par->codec_type == AVMEDIA_TYPE_VIDEO && par->codec_id == AV_CODEC_ID_DVVIDEO) out->video = true;
        if (par->codec_type == AVMEDIA_TYPE_AUDIO && par->codec_id == AV_CODEC_ID_PCM_S16LE) {
            out->audio = true;
            out->sampleRate = par->sample_rate;
            out->channels = par->ch_layout.nb_channels;
            audioIndex = static_cast<int>(i);
        }
    }
    AVPacket* packet = av_packet_alloc();
    while (ok && av_read_frame(ctx, packet) >= 0) {
        if (packet->stream_index == audioIndex) {
            const auto* s = reinterpret_cast<const int16_t*>(packet->data);
            // The packet size is in bytes and a sample has 2, hence the half. Packets are appended
            // in file order, which keeps the tone continuous.
            out->samples.insert(out->samples.end(), s, s + packet->size / 2);
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&ctx);
    return ok;
}

TEST(DvFrameEncoderTest, InterleavedFramesCarryTheContinuousTone) {
    for (bool pal : {false, true}) {
        dshow::devices::DvFrameEncoder encoder(pal, true);
        ASSERT_TRUE(encoder.Ok());
        const LONG bytes = pal ? kDvFrameBytesPal : kDvFrameBytesNtsc;
        ASSERT_EQ(bytes, encoder.FrameBytes());
        std::vector<std::vector<BYTE>> frames;
        for (int n = 0; n < 10; ++n) {
            frames.emplace_back(bytes);
            ASSERT_EQ(S_OK, encoder.Encode(n, frames.back().data(), bytes)) << n;
        }
        // A buffer one byte short must be refused.
        std::vector<BYTE> tooSmall(bytes - 1);
        EXPECT_EQ(E_INVALIDARG, encoder.Encode(10, tooSmall.data(), bytes - 1));

        testing_support::TempDir dir;
        Demuxed d;
        ASSERT_TRUE(DemuxDv(frames, dir.path() + "/tone.dv", &d));
        EXPECT_TRUE(d.video);
        ASSERT_TRUE(d.audio);
        EXPECT_EQ(48000, d.sampleRate);
        EXPECT_EQ(2, d.channels);
        // Ten frames' worth of the tone, sample for sample from its start.
        const size_t expectedFrames = pal ? 19200 : 16016;
        // A PAL frame spans 48000 / 25 = 1920 samples per channel, so ten give 19200. An NTSC
        // frame spans 48000 * 1001 / 30000 = 1601.6, so ten give 16016. Up to two may be missing.
        ASSERT_GE(d.samples.size() / 2, expectedFrames - 2);
        // As long as the demuxed audio, so that each sample received is compared, not just the
        // expected number.
        std::vector<int16_t> tone(d.samples.size());
        dshow::devices::FillTestTone(reinterpret_cast<BYTE*>(tone.data()), static_cast<LONG>(tone.size() / 2), 2, 48000,
                                     0);
        EXPECT_EQ(tone, d.samples) << (pal ? "PAL" : "NTSC");
    }
}

class DvCamcorderTest : public ::testing::Test {
protected:
    void SetUp() override { CoInitialize(nullptr); }
    void TearDown() override { CoUninitialize(); }

    // Runs the camcorder's pin in the standard's type into a recording sink until
    // three frames arrived; returns the sink's frames and the first one's number.
    void Capture(const char16_t* pinName, bool pal, std::vector<std::vector<BYTE>>* frames, LONG* first) {
        // The filter is created directly instead of being found by name, so the fixture has no
        // devices to register.
        Ptr<IBaseFilter> filter;
        ASSERT_EQ(S_OK, dshow::devices::CreateTestVideoCapture(dshow::devices::TestVideoKind::Dv, IID_IBaseFilter,
                                                               filter.out()));
        Ptr<IPin> pin;
        ASSERT_EQ(S_OK, filter->FindPin(pinName, &pin.p));
        Ptr<IAMStreamConfig> config;
        ASSERT_EQ(S_OK, pin->QueryInterface(IID_IAMStreamConfig, config.out()));
        AM_MEDIA_TYPE* mt = nullptr;
        VIDEO_STREAM_CONFIG_CAPS caps;
        // Entry 0 is the NTSC type with 480 lines, entry 1 the PAL type with 576. It is set before
        // the pins connect, so the connection uses it.
        ASSERT_EQ(S_OK, config->GetStreamCaps(pal ? 1 : 0, &mt, reinterpret_cast<BYTE*>(&caps)));
        EXPECT_EQ(pal ? 576 : 480, caps.MaxOutputSize.cy);
        ASSERT_EQ(S_OK, config->SetFormat(mt));
        DeleteMediaType(mt);

        Ptr<IGraphBuilder> graph;
        ASSERT_EQ(S_OK,
                  CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.out()));
        auto* sink = new dshow_test::TestSink(nullptr, GUID_NULL, nullptr);
        // Keeps the sink alive past its removal from the graph, until the matching release below.
        sink->NonDelegatingAddRef();
        graph->AddFilter(filter.p, u"DV");
        graph->AddFilter(sink, u"Sink");
        ASSERT_EQ(S_OK, graph->ConnectDirect(pin.p, sink->GetPin(0), nullptr));
        Ptr<IMediaControl> control;
        graph->QueryInterface(IID_IMediaControl, control.out());
        ASSERT_TRUE(SUCCEEDED(control->Run()));
        // Gives up after 300 turns of 10 ms, about three seconds; the caller then finds too few
        // frames.
        for (int i = 0; i < 300; ++i) {
            {
                std::lock_guard<std::mutex> guard(sink->lock);
                if (sink->firstSamples.size() >= 3) break;
            }
            Sleep(10);
        }
        control->Stop();
        {
            // The results are copied under the lock. The first frame's number is its start time
            // divided by the frame interval, so a PAL start of 1200000 gives 3; with no sample it
            // is 0.
            std::lock_guard<std::mutex> guard(sink->lock);
            *frames = sink->firstSamples;
            *first = sink->starts.empty() ? 0 : static_cast<LONG>(sink->starts[0] / (pal ? 400000 : 333667));
        }
        graph->RemoveFilter(sink);
        graph->RemoveFilter(filter.p);
        sink->NonDelegatingRelease();
    }
};

TEST_F(DvCamcorderTest, PinsDeliverDvThatDecodesToThePattern) {
    struct {
        const char16_t* pin;
        bool pal;
    } cases[] = {{u"DV Vid Out", false}, {u"DV Vid Out", true}, {u"DV A/V Out", false}, {u"DV A/V Out", true}};
    for (const auto& c : cases) {
        // The character at index 3 tells the pins apart: V in "DV Vid Out", A in "DV A/V Out".
        SCOPED_TRACE(std::string(c.pal ? "PAL " : "NTSC ") + (c.pin[3] == 'A' ? "interleaved" : "video"));
        std::vector<std::vector<BYTE>> frames;
        LONG first = 0;
        Capture(c.pin, c.pal, &frames, &first);
        ASSERT_EQ(3u, frames.size());
        for (const auto& frame : frames) ASSERT_EQ(size_t(c.pal ? kDvFrameBytesPal : kDvFrameBytesNtsc), frame.size());
        Decoded d;
        ASSERT_TRUE(DecodeDv(frames[0], &d));
        EXPECT_EQ(720, d.width);
        EXPECT_EQ(c.pal ? 576 : 480, d.height);
        // The pattern's own frame, not a neighbour: the bars move 4 pixels a frame.
        const LONG fps = c.pal ? 25 : 30;
        const double error = LumaError(d, first, fps);
        EXPECT_LT(error, 0.5);
        // The next frame must be at least twice as far off as the right one. This also shows that
        // the number worked out from the time stamp fits the picture.
        EXPECT_LT(error * 2, LumaError(d, first + 1, fps));
        // Frame 0 has no predecessor to compare with.
        if (first > 0) {
            EXPECT_LT(error * 2, LumaError(d, first - 1, fps));
        }
        // The pattern moves: the next frame is not the same picture.
        Decoded next;
        ASSERT_TRUE(DecodeDv(frames[1], &next));
        EXPECT_NE(d.luma, next.luma);
        // Only the interleaved pin carries sound, so only its frames are demuxed for audio.
        if (c.pin[3] == 'A') {
            testing_support::TempDir dir;
            Demuxed demuxed;
            ASSERT_TRUE(DemuxDv(frames, dir.path() + "/capture.dv", &demuxed));
            EXPECT_TRUE(demuxed.video);
            EXPECT_TRUE(demuxed.audio);
            EXPECT_EQ(2, demuxed.channels);
        }
    }
}

TEST_F(DvCamcorderTest, StreamConfigTakesOnlyTheTwoDvTypes) {
    Ptr<IBaseFilter> filter;
    ASSERT_EQ(S_OK,
              dshow::devices::CreateTestVideoCapture(dshow::devices::TestVideoKind::Dv, IID_IBaseFilter, filter.out()));
    Ptr<IPin> pin;
    ASSERT_EQ(S_OK, filter->FindPin(u"DV Vid Out", &pin.p));
    Ptr<IAMStreamConfig> config;
    ASSERT_EQ(S_OK, pin->QueryInterface(IID_IAMStreamConfig, config.out()));
    AM_MEDIA_TYPE* mt = nullptr;
    ASSERT_EQ(S_OK, config->GetFormat(&mt));
    auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(mt->pbFormat);
    EXPECT_EQ(480, vih->bmiHeader.biHeight);
    // 240 lines fit neither DV type and must be refused. The same structure is then reused with
    // 576.
    vih->bmiHeader.biHeight = 240;
    EXPECT_EQ(VFW_E_INVALIDMEDIATYPE, config->SetFormat(mt));
    vih->bmiHeader.biHeight = 576;
    EXPECT_EQ(S_OK, config->SetFormat(mt));
    DeleteMediaType(mt);
    ASSERT_EQ(S_OK, config->GetFormat(&mt));
    EXPECT_EQ(576, reinterpret_cast<VIDEOINFOHEADER*>(mt->pbFormat)->bmiHeader.biHeight);
    // The test changed nothing but the height, so the PAL frame size here was filled in by the
    // pin.
    EXPECT_EQ(kDvFrameBytesPal, static_cast<LONG>(mt->lSampleSize));
    DeleteMediaType(mt);
    int count = 0, size = 0;
    ASSERT_EQ(S_OK, config->GetNumberOfCapabilities(&count, &size));
    EXPECT_EQ(2, count);
}

}  // namespace
