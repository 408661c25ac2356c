// The recorder engine's chains: the filters it adds by CLSID, the capture format, the
// preview and record chains, and running, stopping and taking them apart.
#include <vector>

#include "audio_capture_engine.h"
#include "capture/capture_engine.h"
#include "capture/device_lookup.h"
#include "capture/graph_utils.h"
#include "dshow/base/mtype.h"
#include "dump/dump.h"
#include "mp3enc/mp3enc.h"
#include "ui/system_helpers.h"
#include "user/user.h"

namespace {

// 48 kHz stereo with 2-byte samples makes a 4-byte frame and 192000 bytes a second. All five chain
// builders ask the source for this format before they connect it.
constexpr int kChannels = 2;
constexpr int kBytesPerSample = 2;
constexpr int kSampleRate = 48000;

IPin* Output(IBaseFilter* filter, int n) { return capture_graph::GetPin(filter, capture_graph::kOutput, n); }

}  // namespace

// Gives up the engine's own reference only. A filter that is in the graph stays there until
// RemoveFilter, and a null slot is what the Add methods read as "not created yet".
void CAudioCaptureEngine::ReleaseSlot(IBaseFilter** slot) {
    if (*slot) (*slot)->Release();
    *slot = nullptr;
}

// A filled slot counts as success, so the chain builders can ask for a filter without checking for
// it first. The slot is left filled only when the filter was both created and accepted by the
// graph.
BOOL CAudioCaptureEngine::AddFilter(IBaseFilter** slot, REFCLSID clsid, DWORD context, const WCHAR* name) {
    if (*slot) return TRUE;
    if (!graph || FAILED(CoCreateInstance(clsid, nullptr, context, IID_IBaseFilter, reinterpret_cast<void**>(slot))) ||
        !*slot) {
        *slot = nullptr;
        return FALSE;
    }
    // A filter the graph refused must not stay in the slot, or the next call would return TRUE for
    // a filter that is in no graph.
    if (FAILED(graph->AddFilter(*slot, name))) {
        ReleaseSlot(slot);
        return FALSE;
    }
    return TRUE;
}

BOOL CAudioCaptureEngine::AddTee() { return AddFilter(&tee, CLSID_InfTee, CLSCTX_INPROC, u"SmartTee Audio"); }

BOOL CAudioCaptureEngine::AddAudioPicker() {
    return AddFilter(&audioPicker, CLSID_AudioPicker, CLSCTX_INPROC_SERVER, u"Audio Picker");
}

BOOL CAudioCaptureEngine::AddMp3Encoder() {
    return AddFilter(&mp3Encoder, CLSID_KVMp3Encoder, CLSCTX_INPROC_SERVER, u"KV Mp3 Encoder");
}

BOOL CAudioCaptureEngine::AddAcmWrapper() {
    return AddFilter(&acmWrapper, CLSID_ACMWrapper, CLSCTX_INPROC_SERVER, u"ACM Wapper");
}

BOOL CAudioCaptureEngine::AddNullRenderer(IBaseFilter** slot) {
    return AddFilter(slot, CLSID_NullRenderer, CLSCTX_INPROC_SERVER, u"NULL Renderer");
}

// Adds the writer and gives it its file name before the encoder is connected to it. On FALSE the
// writer may still be in its slot; StartRecord's failure path removes it with the rest of the
// chain.
BOOL CAudioCaptureEngine::AddDumpWriter(CString path) {
    if (!AddFilter(&dumpWriter, CLSID_KVAudioDump, CLSCTX_INPROC_SERVER, u"Audio Dump")) return FALSE;
    // The whole path: a name cut to a fixed length would write some other file.
    const int chars = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
    // The count includes the closing null: 0 is a failed conversion, 1 an empty path, and "a.mp3"
    // gives 6.
    if (chars <= 1) return FALSE;
    std::vector<WCHAR> wide(static_cast<size_t>(chars));
    MultiByteToWideChar(CP_ACP, 0, path, -1, wide.data(), chars);
    IFileSinkFilter* sink = nullptr;
    if (FAILED(dumpWriter->QueryInterface(IID_IFileSinkFilter, reinterpret_cast<void**>(&sink))) || !sink) return FALSE;
    const HRESULT hr = sink->SetFileName(wide.data(), nullptr);
    sink->Release();
    return SUCCEEDED(hr);
}

