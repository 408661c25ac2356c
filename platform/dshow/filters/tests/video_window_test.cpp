// The video renderers and the Overlay Mixer draw each presented frame into a child of
// the owner window: the owner's grab shows the frame's colours where IVideoWindow put it.
#include "graph_fixture.h"
#include "user/test_hooks.h"
#include "user/wingdi.h"
#include "user/winuser.h"

namespace {

using dshow_filters_test::GraphTest;

const LONG kW = 32, kH = 24;
const COLORREF kTop = RGB(0xE0, 0x90, 0x30);
const COLORREF kBottom = RGB(0x20, 0x40, 0xC0);
const COLORREF kOwnerBackground = RGB(255, 255, 255);

// RGB32 frames whose upper half is kTop and lower half kBottom, stored bottom-up as a
// DIB is, so that a picture drawn upside down shows.
class TwoToneSource : public CSource {
public:
    class Pin : public CSourceStream {
    public:
        Pin(HRESULT* phr, CSource* filter, LONG frames)
            : CSourceStream(TEXT("Two-tone pin"), phr, filter, u"Out"), m_frames(frames) {}
        HRESULT GetMediaType(CMediaType* pmt) override {
            VIDEOINFOHEADER vih{};
            vih.AvgTimePerFrame = 200000;
            vih.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
            vih.bmiHeader.biWidth = kW;
            vih.bmiHeader.biHeight = kH;
            vih.bmiHeader.biPlanes = 1;
            vih.bmiHeader.biBitCount = 32;
            vih.bmiHeader.biCompression = BI_RGB;
            vih.bmiHeader.biSizeImage = kW * kH * 4;
            pmt->InitMediaType();
            pmt->SetType(&MEDIATYPE_Video);
            pmt->SetSubtype(&MEDIASUBTYPE_RGB32);
            pmt->SetFormatType(&FORMAT_VideoInfo);
            pmt->SetFormat(reinterpret_cast<BYTE*>(&vih), sizeof(vih));
            pmt->SetSampleSize(kW * kH * 4);
            return S_OK;
        }
        HRESULT OnThreadStartPlay() override {
            m_next = 0;  // each run plays the frames again
            return S_OK;
        }
        HRESULT DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* request) override {
            request->cBuffers = 2;
            request->cbBuffer = kW * kH * 4;
            ALLOCATOR_PROPERTIES actual{};
            return alloc->SetProperties(request, &actual);
        }
        HRESULT FillBuffer(IMediaSample* sample) override {
            if (m_next >= m_frames) return S_FALSE;
            BYTE* data = nullptr;
            sample->GetPointer(&data);
            for (LONG y = 0; y < kH; ++y) {
                COLORREF c = y < kH / 2 ? kBottom : kTop;  // the first rows are the bottom
                for (LONG x = 0; x < kW; ++x) {
                    BYTE* p = data + (y * kW + x) * 4;
                    p[0] = GetBValue(c), p[1] = GetGValue(c), p[2] = GetRValue(c), p[3] = 0;
                }
            }
            sample->SetActualDataLength(kW * kH * 4);
            REFERENCE_TIME start = m_next * 200000, stop = start + 200000;
            sample->SetTime(&start, &stop);
            sample->SetSyncPoint(TRUE);
            ++m_next;
            return S_OK;
        }

    private:
        LONG m_frames;
        LONG m_next = 0;
    };

    TwoToneSource(LONG frames, HRESULT* phr) : CSource(TEXT("Two-tone source"), nullptr, GUID_NULL, phr) {
        new Pin(phr, this, frames);
    }
};

class VideoWindowTest : public GraphTest {
protected:
    void SetUp() override {
        GraphTest::SetUp();
        WNDCLASS wc{};
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = "VideoOwnerTest";
        wc.hbrBackground = CreateSolidBrush(kOwnerBackground);
        RegisterClass(&wc);
        owner = CreateWindowEx(0, "VideoOwnerTest", "Owner", WS_POPUP | WS_VISIBLE, 0, 0, 200, 150, nullptr, nullptr,
                               nullptr, nullptr);
        ASSERT_NE(owner, nullptr);
    }
    void TearDown() override {
        GraphTest::TearDown();
        DestroyWindow(owner);
        UserProcessPending();
    }
    IBaseFilter* RenderTwoTone(REFCLSID renderer, LONG frames) {
        HRESULT hr = S_OK;
        auto* source = new TwoToneSource(frames, &hr);
        Add(source, u"Source");
        IBaseFilter* r = AddByClsid(renderer, u"Renderer");
        EXPECT_EQ(Connect(source, 0, r), S_OK);
        return r;
    }
    static IVideoWindow* WindowOf(IBaseFilter* f) {
        IVideoWindow* w = nullptr;
        f->QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(&w));
        return w;
    }
    // The owner's pixel at (x, y), as grabbed with its children, once the window's
    // thread has run what was posted to it (the graph changes state on a thread of its own).
    COLORREF Pixel(int x, int y) {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
        HBITMAP grab = UserGrabWindow(owner);
        if (!grab) return CLR_INVALID;
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, grab);
        COLORREF c = GetPixel(dc, x, y);
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(grab);
        return c;
    }
    LONG Rendered(IBaseFilter* f) {
        IRendererStats* stats = nullptr;
        f->QueryInterface(IID_IRendererStats, reinterpret_cast<void**>(&stats));
        LONG n = -1;
        stats->GetSamplesRendered(&n);
        stats->Release();
        return n;
    }

    HWND owner = nullptr;
};

