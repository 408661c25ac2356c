// The recorder engine's graph and devices: opening and closing, binding the devices,
// the crossbar, the source's kind, levels, tuner and property frames.
#include "audio_capture_engine.h"

#include <cstring>

#include "capture/device_lookup.h"
#include "capture/graph_utils.h"
#include "capture/sound_card_manager.h"
#include "user/olectl.h"

// Builds a capture graph from an optional video device and, where that brings no sound of its own,
// a separate audio device, and takes it apart again. Open creates the graph, adds the devices and
// fetches the control and event interfaces; a failure on the way ends in Close, so the engine is
// either fully open or empty. Reopen changes devices by stopping, closing, opening and starting
// the preview. The remaining methods query or adjust the devices bound by then and give a neutral
// answer when there are none.
CAudioCaptureEngine::CAudioCaptureEngine() { comInitialized = SUCCEEDED(CoInitialize(nullptr)); }

CAudioCaptureEngine::~CAudioCaptureEngine() {
    // The interfaces must be released while COM is still up, so this comes before CoUninitialize,
    // which in turn only balances a CoInitialize that succeeded.
    Close();
    if (comInitialized) CoUninitialize();
}

void CAudioCaptureEngine::Reset() {
    // -1 stands for not looked at yet; AddVideoDevice turns it into 1 or 0. The graph's interfaces
    // are not released here, which is why Open calls Close first.
    isDv = -1;
    delete crossbar;
    crossbar = nullptr;
    crossbarInputCount = 0;
    sourceType = AUDIO_SOURCE_UNCLASSIFIED;
    open = FALSE;
    deviceAudio = FALSE;
}

BOOL CAudioCaptureEngine::Open(HWND owner, CString videoName, CString audioName) {
    // An open engine keeps its devices even when other names are passed; changing them takes
    // Reopen.
    if (open) return TRUE;
    Close();
    Reset();
    previewing = recording = FALSE;
    // Stays the answer when the video device supplies the sound, because the classification below
    // is then skipped.
    sourceType = AUDIO_SOURCE_OTHER;
    if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                reinterpret_cast<void**>(&graph))) ||
        FAILED(CoCreateInstance(CLSID_CaptureGraphBuilder, nullptr, CLSCTX_INPROC, IID_ICaptureGraphBuilder,
                                reinterpret_cast<void**>(&builder))) ||
        FAILED(builder->SetFiltergraph(graph))) {
        Close();
        return FALSE;
    }
    ownerWindow = owner;
    // An empty name means sound only: no video filter, and the audio device is always added.
    if (!videoName.IsEmpty()) {
        if (!AddVideoDevice(videoName)) {
            Close();
            return FALSE;
        }
        // A device with an interleaved pin gets neither a crossbar nor the audio pin check, so
        // deviceAudio stays FALSE and the separate audio device is used.
        if (isDv != 1) {
            SetUpCrossbar();
            if (HasAudioPin(videoName)) deviceAudio = TRUE;
        }
    }
    if (!deviceAudio) {
        if (!AddAudioDevice(audioName)) {
            Close();
            return FALSE;
        }
        sourceType = ClassifyAudioSource(audioName);
    }
    if (FAILED(graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control))) ||
        FAILED(graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events)))) {
        // A graph that cannot be run must not count as open.
        Close();
        return FALSE;
    }
    open = TRUE;
    return TRUE;
}

// Works on a half-built graph and may be called twice, as each pointer is tested before use and
// cleared afterwards.
void CAudioCaptureEngine::Close() {
    // A running graph is stopped before it is taken apart.
    if (control && (previewing || recording)) control->Stop();
    previewing = recording = FALSE;
    // The filters leave the graph before their references and the graph itself are released, so
    // this order has to be kept.
    RemoveChainFilters();
    delete crossbar;
    crossbar = nullptr;
    if (graph) {
        if (videoFilter) graph->RemoveFilter(videoFilter);
        if (audioFilter) graph->RemoveFilter(audioFilter);
    }
    ReleaseSlot(&videoFilter);
    ReleaseSlot(&audioFilter);
    if (videoStreamConfig) videoStreamConfig->Release();
    videoStreamConfig = nullptr;
    if (control) control->Release();
    control = nullptr;
    if (events) events->Release();
    events = nullptr;
    if (builder) builder->Release();
    builder = nullptr;
    if (graph) graph->Release();
    graph = nullptr;
    open = FALSE;
    deviceAudio = FALSE;
}

