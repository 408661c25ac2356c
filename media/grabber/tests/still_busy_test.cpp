// The still grabber with a still filter that never gets its picture: it asks 21
// times, 50 ms apart, then takes the still all the same.
#include <gtest/gtest.h>

#include "grabber/still_grabber.h"
#include "grabber_support.h"
#include "testing/temp_dir.h"
#include "user/wingdi.h"
#include "win32/module.h"
#include "win32/systime.h"

// Runs CStillGrabber against the always busy filter and checks both the number of polls and the
// time they take. The fake is registered before Open, which creates the still filter by CLSID, and
// its counters are read back through the module's exports.
TEST(StillGrabberBusy, TwentyOneWaitsThenGetStill) {
    ASSERT_TRUE(testing_support::RegisterModule("FakeStillCap.so"));
    ASSERT_TRUE(testing_support::RegisterModule("KVColorSpaceConverter.so"));
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    testing_support::TempDir tmp;
    const std::string avi = tmp.file("clip.avi");
    ASSERT_TRUE(grabber_test::Ffmpeg("-f lavfi -i color=c=red:s=64x48:d=1 -c:v mpeg4", avi));
    {
        CStillGrabber grabber;
        ASSERT_TRUE(grabber.Open(avi.c_str()));
        // The module is already in use by the graph, so this yields the same instance and with it
        // the same counters.
        HMODULE fake = LoadLibrary((testing_support::BinDir() + "/FakeStillCap.so").c_str());
        ASSERT_NE(fake, nullptr);
        auto busyCalls = reinterpret_cast<int (*)()>(GetProcAddress(fake, "FakeStillBusyCalls"));
        auto stillCalls = reinterpret_cast<int (*)()>(GetProcAddress(fake, "FakeStillGetCalls"));
        ASSERT_TRUE(busyCalls && stillCalls);
        HBITMAP bitmap = nullptr;
        const DWORD began = GetTickCount();
        EXPECT_TRUE(grabber.GrabStill(&bitmap, 80, 60));
        // 21 sleeps of 50 ms make 1050 ms; the 20 ms taken off allow for the coarse tick count.
        EXPECT_GE(GetTickCount() - began, 21u * 50u - 20u);
        EXPECT_EQ(busyCalls(), 21);
        EXPECT_EQ(stillCalls(), 1);
        EXPECT_NE(bitmap, nullptr);
        DeleteObject(bitmap);
        FreeLibrary(fake);
    }
    CoUninitialize();
}