// Tries two ways to create the renderer, by class and by friendly name. The second one runs only
// if the first fails, and both fill the same slot.
BOOL CAudioCaptureEngine::AddAudioRenderer() {
    if (audioRenderer) return TRUE;
    if (!graph) return FALSE;
    auto byClass = [this]() {
        return SUCCEEDED(CoCreateInstance(CLSID_AudioRender, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                          reinterpret_cast<void**>(&audioRenderer))) &&
               audioRenderer;
    };
    auto byName = [this]() {
        return SUCCEEDED(BindDeviceByFriendlyName(CLSID_AudioRendererCategory, "Default DirectSound Device",
                                                  &audioRenderer)) &&
               audioRenderer;
    };
    // From Vista on the DirectSound device comes first.
    const bool created = g_windowsVersion >= 8 ? (byName() || byClass()) : (byClass() || byName());
    if (!created) {
        audioRenderer = nullptr;
        return FALSE;
    }
    if (FAILED(graph->AddFilter(audioRenderer, u"Audio Render"))) {
        ReleaseSlot(&audioRenderer);
        return FALSE;
    }
    return TRUE;
}

// TRUE says that there is a pin, not that the device took the format.
BOOL CAudioCaptureEngine::SetPinFormat(IPin* pin, int channels, int bytesPerSample, int samplesPerSec) {
    if (!pin) return FALSE;
    capture_graph::SetPcmStreamFormat(pin, channels, bytesPerSample, samplesPerSec);
    return TRUE;
}

// Must run before the source is connected, because buffer suggestions and the stream format take
// effect when the pins connect.
BOOL CAudioCaptureEngine::SetCaptureFormat(int channels, int bytesPerSample, int samplesPerSec) {
    IPin* pin = Output(audioFilter, 0);
    if (!pin) return FALSE;
    if (sourceType == AUDIO_SOURCE_USB) {
        // Small buffers keep a USB device's sound in step; a driver without buffer
        // negotiation records with its own buffers.
        IAMBufferNegotiation* negotiation = nullptr;
        if (SUCCEEDED(pin->QueryInterface(IID_IAMBufferNegotiation, reinterpret_cast<void**>(&negotiation))) &&
            negotiation) {
            // The fields are buffer count, bytes per buffer, alignment and prefix: 8 buffers of
            // 48000 bytes, each a quarter of a second at 192000 bytes a second, aligned to the
            // 4-byte frame.
            ALLOCATOR_PROPERTIES props = {8, samplesPerSec, channels * bytesPerSample, 0};
            negotiation->SuggestAllocatorProperties(&props);
            negotiation->Release();
        }
    }
    return SetPinFormat(pin, channels, bytesPerSample, samplesPerSec);
}

HRESULT CAudioCaptureEngine::ConnectPins(IBaseFilter* upstream, int outputIndex, IBaseFilter* downstream,
                                         int inputIndex) {
    // The null test lets the builders pass a slot that was never filled; the chain then fails here
    // instead of crashing.
    if (!upstream || !downstream || !graph) return E_FAIL;
    return capture_graph::ConnectPins(graph, upstream, outputIndex, downstream, inputIndex);
}

// Last step of the two audible previews, once the picker's output already leads to the audio
// renderer.
HRESULT CAudioCaptureEngine::ReconnectPickerOutput() {
    return capture_graph::ReconnectPin(graph, Output(audioPicker, 0));
}

// ---- preview

BOOL CAudioCaptureEngine::BuildDeviceAudioPreview() {
    // The audio pin of a video device has no fixed index, so it is looked up. Without one the
    // method fails before it adds a filter.
    const int p = FindAudioOutputPin(videoFilter);
    if (p < 0) return FALSE;
    SetPinFormat(Output(videoFilter, p), kChannels, kBytesPerSample, kSampleRate);
    // The chain is built from the source downwards, each filter added just before it is connected.
    // The first failure ends the && row and leaves the filters added so far in their slots.
    return AddAcmWrapper() && SUCCEEDED(ConnectPins(videoFilter, p, acmWrapper, 0)) && AddAudioPicker() &&
           SUCCEEDED(ConnectPins(acmWrapper, 0, audioPicker, 0)) && AddAudioRenderer() &&
           SUCCEEDED(ConnectPins(audioPicker, 0, audioRenderer, 0)) && SUCCEEDED(ReconnectPickerOutput());
}

// For a USB source: the sound passes the picker and is then played, so the user hears it while
// idle.
BOOL CAudioCaptureEngine::BuildMonitorPreview() {
    return SetCaptureFormat(kChannels, kBytesPerSample, kSampleRate) && AddAcmWrapper() &&
           SUCCEEDED(ConnectPins(audioFilter, 0, acmWrapper, 0)) && AddAudioPicker() &&
           SUCCEEDED(ConnectPins(acmWrapper, 0, audioPicker, 0)) && AddAudioRenderer() &&
           SUCCEEDED(ConnectPins(audioPicker, 0, audioRenderer, 0)) && SUCCEEDED(ReconnectPickerOutput());
}

