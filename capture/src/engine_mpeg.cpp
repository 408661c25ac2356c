// DVD, long-play DVD, SVCD and VCD recording through the outside MPEG encoder filter:
// the chains that feed it beside a preview branch, and its configuration.
#include "capture/capture_engine.h"

#include "mpegenc/mpegenc.h"

namespace {

// Records through the MPEG encoder filter while the picture is previewed. StartDvdMpeg and
// StartVcdMpeg create the encoder, let BuildMpegChains bring video to its input 0 and audio to its
// input 1, then configure it and run the graph; a failed chain or configuration goes to
// AbandonStart. Where a tee splits a stream, output 0 feeds the encoder and output 1 the preview
// or monitor. The channel count and sample rate here serve both the sound capture and the DVD
// configuration, so the two stay in step.
const int kMpegChannels = 2;
const int kMpegBytesPerSample = 2;
const int kMpegSampleRate = 48000;
const int kMpegAudioKbps = 224;

// DVD stream type and frame size per resolution index, 525 and 625 lines.
struct DvdFormat {
    int streamType;
    int width;
    int height;
};
// The second index is 0 for 525 lines and 1 for 625, matching the choice in ConfigureDvdEncoder.
// Resolution index 2 gives stream type 7 at 720 by 480 for NTSC and type 8 at 720 by 576 for PAL.
const DvdFormat kDvdFormats[3][2] = {
    {{2, 352, 240}, {12, 352, 288}},
    {{2, 352, 480}, {12, 352, 576}},
    {{7, 720, 480}, {8, 720, 576}},
};
const int kFrameRateCodeNtsc = 4;  // 29.97 frames a second
const int kFrameRateCodePal = 3;   // 25

// IMpegEncoderQuality per quality (0 best ... 3 average): methods 5, 7 and 9 for DVD and
// for VCD/SVCD, and the four values of method 15.
struct QualitySettings {
    int dvd[3];
    int vcd[3];
    int search[4];
};
// Quality picks the row. The DVD and VCD columns differ only in the third flag of rows 0 and 1,
// and only row 0 has the larger search values.
const QualitySettings kQualities[4] = {
    {{1, 1, 0}, {1, 1, 1}, {32, 32, 16, 16}},
    {{1, 1, 0}, {1, 1, 1}, {16, 16, 8, 8}},
    {{1, 0, 0}, {1, 0, 0}, {16, 16, 8, 8}},
    {{0, 0, 0}, {0, 0, 0}, {16, 16, 8, 8}},
};
// The row used for a quality outside 0 to 3.
const int kDefaultQuality = 2;

// A success that delivers a null pointer is turned into E_NOINTERFACE, so callers need to test
// only the result before using *out. They own the reference they get.
template <class T>
HRESULT Query(IBaseFilter* filter, REFIID iid, T** out) {
    *out = nullptr;
    HRESULT hr = filter->QueryInterface(iid, reinterpret_cast<void**>(out));
    if (SUCCEEDED(hr) && !*out) hr = E_NOINTERFACE;
    return hr;
}

// The settings both configurations share after their first step (see the callers).
HRESULT ConfigureCommonTail(IBaseFilter* encoder, int quality, bool dvdColumn, const char* path, BOOL longDvd,
                            BOOL recordAndBurn) {
    // Only a missing interface or an unusable file path ends in E_FAIL; the results of the
    // individual setters are not looked at.
    IMpegEncoderOutput* output = nullptr;
    if (FAILED(Query(encoder, IID_IMpegEncoderOutput, &output))) return E_FAIL;
    output->SetOption04(1);
    output->Release();

    IMpegEncoderQuality* q = nullptr;
    if (FAILED(Query(encoder, IID_IMpegEncoderQuality, &q))) return E_FAIL;
    // A quality out of range falls back and never reads past the table: 7 takes row 2, which gives
    // the flags 1, 0, 0 and the search values 16, 16, 8, 8.
    const QualitySettings& s = kQualities[quality >= 0 && quality <= 3 ? quality : kDefaultQuality];
    const int* flags = dvdColumn ? s.dvd : s.vcd;
    q->SetClosedGop(1);
    q->SetBFrames(flags[0]);
    q->SetRateDistortion(flags[1]);
    q->SetTrellis(flags[2]);
    q->SetOption11(0);
    q->SetOption13(10);
    q->SetSearchRange(s.search[0], s.search[1], s.search[2], s.search[3]);
    q->Release();

    // The stream options interface is required only here, so an encoder without it can still make
    // ordinary recordings.
    if (recordAndBurn) {
        IMpegEncoderStreamOptions* options = nullptr;
        if (FAILED(Query(encoder, IID_IMpegEncoderStreamOptions, &options))) return E_FAIL;
        options->SetPieceOptions(100, 10);
        options->Release();
    }

    // A path that does not fit the file sink's MAX_PATH is refused, never cut short.
    WCHAR wide[MAX_PATH];
    if (!PathToWide(path, wide)) return E_FAIL;
    IFileSinkFilter* sink = nullptr;
    if (FAILED(Query(encoder, IID_IFileSinkFilter, &sink))) return E_FAIL;
    const HRESULT named = sink->SetFileName(wide, nullptr);
    // The sink is released before its answer is tested, so a refused name does not leave a
    // reference behind.
    sink->Release();
    if (FAILED(named)) return E_FAIL;

    IMpegEncoderLongDvd* longPlay = nullptr;
    // This interface is optional: an encoder without it still gets S_OK, and longDvd then has no
    // effect.
    if (encoder->QueryInterface(IID_IMpegEncoderLongDvd, reinterpret_cast<void**>(&longPlay)) == S_OK && longPlay) {
        longPlay->SetLongDvd(longDvd ? 1 : 0);
        longPlay->Release();
    }
    return S_OK;
}

// Steps 2 and 3 of both configurations: fixed flags, then the split size or the
// elementary streams of record-and-burn.
void ConfigureFlagsAndSize(IMpegEncoderConfig* config, int maxFileSizeMB, BOOL recordAndBurn) {
    config->SetOption12(0);
    config->SetOption23(0);
    config->SetOption45(1);
    // The two cases exclude each other: with recordAndBurn set, maxFileSizeMB is not passed to the
    // encoder.
    if (recordAndBurn) {
        config->SetOption19(0);
        config->SetElementaryStreams(1);
    } else {
        config->SetMaxFileSize(maxFileSizeMB);
    }
}

}  // namespace

