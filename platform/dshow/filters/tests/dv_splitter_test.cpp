// DV Splitter: the frame reader against FFmpeg's own DV demuxing, the pins the capture
// engine wires by index, the camcorder's stream split into decoded pictures and its test
// tone in step with them, and damaged frames dropped.
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>
#include "dshow/devices.h"
#include "dv_splitter_frame.h"
#include "graph_fixture.h"
#include "testing/temp_dir.h"
#include "win32/windows.h"

namespace {

using namespace dshow::filters;
using dshow_filters_test::GraphTest;
using dshow_filters_test::PinName;
using dshow_filters_test::Ptr;
using dshow_test::PinOf;

// Tests DV splitting at two levels. The DvFrameTest cases call the frame functions directly, on
// clips encoded by MakeClip or on hand-written packs and damaged bytes. The DvSplitterTest cases
// build filter graphs in which the splitter feeds a decoder or RecordingSink filters. Streaming
// threads fill a sink under its lock, and the tests compare its records after stopping the graph.
// The splitter's input must be connected before its outputs, because those pins appear only with
// the input connection.
struct DvInfo {
    DWORD dwDVAAuxSrc, dwDVAAuxCtl, dwDVAAuxSrc1, dwDVAAuxCtl1, dwDVVAuxSrc, dwDVVAuxCtl, dwDVReserved[2];
};

// DV frames with a 1 kHz stereo tone, made by FFmpeg, and FFmpeg's own reading of
// their audio as 16-bit little-endian PCM.
struct DvClip {
    std::vector<std::string> frames;
    // Covers the whole clip with both channels interleaved, 4 bytes per stereo sample, and has no
    // marks between frames, so a comparison has to join the audio of the frames in order.
    std::string pcm;
};

DvClip MakeClip(bool pal) {
    testing_support::TempDir dir;
    const std::string dv = dir.file("clip.dv"), pcm = dir.file("clip.pcm");
    // Holds two pieces split at the first space below: the lavfi source goes after -i, and the
    // pixel format, with its leading space, goes after the codec name.
    const std::string video =
        pal ? "testsrc=size=720x576:rate=25 -pix_fmt yuv420p" : "testsrc=size=720x480:rate=30000/1001 -pix_fmt yuv411p";
    std::string cmd =
        "ffmpeg -v error -y -f lavfi -i " + video.substr(0, video.find(' ')) +
        " -f lavfi -i sine=frequency=1000:sample_rate=48000,aformat=channel_layouts=stereo -t 0.3 -c:v dvvideo" +
        video.substr(video.find(' ')) + " -c:a pcm_s16le -f dv '" + dv + "' 2>/dev/null && ffmpeg -v error -y -i '" +
        dv + "' -f s16le -c:a pcm_s16le '" + pcm + "' 2>/dev/null";
    // The second ffmpeg run starts only if the first succeeds, so this one status covers both.
    // Their messages are discarded. The helper carries on after a failure, which is why callers
    // assert on the number of frames.
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    DvClip clip;
    const std::string bytes = testing_support::TempDir::ReadFile(dv);
    const size_t frame = pal ? kDvPalFrameBytes : kDvNtscFrameBytes;
    // Cuts the file at fixed frame sizes and leaves out an incomplete tail. At 0.3 s a 525/60 clip
    // has about nine frames, enough for the graph tests that need eight.
    for (size_t at = 0; at + frame <= bytes.size(); at += frame) clip.frames.push_back(bytes.substr(at, frame));
    clip.pcm = testing_support::TempDir::ReadFile(pcm);
    return clip;
}

const BYTE* Bytes(const std::string& s) { return reinterpret_cast<const BYTE*>(s.data()); }

TEST(DvFrameTest, AudioComesOutAsFfmpegReadsIt) {
    for (bool pal : {false, true}) {
        SCOPED_TRACE(pal ? "625/50" : "525/60");
        DvClip clip = MakeClip(pal);
        ASSERT_GE(clip.frames.size(), 5u);
        std::string ours;
        for (const std::string& frame : clip.frames) {
            // The system found here is passed on to both audio calls, so the order is check, read
            // the format, then extract.
            const DvSystem system = CheckDvFrame(Bytes(frame), frame.size());
            ASSERT_EQ(system, pal ? DvSystem::Pal : DvSystem::Ntsc);
            DvAudioFormat format;
            ASSERT_TRUE(ReadDvAudioFormat(Bytes(frame), system, &format));
            EXPECT_EQ(format.rate, 48000u);
            EXPECT_TRUE(format.linear16);
            // 48 kHz over 29.97 frames is 1601.6 samples: 1600 and 1602 alternate.
            const bool expected = pal ? format.samples == 1920 : format.samples == 1600 || format.samples == 1602;
            EXPECT_TRUE(expected) << format.samples;
            // Two 16-bit values per sample, left and right interleaved, sized for the largest
            // frame so that one size fits both systems.
            std::vector<int16_t> samples(2 * kDvMaxAudioSamples);
            const LONG count = ExtractDvAudio(Bytes(frame), system, format, samples.data());
            ASSERT_EQ(count, format.samples);
            // The count is per channel, so it is multiplied by 4 bytes: 1602 samples append 6408
            // bytes.
            ours.append(reinterpret_cast<const char*>(samples.data()), static_cast<size_t>(count) * 4);
        }
        ASSERT_EQ(ours.size(), clip.pcm.size());
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing the whole PCM data into the
        // test log.
        EXPECT_TRUE(ours == clip.pcm);
    }
}

TEST(DvFrameTest, SourcePackGivesRateAndSampleCount) {
    // pack: PC1 (bits 0-7) holds the samples above the least, PC4 (bits 24-31) the rate
    // (bits 27-29) and the quantisation (bits 24-26).
    struct Case {
        DWORD pack;
        DvSystem system;
        bool ok;
        DWORD rate;
        // The least count for the system and rate plus PC1. For 525/60 at 48 kHz, 0x16 is 22 and
        // 1580 + 22 = 1602; for 625/50, 0x18 is 24 and 1896 + 24 = 1920.
        LONG samples;
        bool linear16;
    } cases[] = {
        {0x00000000, DvSystem::Ntsc, true, 48000, 1580, true},
        {0x00000016, DvSystem::Ntsc, true, 48000, 1602, true},
        {0x08000000, DvSystem::Ntsc, true, 44100, 1452, true},
        {0x1000000E, DvSystem::Ntsc, true, 32000, 1067, true},
        {0x11000000, DvSystem::Ntsc, true, 32000, 1053, false},
        {0x00000018, DvSystem::Pal, true, 48000, 1920, true},
        {0x10000000, DvSystem::Pal, true, 32000, 1264, true},
        {0x18000000, DvSystem::Ntsc, false, 0, 0, true},  // no fourth rate
        {0x02000000, DvSystem::Ntsc, false, 0, 0, true},  // no such quantisation
        {0x00000000, DvSystem::Invalid, false, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pack);
        DvAudioFormat f;
        ASSERT_EQ(DvAudioFormatFromPack(c.pack, c.system, &f), c.ok);
        // A refused pack has no format to compare, and f was not initialised here, so its fields
        // must not be read.
        if (!c.ok) continue;
        EXPECT_EQ(f.rate, c.rate);
        EXPECT_EQ(f.samples, c.samples);
        EXPECT_EQ(f.linear16, c.linear16);
    }
}

TEST(DvFrameTest, DamagedFramesAreNotDv) {
    DvClip clip = MakeClip(false);
    ASSERT_FALSE(clip.frames.empty());
    const std::string good = clip.frames[0];
    std::string junk(good.size(), '\xFF');
    std::string zeros(good.size(), '\0');
    std::string noAudioBlock = good;
    // A sequence is 150 blocks of 80 bytes, so sequence 2 starts at byte 24000 and its block 6,
    // the first audio block, at 24480. The top three bits of a block's first byte give its section
    // type; 0x90 has 100 there, which means video.
    noAudioBlock[2 * 150 * 80 + 6 * 80] = '\x90';  // an audio block of sequence 2 marked as video
    std::string palFlag = good;
    palFlag[3] = static_cast<char>(palFlag[3] | 0x80);  // claims 625/50 in a 525/60 frame's size
    std::string random(good.size(), '\0');
    // The fixed seed gives the same bytes in each run, so a failure can be repeated. The
    // multiplication wraps in 32 bits, and bits 16 to 23 of the result become the byte.
    uint32_t seed = 12345;
    for (char& b : random) b = static_cast<char>((seed = seed * 1103515245 + 12345) >> 16);
    struct Case {
        const char* what;
        const std::string* frame;
        // Kept apart from the string so that the truncated and empty cases can pass the good
        // frame's bytes with a smaller length; only the length can give them away.
        size_t size;
    } cases[] = {
        {"junk", &junk, junk.size()},
        {"zeros", &zeros, zeros.size()},
        {"random", &random, random.size()},
        {"truncated", &good, good.size() - 1},
        {"empty", &good, 0},
        {"audio block", &noAudioBlock, noAudioBlock.size()},
        {"system flag", &palFlag, palFlag.size()},
    };
    for (const Case& c : cases) EXPECT_EQ(CheckDvFrame(Bytes(*c.frame), c.size), DvSystem::Invalid) << c.what;
    // The control case: the frame that the damaged copies were made from is accepted, so the
    // refusals above come from the damage.
    EXPECT_EQ(CheckDvFrame(Bytes(good), good.size()), DvSystem::Ntsc);
}

// ---- graphs ----

// A sink that accepts one major type and keeps what arrives: sizes, times and bytes.
class RecordingSink : public CBaseFilter {
public:
    struct Sample {
        LONG size;
        REFERENCE_TIME start, stop;
        // False when the sample carried no time stamps; start and stop mean something only when
        // this is true.
        bool timed;
    };

