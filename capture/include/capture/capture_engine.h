#pragma once
// The one DirectShow capture graph of a capture program: a video capture device
// (analog, DV or video port) and an optional separate audio device, the preview
// chains, the MPEG, AVI and WMV recordings with their completion messages, input
// routing, device lists and video controls. Everything runs on the caller's thread;
// operations answer BOOL (non-zero for success) unless stated.
#include <optional>

#include "capture/crossbar_routing.h"
#include "capture/graph_utils.h"
#include "dshow/dshow.h"
#include "mfc/afx.h"

// Completion messages posted to the notify window when a recording ends (wParam 16;
// lParam the number of MPEG files written, else 0).
constexpr UINT WM_CAPTURE_MPEG_DONE = 1097;
constexpr UINT WM_CAPTURE_AVI_DONE = 1098;
constexpr UINT WM_CAPTURE_WMV_DONE = 1099;
constexpr WPARAM kCaptureDoneWParam = 16;

// The running graph (m_captureKind).
enum CaptureKind {
    CAPTURE_KIND_PREVIEW = 0,
    CAPTURE_KIND_AVI = 16,
    CAPTURE_KIND_MPEG = 17,
    CAPTURE_KIND_WMV = 19,
};

// How the open device gets its sound (m_audioMode). Only USB changes the chains.
enum CaptureAudioMode {
    CAPTURE_AUDIO_TUNER = 0,       // the video device has a TV tuner
    CAPTURE_AUDIO_DEVICE = 1,      // the device delivers its own audio, or has no "VP" pin
    CAPTURE_AUDIO_VIDEO_PORT = 2,  // the device has a video-port pin "VP"
    CAPTURE_AUDIO_USB = 4,         // a separate USB audio device, 48 kHz stereo through an ACM Wrapper
    CAPTURE_AUDIO_656_I2S = 5,     // the device has pins "656" and "I2S"
    CAPTURE_AUDIO_UNCLASSIFIED = 99,
};

// Device name table: slots of 80 bytes of ANSI friendly names.
constexpr int kDeviceNameSlots = 10;
constexpr int kDeviceNameChars = 80;

// Input kinds (PhysicalConnectorType).
constexpr int kInputTuner = PhysConn_Video_Tuner;
constexpr int kInputComposite = PhysConn_Video_Composite;
constexpr int kInputSVideo = PhysConn_Video_SVideo;

// One entry of the capture size list.
constexpr int kCaptureSizeEntries = 20;
struct CaptureSizeEntry {
    BOOL used;
    int32_t width;
    int32_t height;
    char text[20];  // " %d*%d", " 0*0" when not in use
};

// What StartWmv is given; all NUL-terminated ANSI text.
struct WmvStartBlock {
    char outputPath[260];
    char profilePath[260];  // a ".prx" file
    char title[100];
    char author[100];
    char description[1024];
    char copyright[100];
};
static_assert(sizeof(WmvStartBlock) == 260 + 260 + 100 + 100 + 1024 + 100);

interface IWMProfile;
interface IWMHeaderInfo;

class CCaptureEngine {
public:
    CCaptureEngine();
    virtual ~CCaptureEngine();
    CCaptureEngine(const CCaptureEngine&) = delete;
    CCaptureEngine& operator=(const CCaptureEngine&) = delete;

    // --- Graph and devices ---
    // audioDeviceName "NULL" (any case): no separate audio device. TRUE at once when a
    // graph is already built.
    BOOL Open(HWND videoWnd, HWND notifyWnd, CString videoDeviceName, CString audioDeviceName, int analogVideoStandard,
              BOOL logoEnabled, BOOL downSampleAllowed);
    void Close();
    BOOL Reopen(HWND videoWnd, HWND notifyWnd, CString videoDeviceName, CString audioDeviceName, int* width,
                int* height);
    int GetVideoStandard();
    BOOL RunGraph();
    BOOL StopGraph();

