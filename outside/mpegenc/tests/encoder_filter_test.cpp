// The encoder's contract with the capture engine: the class is registered, the five
// interfaces answer at the positions the engine calls, every other position accepts,
// the pins take what the engine connects and IFileSinkFilter keeps the path.
#include <gtest/gtest.h>
#include <vector>
#include "call_at.h"
#include "dshow_test/test_filters.h"
#include "mpeg_encoder_filter.h"
#include "testing/temp_dir.h"

namespace {

using namespace mpegenc;
using dshow_test::PcmFormat;
using dshow_test::PcmType;
using dshow_test::VideoType;
using mpegenc_test::CallAt;

// Gives each test a fresh filter on which the fixture holds one reference. A test has to release
// every interface it queries, or the count check in TearDown fails.
class EncoderFilterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        encoder = new CMpegEncoder(nullptr);
        // A new filter starts with a count of zero, so this takes the reference that TearDown
        // gives back.
        encoder->AddRef();
    }
    void TearDown() override {
        // Zero proves that the test returned all its references and that the filter was destroyed
        // before COM is shut down.
        EXPECT_EQ(encoder->Release(), 0u);
        CoUninitialize();
    }
    // The result carries a reference the caller must release. It points at the requested
    // interface's own method table, which is what CallAt indexes.
    IUnknown* Query(REFIID iid) {
        IUnknown* p = nullptr;
        EXPECT_EQ(encoder->QueryInterface(iid, reinterpret_cast<void**>(&p)), S_OK);
        return p;
    }
    CMpegEncoder* encoder = nullptr;
};

// Calls by number instead of by name, because a method moved within an interface would still
// compile and pass a call by name. Each case then checks that the value landed in the expected
// setting.
TEST_F(EncoderFilterTest, EachUsedPositionDoesWhatItsValueAsks) {
    struct Case {
        const GUID* iid;
        // Counted from the start of the table. QueryInterface, AddRef and Release take 0 to 2, so
        // an interface's first own method is 3.
        int position;
        // CallAt picks the function signature from the number of arguments, so this list must
        // match the method's parameter count; only 1, 2 and 4 are supported.
        std::vector<int> args;
        bool (*holds)(const EncoderSettings&);
    } cases[] = {
        {&IID_IMpegEncoderConfig, 3, {9}, [](const EncoderSettings& s) { return s.streamType == 9; }},
        {&IID_IMpegEncoderConfig, 5, {6500000}, [](const EncoderSettings& s) { return s.videoBitRate == 6500000; }},
        {&IID_IMpegEncoderConfig, 8, {3}, [](const EncoderSettings& s) { return s.frameRateCode == 3; }},
        {&IID_IMpegEncoderConfig, 10, {4000}, [](const EncoderSettings& s) { return s.maxFileSizeMB == 4000; }},
        {&IID_IMpegEncoderConfig, 13, {1}, [](const EncoderSettings& s) { return s.elementaryStreams; }},
        {&IID_IMpegEncoderConfig, 27, {192}, [](const EncoderSettings& s) { return s.audioBitRateK == 192; }},
        {&IID_IMpegEncoderConfig, 29, {48000}, [](const EncoderSettings& s) { return s.audioSampleRate == 48000; }},
        {&IID_IMpegEncoderConfig, 31, {2}, [](const EncoderSettings& s) { return s.audioChannels == 2; }},
        {&IID_IMpegEncoderConfig,
         54,
         {352, 576},
         [](const EncoderSettings& s) { return s.width == 352 && s.height == 576; }},
        {&IID_IMpegEncoderQuality, 3, {0}, [](const EncoderSettings& s) { return !s.closedGop; }},
        {&IID_IMpegEncoderQuality, 5, {0}, [](const EncoderSettings& s) { return !s.bFrames; }},
        {&IID_IMpegEncoderQuality, 7, {1}, [](const EncoderSettings& s) { return s.rateDistortion; }},
        {&IID_IMpegEncoderQuality, 9, {1}, [](const EncoderSettings& s) { return s.trellis; }},
        {&IID_IMpegEncoderQuality, 15, {32, 32, 16, 16}, [](const EncoderSettings& s) { return s.searchRange == 32; }},
        {&IID_IMpegEncoderStreamOptions,
         3,
         {100, 10},
         [](const EncoderSettings& s) { return s.pieceSizeMB == 100 && s.flushFrames == 10; }},
        {&IID_IMpegEncoderLongDvd, 3, {1}, [](const EncoderSettings& s) { return s.longDvd; }},
    };
    for (const Case& c : cases) {
        // Names the slot when a check fails, since all the cases share the same lines.
        SCOPED_TRACE(c.position);
        IUnknown* iface = Query(*c.iid);
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(CallAt(iface, c.position, c.args), S_OK);
        EXPECT_TRUE(c.holds(encoder->Settings()));
        iface->Release();
    }
}

