// WM ASF Writer: profiles, pins, header attributes and real WMV files checked by ffprobe.
#include <unistd.h>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include "dshow/capture.h"
#include "graph_fixture.h"
#include "testing/media_probe.h"
#include "testing/temp_dir.h"
#include "win32/text.h"
#include "wm_test_support.h"

namespace {

using namespace dshow_test;
using dshow_filters_test::GraphTest;
using dshow_filters_test::PinName;
using dshow_test::PcmFormat;

// Drives the WM ASF Writer through whole graphs and through its interfaces, then checks the
// results with ffprobe or by return codes. Writer adds the filter and gives it a file, overwrite
// mode and perhaps a profile; VideoSource and AudioSource supply the input. The recording tests
// connect these, run, and stop before ProbeFile turns the file into a map that Number and Fact
// read. Other tests exercise profile changes, header attributes and refusals without recording
// anything. The pin numbers hold for profiles with both audio and video; a profile with video
// alone has its video pin at 0.
const int kAudioPin = 0;  // the shipped profiles list audio first
const int kVideoPin = 1;

// ffprobe's facts about a file as "streams.stream.0.width" -> "352", "format.tags.title" -> ...
std::map<std::string, std::string> ProbeFile(const std::string& path) {
    std::map<std::string, std::string> facts;
    std::string command =
        "ffprobe -v error -count_frames -show_entries "
        "stream=codec_type,codec_name,width,height,sample_rate,channels,nb_read_frames,duration:"
        "format=duration:format_tags -of flat '" +
        path + "' 2>/dev/null";
    // Errors are thrown away by the command, so a file ffprobe cannot read tends to show up as an
    // empty map, which is why many tests assert that it is not empty.
    std::istringstream lines(testing_support::CommandOutput(command));
    std::string text;
    while (std::getline(lines, text)) {
        if (!text.empty() && text.back() == '\r') text.pop_back();
        // Splits at the first '=', so a value may itself contain one. The line
        // format.tags.title="a=b" gives the value a=b once its quotes are taken off.
        size_t eq = text.find('=');
        if (eq == std::string::npos) continue;
        std::string value = text.substr(eq + 1);
        // The length test keeps a lone quote mark from counting as both the opening and the
        // closing one.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        facts[text.substr(0, eq)] = value;
    }
    return facts;
}

// Gives -1 when the fact is missing, empty or "N/A", a value no size, count or duration here can
// have, so the comparison fails visibly instead of stod throwing.
double Number(const std::map<std::string, std::string>& facts, const std::string& key) {
    auto it = facts.find(key);
    if (it == facts.end() || it->second.empty() || it->second == "N/A") return -1;
    return std::stod(it->second);
}

// A missing key and an empty value both give "", so a check against "" passes for either.
std::string Fact(const std::map<std::string, std::string>& facts, const std::string& key) {
    auto it = facts.find(key);
    return it == facts.end() ? "" : it->second;
}

// A profile that is not one of ours.
class ForeignProfile : public IWMProfile {
public:
    // Answers for two interfaces only, so a request for any other fails. No reference is counted
    // here because the counts below are fixed.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IWMProfile)) {
            *ppv = this;
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // The object lives on the test's stack, so the counts are constants and Release never deletes
    // it.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetVersion(WMT_VERSION*) override { return E_NOTIMPL; }
    STDMETHODIMP GetName(WCHAR*, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP GetDescription(WCHAR*, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP GetStreamCount(DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP GetStream(DWORD, IWMStreamConfig**) override { return E_NOTIMPL; }
    STDMETHODIMP GetStreamByNumber(WORD, IWMStreamConfig**) override { return E_NOTIMPL; }
};

// Makes the smallest profile these tests need: one video stream, 96 lines high, at 400000 units of
// 100 ns, or 40 ms, a frame. The subtype goes in unescaped. The pin test cuts this text apart by
// searching for its exact spelling, so a change of tags or quoting here must be matched there.
std::u16string OneVideoStream(const char16_t* subtype, int width) {
    return u"<profile version=\"524288\"><streamconfig majortype=\"{73646976-0000-0010-8000-00AA00389B71}\" "
           u"streamnumber=\"1\" bitrate=\"200000\"><wmmediatype subtype=\"" +
           std::u16string(subtype) + u"\"><videoinfoheader avgtimeperframe=\"400000\"><bitmapinfoheader biwidth=\"" +
           win32::Utf8ToWide(std::to_string(width)) +
           u"\" biheight=\"96\"/></videoinfoheader></wmmediatype></streamconfig></profile>";
}
const char16_t kWmv2[] = u"{32564D57-0000-0010-8000-00AA00389B71}";

class AsfTest : public GraphTest {
protected:
    testing_support::TempDir dir;
    std::string PathOf(const char* name) { return dir.path() + "/" + name; }

    // The caller receives a counted reference and must release it.
    template <typename T>
    T* Query(IUnknown* object, REFIID iid) {
        T* result = nullptr;
        EXPECT_EQ(object->QueryInterface(iid, reinterpret_cast<void**>(&result)), S_OK);
        return result;
    }

    // A writer in the graph, set up as a program sets it up: file, overwrite, profile
    // from a shipped file (none: the default), the four attributes.
    IBaseFilter* Writer(const std::string& file, const char* profileFile) {
        IBaseFilter* writer = AddByClsid(CLSID_WMAsfWriter, u"WMV Encoder");
        auto* sink = Query<IFileSinkFilter2>(writer, IID_IFileSinkFilter2);
        EXPECT_EQ(sink->SetFileName(win32::Utf8ToWide(file).c_str(), nullptr), S_OK);
        // The mode stays with the filter when the file name changes later, as the test with two
        // files confirms.
        EXPECT_EQ(sink->SetMode(AM_FILE_OVERWRITE), S_OK);
        sink->Release();
        if (profileFile) {
            IWMProfile* profile = nullptr;
            EXPECT_EQ(dshow_filters_test::LoadProfileFile(dshow_filters_test::ShippedPath(profileFile), &profile),
                      S_OK);
            auto* config = Query<IConfigAsfWriter>(writer, IID_IConfigAsfWriter);
            EXPECT_EQ(config->ConfigureFilterUsingProfile(profile), S_OK);
            config->Release();
            // The loaded profile is released before the graph ever runs, so the writer has to hold
            // on to whatever it needs from it.
            profile->Release();
        }
        return writer;
    }

    // Stream 0 stands for the file as a whole. The length is in bytes and includes the NUL, so
    // "Second" is passed as (6 + 1) * 2 = 14 and an empty text as 2.
    void SetText(IBaseFilter* writer, const char16_t* name, const std::u16string& value) {
        auto* header = Query<IWMHeaderInfo>(writer, IID_IWMHeaderInfo);
        EXPECT_EQ(header->SetAttribute(0, name, WMT_TYPE_STRING, reinterpret_cast<const BYTE*>(value.c_str()),
                                       static_cast<WORD>((value.size() + 1) * sizeof(WCHAR))),
                  S_OK);
        header->Release();
    }

    // Each frame lasts 40 ms in the durations checked below, so 50 frames make 2 seconds.
    TestSource* VideoSource(LONG frames, const GUID& subtype = MEDIASUBTYPE_RGB32) {
        HRESULT hr = S_OK;
        auto* source = new TestSource(nullptr, subtype, frames, &hr);
        Add(source, u"Video");
        return source;
    }

    // The length is in tenths of a second: 20 makes 2 seconds of tone.
    dshow_test::TestSource* AudioSource(DWORD rate, WORD channels, LONG tenths) {
        HRESULT hr = S_OK;
        auto* source = new dshow_test::TestSource(dshow_test::ToneSetup(PcmFormat(rate, channels, 16), tenths), &hr);
        Add(source, u"Audio");
        return source;
    }
};

// The capture path: source -> Infinite Pin Tee -> WM ASF Writer, and the tee's second
// output to the video renderer, which sees every frame while the file gets every frame,
// the profile's picture size and the four attributes.
TEST_F(AsfTest, TeeToWriterAndRendererRecordsAWmvWithTheAttributes) {
    std::string file = PathOf("capture.wmv");
    IBaseFilter* writer = Writer(file, "KVProfile0.prx");
    // The texts are set before the run, since they have to be in the header of the file that the
    // run writes.
    SetText(writer, g_wszWMTitle, u"Holiday");
    SetText(writer, g_wszWMAuthor, u"Ann Example");
    SetText(writer, g_wszWMDescription, u"Beach, day two \u00e9t\u00e9");
    SetText(writer, g_wszWMCopyright, u"(c) 2026");
    TestSource* source = VideoSource(50);
    IBaseFilter* tee = AddByClsid(CLSID_InfTee, u"Tee");
    IBaseFilter* renderer = AddByClsid(CLSID_VideoRenderer, u"Renderer");
    // The tee grows a new output as each one is connected, so its output 0 must be joined to the
    // writer before output 1 exists for the renderer.
    ASSERT_EQ(Connect(source, 0, tee, 0), S_OK);
    ASSERT_EQ(Connect(tee, 0, writer, kVideoPin), S_OK);
    ASSERT_EQ(Connect(tee, 1, renderer, 0), S_OK);
    EXPECT_EQ(RunToEnd(), EC_COMPLETE);
    Stop();

    auto* stats = Query<IRendererStats>(renderer, IID_IRendererStats);
    LONG rendered = 0;
    stats->GetSamplesRendered(&rendered);
    stats->Release();
    EXPECT_EQ(rendered, 50);

    auto facts = ProbeFile(file);
    ASSERT_FALSE(facts.empty());
    EXPECT_EQ(Fact(facts, "streams.stream.0.codec_type"), "video");
    EXPECT_EQ(Fact(facts, "streams.stream.0.codec_name"), "wmv2");
    // Streams in the file are numbered by what was connected, not by pin: video comes in on pin 1
    // but is stream 0 here, because audio pin 0 was left open.
    EXPECT_EQ(Fact(facts, "streams.stream.1.codec_type"), "");  // the audio input was not connected
    EXPECT_EQ(Number(facts, "streams.stream.0.width"), 352);
    EXPECT_EQ(Number(facts, "streams.stream.0.height"), 240);
    EXPECT_EQ(Number(facts, "streams.stream.0.nb_read_frames"), 50);
    // 50 frames of 40 ms are 2.0 seconds.
    EXPECT_NEAR(Number(facts, "format.duration"), 2.0, 0.1);
    // The file's description: ffprobe names the author "artist".
    EXPECT_EQ(Fact(facts, "format.tags.title"), "Holiday");
    EXPECT_EQ(Fact(facts, "format.tags.artist"), "Ann Example");
    EXPECT_EQ(Fact(facts, "format.tags.comment"), "Beach, day two \xc3\xa9t\xc3\xa9");
    EXPECT_EQ(Fact(facts, "format.tags.copyright"), "(c) 2026");
}

// Each shipped profile: audio and video in the file, at the profile's picture size and
// audio rate, whatever the sources deliver.
class AsfProfileTest : public AsfTest, public ::testing::WithParamInterface<dshow_filters_test::ShippedProfile> {};

TEST_P(AsfProfileTest, WritesAudioAndVideoInTheProfilesFormat) {
    const dshow_filters_test::ShippedProfile& shipped = GetParam();
    std::string file = PathOf("profile.wmv");
    IBaseFilter* writer = Writer(file, shipped.file);
    EXPECT_EQ(PinName(writer, PINDIR_INPUT, kAudioPin), u"Audio Input 01");
    EXPECT_EQ(PinName(writer, PINDIR_INPUT, kVideoPin), u"Video Input 01");
    // Video is connected first on purpose or not, yet the file must still list audio as stream 0
    // and video as stream 1, so the order follows the profile and not the connections.
    ASSERT_EQ(Connect(VideoSource(10, MEDIASUBTYPE_YUY2), 0, writer, kVideoPin), S_OK);
    // Four tenths of a second of sound match the 10 frames of 40 ms, so both streams end together.
    ASSERT_EQ(Connect(AudioSource(48000, 2, 4), 0, writer, kAudioPin), S_OK);
    EXPECT_EQ(RunToEnd(), EC_COMPLETE);
    Stop();
    auto facts = ProbeFile(file);
    ASSERT_FALSE(facts.empty());
    EXPECT_EQ(Fact(facts, "streams.stream.0.codec_name"), "wmav2");
    // The source delivers 48000 Hz, so a profile with another rate passes only if the writer
    // converts.
    EXPECT_EQ(Number(facts, "streams.stream.0.sample_rate"), shipped.audioRate);
    EXPECT_EQ(Number(facts, "streams.stream.0.channels"), 2);
    EXPECT_EQ(Fact(facts, "streams.stream.1.codec_name"), "wmv2");
    EXPECT_EQ(Number(facts, "streams.stream.1.width"), shipped.width);
    EXPECT_EQ(Number(facts, "streams.stream.1.height"), shipped.height);
    EXPECT_EQ(Number(facts, "streams.stream.1.nb_read_frames"), 10);
}

// The number is the position in the table, not read from the file name, so the two agree only
// while the table is kept in file order.
INSTANTIATE_TEST_SUITE_P(Shipped, AsfProfileTest, ::testing::ValuesIn(dshow_filters_test::kShippedProfiles),
                         [](const auto& info) { return std::string("KVProfile") + std::to_string(info.index); });

TEST_F(AsfTest, AudioAndVideoKeepTheirDurations) {
    // Mono 8 kHz in, stereo 44.1 kHz out: converted, and as long as it came.
    std::string file = PathOf("av.wmv");
    IBaseFilter* writer = Writer(file, "KVProfile1.prx");
    ASSERT_EQ(Connect(VideoSource(50), 0, writer, kVideoPin), S_OK);
    ASSERT_EQ(Connect(AudioSource(8000, 1, 20), 0, writer, kAudioPin), S_OK);
    EXPECT_EQ(RunToEnd(), EC_COMPLETE);
    Stop();
    auto facts = ProbeFile(file);
    ASSERT_FALSE(facts.empty());
    // The audio must be resampled, not just relabelled: the 16000 samples that come in would last
    // only about 0.36 seconds if played at 44100 Hz, far outside the tolerance.
    EXPECT_NEAR(Number(facts, "streams.stream.0.duration"), 2.0, 0.1);
    EXPECT_NEAR(Number(facts, "streams.stream.1.duration"), 2.0, 0.1);
    EXPECT_EQ(Number(facts, "streams.stream.1.nb_read_frames"), 50);
    EXPECT_NEAR(Number(facts, "format.duration"), 2.0, 0.15);
}

TEST_F(AsfTest, WithoutAProfileTheDefaultOneIsWritten) {
    std::string file = PathOf("default.wmv");
    IBaseFilter* writer = Writer(file, nullptr);
    // The default profile has to offer both inputs, and the video pin is then used at index 1 with
    // the audio left open.
    ASSERT_EQ(PinCount(writer, PINDIR_INPUT), 2);
    ASSERT_EQ(Connect(VideoSource(5, MEDIASUBTYPE_RGB24), 0, writer, kVideoPin), S_OK);
    EXPECT_EQ(RunToEnd(), EC_COMPLETE);
    Stop();
    auto facts = ProbeFile(file);
    // No size was configured, so 320 by 240 has to come from the default profile.
    EXPECT_EQ(Number(facts, "streams.stream.0.width"), 320);
    EXPECT_EQ(Number(facts, "streams.stream.0.height"), 240);
    EXPECT_EQ(Number(facts, "streams.stream.0.nb_read_frames"), 5);
}

TEST_F(AsfTest, StopWithoutEndOfStreamCompletesTheFile) {
    std::string file = PathOf("stopped.wmv");
    IBaseFilter* writer = Writer(file, "KVProfile4.prx");
    // Enough frames for more than an hour of video at 40 ms each, so that the source does not
    // reach its own end before the test stops it.
    TestSource* source = VideoSource(100000);
    ASSERT_EQ(Connect(source, 0, writer, kVideoPin), S_OK);
    // This must be an ASSERT: if the graph did not run, the wait below for 30 delivered frames
    // would never finish.
    ASSERT_EQ(control->Run(), S_OK);
    while (source->Pin()->delivered < 30) Sleep(1);
    Stop();
    // Read after Stop, when the source no longer delivers, so the count is final and can serve as
    // the upper bound.
    LONG delivered = source->Pin()->delivered;
    auto facts = ProbeFile(file);
    ASSERT_FALSE(facts.empty());
    // Every frame the writer took is in the file, none lost in its queue.
    double frames = Number(facts, "streams.stream.0.nb_read_frames");
    EXPECT_GE(frames, 30) << "delivered " << delivered;
    // The frame in flight at the stop may be counted as delivered without being taken, so the file
    // may hold fewer than were delivered but never more.
    EXPECT_LE(frames, delivered);
    // The duration must follow from the frames really written: 30 frames would be 1.2 seconds.
    EXPECT_NEAR(Number(facts, "format.duration"), frames * 0.04, 0.1) << frames;
}

TEST_F(AsfTest, TheFileCanChangeBetweenRuns) {
    // Splitting a recording: stop, name the next file, run again.
    std::string first = PathOf("first.wmv");
    IBaseFilter* writer = Writer(first, "KVProfile5.prx");
    ASSERT_EQ(Connect(VideoSource(10), 0, writer, kVideoPin), S_OK);
    EXPECT_EQ(RunToEnd(), EC_COMPLETE);
    Stop();
    auto* sink = Query<IFileSinkFilter2>(writer, IID_IFileSinkFilter2);
    std::string second = PathOf("second.wmv");
    // Only the name changes; the profile and the connection are left in place for the second run.
    EXPECT_EQ(sink->SetFileName(win32::Utf8ToWide(second).c_str(), nullptr), S_OK);
    LPOLESTR name = nullptr;
    ASSERT_EQ(sink->GetCurFile(&name, nullptr), S_OK);
    EXPECT_EQ(win32::WideToUtf8(name), second);
    // GetCurFile hands back memory that the caller must free with CoTaskMemFree.
    CoTaskMemFree(name);
    DWORD mode = 0;
    EXPECT_EQ(sink->GetMode(&mode), S_OK);
    EXPECT_EQ(mode, static_cast<DWORD>(AM_FILE_OVERWRITE));
    // A mode flag other than AM_FILE_OVERWRITE is refused, and so is an empty name. Neither may
    // disturb the settings the next run uses.
    EXPECT_EQ(sink->SetMode(0x8), E_INVALIDARG);
    EXPECT_EQ(sink->SetFileName(u"", nullptr), E_INVALIDARG);
    // Run and the wait are called separately instead of through RunToEnd, so that a name change
    // can be tried while the graph is running.
    ASSERT_EQ(control->Run(), S_OK);
    EXPECT_EQ(sink->SetFileName(u"/tmp/elsewhere.wmv", nullptr), VFW_E_NOT_STOPPED);
    LONG code = 0;
    EXPECT_EQ(events->WaitForCompletion(10000, &code), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);
    Stop();
    sink->Release();
    // Ten frames in each file show that the source started afresh, that the second run left the
    // first file alone, and that the refused name did not divert it.
    EXPECT_EQ(Number(ProbeFile(first), "streams.stream.0.nb_read_frames"), 10);
    EXPECT_EQ(Number(ProbeFile(second), "streams.stream.0.nb_read_frames"), 10);
}

TEST_F(AsfTest, RunFailsCleanlyWithoutAFileOrAnInput) {
    IBaseFilter* unnamed = AddByClsid(CLSID_WMAsfWriter, u"Unnamed");
    ASSERT_EQ(Connect(VideoSource(5), 0, unnamed, kVideoPin), S_OK);
    EXPECT_TRUE(FAILED(control->Run()));
    // Stopping after a failed Run brings back any filter that had already started; the writer
    // takes a new file name only when stopped.
    control->Stop();
    auto* sink = Query<IFileSinkFilter2>(unnamed, IID_IFileSinkFilter2);
    // Naming the file does not try to create it, so a bad folder is accepted here and shows only
    // when the graph runs.
    EXPECT_EQ(sink->SetFileName(u"/nonexistent-folder/x.wmv", nullptr), S_OK);
    EXPECT_TRUE(FAILED(control->Run()));  // the file cannot be made
    control->Stop();
    EXPECT_EQ(sink->SetFileName(win32::Utf8ToWide(PathOf("x.wmv")).c_str(), nullptr), S_OK);
    sink->Release();
    // A second writer with nothing connected cannot run either.
    IBaseFilter* idle = AddByClsid(CLSID_WMAsfWriter, u"Idle");
    auto* idleSink = Query<IFileSinkFilter2>(idle, IID_IFileSinkFilter2);
    EXPECT_EQ(idleSink->SetFileName(win32::Utf8ToWide(PathOf("idle.wmv")).c_str(), nullptr), S_OK);
    idleSink->Release();
    // Pause is called on the filter itself, not on the graph, so the code comes from this writer
    // alone and not from the connected one.
    EXPECT_EQ(idle->Pause(), VFW_E_NOT_CONNECTED);
    idle->Stop();
}

TEST_F(AsfTest, AFullDiskEndsTheRecordingWithAnError) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    // The device can be opened but each write to it fails for lack of space, so the error arises
    // during the recording and not when the file is opened.
    IBaseFilter* writer = Writer("/dev/full", "KVProfile0.prx");
    ASSERT_EQ(Connect(VideoSource(5), 0, writer, kVideoPin), S_OK);
    // Reported through the graph, not as a completed file, and without hanging.
    EXPECT_EQ(RunToEnd(), EC_ERRORABORT);
    Stop();
}

TEST_F(AsfTest, PinsFollowTheProfileAndAcceptWhatCanBeEncoded) {
    // No file is named, because this test never runs the graph.
    IBaseFilter* writer = AddByClsid(CLSID_WMAsfWriter, u"Writer");
    auto* config = Query<IConfigAsfWriter>(writer, IID_IConfigAsfWriter);
    IWMProfile* videoOnly = nullptr;
    ASSERT_EQ(dshow_filters_test::LoadProfile(OneVideoStream(kWmv2, 128), &videoOnly), S_OK);
    ASSERT_EQ(config->ConfigureFilterUsingProfile(videoOnly), S_OK);
    // The default profile's two inputs have given way to the single one this profile describes.
    ASSERT_EQ(PinCount(writer, PINDIR_INPUT), 1);
    EXPECT_EQ(PinName(writer, PINDIR_INPUT, 0), u"Video Input 01");

    IPin* video = PinOf(writer, PINDIR_INPUT, 0);
    struct Offer {
        const GUID* subtype;
        bool accepted;
    };
    // The uncompressed RGB and YUV forms are accepted. DV is already compressed and PCM is no
    // picture, so both are refused.
    const Offer offers[] = {{&MEDIASUBTYPE_RGB24, true}, {&MEDIASUBTYPE_RGB32, true}, {&MEDIASUBTYPE_YUY2, true},
                            {&MEDIASUBTYPE_UYVY, true},  {&MEDIASUBTYPE_dvsd, false}, {&MEDIASUBTYPE_PCM, false}};
    for (const Offer& o : offers) {
        CMediaType mt = VideoType(*o.subtype);
        // Compares with S_OK exactly, because QueryAccept may refuse with S_FALSE, which a
        // SUCCEEDED test would take for a yes.
        EXPECT_EQ(video->QueryAccept(&mt) == S_OK, o.accepted) << o.subtype->Data1;
    }
    CMediaType audio = dshow_test::PcmType(PcmFormat(44100, 2, 16));
    EXPECT_NE(video->QueryAccept(&audio), S_OK);
    video->Release();

    // The profile in use comes back.
    IWMProfile* current = nullptr;
    // The returned profile is a reference of its own, released below apart from videoOnly.
    ASSERT_EQ(config->GetCurrentProfile(&current), S_OK);
    DWORD streams = 0;
    EXPECT_EQ(current->GetStreamCount(&streams), S_OK);
    EXPECT_EQ(streams, 1u);
    current->Release();
    videoOnly->Release();

    // Profiles the writer cannot follow leave it as it was.
    ForeignProfile foreign;
    EXPECT_EQ(config->ConfigureFilterUsingProfile(nullptr), E_POINTER);
    EXPECT_EQ(config->ConfigureFilterUsingProfile(&foreign), NS_E_INVALID_PROFILE);
    // Differs from the accepted profile in its subtype alone. It loads without complaint, so the
    // refusal comes from the writer and not from the XML reader.
    IWMProfile* wmv3 = nullptr;
    ASSERT_EQ(dshow_filters_test::LoadProfile(OneVideoStream(u"{33564D57-0000-0010-8000-00AA00389B71}", 128), &wmv3),
              S_OK);
    EXPECT_EQ(config->ConfigureFilterUsingProfile(wmv3), NS_E_INVALID_STREAM);
    wmv3->Release();
    std::u16string twoVideo = OneVideoStream(kWmv2, 128);
    // Builds a second video stream by cutting out the first <streamconfig> element, up to
    // </profile>, and putting the copy back before that end tag.
    std::u16string second = twoVideo.substr(twoVideo.find(u"<streamconfig"));
    second = second.substr(0, second.find(u"</profile>"));
    // The copy becomes stream 2, so that its number does not clash with the first. The 16 is the
    // length of streamnumber="1", quotes included.
    second.replace(second.find(u"streamnumber=\"1\""), 16, u"streamnumber=\"2\"");
    twoVideo.insert(twoVideo.find(u"</profile>"), second);
    IWMProfile* two = nullptr;
    ASSERT_EQ(dshow_filters_test::LoadProfile(twoVideo, &two), S_OK);
    EXPECT_EQ(config->ConfigureFilterUsingProfile(two), NS_E_INVALID_STREAM);
    // Still one input after four refusals: a refused profile must not have touched the pins.
    EXPECT_EQ(PinCount(writer, PINDIR_INPUT), 1);

    // Connected pins stay as they are.
    ASSERT_EQ(Connect(VideoSource(1), 0, writer, 0), S_OK);
    IWMProfile* shipped = nullptr;
    ASSERT_EQ(dshow_filters_test::LoadProfileFile(dshow_filters_test::ShippedPath("KVProfile0.prx"), &shipped), S_OK);
    // The shipped profile is fine in itself, as other tests record with it; the connected input
    // alone is the reason for the refusal.
    EXPECT_EQ(config->ConfigureFilterUsingProfile(shipped), VFW_E_ALREADY_CONNECTED);
    shipped->Release();
    two->Release();
    config->Release();
}

TEST_F(AsfTest, HeaderAttributesAreKeptAsSet) {
    IBaseFilter* writer = AddByClsid(CLSID_WMAsfWriter, u"Writer");
    auto* header = Query<IWMHeaderInfo>(writer, IID_IWMHeaderInfo);
    // Starts at a value that cannot be right, so the 0 below proves that the call wrote it.
    WORD count = 9;
    EXPECT_EQ(header->GetAttributeCount(0, &count), S_OK);
    EXPECT_EQ(count, 0);
    SetText(writer, g_wszWMTitle, u"First");
    SetText(writer, g_wszWMAuthor, u"");
    SetText(writer, g_wszWMDescription, u"");
    SetText(writer, g_wszWMCopyright, u"");
    SetText(writer, g_wszWMTitle, u"Second");  // replaces
    EXPECT_EQ(header->GetAttributeCount(0, &count), S_OK);
    EXPECT_EQ(count, 4);

    WMT_ATTR_DATATYPE type{};
    WORD length = 0;
    // A null buffer asks for the needed length only, which the later call then passes in.
    ASSERT_EQ(header->GetAttributeByName(nullptr, g_wszWMTitle, &type, nullptr, &length), S_OK);
    EXPECT_EQ(type, WMT_TYPE_STRING);
    EXPECT_EQ(length, 14);  // "Second" and its NUL
    WCHAR value[8];
    // Four bytes cannot hold the 14 needed, although value itself has 16. A separate variable
    // keeps length at 14 for the call that follows.
    WORD small = 4;
    EXPECT_EQ(header->GetAttributeByName(nullptr, g_wszWMTitle, &type, reinterpret_cast<BYTE*>(value), &small),
              ASF_E_BUFFERTOOSMALL);
    ASSERT_EQ(header->GetAttributeByName(nullptr, g_wszWMTitle, &type, reinterpret_cast<BYTE*>(value), &length), S_OK);
    EXPECT_EQ(std::u16string(value), u"Second");
    ASSERT_EQ(header->GetAttributeByName(nullptr, g_wszWMAuthor, &type, nullptr, &length), S_OK);
    EXPECT_EQ(length, 2);  // an empty text is its NUL
    EXPECT_EQ(header->GetAttributeByName(nullptr, u"Rating", &type, nullptr, &length), ASF_E_NOTFOUND);

    WCHAR name[16];
    WORD nameLength = 16;
    // Index 3 is the last of the four in the order they were first set. Had replacing the title
    // moved it to the end, this would find the title instead.
    ASSERT_EQ(header->GetAttributeByIndex(3, nullptr, name, &nameLength, &type, nullptr, &length), S_OK);
    EXPECT_EQ(std::u16string(name), u"Copyright");
    EXPECT_EQ(header->GetAttributeByIndex(4, nullptr, name, &nameLength, &type, nullptr, &length), E_INVALIDARG);

    const BYTE byte = 1;
    // Attributes are taken for stream 0 only. The calls below vary one argument at a time: no
    // name, no data, and a type outside the enumeration.
    EXPECT_EQ(header->SetAttribute(1, g_wszWMTitle, WMT_TYPE_STRING, &byte, 1), NS_E_INVALID_STREAM);
    EXPECT_EQ(header->SetAttribute(0, nullptr, WMT_TYPE_STRING, &byte, 1), E_POINTER);
    EXPECT_EQ(header->SetAttribute(0, u"X", WMT_TYPE_STRING, nullptr, 4), E_POINTER);
    EXPECT_EQ(header->SetAttribute(0, u"X", static_cast<WMT_ATTR_DATATYPE>(7), &byte, 1), E_INVALIDARG);
    EXPECT_EQ(header->GetAttributeCount(0, &count), S_OK);
    // None of the refused calls may have added an entry.
    EXPECT_EQ(count, 4);
    header->Release();
}

TEST_F(AsfTest, EmptyAndOddLengthTextsStillWrite) {
    // An empty title, and an author whose byte count is odd and carries no NUL.
    std::string file = PathOf("texts.wmv");
    IBaseFilter* writer = Writer(file, "KVProfile3.prx");
    SetText(writer, g_wszWMTitle, u"");
    auto* header = Query<IWMHeaderInfo>(writer, IID_IWMHeaderInfo);
    const char16_t author[] = u"Bob";
    // Five bytes are "Bo" in four and half of the last letter. The half is dropped, so the file
    // must say "Bo".
    EXPECT_EQ(header->SetAttribute(0, g_wszWMAuthor, WMT_TYPE_STRING, reinterpret_cast<const BYTE*>(author), 5), S_OK);
    header->Release();
    ASSERT_EQ(Connect(VideoSource(3), 0, writer, kVideoPin), S_OK);
    EXPECT_EQ(RunToEnd(), EC_COMPLETE);
    Stop();
    auto facts = ProbeFile(file);
    EXPECT_EQ(Number(facts, "streams.stream.0.nb_read_frames"), 3);
    EXPECT_EQ(Fact(facts, "format.tags.title"), "");
    EXPECT_EQ(Fact(facts, "format.tags.artist"), "Bo");
}

TEST_F(AsfTest, CaptureGraphBuilderMakesTheWriterForAsf) {
    std::string file = PathOf("builder.wmv");
    ICaptureGraphBuilder2* builder = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER, IID_ICaptureGraphBuilder2,
                               reinterpret_cast<void**>(&builder)),
              S_OK);
    // The graph must be set first, because the builder adds the writer it makes to this graph.
    ASSERT_EQ(builder->SetFiltergraph(graph), S_OK);
    IBaseFilter* writer = nullptr;
    IFileSinkFilter* sink = nullptr;
    // The Asf subtype makes the builder choose the writer and name its file. Both pointers come
    // back as references that the test releases after the run.
    ASSERT_EQ(builder->SetOutputFileName(&MEDIASUBTYPE_Asf, win32::Utf8ToWide(file).c_str(), &writer, &sink), S_OK);
    TestSource* source = VideoSource(8);
    // Runs from the source straight to the writer with no compressor between, leaving the builder
    // to find the video input that other tests pick by number.
    EXPECT_EQ(builder->RenderStream(nullptr, &MEDIATYPE_Video, static_cast<IBaseFilter*>(source), nullptr, writer),
              S_OK);
    EXPECT_EQ(RunToEnd(), EC_COMPLETE);
    Stop();
    sink->Release();
    writer->Release();
    builder->Release();
    EXPECT_EQ(Number(ProbeFile(file), "streams.stream.0.nb_read_frames"), 8);
}

}  // namespace