    BOOL SetVideoStandard(int standard);
    void TearDown();
    void TearDownSinks(BOOL withLogoChain);
    BOOL IsAnalog();
    BOOL IsVpDevice();
    BOOL HasCrossbarInputs();
    // Exact friendly name (any case) first, then the first device whose name occurs in
    // the requested one; an empty name matches nothing.
    HRESULT BindDeviceByName(REFCLSID category, CString deviceName, IBaseFilter** filter);
    BOOL AddVideoDevice(CString name);
    BOOL AddAudioDevice(CString name);
    HRESULT BuildDvChain();
    BOOL BuildCrossbarList();
    int ChooseAudioMode(CString videoDeviceName, CString audioDeviceName);

    // Graph utilities on this engine's graph.
    IPin* GetPin(IBaseFilter* filter, int direction, int n);
    int FindPinByName(IBaseFilter* filter, int direction, const WCHAR* name);
    HRESULT ConnectPins(IBaseFilter* src, int outIndex, IBaseFilter* dst, int inIndex);
    HRESULT DisconnectPin(IBaseFilter* filter, int index, int direction);
    HRESULT ReconnectPin(IPin* pin);
    void RemoveDownstream(IBaseFilter* filter);
    void RemoveDownstreamOfPin(IBaseFilter* filter, int n);
    BOOL HasInterleavedPin(IBaseFilter* filter);
    BOOL HasAudioStreamPin(IBaseFilter* filter);
    int FirstAudioPin(IBaseFilter* filter);
    int FirstVideoPin(IBaseFilter* filter);
    int DvAudioPin();
    // Hides the video window, detaches it from its owner and releases it.
    void ReleaseVideoWindow();

    // --- Capture size and format ---
    BOOL SetCaptureSize(int* width, int* height, BOOL anyWidth);
    BOOL SetAnalogCaptureFormat(int* width, int* height, BOOL anyWidth);
    void SetDvResolution(int height);

    // --- Preview ---
    BOOL StartPreview();
    BOOL CreateVideoTee();
    BOOL CreateAudioTee();
    BOOL CreateColorConverter();
    BOOL CreateVideoRenderer();
    BOOL CreateDownSample();
    BOOL CreateAcmWrapper();
    BOOL CreateAudioRenderer();
    BOOL CreateDvDecoder();  // "DV Decorder"; no chain uses it
    // The device of `category` whose friendly name equals `name` (any case).
    HRESULT FindFilterByName(REFCLSID category, CString name, IBaseFilter** filter);
    HRESULT BindFilterByFriendlyName(const GUID* category, CString name, IBaseFilter** filter);
    BOOL SetAudioCaptureFormat(int channels, int bytesPerSample, int samplesPerSec);
    HRESULT SetMixerAspectStretched(IBaseFilter* overlayMixer);
    HRESULT BuildPreviewVideoChain();
    HRESULT BuildOverlayPreview();
    HRESULT BuildDvPreview();
    HRESULT BuildDeviceAudioPreview();
    HRESULT BuildPlainPreview();
    HRESULT BuildAcmAudioPreview(int channels, int bytesPerSample, int samplesPerSec);
    HRESULT BuildAudioOnlyPreview();

    // --- Device lists, inputs, video controls and property pages ---
    // slots: `capacity` slots of kDeviceNameChars bytes.
    int ListVideoDevices(char* slots, int capacity = kDeviceNameSlots);
    int ListAudioDevices(char* slots, int capacity = kDeviceNameSlots);
    int CountAnalogInputDevices();
    BOOL HasTuner();
    BOOL HasCrossbar();
    BOOL HasInputType(int kind);
    BOOL HasDeviceAudio();
    BOOL UsesDeviceAudio();
    BOOL IsSignalLocked();
    int GetRoutedInputType();
    BOOL RouteInputType(int kind);
    BOOL ListInputNames(char names[][256]);
    HRESULT SetVideoWindow(HWND wnd);
    BOOL ShowCaptureFilterProperties();
    BOOL ShowTunerProperties();
    BOOL ShowCrossbarProperties();
    BOOL ShowVideoStreamProperties();
    BOOL ShowAudioStreamProperties();
    BOOL GetBrightnessRange(LONG* minimum, LONG* maximum, LONG* fallback);
    BOOL GetContrastRange(LONG* minimum, LONG* maximum, LONG* fallback);
    BOOL GetHueRange(LONG* minimum, LONG* maximum, LONG* fallback);
    BOOL GetSaturationRange(LONG* minimum, LONG* maximum, LONG* fallback);
    BOOL GetBrightness(LONG* value);
    BOOL GetContrast(LONG* value);
    BOOL GetHue(LONG* value);
    BOOL GetSaturation(LONG* value);
    BOOL GetColorEnable(LONG* value);
    BOOL SetBrightness(LONG value);
    BOOL SetContrast(LONG value);
    BOOL SetHue(LONG value);
    BOOL SetSaturation(LONG value);
    BOOL SetColorEnable(LONG value);
    BOOL ListCaptureSizes(CaptureSizeEntry list[kCaptureSizeEntries]);
    HRESULT AddToRot();
    HRESULT RemoveFromRot();
    BOOL WaitForCompletion();