// Walks every slot of the five tables, so that a call the encoder has no use for still succeeds.
TEST_F(EncoderFilterTest, EveryOtherPositionAcceptsAndReturnsOk) {
    struct Table {
        const GUID* iid;
        // The last slot, included in the loop: 54 means 52 calls, 3 to 54. It has to grow with the
        // interface.
        int last;
    } tables[] = {{&IID_IMpegEncoderConfig, 54},
                  {&IID_IMpegEncoderOutput, 4},
                  {&IID_IMpegEncoderQuality, 15},
                  {&IID_IMpegEncoderStreamOptions, 3},
                  {&IID_IMpegEncoderLongDvd, 3}};
    for (const Table& t : tables) {
        IUnknown* iface = Query(*t.iid);
        ASSERT_NE(iface, nullptr);
        for (int position = 3; position <= t.last; ++position) {
            SCOPED_TRACE(position);
            // This method writes through a pointer, and the integer 1 passed in its place would be
            // taken as an address.
            if (t.iid == &IID_IMpegEncoderOutput && position == 3) continue;  // the count getter
            // One argument of 1 suits most slots. The lines below replace it where the method
            // takes more arguments or accepts only particular values, as with the channel count,
            // where 1 is refused.
            std::vector<int> args{1};
            if (t.iid == &IID_IMpegEncoderConfig && position == 29) args = {48000};
            if (t.iid == &IID_IMpegEncoderConfig && position == 31) args = {2};
            if (t.iid == &IID_IMpegEncoderConfig && position == 54) args = {720, 480};
            if (t.iid == &IID_IMpegEncoderQuality && position == 15) args = {16, 16, 8, 8};
            if (t.iid == &IID_IMpegEncoderStreamOptions) args = {100, 10};
            EXPECT_EQ(CallAt(iface, position, args), S_OK);
        }
        iface->Release();
    }
    // The engine's unused pair of IMpegEncoderConfig (17, 18) answers too.
    auto* config = static_cast<IMpegEncoderConfig*>(Query(IID_IMpegEncoderConfig));
    // The loop has already reached these two by number; here they are called through the declared
    // type.
    EXPECT_EQ(config->SetValueA(5), S_OK);
    EXPECT_EQ(config->SetValueB(6), S_OK);
    config->Release();
}

// Each value lies outside what the encoder can use, and the setter has to say so at once instead
// of leaving it to the start of a recording.
TEST_F(EncoderFilterTest, RefusesValuesItCannotHonour) {
    auto* config = static_cast<IMpegEncoderConfig*>(Query(IID_IMpegEncoderConfig));
    EXPECT_EQ(config->SetAudioSampleRate(44100), E_INVALIDARG);
    EXPECT_EQ(config->SetAudioChannels(1), E_INVALIDARG);
    // Frame-rate codes run from 1 to 8, so 9 is the first one past the table.
    EXPECT_EQ(config->SetFrameRateCode(9), E_INVALIDARG);
    // ResolveProfile limits pictures to 720 x 576, so a larger size is refused, not silently
    // reduced.
    EXPECT_EQ(config->SetFrameSize(1920, 1080), E_INVALIDARG);
    // Zero stands for "use the profile's rate" inside EncoderSettings, and that state is had by
    // not calling the setter.
    EXPECT_EQ(config->SetVideoBitRate(0), E_INVALIDARG);
    config->Release();
    auto* output = static_cast<IMpegEncoderOutput*>(Query(IID_IMpegEncoderOutput));
    EXPECT_EQ(output->GetFileCount(nullptr), E_POINTER);
    // Starts at -1 so that a zero afterwards must have been written by the call.
    int count = -1;
    EXPECT_EQ(output->GetFileCount(&count), S_OK);
    EXPECT_EQ(count, 0);  // nothing recorded yet
    output->Release();
}

