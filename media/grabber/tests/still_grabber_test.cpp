// The still grabber over real playback graphs of files the ffmpeg program makes.
#include <gtest/gtest.h>

#include "dshow/dshow.h"
#include "grabber/still_grabber.h"
#include "grabber_support.h"
#include "testing/temp_dir.h"
#include "testing/window_support.h"
#include "user/wingdi.h"

using grabber_test::Ffmpeg;

namespace {

// Takes stills from many kinds of files, then tests the graph functions beneath the grabber one by
// one. Clips are made in a single known colour, so a correct still can be recognised by its
// dominant colour even after lossy coding and scaling. The fixture registers the modules and
// starts COM before each test, and every test makes its own files in a temporary directory.
constexpr uint32_t kColour = 0x2080C0;

// The real still capture and colour converter modules are registered, so pictures pass through the
// actual filters.
class StillGrabber : public testing_support::TempDirTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(testing_support::RegisterModule("KVStillCap.so"));
        ASSERT_TRUE(testing_support::RegisterModule("KVColorSpaceConverter.so"));
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    }
    void TearDown() override { CoUninitialize(); }

    // A clip of one colour, with sound unless `sound` is empty.
    std::string Clip(const std::string& name, const std::string& codecs,
                     const std::string& sound = "-f lavfi -i sine=d=2") {
        const std::string path = tmp.file(name);
        // A failed conversion is only recorded here; the path is returned all the same, and the
        // checks that use the file then fail too.
        EXPECT_TRUE(Ffmpeg("-f lavfi -i color=c=0x2080C0:s=320x240:d=2 " + sound + " " + codecs, path)) << name;
        return path;
    }
};

}  // namespace

