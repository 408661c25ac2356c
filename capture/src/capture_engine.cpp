// The engine object: construction, the analog video standard, running and stopping the
// graph (and the opening and running that every recording start shares), teardown, Close
// and Reopen.
#include "capture/capture_engine.h"

#include "user/user.h"
#include "win32/windows.h"

namespace {

// Takes the pointer by reference, so the member itself becomes null after the release. A null
// pointer is accepted, which lets the teardown paths run more than once.
template <typename T>
void ReleaseAndClear(T*& p) {
    if (p) p->Release();
    p = nullptr;
}

}  // namespace

// ResetFields must come first: it leaves m_isDv at -1 and the audio mode unclassified, and the
// assignments below replace both with 0. A new engine therefore answers TRUE to IsAnalog before a
// device is open.
CCaptureEngine::CCaptureEngine() {
    ResetFields();
    m_rotRegister = 0;
    m_logoChainIn = FALSE;
    m_videoStandard = AnalogVideo_NTSC_M;
    m_downSampleActive = FALSE;
    m_logoEnabled = FALSE;
    m_downSampleAllowed = TRUE;
    m_hVideoWnd = nullptr;
    m_hNotifyWnd = nullptr;
    m_previewing = FALSE;
    m_capturing = FALSE;
    m_captureKind = CAPTURE_KIND_PREVIEW;
    m_deviceAudio = FALSE;
    m_isDv = 0;
    m_audioMode = 0;
}

CCaptureEngine::~CCaptureEngine() { TearDown(); }

// Overwrites the pointers without releasing them, so it fits only an engine that holds no
// interfaces; TearDown is the way to let go of held ones.
void CCaptureEngine::ResetFields() {
    m_pVideoSource = nullptr;
    m_pBuilder = nullptr;
    m_pGraph = nullptr;
    m_pMediaControl = nullptr;
    m_pMediaEvent = nullptr;
    m_pVideoCapture = nullptr;
    m_pAudioCapture = nullptr;
    m_pVideoTee = nullptr;
    m_pMpegEncoder = nullptr;
    m_pOverlayMixer = nullptr;
    m_pLogoFilter = nullptr;
    m_pInvertFilter = nullptr;
    m_pAviMux = nullptr;
    m_pDvSplitter = nullptr;
    m_pDvDecoder = nullptr;
    m_pAcmWrapper = nullptr;
    m_pAudioTee = nullptr;
    m_pDownSample = nullptr;
    m_pAudioRenderer = nullptr;
    m_pColorConverter = nullptr;
    m_pVideoRenderer = nullptr;
    m_pAsfWriter = nullptr;
    m_pFileWriter = nullptr;
    m_pStreamConfig = nullptr;
    m_pVideoWindow = nullptr;
    m_pCrossbar = nullptr;
    // -1 is neither kind of device: IsAnalog is FALSE, and the tests for 1 (DV) fail as well.
    m_isDv = -1;
    m_crossbarInputs = 0;
    m_audioMode = CAPTURE_AUDIO_UNCLASSIFIED;
    m_graphBuilt = FALSE;
}

BOOL CCaptureEngine::IsAnalog() { return m_isDv == 0; }

// FindPinByName compares two characters among the first ten output pins, so a pin whose name
// merely begins with "VP" counts too.
BOOL CCaptureEngine::IsVpDevice() {
    return m_pVideoCapture && FindPinByName(m_pVideoCapture, capture_graph::kOutput, u"VP") != -1;
}

BOOL CCaptureEngine::HasCrossbarInputs() {
    LONG count = 0;
    return m_pCrossbar && SUCCEEDED(m_pCrossbar->GetInputCount(&count)) && count != 0;
}

// On success the caller owns the reference and must release it. The object is nulled first, so the
// early failure leaves null behind.
HRESULT CCaptureEngine::FindCaptureInterface(REFIID riid, void** object) {
    *object = nullptr;
    if (!m_pVideoCapture || !m_pBuilder) return E_FAIL;
    return m_pBuilder->FindInterface(&PIN_CATEGORY_CAPTURE, m_pVideoCapture, riid, object);
}

