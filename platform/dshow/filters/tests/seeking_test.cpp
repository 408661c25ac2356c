// Positions through the graph for files played by RenderFile: the duration, a seek to
// the middle showing the right frame while paused, the frame size; damaged files fail
// cleanly. Each frame's brightness tells its number, so the frame shown can be read back.
#include <cmath>
#include "graph_fixture.h"
#include "testing/temp_dir.h"
#include "win32/text.h"

namespace {

using dshow_filters_test::GraphTest;

const int kFrames = 50;  // two seconds at 25 frames a second
const REFERENCE_TIME kFrame = 400000;
const REFERENCE_TIME kSecond = 10000000;

class SeekingTest : public GraphTest {
protected:
    testing_support::TempDir dir;

    // Frame n is grey, its left half at 16 + 28 * (n / 7) and its right half at
    // 16 + 28 * (n % 7): flat blocks far enough apart for any codec to keep them.
    std::string Make(const std::string& name, const std::string& codec) {
        std::string path = dir.file(name);
        std::string cmd =
            "ffmpeg -v error -y -f lavfi -i \"nullsrc=size=64x48:rate=25:duration=2,format=yuv420p,"
            "geq=lum='if(lt(X\\,32)\\,16+28*floor(N/7)\\,16+28*mod(N\\,7))':cb=128:cr=128\" " +
            codec + " '" + path + "' 2>/dev/null";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        return path;
    }
    IMediaSeeking* Seeking() {
        IMediaSeeking* seeking = nullptr;
        graph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking));
        return seeking;
    }
    IRendererStats* Stats() {
        IBaseFilter* f = nullptr;
        if (FAILED(graph->FindFilterByName(u"Video Renderer", &f))) return nullptr;
        IRendererStats* stats = nullptr;
        f->QueryInterface(IID_IRendererStats, reinterpret_cast<void**>(&stats));
        f->Release();
        return stats;
    }
    // The number of the frame the renderer holds, read back from its greys; -1 if none.
    static int FrameNow(IRendererStats* stats) {
        LONG size = 0;
        if (stats->GetLastSample(nullptr, 0, &size) != S_OK || size < 64 * 48 * 4) return -1;
        std::vector<BYTE> pixels(static_cast<size_t>(size));
        if (stats->GetLastSample(pixels.data(), size, &size) != S_OK) return -1;
        auto step = [&](int x) {
            double luma = 16 + pixels[(24 * 64 + x) * 4 + 1] * 219.0 / 255.0;  // green of a grey is its luma
            return static_cast<int>(std::lround((luma - 16) / 28));
        };
        return 7 * step(16) + step(48);
    }
    // Waits until the renderer holds the frame wanted; returns the frame it holds then.
    static int ShownFrame(IRendererStats* stats, int wanted) {
        int now = FrameNow(stats);
        for (int i = 0; i < 300 && now != wanted; ++i) {
            Sleep(10);
            now = FrameNow(stats);
        }
        return now;
    }
};

TEST_F(SeekingTest, DurationSeekAndFrameSizeThroughTheGraph) {
    struct Case {
        const char* name;
        const char* codec;
    } cases[] = {
        {"clip.mpg", "-c:v mpeg2video -q:v 2 -f vob"},
        {"clip.avi", "-c:v mjpeg -q:v 2"},
        {"clip.mp4", "-c:v mpeg4 -q:v 2"},
        {"clip.wmv", "-c:v wmv2 -q:v 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        std::string path = Make(c.name, c.codec);
        ASSERT_EQ(graph->RenderFile(win32::Utf8ToWide(path).c_str(), nullptr), S_OK);
        IMediaSeeking* seeking = Seeking();
        ASSERT_NE(seeking, nullptr);
        LONGLONG duration = 0;
        ASSERT_EQ(seeking->GetDuration(&duration), S_OK);
        EXPECT_NEAR(static_cast<double>(duration), 2.0 * kSecond, kFrame) << "duration " << duration;
        DWORD caps = AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanGetDuration;
        EXPECT_EQ(seeking->CheckCapabilities(&caps), S_OK);

        // A still of the middle: seek, pause, read the renderer's picture.
        LONGLONG middle = kSecond;
        ASSERT_EQ(seeking->SetPositions(&middle, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning),
                  S_OK);
        LONGLONG current = -1;
        EXPECT_EQ(seeking->GetCurrentPosition(&current), S_OK);
        EXPECT_EQ(current, kSecond);
        ASSERT_TRUE(SUCCEEDED(control->Pause()));
        IRendererStats* stats = Stats();
        ASSERT_NE(stats, nullptr);
        EXPECT_EQ(ShownFrame(stats, 25), 25);
        LONG rendered = -1;
        stats->GetSamplesRendered(&rendered);
        EXPECT_EQ(rendered, 0);  // shown as the paused picture, not yet played

        // The frame size, from the connection.
        AM_MEDIA_TYPE mt{};
        ASSERT_EQ(stats->GetRenderedType(&mt), S_OK);
        ASSERT_EQ(mt.formattype, FORMAT_VideoInfo);
        const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat);
        EXPECT_EQ(vih->bmiHeader.biWidth, 64);
        EXPECT_EQ(vih->bmiHeader.biHeight, 48);
        FreeMediaType(mt);

        // Another seek while paused shows its frame; played from there, only the
        // frames after it come.
        LONGLONG late = 1800 * 10000;  // 1.8 s: frame 45
        ASSERT_EQ(seeking->SetPositions(&late, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning),
                  S_OK);
        EXPECT_EQ(ShownFrame(stats, 45), 45);
        LONG code = 0;
        ASSERT_EQ(control->Run(), S_OK);
        EXPECT_EQ(events->WaitForCompletion(5000, &code), S_OK);
        EXPECT_EQ(code, EC_COMPLETE);
        stats->GetSamplesRendered(&rendered);
        EXPECT_NEAR(rendered, 5, 1);
        EXPECT_EQ(ShownFrame(stats, 49), 49);
        stats->Release();
        seeking->Release();
        Stop();
    }
}