    explicit RecordingSink(const GUID& major)
        : CBaseFilter(TEXT("Recording sink"), nullptr, &m_filterLock, GUID_NULL), m_major(major) {
        HRESULT hr = S_OK;
        m_pin = std::make_unique<Pin>(this, &hr);
    }
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? m_pin.get() : nullptr; }

    // Returns a copy made under the lock, because the streaming thread may be appending while the
    // test thread asks.
    std::vector<Sample> Samples() {
        std::lock_guard<std::mutex> guard(lock);
        return samples;
    }
    size_t Count() {
        std::lock_guard<std::mutex> guard(lock);
        return samples.size();
    }

    // Guards samples, bytes and ended, which the pin writes from the streaming thread.
    std::mutex lock;
    std::vector<Sample> samples;
    // Payloads joined in order of arrival. Sample i begins at the sum of the sizes before it,
    // which is how the tests cut out single blocks.
    std::string bytes;
    bool ended = false;

private:
    class Pin : public CBaseInputPin {
    public:
        Pin(RecordingSink* sink, HRESULT* phr)
            : CBaseInputPin(TEXT("Recording pin"), sink, &sink->m_filterLock, phr, u"In"), m_sink(sink) {}
        HRESULT CheckMediaType(const CMediaType* pmt) override {
            // Only the major type is compared, so the sink takes whatever subtype and format the
            // upstream pin offers first. S_FALSE refuses the type.
            return pmt->majortype == m_sink->m_major ? S_OK : S_FALSE;
        }
        STDMETHODIMP Receive(IMediaSample* sample) override {
            HRESULT hr = CBaseInputPin::Receive(sample);
            // The base class decides first whether the pin can take data now; a sample it turns
            // down, as during a flush, is not recorded.
            if (hr != S_OK) return hr;
            Sample s{sample->GetActualDataLength(), 0, 0, false};
            s.timed = SUCCEEDED(sample->GetTime(&s.start, &s.stop));
            BYTE* data = nullptr;
            sample->GetPointer(&data);
            std::lock_guard<std::mutex> guard(m_sink->lock);
            m_sink->samples.push_back(s);
            // Uses the actual data length rather than the buffer's capacity, which can be larger.
            // The size and the bytes are added under one lock so that they stay in step.
            m_sink->bytes.append(reinterpret_cast<const char*>(data), static_cast<size_t>(s.size));
            return S_OK;
        }
        STDMETHODIMP EndOfStream() override {
            {
                std::lock_guard<std::mutex> guard(m_sink->lock);
                m_sink->ended = true;
            }
            // Sent after the inner scope has released the lock, so that handling the event cannot
            // wait on a lock held here. A sink has to report completion itself for the graph to
            // see the end of the stream.
            m_sink->NotifyEvent(EC_COMPLETE, S_OK, 0);
            return S_OK;
        }

