// WMV recording: the header attributes, the ".prx" profile read, and real recordings
// through the WM ASF Writer with each of the program's profiles.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include "dshow/wmsdk.h"
#include "engine_record_support.h"

namespace capture_test {
namespace {

// Records what SetAttribute was given.
class HeaderInfoLog : public IWMHeaderInfo {
public:
    // One record for each SetAttribute call. The texts are copied into strings of their own, so a
    // test can compare them after the caller's buffers are gone.
    struct Attribute {
        std::u16string name;
        WMT_ATTR_DATATYPE type;
        std::u16string value;  // up to the first NUL
        WORD bytes;
        WORD stream;
    };
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        // The pointer goes out without an AddRef, which works here because the counts below are
        // constants and nothing is freed by a Release.
        if (riid == IID_IUnknown || riid == IID_IWMHeaderInfo) {
            *ppv = this;
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // The log lives on the test's stack, so the count is fixed: Release never reports 0 and never
    // deletes the object.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    // The reading methods answer E_NOTIMPL, so code under test that tried to read attributes back
    // would get an error instead of made-up data.
    STDMETHODIMP GetAttributeCount(WORD, WORD*) override { return E_NOTIMPL; }
    STDMETHODIMP GetAttributeByIndex(WORD, WORD*, WCHAR*, WORD*, WMT_ATTR_DATATYPE*, BYTE*, WORD*) override {
        return E_NOTIMPL;
    }
    STDMETHODIMP GetAttributeByName(WORD*, LPCWSTR, WMT_ATTR_DATATYPE*, BYTE*, WORD*) override { return E_NOTIMPL; }
    STDMETHODIMP SetAttribute(WORD stream, LPCWSTR name, WMT_ATTR_DATATYPE type, const BYTE* value,
                              WORD bytes) override {
        // The whole length given is read, as the writer would copy it.
        std::vector<WCHAR> copy(bytes / 2);
        memcpy(copy.data(), value, bytes);
        // The length is tested first because back() must not be called on an empty vector.
        EXPECT_TRUE(bytes >= 2 && copy.back() == 0) << "the value ends with its NUL";
        // The value is rebuilt from the pointer and so stops at the first NUL, while bytes keeps
        // the full length given. Comparing both shows text padded after its terminator.
        attributes.push_back({name, type, std::u16string(copy.data()), bytes, stream});
        return S_OK;
    }
    std::vector<Attribute> attributes;
};

// The block starts zeroed and each path copy stops one byte before the end of its field, so both
// paths stay terminated; a longer path would be cut. The description is left empty on purpose, as
// the header test expects an attribute for it too.
WmvStartBlock Block(const std::string& output, const std::string& profile) {
    WmvStartBlock b = {};
    strncpy(b.outputPath, output.c_str(), sizeof b.outputPath - 1);
    strncpy(b.profilePath, profile.c_str(), sizeof b.profilePath - 1);
    strcpy(b.title, "Holiday");
    strcpy(b.author, "Lumetra");
    strcpy(b.description, "");
    strcpy(b.copyright, "(c) 2026");
    return b;
}

std::string Profile(int n) { return testing_support::BinDir() + "/KVProfile" + std::to_string(n) + ".prx"; }

TEST(WmvHeader, ExactlyTheFourAttributesInOrderAlsoWhenEmpty) {
    CCaptureEngine engine;
    WmvStartBlock b = Block("/tmp/x.wmv", "/tmp/p.prx");
    // A field filled to its end without a NUL is read up to the end of the field only.
    memset(b.copyright, 'C', sizeof b.copyright);
    HeaderInfoLog log;
    EXPECT_EQ(engine.SetHeaderAttributes(&log, &b), S_OK);
    // This has to stop the test, since the loop below indexes four entries.
    ASSERT_EQ(log.attributes.size(), 4u);
    const char16_t* names[] = {u"Title", u"Author", u"Description", u"Copyright"};
    const std::u16string values[] = {u"Holiday", u"Lumetra", u"", std::u16string(100, u'C')};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(log.attributes[i].name, names[i]);
        EXPECT_EQ(log.attributes[i].type, WMT_TYPE_STRING);
        EXPECT_EQ(log.attributes[i].stream, 0);
        EXPECT_EQ(log.attributes[i].value, values[i]);
        EXPECT_EQ(log.attributes[i].bytes, (values[i].size() + 1) * 2);
    }
}

class ProfileFileTest : public testing_support::TempDirTest {
protected:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr))); }
    void TearDown() override { CoUninitialize(); }
    // Loads a profile and returns the result, checking on the way that a profile comes back
    // exactly when the call succeeds. The reference received is released here, so callers look at
    // the HRESULT alone.
    HRESULT Load(const std::string& path) {
        IWMProfile* profile = nullptr;
        HRESULT hr = engine.LoadProfileFromFile(path.c_str(), &profile);
        EXPECT_EQ(SUCCEEDED(hr), profile != nullptr);
        if (profile) profile->Release();
        return hr;
    }
    // As a fixture member the engine is constructed before SetUp initializes COM and destroyed
    // after TearDown has closed it. It is never opened on a device; loading a profile has to work
    // without one.
    CCaptureEngine engine;
};

