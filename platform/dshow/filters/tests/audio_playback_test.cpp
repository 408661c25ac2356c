// The audio renderer plays through an ALSA device when one opens and otherwise renders
// silently; either way the stream is paced by the clock and completes.
#include <chrono>
#include <cstdlib>
#include "audio_renderer.h"
#include "graph_fixture.h"

namespace {

using dshow_filters_test::GraphTest;

class AudioPlaybackTest : public GraphTest {
protected:
    void TearDown() override {
        GraphTest::TearDown();
        if (saved) setenv("LUMETRA_AUDIO_DEVICE", saved->c_str(), 1);
    }
    void UseDevice(const char* name) {
        if (!saved) {
            const char* now = std::getenv("LUMETRA_AUDIO_DEVICE");
            saved = std::make_unique<std::string>(now ? now : "none");
        }
        setenv("LUMETRA_AUDIO_DEVICE", name, 1);
    }
    std::unique_ptr<std::string> saved;
};

TEST_F(AudioPlaybackTest, PlaysThroughADeviceThatOpensElseStaysSilent) {
    struct Case {
        const char* device;
        bool heard;
    } cases[] = {
        {"null", true},             // ALSA's sink that discards what it gets
        {"none", false},            // playback switched off
        {"no-such-device", false},  // a device that does not open
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        TearDown();
        SetUp();
        UseDevice(c.device);  // read when the renderer starts
        HRESULT hr = S_OK;
        auto* audio = new dshow_test::TestSource(dshow_test::ToneSetup(dshow_test::PcmFormat(8000, 2, 16), 4), &hr);
        Add(audio, u"Audio");
        auto* renderer = new dshow::filters::AudioRenderer(nullptr, CLSID_DSoundRender, &hr);
        ASSERT_EQ(hr, S_OK);
        Add(renderer, u"Renderer");
        ASSERT_EQ(Connect(audio, 0, renderer), S_OK);
        EXPECT_FALSE(renderer->PlayingThroughDevice());
        ASSERT_TRUE(SUCCEEDED(control->Pause()));
        EXPECT_EQ(renderer->PlayingThroughDevice(), c.heard);
        auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(RunToEnd(), EC_COMPLETE);
        EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), 0.25);
        LONG count = 0;
        renderer->GetSamplesRendered(&count);
        EXPECT_EQ(count, 4);
        Stop();
        EXPECT_FALSE(renderer->PlayingThroughDevice());  // the device is let go at a stop
    }
}

TEST_F(AudioPlaybackTest, ADeviceTakesWritesDiscardsAndDrains) {
    UseDevice("null");
    WAVEFORMATEX wfx = dshow_test::PcmFormat(22050, 1, 16);
    dshow::filters::AudioPlayback playback;
    ASSERT_TRUE(playback.Open(wfx));
    std::vector<BYTE> tenth(wfx.nAvgBytesPerSec / 10 + 1, 0);  // and a stray half frame
    playback.Write(tenth.data(), static_cast<LONG>(tenth.size()));
    playback.Discard();  // a flush
    playback.Write(tenth.data(), static_cast<LONG>(tenth.size()));
    playback.Drain();  // the end of a stream
    EXPECT_TRUE(playback.IsOpen());
    playback.Close();
    EXPECT_FALSE(playback.IsOpen());
    // Formats the device cannot take leave it closed.
    WAVEFORMATEX odd = wfx;
    odd.wBitsPerSample = 12;
    EXPECT_FALSE(playback.Open(odd));
    UseDevice("none");
    EXPECT_FALSE(playback.Open(wfx));
}

}  // namespace