    private:
        RecordingSink* m_sink;
    };
    CCritSec m_filterLock;
    GUID m_major;
    // Declared after m_filterLock and therefore destroyed before it, since the pin holds a pointer
    // to that lock.
    std::unique_ptr<Pin> m_pin;
};

// DV frames from memory as an interleaved stream, one every 1001/30000 s.
dshow_test::SourceSetup InterleavedSetup(std::vector<std::string> frames, DWORD aauxSrc) {
    DvInfo info{};
    // The announced audio format, laid out like the packs in the DvAudioFormatFromPack cases. Zero
    // stands for 48 kHz, 16-bit linear.
    info.dwDVAAuxSrc = aauxSrc;
    dshow_test::SourceSetup setup;
    setup.type.InitMediaType();
    setup.type.SetType(&MEDIATYPE_Interleaved);
    setup.type.SetSubtype(&MEDIASUBTYPE_dvsd);
    setup.type.SetFormatType(&FORMAT_DvInfo);
    setup.type.SetFormat(reinterpret_cast<BYTE*>(&info), sizeof(info));
    setup.type.SetSampleSize(kDvNtscFrameBytes);
    // Has to be read before the lambda below moves the vector away; afterwards the count would be
    // lost.
    setup.frames = static_cast<LONG>(frames.size());
    // In units of 100 ns: 1001 / 30000 s is 333666.67, rounded to 333667.
    setup.frameTime = 333667;
    setup.pinName = u"DV";
    setup.buffers = 2;
    setup.bufferBytes = kDvPalFrameBytes;
    setup.seekable = false;
    // The lambda owns the frames, so they live as long as the setup's fill function does.
    setup.fill = [frames = std::move(frames)](LONG index, BYTE* data, LONG) {
        const std::string& frame = frames[static_cast<size_t>(index)];
        std::memcpy(data, frame.data(), frame.size());
        // Returns the frame's own length, so a frame that a test has shortened reaches the
        // splitter as a short sample.
        return static_cast<LONG>(frame.size());
    };
    return setup;
}