// Ends in a null renderer, so the picker still gets the samples it measures but nothing is heard.
BOOL CAudioCaptureEngine::BuildSilentPreview() {
    if (!audioFilter || !builder) return FALSE;
    SetCaptureFormat(kChannels, kBytesPerSample, kSampleRate);
    return AddAcmWrapper() && SUCCEEDED(ConnectPins(audioFilter, 0, acmWrapper, 0)) && AddAudioPicker() &&
           SUCCEEDED(ConnectPins(acmWrapper, 0, audioPicker, 0)) && AddNullRenderer(&previewNullRenderer) &&
           SUCCEEDED(ConnectPins(audioPicker, 0, previewNullRenderer, 0));
}

void CAudioCaptureEngine::RenderVideoPinToNull() {
    // The video device's picture is consumed so that the device runs; whether it
    // connects does not matter. Without a video device there is nothing to consume.
    if (videoFilter && AddNullRenderer(&videoNullRenderer)) ConnectPins(videoFilter, 0, videoNullRenderer, 0);
}

// Brings the engine to the idle state from any other. An existing preview is left alone, and a
// running recording is ended first, which is how StopRecord works.
BOOL CAudioCaptureEngine::StartPreview() {
    if (!open) return FALSE;
    if (previewing) return TRUE;
    // StopAll also posts the recording's done message, so the owner is told even if the preview
    // below cannot be built.
    if (recording && !StopAll()) return FALSE;
    BOOL built = FALSE;
    // The device's own audio wins over the source type. Otherwise USB is played aloud and other
    // sources stay silent, and both of these also consume the picture.
    if (deviceAudio) {
        built = BuildDeviceAudioPreview();
    } else if (sourceType == AUDIO_SOURCE_USB) {
        built = BuildMonitorPreview();
        if (built) RenderVideoPinToNull();
    } else {
        built = BuildSilentPreview();
        if (built) RenderVideoPinToNull();
    }
    if (!built || !RunGraph()) return FALSE;
    // The flags change only after the graph runs, as StartRecord and StopAll go by them to tell
    // whether a chain has to be taken apart.
    recording = FALSE;
    previewing = TRUE;
    return TRUE;
}

// ---- recording

BOOL CAudioCaptureEngine::BuildRecordChain() {
    // A source without an output pin ends the build before a chain filter is added.
    if (!audioFilter || !SetCaptureFormat(kChannels, kBytesPerSample, kSampleRate)) return FALSE;
    // The picker sits before the tee, so the meter keeps moving during a recording. Output 0 of
    // the tee has to be connected before output 1 is asked for, because this tee offers a further
    // output pin only when the last one is taken.
    if (!(AddAcmWrapper() && SUCCEEDED(ConnectPins(audioFilter, 0, acmWrapper, 0)) && AddAudioPicker() &&
          SUCCEEDED(ConnectPins(acmWrapper, 0, audioPicker, 0)) && AddTee() &&
          SUCCEEDED(ConnectPins(audioPicker, 0, tee, 0)) && SUCCEEDED(ConnectPins(tee, 0, mp3Encoder, 0)) &&
          AddDumpWriter(outputPath) && SUCCEEDED(ConnectPins(mp3Encoder, 0, dumpWriter, 0))))
        return FALSE;
    // A USB source is heard while it is recorded.
    if (sourceType == AUDIO_SOURCE_USB) return AddAudioRenderer() && SUCCEEDED(ConnectPins(tee, 1, audioRenderer, 0));
    return TRUE;
}

// Same chain as BuildRecordChain but fed from the video device's audio pin, and with the second
// tee output played for this source in every case.
BOOL CAudioCaptureEngine::BuildDeviceAudioRecordChain() {
    const int p = FindAudioOutputPin(videoFilter);
    if (p < 0) return FALSE;
    SetPinFormat(Output(videoFilter, p), kChannels, kBytesPerSample, kSampleRate);
    return AddAcmWrapper() && SUCCEEDED(ConnectPins(videoFilter, p, acmWrapper, 0)) && AddAudioPicker() &&
           SUCCEEDED(ConnectPins(acmWrapper, 0, audioPicker, 0)) && AddTee() &&
           SUCCEEDED(ConnectPins(audioPicker, 0, tee, 0)) && SUCCEEDED(ConnectPins(tee, 0, mp3Encoder, 0)) &&
           AddDumpWriter(outputPath) && SUCCEEDED(ConnectPins(mp3Encoder, 0, dumpWriter, 0)) && AddAudioRenderer() &&
           SUCCEEDED(ConnectPins(tee, 1, audioRenderer, 0));
}