// A DV device has no standard to set and counts as success. Otherwise the result is that of
// put_TVFormat alone; restoring the picture controls does not affect it.
BOOL CCaptureEngine::SetVideoStandard(int standard) {
    if (m_isDv == 1) return TRUE;
    if (!m_pVideoCapture || !m_pBuilder) return FALSE;
    IAMAnalogVideoDecoder* decoder = nullptr;
    if (FAILED(FindCaptureInterface(IID_IAMAnalogVideoDecoder, reinterpret_cast<void**>(&decoder))) || !decoder)
        return FALSE;
    // Some decoders reset the picture controls with the standard: keep them.
    LONG brightness = 0, contrast = 0, hue = 0;
    const BOOL haveBrightness = GetBrightness(&brightness);
    const BOOL haveContrast = GetContrast(&contrast);
    const BOOL haveHue = GetHue(&hue);
    const HRESULT hr = decoder->put_TVFormat(standard);
    // Only a control that could be read is written back; otherwise the initial 0 would be set as
    // its value.
    if (haveBrightness) SetBrightness(brightness);
    if (haveContrast) SetContrast(contrast);
    if (haveHue) SetHue(hue);
    decoder->Release();
    return SUCCEEDED(hr);
}

// NTSC_M is also the answer when there is no device, no decoder interface or a failed read, so a
// caller cannot tell these from a real NTSC_M.
int CCaptureEngine::GetVideoStandard() {
    if (m_isDv == 1 || !m_pVideoCapture || !m_pBuilder) return AnalogVideo_NTSC_M;
    IAMAnalogVideoDecoder* decoder = nullptr;
    if (FAILED(FindCaptureInterface(IID_IAMAnalogVideoDecoder, reinterpret_cast<void**>(&decoder))) || !decoder)
        return AnalogVideo_NTSC_M;
    LONG standard = 0;
    const HRESULT hr = decoder->get_TVFormat(&standard);
    decoder->Release();
    return SUCCEEDED(hr) ? standard : AnalogVideo_NTSC_M;
}

// Goes through Pause, which lets the filters get ready, before Run. The standard is applied again
// once the graph runs, and a failure there does not fail the start.
BOOL CCaptureEngine::RunGraph() {
    if (!m_pMediaControl) return FALSE;
    if (FAILED(m_pMediaControl->Pause())) return FALSE;
    Sleep(150);
    if (FAILED(m_pMediaControl->Run())) return FALSE;
    SetVideoStandard(m_videoStandard);
    return TRUE;
}

// An empty result means the recording start may go on. FALSE means no graph is built or the
// preview would not stop; TRUE means a recording is already under way and is left alone.
std::optional<BOOL> CCaptureEngine::AnswerBeforeRecording() {
    if (!m_graphBuilt) return FALSE;
    if (m_capturing) return TRUE;
    if (m_previewing && !Stop(FALSE)) return FALSE;
    return std::nullopt;
}

// The kind and m_capturing are set only once the graph runs, so a failed start never shows as a
// recording; AbandonStart handles that case.
BOOL CCaptureEngine::RunRecording(int32_t kind) {
    SetVideoWindow(m_hVideoWnd);
    if (!RunGraph()) {
        AbandonStart();
        return FALSE;
    }
    m_captureKind = kind;
    m_capturing = TRUE;
    return TRUE;
}

BOOL CCaptureEngine::StopGraph() {
    if (!m_pMediaControl) return FALSE;
    if (FAILED(m_pMediaControl->Pause())) return FALSE;
    Sleep(50);
    return SUCCEEDED(m_pMediaControl->Stop());
}