TEST_F(StillGrabber, ThumbnailsOfEveryKindOfFile) {
    struct Case {
        const char* what;
        std::string path;
        bool opens;
        bool picture;  // a bitmap of the clip's colour
    };
    const std::string avi = Clip("clip.avi", "-c:v mpeg4 -c:a pcm_s16le");
    std::vector<uint8_t> truncated = [&] {
        std::string bytes = testing_support::TempDir::ReadFile(avi);
        // Half of the file is kept, so the start of the AVI is intact while its end, where the
        // index usually lies, is missing.
        return std::vector<uint8_t>(bytes.begin(), bytes.begin() + ptrdiff_t(bytes.size() / 2));
    }();
    testing_support::TempDir::WriteFile(tmp.file("cut.avi"), std::string(truncated.begin(), truncated.end()));
    testing_support::TempDir::WriteFile(tmp.file("notes.txt"), "not a media file\n");
    const Case cases[] = {
        {"AVI, MPEG-4 and PCM", avi, true, true},
        {"WMV", Clip("clip.wmv", "-c:v wmv2 -c:a wmav2"), true, true},
        {"MP4, H.264 and AAC", Clip("clip.mp4", "-c:v libx264 -pix_fmt yuv420p -c:a aac"), true, true},
        {"MPEG-2 program stream", Clip("clip.mpg", "-c:v mpeg2video -c:a mp2 -f dvd"), true, true},
        {"sound stream first", Clip("first.avi", "-map 1:a -map 0:v -c:v mpeg4 -c:a pcm_s16le"), true, true},
        {"WAV, no video", Clip("sound.wav", "-map 1:a", "-f lavfi -i sine=d=2"), true, false},
        {"MP3, no video", Clip("sound.mp3", "-map 1:a -c:a libmp3lame", "-f lavfi -i sine=d=2"), true, false},
        {"text", tmp.file("notes.txt"), false, false},
        {"missing", tmp.file("missing.avi"), false, false},
        {"truncated AVI", tmp.file("cut.avi"), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CStillGrabber grabber;
        EXPECT_EQ(bool(grabber.Open(c.path.c_str())), c.opens);
        // An invalid, non-null value shows that GrabStill itself clears the output when there is
        // no picture.
        HBITMAP bitmap = reinterpret_cast<HBITMAP>(1);
        // True even for files that did not open: without a still filter the grabber reports
        // success and a null bitmap.
        EXPECT_TRUE(grabber.GrabStill(&bitmap, 80, 60));
        if (!c.picture) {
            EXPECT_EQ(bitmap, nullptr);
            continue;
        }
        ASSERT_NE(bitmap, nullptr);
        int w = 0, h = 0;
        const std::vector<uint32_t> pixels = testing_support::BitmapPixels(bitmap, &w, &h);
        DeleteObject(bitmap);
        EXPECT_EQ(w, 80);
        EXPECT_EQ(h, 60);
        // The dominant colour, not one pixel, is compared, so a few stray pixels from coding or
        // scaling do not matter.
        const uint32_t dominant = grabber_test::DominantColour(pixels);
        EXPECT_TRUE(grabber_test::Near(dominant, kColour, 10)) << std::hex << dominant;
    }
}

TEST_F(StillGrabber, LongNamesFailRatherThanNameAnotherFile) {
    const std::string avi = Clip("clip.avi", "-c:v mpeg4 -c:a pcm_s16le");
    // The same file through a path of more than 260 characters.
    std::string longPath = tmp.path();
    while (longPath.size() <= 260) longPath += "/.";
    // Each "/." names the same directory, so the path still leads to the clip but has at least 261
    // + 9 = 270 characters. A name cut to fit would point elsewhere.
    longPath += "/clip.avi";
    CStillGrabber grabber;
    EXPECT_FALSE(grabber.Open(longPath.c_str()));
    HBITMAP bitmap = reinterpret_cast<HBITMAP>(1);
    // Open refused the name before building a graph, so this is the same no-picture success as for
    // a file without video.
    EXPECT_TRUE(grabber.GrabStill(&bitmap, 80, 60));
    EXPECT_EQ(bitmap, nullptr);
}

TEST_F(StillGrabber, GraphFunctionsFindAndCutTheVideoChain) {
    const std::string avi = Clip("clip.avi", "-c:v mpeg4 -c:a pcm_s16le");
    IGraphBuilder* graph = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                               reinterpret_cast<void**>(&graph)),
              S_OK);
    std::u16string wide(avi.begin(), avi.end());
    ASSERT_EQ(graph->RenderFile(wide.c_str(), nullptr), S_OK);
    IBaseFilter* renderer = FindVideoRenderer(graph);
    ASSERT_NE(renderer, nullptr);
    IBaseFilter* source = FindSourceFilter(graph);
    ASSERT_NE(source, nullptr);
    // A source has no input pins, and asking for a pin that does not exist gives null.
    EXPECT_EQ(FindFilterPin(source, PINDIR_INPUT, 0), nullptr);
    IPin* sourceOut = FindFilterPin(source, PINDIR_OUTPUT, 0);
    ASSERT_NE(sourceOut, nullptr);
    EXPECT_FALSE(IsVideoPin(sourceOut));  // a byte stream
    sourceOut->Release();
    EXPECT_EQ(FindFilterPin(source, PINDIR_OUTPUT, 1), nullptr);
    // With a null graph the answer is S_FALSE, a success code, so a caller testing with SUCCEEDED
    // would not notice it.
    EXPECT_EQ(ConnectFilters(nullptr, source, 0, renderer, 0), S_FALSE);

    IBaseFilter* video = nullptr;
    // This does more than search: it returns the filter whose output carries the video and also
    // cuts what followed, as the checks below show.
    FindVideoOutput(graph, source, &video);
    ASSERT_NE(video, nullptr);
    IPin* videoOut = FindFilterPin(video, PINDIR_OUTPUT, 0);
    ASSERT_NE(videoOut, nullptr);
    EXPECT_TRUE(IsVideoPin(videoOut));
    IPin* peer = nullptr;
    EXPECT_EQ(videoOut->ConnectedTo(&peer), VFW_E_NOT_CONNECTED);  // cut free
    videoOut->Release();
    // The video renderer left the graph; the sound renderer stayed.
    FILTER_INFO info{};
    EXPECT_EQ(renderer->QueryFilterInfo(&info), S_OK);
    // A null graph pointer means the filter has been removed; it also means that no reference came
    // with the info that would need releasing.
    EXPECT_EQ(info.pGraph, nullptr);
    renderer->Release();
    EXPECT_EQ(FindVideoRenderer(graph), nullptr);

    // The sound chain comes apart pin by pin.
    IPin* soundOut = FindFilterPin(video, PINDIR_OUTPUT, 1);
    ASSERT_NE(soundOut, nullptr);
    IPin* soundPeer = nullptr;
    ASSERT_EQ(soundOut->ConnectedTo(&soundPeer), S_OK);
    EXPECT_EQ(DisconnectFilterPin(graph, video, 1, PINDIR_OUTPUT), S_OK);
    EXPECT_EQ(soundOut->ConnectedTo(&peer), VFW_E_NOT_CONNECTED);
    // Both ends must be free: a connection is recorded in each pin, and disconnecting only one
    // would leave the other pointing at it.
    EXPECT_EQ(soundPeer->ConnectedTo(&peer), VFW_E_NOT_CONNECTED);
    soundPeer->Release();
    soundOut->Release();

    source->Release();
    video->Release();
    // Release returns the remaining count, so zero shows that none of the functions used above
    // kept a reference to the graph.
    EXPECT_EQ(graph->Release(), 0u);
}

TEST_F(StillGrabber, TheGraphCanBeListedInTheRunningObjectTable) {
    CStillGrabber empty;
    // Before Open there is no graph to list, and the call fails without touching the table.
    EXPECT_EQ(empty.RegisterInRot(), E_FAIL);
    const std::string avi = Clip("clip.avi", "-c:v mpeg4 -c:a pcm_s16le");
    CStillGrabber grabber;
    ASSERT_TRUE(grabber.Open(avi.c_str()));
    EXPECT_EQ(grabber.RegisterInRot(), S_OK);
    // Revoking uses the cookie that the registration stored in the grabber, so it has to come
    // second.
    EXPECT_EQ(grabber.RevokeFromRot(), S_OK);
}
