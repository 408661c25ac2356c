// The disc image library on real folders: the image is written as 1 MiB pieces, each
// complete before the next appears, while the burner burns behind it; what the disc
// holds afterwards is a DVD-Video that lsdvd reads. Bad sources and stops end without
// a completion message.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>

#include "job_test/disc_road.h"
#include "testing/media_probe.h"
#include "testing/temp_dir.h"
#include "udf/kvUDF.h"

namespace {

using namespace std::chrono_literals;
using testing_support::FileSize;
using testing_support::TempDir;

constexpr long long kPiece = 1024 * 1024;

// Each test gets simulated drives and a pair of DVD folders made from a 6-second video. The window
// collects the completion messages, so tests can count them.
class UdfTest : public testing_support::TempDirTest {
protected:
    void SetUp() override {
        job_test::UseSimulatedDrivesOnly();
        folder = tmp.path() + "/";
        ASSERT_TRUE(job_test::MakeProgramStream(tmp.file("1.mpg"), 6.0));
        ASSERT_TRUE(job_test::MakeDvdFolders(tmp.path(), tmp.file("1.mpg")));
    }
    void TearDown() override {
        // Ends any job that a failed test left running, before the burner is shut down.
        kvUDF_Stop();
        burner.Uninitialize();
        job_test::RestoreBurnerDefaults();
    }
    std::future<int> Build(const std::string& sources, const std::string& image, int pieceMiB) {
        HWND hwnd = window.Handle();
        // The lambda copies its strings, so they live as long as the job does. Keep the returned
        // future: destroying one from std::async waits for the job to finish.
        return std::async(std::launch::async,
                          [=] { return kvUDF(sources.c_str(), image.c_str(), "20241217_1923", hwnd, pieceMiB); });
    }
    std::string Sources() const { return folder + "AUDIO_TS?" + folder + "VIDEO_TS"; }

    std::string folder;
    CKVVideoDVD burner;
    job_test::NotifyWindow window;
};

// Three things run at once: the job writes pieces, the burner reads and deletes them, and a
// watcher thread checks their sizes.
TEST_F(UdfTest, WritesWholePiecesThatTheBurnerBurnsWhileTheyGrow) {
    auto drive = job_test::InstallDrive(tmp.file("disc.img"), scsi::SimMedium::DvdPlusR);
    ASSERT_EQ(burner.Initialize(), 1);
    burner.SetBurnMode(0);
    ASSERT_EQ(burner.ChooseDrive(0), 1);

    const std::string image = tmp.file("20241217_1923.udi");
    // The watcher: whenever piece n + 1 exists, piece n is whole (or already burned and gone).
    std::atomic<bool> watching{true};
    std::atomic<int> early{0};
    std::thread watcher([&] {
        while (watching) {
            for (int n = 0; n < 64; ++n) {
                // The order matters: once piece n + 1 is seen, piece n must already be whole.
                // Measuring n first could catch it still growing and count a false error.
                if (FileSize(image + std::to_string(n + 1)) < 0) continue;
                const long long size = FileSize(n == 0 ? image : image + std::to_string(n));
                // A negative size means that the piece is gone, which is fine; any other size than
                // a full piece counts as early.
                if (size >= 0 && size != kPiece) ++early;
            }
            std::this_thread::sleep_for(1ms);
        }
    });
    auto job = Build(Sources(), image, 1);
    // The burner is started on this file, so it has to exist first, though it may still be empty.
    ASSERT_TRUE(job_test::WaitUntil([&] { return FileSize(image) >= 0; }, 30)) << "piece 0 comes at once";
    std::string path = image;
    ASSERT_EQ(burner.StartBurnUDF(path.data(), nullptr, nullptr, 1, 1, window.Handle()), 1);
    ASSERT_EQ(job.wait_for(120s), std::future_status::ready);
    EXPECT_EQ(job.get(), 1) << kvUDF_GetLastError();
    EXPECT_EQ(window.Take(WM_IMAGE_NOTIFY), std::vector<WPARAM>{IMAGE_NOTIFY_DONE});
    // Called only after the job has returned, when no further piece can appear.
    burner.EndCreateSource();
    ASSERT_TRUE(job_test::WaitUntil([&] { return burner.TestBurnEnd() == 1; }, 120));
    // Watching goes on until the burn is over, so pieces deleted along the way are covered as
    // well.
    watching = false;
    watcher.join();
    EXPECT_EQ(burner.TestBurnSuccess(), 1) << burner.GetErrorCode();
    EXPECT_EQ(early.load(), 0) << "a piece appeared before the one before it was whole";
    // FileSize answers -1 for a file that does not exist.
    EXPECT_EQ(FileSize(image), -1) << "the burner deleted what it read";

    // The disc, read back sector by sector, is a DVD-Video of the folders.
    const unsigned long sectors = burner.GetBlocksWritten();
    ASSERT_GT(sectors, 2000ul);
    // More than 2000 sectors of 2048 bytes is over 3.9 MiB, so a burn that stopped after the first
    // piece or two could not reach this.
    EXPECT_GE(sectors * 2048 / kPiece, 3u) << "the image went on in pieces";
    const std::string back = tmp.file("back.iso");
    ASSERT_TRUE(job_test::ExtractDisc(burner, back, sectors));
    EXPECT_EQ(FileSize(back) % 2048, 0);
    auto dvd = job_test::ReadDvd(back);
    EXPECT_EQ(dvd.titles, 1);
    EXPECT_EQ(dvd.label, "20241217_1923");
    // Leaves 0.2 seconds of room around the length of the source video.
    EXPECT_NEAR(dvd.seconds, 6.0, 0.2);
    (void)drive;
}

// Each bad source list must give 0, no message and no image file; a good build afterwards shows
// that nothing lingers from them.
TEST_F(UdfTest, BadSourcesAndStopsEndWithoutSuccess) {
    const std::string image = tmp.file("x.udi");
    struct Case {
        const char* name;
        std::string sources;
    };
    // The first case names a folder that does not exist. The last ends in "1.mpg", so its name
    // already rules it out.
    const Case cases[] = {
        {"no VIDEO_TS", folder + "AUDIO_TS?" + folder + "NOPE/VIDEO_TS"},
        {"empty", ""},
        {"a file as VIDEO_TS", folder + "AUDIO_TS?" + folder + "1.mpg"},
    };
    for (const Case& c : cases) {
        auto job = Build(c.sources, image, 1);
        ASSERT_EQ(job.wait_for(60s), std::future_status::ready) << c.name;
        EXPECT_EQ(job.get(), 0) << c.name;
        EXPECT_TRUE(window.Take(WM_IMAGE_NOTIFY).empty()) << c.name;
        // The sources are checked before the first piece is opened, so not even an empty file may
        // be left.
        EXPECT_EQ(FileSize(image), -1) << c.name;
    }
    // An idle stop is forgotten: the next image is made.
    kvUDF_Stop();
    // The size 0 turns splitting off.
    auto job = Build(Sources(), image, 0);
    ASSERT_EQ(job.wait_for(60s), std::future_status::ready);
    EXPECT_EQ(job.get(), 1) << kvUDF_GetLastError();
    // Exactly one message: the failed jobs and the idle stop posted none.
    EXPECT_EQ(window.Take(WM_IMAGE_NOTIFY).size(), 1u);
    EXPECT_EQ(FileSize(image) % 2048, 0);
    EXPECT_EQ(FileSize(image + "1"), -1) << "piece size 0 is one piece";
}

}  // namespace