// Returns the first type the pin offers, or null if there is no such pin or it offers none. The
// caller owns the result and frees it with DeleteMediaType.
AM_MEDIA_TYPE* FirstType(IBaseFilter* filter, int output) {
    IPin* pin = PinOf(filter, PINDIR_OUTPUT, output);
    if (!pin) return nullptr;
    IEnumMediaTypes* types = nullptr;
    AM_MEDIA_TYPE* mt = nullptr;
    if (SUCCEEDED(pin->EnumMediaTypes(&types))) {
        types->Next(1, &mt, nullptr);
        types->Release();
    }
    pin->Release();
    return mt;
}

// Frequency of one channel of interleaved stereo 16-bit PCM, from its rising zero crossings.
double Frequency(const std::string& pcm, int channel, DWORD rate) {
    const auto* s = reinterpret_cast<const int16_t*>(pcm.data());
    const size_t frames = pcm.size() / 4;
    size_t first = 0, last = 0, crossings = 0;
    for (size_t i = 1; i < frames; ++i) {
        // Needs a negative sample followed by one at or above zero, so a sample of exactly zero is
        // not counted twice.
        if (s[2 * (i - 1) + channel] < 0 && s[2 * i + channel] >= 0) {
            if (!crossings) first = i;
            last = i;
            ++crossings;
        }
    }
    // N crossings enclose N - 1 periods. With 14 crossings over 1418 samples at 48 kHz, 13 * 48000
    // / 1418 gives about 440 Hz. Fewer than two crossings give 0, which also avoids dividing by
    // zero.
    return crossings > 1 ? static_cast<double>(crossings - 1) * rate / static_cast<double>(last - first) : 0;
}

double Rms(const std::string& pcm, int channel) {
    const auto* s = reinterpret_cast<const int16_t*>(pcm.data());
    const size_t frames = pcm.size() / 4;
    double sum = 0;
    for (size_t i = 0; i < frames; ++i) sum += double(s[2 * i + channel]) * s[2 * i + channel];
    return frames ? std::sqrt(sum / static_cast<double>(frames)) : 0;
}

class DvSplitterTest : public GraphTest {
protected:
    // The camcorder's interleaved pin, as the capture engine takes it: output 1.
    IBaseFilter* AddCamcorder() {
        IBaseFilter* camcorder = nullptr;
        EXPECT_EQ(dshow_test::BindByFriendlyName(CLSID_VideoInputDeviceCategory, dshow::kTestDvDeviceName, &camcorder),
                  S_OK);
        if (!camcorder) return nullptr;
        Add(camcorder, u"VideoCapture");
        // Gives up the reference from the binding; the graph's own reference keeps the filter
        // alive, so callers use the returned pointer without releasing it.
        camcorder->Release();
        return camcorder;
    }
};

