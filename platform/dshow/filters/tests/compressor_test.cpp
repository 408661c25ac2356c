// Compressors: the video and audio compressor categories list FFmpeg's encoders under
// their familiar names, and each writes, through the AVI Mux, a standard AVI that
// ffprobe and ffmpeg read with the right codec, size, frame count and sound.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>
#include "graph_fixture.h"
#include "probe.h"
#include "testing/media_probe.h"
#include "testing/temp_dir.h"

namespace {

using dshow_filters_test::GraphTest;
using dshow_filters_test::Ptr;
using dshow_test::PinOf;

// Finds the compressors by category and friendly name, runs them in real graphs and checks what
// comes out with ffprobe and ffmpeg. The common path is source, compressor, AVI Mux and File
// Writer: AddCompressor binds the filter, RecordToAvi connects the chain, runs it to the end and
// stops it, and then the file is read. Tests that loop over cases call TearDown and SetUp to get a
// new graph for each, while the temporary directory lasts for the whole test. The remaining checks
// ask the compressors' interfaces for formats, settings and abilities.
struct Listed {
    std::u16string name;
    std::u16string clsid;
};

// The category's entries in enumeration order, with "FriendlyName" and "CLSID".
std::vector<Listed> ListCategory(REFCLSID category) {
    // A failure to reach the category gives an empty list, which the caller's comparison with the
    // expected names then reports.
    std::vector<Listed> out;
    Ptr<ICreateDevEnum> devEnum;
    if (FAILED(
            CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum, devEnum.out())))
        return out;
    Ptr<IEnumMoniker> monikers;
    // An empty category answers S_FALSE and gives no enumerator, so a test with FAILED would let a
    // null pointer through to the loop.
    if (devEnum->CreateClassEnumerator(category, &monikers.p, 0) != S_OK) return out;
    IMoniker* m = nullptr;
    while (monikers->Next(1, &m, nullptr) == S_OK) {
        Ptr<IPropertyBag> bag;
        Listed entry;
        // An entry that cannot be read is still listed, with empty strings, so it shows up as a
        // wrong name and not as a missing one.
        if (SUCCEEDED(m->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.out()))) {
            VARIANT v;
            VariantInit(&v);
            if (SUCCEEDED(bag->Read(u"FriendlyName", &v, nullptr))) entry.name = v.bstrVal;
            // Clearing frees the string and empties the variant, so the same one can take the next
            // property. The name has already been copied out.
            VariantClear(&v);
            if (SUCCEEDED(bag->Read(u"CLSID", &v, nullptr))) entry.clsid = v.bstrVal;
            VariantClear(&v);
        }
        out.push_back(entry);
        m->Release();
    }
    return out;
}

using testing_support::CommandOutput;

// One stream's facts as ffprobe gives them: "codec,width,height" or "codec,rate,channels".
std::string StreamFacts(const std::string& path, const char* stream, const char* entries) {
    // The path stands in single quotes for the shell, so it may hold spaces but no single quote.
    // The line's trailing newline, and a comma if there is one, are cut off below, so
    // "gsm_ms,8000,1\n" compares equal to "gsm_ms,8000,1".
    std::string out = CommandOutput(std::string("ffprobe -v error -select_streams ") + stream +
                                    " -show_entries stream=" + entries + " -of csv=p=0 '" + path + "' 2>/dev/null");
    while (!out.empty() && (out.back() == '\n' || out.back() == ',')) out.pop_back();
    return out;
}