// Sets the stream, rate and audio values, then leaves quality, file name and long play to
// ConfigureCommonTail. Note that ntsc is the opposite of the pal flag StartDvdMpeg receives, which
// is negated in that call.
HRESULT CCaptureEngine::ConfigureDvdEncoder(IBaseFilter* encoder, BOOL ntsc, int resolutionIndex, int quality,
                                            int videoBitRate, int maxFileSizeMB, const char* path, BOOL longDvd,
                                            BOOL recordAndBurn) {
    if (!encoder) return E_FAIL;
    IMpegEncoderConfig* config = nullptr;
    if (FAILED(Query(encoder, IID_IMpegEncoderConfig, &config))) return E_FAIL;
    // An index outside 0 to 2 leaves the stream type and frame size as the encoder has them; the
    // frame rate code is set all the same.
    if (resolutionIndex >= 0 && resolutionIndex <= 2) {
        const DvdFormat& f = kDvdFormats[resolutionIndex][ntsc ? 0 : 1];
        config->SetStreamType(f.streamType);
        config->SetFrameSize(f.width, f.height);
    }
    config->SetFrameRateCode(ntsc ? kFrameRateCodeNtsc : kFrameRateCodePal);
    ConfigureFlagsAndSize(config, maxFileSizeMB, recordAndBurn);
    config->SetVideoBitRate(videoBitRate);
    config->SetAudioBitRate(kMpegAudioKbps);
    config->SetAudioSampleRate(kMpegSampleRate);
    config->SetAudioChannels(kMpegChannels);
    config->SetOption37(1);
    config->Release();
    return ConfigureCommonTail(encoder, quality, true, path, longDvd, recordAndBurn);
}

