// The encoder filter's face: pins, interfaces, the input it takes and the output type
// it offers for each input and setting.
#include <gtest/gtest.h>

#include <cstring>

#include "encoder_graph.h"

namespace {

using mp3enc_test::EncoderGraph;
using mp3enc_test::PcmFormat;
using mp3enc_test::PcmType;

// Checks the encoder filter from outside, through its pins and interfaces, without encoding
// anything. The tests add the encoder to a graph, feed it PCM types of various rates and channel
// counts, and look at which types are accepted, offered or refused. Two rules run through them:
// the output rate must divide the input rate, and rate and stereo mode settings that do not suit
// the input are replaced by ones that do. Settings are therefore made before the connection they
// should affect.
class Mp3EncoderFilter : public EncoderGraph {};

TEST_F(Mp3EncoderFilter, HasItsPinsInterfacesAndPage) {
    ASSERT_NE(AddEncoder(), nullptr);
    IPin* in = Pin(encoder, PINDIR_INPUT);
    IPin* out = Pin(encoder, PINDIR_OUTPUT);
    ASSERT_TRUE(in && out);
    PIN_INFO info{};
    in->QueryPinInfo(&info);
    EXPECT_EQ(std::u16string(info.achName), u"PCM");
    // QueryPinInfo adds a reference to the filter it reports, which the caller must give back; the
    // same goes for the output pin below.
    info.pFilter->Release();
    out->QueryPinInfo(&info);
    EXPECT_EQ(std::u16string(info.achName), u"MP3 Out");
    info.pFilter->Release();

    auto* pages = Query<ISpecifyPropertyPages>(encoder, IID_ISpecifyPropertyPages);
    ASSERT_NE(pages, nullptr);
    CAUUID list{};
    ASSERT_EQ(pages->GetPages(&list), S_OK);
    ASSERT_EQ(list.cElems, 1u);
    EXPECT_TRUE(IsEqualGUID(list.pElems[0], CLSID_KVMp3EncoderAbout));
    CoTaskMemFree(list.pElems);

    auto* persist = Query<IPersistStream>(encoder, IID_IPersistStream);
    ASSERT_NE(persist, nullptr);
    CLSID clsid{};
    EXPECT_EQ(persist->GetClassID(&clsid), S_OK);
    EXPECT_TRUE(IsEqualGUID(clsid, CLSID_KVMp3Encoder));
    EXPECT_NE(settings, nullptr);
    EXPECT_EQ(encoder->QueryInterface(IID_IMp3EncoderSettings, nullptr), E_POINTER);
}

TEST_F(Mp3EncoderFilter, TakesSixteenBitPcmOfOneOrTwoChannelsAtMpegRates) {
    ASSERT_NE(AddEncoder(), nullptr);
    IPin* in = Pin(encoder, PINDIR_INPUT);
    struct Case {
        const char* what;
        CMediaType type;
        bool accepted;
    };
    // Each altered type starts as plain PCM and has a single property changed, so a refusal can be
    // put down to that property alone.
    auto changed = [](WAVEFORMATEX f, auto change) {
        CMediaType mt = PcmType(f);
        change(mt);
        return mt;
    };
    // The "short format block" row sets cbFormat to 16, two bytes less than the 18 of a
    // WAVEFORMATEX, while the bytes themselves stay valid. The GUID_NULL subtype is accepted, so
    // the format block decides what the input is.
    const Case cases[] = {
        {"48 kHz stereo", PcmType(PcmFormat(48000, 2)), true},
        {"8 kHz mono", PcmType(PcmFormat(8000, 1)), true},
        {"11.025 kHz stereo", PcmType(PcmFormat(11025, 2)), true},
        {"8-bit", PcmType(PcmFormat(44100, 2, 8)), false},
        {"24-bit", PcmType(PcmFormat(44100, 2, 24)), false},
        {"six channels", PcmType(PcmFormat(48000, 6)), false},
        {"96 kHz", PcmType(PcmFormat(96000, 2)), false},
        {"float",
         changed(PcmFormat(44100, 2),
                 [](CMediaType& mt) { reinterpret_cast<WAVEFORMATEX*>(mt.Format())->wFormatTag = 3; }),
         false},
        {"video", changed(PcmFormat(44100, 2), [](CMediaType& mt) { mt.SetType(&MEDIATYPE_Video); }), false},
        {"short format block", changed(PcmFormat(44100, 2), [](CMediaType& mt) { mt.cbFormat = 16; }), false},
        {"temporally compressed", changed(PcmFormat(44100, 2), [](CMediaType& mt) { mt.SetTemporalCompression(TRUE); }),
         false},
        {"any subtype", changed(PcmFormat(44100, 2), [](CMediaType& mt) { mt.SetSubtype(&GUID_NULL); }), true},
    };
    // A refusal has to be exactly S_FALSE; an error code from QueryAccept would fail the row as
    // well.
    for (const Case& c : cases) EXPECT_EQ(in->QueryAccept(&c.type), c.accepted ? S_OK : S_FALSE) << c.what;
}

TEST_F(Mp3EncoderFilter, OffersLayerThreeFittedToTheInput) {
    struct Case {
        const char* what;
        DWORD rate;
        WORD channels;
        void (*set)(IMp3EncoderSettings*);
        DWORD outRate;
        WORD outChannels;
        int mode;  // the setting after the fit
    };
    // A new filter starts at rate 44100 and stereo mode 1. With 48000 Hz input, 48000 % 44100
    // leaves 3900, so the rate becomes the input's; 16000 divides 48000 three times and is kept. A
    // 22050 Hz input is not a multiple of 44100 either and stays at 22050. One output channel
    // forces mode 3, while mode 3 on two channels becomes 0.
    const Case cases[] = {
        {"44.1 kHz stereo", 44100, 2, [](IMp3EncoderSettings*) {}, 44100, 2, 1},
        {"48 kHz, a rate it is not a multiple of", 48000, 2, [](IMp3EncoderSettings*) {}, 48000, 2, 1},
        {"22.05 kHz", 22050, 2, [](IMp3EncoderSettings*) {}, 22050, 2, 1},
        {"48 kHz down to 16 kHz", 48000, 2, [](IMp3EncoderSettings* s) { s->SetSampleRate(16000); }, 16000, 2, 1},
        {"rate setting 0", 48000, 2, [](IMp3EncoderSettings* s) { s->SetSampleRate(0); }, 48000, 2, 1},
        {"mono input", 44100, 1, [](IMp3EncoderSettings*) {}, 44100, 1, 3},
        {"ForceMono", 44100, 2, [](IMp3EncoderSettings* s) { s->SetForceMono(1); }, 44100, 1, 3},
        {"mono mode on stereo input", 44100, 2, [](IMp3EncoderSettings* s) { s->SetStereoMode(3); }, 44100, 2, 0},
        {"dual channel kept", 44100, 2, [](IMp3EncoderSettings* s) { s->SetStereoMode(2); }, 44100, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HRESULT hr = S_OK;
        auto* src = Add(new mp3enc_test::PushSource(PcmType(PcmFormat(c.rate, c.channels)), &hr), u"Source");
        IBaseFilter* enc = Create(CLSID_KVMp3Encoder, u"KV Mp3 Encoder");
        auto* s = Query<IMp3EncoderSettings>(enc, IID_IMp3EncoderSettings);
        auto* snk = Add(new mp3enc_test::RecordingSink(&hr), u"Sink");
        // The setting goes in before either pin connects, so that the agreed output type reflects
        // it.
        c.set(s);
        ASSERT_EQ(Connect(src, enc), S_OK);
        ASSERT_EQ(Connect(enc, snk), S_OK);
        const CMediaType mt = snk->ConnectedType();
        EXPECT_TRUE(IsEqualGUID(*mt.Type(), MEDIATYPE_Audio));
        EXPECT_TRUE(IsEqualGUID(*mt.Subtype(), MEDIASUBTYPE_MP3));
        EXPECT_TRUE(IsEqualGUID(*mt.FormatType(), FORMAT_WaveFormatEx));
        EXPECT_EQ(mt.GetSampleSize(), 16384u);
        EXPECT_FALSE(mt.IsTemporalCompressed());
        ASSERT_EQ(mt.FormatLength(), sizeof(MPEGLAYER3WAVEFORMAT));
        MPEGLAYER3WAVEFORMAT f;
        std::memcpy(&f, mt.Format(), sizeof f);
        EXPECT_EQ(f.wfx.wFormatTag, WAVE_FORMAT_MPEGLAYER3);
        EXPECT_EQ(f.wfx.nSamplesPerSec, c.outRate);
        EXPECT_EQ(f.wfx.nChannels, c.outChannels);
        // The bit rate stays at the built-in 128 kbps in every row, whatever the sample rate: 128
        // * 1000 / 8 = 16000 bytes a second.
        EXPECT_EQ(f.wfx.nAvgBytesPerSec, 16000u);
        EXPECT_EQ(f.wfx.nBlockAlign, 1);
        EXPECT_EQ(f.wfx.wBitsPerSample, 0);
        // cbSize counts the bytes after the WAVEFORMATEX: the 30 of MPEGLAYER3WAVEFORMAT less 18.
        EXPECT_EQ(f.wfx.cbSize, 12);
        EXPECT_EQ(f.wID, MPEGLAYER3_ID_MPEG);
        EXPECT_EQ(f.fdwFlags, 0u);
        EXPECT_EQ(f.nBlockSize, 1);
        EXPECT_EQ(f.nFramesPerBlock, 1);
        EXPECT_EQ(f.nCodecDelay, 0);
        int value = 0;
        s->GetSampleRate(&value);
        EXPECT_EQ(value, static_cast<int>(c.outRate)) << "the fit is kept in the settings";
        s->GetStereoMode(&value);
        EXPECT_EQ(value, c.mode);
        // The graph outlives the loop pass, so each chain is taken out before the next one is
        // added under the same names.
        graph->RemoveFilter(src);
        graph->RemoveFilter(enc);
        graph->RemoveFilter(snk);
    }
}

TEST_F(Mp3EncoderFilter, OffersPesAudioWhenTheBlockAsksAndNoFormatBeforeTheInput) {
    ASSERT_NE(AddEncoder(), nullptr);
    IPin* out = Pin(encoder, PINDIR_OUTPUT);
    Mp3EncoderSettings s = Block();
    s.PES = 1;
    // SetSettings replaces the whole block, which is why the current one was read first and only
    // PES changed in it.
    ASSERT_EQ(settings->SetSettings(&s, sizeof s), S_OK);
    // Unconnected, the output pin offers nothing to connect to.
    AddSink();
    EXPECT_TRUE(FAILED(Connect(encoder, sink)));

    AddSource(PcmFormat(44100, 2));
    ASSERT_EQ(Connect(source, encoder), S_OK);
    IEnumMediaTypes* types = nullptr;
    ASSERT_EQ(out->EnumMediaTypes(&types), S_OK);
    AM_MEDIA_TYPE* mt = nullptr;
    ASSERT_EQ(types->Next(1, &mt, nullptr), S_OK);
    EXPECT_TRUE(IsEqualGUID(mt->majortype, MEDIATYPE_MPEG2_PES));
    EXPECT_TRUE(IsEqualGUID(mt->subtype, MEDIASUBTYPE_MPEG2_AUDIO));
    // The enumerator hands over an allocated type, and DeleteMediaType frees both the structure
    // and its format block.
    DeleteMediaType(mt);
    // Nothing follows the PES type, so with PES set the plain layer III type is not offered beside
    // it.
    EXPECT_EQ(types->Next(1, &mt, nullptr), S_FALSE);
    types->Release();
}

TEST_F(Mp3EncoderFilter, RefusesOutputRatesThatDoNotFit) {
    Build(PcmFormat(48000, 2), [] {});
    IPin* out = Pin(encoder, PINDIR_OUTPUT);
    IPin* in = Pin(sink, PINDIR_INPUT);
    // Disconnect acts on one pin only, so both ends need the call before they can be joined again.
    // The encoder's input stays connected at 48000 Hz, and the rates below are measured against
    // it.
    ASSERT_EQ(graph->Disconnect(out), S_OK);
    ASSERT_EQ(graph->Disconnect(in), S_OK);
    auto layer3 = [](DWORD rate) {
        MPEGLAYER3WAVEFORMAT f{};
        f.wfx.wFormatTag = WAVE_FORMAT_MPEGLAYER3;
        f.wfx.nChannels = 2;
        f.wfx.nSamplesPerSec = rate;
        f.wfx.cbSize = 12;
        CMediaType mt;
        mt.SetType(&MEDIATYPE_Audio);
        mt.SetSubtype(&MEDIASUBTYPE_MP3);
        mt.SetFormatType(&FORMAT_WaveFormatEx);
        // SetFormat copies the bytes, so the type stays valid after the local f is gone.
        mt.SetFormat(reinterpret_cast<BYTE*>(&f), sizeof f);
        return mt;
    };
    // The setting now reads 48000: only that rate is taken.
    CMediaType rate0 = layer3(0), rate24k = layer3(24000), rate32k = layer3(32000);
    EXPECT_TRUE(FAILED(graph->ConnectDirect(out, in, &rate0)));
    EXPECT_TRUE(FAILED(graph->ConnectDirect(out, in, &rate24k)));
    // The rate is the one that would be accepted, which leaves the format type as the only ground
    // for refusal.
    CMediaType noFormat = layer3(48000);
    noFormat.SetFormatType(&FORMAT_None);
    EXPECT_TRUE(FAILED(graph->ConnectDirect(out, in, &noFormat)));
    // A rate setting the input is no multiple of lets any rate through the check, but
    // the output's rate must still divide the input's.
    settings->SetSampleRate(44100);
    // 48000 % 32000 leaves 16000, so this rate is refused by the division rule even though the
    // setting no longer stands in its way.
    EXPECT_TRUE(FAILED(graph->ConnectDirect(out, in, &rate32k)));
    EXPECT_TRUE(FAILED(graph->ConnectDirect(out, in, &rate0)));
    // 48000 / 24000 is exactly 2, so the rate refused above under the setting 48000 now connects.
    // It comes last because success leaves the pins joined, and a further attempt would fail for
    // that reason alone.
    EXPECT_EQ(graph->ConnectDirect(out, in, &rate24k), S_OK);
}

}  // namespace