TEST_F(VideoWindowTest, RenderersDrawFramesWhereTheOwnerPlacedThem) {
    for (const CLSID* clsid : {&CLSID_VideoRenderer, &CLSID_VideoMixingRenderer}) {
        SCOPED_TRACE(clsid == &CLSID_VideoRenderer ? "Video Renderer" : "Video Mixing Renderer");
        TearDown();
        SetUp();
        IBaseFilter* renderer = RenderTwoTone(*clsid, 3);
        IVideoWindow* window = WindowOf(renderer);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->put_Owner(reinterpret_cast<OAHWND>(owner)), S_OK);
        EXPECT_EQ(window->put_WindowStyle(WS_CHILD | WS_CLIPSIBLINGS), S_OK);
        EXPECT_EQ(window->SetWindowPosition(20, 10, 100, 80), S_OK);
        HWND child = GetWindow(owner, GW_CHILD);
        ASSERT_NE(child, nullptr);
        // Nothing shows before the graph runs: the window waits for AutoShow.
        EXPECT_FALSE(IsWindowVisible(child));
        EXPECT_EQ(Pixel(60, 30), kOwnerBackground);

        EXPECT_EQ(RunToEnd(), EC_COMPLETE);
        EXPECT_EQ(Rendered(renderer), 3);   // the test counters go on beside the window
        EXPECT_EQ(Pixel(60, 20), kTop);     // upper half of the 20,10-120,90 rectangle
        EXPECT_EQ(Pixel(60, 80), kBottom);  // lower half
        EXPECT_TRUE(IsWindowVisible(child));
        EXPECT_EQ(Pixel(10, 30), kOwnerBackground);
        EXPECT_EQ(Pixel(130, 30), kOwnerBackground);
        EXPECT_EQ(Pixel(60, 100), kOwnerBackground);

        // Moved, the picture follows.
        EXPECT_EQ(window->SetWindowPosition(100, 50, 60, 60), S_OK);
        EXPECT_EQ(Pixel(60, 30), kOwnerBackground);
        EXPECT_EQ(Pixel(130, 100), kBottom);

        EXPECT_EQ(window->put_Visible(OAFALSE), S_OK);
        EXPECT_EQ(Pixel(130, 100), kOwnerBackground);

        // Taken from its owner, the window goes.
        EXPECT_EQ(window->put_Owner(0), S_OK);
        EXPECT_EQ(GetWindow(owner, GW_CHILD), nullptr);
        window->Release();
        Stop();
    }
}

TEST_F(VideoWindowTest, WithoutAutoShowTheWindowStaysHidden) {
    IBaseFilter* renderer = RenderTwoTone(CLSID_VideoRenderer, 2);
    IVideoWindow* window = WindowOf(renderer);
    window->put_AutoShow(OAFALSE);
    window->put_Owner(reinterpret_cast<OAHWND>(owner));
    window->SetWindowPosition(0, 0, 200, 150);
    EXPECT_EQ(RunToEnd(), EC_COMPLETE);
    EXPECT_EQ(Pixel(100, 75), kOwnerBackground);
    window->put_Visible(OATRUE);
    EXPECT_EQ(Pixel(100, 20), kTop);
    window->Release();
}

TEST_F(VideoWindowTest, OverlayMixerPlacesThePictureByItsPinConfiguration) {
    IBaseFilter* mixer = RenderTwoTone(CLSID_OverlayMixer, 2);
    IPin* in = dshow_test::PinOf(mixer, PINDIR_INPUT);
    IMixerPinConfig* config = nullptr;
    ASSERT_EQ(in->QueryInterface(IID_IMixerPinConfig, reinterpret_cast<void**>(&config)), S_OK);
    in->Release();
    IVideoWindow* window = WindowOf(mixer);
    window->put_Owner(reinterpret_cast<OAHWND>(owner));
    window->SetWindowPosition(0, 0, 200, 100);

    // Stretched over the left half of the window.
    config->SetAspectRatioMode(AM_ARMODE_STRETCHED);
    config->SetRelativePosition(0, 0, 5000, 10000);
    EXPECT_EQ(RunToEnd(), EC_COMPLETE);
    Stop();
    EXPECT_EQ(Pixel(50, 10), kTop);
    EXPECT_EQ(Pixel(50, 90), kBottom);
    EXPECT_EQ(Pixel(150, 50), RGB(0, 0, 0));  // the rest of the window is black

    // Letter-boxed over the whole window: a 4:3 picture in 200x100 leaves bars at the
    // sides. The shown picture follows at once, and so do the frames of another run.
    config->SetAspectRatioMode(AM_ARMODE_LETTER_BOX);
    config->SetRelativePosition(0, 0, 10000, 10000);
    EXPECT_EQ(Pixel(10, 50), RGB(0, 0, 0));
    EXPECT_EQ(Pixel(100, 10), kTop);
    EXPECT_EQ(RunToEnd(), EC_COMPLETE);
    EXPECT_EQ(Pixel(10, 50), RGB(0, 0, 0));
    EXPECT_EQ(Pixel(100, 10), kTop);
    EXPECT_EQ(Pixel(190, 50), RGB(0, 0, 0));
    config->Release();
    window->Release();
}

}  // namespace
