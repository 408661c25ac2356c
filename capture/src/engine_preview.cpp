// The preview: the four preview chains and the create-once filter factories that the
// preview and recording chains share.
#include <vector>
#include "capture/capture_engine.h"
#include "capture/device_lookup.h"
#include "capture/graph_utils.h"
#include "colorspace/colorspace.h"
#include "device_names.h"
#include "downsample/downsample.h"
#include "win32/windows.h"

namespace {

// The Windows version code 8 (Vista and Server 2008) takes the newer audio renderer
// lookup; every other version the older one.
bool VersionCodeIsVista() {
    OSVERSIONINFOA info = {};
    // GetVersionEx fails unless the structure's size is filled in first. A failed call returns
    // false, which selects the order for other versions.
    info.dwOSVersionInfoSize = sizeof(info);
    if (!GetVersionEx(&info)) return false;
    // Only version 6.0 passes; Windows 7, for example, reports 6.1 and does not.
    return info.dwPlatformId == VER_PLATFORM_WIN32_NT && info.dwMajorVersion == 6 && info.dwMinorVersion == 0;
}

}  // namespace

namespace {

// Creates `clsid` into `field` when it is null and adds it to the graph as `name`.
BOOL CreateOnce(IGraphBuilder* graph, IBaseFilter*& field, REFCLSID clsid, DWORD context, LPCWSTR name) {
    // A filled field counts as done, so the chains can call the factories freely without adding a
    // second copy to the graph.
    if (field) return TRUE;
    if (!graph) return FALSE;
    if (FAILED(CoCreateInstance(clsid, nullptr, context, IID_IBaseFilter, reinterpret_cast<void**>(&field))) ||
        !field) {
        field = nullptr;
        return FALSE;
    }
    // The field keeps its own reference beside the graph's. It is nulled on failure because a
    // filter left there outside the graph would pass for ready at the next call.
    if (FAILED(graph->AddFilter(field, name))) {
        field->Release();
        field = nullptr;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

BOOL CCaptureEngine::CreateVideoTee() {
    return CreateOnce(m_pGraph, m_pVideoTee, CLSID_InfTee, CLSCTX_INPROC, u"SmartTee Video");
}

BOOL CCaptureEngine::CreateAudioTee() {
    return CreateOnce(m_pGraph, m_pAudioTee, CLSID_InfTee, CLSCTX_INPROC, u"SmartTee Audio");
}

BOOL CCaptureEngine::CreateColorConverter() {
    return CreateOnce(m_pGraph, m_pColorConverter, CLSID_KVColorSpaceConverter, CLSCTX_INPROC_SERVER,
                      u"KV Space Color Converter");
}

BOOL CCaptureEngine::CreateVideoRenderer() {
    if (m_pVideoRenderer) return TRUE;
    // The mixing renderer is preferred and the older one is the fallback. The second call can work
    // only because CreateOnce leaves the field null when the first fails.
    return CreateOnce(m_pGraph, m_pVideoRenderer, CLSID_VideoMixingRenderer, CLSCTX_INPROC_SERVER, u"Video Render") ||
           CreateOnce(m_pGraph, m_pVideoRenderer, CLSID_VideoRenderer, CLSCTX_INPROC_SERVER, u"Video Render");
}

BOOL CCaptureEngine::CreateDownSample() {
    return CreateOnce(m_pGraph, m_pDownSample, CLSID_DownSample, CLSCTX_INPROC_SERVER, u"DownSample");
}

BOOL CCaptureEngine::CreateAcmWrapper() {
    return CreateOnce(m_pGraph, m_pAcmWrapper, CLSID_ACMWrapper, CLSCTX_INPROC_SERVER, u"ACM Wapper");
}

BOOL CCaptureEngine::CreateDvDecoder() {
    return CreateOnce(m_pGraph, m_pDvDecoder, CLSID_DVVideoCodec, CLSCTX_INPROC_SERVER, u"DV Decorder");
}

// Does not use CreateOnce because there are two ways to get the renderer, by class or by friendly
// name, and the Windows version decides which is tried first.
BOOL CCaptureEngine::CreateAudioRenderer() {
    if (m_pAudioRenderer) return TRUE;
    if (!m_pGraph) return FALSE;
    auto createByClass = [this]() {
        HRESULT hr = CoCreateInstance(CLSID_AudioRender, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                      reinterpret_cast<void**>(&m_pAudioRenderer));
        // Anything but a plain S_OK counts as failure here, so a filter that came with another
        // code is released before the lookup by name reuses the field.
        if (hr != S_OK && m_pAudioRenderer) {
            m_pAudioRenderer->Release();
            m_pAudioRenderer = nullptr;
        }
        return hr == S_OK;
    };
    auto createByName = [this]() {
        return SUCCEEDED(
                   FindFilterByName(CLSID_AudioRendererCategory, "Default DirectSound Device", &m_pAudioRenderer)) &&
               m_pAudioRenderer;
    };
    const bool created =
        VersionCodeIsVista() ? (createByName() || createByClass()) : (createByClass() || createByName());
    if (!created || !m_pAudioRenderer) {
        m_pAudioRenderer = nullptr;
        return FALSE;
    }
    if (FAILED(m_pGraph->AddFilter(m_pAudioRenderer, u"Audio Render"))) {
        m_pAudioRenderer->Release();
        m_pAudioRenderer = nullptr;
        return FALSE;
    }
    return TRUE;
}

HRESULT CCaptureEngine::FindFilterByName(REFCLSID category, CString name, IBaseFilter** filter) {
    return BindDeviceByFriendlyName(category, name, filter);
}

HRESULT CCaptureEngine::BindFilterByFriendlyName(const GUID* category, CString name, IBaseFilter** filter) {
    if (!category) return E_POINTER;
    return FindFilterByName(*category, name, filter);
}

// Sets the PCM format on the first output of the audio device. A failed buffer request makes this
// return FALSE, whereas the result of setting the format itself is not reported.
BOOL CCaptureEngine::SetAudioCaptureFormat(int channels, int bytesPerSample, int samplesPerSec) {
    if (!m_pAudioCapture) return FALSE;
    // GetPin hands out a pin without a reference, so it is not released here.
    IPin* pin = GetPin(m_pAudioCapture, capture_graph::kOutput, 0);
    if (!pin) return FALSE;

    if (m_audioMode == CAPTURE_AUDIO_USB) {
        // Small buffers of a second each keep the USB device's sound in step with the picture.
        IAMBufferNegotiation* negotiation = nullptr;
        if (FAILED(pin->QueryInterface(IID_IAMBufferNegotiation, reinterpret_cast<void**>(&negotiation))) ||
            !negotiation)
            return FALSE;
        // The fields are buffer count, buffer size in bytes, alignment and prefix. For 2 channels,
        // 2 bytes and 48000 Hz this asks for 5 buffers of 48000 bytes aligned to 4; at 192000
        // bytes a second each holds a quarter of a second. It is a suggestion, made before the pin
        // is connected, when the allocator is settled.
        ALLOCATOR_PROPERTIES props = {5, samplesPerSec, channels * bytesPerSample, 0};
        const HRESULT hr = negotiation->SuggestAllocatorProperties(&props);
        negotiation->Release();
        if (FAILED(hr)) return FALSE;
    }

    capture_graph::SetPcmStreamFormat(pin, channels, bytesPerSample, samplesPerSec);
    return TRUE;
}

// Looks for the first input pin that has IMixerPinConfig and sets the mode on that one only. The
// result is that of the last input pin tried, or E_NOINTERFACE when there is no input pin.
HRESULT CCaptureEngine::SetMixerAspectStretched(IBaseFilter* overlayMixer) {
    IEnumPins* pins = nullptr;
    if (!overlayMixer || FAILED(overlayMixer->EnumPins(&pins)) || !pins) return E_FAIL;
    HRESULT hr = E_NOINTERFACE;
    IPin* pin = nullptr;
    bool done = false;
    while (!done && pins->Next(1, &pin, nullptr) == S_OK) {
        PIN_DIRECTION dir;
        if (SUCCEEDED(pin->QueryDirection(&dir)) && dir == PINDIR_INPUT) {
            IMixerPinConfig* config = nullptr;
            hr = pin->QueryInterface(IID_IMixerPinConfig, reinterpret_cast<void**>(&config));
            if (SUCCEEDED(hr) && config) {
                hr = config->SetAspectRatioMode(AM_ARMODE_STRETCHED);
                config->Release();
                done = true;
            }
        }
        pin->Release();
    }
    pins->Release();
    return hr;
}

// Builds source, optional down-sampler, colour converter and renderer in that order; all but the
// overlay preview use it. It returns at the first failure and leaves what it has built, which
// StartPreview then clears through AbandonStart.
HRESULT CCaptureEngine::BuildPreviewVideoChain() {
    if (!m_pGraph || !m_pVideoSource) return E_FAIL;
    IPin* feed = nullptr;
    if (m_downSampleActive) {
        // The video output is searched for by media type, since its index differs between devices.
        // A result of -1 means that no output offers video as its first type.
        const int videoPin = FirstVideoPin(m_pVideoSource);
        if (!CreateDownSample() || videoPin < 0 || FAILED(ConnectPins(m_pVideoSource, videoPin, m_pDownSample, 0)) ||
            !CreateColorConverter())
            return E_FAIL;
        feed = GetPin(m_pDownSample, capture_graph::kOutput, 0);
    } else {
        if (!CreateColorConverter()) return E_FAIL;
        const int videoPin = FirstVideoPin(m_pVideoSource);
        if (videoPin < 0) return E_FAIL;
        feed = GetPin(m_pVideoSource, capture_graph::kOutput, videoPin);
    }
    IPin* converterIn = GetPin(m_pColorConverter, capture_graph::kInput, 0);
    // Connect on the graph may insert further filters between the two pins when their formats do
    // not match directly.
    if (!feed || !converterIn || FAILED(m_pGraph->Connect(feed, converterIn))) return E_FAIL;
    if (!CreateVideoRenderer() || FAILED(ConnectPins(m_pColorConverter, 0, m_pVideoRenderer, 0))) return E_FAIL;
    return S_OK;
}

HRESULT CCaptureEngine::BuildDvPreview() {
    if (FAILED(BuildPreviewVideoChain())) return E_FAIL;
    const int audioPin = DvAudioPin();
    // DvAudioPin gives -1 only when there is no splitter. A missing renderer fails the preview,
    // while a failed connection after it does not.
    if (audioPin == -1 || !CreateAudioRenderer()) return E_FAIL;
    // Without the camcorder's sound the picture still previews.
    ConnectPins(m_pDvSplitter, audioPin, m_pAudioRenderer, 0);
    return S_OK;
}

HRESULT CCaptureEngine::BuildDeviceAudioPreview() {
    if (FAILED(BuildPreviewVideoChain())) return E_FAIL;
    const int audioPin = FirstAudioPin(m_pVideoCapture);
    if (audioPin < 0 || !CreateAudioRenderer()) return E_FAIL;
    HRESULT hr = ConnectPins(m_pVideoCapture, audioPin, m_pAudioRenderer, 0);
    if (FAILED(hr)) return hr;
    // With the sound connected, the link is broken and made again so that the two pins negotiate
    // afresh. If the pin cannot be fetched the first connection stands and counts as success.
    IPin* pin = GetPin(m_pVideoCapture, capture_graph::kOutput, audioPin);
    if (!pin) return S_OK;
    return FAILED(ReconnectPin(pin)) ? E_FAIL : S_OK;
}

HRESULT CCaptureEngine::BuildPlainPreview() {
    if (FAILED(BuildPreviewVideoChain())) return E_FAIL;
    // Only the USB mode routes sound through the graph here, as 16-bit stereo at 48000 Hz. In the
    // other modes this chain carries the picture alone.
    if (m_audioMode == CAPTURE_AUDIO_USB && FAILED(BuildAcmAudioPreview(2, 2, 48000))) return E_FAIL;
    return S_OK;
}

HRESULT CCaptureEngine::BuildAcmAudioPreview(int channels, int bytesPerSample, int samplesPerSec) {
    // The format must be set before the pin is connected, because the connection settles on what
    // the pin offers at that moment.
    if (!m_pAudioCapture || !SetAudioCaptureFormat(channels, bytesPerSample, samplesPerSec)) return E_FAIL;
    // Without the ACM Wrapper the preview runs silent.
    if (!CreateAcmWrapper() || FAILED(ConnectPins(m_pAudioCapture, 0, m_pAcmWrapper, 0))) return S_OK;
    if (!CreateAudioRenderer()) return E_FAIL;
    HRESULT hr = ConnectPins(m_pAcmWrapper, 0, m_pAudioRenderer, 0);
    if (FAILED(hr)) return hr;
    IPin* pin = GetPin(m_pAudioCapture, capture_graph::kOutput, 0);
    if (!pin) return S_OK;
    return FAILED(ReconnectPin(pin)) ? E_FAIL : S_OK;
}

HRESULT CCaptureEngine::BuildAudioOnlyPreview() {
    if (!m_pAudioCapture || !m_pBuilder || !CreateAudioRenderer()) return E_FAIL;
    HRESULT hr = ConnectPins(m_pAudioCapture, 0, m_pAudioRenderer, 0);
    if (FAILED(hr)) return hr;
    // GetPin may return null here; ReconnectPin answers that with E_FAIL.
    return ReconnectPin(GetPin(m_pAudioCapture, capture_graph::kOutput, 0));
}

HRESULT CCaptureEngine::BuildOverlayPreview() {
    if (!m_pOverlayMixer) {
        HRESULT hr = CoCreateInstance(CLSID_OverlayMixer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                      reinterpret_cast<void**>(&m_pOverlayMixer));
        if (FAILED(hr) || !m_pOverlayMixer) {
            m_pOverlayMixer = nullptr;
            return FAILED(hr) ? hr : E_FAIL;
        }
        hr = m_pGraph->AddFilter(m_pOverlayMixer, u"OverlayMixer");
        if (FAILED(hr)) return hr;
    }
    HRESULT hr = SetMixerAspectStretched(m_pOverlayMixer);
    if (FAILED(hr)) return hr;
    // FindPinByName returns -1 when there is no such pin, and GetPin turns a negative index into
    // null, so the single test of vp covers both lookups.
    IPin* vp =
        GetPin(m_pVideoCapture, capture_graph::kOutput, FindPinByName(m_pVideoCapture, capture_graph::kOutput, u"VP"));
    if (!vp || !m_pBuilder) return E_FAIL;
    // The mixer is passed as the filter in between and the final renderer is left null, so the
    // builder chooses the default one.
    return m_pBuilder->RenderStream(nullptr, vp, m_pOverlayMixer, nullptr);
}

// Also the way back from a recording: StopAvi and StopWmv call this while capturing, and the Stop
// inside ends the recording and posts its completion message.
BOOL CCaptureEngine::StartPreview() {
    if (!m_graphBuilt || !m_pVideoCapture) return FALSE;
    if (m_previewing) return TRUE;
    if (m_capturing && !Stop(FALSE)) return FALSE;

    HRESULT hr;
    // The order of the tests decides for a device that fits several: a video port device gets the
    // overlay chain even if it also carries sound.
    if (IsVpDevice()) {
        hr = BuildOverlayPreview();
    } else if (m_isDv == 1) {
        hr = BuildDvPreview();
    } else if (m_deviceAudio) {
        hr = BuildDeviceAudioPreview();
    } else {
        hr = BuildPlainPreview();
    }
    // The window is attached only once a chain exists, and the graph runs last. By now m_capturing
    // is false, so AbandonStart posts no completion message.
    if (FAILED(hr) || FAILED(SetVideoWindow(m_hVideoWnd)) || !RunGraph()) {
        // Leftovers of a half-built chain would stand in the way of the next start.
        AbandonStart();
        return FALSE;
    }
    m_capturing = FALSE;
    // The state changes only after the graph runs, so a failed start is not taken for a preview.
    m_previewing = TRUE;
    m_captureKind = CAPTURE_KIND_PREVIEW;
    return TRUE;
}