TEST_F(EncoderFilterTest, FileSinkKeepsThePath) {
    auto* sink = static_cast<IFileSinkFilter*>(Query(IID_IFileSinkFilter));
    EXPECT_EQ(sink->SetFileName(nullptr, nullptr), E_POINTER);
    LPOLESTR name = nullptr;
    // Has to run before the first successful SetFileName, as it checks the answer when there is no
    // path yet.
    EXPECT_EQ(sink->GetCurFile(&name, nullptr), E_FAIL);
    EXPECT_EQ(sink->SetFileName(u"/tmp/Récit 1.mpg", nullptr), S_OK);
    // The path goes in as UTF-16 and is kept as UTF-8, where é becomes the two bytes C3 A9. The
    // literal is split because the c of "cit" would otherwise be read as another hex digit of the
    // escape.
    EXPECT_EQ(encoder->Settings().path,
              "/tmp/R\xC3\xA9"
              "cit 1.mpg");
    AM_MEDIA_TYPE mt;
    ASSERT_EQ(sink->GetCurFile(&name, &mt), S_OK);
    EXPECT_EQ(std::u16string(name), u"/tmp/Récit 1.mpg");
    // GetCurFile hands over a copy that belongs to the caller.
    CoTaskMemFree(name);
    sink->Release();
}

TEST_F(EncoderFilterTest, VideoOnPinZeroAndPcmStereo48kOnPinOne) {
    ASSERT_EQ(encoder->GetPinCount(), 2);
    CBasePin* video = encoder->GetPin(0);
    CBasePin* audio = encoder->GetPin(1);
    PIN_DIRECTION dir;
    video->QueryDirection(&dir);
    EXPECT_EQ(dir, PINDIR_INPUT);
    audio->QueryDirection(&dir);
    EXPECT_EQ(dir, PINDIR_INPUT);

    // Frame times are in units of 100 ns: 333667 is about 29.97 frames a second, 400000 is exactly
    // 25.
    CMediaType yuy2 = VideoType(MEDIASUBTYPE_YUY2, 720, 480, 333667);
    CMediaType rgb = VideoType(MEDIASUBTYPE_RGB24, 720, 576, 400000);
    CMediaType pcm = PcmType(PcmFormat(48000, 2, 16));
    EXPECT_EQ(video->QueryAccept(&yuy2), S_OK);
    EXPECT_EQ(video->QueryAccept(&rgb), S_OK);
    // A refusal may be S_FALSE, which counts as success for FAILED(), so these checks compare with
    // S_OK itself.
    EXPECT_NE(video->QueryAccept(&pcm), S_OK);
    EXPECT_EQ(audio->QueryAccept(&pcm), S_OK);
    EXPECT_NE(audio->QueryAccept(&yuy2), S_OK);
    // Each type differs from the accepted one in a single property (rate, channels, then sample
    // depth), so each check covers one rule.
    CMediaType wrong[] = {PcmType(PcmFormat(44100, 2, 16)), PcmType(PcmFormat(48000, 1, 16)),
                          PcmType(PcmFormat(48000, 2, 8))};
    for (CMediaType& mt : wrong) EXPECT_NE(audio->QueryAccept(&mt), S_OK);
    CMediaType odd = VideoType(MEDIASUBTYPE_YUY2, 8, 8, 333667);  // too small to encode
    EXPECT_NE(video->QueryAccept(&odd), S_OK);
}

// Does without the fixture because the filter must come from the registered module through
// CoCreateInstance, not from a direct new. Registration has to come first, as it is what lets COM
// find the class.
TEST(EncoderRegistrationTest, CreatedByItsClsidAfterRegsvr32) {
    ASSERT_TRUE(testing_support::RegisterModule("kvmpeg2enc.so"));
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    IBaseFilter* filter = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_MpegEncoder, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                               reinterpret_cast<void**>(&filter)),
              S_OK);
    const GUID* iids[] = {&IID_IMpegEncoderConfig,        &IID_IMpegEncoderOutput,  &IID_IMpegEncoderQuality,
                          &IID_IMpegEncoderStreamOptions, &IID_IMpegEncoderLongDvd, &IID_IFileSinkFilter};
    for (const GUID* iid : iids) {
        IUnknown* p = nullptr;
        EXPECT_EQ(filter->QueryInterface(*iid, reinterpret_cast<void**>(&p)), S_OK);
        // The check above does not stop the test, so p can still be null here.
        if (p) p->Release();
    }
    CLSID clsid;
    filter->GetClassID(&clsid);
    EXPECT_TRUE(IsEqualCLSID(clsid, CLSID_MpegEncoder));
    // Must reach zero before CoUninitialize, and does so only if each reference taken in the loop
    // was given back.
    EXPECT_EQ(filter->Release(), 0u);
    CoUninitialize();
}

}  // namespace