TEST_F(DvSplitterTest, OutputsAppearWithTheInputAsTheEngineCountsThem) {
    IBaseFilter* camcorder = AddCamcorder();
    ASSERT_TRUE(camcorder);
    IBaseFilter* splitter = AddByClsid(CLSID_DVSplitter, u"DV Splitter");
    ASSERT_TRUE(splitter);
    EXPECT_EQ(PinCount(splitter, PINDIR_INPUT), 1);
    EXPECT_EQ(PinCount(splitter, PINDIR_OUTPUT), 0);
    // The camcorder's plain video pin is no interleaved stream.
    EXPECT_NE(Connect(camcorder, 0, splitter), S_OK);
    // A refused connection must leave no outputs behind, or the pin indexes would shift for the
    // engine.
    EXPECT_EQ(PinCount(splitter, PINDIR_OUTPUT), 0);
    ASSERT_EQ(Connect(camcorder, 1, splitter), S_OK);
    ASSERT_EQ(PinCount(splitter, PINDIR_OUTPUT), 2);
    EXPECT_TRUE(PinName(splitter, PINDIR_OUTPUT, 0) == u"DVVidOut0");
    EXPECT_TRUE(PinName(splitter, PINDIR_OUTPUT, 1) == u"AudOut00");

    AM_MEDIA_TYPE* video = FirstType(splitter, 0);
    ASSERT_TRUE(video);
    EXPECT_TRUE(video->majortype == MEDIATYPE_Video && video->subtype == MEDIASUBTYPE_dvsd);
    // Checked before the cast below, because the format type says which structure pbFormat points
    // to.
    ASSERT_TRUE(video->formattype == FORMAT_VideoInfo);
    auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(video->pbFormat);
    EXPECT_EQ(vih->bmiHeader.biWidth, 720);
    EXPECT_EQ(vih->bmiHeader.biHeight, 480);
    EXPECT_EQ(vih->AvgTimePerFrame, 333667);
    DeleteMediaType(video);
    AM_MEDIA_TYPE* audio = FirstType(splitter, 1);
    ASSERT_TRUE(audio);
    EXPECT_TRUE(audio->majortype == MEDIATYPE_Audio && audio->subtype == MEDIASUBTYPE_PCM);
    auto* wfx = reinterpret_cast<WAVEFORMATEX*>(audio->pbFormat);
    EXPECT_EQ(wfx->nSamplesPerSec, 48000u);
    EXPECT_EQ(wfx->nChannels, 2);
    EXPECT_EQ(wfx->wBitsPerSample, 16);
    DeleteMediaType(audio);

    // The decoder takes output 0.
    IBaseFilter* decoder = AddByClsid(CLSID_DVVideoCodec, u"DV Decoder");
    EXPECT_EQ(Connect(splitter, 0, decoder), S_OK);
    // Disconnecting the input keeps the outputs (and their connections).
    IPin* in = PinOf(splitter, PINDIR_INPUT, 0);
    IPin* peer = nullptr;
    in->ConnectedTo(&peer);
    // Disconnect works on one end of a connection, so it is called for the camcorder's pin and for
    // the splitter's. The peer has to be fetched first, while the two are still connected.
    graph->Disconnect(peer);
    graph->Disconnect(in);
    peer->Release();
    in->Release();
    EXPECT_EQ(PinCount(splitter, PINDIR_OUTPUT), 2);
    // The kept outputs, one of them still joined to the decoder, must not prevent the input from
    // being connected again.
    EXPECT_EQ(Connect(camcorder, 1, splitter), S_OK);
}

