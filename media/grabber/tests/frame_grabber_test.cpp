// The frame grabber over a clip of one second each of red, green and blue.
#include <gtest/gtest.h>

#include <mutex>

#include "grabber/frame_grabber.h"
#include "grabber_support.h"
#include "testing/temp_dir.h"
#include "win32/systime.h"

namespace {

// Checks what CFrameGrabber delivers from a known clip, both by time in seconds and by frame
// number. The suite makes the media files once, and each test opens its own grabber on them.
// GrabAt passes the picture to OnSample, which notes it in a Grab that the test then compares with
// the colour expected at that position. The last tests cover the cases where no picture arrives.
constexpr uint32_t kRed = 0xFF0000, kGreen = 0x008000, kBlue = 0x0000FF;

// What the callback saw. The starting values tell "never called" apart from a real result, since
// frame 0 is a valid number and -1 is not.
struct Grab {
    int calls = 0;
    int frame = -1;
    int width = 0, height = 0;
    uint32_t colour = 0;
};

// The bits are read during the call and only the centre colour is kept, so nothing here depends on
// the buffer afterwards.
void OnSample(void* user, int frame, const BITMAPINFOHEADER* header, const BYTE* bits) {
    auto* grab = static_cast<Grab*>(user);
    ++grab->calls;
    grab->frame = frame;
    grab->width = header->biWidth;
    grab->height = header->biHeight;
    grab->colour = grabber_test::CentreOf(*header, bits);
}

class FrameGrabber : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(testing_support::RegisterModule("KVColorSpaceConverter.so"));
        // Created before the first use of Clip(), which builds its path from this directory.
        dir = new testing_support::TempDir;
        // 25 frames a second, a key frame every 10: seeks land between key frames.
        ASSERT_TRUE(grabber_test::Ffmpeg(
            "-f lavfi -i color=c=red:s=64x48:d=1:r=25 -f lavfi -i color=c=green:s=64x48:d=1:r=25 "
            "-f lavfi -i color=c=blue:s=64x48:d=1:r=25 -filter_complex '[0][1][2]concat=n=3:v=1:a=0' "
            "-c:v mpeg4 -q:v 2 -g 10",
            Clip()));
        ASSERT_TRUE(grabber_test::Ffmpeg("-f lavfi -i sine=d=1", dir->file("sound.wav")));
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    // COM is set up and closed around each test body, so the grabbers, being locals of the body,
    // are gone before CoUninitialize runs.
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr))); }
    void TearDown() override { CoUninitialize(); }
    static std::string Clip() { return dir->file("rgb.avi"); }

    static testing_support::TempDir* dir;
};

testing_support::TempDir* FrameGrabber::dir = nullptr;

}  // namespace

TEST_F(FrameGrabber, SecondsModeShowsTheColourAtTheTime) {
    struct Case {
        double at;
        uint32_t colour;
    };
    for (Case c : {Case{0, kRed}, Case{1.5, kGreen}, Case{2.5, kBlue}}) {
        SCOPED_TRACE(c.at);
        CFrameGrabber grabber;
        ASSERT_TRUE(grabber.Open(Clip().c_str(), FALSE));
        // 75 frames at 25 a second make 3.0 seconds; the tolerance is a little more than one frame
        // of 0.04 s.
        EXPECT_NEAR(grabber.GetDuration(), 3.0, 0.05);
        Grab grab;
        EXPECT_TRUE(grabber.GrabAt(c.at, -1, OnSample, &grab));
        EXPECT_EQ(grab.calls, 1);
        // In seconds mode the callback reports frame 0 whatever time was asked for, unlike in
        // frames mode.
        EXPECT_EQ(grab.frame, 0);
        EXPECT_EQ(grab.width, 64);
        EXPECT_EQ(grab.height, 48);
        EXPECT_EQ(grabber.GetVideoWidth(), 64);
        EXPECT_TRUE(grabber_test::Near(grab.colour, c.colour, 24)) << std::hex << grab.colour;
    }
}

TEST_F(FrameGrabber, FramesModeNumbersThePictureItSeeksTo) {
    struct Case {
        int frame;
        uint32_t colour;
    };
    // Each colour fills 25 frames, so 24 is the last red one and 25 the first green one: a seek
    // that is off by one frame shows the wrong colour there. Frame 74 is the last of the clip.
    for (Case c : {Case{0, kRed}, Case{10, kRed}, Case{24, kRed}, Case{25, kGreen}, Case{37, kGreen}, Case{60, kBlue},
                   Case{74, kBlue}}) {
        SCOPED_TRACE(c.frame);
        CFrameGrabber grabber;
        ASSERT_TRUE(grabber.Open(Clip().c_str(), TRUE));
        EXPECT_EQ(grabber.GetFrameCount(), 75);
        EXPECT_NEAR(grabber.GetDuration(), 3.0, 0.05);
        Grab grab;
        EXPECT_TRUE(grabber.GrabAt(c.frame, -1, OnSample, &grab));
        EXPECT_EQ(grab.calls, 1);
        EXPECT_EQ(grab.frame, c.frame);
        EXPECT_TRUE(grabber_test::Near(grab.colour, c.colour, 24)) << std::hex << grab.colour;
    }
}

TEST_F(FrameGrabber, OneCallbackPerGrabber) {
    CFrameGrabber grabber;
    ASSERT_TRUE(grabber.Open(Clip().c_str(), FALSE));
    Grab first, second;
    EXPECT_TRUE(grabber.GrabAt(0, -1, OnSample, &first));
    // The second grab runs the graph again, without a picture; it waits out its time.
    const DWORD began = GetTickCount();
    EXPECT_FALSE(grabber.GrabAt(2.5, -1, OnSample, &second));
    // The unsigned difference stays right even if the tick counter wraps between the two readings.
    EXPECT_LT(GetTickCount() - began, 7000u);
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(second.calls, 0);
}

TEST_F(FrameGrabber, FilesWithoutAnRgb24PathDoNotOpen) {
    // One file has sound but no video and the other does not exist; after either failed Open,
    // GrabAt must also fail without calling back.
    for (const std::string& path : {dir->file("sound.wav"), dir->file("missing.avi")}) {
        CFrameGrabber grabber;
        EXPECT_FALSE(grabber.Open(path.c_str(), FALSE)) << path;
        Grab grab;
        EXPECT_FALSE(grabber.GrabAt(0, -1, OnSample, &grab));
        EXPECT_EQ(grab.calls, 0);
    }
}

TEST_F(FrameGrabber, NoSampleEndsTheWaitAfterAboutSixSeconds) {
    CFrameGrabber grabber;
    ASSERT_TRUE(grabber.Open(Clip().c_str(), FALSE));
    Grab grab;
    const DWORD began = GetTickCount();
    EXPECT_FALSE(grabber.GrabAt(100, -1, OnSample, &grab));  // far past the end
    const DWORD waited = GetTickCount() - began;
    // The lower bound shows that the grab really waited for a sample, and the upper one that the
    // wait ends.
    EXPECT_GE(waited, 5900u);
    EXPECT_LT(waited, 8000u);
    EXPECT_EQ(grab.calls, 0);
}