    // --- Logo-region chain ---
    BOOL InsertLogoChain(IBaseFilter* source, IBaseFilter** chainEnd);
    void RemoveLogoFilters();
    BOOL IsLogoChainIn();
    void SetLogoThresholdEnable(int enable);
    void GetLogoThresholdEnable(int* enable);
    void SetLogoThreshold(int threshold);
    void GetLogoThreshold(int* threshold);
    int GetLogoInputWidth();
    int GetLogoInputHeight();
    void SetLogoRegionEnable(int region, int enable);
    int GetLogoRegionEnable(int region);
    void SetLogoRegionRect(int region, RECT* rect);
    void GetLogoRegionRect(int region, RECT* rect);

    // --- Recording (MPEG, AVI, WMV) ---
    BOOL StartDvdMpeg(int resolutionIndex, BOOL pal, int quality, int videoBitRate, int maxFileSizeMB, const char* path,
                      BOOL longDvd, BOOL recordAndBurn);
    BOOL StartVcdMpeg(int streamType, int quality, const char* path, int maxFileSizeMB, BOOL longDvd,
                      BOOL recordAndBurn);
    BOOL StopMpeg();
    int GetMpegFileCount();
    HRESULT SetEncoderValuePair(int a, int b);
    HRESULT BuildMpegDvChain();
    HRESULT BuildMpegAnalogChain();
    HRESULT BuildMpegVideoPortChain();
    HRESULT BuildMpegAudioChain(int channels, int bytesPerSample, int samplesPerSec);
    HRESULT ConfigureDvdEncoder(IBaseFilter* encoder, BOOL ntsc, int resolutionIndex, int quality, int videoBitRate,
                                int maxFileSizeMB, const char* path, BOOL longDvd, BOOL recordAndBurn);
    HRESULT ConfigureVcdEncoder(IBaseFilter* encoder, int streamType, int quality, const char* path, int maxFileSizeMB,
                                BOOL longDvd, BOOL recordAndBurn);

    // A negative codec index records that stream uncompressed.
    BOOL StartAvi(const char* path, int videoCodecIndex, int audioCodecIndex);
    BOOL StartWmv(const WmvStartBlock* block);
    BOOL SplitAvi(CString newPath);
    BOOL SplitWmv(CString newPath);
    BOOL StopAvi();
    BOOL StopWmv();
    // Dismantles the running chain and posts the completion message of a recording.
    // withLogoChain also takes the logo chain out.
    BOOL Stop(BOOL withLogoChain);
    BOOL BuildAviWriter(const char* path, int videoCodecIndex, int audioCodecIndex, IPin* videoPin, IPin* audioPin);
    BOOL BuildAviWriterByName(const char* path, CString videoCodecName, CString audioCodecName, IPin* videoPin,
                              IPin* audioPin);
    HRESULT FindVideoCompressorByName(CString name, IBaseFilter** filter);
    HRESULT FindAudioCompressorByName(CString name, IBaseFilter** filter);
    HRESULT ConfigureAviMux(IBaseFilter* mux, int interleaveMode, int masterStream);
    BOOL BuildAsfWriter(const WmvStartBlock* block, IPin* videoPin, IPin* audioPin);
    HRESULT LoadProfileFromFile(const char* path, IWMProfile** profile);
    // The frame size a ".prx" profile writes its video at; FALSE when it names none.
    BOOL ProfileFrameSize(const char* profilePath, int* width, int* height);
    HRESULT SetHeaderAttributes(IWMHeaderInfo* headerInfo, const WmvStartBlock* block);
    // The AVI and WMV graphs of the three device kinds; `block` null builds the AVI writer.
    BOOL BuildFileRecording(const char* path, int videoCodecIndex, int audioCodecIndex, const WmvStartBlock* block);
    // The recording's video feed: m_pVideoSource, else the DV decoder or the capture filter.
    IBaseFilter* RecordingVideoSource();
    // Stop for a graph that may refuse to pause (a failed start or split): stops it
    // outright and dismantles the chains, posting the completion message of a running
    // recording; the next preview then starts clean.
    void ForceStop(BOOL withLogoChain);
    // Removes whatever a failed start built (no recording runs then, so nothing is posted).
    void AbandonStart();
    // What a recording start answers before it builds anything: FALSE without a graph or
    // when the running preview does not stop, TRUE while a recording already runs; empty
    // when the start goes on (with the preview stopped).
    std::optional<BOOL> AnswerBeforeRecording();
    // Shows the video in its window (a window that cannot be set does not stop it) and
    // runs the graph built for a recording of `kind` (CaptureKind). A graph that does not
    // run records nothing: that is a failed start.
    BOOL RunRecording(int32_t kind);
    // Stop's steps after the graph stopped.
    void FinishStop(BOOL withLogoChain);
    // Stop's dismantling: writer inputs, everything downstream of the sources, the sinks.
    void RemoveRecordingChains(BOOL withLogoChain);
    void PostCompletionMessage();
    // --- end of Recording ---

