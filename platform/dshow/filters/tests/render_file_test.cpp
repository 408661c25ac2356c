// RenderFile through the File Source and the Media Stream Decoder: the suite's media
// files play to the end on the system renderers; damaged files fail cleanly.
#include <cstdio>
#include <fstream>
#include "graph_fixture.h"
#include "testing/temp_dir.h"
#include "win32/text.h"

namespace {

using dshow_filters_test::GraphTest;

// Makes small media files with ffmpeg and reads back how many samples a renderer in the graph has
// shown.
class RenderFileTest : public GraphTest {
protected:
    // Belongs to the test object and not to the graph, so its files outlast the TearDown and SetUp
    // calls inside the loops below.
    testing_support::TempDir dir;

    // One second of a 64x48 test picture at 10 frames a second and/or a tone.
    std::string Make(const std::string& name, const std::string& options, bool video, bool audio) {
        std::string path = dir.file(name);
        std::string cmd = "ffmpeg -v error -y";
        if (video) cmd += " -f lavfi -i testsrc=size=64x48:rate=10:duration=1";
        if (audio) cmd += " -f lavfi -i sine=frequency=440:sample_rate=22050:duration=1";
        cmd += " " + options + " '" + path + "' 2>/dev/null";
        // A failed command is reported with its text, but the path is still returned and the test
        // goes on.
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        return path;
    }
    // Returns -1 when the graph has no filter of that name or the filter has no statistics, which
    // keeps a missing renderer apart from one that showed nothing.
    LONG Rendered(const char16_t* name) {
        IBaseFilter* f = nullptr;
        if (FAILED(graph->FindFilterByName(name, &f))) return -1;
        IRendererStats* stats = nullptr;
        f->QueryInterface(IID_IRendererStats, reinterpret_cast<void**>(&stats));
        f->Release();
        LONG n = -1;
        if (stats) {
            stats->GetSamplesRendered(&n);
            stats->Release();
        }
        return n;
    }
};

TEST_F(RenderFileTest, PlaysEachKindOfFileToTheEnd) {
    struct Case {
        const char* name;
        const char* options;
        bool video, audio;
    } cases[] = {
        {"clip.mpg", "-c:v mpeg2video -c:a mp2 -f vob", true, true},
        {"clip.avi", "-c:v mjpeg -c:a pcm_s16le", true, true},
        {"clip.wmv", "-c:v wmv2 -c:a wmav2", true, true},
        {"clip.mp4", "-c:v mpeg4 -c:a aac", true, true},
        {"tone.mp3", "-c:a libmp3lame", false, true},
        {"tone.wav", "-c:a pcm_s16le", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives each file a fresh graph. Otherwise the filters of the file before would still be
        // there, and Rendered could find the wrong renderer by name. The calls pair up with the
        // framework's own: the first TearDown ends its SetUp, and its TearDown ends the last
        // SetUp.
        TearDown();
        SetUp();
        std::string path = Make(c.name, c.options, c.video, c.audio);
        // A partly rendered file also gives a success code, so the exact S_OK demands that all
        // streams found a renderer.
        ASSERT_EQ(graph->RenderFile(win32::Utf8ToWide(path).c_str(), nullptr), S_OK);
        EXPECT_EQ(RunToEnd(), EC_COMPLETE);
        Stop();
        if (c.video) {
            // One second at 10 frames a second makes 10 pictures, with one more or less allowed.
            // The number of audio samples depends on how the sound is cut into buffers, so below
            // it just has to be above zero.
            EXPECT_NEAR(Rendered(u"Video Renderer"), 10, 1);
        }
        if (c.audio) {
            EXPECT_GT(Rendered(u"Audio Renderer"), 0);
        }
    }
}

// Breaks the link in front of the decoder and expects the link behind it to go too, along with the
// decoder's output pin.
TEST_F(RenderFileTest, UnpluggingTheSourceDisconnectsTheDecodedStreams) {
    std::string path = Make("clip.avi", "-c:v mjpeg", true, false);
    ASSERT_EQ(graph->RenderFile(win32::Utf8ToWide(path).c_str(), nullptr), S_OK);
    IBaseFilter* decoder = nullptr;
    IBaseFilter* renderer = nullptr;
    ASSERT_EQ(graph->FindFilterByName(u"Media Stream Decoder", &decoder), S_OK);
    ASSERT_EQ(graph->FindFilterByName(u"Video Renderer", &renderer), S_OK);
    IPin* in = dshow_test::PinOf(decoder, PINDIR_INPUT);
    IPin* upstream = nullptr;
    ASSERT_EQ(in->ConnectedTo(&upstream), S_OK);
    // Disconnect acts on the one pin it is given, so both ends of the link need a call.
    EXPECT_EQ(graph->Disconnect(upstream), S_OK);
    EXPECT_EQ(graph->Disconnect(in), S_OK);
    IPin* shown = dshow_test::PinOf(renderer, PINDIR_INPUT);
    IPin* peer = nullptr;
    // Nothing here disconnected the renderer directly; its link has to go as a result of the
    // decoder losing its input.
    EXPECT_EQ(shown->ConnectedTo(&peer), VFW_E_NOT_CONNECTED);
    EXPECT_EQ(PinCount(decoder, PINDIR_OUTPUT), 0);
    // Plugged in again, the decoder offers its streams anew.
    EXPECT_EQ(graph->ConnectDirect(upstream, in, nullptr), S_OK);
    EXPECT_EQ(PinCount(decoder, PINDIR_OUTPUT), 1);
    shown->Release();
    upstream->Release();
    in->Release();
    renderer->Release();
    decoder->Release();
}

// Accepts either outcome for a damaged file, a refusal or a graph that plays to its end. A run
// that hangs or ends in an error event fails the test.
TEST_F(RenderFileTest, DamagedFilesFailCleanly) {
    std::string good = Make("good.avi", "-c:v mjpeg", true, false);
    std::string whole = testing_support::TempDir::ReadFile(good);
    // Covers no data at all, bytes that form no container, the first 200 bytes of a good file, and
    // its first half.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty.avi", ""},
        {"noise.mpg", std::string(4096, '\x5a')},
        {"header-only.avi", whole.substr(0, 200)},
        {"truncated.avi", whole.substr(0, whole.size() / 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        std::string path = dir.file(c.name);
        testing_support::TempDir::WriteFile(path, c.bytes);
        HRESULT hr = graph->RenderFile(win32::Utf8ToWide(path).c_str(), nullptr);
        if (SUCCEEDED(hr)) {
            // What can be read of it plays, and the stream still ends.
            EXPECT_EQ(RunToEnd(), EC_COMPLETE);
            Stop();
        }
    }
    // This name was never written to the directory, and here a failure is the one accepted result.
    EXPECT_TRUE(FAILED(graph->RenderFile(win32::Utf8ToWide(dir.file("missing.avi")).c_str(), nullptr)));
}

}  // namespace