TEST_F(SeekingTest, AStopPositionEndsTheStreamEarly) {
    std::string path = Make("clip.avi", "-c:v mjpeg -q:v 2");
    ASSERT_EQ(graph->RenderFile(win32::Utf8ToWide(path).c_str(), nullptr), S_OK);
    IMediaSeeking* seeking = Seeking();
    LONGLONG start = 400 * 10000, stop = 800 * 10000;  // frames 10 to 19
    ASSERT_EQ(seeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, &stop, AM_SEEKING_AbsolutePositioning),
              S_OK);
    LONGLONG got = 0;
    seeking->GetStopPosition(&got);
    EXPECT_EQ(got, stop);
    EXPECT_EQ(RunToEnd(), EC_COMPLETE);
    IRendererStats* stats = Stats();
    LONG rendered = 0;
    stats->GetSamplesRendered(&rendered);
    EXPECT_EQ(rendered, 10);
    EXPECT_EQ(ShownFrame(stats, 19), 19);
    stats->Release();
    // Positions outside the file are held to it.
    LONGLONG beyond = 60 * kSecond;
    EXPECT_EQ(seeking->SetPositions(&beyond, AM_SEEKING_AbsolutePositioning | AM_SEEKING_ReturnTime, nullptr,
                                    AM_SEEKING_NoPositioning),
              S_OK);
    EXPECT_LE(beyond, 2 * kSecond + kFrame);
    seeking->Release();
}

TEST_F(SeekingTest, DamagedFilesFailOrPlayButNeverHangWhenSought) {
    std::string good = Make("good.mpg", "-c:v mpeg2video -f vob");
    std::string whole = testing_support::TempDir::ReadFile(good);
    std::string garbled = whole;
    for (size_t i = 2048; i < garbled.size(); i += 997) garbled[i] = static_cast<char>(garbled[i] ^ 0x5A);
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"truncated.mpg", whole.substr(0, whole.size() / 3)},
        {"garbled.mpg", garbled},
        {"noise.mpg", std::string(8192, '\x47')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        std::string path = dir.file(c.name);
        testing_support::TempDir::WriteFile(path, c.bytes);
        HRESULT hr = graph->RenderFile(win32::Utf8ToWide(path).c_str(), nullptr);
        if (FAILED(hr)) continue;
        IMediaSeeking* seeking = Seeking();
        LONGLONG duration = -1;
        EXPECT_EQ(seeking->GetDuration(&duration), S_OK);
        EXPECT_GE(duration, 0);
        LONGLONG middle = kSecond;
        seeking->SetPositions(&middle, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
        EXPECT_EQ(RunToEnd(), EC_COMPLETE);
        seeking->Release();
        Stop();
    }
}

}  // namespace

TEST_F(SeekingTest, TheVideoPinCountsInFrames) {
    std::string path = Make("clip.avi", "-c:v mjpeg -q:v 2");
    ASSERT_EQ(graph->RenderFile(win32::Utf8ToWide(path).c_str(), nullptr), S_OK);
    IMediaSeeking* seeking = Seeking();
    ASSERT_NE(seeking, nullptr);
    EXPECT_EQ(seeking->IsFormatSupported(&TIME_FORMAT_FRAME), S_OK);
    EXPECT_NE(seeking->IsFormatSupported(&TIME_FORMAT_SAMPLE), S_OK);
    ASSERT_EQ(seeking->SetTimeFormat(&TIME_FORMAT_FRAME), S_OK);
    EXPECT_EQ(seeking->IsUsingTimeFormat(&TIME_FORMAT_FRAME), S_OK);
    LONGLONG frames = 0;
    ASSERT_EQ(seeking->GetDuration(&frames), S_OK);
    EXPECT_EQ(frames, kFrames);
    LONGLONG time = 0;
    ASSERT_EQ(seeking->ConvertTimeFormat(&time, &TIME_FORMAT_MEDIA_TIME, 10, &TIME_FORMAT_FRAME), S_OK);
    EXPECT_EQ(time, 10 * kFrame);
    ASSERT_EQ(seeking->ConvertTimeFormat(&time, &TIME_FORMAT_FRAME, 10 * kFrame + kFrame / 2, &TIME_FORMAT_MEDIA_TIME),
              S_OK);
    EXPECT_EQ(time, 10);

    // A seek to frame 45 shows frame 45.
    LONGLONG frame = 45;
    ASSERT_EQ(seeking->SetPositions(&frame, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
    ASSERT_TRUE(SUCCEEDED(control->Pause()));
    IRendererStats* stats = Stats();
    ASSERT_NE(stats, nullptr);
    EXPECT_EQ(ShownFrame(stats, 45), 45);
    stats->Release();
    Stop();
    // Back to media time.
    ASSERT_EQ(seeking->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME), S_OK);
    ASSERT_EQ(seeking->GetDuration(&time), S_OK);
    EXPECT_NEAR(static_cast<double>(time), 2.0 * kSecond, kFrame);
    seeking->Release();
}