// Only the stream type selects the format here. Frame size, frame rate, bit rates and audio values
// are not set, unlike in the DVD configuration.
HRESULT CCaptureEngine::ConfigureVcdEncoder(IBaseFilter* encoder, int streamType, int quality, const char* path,
                                            int maxFileSizeMB, BOOL longDvd, BOOL recordAndBurn) {
    if (!encoder) return E_FAIL;
    IMpegEncoderConfig* config = nullptr;
    if (FAILED(Query(encoder, IID_IMpegEncoderConfig, &config))) return E_FAIL;
    config->SetStreamType(streamType);
    ConfigureFlagsAndSize(config, maxFileSizeMB, recordAndBurn);
    config->SetOption37(1);
    config->Release();
    return ConfigureCommonTail(encoder, quality, false, path, longDvd, recordAndBurn);
}

IBaseFilter* CCaptureEngine::RecordingVideoSource() {
    // A DV device's pictures come out of its decoder; its capture filter has no video pin.
    if (!m_pVideoSource) m_pVideoSource = (m_isDv == 1 && m_pDvDecoder) ? m_pDvDecoder : m_pVideoCapture;
    // The choice is kept in m_pVideoSource, so a source set earlier takes precedence over it. No
    // reference is added for the caller, who must not release the result, and it is null when no
    // device is open.
    return m_pVideoSource;
}

// Connects the source to the tee, tee output 0 to the encoder, and tee output 1 through the colour
// converter to the renderer. The first failure ends the build, and the filters made so far are
// left for the caller's AbandonStart.
HRESULT CCaptureEngine::BuildMpegAnalogChain() {
    IBaseFilter* source = RecordingVideoSource();
    if (!source || !CreateVideoTee()) return E_FAIL;
    if (FAILED(ConnectPins(source, FirstVideoPin(source), m_pVideoTee, 0))) return E_FAIL;
    if (FAILED(ConnectPins(m_pVideoTee, 0, m_pMpegEncoder, 0))) return E_FAIL;
    // feed and feedPin mark the end of the preview branch so far: tee output 1, or output 0 of the
    // down-sample filter when that is active. As that filter sits behind the tee, it touches only
    // the preview, and the encoder gets the picture as the source delivers it.
    IBaseFilter* feed = m_pVideoTee;
    int feedPin = 1;
    if (m_downSampleActive) {
        if (!CreateDownSample() || FAILED(ConnectPins(m_pVideoTee, 1, m_pDownSample, 0))) return E_FAIL;
        feed = m_pDownSample;
        feedPin = 0;
    }
    if (!CreateColorConverter() || FAILED(ConnectPins(feed, feedPin, m_pColorConverter, 0))) return E_FAIL;
    if (!CreateVideoRenderer()) return E_FAIL;
    return ConnectPins(m_pColorConverter, 0, m_pVideoRenderer, 0);
}

// The video part is shared with analog devices, because RecordingVideoSource can supply the DV
// decoder. The sound comes out of the splitter, so BuildMpegAudioChain is not used for DV.
HRESULT CCaptureEngine::BuildMpegDvChain() {
    if (!m_pDvDecoder || !m_pDvSplitter) return E_FAIL;
    if (FAILED(BuildMpegAnalogChain())) return E_FAIL;
    if (!CreateAudioTee()) return E_FAIL;
    const int audioPin = DvAudioPin();
    // A negative answer from DvAudioPin means that no pin was found, and output 1 of the splitter
    // is tried instead.
    if (FAILED(ConnectPins(m_pDvSplitter, audioPin < 0 ? 1 : audioPin, m_pAudioTee, 0))) return E_FAIL;
    if (FAILED(ConnectPins(m_pAudioTee, 0, m_pMpegEncoder, 1))) return E_FAIL;
    if (!CreateAudioRenderer() || FAILED(ConnectPins(m_pAudioTee, 1, m_pAudioRenderer, 0))) return E_FAIL;
    return S_OK;
}

