// Opening the engine on its devices: binding devices by name, the DV chain, the
// crossbar list and the audio classification.
#include <vector>
#include "capture/capture_engine.h"
#include "capture/device_lookup.h"
#include "capture/sound_card_manager.h"
#include "device_names.h"

// Builds the filter graph for one video device, ready for a preview chain to be hung on it. The
// graph and its builder come first, then the video device, whose pins decide the rest: a DV device
// gets a splitter and decoder, while another has its crossbar walked and, unless it carries sound
// itself, may get a separate audio device. The outcome is kept in m_pVideoSource, where later
// chains start, and in m_isDv, m_deviceAudio and m_audioMode. Failures go through TearDown. Open
// on a graph already built returns TRUE and ignores its arguments.
BOOL CCaptureEngine::Open(HWND videoWnd, HWND notifyWnd, CString videoDeviceName, CString audioDeviceName,
                          int analogVideoStandard, BOOL logoEnabled, BOOL downSampleAllowed) {
    if (m_graphBuilt) return TRUE;

    ResetFields();
    m_videoStandard = analogVideoStandard;
    m_audioMode = CAPTURE_AUDIO_DEVICE;
    m_pVideoSource = nullptr;
    m_previewing = FALSE;
    m_capturing = FALSE;
    m_deviceAudio = FALSE;

    // The order matters: SetFiltergraph needs both objects, and the short-circuit keeps it from
    // running on a null builder.
    if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                reinterpret_cast<void**>(&m_pGraph))) ||
        FAILED(CoCreateInstance(CLSID_CaptureGraphBuilder, nullptr, CLSCTX_INPROC, IID_ICaptureGraphBuilder,
                                reinterpret_cast<void**>(&m_pBuilder))) ||
        FAILED(m_pBuilder->SetFiltergraph(m_pGraph))) {
        TearDown();
        return FALSE;
    }

    m_logoEnabled = logoEnabled;
    m_hVideoWnd = videoWnd;
    m_hNotifyWnd = notifyWnd;
    m_downSampleAllowed = downSampleAllowed;

    if (!AddVideoDevice(videoDeviceName)) {
        TearDown();
        return FALSE;
    }

    // AddVideoDevice has just set m_isDv from the device's pins, so this test cannot move above
    // it.
    if (m_isDv == 0) {
        // The result is ignored on purpose of the flow: a device with no analog video input still
        // opens, just without a crossbar.
        BuildCrossbarList();
        m_pVideoSource = m_pVideoCapture;
        // Sound on the video device wins, and the named audio device is then not bound at all. The
        // name "NULL", in either case, means that no audio device is wanted.
        if (HasAudioStreamPin(m_pVideoCapture)) {
            m_deviceAudio = TRUE;
        } else if (audioDeviceName.CompareNoCase("NULL") != 0 && !AddAudioDevice(audioDeviceName)) {
            TearDown();
            return FALSE;
        }
    } else {
        if (FAILED(BuildDvChain())) {
            TearDown();
            return FALSE;
        }
        m_pVideoSource = m_pDvDecoder;
    }

    m_graphBuilt = TRUE;
    m_audioMode = m_deviceAudio ? CAPTURE_AUDIO_DEVICE : ChooseAudioMode(videoDeviceName, audioDeviceName);

    if (FAILED(m_pGraph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&m_pMediaControl))) ||
        FAILED(m_pGraph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&m_pMediaEvent)))) {
        // A graph that cannot be run must not count as open for the next Open.
        TearDown();
        return FALSE;
    }
    return TRUE;
}

HRESULT CCaptureEngine::BindDeviceByName(REFCLSID category, CString deviceName, IBaseFilter** filter) {
    return BindCaptureDevice(category, deviceName, filter);
}

BOOL CCaptureEngine::AddVideoDevice(CString name) {
    if (FAILED(BindDeviceByName(CLSID_VideoInputDeviceCategory, name, &m_pVideoCapture)) || !m_pVideoCapture)
        return FALSE;
    if (FAILED(m_pGraph->AddFilter(m_pVideoCapture, u"VideoCapture"))) return FALSE;
    if (FAILED(m_pBuilder->FindInterface(&PIN_CATEGORY_CAPTURE, m_pVideoCapture, IID_IAMStreamConfig,
                                         reinterpret_cast<void**>(&m_pStreamConfig))) ||
        !m_pStreamConfig)
        return FALSE;
    // The flag is an int that StartPreview and the stop code compare with 1, so it is stored as
    // exactly 1 or 0.
    m_isDv = HasInterleavedPin(m_pVideoCapture) ? 1 : 0;
    return TRUE;
}

BOOL CCaptureEngine::AddAudioDevice(CString name) {
    const BOOL wasPreviewing = m_previewing;
    // Open clears m_previewing before it calls this, so the graph is stopped and rerun only for a
    // device change during a preview.
    if (wasPreviewing) StopGraph();
    if (m_pAudioCapture) {
        // The graph and the engine each hold a reference to the old device, so it is both removed
        // and released before the field is filled again.
        m_pGraph->RemoveFilter(m_pAudioCapture);
        m_pAudioCapture->Release();
        m_pAudioCapture = nullptr;
    }
    if (FAILED(BindDeviceByName(CLSID_AudioInputDeviceCategory, name, &m_pAudioCapture)) || !m_pAudioCapture)
        return FALSE;
    if (FAILED(m_pGraph->AddFilter(m_pAudioCapture, u"Audio Capture Device"))) return FALSE;
    if (wasPreviewing) RunGraph();
    return TRUE;
}