TEST_F(DvSplitterTest, CamcorderGivesDecodedPicturesAndTheToneInStep) {
    IBaseFilter* camcorder = AddCamcorder();
    ASSERT_TRUE(camcorder);
    IBaseFilter* splitter = AddByClsid(CLSID_DVSplitter, u"DV Splitter");
    IBaseFilter* decoder = AddByClsid(CLSID_DVVideoCodec, u"DV Decoder");
    auto* pictures = new RecordingSink(MEDIATYPE_Video);
    auto* sound = new RecordingSink(MEDIATYPE_Audio);
    Add(pictures, u"Pictures");
    Add(sound, u"Sound");
    Ptr<IIPDVDec> dv;
    ASSERT_EQ(decoder->QueryInterface(IID_IIPDVDec, dv.out()), S_OK);
    // Set before the decoder's output is connected, since the choice determines the picture size
    // agreed with the sink.
    ASSERT_EQ(dv->put_IPDisplay(DVRESOLUTION_FULL), S_OK);
    ASSERT_EQ(Connect(camcorder, 1, splitter), S_OK);
    ASSERT_EQ(Connect(splitter, 0, decoder), S_OK);
    ASSERT_EQ(Connect(decoder, 0, pictures), S_OK);
    ASSERT_EQ(Connect(splitter, 1, sound), S_OK);

    ASSERT_TRUE(SUCCEEDED(control->Run()));
    // Waits for 12 samples on both sinks, for at most 500 steps of 10 ms, about 5 s. If it times
    // out, the asserts below report the shortage.
    for (int i = 0; i < 500 && (pictures->Count() < 12 || sound->Count() < 12); ++i) Sleep(10);
    Stop();

    const auto frames = pictures->Samples();
    const auto blocks = sound->Samples();
    ASSERT_GE(frames.size(), 12u);
    ASSERT_GE(blocks.size(), 12u);
    // Full size at 4 bytes per pixel: 720 * 480 * 4 = 1382400 bytes.
    for (const auto& f : frames) EXPECT_EQ(f.size, 720 * 480 * 4);

    // Each frame's audio starts with the frame and lasts as long as it does. (A live
    // source skips frames when it falls behind; the times tell which.)
    std::string pcm;
    {
        std::lock_guard<std::mutex> guard(sound->lock);
        pcm = sound->bytes;
    }
    size_t at = 0;
    for (size_t i = 0; i < blocks.size(); ++i) {
        const auto& b = blocks[i];
        ASSERT_TRUE(b.timed);
        EXPECT_TRUE(b.size == 1600 * 4 || b.size == 1602 * 4) << b.size;
        // The duration follows from the sample count and not from the frame time: 1600 samples
        // last 333333 units and 1602 last 333750, after integer division.
        EXPECT_EQ(b.stop - b.start, static_cast<REFERENCE_TIME>(b.size / 4) * 10000000 / 48000);
        // The sinks can hold different numbers of samples when the graph stops, so only blocks
        // with a matching picture are compared.
        if (i < frames.size()) {
            EXPECT_EQ(b.start, frames[i].start) << i;
        }
        // The camcorder's tone: 440 Hz on the left, 880 Hz on the right.
        const std::string block = pcm.substr(at, static_cast<size_t>(b.size));
        at += static_cast<size_t>(b.size);
        // Measured block by block, so a wrong rate or swapped channels in a single frame shows up.
        // A block holds about 14 periods of 440 Hz, and the tolerance allows for crossings rounded
        // to whole samples.
        EXPECT_NEAR(Frequency(block, 0, 48000), 440, 3) << i;
        EXPECT_NEAR(Frequency(block, 1, 48000), 880, 5) << i;
    }
    // At half scale.
    EXPECT_NEAR(Rms(pcm, 0), 16384 / std::sqrt(2.0), 300);
    // A sine's RMS is its peak divided by the square root of two: 16384 / 1.414 is about 11585.
    EXPECT_NEAR(Rms(pcm, 1), 16384 / std::sqrt(2.0), 300);
}

// Runs frames through the splitter straight into two sinks.
struct SplitResult {
    LONG event = 0;
    std::vector<RecordingSink::Sample> video, audio;
    std::string pcm;
    // Taken from the type agreed on the audio connection, and left at 0 if that type cannot be
    // read.
    DWORD audioRate = 0;
};