// No tee is needed here: output 0 of the capture filter feeds the encoder, while its separate VP
// pin feeds the overlay mixer for the preview.
HRESULT CCaptureEngine::BuildMpegVideoPortChain() {
    if (FAILED(ConnectPins(m_pVideoCapture, 0, m_pMpegEncoder, 0))) return E_FAIL;
    // A mixer that exists already is reused without being added to the graph again.
    if (!m_pOverlayMixer) {
        if (FAILED(CoCreateInstance(CLSID_OverlayMixer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                    reinterpret_cast<void**>(&m_pOverlayMixer))) ||
            !m_pOverlayMixer)
            return E_FAIL;
        if (FAILED(m_pGraph->AddFilter(m_pOverlayMixer, u"Overlay Mixer"))) return E_FAIL;
    }
    if (FAILED(SetMixerAspectStretched(m_pOverlayMixer))) return E_FAIL;
    IPin* vp = GetPin(m_pVideoCapture, PINDIR_OUTPUT, FindPinByName(m_pVideoCapture, PINDIR_OUTPUT, u"VP"));
    if (!vp || !m_pBuilder) return E_FAIL;
    // The source is a pin and not a filter, so there is no pin category to search by and null is
    // passed.
    return m_pBuilder->RenderStream(nullptr, vp, m_pOverlayMixer, nullptr);
}

// There are three sources of sound. A USB device goes through the ACM wrapper, and the capture
// device's own sound comes from its audio pin; both set feed and feedPin and share the tee
// connections at the end. A separate sound card returns early. The format arguments apply to the
// USB device and the sound card only.
HRESULT CCaptureEngine::BuildMpegAudioChain(int channels, int bytesPerSample, int samplesPerSec) {
    IBaseFilter* feed = nullptr;
    int feedPin = 0;
    if (m_audioMode == CAPTURE_AUDIO_USB) {
        if (!m_pAudioCapture || !SetAudioCaptureFormat(channels, bytesPerSample, samplesPerSec)) return E_FAIL;
        if (!CreateAcmWrapper() || FAILED(ConnectPins(m_pAudioCapture, 0, m_pAcmWrapper, 0))) return E_FAIL;
        if (!CreateAudioTee()) return E_FAIL;
        feed = m_pAcmWrapper;
    } else if (!m_deviceAudio) {
        // A separate sound card goes straight into the encoder, unmonitored.
        if (!m_pAudioCapture || !SetAudioCaptureFormat(channels, bytesPerSample, samplesPerSec) || !m_pBuilder)
            return E_FAIL;
        // No pin numbers are given: the builder finds the encoder's input itself and may insert
        // filters on the way.
        if (FAILED(m_pBuilder->RenderStream(&PIN_CATEGORY_CAPTURE, m_pAudioCapture, nullptr, m_pMpegEncoder)))
            return E_FAIL;
        return S_OK;
    } else {
        if (!CreateAudioTee()) return E_FAIL;
        // The position of the sound pin depends on the device, so it is searched for; a device
        // without one fails here.
        feedPin = FirstAudioPin(m_pVideoCapture);
        if (feedPin < 0) return E_FAIL;
        feed = m_pVideoCapture;
    }
    if (FAILED(ConnectPins(feed, feedPin, m_pAudioTee, 0))) return E_FAIL;
    if (FAILED(ConnectPins(m_pAudioTee, 0, m_pMpegEncoder, 1))) return E_FAIL;
    if (!CreateAudioRenderer() || FAILED(ConnectPins(m_pAudioTee, 1, m_pAudioRenderer, 0))) return E_FAIL;
    return S_OK;
}

namespace {

// Puts the encoder into the graph and feeds it from the open device.
HRESULT BuildMpegChains(CCaptureEngine& engine) {
    // The callers have already put the encoder into the graph. DV returns at once because its
    // chain brings the sound along; for other devices the video is connected first and the sound
    // follows.
    if (engine.m_isDv == 1) return engine.BuildMpegDvChain();
    HRESULT hr = engine.IsVpDevice() ? engine.BuildMpegVideoPortChain() : engine.BuildMpegAnalogChain();
    if (FAILED(hr)) return hr;
    return engine.BuildMpegAudioChain(kMpegChannels, kMpegBytesPerSample, kMpegSampleRate);
}

}  // namespace

