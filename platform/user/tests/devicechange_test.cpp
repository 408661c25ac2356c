// Device change broadcasts: the watcher of the optical drives telling every
// top-level window when a disc comes or goes.
#include "ui_fixture.h"

#include "testing/temp_dir.h"

#include <sys/stat.h>

namespace {

// Windows of one class share a procedure that stores each device change message it gets in a
// static list, and the tests read that list back by window. Drives are imitated by folders in a
// temporary directory, each with a size file, which the watcher is pointed at. A test changes a
// size, polls, and checks who was told what. The poll in SetUp takes in the starting state, so
// later polls report only what differs from it.
struct Heard {
    HWND hwnd;
    WPARAM event;
    DEV_BROADCAST_VOLUME volume;
};
// Nothing here locks the list, so entries added by another thread may be read only once that
// thread is joined.
std::vector<Heard>& HeardList() {
    static std::vector<Heard> list;
    return list;
}

LRESULT CALLBACK DeviceProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_DEVICECHANGE) {
        Heard h{hwnd, wParam, {}};
        auto* hdr = reinterpret_cast<DEV_BROADCAST_HDR*>(lParam);
        // The type in the header is checked before the cast because other kinds of block have
        // another layout. With no block or another kind, the volume stays all zero but the message
        // is still recorded.
        if (hdr && hdr->dbch_devicetype == DBT_DEVTYP_VOLUME)
            h.volume = *reinterpret_cast<DEV_BROADCAST_VOLUME*>(lParam);
        HeardList().push_back(h);
        return TRUE;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

class DeviceChangeTest : public testing_support::TempDirTest {
protected:
    void SetUp() override {
        HeardList().clear();
        // A class name can be registered only once per process, so the static initializer runs for
        // the first test and later ones reuse the class.
        static bool registered = [] {
            WNDCLASS wc{};
            wc.lpfnWndProc = DeviceProc;
            wc.lpszClassName = "DeviceListener";
            return RegisterClass(&wc) != 0;
        }();
        (void)registered;
        first =
            CreateWindowEx(0, "DeviceListener", "first", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        second =
            CreateWindowEx(0, "DeviceListener", "second", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        child = CreateWindowEx(0, "DeviceListener", "child", WS_CHILD, 0, 0, 5, 5, first, nullptr, nullptr, nullptr);
        // Both drives must exist before the poll below: 0 sectors stands for an empty drive, 4000
        // for one holding a disc.
        Drive(0, 0);
        Drive(1, 4000);
        UserSetDeviceWatchFolder(tmp.path().c_str());
        UserPollDevicesNow();  // learns what is there
    }
    void TearDown() override {
        // Watching ends before the windows go. The child needs no call of its own, as destroying
        // its parent takes it along.
        UserSetDeviceWatchFolder(nullptr);
        DestroyWindow(first);
        DestroyWindow(second);
    }
    // Makes the drive or changes it: when the folder already exists mkdir fails, which is ignored,
    // and the size is simply rewritten.
    void Drive(int n, unsigned long long sectors) {
        std::string dir = tmp.file("sr" + std::to_string(n));
        mkdir(dir.c_str(), 0755);
        testing_support::TempDir::WriteFile(dir + "/size", std::to_string(sectors) + "\n");
    }
    std::vector<Heard> Of(HWND hwnd) {
        std::vector<Heard> out;
        for (const Heard& h : HeardList())
            if (h.hwnd == hwnd) out.push_back(h);
        return out;
    }
    HWND first = nullptr, second = nullptr, child = nullptr;
};

TEST_F(DeviceChangeTest, TheFirstLookOnlyLearns) {
    EXPECT_TRUE(HeardList().empty());  // drive 1 already held a disc
    UserPollDevicesNow();
    EXPECT_TRUE(HeardList().empty());
}

TEST_F(DeviceChangeTest, DiscArrivalAndRemovalReachEveryTopLevelWindow) {
    Drive(0, 2097152);
    UserPollDevicesNow();
    auto toFirst = Of(first);
    ASSERT_EQ(toFirst.size(), 1u);
    EXPECT_EQ(toFirst[0].event, static_cast<WPARAM>(DBT_DEVICEARRIVAL));
    EXPECT_EQ(toFirst[0].volume.dbcv_devicetype, static_cast<DWORD>(DBT_DEVTYP_VOLUME));
    EXPECT_EQ(toFirst[0].volume.dbcv_unitmask, 1u);  // drive "A", /dev/sr0
    EXPECT_EQ(toFirst[0].volume.dbcv_flags, DBTF_MEDIA);
    EXPECT_EQ(toFirst[0].volume.dbcv_size, sizeof(DEV_BROADCAST_VOLUME));
    EXPECT_EQ(Of(second).size(), 1u);
    EXPECT_TRUE(Of(child).empty());  // broadcasts go to top-level windows

    // Without this the arrival from above would be counted along with the removal.
    HeardList().clear();
    Drive(1, 0);
    UserPollDevicesNow();
    ASSERT_EQ(Of(first).size(), 1u);
    EXPECT_EQ(Of(first)[0].event, static_cast<WPARAM>(DBT_DEVICEREMOVECOMPLETE));
    // Drive n is bit n of the mask, so drive 1 gives 1 << 1 = 2.
    EXPECT_EQ(Of(first)[0].volume.dbcv_unitmask, 2u);
}

TEST_F(DeviceChangeTest, OddEntriesAreIgnored) {
    Drive(40, 100);  // beyond the unit mask
    std::string notDrive = tmp.file("sda");
    mkdir(notDrive.c_str(), 0755);
    testing_support::TempDir::WriteFile(notDrive + "/size", "100\n");
    std::string garbage = tmp.file("sr7");
    mkdir(garbage.c_str(), 0755);
    // The name fits a drive but the size is no number, so it must not count as a disc.
    testing_support::TempDir::WriteFile(garbage + "/size", "lots\n");
    UserPollDevicesNow();
    EXPECT_TRUE(HeardList().empty());
}

TEST_F(DeviceChangeTest, WindowsOfOtherThreadsAreTold) {
    HWND other = nullptr;
    std::atomic<bool> stop{false};
    std::thread worker([&] {
        other =
            CreateWindowEx(0, "DeviceListener", "worker", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        MSG m;
        while (!stop) {
            while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
            // The worker keeps peeking because a message sent from another thread is handled only
            // while the receiving thread looks at its queue.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        DestroyWindow(other);
    });
    while (!other) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The count is 3 for the two fixture windows and the worker's; the child is left out.
    EXPECT_EQ(UserBroadcastVolumeChange(DBT_DEVICEARRIVAL, 4, DBTF_MEDIA), 3);
    stop = true;
    worker.join();
    EXPECT_EQ(Of(other).size(), 1u);
}

}  // namespace