BOOL CAudioCaptureEngine::Reopen(HWND owner, CString videoName, CString audioName) {
    if (!StopAll()) {
        Close();
        return FALSE;
    }
    // Needed before Open, which would otherwise return at once with the old devices still in
    // place.
    Close();
    if (!Open(owner, videoName, audioName)) {
        Close();
        return FALSE;
    }
    if (!StartPreview()) {
        Close();
        return FALSE;
    }
    return TRUE;
}

void CAudioCaptureEngine::Shutdown() {
    if (!open) return;
    StopAll();
    Close();
}

BOOL CAudioCaptureEngine::AddVideoDevice(CString name) {
    if (FAILED(BindCaptureDevice(CLSID_VideoInputDeviceCategory, name, &videoFilter)) || !videoFilter) return FALSE;
    if (FAILED(graph->AddFilter(videoFilter, u"VideoCapture"))) return FALSE;
    const HRESULT hr = builder->FindInterface(&PIN_CATEGORY_CAPTURE, videoFilter, IID_IAMStreamConfig,
                                              reinterpret_cast<void**>(&videoStreamConfig));
    // Set before the result is returned, as Open reads it to decide about the crossbar. A device
    // without a stream configuration interface counts as a failure.
    isDv = capture_graph::HasInterleavedPin(videoFilter) ? 1 : 0;
    return SUCCEEDED(hr);
}

BOOL CAudioCaptureEngine::AddAudioDevice(CString name) {
    // The graph is halted for the exchange, since filters are not to be swapped while it runs. The
    // old device goes first, so if the new one cannot be bound, none is left.
    if (previewing) StopGraph();
    if (audioFilter) {
        graph->RemoveFilter(audioFilter);
        ReleaseSlot(&audioFilter);
    }
    HRESULT hr = BindCaptureDevice(CLSID_AudioInputDeviceCategory, name, &audioFilter);
    if (SUCCEEDED(hr) && audioFilter) hr = graph->AddFilter(audioFilter, u"Audio Capture Device");
    // Runs after a failed binding too, so that the rest of the preview can go on.
    if (previewing) RunGraph();
    return SUCCEEDED(hr) && audioFilter;
}

BOOL CAudioCaptureEngine::SetUpCrossbar() {
    IEnumPins* pins = nullptr;
    if (!videoFilter || FAILED(videoFilter->EnumPins(&pins)) || !pins) return FALSE;
    BOOL built = FALSE;
    IPin* pin = nullptr;
    // Each round releases the pin and its property set, whichever condition ended the check. The
    // property set pointer starts as null every time, so nothing is released twice.
    while (!built && pins->Next(1, &pin, nullptr) == S_OK) {
        PIN_DIRECTION direction;
        IKsPropertySet* properties = nullptr;
        GUID category = GUID_NULL;
        DWORD returned = 0;
        if (SUCCEEDED(pin->QueryDirection(&direction)) && direction == PINDIR_INPUT &&
            SUCCEEDED(pin->QueryInterface(IID_IKsPropertySet, reinterpret_cast<void**>(&properties))) && properties &&
            SUCCEEDED(properties->Get(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, nullptr, 0, &category, sizeof(category),
                                      &returned)) &&
            IsEqualGUID(category, PIN_CATEGORY_ANALOGVIDEOIN)) {
            HRESULT hr = S_OK;
            // A constructor cannot return a result, so it comes back through hr, and an object
            // that failed is deleted at once.
            crossbar = new CCrossbarRouting(pin, &hr);
            if (FAILED(hr)) {
                delete crossbar;
                crossbar = nullptr;
            } else {
                LONG count = 0;
                crossbar->GetInputCount(&count);
                crossbarInputCount = count;
            }
            built = TRUE;  // only the first analog video input is looked at
        }
        if (properties) properties->Release();
        pin->Release();
    }
    pins->Release();
    return crossbar != nullptr;
}

// The first match wins, so the order matters: USB comes before anything about the video device,
// and a tuner before the pin names.
int CAudioCaptureEngine::ClassifyAudioSource(CString audioName) {
    const DWORD flags = g_soundCardManager.GetDeviceFlags(audioName);
    if (flags & kMixerUsbAudio) return AUDIO_SOURCE_USB;
    CString upper = audioName;
    upper.MakeUpper();
    // The name is consulted only when the sound card manager has no flags for the device. "Mixer
    // US-1" with flags 0 is taken as USB because of " US"; with another flag set it would not be.
    if (flags == 0 && (upper.Find("USB") >= 0 || upper.Find(" US") >= 0)) return AUDIO_SOURCE_USB;
    if (!videoFilter) return AUDIO_SOURCE_OTHER;
    if (HasTuner()) return AUDIO_SOURCE_TUNER;
    // Both pins have to be present; a device with only one of them falls through to the next test.
    if (capture_graph::FindPinByName(videoFilter, capture_graph::kOutput, u"656") >= 0 &&
        capture_graph::FindPinByName(videoFilter, capture_graph::kOutput, u"I2S") >= 0)
        return AUDIO_SOURCE_656_I2S;
    if (capture_graph::FindPinByName(videoFilter, capture_graph::kOutput, u"VP") >= 0) return AUDIO_SOURCE_VIDEO_PORT;
    return AUDIO_SOURCE_OTHER;
}

