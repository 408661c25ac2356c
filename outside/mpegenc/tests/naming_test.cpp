// Output names, continuation pieces and the profile each stream type resolves to.
#include <gtest/gtest.h>
#include <fstream>
#include <iterator>
#include "output_names.h"
#include "settings.h"
#include "testing/temp_dir.h"

namespace {

using namespace mpegenc;

// Checks how a recording's path turns into file names, how a byte stream is cut into files of
// limited size, and which output profile the settings lead to. The name and profile tests run
// tables of inputs through free functions and compare the results. The tests that cut streams
// write real files in a temporary folder and read them back once the writer is destroyed.
TEST(OutputNamesTest, SplitAndElementaryNames) {
    struct Case {
        const char* path;
        int n;
        const char* split;
        const char* mpv;
    } cases[] = {
        {"/rec/DVD_101502.mpg", 0, "/rec/DVD_101502_0.mpg", "/rec/DVD_101502.mpv"},
        {"/rec/DVD_101502.mpg", 12, "/rec/DVD_101502_12.mpg", "/rec/DVD_101502.mpv"},
        // Parts take the path without its final extension, as the capture page reads them back.
        {"/rec/a.mpg.mpg", 1, "/rec/a.mpg_1.mpg", "/rec/a.mpv"},
        {"/rec/noext", 0, "/rec/noext_0.mpg", "/rec/noext.mpv"},
        // A ".mpg" in a folder name is not the file's: the parts stay inside the folder.
        {"/x.mpg/take", 0, "/x.mpg/take_0.mpg", "/x.mpg/take.mpv"},
        {"/x.mpg.d/DVD_1.mpg", 2, "/x.mpg.d/DVD_1_2.mpg", "/x.mpg.d/DVD_1.mpv"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SplitFileName(c.path, c.n), c.split);
        // Unlike the split name, the elementary name drops both endings of a doubled one:
        // "/rec/a.mpg.mpg" gives "/rec/a.mpv" here but "/rec/a.mpg_1.mpg" above.
        EXPECT_EQ(ElementaryFileName(c.path, ".mpv"), c.mpv);
    }
}

// A file that can't be opened reads as an empty string, so a missing piece shows up as a failed
// comparison.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class PieceWriterTest : public testing_support::TempDirTest {};

TEST_F(PieceWriterTest, ContinuesInNumberedPiecesThatConcatenateToTheStream) {
    std::string base = tmp.file("take.mpv");
    std::string all;
    {
        PieceWriter w(base, 10);
        ASSERT_TRUE(w.Open());
        // Seven chunks of 4 bytes make 28, which a limit of 10 cuts into 10, 10 and 8. The third
        // chunk covers bytes 8 to 11, so one Write has to be divided between two files.
        for (int i = 0; i < 7; ++i) {
            std::string chunk(4, static_cast<char>('a' + i));
            all += chunk;
            ASSERT_TRUE(w.Write(reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size()));
        }
        // The count includes the unnumbered first file: base, ".0" and ".1".
        EXPECT_EQ(w.Pieces(), 3);
    }
    EXPECT_EQ(ReadAll(base), all.substr(0, 10));
    EXPECT_EQ(ReadAll(base + ".0"), all.substr(10, 10));
    EXPECT_EQ(ReadAll(base + ".1"), all.substr(20));
    EXPECT_FALSE(std::ifstream(base + ".2").good());
}

TEST_F(PieceWriterTest, TheHundredthPieceTakesTheRest) {
    std::string base = tmp.file("long.mpa");
    // 151 bytes at a limit of 1: the base file takes one, ".0" to ".98" take 99, and the 51 left
    // all go to ".99", past the limit, because no further piece may be started.
    std::string data(1 * 101 + 50, 'x');
    {
        PieceWriter w(base, 1);
        // Open isn't called first here, so Write has to open the base file by itself.
        ASSERT_TRUE(w.Write(reinterpret_cast<const uint8_t*>(data.data()), data.size()));
    }
    EXPECT_EQ(ReadAll(base + ".98").size(), 1u);
    EXPECT_EQ(ReadAll(base + ".99").size(), 51u);
    EXPECT_FALSE(std::ifstream(base + ".100").good());
}

TEST_F(PieceWriterTest, ABadFolderFailsAtOpen) {
    PieceWriter w(tmp.file("missing/take.mpv"), 0);
    EXPECT_FALSE(w.Open());
    uint8_t b = 0;
    // After a failed Open, Write must report failure too, so that a caller can't take the bytes as
    // stored.
    EXPECT_FALSE(w.Write(&b, 1));
}

TEST(ProfileTest, StreamTypesResolveToTheirStandards) {
    struct Case {
        int streamType, width, height, frameRateCode;
        Container container;
        bool mpeg1;
        int outWidth, outHeight, fpsNum, audioRate;
    } cases[] = {
        {7, 720, 480, 4, Container::Dvd, false, 720, 480, 30000, 48000},
        {8, 720, 576, 3, Container::Dvd, false, 720, 576, 25, 48000},
        {2, 352, 240, 4, Container::Dvd, false, 352, 240, 30000, 48000},
        {12, 352, 576, 3, Container::Dvd, false, 352, 576, 25, 48000},
        {3, 0, 0, 0, Container::Vcd, true, 352, 240, 30000, 44100},
        {4, 0, 0, 0, Container::Vcd, true, 352, 288, 25, 44100},
        {9, 0, 0, 0, Container::Svcd, false, 480, 480, 30000, 44100},
        {10, 0, 0, 0, Container::Svcd, false, 480, 576, 25, 44100},
        // No stream type: DVD at the input's size, the rate from the code.
        {-1, 0, 0, 3, Container::Dvd, false, 640, 480, 25, 48000},
        {-1, 0, 0, 4, Container::Dvd, false, 640, 480, 30000, 48000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.streamType);
        EncoderSettings s;
        s.streamType = c.streamType;
        s.width = c.width;
        s.height = c.height;
        s.frameRateCode = c.frameRateCode;
        // The 640x480 input size shows up in the result just where no stream type is set; the VCD
        // and SVCD rows get their fixed sizes although width and height are 0.
        OutputProfile p = ResolveProfile(s, 640, 480);
        EXPECT_EQ(p.container, c.container);
        EXPECT_EQ(p.mpeg1, c.mpeg1);
        EXPECT_EQ(p.width, c.outWidth);
        EXPECT_EQ(p.height, c.outHeight);
        EXPECT_EQ(p.fpsNum, c.fpsNum);
        EXPECT_EQ(p.audioSampleRate, c.audioRate);
    }
}

TEST(ProfileTest, DvdRatesFollowTheSettingsWithinTheStandard) {
    EncoderSettings s;
    s.streamType = 7;
    s.videoBitRate = 8000000;
    EXPECT_EQ(ResolveProfile(s, 720, 480).videoBitRate, 8000000);
    EXPECT_EQ(ResolveProfile(s, 720, 480).maxRate, 9000000);
    s.videoBitRate = 20000000;  // beyond what a DVD player reads
    EXPECT_EQ(ResolveProfile(s, 720, 480).videoBitRate, 9000000);
    s.videoBitRate = 1150000;
    s.longDvd = true;
    // With longDvd set, the ceiling is no longer 9000000 but 2300000, twice the video rate of
    // 1150000.
    EXPECT_EQ(ResolveProfile(s, 720, 480).maxRate, 2300000);
    s.audioBitRateK = 224;
    EXPECT_EQ(ResolveProfile(s, 720, 480).audioBitRate, 224000);
}

}  // namespace