// The window is hidden and its owner cleared before the last use of the interface, because a
// renderer window that keeps its owner goes on sending it messages.
void CCaptureEngine::ReleaseVideoWindow() {
    if (!m_pVideoWindow) return;
    m_pVideoWindow->put_Visible(OAFALSE);
    m_pVideoWindow->put_Owner(0);
    ReleaseAndClear(m_pVideoWindow);
}

// Works on the addresses of the members, so each one is nulled as it is released. Devices, DV
// splitter and decoder, and the graph's interfaces stay, ready for another chain. With FALSE the
// logo filters stay too.
void CCaptureEngine::TearDownSinks(BOOL withLogoChain) {
    IBaseFilter** sinks[] = {&m_pVideoTee,      &m_pMpegEncoder,   &m_pOverlayMixer, &m_pAcmWrapper,
                             &m_pAudioTee,      &m_pAviMux,        &m_pDownSample,   &m_pColorConverter,
                             &m_pVideoRenderer, &m_pAudioRenderer, &m_pAsfWriter,    &m_pFileWriter};
    for (IBaseFilter** sink : sinks) {
        if (!*sink) continue;
        // The graph holds its own reference to each filter, so releasing ours alone would leave
        // the filter in the graph.
        if (m_pGraph) m_pGraph->RemoveFilter(*sink);
        ReleaseAndClear(*sink);
    }
    if (!withLogoChain) return;
    for (IBaseFilter** sink : {&m_pLogoFilter, &m_pInvertFilter}) {
        if (!*sink) continue;
        if (m_pGraph) m_pGraph->RemoveFilter(*sink);
        ReleaseAndClear(*sink);
    }
    // With its filters gone the chain is out, whatever removed them.
    m_logoChainIn = FALSE;
}

// Filters go first and the graph last, since RemoveFilter needs it. Every pointer is checked and
// nulled, so a second call, such as the destructor's after Close, finds nothing to release.
void CCaptureEngine::TearDown() {
    // A running graph refuses to let its filters go.
    if (m_pMediaControl) m_pMediaControl->Stop();
    TearDownSinks(TRUE);
    ReleaseVideoWindow();
    delete m_pCrossbar;
    m_pCrossbar = nullptr;
    m_crossbarInputs = 0;
    for (IBaseFilter** device : {&m_pDvSplitter, &m_pDvDecoder, &m_pVideoCapture, &m_pAudioCapture}) {
        if (!*device) continue;
        if (m_pGraph) m_pGraph->RemoveFilter(*device);
        ReleaseAndClear(*device);
    }
    ReleaseAndClear(m_pStreamConfig);
    ReleaseAndClear(m_pMediaControl);
    ReleaseAndClear(m_pMediaEvent);
    ReleaseAndClear(m_pBuilder);
    ReleaseAndClear(m_pGraph);
    // Only a borrowed pointer to the filter that feeds the chains, so it is nulled without a
    // Release.
    m_pVideoSource = nullptr;
    m_graphBuilt = FALSE;
    m_deviceAudio = FALSE;
    m_previewing = FALSE;
    m_capturing = FALSE;
}

void CCaptureEngine::Close() {
    if (!m_graphBuilt) return;
    Stop(TRUE);
    TearDown();
}

// Relies on TearDown leaving m_videoStandard, m_logoEnabled and m_downSampleAllowed alone, as Open
// gets them again. The steps run in order until one fails, and any failure ends with everything
// torn down.
BOOL CCaptureEngine::Reopen(HWND videoWnd, HWND notifyWnd, CString videoDeviceName, CString audioDeviceName, int* width,
                            int* height) {
    if (Stop(TRUE) == 1) {
        TearDown();
        if (Open(videoWnd, notifyWnd, videoDeviceName, audioDeviceName, m_videoStandard, m_logoEnabled,
                 m_downSampleAllowed) &&
            SetCaptureSize(width, height, TRUE) && StartPreview())
            return TRUE;
    }
    TearDown();
    return FALSE;
}
