// DV Video Decoder: DV frames made by FFmpeg's DV encoder decode to pictures of the
// size chosen with IIPDVDec.
#include <cstring>
#include "graph_fixture.h"
#include "testing/temp_dir.h"

namespace {

using namespace dshow_test;
using dshow_filters_test::GraphTest;

// Runs DV frames encoded by FFmpeg from a memory source through the decoder into a renderer.
// DvFrames produces the bytes, DvSetup turns them into a source that serves one frame of this size
// per sample, and the tests build the graph around it. The decoder's display size is chosen before
// its pins are connected, and results are read from the renderer after the run.
const LONG kNtscFrame = 120000;

// DV frames from memory, 30000/1001 a second.
SourceSetup DvSetup(const std::string& frames) {
    VIDEOINFOHEADER vih{};
    vih.AvgTimePerFrame = 333667;
    vih.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    vih.bmiHeader.biWidth = 720;
    vih.bmiHeader.biHeight = 480;
    vih.bmiHeader.biCompression = MAKEFOURCC('d', 'v', 's', 'd');
    vih.bmiHeader.biSizeImage = kNtscFrame;
    SourceSetup setup;
    setup.type.InitMediaType();
    setup.type.SetType(&MEDIATYPE_Video);
    setup.type.SetSubtype(&MEDIASUBTYPE_dvsd);
    setup.type.SetFormatType(&FORMAT_VideoInfo);
    setup.type.SetFormat(reinterpret_cast<BYTE*>(&vih), sizeof(vih));
    setup.type.SetSampleSize(kNtscFrame);
    // Whole frames only; the division drops an incomplete one at the end.
    setup.frames = static_cast<LONG>(frames.size() / kNtscFrame);
    setup.frameTime = 333667;
    setup.pinName = u"DV";
    setup.buffers = 2;
    setup.seekable = false;
    // Captures its own copy of the bytes, so the source does not depend on the caller's string.
    setup.fill = [frames](LONG index, BYTE* data, LONG) {
        std::memcpy(data, frames.data() + static_cast<size_t>(index) * kNtscFrame, kNtscFrame);
        return kNtscFrame;
    };
    return setup;
}

std::string DvFrames(int count) {
    testing_support::TempDir dir;
    std::string path = dir.file("frames.dv");
    // The rawvideo output has no container data, so the file is just the frames end to end: 4
    // frames make 480000 bytes, which the tests assert.
    std::string cmd = "ffmpeg -v error -y -f lavfi -i testsrc=size=720x480:rate=30000/1001 -frames:v " +
                      std::to_string(count) + " -c:v dvvideo -pix_fmt yuv411p -f rawvideo '" + path + "' 2>/dev/null";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    return testing_support::TempDir::ReadFile(path);
}

class DvTest : public GraphTest {};

TEST_F(DvTest, DecodesEveryFrameAtTheChosenSize) {
    std::string frames = DvFrames(4);
    ASSERT_EQ(frames.size(), 4u * kNtscFrame);
    struct Case {
        int display;
        LONG width, height;
    } cases[] = {{DVRESOLUTION_FULL, 720, 480},
                 {DVRESOLUTION_HALF, 360, 240},
                 {DVRESOLUTION_QUARTER, 180, 120},
                 {DVRESOLUTION_DC, 90, 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display);
        // Replaces the fixture's graph, so that each size starts without filters from the previous
        // case. The framework's own SetUp and TearDown still enclose the whole loop.
        TearDown();
        SetUp();
        HRESULT hr = S_OK;
        auto* source = new TestSource(DvSetup(frames), &hr);
        Add(source, u"DV");
        IBaseFilter* decoder = AddByClsid(CLSID_DVVideoCodec, u"DV Video Decoder");
        IIPDVDec* dv = nullptr;
        ASSERT_EQ(decoder->QueryInterface(IID_IIPDVDec, reinterpret_cast<void**>(&dv)), S_OK);
        EXPECT_EQ(dv->put_IPDisplay(c.display), S_OK);
        // An unknown value must be refused without disturbing the size just set; the rendered size
        // checked below would reveal a change.
        EXPECT_EQ(dv->put_IPDisplay(999), E_INVALIDARG);
        dv->Release();
        IBaseFilter* renderer = AddByClsid(CLSID_VideoRenderer, u"Renderer");
        ASSERT_EQ(Connect(source, 0, decoder), S_OK);
        ASSERT_EQ(Connect(decoder, 0, renderer), S_OK);
        EXPECT_EQ(RunToEnd(), EC_COMPLETE);
        Stop();
        IRendererStats* stats = nullptr;
        renderer->QueryInterface(IID_IRendererStats, reinterpret_cast<void**>(&stats));
        LONG count = 0, size = 0;
        stats->GetSamplesRendered(&count);
        // With no buffer, this call asks only for the size, which is then used to allocate the
        // vector for the second call.
        stats->GetLastSample(nullptr, 0, &size);
        EXPECT_EQ(count, 4);
        EXPECT_EQ(size, c.width * c.height * 4);
        // The test picture is not black.
        std::vector<BYTE> last(static_cast<size_t>(size));
        stats->GetLastSample(last.data(), size, &size);
        size_t lit = 0;
        for (BYTE b : last) lit += b > 32;
        // Strictly more than a quarter of the bytes must be bright. With 4 bytes per pixel, one
        // constant high byte in each pixel would give exactly a quarter and still fail.
        EXPECT_GT(lit, last.size() / 4);
        stats->Release();
    }
}

TEST_F(DvTest, DamagedFramesAreSkipped) {
    std::string frames = DvFrames(3);
    ASSERT_EQ(frames.size(), 3u * kNtscFrame);
    std::memset(&frames[kNtscFrame], 0xFF, kNtscFrame);  // the second frame is garbage
    HRESULT hr = S_OK;
    auto* source = new TestSource(DvSetup(frames), &hr);
    Add(source, u"DV");
    IBaseFilter* decoder = AddByClsid(CLSID_DVVideoCodec, u"DV Video Decoder");
    IBaseFilter* renderer = AddByClsid(CLSID_NullRenderer, u"Null");
    ASSERT_EQ(Connect(source, 0, decoder), S_OK);
    ASSERT_EQ(Connect(decoder, 0, renderer), S_OK);
    // The garbage lies between two good frames, so the stream has to get past it to reach its end.
    EXPECT_EQ(RunToEnd(), EC_COMPLETE);
}

}  // namespace
