// The frame grabber with a decoder filter registered: it is put in the graph, set up
// before the grab and set back after, and the picture passes through it.
#include <gtest/gtest.h>

#include "grabber/frame_grabber.h"
#include "grabber_support.h"
#include "testing/temp_dir.h"
#include "win32/module.h"

namespace {

void OnSample(void* user, int, const BITMAPINFOHEADER* header, const BYTE* bits) {
    *static_cast<uint32_t*>(user) = grabber_test::CentreOf(*header, bits);
}

}  // namespace

TEST(FrameGrabberDecoder, SettingsAreCalledInOrder) {
    ASSERT_TRUE(testing_support::RegisterModule("KVColorSpaceConverter.so"));
    ASSERT_TRUE(testing_support::RegisterModule("FakeGrabberDecoder.so"));
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    testing_support::TempDir tmp;
    const std::string clip = tmp.file("blue.avi");
    ASSERT_TRUE(grabber_test::Ffmpeg("-f lavfi -i color=c=blue:s=64x48:d=1 -c:v mpeg4 -q:v 2", clip));
    {
        CFrameGrabber grabber;
        ASSERT_TRUE(grabber.Open(clip.c_str(), FALSE));
        HMODULE fake = LoadLibrary((testing_support::BinDir() + "/FakeGrabberDecoder.so").c_str());
        auto calls = reinterpret_cast<const char* (*)()>(GetProcAddress(fake, "FakeDecoderCalls"));
        ASSERT_NE(calls, nullptr);
        EXPECT_STREQ(calls(), "first=0,second=1");
        uint32_t colour = 0;
        EXPECT_TRUE(grabber.GrabAt(0, -1, OnSample, &colour));
        EXPECT_TRUE(grabber_test::Near(colour, 0x0000FF, 24)) << std::hex << colour;
        EXPECT_STREQ(calls(), "first=0,second=1,first=1,second=0");
        FreeLibrary(fake);
    }
    CoUninitialize();
}