void CAudioCaptureEngine::GetLevels(AudioBandBlock* out) {
    if (!out) return;
    // Cleared before anything can fail, so the caller reads zeros when there is no picker.
    std::memset(out, 0, sizeof(*out));
    IAudioPickerBands* bands = nullptr;
    if (!audioPicker || FAILED(audioPicker->QueryInterface(IID_IAudioPickerBands, reinterpret_cast<void**>(&bands))) ||
        !bands)
        return;
    bands->GetBands(out);
    bands->Release();
}

BOOL CAudioCaptureEngine::RecordingFailed() {
    if (!recording || !events) return FALSE;
    LONG code = 0;
    LONG_PTR first = 0, second = 0;
    // A timeout of 0 takes only the events already waiting, so the call does not block. Every
    // event taken must have its parameters freed, whatever its code.
    while (events->GetEvent(&code, &first, &second, 0) == S_OK) {
        if (code == EC_ERRORABORT) writerFailed = TRUE;
        events->FreeEventParams(code, first, second);
    }
    // The flag outlasts this call: the abort event is seen once, yet later calls during the
    // recording still report the failure.
    return writerFailed;
}

// Routes the first input of the wanted type. TRUE says that such an input was found, FALSE that
// there is none or no crossbar.
BOOL CAudioCaptureEngine::SelectCrossbarInput(int physicalType) {
    if (!crossbar || crossbarInputCount <= 0) return FALSE;
    for (LONG i = 0; i < crossbarInputCount; ++i) {
        LONG type = -1;
        if (SUCCEEDED(crossbar->GetInputType(i, &type)) && type == physicalType) {
            crossbar->Route(i);
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CAudioCaptureEngine::HasTuner() {
    if (!builder || !videoFilter) return FALSE;
    IAMTVTuner* tuner = nullptr;
    const HRESULT hr =
        builder->FindInterface(&PIN_CATEGORY_CAPTURE, videoFilter, IID_IAMTVTuner, reinterpret_cast<void**>(&tuner));
    if (tuner) tuner->Release();
    // The pointer has been released by now and is only compared with null, not used.
    return SUCCEEDED(hr) && tuner;
}

BOOL CAudioCaptureEngine::ShowPropertyFrame(IUnknown* object, int x, int y) {
    ISpecifyPropertyPages* specify = nullptr;
    if (FAILED(object->QueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void**>(&specify))) || !specify)
        return TRUE;
    CAUUID pages = {};
    if (SUCCEEDED(specify->GetPages(&pages))) {
        OleCreatePropertyFrame(ownerWindow, x, y, nullptr, 1, &object, pages.cElems, pages.pElems, 0, 0, nullptr);
        // GetPages allocates the array and leaves it to the caller to free, here after the frame
        // has returned.
        CoTaskMemFree(pages.pElems);
    }
    specify->Release();
    return TRUE;
}

BOOL CAudioCaptureEngine::ShowDeviceProperties() {
    if (!videoFilter) return FALSE;
    return ShowPropertyFrame(videoFilter, 0, 0);
}

BOOL CAudioCaptureEngine::ShowTunerProperties() {
    if (!builder || !videoFilter) return FALSE;
    IAMTVTuner* tuner = nullptr;
    if (SUCCEEDED(builder->FindInterface(&PIN_CATEGORY_CAPTURE, videoFilter, IID_IAMTVTuner,
                                         reinterpret_cast<void**>(&tuner))) &&
        tuner) {
        ShowPropertyFrame(tuner, 30, 130);
        tuner->Release();
    }
    // TRUE even without a tuner; only a missing builder or video device gives FALSE.
    return TRUE;
}

// Binds a filter of its own for the check and releases it again, so it needs no open engine and
// leaves the graph alone.
BOOL HasAudioPin(CString videoName) {
    IBaseFilter* filter = nullptr;
    if (FAILED(BindCaptureDevice(CLSID_VideoInputDeviceCategory, videoName, &filter)) || !filter) return FALSE;
    const BOOL audio = capture_graph::HasAudioStreamPin(filter);
    filter->Release();
    return audio;
}