BOOL CCaptureEngine::StartDvdMpeg(int resolutionIndex, BOOL pal, int quality, int videoBitRate, int maxFileSizeMB,
                                  const char* path, BOOL longDvd, BOOL recordAndBurn) {
    // A value in the optional means that the start has already been answered, and it is returned
    // before anything is built. An empty one lets the recording go ahead.
    if (const std::optional<BOOL> answer = AnswerBeforeRecording()) return *answer;
    if (FAILED(CoCreateInstance(CLSID_MpegEncoder, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                reinterpret_cast<void**>(&m_pMpegEncoder))) ||
        !m_pMpegEncoder) {
        m_pMpegEncoder = nullptr;
        return FALSE;
    }
    // The conditions run left to right and stop at the first failure, so the encoder joins the
    // graph, is connected, is configured and has its file name before the graph runs. Whichever
    // step fails, AbandonStart follows.
    if (FAILED(m_pGraph->AddFilter(m_pMpegEncoder, u"DVD Encoder")) || FAILED(BuildMpegChains(*this)) ||
        FAILED(ConfigureDvdEncoder(m_pMpegEncoder, !pal, resolutionIndex, quality, videoBitRate, maxFileSizeMB, path,
                                   longDvd, recordAndBurn)) ||
        FAILED(SetVideoWindow(m_hVideoWnd)) || !RunGraph()) {
        AbandonStart();
        return FALSE;
    }
    // The state changes only once the graph runs. ShowStreamProperties reads m_capturing to decide
    // whether it has to stop first.
    m_capturing = TRUE;
    m_captureKind = CAPTURE_KIND_MPEG;
    return TRUE;
}

// The caller names the stream type directly, so there is no resolution index, PAL flag or video
// bit rate as in StartDvdMpeg.
BOOL CCaptureEngine::StartVcdMpeg(int streamType, int quality, const char* path, int maxFileSizeMB, BOOL longDvd,
                                  BOOL recordAndBurn) {
    if (const std::optional<BOOL> answer = AnswerBeforeRecording()) return *answer;
    if (CoCreateInstance(CLSID_MpegEncoder, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                         reinterpret_cast<void**>(&m_pMpegEncoder)) != S_OK ||
        !m_pMpegEncoder) {
        // The test above refuses success codes other than S_OK too, and with one of those a filter
        // may have been delivered, so it is released before the field is cleared.
        if (m_pMpegEncoder) m_pMpegEncoder->Release();
        m_pMpegEncoder = nullptr;
        return FALSE;
    }
    m_pGraph->AddFilter(m_pMpegEncoder, u"MPEG12 Encoder");
    if (FAILED(BuildMpegChains(*this)) ||
        FAILED(ConfigureVcdEncoder(m_pMpegEncoder, streamType, quality, path, maxFileSizeMB, longDvd, recordAndBurn))) {
        AbandonStart();
        return FALSE;
    }
    // Starting is left to RunRecording, where StartDvdMpeg sets the window, runs the graph and
    // records the state itself.
    return RunRecording(CAPTURE_KIND_MPEG);
}

// 0 can mean that there is no encoder to ask as well as that it reports no file.
int CCaptureEngine::GetMpegFileCount() {
    if (!m_pMpegEncoder) return 0;
    IMpegEncoderOutput* output = nullptr;
    if (FAILED(Query(m_pMpegEncoder, IID_IMpegEncoderOutput, &output))) return 0;
    int count = 0;
    output->GetFileCount(&count);
    output->Release();
    return count;
}

// Works only while an encoder exists, so after StartDvdMpeg or StartVcdMpeg has created one. The
// result returned is that of SetValueB.
HRESULT CCaptureEngine::SetEncoderValuePair(int a, int b) {
    if (!m_pMpegEncoder) return E_FAIL;
    IMpegEncoderConfig* config = nullptr;
    if (FAILED(Query(m_pMpegEncoder, IID_IMpegEncoderConfig, &config))) return E_FAIL;
    config->SetValueA(a);
    const HRESULT hr = config->SetValueB(b);
    config->Release();
    return hr;
}
