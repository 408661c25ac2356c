// The encoder session on its own: frame headers, format checks, encoding, cutting the
// output into frames and ending the stream.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dshow_test/test_filters.h"
#include "mp3_encoder_session.h"
#include "mp3_frame.h"
#include "settings_tables.h"

namespace {

struct HeaderCase {
    const char* what;
    BYTE header[4];
    int length;
};

// Expected lengths are Layer III frame sizes in whole bytes, with the fraction dropped and one
// byte added when the padding bit is set. MPEG-1 gives 144 * bit rate / sample rate: 144 * 128000
// / 44100 = 417.96, so 417, or 418 padded. MPEG-2 and 2.5 use 72 instead: 72 * 64000 / 22050 =
// 208.98, so 208. A refused header gives 0.
TEST(Mp3FrameHeader, LengthsAndRefusals) {
    const HeaderCase cases[] = {
        {"MPEG-1 128 kbps 44.1 kHz", {0xFF, 0xFB, 0x90, 0x00}, 417},
        {"the same, padded", {0xFF, 0xFB, 0x92, 0x00}, 418},
        {"MPEG-1 320 kbps 32 kHz", {0xFF, 0xFB, 0xE8, 0x00}, 1440},
        {"MPEG-2 64 kbps 22.05 kHz", {0xFF, 0xF3, 0x80, 0x00}, 208},
        {"MPEG-2.5 8 kbps 8 kHz", {0xFF, 0xE3, 0x18, 0x00}, 72},
        {"CRC bit clear", {0xFF, 0xFA, 0x90, 0x00}, 417},
        {"reserved version", {0xFF, 0xEB, 0x90, 0x00}, 0},
        {"layer II", {0xFF, 0xFD, 0x90, 0x00}, 0},
        {"free bit rate", {0xFF, 0xFB, 0x00, 0x00}, 0},
        {"bad bit rate", {0xFF, 0xFB, 0xF0, 0x00}, 0},
        {"reserved sample rate", {0xFF, 0xFB, 0x9C, 0x00}, 0},
        {"reserved emphasis", {0xFF, 0xFB, 0x90, 0x02}, 0},
        {"no sync", {0xFE, 0xFB, 0x90, 0x00}, 0},
        {"short sync", {0xFF, 0xDB, 0x90, 0x00}, 0},
    };
    for (const HeaderCase& c : cases) EXPECT_EQ(mp3enc::FrameLength(c.header), c.length) << c.what;
}

// The tag is overwritten after PcmFormat has filled the structure, so a case with another tag is
// otherwise ordinary PCM and can only be refused for its tag.
WAVEFORMATEX Pcm(DWORD rate, WORD channels, WORD bits = 16, WORD tag = WAVE_FORMAT_PCM) {
    WAVEFORMATEX w = dshow_test::PcmFormat(rate, channels, bits);
    w.wFormatTag = tag;
    return w;
}

// SetInputFormat only checks when its second argument is TRUE and also stores when it is FALSE. A
// good format is stored first so that the refused checks have something they could wrongly erase.
TEST(Mp3EncoderSession, TakesOnlyEncodablePcm) {
    CMp3EncoderSession session;
    const WAVEFORMATEX good = Pcm(44100, 2);
    ASSERT_EQ(session.SetInputFormat(&good, FALSE), S_OK);
    const WAVEFORMATEX refused[] = {Pcm(44100, 2, 8), Pcm(44100, 2, 24), Pcm(44100, 3),       Pcm(44100, 0),
                                    Pcm(12345, 2),    Pcm(96000, 2),     Pcm(44100, 2, 16, 3)};
    for (const WAVEFORMATEX& f : refused) {
        EXPECT_EQ(session.SetInputFormat(&f, TRUE), E_INVALIDARG);
        EXPECT_EQ(session.GetInputFormat(nullptr), S_OK) << "a check alone keeps the stored format";
    }
    EXPECT_EQ(session.SetInputFormat(nullptr, TRUE), E_INVALIDARG);
    for (DWORD rate : {8000u, 11025u, 12000u, 16000u, 22050u, 24000u, 32000u, 44100u, 48000u}) {
        const WAVEFORMATEX f = Pcm(rate, 1);
        EXPECT_EQ(session.SetInputFormat(&f, TRUE), S_OK) << rate;
    }
    // The same 8-bit format as in the loop, but with FALSE: here the refusal also drops the 44.1
    // kHz stereo format stored at the start.
    EXPECT_EQ(session.SetInputFormat(&refused[0], FALSE), E_INVALIDARG);
    EXPECT_EQ(session.GetInputFormat(nullptr), E_FAIL) << "a refused format clears the stored one";
}

// Open tells two failures apart: E_UNEXPECTED while the format or the settings are missing, E_FAIL
// when both are present but cannot be used. Bad settings therefore show up at Open, and the
// session must stay closed after them.
TEST(Mp3EncoderSession, OpensOnlyWithFormatAndSettingsTheEncoderTakes) {
    CMp3EncoderSession session;
    const BYTE pcm[8] = {};
    EXPECT_EQ(session.Encode(pcm, 8), -1) << "not open";
    EXPECT_EQ(session.Open(), E_UNEXPECTED);
    const WAVEFORMATEX f = Pcm(48000, 2);
    session.SetInputFormat(&f, FALSE);
    EXPECT_EQ(session.Open(), E_UNEXPECTED) << "no settings yet";

    Mp3EncoderSettings s = mp3enc::kBuiltInSettings;
    s.VBRQuality = 12;
    session.StoreSettings(s);
    EXPECT_EQ(session.Open(), E_FAIL);
    EXPECT_FALSE(session.IsOpen());
    s = mp3enc::kBuiltInSettings;
    s.SampleRate = 12345;
    session.StoreSettings(s);
    EXPECT_EQ(session.Open(), E_FAIL);

    session.StoreSettings(mp3enc::kBuiltInSettings);
    ASSERT_EQ(session.Open(), S_OK);
    EXPECT_EQ(session.Open(), S_OK) << "an open session stays open";
    EXPECT_EQ(session.Encode(pcm, 7), -1) << "odd byte count";
    EXPECT_EQ(session.Encode(pcm, -4), -1);
    EXPECT_EQ(session.Encode(nullptr, 4), -1);
    // A 16-bit stereo frame is 4 bytes, so of these 6 one frame is taken and 2 bytes are left for
    // the caller. The 7 bytes above are refused outright because they do not even make whole
    // 16-bit samples.
    EXPECT_EQ(session.Encode(pcm, 6), 4) << "whole sample frames only";
    session.Close();
    EXPECT_FALSE(session.IsOpen());
}

// Encodes `seconds` of a tone in one go, as a stream would arrive, and cuts every frame.
struct Cut {
    std::vector<int> lengths;
    int encodeCalls = 0;
};

// Encode may take fewer bytes than it is offered, so the loop advances by what it returned and
// offers the rest again. Ready frames are drained after each call and once more after Flush, which
// ends the stream and can bring out further frames.
Cut EncodeAndCut(CMp3EncoderSession& session, const std::vector<int16_t>& pcm) {
    Cut cut;
    const BYTE* data = reinterpret_cast<const BYTE*>(pcm.data());
    const int bytes = static_cast<int>(pcm.size() * 2);
    const BYTE* frame = nullptr;
    for (int done = 0; done < bytes;) {
        const int used = session.Encode(data + done, bytes - done);
        ++cut.encodeCalls;
        EXPECT_GT(used, 0);
        // EXPECT_GT records a failure without leaving the function. Without this break a result of
        // 0 would loop forever and -1 would step backwards.
        if (used <= 0) break;
        done += used;
        for (int n; (n = session.NextFrame(&frame)) > 0;) cut.lengths.push_back(n);
    }
    EXPECT_EQ(session.Flush(), S_OK);
    for (int n; (n = session.NextFrame(&frame)) > 0;) cut.lengths.push_back(n);
    return cut;
}

TEST(Mp3EncoderSession, CutsEveryFrameButTheFirstAndKeepsTheLast) {
    CMp3EncoderSession session;
    const WAVEFORMATEX f = Pcm(44100, 2);
    session.SetInputFormat(&f, FALSE);
    session.StoreSettings(mp3enc::kBuiltInSettings);
    ASSERT_EQ(session.Open(), S_OK);

    // Ten seconds in one call: more than the buffer holds, so Encode takes it in parts.
    const int frames = 441000;
    std::vector<int16_t> pcm(static_cast<size_t>(frames) * 2);
    for (int n = 0; n < frames; ++n)
        pcm[2 * n] = pcm[2 * n + 1] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440.0 * n / 44100));
    const Cut cut = EncodeAndCut(session, pcm);
    EXPECT_GT(cut.encodeCalls, 1);
    // A frame at 128 kbps and 44.1 kHz averages 417.96 bytes, so plain and padded frames mix.
    // Another length would mean a cut in the wrong place.
    for (int n : cut.lengths) EXPECT_TRUE(n == 417 || n == 418) << n;
    // Frames after the first cover the priming, the delay and every input sample.
    const int delay = 48 + 576 + 529;
    // Adding 1151 rounds up to whole frames of 1152 samples: (441000 + 1153 + 1151) / 1152 = 384,
    // less the first frame, which is not handed out, leaves 383. The checks accept 383 to 385.
    const int expected = (frames + delay + 1151) / 1152 - 1;
    EXPECT_GE(static_cast<int>(cut.lengths.size()), expected);
    EXPECT_LE(static_cast<int>(cut.lengths.size()), expected + 2);
}

TEST(Mp3EncoderSession, DroppedOutputIsGone) {
    CMp3EncoderSession session;
    const WAVEFORMATEX f = Pcm(48000, 1);
    session.SetInputFormat(&f, FALSE);
    session.StoreSettings(mp3enc::kBuiltInSettings);
    ASSERT_EQ(session.Open(), S_OK);
    // 12000 mono samples are more than ten frames of 1152, so the encoder has output to drop and
    // the 0 from NextFrame is not just a frame still in the making.
    std::vector<int16_t> pcm(12000, 1000);
    ASSERT_EQ(session.Encode(reinterpret_cast<const BYTE*>(pcm.data()), 24000), 24000);
    session.DropOutput();
    const BYTE* frame = nullptr;
    EXPECT_EQ(session.NextFrame(&frame), 0);
}

}  // namespace
