// The "Audio Dump" writer: registration, its one pin and file sink, the bytes in the
// order they arrive, and a failed write ending the stream.
#include <gtest/gtest.h>

#include <string>

#include "dump/dump.h"
#include "mp3enc_test/audio_graph.h"
#include "testing/file_size_limit.h"
#include "testing/temp_dir.h"
#include "win32/text.h"

namespace {

// Each test gets a fresh graph holding a push source already connected to the dump filter, so a
// test only has to name the file, run and push.
class DumpTest : public dshow_test::GraphTest {
protected:
    // Registered once for the suite, and before any SetUp, because Create finds the filter by its
    // class identifier.
    static void SetUpTestSuite() { ASSERT_TRUE(testing_support::RegisterModule("KVDump3.so")); }

    void SetUp() override {
        GraphTest::SetUp();
        CMediaType type;
        type.SetType(&MEDIATYPE_Audio);
        type.SetSubtype(&MEDIASUBTYPE_MP3);
        HRESULT hr = S_OK;
        source = Add(new mp3enc_test::PushSource(type, &hr), u"Source");
        dump = Create(CLSID_KVAudioDump, u"Audio Dump");
        ASSERT_NE(dump, nullptr);
        sink = Query<IFileSinkFilter>(dump, IID_IFileSinkFilter);
        ASSERT_NE(sink, nullptr);
        ASSERT_EQ(S_OK, Connect(source, dump));
    }
    // Hands back the HRESULT unchecked, since some tests expect the name to be refused.
    HRESULT SetFile(const std::string& path) { return sink->SetFileName(win32::Utf8ToWide(path).c_str(), nullptr); }
    // Expects the sample to be accepted, so it suits only streams that are still healthy; the
    // failed-write test calls the source directly.
    void Push(const std::string& bytes, REFERENCE_TIME start) {
        EXPECT_EQ(S_OK, source->Push(bytes.data(), static_cast<LONG>(bytes.size()), &start));
    }

    testing_support::TempDir tmp;
    mp3enc_test::PushSource* source = nullptr;
    IBaseFilter* dump = nullptr;
    IFileSinkFilter* sink = nullptr;
};

TEST_F(DumpTest, OneInputPinAndTheFileItWasGiven) {
    IEnumPins* pins = nullptr;
    ASSERT_EQ(S_OK, dump->EnumPins(&pins));
    IPin* pin = nullptr;
    int count = 0;
    // Next hands out a counted reference for each pin, so each one is released inside the loop.
    while (pins->Next(1, &pin, nullptr) == S_OK) {
        PIN_DIRECTION dir;
        pin->QueryDirection(&dir);
        EXPECT_EQ(dir, PINDIR_INPUT);
        pin->Release();
        ++count;
    }
    pins->Release();
    EXPECT_EQ(count, 1);

    LPOLESTR name = nullptr;
    // Must come before the first SetFile: with no name set, the query fails instead of giving an
    // empty name.
    EXPECT_EQ(E_FAIL, sink->GetCurFile(&name, nullptr));
    ASSERT_EQ(S_OK, SetFile(tmp.file("a.mp3")));
    ASSERT_EQ(S_OK, sink->GetCurFile(&name, nullptr));
    EXPECT_EQ(win32::WideToUtf8(name), tmp.file("a.mp3"));
    // The returned name is a task-allocator copy that belongs to the caller.
    CoTaskMemFree(name);
    EXPECT_EQ(E_POINTER, sink->SetFileName(nullptr, nullptr));
}

TEST_F(DumpTest, WritesTheBytesInArrivalOrderAndStartsAfreshEachRun) {
    const std::string path = tmp.file("out.mp3");
    testing_support::TempDir::WriteFile(path, std::string(100, 'x'));  // an earlier file is replaced
    ASSERT_EQ(S_OK, SetFile(path));
    ASSERT_EQ(S_OK, control->Run());
    EXPECT_EQ(VFW_E_WRONG_STATE, SetFile(tmp.file("other.mp3")));  // not while running
    Push("first", 300);
    Push("second", 100);  // earlier stamps do not reorder the file
    Push("third", 200);
    ASSERT_EQ(S_OK, control->Stop());
    EXPECT_EQ(testing_support::TempDir::ReadFile(path), "firstsecondthird");

    // The second run names no file again, so the name outlives Stop. "again" is 5 bytes against
    // the 16 of "firstsecondthird"; a file that was not emptied would still show the old tail.
    ASSERT_EQ(S_OK, control->Run());
    Push("again", 0);
    ASSERT_EQ(S_OK, control->Stop());
    EXPECT_EQ(testing_support::TempDir::ReadFile(path), "again");
}

TEST_F(DumpTest, AFileThatCannotBeMadeFailsTheRun) {
    EXPECT_TRUE(FAILED(control->Run()));  // no name given
    // A failed Run can leave part of the graph started, and a name is refused while running, so
    // the graph is stopped before the next SetFile.
    control->Stop();
    // The name itself is accepted although its folders do not exist; the failure shows when Run
    // tries to make the file.
    ASSERT_EQ(S_OK, SetFile(tmp.file("missing/folder/out.mp3")));
    EXPECT_TRUE(FAILED(control->Run()));
    control->Stop();
}

TEST_F(DumpTest, AFailedWriteAbortsTheStream) {
    ASSERT_EQ(S_OK, SetFile(tmp.file("full.mp3")));
    // Set before Run so that it covers the whole stream: four blocks of 65536 bytes make 262144,
    // far above the 1000 allowed.
    testing_support::FileSizeLimit full(1000);
    ASSERT_EQ(S_OK, control->Run());
    // Enough to get past any buffering; later samples are refused, not written.
    const std::string block(64 * 1024, 'm');
    for (int i = 0; i < 4; ++i) {
        const REFERENCE_TIME start = i;
        // The result is ignored on purpose, as it depends on whether the failure has already
        // surfaced.
        source->Push(block.data(), static_cast<LONG>(block.size()), &start);
    }
    EXPECT_EQ(WaitCompletion(5000), EC_ERRORABORT);
    EXPECT_EQ(S_OK, control->Stop());
}

}  // namespace
