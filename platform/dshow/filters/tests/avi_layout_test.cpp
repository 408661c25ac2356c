// The AVI layout past the first RIFF: files continued in 'AVIX' RIFFs with OpenDML
// indexes read back whole. A small RIFF limit stands in for the 1 GiB one.
#include <cstring>
#include "avi_layout.h"
#include "graph_fixture.h"
#include "probe.h"
#include "testing/media_probe.h"
#include "testing/temp_dir.h"
// After the COM headers: <fcntl.h> defines LOCK_* names they use.
#include <fcntl.h>
#include <unistd.h>

namespace {

using dshow::filters::AviLayout;
using dshow::filters::AviStreamFormat;

// Writes an AVI file straight through AviLayout, with no filter graph, and reads it back with
// outside tools. Video and Audio describe the two streams, 32-bit RGB pictures of 40 ms and 16-bit
// mono PCM. The test adds them as streams 0 and 1, feeds chunks between Begin and Finish, and
// probes the closed file. It repeats this for several RIFF limits, with and without the old index,
// and expects the same content each time.
AviStreamFormat Video(LONG w, LONG h) {
    AviStreamFormat f;
    f.video = true;
    f.frameTime = 400000;
    BITMAPINFOHEADER bih{};
    bih.biSize = sizeof(bih);
    bih.biWidth = w;
    bih.biHeight = h;
    bih.biPlanes = 1;
    bih.biBitCount = 32;
    bih.biCompression = BI_RGB;
    bih.biSizeImage = static_cast<DWORD>(w * h * 4);
    f.format.assign(reinterpret_cast<BYTE*>(&bih), reinterpret_cast<BYTE*>(&bih) + sizeof(bih));
    return f;
}

AviStreamFormat Audio() {
    AviStreamFormat f;
    WAVEFORMATEX wfx{};
    wfx.wFormatTag = WAVE_FORMAT_PCM;
    wfx.nChannels = 1;
    wfx.nSamplesPerSec = 8000;
    wfx.wBitsPerSample = 16;
    wfx.nBlockAlign = 2;
    wfx.nAvgBytesPerSec = 16000;
    f.format.assign(reinterpret_cast<BYTE*>(&wfx), reinterpret_cast<BYTE*>(&wfx) + sizeof(wfx));
    return f;
}

TEST(AviLayout, LongFilesContinueInExtendedRiffsAndReadBackWhole) {
    struct Case {
        ULONGLONG riffLimit;
        bool oldIndex;
    } cases[] = {{AviLayout::kRiffLimit, true}, {200 * 1024, true}, {200 * 1024, false}, {64 * 1024, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.riffLimit) + (c.oldIndex ? " with idx1" : " without idx1"));
        testing_support::TempDir dir;
        std::string path = dir.file("long.avi");
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        // The layout passes each block with its place in the file, so the callback writes by
        // position and blocks need not come in file order. A short write counts as a failure. The
        // lambda holds the bare descriptor, which has to stay open until Finish has returned.
        AviLayout layout(
            [fd](ULONGLONG offset, const BYTE* data, ULONG size) {
                return ::pwrite(fd, data, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size) ? S_OK
                                                                                                          : E_FAIL;
            },
            c.riffLimit);
        layout.AddStream(Video(64, 48));
        layout.AddStream(Audio());
        layout.SetCompatibilityIndex(c.oldIndex);
        ASSERT_EQ(layout.Begin(), S_OK);
        std::vector<BYTE> frame(64 * 48 * 4), audio(1600);  // 40 ms of video, 50 ms of audio
        for (int i = 0; i < 100; ++i) {
            // Frame i is 12288 bytes of the value i, so 100 frames make 1228800 bytes. That is six
            // times the 200 KiB limit, which forces several RIFFs, while kRiffLimit leaves room
            // for all of it in one.
            std::memset(frame.data(), i, frame.size());
            ASSERT_EQ(layout.AddChunk(0, frame.data(), static_cast<ULONG>(frame.size()), true), S_OK);
            // Four rounds of every five add sound, which makes 100 / 5 * 4 = 80 blocks.
            if (i % 5 < 4) {
                ASSERT_EQ(layout.AddChunk(1, audio.data(), static_cast<ULONG>(audio.size()), true), S_OK);
            }
        }
        ASSERT_EQ(layout.Finish(), S_OK);
        ::close(fd);
        dshow_filters_test::ProbeResult r = dshow_filters_test::Probe(path);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.streams, 2);
        EXPECT_EQ(r.videoFrames, 100);
        EXPECT_NEAR(r.duration, 4.0, 0.05);
        // All 80 blocks of 50 ms of audio come back.
        std::string cmd = "ffmpeg -v error -i '" + path + "' -map 0:a -f s16le - 2>/dev/null | wc -c";
        EXPECT_EQ(std::atol(testing_support::CommandOutput(cmd).c_str()), 80 * 1600);
    }
}

}  // namespace
