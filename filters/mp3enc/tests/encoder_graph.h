#pragma once
// The encoder module in a graph: push source -> "KV Mp3 Encoder" -> recording sink.
#include "mp3enc/mp3enc.h"
#include "mp3enc_test/audio_graph.h"
#include "testing/temp_dir.h"

namespace mp3enc_test {

class EncoderGraph : public dshow_test::GraphTest {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(testing_support::RegisterModule("KVMp3Enc.so")); }

    IBaseFilter* AddEncoder() {
        encoder = Create(CLSID_KVMp3Encoder, u"KV Mp3 Encoder");
        if (encoder) settings = Query<IMp3EncoderSettings>(encoder, IID_IMp3EncoderSettings);
        return encoder;
    }
    mp3enc_test::PushSource* AddSource(const WAVEFORMATEX& format) {
        HRESULT hr = S_OK;
        source = Add(new mp3enc_test::PushSource(mp3enc_test::PcmType(format), &hr), u"Source");
        return source;
    }
    mp3enc_test::RecordingSink* AddSink() {
        HRESULT hr = S_OK;
        sink = Add(new mp3enc_test::RecordingSink(&hr), u"Sink");
        return sink;
    }
    // The whole chain for this input, connected; the settings may be changed before
    // the output is connected through `beforeOutput`.
    template <class Before>
    void Build(const WAVEFORMATEX& format, Before beforeOutput) {
        AddSource(format);
        ASSERT_NE(AddEncoder(), nullptr);
        AddSink();
        ASSERT_EQ(S_OK, Connect(source, encoder));
        beforeOutput();
        ASSERT_EQ(S_OK, Connect(encoder, sink));
    }
    void Build(const WAVEFORMATEX& format) {
        Build(format, [] {});
    }
    // The connected output format.
    MPEGLAYER3WAVEFORMAT OutputFormat() {
        MPEGLAYER3WAVEFORMAT f{};
        CMediaType mt = sink->ConnectedType();
        if (mt.FormatLength() >= sizeof f) std::memcpy(&f, mt.Format(), sizeof f);
        return f;
    }
    Mp3EncoderSettings Block() {
        Mp3EncoderSettings s{};
        unsigned size = sizeof s;
        settings->GetSettings(&s, &size);
        return s;
    }

    IBaseFilter* encoder = nullptr;
    IMp3EncoderSettings* settings = nullptr;
    mp3enc_test::PushSource* source = nullptr;
    mp3enc_test::RecordingSink* sink = nullptr;
};

}  // namespace mp3enc_test