// Replaces the preview by a record chain. When already recording it returns TRUE and ignores the
// new path; when the chain cannot be built or run it returns FALSE and tries to restore the
// preview.
BOOL CAudioCaptureEngine::StartRecord(CString path) {
    if (!open) return FALSE;
    if (recording) return TRUE;
    if (previewing && !StopAll()) return FALSE;
    // Tested before the path is stored or a pin is connected, so without an encoder only the
    // preview has to be started again.
    if (!AddMp3Encoder()) {
        StartPreview();
        return FALSE;
    }
    // Has to be set before the chain is built, since AddDumpWriter is given this member.
    outputPath = path;
    BOOL built = FALSE;
    if (!deviceAudio) {
        built = BuildRecordChain();
        if (built) RenderVideoPinToNull();
    } else {
        built = BuildDeviceAudioRecordChain();
    }
    if (built) {
        // Events of earlier runs are not this recording's.
        LONG code = 0;
        // A timeout of 0 makes GetEvent return at once, so the loop ends when the queue is empty.
        // It runs before RunGraph because an old EC_ERRORABORT would otherwise count against this
        // recording, while events of the new run must be kept.
        LONG_PTR first = 0, second = 0;
        while (events->GetEvent(&code, &first, &second, 0) == S_OK) events->FreeEventParams(code, first, second);
        writerFailed = FALSE;
        if (RunGraph()) {
            recording = TRUE;
            return TRUE;
        }
    }
    // What was built is taken apart again and the preview comes back, so that the
    // meter moves and the next REC starts from a clean graph.
    StopGraph();
    // StopAll cannot do this work: both flags are FALSE at this point, so it would return without
    // touching the graph.
    if (videoFilter) TearDownDownstream(videoFilter);
    if (audioFilter) TearDownDownstream(audioFilter);
    RemoveChainFilters();
    StartPreview();
    return FALSE;
}

// StartPreview sees the recording flag and calls StopAll, which finishes the file and posts the
// message. FALSE can therefore also mean that the recording ended but the preview did not come
// back.
BOOL CAudioCaptureEngine::StopRecord() {
    if (!open) return FALSE;
    if (recording) return StartPreview();
    return TRUE;
}

// Stops the graph, disconnects what hangs below the sources, then removes the chain's filters.
// With nothing running it is a successful no-op.
BOOL CAudioCaptureEngine::StopAll() {
    if (!previewing && !recording) return TRUE;
    // If the graph does not stop, the chain and both flags stay as they are, so the call can be
    // repeated.
    if (!StopGraph()) return FALSE;
    if (videoFilter) TearDownDownstream(videoFilter);
    if (audioFilter) TearDownDownstream(audioFilter);
    RemoveChainFilters();
    // Sent for a recording only, not for a preview. It is posted, so the owner handles it after
    // this call has returned, with the writer already released and the flags cleared.
    if (recording) PostMessage(ownerWindow, WM_CAPTURE_MPEG_DONE, kCaptureDoneWParam, 0);
    previewing = recording = FALSE;
    return TRUE;
}

void CAudioCaptureEngine::TearDownDownstream(IBaseFilter* filter) { capture_graph::RemoveDownstream(graph, filter); }

// Lists the filters that the chain builders add; the two source filters stay for the next chain. A
// new chain filter must be listed here too, or its filled slot would make AddFilter skip it next
// time.
void CAudioCaptureEngine::RemoveChainFilters() {
    for (IBaseFilter** slot : {&tee, &audioRenderer, &videoNullRenderer, &previewNullRenderer, &acmWrapper,
                               &audioPicker, &mp3Encoder, &dumpWriter}) {
        if (*slot && graph) graph->RemoveFilter(*slot);
        ReleaseSlot(slot);
    }
}

// Run is tried even if Pause failed, but both must succeed. Pause may report S_FALSE while the
// change is still under way, which counts as success. The wait blocks the caller's thread.
BOOL CAudioCaptureEngine::RunGraph() {
    if (!control) return FALSE;
    const HRESULT paused = control->Pause();
    Sleep(150);
    const HRESULT run = control->Run();
    return SUCCEEDED(paused) && SUCCEEDED(run);
}

// Only the result of Stop counts; the pause before it is a step on the way.
BOOL CAudioCaptureEngine::StopGraph() {
    if (!control) return FALSE;
    control->Pause();
    Sleep(50);
    return SUCCEEDED(control->Stop());
}
