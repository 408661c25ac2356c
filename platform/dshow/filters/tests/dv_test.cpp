// DV Video Decoder: DV frames made by FFmpeg's DV encoder decode to pictures of the
// size chosen with IIPDVDec.
#include <cstring>
#include "frame_source.h"
#include "graph_fixture.h"
#include "testing/temp_dir.h"

namespace {

using namespace dshow_test;
using filters_test::GraphTest;

const LONG kNtscFrame = 120000;

// Pushes DV frames from memory, 30000/1001 a second.
class DvSource : public CSource {
public:
    DvSource(const std::string& frames, HRESULT* phr) : CSource(TEXT("DV source"), nullptr, GUID_NULL, phr) {
        new Pin(phr, this, frames);
    }

private:
    class Pin : public filters_test::FramePushPin {
    public:
        Pin(HRESULT* phr, DvSource* filter, const std::string& frames)
            : FramePushPin(TEXT("DV pin"), phr, filter, u"DV", kNtscFrame, 333667), m_frames(frames) {}
        HRESULT GetMediaType(CMediaType* pmt) override {
            VIDEOINFOHEADER vih{};
            vih.AvgTimePerFrame = 333667;
            vih.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
            vih.bmiHeader.biWidth = 720;
            vih.bmiHeader.biHeight = 480;
            vih.bmiHeader.biCompression = MAKEFOURCC('d', 'v', 's', 'd');
            vih.bmiHeader.biSizeImage = kNtscFrame;
            pmt->InitMediaType();
            pmt->SetType(&MEDIATYPE_Video);
            pmt->SetSubtype(&MEDIASUBTYPE_dvsd);
            pmt->SetFormatType(&FORMAT_VideoInfo);
            pmt->SetFormat(reinterpret_cast<BYTE*>(&vih), sizeof(vih));
            pmt->SetSampleSize(kNtscFrame);
            return S_OK;
        }
        LONG WriteFrame(LONG index, BYTE* data) override {
            const size_t at = static_cast<size_t>(index) * kNtscFrame;
            if (at + kNtscFrame > m_frames.size()) return -1;
            std::memcpy(data, m_frames.data() + at, kNtscFrame);
            return kNtscFrame;
        }

    private:
        std::string m_frames;
    };
};

std::string DvFrames(int count) {
    testing_support::TempDir dir;
    std::string path = dir.file("frames.dv");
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
        TearDown();
        SetUp();
        HRESULT hr = S_OK;
        auto* source = new DvSource(frames, &hr);
        Add(source, u"DV");
        IBaseFilter* decoder = AddByClsid(CLSID_DVVideoCodec, u"DV Video Decoder");
        IIPDVDec* dv = nullptr;
        ASSERT_EQ(decoder->QueryInterface(IID_IIPDVDec, reinterpret_cast<void**>(&dv)), S_OK);
        EXPECT_EQ(dv->put_IPDisplay(c.display), S_OK);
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
        stats->GetLastSample(nullptr, 0, &size);
        EXPECT_EQ(count, 4);
        EXPECT_EQ(size, c.width * c.height * 4);
        // The test picture is not black.
        std::vector<BYTE> last(static_cast<size_t>(size));
        stats->GetLastSample(last.data(), size, &size);
        size_t lit = 0;
        for (BYTE b : last) lit += b > 32;
        EXPECT_GT(lit, last.size() / 4);
        stats->Release();
    }
}

TEST_F(DvTest, DamagedFramesAreSkipped) {
    std::string frames = DvFrames(3);
    ASSERT_EQ(frames.size(), 3u * kNtscFrame);
    std::memset(&frames[kNtscFrame], 0xFF, kNtscFrame);  // the second frame is garbage
    HRESULT hr = S_OK;
    auto* source = new DvSource(frames, &hr);
    Add(source, u"DV");
    IBaseFilter* decoder = AddByClsid(CLSID_DVVideoCodec, u"DV Video Decoder");
    IBaseFilter* renderer = AddByClsid(CLSID_NullRenderer, u"Null");
    ASSERT_EQ(Connect(source, 0, decoder), S_OK);
    ASSERT_EQ(Connect(decoder, 0, renderer), S_OK);
    EXPECT_EQ(RunToEnd(), EC_COMPLETE);
}

}  // namespace