    // State. The capture page reads m_capturing, m_graphBuilt and m_videoStandard, and
    // the input-source dialog writes m_videoStandard.
    IBaseFilter* m_pVideoSource;  // not owned: the capture filter, DV decoder or logo chain end
    ICaptureGraphBuilder* m_pBuilder;
    IGraphBuilder* m_pGraph;
    IMediaControl* m_pMediaControl;
    IMediaEvent* m_pMediaEvent;
    IBaseFilter* m_pVideoCapture;
    IBaseFilter* m_pAudioCapture;
    IBaseFilter* m_pVideoTee;
    IBaseFilter* m_pMpegEncoder;
    IBaseFilter* m_pOverlayMixer;
    IBaseFilter* m_pLogoFilter;
    IBaseFilter* m_pInvertFilter;
    IBaseFilter* m_pAviMux;
    IBaseFilter* m_pDvSplitter;
    IBaseFilter* m_pDvDecoder;
    IBaseFilter* m_pAcmWrapper;
    IBaseFilter* m_pAudioTee;
    IBaseFilter* m_pDownSample;
    IBaseFilter* m_pAudioRenderer;
    IBaseFilter* m_pColorConverter;
    IBaseFilter* m_pVideoRenderer;
    IBaseFilter* m_pAsfWriter;
    IBaseFilter* m_pFileWriter;
    IAMStreamConfig* m_pStreamConfig;
    IVideoWindow* m_pVideoWindow;
    CCrossbarRouting* m_pCrossbar;
    int32_t m_isDv;  // 1 DV, 0 analog, -1 before binding
    int32_t m_crossbarInputs;
    BOOL m_deviceAudio;
    int32_t m_audioMode;  // CaptureAudioMode
    DWORD m_rotRegister;
    HWND m_hVideoWnd;
    HWND m_hNotifyWnd;
    BOOL m_previewing;
    BOOL m_capturing;
    BOOL m_logoChainIn;
    int32_t m_captureKind;  // CaptureKind
    BOOL m_downSampleActive;
    BOOL m_logoEnabled;
    BOOL m_downSampleAllowed;
    BOOL m_graphBuilt;
    int32_t m_videoStandard;  // AnalogVideoStandard

private:
    void ResetFields();
    HRESULT FindCaptureInterface(REFIID riid, void** object);
    BOOL ProcAmpRange(LONG property, LONG* minimum, LONG* maximum, LONG* fallback);
    BOOL ProcAmpGet(LONG property, LONG* value);
    BOOL ProcAmpSet(LONG property, LONG value);
    BOOL ShowPropertyPagesOf(IUnknown* object, int x, int y);
    BOOL ShowStreamProperties(IBaseFilter* captureFilter);
};

// The program's one engine; each capture program defines it.
extern CCaptureEngine g_captureEngine;
