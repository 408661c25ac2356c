#pragma once
// CAudioCaptureEngine: the recorder's DirectShow graph. One capture source (a sound
// input, a USB audio device, or a video capture device's own audio pin) shows its
// spectrum through the audio picker while idle and is recorded to MP3 through the MP3
// encoder and the "Audio Dump" writer. Filters sit in fixed slots, pins are taken by
// index, devices by friendly name; the graph runs with Pause, 150 ms, Run and stops with
// Pause, 50 ms, Stop. Everything runs on the caller's (window) thread.
#include "audiopicker/audiopicker.h"
#include "capture/crossbar_routing.h"
#include "dshow/dshow.h"
#include "mfc/afx.h"

// AudioSourceType: only USB (4) changes the graph.
enum AudioSourceType {
    AUDIO_SOURCE_TUNER = 0,
    AUDIO_SOURCE_OTHER = 1,
    AUDIO_SOURCE_VIDEO_PORT = 2,
    AUDIO_SOURCE_USB = 4,
    AUDIO_SOURCE_656_I2S = 5,
    AUDIO_SOURCE_UNCLASSIFIED = 99,
};

class CAudioCaptureEngine {
public:
    CAudioCaptureEngine();
    virtual ~CAudioCaptureEngine();
    CAudioCaptureEngine(const CAudioCaptureEngine&) = delete;
    CAudioCaptureEngine& operator=(const CAudioCaptureEngine&) = delete;

    // audioName "NULL": the video device's own audio is the source.
    BOOL Open(HWND owner, CString videoName, CString audioName);
    void Close();
    BOOL Reopen(HWND owner, CString videoName, CString audioName);
    void Shutdown();
    BOOL StartPreview();
    BOOL StartRecord(CString path);
    // Back to the preview; the owner gets WM_CAPTURE_MPEG_DONE for the recording.
    BOOL StopRecord();
    BOOL StopAll();
    BOOL IsOpen() const { return open; }
    BOOL IsRecording() const { return recording; }
    BOOL IsPreviewing() const { return previewing; }
    int GetSourceType() const { return sourceType; }
    BOOL UsesDeviceAudio() const { return deviceAudio; }
    CString GetOutputPath() const { return outputPath; }
    // The graph, for a look at its filters.
    IGraphBuilder* Graph() const { return graph; }

    // The 92-byte band block, zeroed, then filled by the picker when there is one.
    void GetLevels(AudioBandBlock* out);
    // TRUE once the running recording's writer has failed (its graph reported
    // EC_ERRORABORT): the recording cannot go on.
    BOOL RecordingFailed();

    BOOL SelectCrossbarInput(int physicalType);
    BOOL HasTuner();
    BOOL ShowDeviceProperties();
    BOOL ShowTunerProperties();

    BOOL RunGraph();
    BOOL StopGraph();

private:
    void Reset();
    BOOL AddVideoDevice(CString name);
    BOOL AddAudioDevice(CString name);
    BOOL SetUpCrossbar();
    int ClassifyAudioSource(CString audioName);
    BOOL SetCaptureFormat(int channels, int bytesPerSample, int samplesPerSec);
    BOOL SetPinFormat(IPin* pin, int channels, int bytesPerSample, int samplesPerSec);
    HRESULT ConnectPins(IBaseFilter* upstream, int outputIndex, IBaseFilter* downstream, int inputIndex);
    HRESULT ReconnectPickerOutput();
    BOOL AddFilter(IBaseFilter** slot, REFCLSID clsid, DWORD context, const WCHAR* name);
    BOOL AddTee();
    BOOL AddAudioPicker();
    BOOL AddMp3Encoder();
    BOOL AddAcmWrapper();
    BOOL AddDumpWriter(CString path);
    BOOL AddNullRenderer(IBaseFilter** slot);
    BOOL AddAudioRenderer();
    BOOL BuildDeviceAudioPreview();
    BOOL BuildMonitorPreview();
    BOOL BuildSilentPreview();
    void RenderVideoPinToNull();
    BOOL BuildRecordChain();
    BOOL BuildDeviceAudioRecordChain();
    void TearDownDownstream(IBaseFilter* filter);
    void RemoveChainFilters();
    void ReleaseSlot(IBaseFilter** slot);
    BOOL ShowPropertyFrame(IUnknown* object, int x, int y);

    ICaptureGraphBuilder* builder = nullptr;
    IGraphBuilder* graph = nullptr;
    IMediaControl* control = nullptr;
    IMediaEvent* events = nullptr;
    IBaseFilter* videoFilter = nullptr;
    IBaseFilter* audioFilter = nullptr;
    IBaseFilter* tee = nullptr;
    IBaseFilter* audioRenderer = nullptr;
    IBaseFilter* videoNullRenderer = nullptr;
    IBaseFilter* previewNullRenderer = nullptr;
    IBaseFilter* audioPicker = nullptr;
    IBaseFilter* mp3Encoder = nullptr;
    IBaseFilter* dumpWriter = nullptr;
    IBaseFilter* acmWrapper = nullptr;
    IAMStreamConfig* videoStreamConfig = nullptr;
    CCrossbarRouting* crossbar = nullptr;
    int isDv = -1;
    int crossbarInputCount = 0;
    BOOL deviceAudio = FALSE;
    int sourceType = AUDIO_SOURCE_UNCLASSIFIED;
    HWND ownerWindow = nullptr;
    BOOL previewing = FALSE;
    BOOL recording = FALSE;
    CString outputPath = "sample.hhh";
    BOOL open = FALSE;
    BOOL writerFailed = FALSE;
    BOOL comInitialized = FALSE;
};

// The named video device has a pin whose first media type is audio.
BOOL HasAudioPin(CString videoName);