// Narrows each unit to one char, which is right for ASCII only; the compressor names expected here
// are all ASCII.
std::string Utf8(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// Frames whose upper half is white and lower half black, in an RGB DIB (bottom row
// first) or YUY2 (top row first), so that a picture upside down shows.
const LONG kHalvesWidth = 32, kHalvesHeight = 16, kHalvesFrames = 3;

// Anything other than RGB24 is filled as YUY2, so only these two subtypes may be passed.
dshow_test::SourceSetup HalvesSetup(const GUID& subtype) {
    dshow_test::SourceSetup setup;
    setup.type = dshow_test::VideoType(subtype, kHalvesWidth, kHalvesHeight);
    setup.frames = kHalvesFrames;
    setup.pinName = u"Out";
    setup.buffers = 2;
    setup.seekable = false;
    const bool rgb = subtype == MEDIASUBTYPE_RGB24;
    // The fill runs later, while the graph is streaming, so rgb is captured by value. It returns
    // the number of bytes it wrote: 96 * 16 = 1536 for RGB24 and 64 * 16 = 1024 for YUY2.
    setup.fill = [rgb](LONG, BYTE* data, LONG) {
        // An RGB DIB pads its rows to four bytes. At 32 pixels a row is 96 bytes and needs no
        // padding, but another width might.
        const LONG stride = kHalvesWidth * (rgb ? 3 : 2);
        for (LONG row = 0; row < kHalvesHeight; ++row) {
            // Row 0 in memory is row 15 on display for RGB and so black, while for YUY2 it is row
            // 0 and white.
            const LONG displayRow = rgb ? kHalvesHeight - 1 - row : row;
            const bool white = displayRow < kHalvesHeight / 2;
            BYTE* line = data + row * stride;
            for (LONG x = 0; x < kHalvesWidth; ++x) {
                if (rgb) {
                    std::memset(line + x * 3, white ? 255 : 0, 3);
                } else {
                    // White and black in the limited range of video luma, where 235 and 16 are the
                    // ends.
                    line[x * 2] = white ? 235 : 16;  // Y
                    // The second byte of a pixel is U and V in turn. Both are 128, which means no
                    // colour, so the two need not be told apart.
                    line[x * 2 + 1] = 128;           // U or V
                }
            }
        }
        return stride * kHalvesHeight;
    };
    return setup;
}

class CompressorTest : public GraphTest {
protected:
    // Returns a pointer that the caller does not own: the reference from the binding is released
    // once the graph holds the filter, so it is good only while the filter stays in the graph. On
    // failure it returns null, which callers check before going on.
    IBaseFilter* AddCompressor(REFCLSID category, const std::u16string& name) {
        IBaseFilter* filter = nullptr;
        EXPECT_EQ(dshow_test::BindByFriendlyName(category, name, &filter), S_OK) << Utf8(name);
        if (!filter) return nullptr;
        Add(filter, name.c_str());
        filter->Release();
        return filter;
    }
    // AVI Mux and File Writer writing `path`.
    IBaseFilter* AddAviWriter(const std::string& path) {
        // Only the mux is returned, since that is where the compressor connects; the writer is
        // reached through the graph alone.
        IBaseFilter* mux = AddByClsid(CLSID_AviDest, u"AVI Mux");
        IBaseFilter* writer = AddByClsid(CLSID_FileWriter, u"File writer");
        EXPECT_EQ(Connect(mux, 0, writer), S_OK);
        Ptr<IFileSinkFilter> sink;
        EXPECT_EQ(writer->QueryInterface(IID_IFileSinkFilter, sink.out()), S_OK);
        // Widens the path byte by byte, which holds for ASCII paths.
        const std::u16string wide(path.begin(), path.end());
        EXPECT_EQ(sink->SetFileName(wide.c_str(), nullptr), S_OK);
        return mux;
    }
    // Records the source's first output through the compressor into an AVI file at
    // `path`, to the end of the stream.
    void RecordToAvi(IBaseFilter* source, IBaseFilter* compressor, const std::string& path) {
        IBaseFilter* mux = AddAviWriter(path);
        // The compressor's input is connected before its output, because the format it offers to
        // the mux can depend on what comes in. The graph may put converters in front of it, but
        // the link to the mux is direct, so the mux gets the compressor's own format.
        ASSERT_EQ(ConnectIntelligently(source, 0, compressor), S_OK);
        ASSERT_EQ(Connect(compressor, 0, mux), S_OK);
        EXPECT_EQ(RunToEnd(), EC_COMPLETE);
        // The file is read by other programs afterwards, so the graph has to be stopped and the
        // file closed first.
        Stop();
    }
    // Connects as the capture engine does: intelligent connect into the compressor.
    HRESULT ConnectIntelligently(IBaseFilter* from, int out, IBaseFilter* to, int in = 0) {
        // PinOf returns a reference, or null when there is no such pin. A missing pin becomes
        // E_FAIL, and whichever pin was found is still released.
        IPin* o = PinOf(from, PINDIR_OUTPUT, out);
        IPin* i = PinOf(to, PINDIR_INPUT, in);
        HRESULT hr = (o && i) ? graph->Connect(o, i) : E_FAIL;
        if (o) o->Release();
        if (i) i->Release();
        return hr;
    }
    testing_support::TempDir dir;
};

TEST_F(CompressorTest, CategoriesListTheEncodersUnderTheirNames) {
    struct Category {
        const CLSID* clsid;
        std::vector<std::string> names;
    } categories[] = {
        {&CLSID_VideoCompressorCategory,
         {"Microsoft Video 1", "Cinepak Codec by Radius", "Motion JPEG", "Huffyuv", "Intel IYUV codec",
          "Microsoft MPEG-4 Video Codec V2", "Microsoft MPEG-4 Video Codec V3"}},
        {&CLSID_AudioCompressorCategory,
         {"PCM", "IMA ADPCM", "Microsoft ADPCM", "CCITT A-Law", "CCITT u-Law", "GSM 6.10", "MPEG Layer-3"}},
    };
    for (const Category& c : categories) {
        std::vector<Listed> listed = ListCategory(*c.clsid);
        std::vector<std::string> names;
        std::vector<std::u16string> clsids;
        for (const Listed& l : listed) {
            names.push_back(Utf8(l.name));
            // A class identifier in text form is 32 hex digits, 4 dashes and 2 braces, 38
            // characters.
            EXPECT_EQ(l.clsid.size(), 38u) << Utf8(l.name);
            clsids.push_back(l.clsid);
        }
        // Debian's FFmpeg has every one of these encoders.
        EXPECT_EQ(names, c.names);
        // std::unique removes only neighbours that are equal, so the list is sorted first. It
        // returns the end when there was nothing to remove.
        std::sort(clsids.begin(), clsids.end());
        EXPECT_EQ(std::unique(clsids.begin(), clsids.end()), clsids.end()) << "each compressor its own class";
    }
}

TEST_F(CompressorTest, EachVideoCompressorWritesAStandardAvi) {
    const LONG kFrames = 20;
    struct Case {
        const char16_t* name;
        const GUID* input;
        const char* codec;  // as ffprobe names it
    } cases[] = {
        {u"Microsoft Video 1", &MEDIASUBTYPE_RGB24, "msvideo1"},
        {u"Cinepak Codec by Radius", &MEDIASUBTYPE_RGB32, "cinepak"},
        {u"Motion JPEG", &MEDIASUBTYPE_YUY2, "mjpeg"},
        {u"Huffyuv", &MEDIASUBTYPE_RGB24, "huffyuv"},
        {u"Intel IYUV codec", &MEDIASUBTYPE_YUY2, "rawvideo"},
        {u"Microsoft MPEG-4 Video Codec V2", &MEDIASUBTYPE_RGB32, "msmpeg4v2"},
        {u"Microsoft MPEG-4 Video Codec V3", &MEDIASUBTYPE_UYVY, "msmpeg4v3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codec);
        // Each case needs an empty graph; otherwise the filters of the case before would still be
        // in it.
        TearDown();
        SetUp();
        const std::string path = dir.file(std::string(c.codec) + ".avi");
        HRESULT hr = S_OK;
        // The input types differ on purpose, so that the conversions in front of the encoders are
        // exercised along with the encoders.
        auto* source = new dshow_test::TestSource(nullptr, *c.input, kFrames, &hr);
        Add(source, u"Source");
        IBaseFilter* compressor = AddCompressor(CLSID_VideoCompressorCategory, c.name);
        ASSERT_TRUE(compressor);
        // An ASSERT inside RecordToAvi only leaves that function. This wrapper makes it end the
        // test too, before a file that was never finished is probed.
        ASSERT_NO_FATAL_FAILURE(RecordToAvi(source, compressor, path));

        dshow_filters_test::ProbeResult probe = dshow_filters_test::Probe(path);
        ASSERT_TRUE(probe.ok);
        // The whole string is compared, so a second stream in the file would fail here as well.
        EXPECT_EQ(probe.codecs, std::string("video:") + c.codec);
        EXPECT_EQ(probe.videoFrames, kFrames);
        EXPECT_EQ(StreamFacts(path, "v:0", "width,height"),
                  std::to_string(dshow_test::kWidth) + "," + std::to_string(dshow_test::kHeight));
        // Frame times are in units of 100 ns, so dividing by 1e7 gives seconds.
        EXPECT_NEAR(probe.duration, kFrames * dshow_test::kFrameTime / 1e7, 0.05);
    }
}

TEST_F(CompressorTest, EachAudioCompressorWritesAStandardAvi) {
    // Two seconds of a 440 Hz tone at 48 kHz stereo; each compressor keeps what it can.
    struct Case {
        const char16_t* name;
        const char* facts;  // codec,sample rate,channels
    } cases[] = {
        {u"PCM", "pcm_s16le,48000,2"},
        {u"IMA ADPCM", "adpcm_ima_wav,48000,2"},
        {u"Microsoft ADPCM", "adpcm_ms,48000,2"},
        {u"CCITT A-Law", "pcm_alaw,48000,2"},
        {u"CCITT u-Law", "pcm_mulaw,48000,2"},
        {u"GSM 6.10", "gsm_ms,8000,1"},
        {u"MPEG Layer-3", "mp3,48000,2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.facts);
        TearDown();
        SetUp();
        // The first four letters name the file, so both CCITT cases write CCIT.avi. That works
        // because a case reads its file before the next one starts.
        const std::string path = dir.file(Utf8(c.name).substr(0, 4) + ".avi");
        HRESULT hr = S_OK;
        auto* source = new dshow_test::TestSource(dshow_test::ToneSetup(dshow_test::PcmFormat(48000, 2, 16), 20), &hr);
        Add(source, u"Tone");
        IBaseFilter* compressor = AddCompressor(CLSID_AudioCompressorCategory, c.name);
        ASSERT_TRUE(compressor);
        ASSERT_NO_FATAL_FAILURE(RecordToAvi(source, compressor, path));

        // The source is the same in all cases. GSM 6.10 alone comes out as 8000 Hz mono, so there
        // the sound is converted on its way into the compressor.
        EXPECT_EQ(StreamFacts(path, "a:0", "codec_name,sample_rate,channels"), c.facts);
        // The tone comes back: decoded, it still crosses zero 440 times a second.
        const std::string pcm =
            CommandOutput("ffmpeg -v error -i '" + path + "' -f s16le -ac 1 -ar 8000 - 2>/dev/null");
        // Decoding to mono at 8000 Hz puts all codecs on one scale: two seconds are 16000 samples
        // of two bytes, whatever the file's own rate and channels.
        const auto* s = reinterpret_cast<const int16_t*>(pcm.data());
        const size_t n = pcm.size() / 2;
        EXPECT_NEAR(static_cast<double>(n) / 8000, 2.0, 0.1);
        size_t rising = 0;
        double energy = 0;
        for (size_t i = 1; i < n; ++i) {
            // Counts the steps from below zero to zero or above, one for each cycle. Two seconds
            // of the tone give about 880, and 880 / 2 = 440.
            rising += s[i - 1] < 0 && s[i] >= 0;
            // The sum of squares gives the loudness as a root mean square. A sine's is its peak
            // over the root of two, here 8192 / 1.414, about 5793; the margin of 800 leaves room
            // for what lossy codecs change.
            energy += double(s[i]) * s[i];
        }
        EXPECT_NEAR(static_cast<double>(rising) / (static_cast<double>(n) / 8000), 440, 10);
        // The source's sine is at a quarter of full scale.
        EXPECT_NEAR(std::sqrt(energy / static_cast<double>(n)), 0.25 * 32767 / std::sqrt(2.0), 800);
    }
}

TEST_F(CompressorTest, AudioFormatsAreOfferedAndChosenThroughStreamConfig) {
    // As the compressor list reads them: from an unconnected filter's output pin.
    IBaseFilter* compressor = AddCompressor(CLSID_AudioCompressorCategory, u"IMA ADPCM");
    ASSERT_TRUE(compressor);
    IPin* out = PinOf(compressor, PINDIR_OUTPUT, 0);
    ASSERT_TRUE(out);
    Ptr<IAMStreamConfig> config;
    ASSERT_EQ(out->QueryInterface(IID_IAMStreamConfig, config.out()), S_OK);
    // The configuration interface holds its own reference, so the pin's can go at once.
    out->Release();
    int count = 0, size = 0;
    ASSERT_EQ(config->GetNumberOfCapabilities(&count, &size), S_OK);
    EXPECT_EQ(size, static_cast<int>(sizeof(AUDIO_STREAM_CONFIG_CAPS)));
    ASSERT_GT(count, 4);
    AM_MEDIA_TYPE* chosen = nullptr;
    for (int i = 0; i < count; ++i) {
        AM_MEDIA_TYPE* mt = nullptr;
        AUDIO_STREAM_CONFIG_CAPS caps{};
        // Each call allocates a new media type, which the loop either keeps in chosen or deletes.
        ASSERT_EQ(config->GetStreamCaps(i, &mt, reinterpret_cast<BYTE*>(&caps)), S_OK) << i;
        const auto* w = reinterpret_cast<const WAVEFORMATEX*>(mt->pbFormat);
        EXPECT_EQ(w->wFormatTag, 0x11);
        // The format is followed by two extra bytes, the samples per block read below.
        EXPECT_EQ(w->cbSize, 2);
        EXPECT_EQ(caps.MinimumSampleFrequency, w->nSamplesPerSec);
        // A block's samples: four header bytes a channel, then two samples a byte.
        WORD samplesPerBlock = 0;
        // The extra bytes start right after the 18-byte header; memcpy reads them without relying
        // on their alignment.
        std::memcpy(&samplesPerBlock, mt->pbFormat + sizeof(WAVEFORMATEX), 2);
        // The header of a block holds one sample for each channel, hence the 1 at the end. A mono
        // block of 1024 bytes would have (1024 - 4) * 2 / 1 + 1 = 2041 samples.
        EXPECT_EQ(samplesPerBlock, (w->nBlockAlign - 4 * w->nChannels) * 2 / w->nChannels + 1);
        // The first match is kept and owned until the end of the checks; testing for !chosen sends
        // a later match to the delete. Both rate and channels differ from the 48000 Hz stereo
        // source, so the file can show that the choice took effect.
        if (w->nSamplesPerSec == 22050 && w->nChannels == 1 && !chosen) chosen = mt;
        else DeleteMediaType(mt);
    }
    AM_MEDIA_TYPE* mt = nullptr;
    BYTE caps[sizeof(AUDIO_STREAM_CONFIG_CAPS)];
    // Asking one past the last index is answered with S_FALSE, which is how a caller that counts
    // upwards finds the end.
    EXPECT_EQ(config->GetStreamCaps(count, &mt, caps), S_FALSE);
    ASSERT_TRUE(chosen);

    // A format of another codec is refused; one of the list is taken.
    WAVEFORMATEX pcm = dshow_test::PcmFormat(22050, 1, 16);
    CMediaType foreign = dshow_test::PcmType(pcm);
    EXPECT_EQ(config->SetFormat(&foreign), VFW_E_INVALIDMEDIATYPE);
    ASSERT_EQ(config->SetFormat(chosen), S_OK);
    AM_MEDIA_TYPE* current = nullptr;
    ASSERT_EQ(config->GetFormat(&current), S_OK);
    // CMediaType compares the format block as well as the type identifiers. The temporary copies
    // free themselves, but the two originals still have to be deleted.
    EXPECT_TRUE(CMediaType(*current) == CMediaType(*chosen));
    DeleteMediaType(current);
    DeleteMediaType(chosen);

    const std::string path = dir.file("chosen.avi");
    HRESULT hr = S_OK;
    auto* source = new dshow_test::TestSource(dshow_test::ToneSetup(dshow_test::PcmFormat(48000, 2, 16), 10), &hr);
    Add(source, u"Tone");
    // The format was set while the output was unconnected, and the connections made here have to
    // honour it.
    ASSERT_NO_FATAL_FAILURE(RecordToAvi(source, compressor, path));
    EXPECT_EQ(StreamFacts(path, "a:0", "codec_name,sample_rate,channels"), "adpcm_ima_wav,22050,1");
    // A second of sound, in whole blocks.
    const std::string decoded = CommandOutput("ffmpeg -v error -i '" + path + "' -f s16le - 2>/dev/null");
    EXPECT_NEAR(static_cast<double>(decoded.size() / 2) / 22050, 1.0, 0.05);
}

TEST_F(CompressorTest, VideoCompressorAnswersTheEnginesQuestions) {
    IBaseFilter* mjpeg = AddCompressor(CLSID_VideoCompressorCategory, u"Motion JPEG");
    IBaseFilter* video1 = AddCompressor(CLSID_VideoCompressorCategory, u"Microsoft Video 1");
    ASSERT_TRUE(mjpeg && video1);

    // No configuration or about dialog: the queries say so, the dialogs are not there.
    Ptr<IAMVfwCompressDialogs> dialogs;
    ASSERT_EQ(mjpeg->QueryInterface(IID_IAMVfwCompressDialogs, dialogs.out()), S_OK);
    EXPECT_EQ(dialogs->ShowDialog(VfwCompressDialog_QueryConfig, nullptr), S_FALSE);
    EXPECT_EQ(dialogs->ShowDialog(VfwCompressDialog_QueryAbout, nullptr), S_FALSE);
    // Asked for while the graph is stopped, the dialog is simply not implemented. The same call at
    // the end of the test gets another answer, because the graph's state is checked first.
    EXPECT_EQ(dialogs->ShowDialog(VfwCompressDialog_Config, nullptr), E_NOTIMPL);
    EXPECT_EQ(dialogs->ShowDialog(99, nullptr), E_INVALIDARG);

    // The settings travel as the dialogs' state.
    Ptr<IAMVideoCompression> compression;
    ASSERT_EQ(mjpeg->QueryInterface(IID_IAMVideoCompression, compression.out()), S_OK);
    EXPECT_EQ(compression->put_Quality(1.5), E_INVALIDARG);
    EXPECT_EQ(compression->put_Quality(0.25), S_OK);
    int stateSize = 0;
    // With no buffer the call only reports the size; the second call fills a buffer of that size.
    ASSERT_EQ(dialogs->GetState(nullptr, &stateSize), S_OK);
    std::vector<BYTE> state(static_cast<size_t>(stateSize));
    ASSERT_EQ(dialogs->GetState(state.data(), &stateSize), S_OK);
    // The quality is moved away from 0.25 so that reading 0.25 again can only come from the
    // restored state.
    EXPECT_EQ(compression->put_Quality(0.9), S_OK);
    EXPECT_EQ(dialogs->SetState(state.data(), stateSize), S_OK);
    double quality = 0;
    EXPECT_EQ(compression->get_Quality(&quality), S_OK);
    EXPECT_DOUBLE_EQ(quality, 0.25);
    // A state one byte short is refused, so the size has to match.
    EXPECT_EQ(dialogs->SetState(state.data(), stateSize - 1), E_INVALIDARG);
    Ptr<IAMVfwCompressDialogs> otherDialogs;
    ASSERT_EQ(video1->QueryInterface(IID_IAMVfwCompressDialogs, otherDialogs.out()), S_OK);
    EXPECT_EQ(otherDialogs->SetState(state.data(), stateSize), E_INVALIDARG) << "another codec's state";

    // What each compressor can do is told truthfully.
    LONG mjpegCaps = 0, video1Caps = 0;
    int cbDescription = 0;
    ASSERT_EQ(compression->GetInfo(nullptr, nullptr, nullptr, &cbDescription, nullptr, nullptr, nullptr, &mjpegCaps),
              S_OK);
    // The length is in bytes and includes the terminator: 12 characters of 2 bytes make 24.
    EXPECT_EQ(cbDescription, static_cast<int>(sizeof(u"Motion JPEG")));
    // Equality, not a bit test: quality is the one ability claimed, and no key frame control is
    // promised.
    EXPECT_EQ(mjpegCaps, CompressionCaps_CanQuality);
    Ptr<IAMVideoCompression> video1Compression;
    ASSERT_EQ(video1->QueryInterface(IID_IAMVideoCompression, video1Compression.out()), S_OK);
    ASSERT_EQ(video1Compression->GetInfo(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &video1Caps),
              S_OK);
    EXPECT_EQ(video1Caps, CompressionCaps_CanKeyFrame);
    // The calls agree with the abilities reported: setting the quality is not implemented where it
    // is not claimed, and the key frame rate is accepted.
    EXPECT_EQ(video1Compression->put_Quality(0.5), E_NOTIMPL);
    EXPECT_EQ(video1Compression->put_KeyFrameRate(5), S_OK);

    // The output's one format follows the input.
    IPin* out = PinOf(mjpeg, PINDIR_OUTPUT, 0);
    Ptr<IAMStreamConfig> config;
    ASSERT_EQ(out->QueryInterface(IID_IAMStreamConfig, config.out()), S_OK);
    out->Release();
    // Starting at -1 shows that the zero below was really written by the call.
    int count = -1, size = 0;
    ASSERT_EQ(config->GetNumberOfCapabilities(&count, &size), S_OK);
    EXPECT_EQ(count, 0);
    HRESULT hr = S_OK;
    auto* source = new dshow_test::TestSource(nullptr, MEDIASUBTYPE_RGB24, 5, &hr);
    Add(source, u"Source");
    ASSERT_EQ(ConnectIntelligently(source, 0, mjpeg), S_OK);
    ASSERT_EQ(config->GetNumberOfCapabilities(&count, &size), S_OK);
    // With the input connected the size and frame rate are known, so there is now a format to
    // offer.
    EXPECT_EQ(count, 1);
    AM_MEDIA_TYPE* mt = nullptr;
    VIDEO_STREAM_CONFIG_CAPS vcaps{};
    ASSERT_EQ(config->GetStreamCaps(0, &mt, reinterpret_cast<BYTE*>(&vcaps)), S_OK);
    auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(mt->pbFormat);
    EXPECT_EQ(vih->bmiHeader.biCompression, MAKEFOURCC('M', 'J', 'P', 'G'));
    EXPECT_EQ(vih->bmiHeader.biWidth, dshow_test::kWidth);
    EXPECT_EQ(vih->AvgTimePerFrame, dshow_test::kFrameTime);
    EXPECT_EQ(vcaps.MaxOutputSize.cx, dshow_test::kWidth);
    // The compressor does not scale.
    vih->bmiHeader.biWidth *= 2;
    // Only the width was changed in a format the compressor itself had offered, so the refusal is
    // due to the size.
    EXPECT_EQ(config->SetFormat(mt), VFW_E_INVALIDMEDIATYPE);
    DeleteMediaType(mt);

    // While the graph runs the dialogs cannot come up.
    IBaseFilter* renderer = AddByClsid(CLSID_NullRenderer, u"Null");
    // The output needs a connection for the graph to stream through the compressor; the null
    // renderer takes the samples and drops them. Pausing is enough, as any state but stopped keeps
    // the dialog away.
    ASSERT_EQ(Connect(mjpeg, 0, renderer), S_OK);
    ASSERT_TRUE(SUCCEEDED(control->Pause()));
    EXPECT_EQ(dialogs->ShowDialog(VfwCompressDialog_Config, nullptr), VFW_E_NOT_STOPPED);
    Stop();
}

TEST_F(CompressorTest, PicturesKeepTheirWayUp) {
    struct Case {
        const char16_t* name;
        const GUID* input;
    } cases[] = {
        {u"Huffyuv", &MEDIASUBTYPE_RGB24},
        {u"Intel IYUV codec", &MEDIASUBTYPE_YUY2},
        {u"Motion JPEG", &MEDIASUBTYPE_RGB24},
        {u"Microsoft Video 1", &MEDIASUBTYPE_YUY2},
        {u"Cinepak Codec by Radius", &MEDIASUBTYPE_RGB24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.name));
        TearDown();
        SetUp();
        // The cases share one file name, and each picture is read before the next case records.
        const std::string path = dir.file("halves.avi");
        HRESULT hr = S_OK;
        auto* source = new dshow_test::TestSource(HalvesSetup(*c.input), &hr);
        Add(source, u"Halves");
        IBaseFilter* compressor = AddCompressor(CLSID_VideoCompressorCategory, c.name);
        ASSERT_TRUE(compressor);
        ASSERT_NO_FATAL_FAILURE(RecordToAvi(source, compressor, path));
        // The first picture, decoded to grey levels, top row first.
        const std::string grey =
            CommandOutput("ffmpeg -v error -i '" + path + "' -frames:v 1 -f rawvideo -pix_fmt gray - 2>/dev/null");
        // One byte a pixel and no padding: 32 * 16 = 512 bytes.
        ASSERT_EQ(grey.size(), static_cast<size_t>(kHalvesWidth * kHalvesHeight));
        const auto level = [&](LONG row) {
            // Takes column 8 of the row, so row 1 is read at byte 40. The cast matters because
            // char may be signed, and white would then read as a negative number.
            return static_cast<BYTE>(grey[static_cast<size_t>(row * kHalvesWidth + 8)]);
        };
        // Rows 1 and 14 lie well away from the border between the halves, and the limits of 200
        // and 50 allow for lossy coding. A picture upside down fails both checks.
        EXPECT_GT(level(1), 200);
        EXPECT_LT(level(kHalvesHeight - 2), 50);
    }
}

TEST_F(CompressorTest, KeyFramesComeAtTheRateSet) {
    const std::string path = dir.file("keys.avi");
    HRESULT hr = S_OK;
    auto* source = new dshow_test::TestSource(nullptr, MEDIASUBTYPE_RGB32, 20, &hr);
    Add(source, u"Source");
    IBaseFilter* compressor = AddCompressor(CLSID_VideoCompressorCategory, u"Microsoft MPEG-4 Video Codec V2");
    ASSERT_TRUE(compressor);
    Ptr<IAMVideoCompression> compression;
    ASSERT_EQ(compressor->QueryInterface(IID_IAMVideoCompression, compression.out()), S_OK);
    // Set before the filters are connected and run, so that it holds from the first frame.
    ASSERT_EQ(compression->put_KeyFrameRate(5), S_OK);
    ASSERT_NO_FATAL_FAILURE(RecordToAvi(source, compressor, path));
    // The index marks them: one every five frames.
    const std::string flags =
        CommandOutput("ffprobe -v error -select_streams v:0 -show_entries packet=flags -of csv=p=0 '" + path + "'");
    std::string keys;
    std::istringstream lines(flags);
    // ffprobe prints one line of flags for each packet, with a K for a key frame. The lines become
    // one character each, so both the spacing and the total of 20 packets show in a single string.
    for (std::string line; std::getline(lines, line);) keys += line.find('K') != std::string::npos ? 'K' : '.';
    // Key frames fall on frames 0, 5, 10 and 15, so the first frame is one and the count starts
    // there.
    EXPECT_EQ(keys, "K....K....K....K....");
}

}  // namespace