TEST_F(ProfileFileTest, TheProgramsProfilesLoad) {
    for (int n = 0; n < 8; ++n) EXPECT_EQ(Load(Profile(n)), S_OK) << n;
}

TEST_F(ProfileFileTest, UnreadableOrBrokenProfilesFail) {
    // The path is that of a profile which loads in the test above, so the error can only be due to
    // the null output pointer.
    EXPECT_EQ(engine.LoadProfileFromFile(Profile(0).c_str(), nullptr), E_POINTER);
    EXPECT_EQ(Load(tmp.file("missing.prx")), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(Load(tmp.path()), E_FAIL);  // not a file on disk
    testing_support::TempDir::WriteFile(tmp.file("empty.prx"), "");
    EXPECT_TRUE(FAILED(Load(tmp.file("empty.prx"))));
    testing_support::TempDir::WriteFile(tmp.file("text.prx"), "<profile version=\"589824\">");  // 8-bit text
    EXPECT_TRUE(FAILED(Load(tmp.file("text.prx"))));
}

// A profile whose size is odd or whose text has no terminator is read within its buffer
// (the sanitizer build checks the bounds) and still parses.
TEST_F(ProfileFileTest, OddSizedAndUnterminatedFilesStayInsideTheBuffer) {
    const std::string text = testing_support::TempDir::ReadFile(Profile(3));
    // More than 100 bytes guarantees that the cut below is exactly 101 bytes long, which is 50
    // two-byte characters and half of another.
    ASSERT_GT(text.size(), 100u);
    testing_support::TempDir::WriteFile(tmp.file("odd.prx"), text + "\x20");
    EXPECT_EQ(Load(tmp.file("odd.prx")), S_OK);
    testing_support::TempDir::WriteFile(tmp.file("cut.prx"), text.substr(0, 101));
    EXPECT_TRUE(FAILED(Load(tmp.file("cut.prx"))));
}

class WmvRecordingTest : public EngineFixture {
protected:
    // Sleeps on the test's own thread while the recording runs. No messages are dispatched
    // meanwhile, so a completion message stays queued until the test takes it.
    void Wait(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }
};

// The parameter is the number of the profile, which also goes into the output file's name.
class WmvProfileTest : public WmvRecordingTest, public ::testing::WithParamInterface<int> {};

TEST_P(WmvProfileTest, RecordsVideoAndSound) {
    const int n = GetParam();
    OpenAndPreview(dshow::kTestPatternDeviceName, "NULL", 320, 240);
    const std::string path = tmp.file("WMV_" + std::to_string(n) + ".wmv");
    WmvStartBlock block = Block(path, Profile(n));
    ASSERT_TRUE(engine->StartWmv(&block));
    EXPECT_TRUE(engine->m_capturing);
    EXPECT_EQ(engine->m_captureKind, CAPTURE_KIND_WMV);
    // The time is measured because a sleep may overrun. If the wait really took 1.08 seconds, a
    // duration from 0.93 to 1.23 is accepted.
    const auto begin = std::chrono::steady_clock::now();
    Wait(1.0);
    const double ran = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    ASSERT_TRUE(engine->StopWmv());
    // The helper also checks that exactly one message was posted. For WMV its lParam is expected
    // to be 0.
    EXPECT_EQ(CompletionPosted(WM_CAPTURE_WMV_DONE), 0);
    auto facts = Probe(path);
    EXPECT_EQ(facts["format_name"], "asf");
    EXPECT_EQ(facts["v.codec_name"], "wmv2");
    EXPECT_EQ(facts["a.codec_name"], "wmav2");
    // A missing duration is read as -1, which is far outside the tolerance and fails here.
    EXPECT_NEAR(Number(facts, "duration"), ran, 0.15);
    // Sound and picture start together and last as long.
    EXPECT_NEAR(Number(facts, "a.start_time"), Number(facts, "v.start_time"), 0.05);
    EXPECT_NEAR(Number(facts, "a.duration"), Number(facts, "v.duration"), 0.1);
}

// The end of the range is excluded, so profiles 0 to 7 are run.
INSTANTIATE_TEST_SUITE_P(Profiles, WmvProfileTest, ::testing::Range(0, 8));

TEST_F(WmvRecordingTest, TheHeaderTextsReachTheFile) {
    OpenAndPreview(dshow::kTestPatternDeviceName, "NULL", 320, 240);
    const std::string path = tmp.file("tags.wmv");
    WmvStartBlock block = Block(path, Profile(0));
    ASSERT_TRUE(engine->StartWmv(&block));
    Wait(0.5);
    ASSERT_TRUE(engine->StopWmv());
    // The path is in single quotes because the command is one string, and a space in the path
    // would otherwise split it.
    const std::string tags =
        CommandOutput("ffprobe -v error -show_entries format_tags -of default=nw=1 '" + path + "'");
    // The texts are looked for anywhere in the output, whatever tag name ffprobe prints for them.
    // The empty description leaves nothing to look for.
    EXPECT_NE(tags.find("Holiday"), std::string::npos) << tags;
    EXPECT_NE(tags.find("Lumetra"), std::string::npos) << tags;
    EXPECT_NE(tags.find("(c) 2026"), std::string::npos) << tags;
}

TEST_F(WmvRecordingTest, SplitContinuesInANewFile) {
    OpenAndPreview(dshow::kTestPatternDeviceName, "NULL", 320, 240);
    const std::string first = tmp.file("WMV_1.wmv");
    const std::string second = tmp.file("WMV_1_1.wmv");
    WmvStartBlock block = Block(first, Profile(2));
    ASSERT_TRUE(engine->StartWmv(&block));
    Wait(1.0);
    // The refused call must also leave the running recording alone: the WMV split right after it
    // has to succeed and both files are probed at the end.
    EXPECT_FALSE(engine->SplitAvi(second.c_str()));  // not an AVI recording
    ASSERT_TRUE(engine->SplitWmv(second.c_str()));
    EXPECT_TRUE(engine->m_capturing);
    Wait(1.0);
    ASSERT_TRUE(engine->StopWmv());
    // One message stands for the whole recording, although it was written to two files.
    EXPECT_EQ(TakeCompletions().size(), 1u);
    for (const std::string& part : {first, second}) {
        auto facts = Probe(part);
        EXPECT_EQ(facts["v.codec_name"], "wmv2") << part;
        EXPECT_EQ(facts["a.codec_name"], "wmav2") << part;
        // The parts are compared with the nominal second, not a measured time, so the tolerance is
        // wide: 0.6 to 1.4 seconds passes.
        EXPECT_NEAR(Number(facts, "duration"), 1.0, 0.4) << part;
    }
}

TEST_F(WmvRecordingTest, AMissingProfileFailsTheStartAndThePreviewRecovers) {
    OpenAndPreview(dshow::kTestPatternDeviceName, "NULL", 320, 240);
    // The temporary directory holds no such file, so the start fails on the profile while the
    // output path is usable.
    WmvStartBlock block = Block(tmp.file("x.wmv"), tmp.file("KVProfile9.prx"));
    EXPECT_FALSE(engine->StartWmv(&block));
    EXPECT_FALSE(engine->m_capturing);
    // After the failed start, a stop and a new preview must both succeed on the same engine,
    // without opening it again.
    EXPECT_TRUE(engine->Stop(FALSE));
    EXPECT_TRUE(engine->StartPreview());
    // A recording that never started must not report completion.
    EXPECT_TRUE(TakeCompletions().empty());
}

}  // namespace
}  // namespace capture_test