class DvSplitterFramesTest : public DvSplitterTest {
protected:
    SplitResult Split(std::vector<std::string> frames, DWORD aauxSrc = 0) {
        SplitResult r;
        HRESULT hr = S_OK;
        auto* source = new dshow_test::TestSource(InterleavedSetup(std::move(frames), aauxSrc), &hr);
        Add(source, u"DV");
        IBaseFilter* splitter = AddByClsid(CLSID_DVSplitter, u"DV Splitter");
        auto* video = new RecordingSink(MEDIATYPE_Video);
        auto* audio = new RecordingSink(MEDIATYPE_Audio);
        Add(video, u"Video");
        Add(audio, u"Audio");
        // Comes first because the two outputs connected next do not exist until the input is
        // connected.
        EXPECT_EQ(Connect(source, 0, splitter), S_OK);
        EXPECT_EQ(Connect(splitter, 0, video), S_OK);
        EXPECT_EQ(Connect(splitter, 1, audio), S_OK);
        AM_MEDIA_TYPE mt{};
        IPin* in = PinOf(audio, PINDIR_INPUT, 0);
        if (in && SUCCEEDED(in->ConnectionMediaType(&mt))) {
            r.audioRate = reinterpret_cast<WAVEFORMATEX*>(mt.pbFormat)->nSamplesPerSec;
            // Frees only the format block, as mt itself is on the stack; DeleteMediaType would
            // also free the structure.
            FreeMediaType(mt);
        }
        if (in) in->Release();
        r.event = RunToEnd();
        Stop();
        r.video = video->Samples();
        r.audio = audio->Samples();
        std::lock_guard<std::mutex> guard(audio->lock);
        r.pcm = audio->bytes;
        EXPECT_TRUE(video->ended);
        EXPECT_TRUE(audio->ended);
        return r;
    }
};

TEST_F(DvSplitterFramesTest, DamagedFramesAreDroppedAndTheRestKeepTheirTimes) {
    DvClip clip = MakeClip(false);
    ASSERT_GE(clip.frames.size(), 8u);
    std::vector<std::string> frames = clip.frames;
    std::memset(frames[1].data(), 0xFF, frames[1].size());  // garbage
    frames[3].resize(frames[3].size() / 2);                 // cut short
    // Byte 48000 is the first of sequence 4, where its header block starts. The top three bits of
    // 0x5F are 010, while a header block has 000.
    frames[5][4 * 150 * 80] = '\x5F';                       // a header block damaged
    SplitResult r = Split(frames);
    EXPECT_EQ(r.event, EC_COMPLETE);
    // A damaged frame must vanish from both outputs, so video and audio lose the same three.
    const size_t kept = frames.size() - 3;
    ASSERT_EQ(r.video.size(), kept);
    ASSERT_EQ(r.audio.size(), kept);
    // The frames that came through are the good ones, at their own times.
    const std::vector<size_t> good = [&] {
        std::vector<size_t> g;
        for (size_t i = 0; i < frames.size(); ++i)
            if (i != 1 && i != 3 && i != 5) g.push_back(i);
        return g;
    }();
    for (size_t i = 0; i < kept; ++i) {
        EXPECT_EQ(r.video[i].size, kDvNtscFrameBytes);
        // Times come from the position in the source, gaps included: the second frame kept is
        // source frame 2 and starts at 667334, not 333667.
        EXPECT_EQ(r.video[i].start, static_cast<REFERENCE_TIME>(good[i]) * 333667);
        EXPECT_EQ(r.audio[i].start, r.video[i].start);
    }
    // The first frame's audio is FFmpeg's tone.
    EXPECT_NEAR(Frequency(r.pcm.substr(0, static_cast<size_t>(r.audio[0].size)), 0, 48000), 1000, 5);
}

TEST_F(DvSplitterFramesTest, AudioKeepsTheRateTheStreamAnnounced) {
    // The stream says 32 kHz; its frames carry 48 kHz: the output stays at 32 kHz.
    DvClip clip = MakeClip(false);
    ASSERT_GE(clip.frames.size(), 8u);
    // Bits 27 to 29 of this pack hold 2, the code for 32 kHz.
    SplitResult r = Split(clip.frames, 0x10000000);
    EXPECT_EQ(r.event, EC_COMPLETE);
    EXPECT_EQ(r.audioRate, 32000u);
    ASSERT_EQ(r.audio.size(), clip.frames.size());
    // Conversion to 32 kHz keeps two thirds of the samples, about 1067.7 per frame; nine frames
    // give about 9610. The margin of 64 covers rounding and the alternating frame lengths.
    EXPECT_NEAR(static_cast<double>(r.pcm.size() / 4), clip.frames.size() * 1601.6 * 2 / 3, 64);
    // Shows that the samples were really converted: 48 kHz samples merely labelled 32 kHz would
    // put the tone near 667 Hz.
    EXPECT_NEAR(Frequency(r.pcm, 0, 32000), 1000, 5);
}

}  // namespace