// Wires capture device, splitter and decoder, with each step run only while hr is still a success.
// On failure both fields are null again, so no half-built chain stays behind.
HRESULT CCaptureEngine::BuildDvChain() {
    auto releaseChain = [this]() {
        // The array holds the addresses of the fields, which lets the loop null the fields
        // themselves. A null entry is a filter that was not created before the failure.
        for (IBaseFilter** f : {&m_pDvDecoder, &m_pDvSplitter}) {
            if (!*f) continue;
            DisconnectPin(*f, 0, capture_graph::kInput);
            m_pGraph->RemoveFilter(*f);
            (*f)->Release();
            *f = nullptr;
        }
    };
    HRESULT hr = CoCreateInstance(CLSID_DVSplitter, nullptr, CLSCTX_INPROC, IID_IBaseFilter,
                                  reinterpret_cast<void**>(&m_pDvSplitter));
    if (SUCCEEDED(hr)) hr = m_pGraph->AddFilter(m_pDvSplitter, u"DV Splitter");
    if (SUCCEEDED(hr))
        hr = CoCreateInstance(CLSID_DVVideoCodec, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                              reinterpret_cast<void**>(&m_pDvDecoder));
    if (SUCCEEDED(hr)) hr = m_pGraph->AddFilter(m_pDvDecoder, u"DV Decoder");
    if (SUCCEEDED(hr)) {
        // Output 1 of the device is tried first and output 0 is the fallback.
        hr = ConnectPins(m_pVideoCapture, 1, m_pDvSplitter, 0);
        if (FAILED(hr)) hr = ConnectPins(m_pVideoCapture, 0, m_pDvSplitter, 0);
    }
    if (SUCCEEDED(hr)) {
        // The video may leave the splitter on either output, so both are tried. DvAudioPin works
        // out separately which one carries the sound.
        hr = ConnectPins(m_pDvSplitter, 0, m_pDvDecoder, 0);
        if (FAILED(hr)) hr = ConnectPins(m_pDvSplitter, 1, m_pDvDecoder, 0);
    }
    if (FAILED(hr)) releaseChain();
    return hr;
}

BOOL CCaptureEngine::BuildCrossbarList() {
    IEnumPins* pins = nullptr;
    if (!m_pVideoCapture || FAILED(m_pVideoCapture->EnumPins(&pins)) || !pins) return FALSE;
    BOOL built = FALSE;
    IPin* pin = nullptr;
    bool done = false;
    while (!done && pins->Next(1, &pin, nullptr) == S_OK) {
        PIN_DIRECTION dir;
        IKsPropertySet* props = nullptr;
        if (SUCCEEDED(pin->QueryDirection(&dir)) && dir == PINDIR_INPUT &&
            SUCCEEDED(pin->QueryInterface(IID_IKsPropertySet, reinterpret_cast<void**>(&props))) && props) {
            GUID category = GUID_NULL;
            DWORD returned = 0;
            if (SUCCEEDED(props->Get(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, nullptr, 0, &category, sizeof(category),
                                     &returned)) &&
                IsEqualGUID(category, PIN_CATEGORY_ANALOGVIDEOIN)) {
                // Only the first analog video input is walked.
                done = true;
                HRESULT hr = E_FAIL;
                auto* routing = new CCrossbarRouting(pin, &hr);
                if (FAILED(hr)) {
                    delete routing;
                } else {
                    delete m_pCrossbar;
                    m_pCrossbar = routing;
                    LONG count = 0;
                    // The count starts at 0, so it stays 0 if the call does not write it.
                    m_pCrossbar->GetInputCount(&count);
                    m_crossbarInputs = count;
                    built = TRUE;
                }
            }
            props->Release();
        }
        pin->Release();
    }
    pins->Release();
    return built;
}

// Tests run from the most specific source to the most general, and the first match wins. USB comes
// before the tuner and the pin names.
int CCaptureEngine::ChooseAudioMode(CString videoDeviceName, CString audioDeviceName) {
    (void)videoDeviceName;
    const DWORD flags = g_soundCardManager.GetDeviceFlags(audioDeviceName);
    if (flags & kMixerUsbAudio) return CAPTURE_AUDIO_USB;
    // The name is consulted only when the sound card manager has no flags for the device. The
    // space in " US" matters: "Line us-2" matches after upper-casing, "Bus Audio" does not.
    if (flags == 0) {
        CString upper = audioDeviceName;
        upper.MakeUpper();
        if (upper.Find("USB") >= 0 || upper.Find(" US") >= 0) return CAPTURE_AUDIO_USB;
    }
    if (HasTuner()) return CAPTURE_AUDIO_TUNER;
    // Both pins must be present. The comparison is with -1 because 0 is a valid pin index.
    if (FindPinByName(m_pVideoCapture, capture_graph::kOutput, u"656") != -1 &&
        FindPinByName(m_pVideoCapture, capture_graph::kOutput, u"I2S") != -1)
        return CAPTURE_AUDIO_656_I2S;
    if (FindPinByName(m_pVideoCapture, capture_graph::kOutput, u"VP") == -1) return CAPTURE_AUDIO_DEVICE;
    return CAPTURE_AUDIO_VIDEO_PORT;
}
