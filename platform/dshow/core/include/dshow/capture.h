/*
 * Declares the COM contracts through which an application builds a capture graph and controls the
 * devices, compressors, multiplexers and writers in it. The builder interfaces assemble the graph
 * and look up interfaces by pin category; the rest are obtained from single filters or pins.
 * Interface methods often pass enum values and flag sets as plain LONG or DWORD, so the enums and
 * macros beside them give those numbers their meaning. Callers reach methods by their position in
 * the vtable, so their order and signatures must not change.
 */
#pragma once
// Capture: the capture graph builders and the interfaces of capture devices,
// compressors, multiplexers and writers.
#include "dshow/strmif.h"

// Implemented by the application and passed to CopyCaptureFile. iProgress is a percentage, and
// returning S_FALSE asks for the copy to be cancelled.
interface IAMCopyCaptureFileProgress : public IUnknown {
    STDMETHOD(Progress)(int iProgress) = 0;
};

// The older builder, which selects streams by category alone. SetFiltergraph comes first when the
// application supplies its own graph.
interface ICaptureGraphBuilder : public IUnknown {
    STDMETHOD(SetFiltergraph)(IGraphBuilder* pfg) = 0;
    STDMETHOD(GetFiltergraph)(IGraphBuilder** ppfg) = 0;
    STDMETHOD(SetOutputFileName)
    (const GUID* pType, LPCOLESTR lpstrFile, IBaseFilter** ppf, IFileSinkFilter** ppSink) = 0;
    STDMETHOD(FindInterface)(const GUID* pCategory, IBaseFilter* pf, REFIID riid, void** ppint) = 0;
    STDMETHOD(RenderStream)
    (const GUID* pCategory, IUnknown* pSource, IBaseFilter* pfCompressor, IBaseFilter* pfRenderer) = 0;
    STDMETHOD(ControlStream)
    (const GUID* pCategory, IBaseFilter* pFilter, REFERENCE_TIME* pstart, REFERENCE_TIME* pstop, WORD wStartCookie,
     WORD wStopCookie) = 0;
    STDMETHOD(AllocCapFile)(LPCOLESTR lpstr, DWORDLONG dwlSize) = 0;
    STDMETHOD(CopyCaptureFile)
    (LPOLESTR lpwstrOld, LPOLESTR lpwstrNew, int fAllowEscAbort, IAMCopyCaptureFileProgress* pCallback) = 0;
};

// Derives from IUnknown and not from ICaptureGraphBuilder, because FindInterface, RenderStream and
// ControlStream take an extra pType here. The two vtables are not interchangeable, so a caller
// must query for the one it means to use. In FindPin, num counts matching pins from 0.
interface ICaptureGraphBuilder2 : public IUnknown {
    STDMETHOD(SetFiltergraph)(IGraphBuilder* pfg) = 0;
    STDMETHOD(GetFiltergraph)(IGraphBuilder** ppfg) = 0;
    STDMETHOD(SetOutputFileName)
    (const GUID* pType, LPCOLESTR lpstrFile, IBaseFilter** ppf, IFileSinkFilter** ppSink) = 0;
    STDMETHOD(FindInterface)(const GUID* pCategory, const GUID* pType, IBaseFilter* pf, REFIID riid, void** ppint) = 0;
    STDMETHOD(RenderStream)
    (const GUID* pCategory, const GUID* pType, IUnknown* pSource, IBaseFilter* pfCompressor,
     IBaseFilter* pfRenderer) = 0;
    STDMETHOD(ControlStream)
    (const GUID* pCategory, const GUID* pType, IBaseFilter* pFilter, REFERENCE_TIME* pstart, REFERENCE_TIME* pstop,
     WORD wStartCookie, WORD wStopCookie) = 0;
    STDMETHOD(AllocCapFile)(LPCOLESTR lpstr, DWORDLONG dwlSize) = 0;
    STDMETHOD(CopyCaptureFile)
    (LPOLESTR lpwstrOld, LPOLESTR lpwstrNew, int fAllowEscAbort, IAMCopyCaptureFileProgress* pCallback) = 0;
    STDMETHOD(FindPin)
    (IUnknown* pSource, PIN_DIRECTION pindir, const GUID* pCategory, const GUID* pType, BOOL fUnconnected, int num,
     IPin** ppPin) = 0;
};

// Describes a range of video formats, not a single one: sizes and rates between the limits are
// allowed where they fall on the granularity steps.
typedef struct _VIDEO_STREAM_CONFIG_CAPS {
    GUID guid;
    ULONG VideoStandard;
    SIZE InputSize;
    SIZE MinCroppingSize;
    SIZE MaxCroppingSize;
    // Cropping widths run from MinCroppingSize in steps of this value. With a minimum of 160, a
    // step of 16 and a maximum of 320 there are (320 - 160) / 16 + 1 = 11 widths.
    int CropGranularityX;
    int CropGranularityY;
    int CropAlignX;
    int CropAlignY;
    SIZE MinOutputSize;
    SIZE MaxOutputSize;
    int OutputGranularityX;
    int OutputGranularityY;
    int StretchTapsX;
    int StretchTapsY;
    int ShrinkTapsX;
    int ShrinkTapsY;
    // In 100 ns units per frame, so the smallest interval is the highest rate: 400000 means
    // 10000000 / 400000 = 25 frames per second.
    LONGLONG MinFrameInterval;
    LONGLONG MaxFrameInterval;
    LONG MinBitsPerSecond;
    LONG MaxBitsPerSecond;
} VIDEO_STREAM_CONFIG_CAPS;
// The fields before MinFrameInterval take 100 bytes; 4 bytes of padding align it to 8, and the
// last four fields add 24, giving 128. A change in field order or packing fails the build here
// instead of corrupting callers' buffers.
static_assert(sizeof(VIDEO_STREAM_CONFIG_CAPS) == 128);

typedef struct _AUDIO_STREAM_CONFIG_CAPS {
    GUID guid;
    ULONG MinimumChannels;
    ULONG MaximumChannels;
    ULONG ChannelsGranularity;
    ULONG MinimumBitsPerSample;
    ULONG MaximumBitsPerSample;
    ULONG BitsPerSampleGranularity;
    ULONG MinimumSampleFrequency;
    ULONG MaximumSampleFrequency;
    // Steps work as for video: a minimum of 11025, a maximum of 44100 and a step of 11025 allow
    // 11025, 22050, 33075 and 44100.
    ULONG SampleFrequencyGranularity;
} AUDIO_STREAM_CONFIG_CAPS;
// 16 bytes of GUID plus nine 4-byte counts make 52, with no padding.
static_assert(sizeof(AUDIO_STREAM_CONFIG_CAPS) == 52);

// Call GetNumberOfCapabilities before GetStreamCaps: piSize tells how many bytes pSCC must have
// room for, 128 for the video structure above and 52 for the audio one. Indexes run from 0 to the
// count minus 1. Media types returned through ppmt belong to the caller, who frees both the
// structure and its format block.
interface IAMStreamConfig : public IUnknown {
    STDMETHOD(SetFormat)(AM_MEDIA_TYPE* pmt) = 0;
    STDMETHOD(GetFormat)(AM_MEDIA_TYPE** ppmt) = 0;
    STDMETHOD(GetNumberOfCapabilities)(int* piCount, int* piSize) = 0;
    STDMETHOD(GetStreamCaps)(int iIndex, AM_MEDIA_TYPE** ppmt, BYTE* pSCC) = 0;
};

typedef enum tagPhysicalConnectorType {
    PhysConn_Video_Tuner = 1,
    PhysConn_Video_Composite,
    PhysConn_Video_SVideo,
    PhysConn_Video_RGB,
    PhysConn_Video_YRYBY,
    PhysConn_Video_SerialDigital,
    PhysConn_Video_ParallelDigital,
    PhysConn_Video_SCSI,
    PhysConn_Video_AUX,
    PhysConn_Video_1394,
    PhysConn_Video_USB,
    PhysConn_Video_VideoDecoder,
    PhysConn_Video_VideoEncoder,
    PhysConn_Video_SCART,
    PhysConn_Video_Black,
    // Audio connectors restart at 0x1000 while video ones end at 15, so comparing a value with
    // 0x1000 tells the two kinds apart.
    PhysConn_Audio_Tuner = 0x1000,
    PhysConn_Audio_Line,
    PhysConn_Audio_Mic,
    PhysConn_Audio_AESDigital,
    PhysConn_Audio_SPDIFDigital,
    PhysConn_Audio_SCSI,
    PhysConn_Audio_AUX,
    PhysConn_Audio_1394,
    PhysConn_Audio_USB,
    PhysConn_Audio_AudioDecoder
} PhysicalConnectorType;

// Inputs and outputs are numbered separately, and the output index comes first in the routing
// calls; swapping the two still compiles. In get_CrossbarPinInfo, IsInputPin says which numbering
// PinIndex uses, and PhysicalType receives a PhysicalConnectorType value.
interface IAMCrossbar : public IUnknown {
    STDMETHOD(get_PinCounts)(LONG* OutputPinCount, LONG* InputPinCount) = 0;
    STDMETHOD(CanRoute)(LONG OutputPinIndex, LONG InputPinIndex) = 0;
    STDMETHOD(Route)(LONG OutputPinIndex, LONG InputPinIndex) = 0;
    STDMETHOD(get_IsRoutedTo)(LONG OutputPinIndex, LONG* InputPinIndex) = 0;
    STDMETHOD(get_CrossbarPinInfo)(BOOL IsInputPin, LONG PinIndex, LONG* PinIndexRelated, LONG* PhysicalType) = 0;
};

// Each standard is a single bit, so one LONG can report a set: 0x11 is NTSC_M together with PAL_B.
typedef enum tagAnalogVideoStandard {
    AnalogVideo_None = 0,
    AnalogVideo_NTSC_M = 0x1,
    AnalogVideo_NTSC_M_J = 0x2,
    AnalogVideo_NTSC_433 = 0x4,
    AnalogVideo_PAL_B = 0x10,
    AnalogVideo_PAL_D = 0x20,
    AnalogVideo_PAL_G = 0x40,
    AnalogVideo_PAL_H = 0x80,
    AnalogVideo_PAL_I = 0x100,
    AnalogVideo_PAL_M = 0x200,
    AnalogVideo_PAL_N = 0x400,
    AnalogVideo_PAL_60 = 0x800,
    AnalogVideo_SECAM_B = 0x1000,
    AnalogVideo_SECAM_D = 0x2000,
    AnalogVideo_SECAM_G = 0x4000,
    AnalogVideo_SECAM_H = 0x8000,
    AnalogVideo_SECAM_K = 0x10000,
    AnalogVideo_SECAM_K1 = 0x20000,
    AnalogVideo_SECAM_L = 0x40000,
    AnalogVideo_SECAM_L1 = 0x80000,
    // Lies above the SECAM bits instead of beside the other PAL ones, which is why the PAL mask is
    // not one contiguous run.
    AnalogVideo_PAL_N_COMBO = 0x100000
} AnalogVideoStandard;
#define AnalogVideo_NTSC_Mask 0x00000007
// Bits 0x10 to 0x800 add up to 0xFF0, and PAL_N_COMBO adds 0x100000.
#define AnalogVideo_PAL_Mask 0x00100FF0
#define AnalogVideo_SECAM_Mask 0x000FF000

// get_AvailableTVFormats reports a set of AnalogVideoStandard bits, whereas put_TVFormat takes one
// standard, so the set must not be passed on unchanged.
interface IAMAnalogVideoDecoder : public IUnknown {
    STDMETHOD(get_AvailableTVFormats)(LONG* lAnalogVideoStandard) = 0;
    STDMETHOD(put_TVFormat)(LONG lAnalogVideoStandard) = 0;
    STDMETHOD(get_TVFormat)(LONG* plAnalogVideoStandard) = 0;
    STDMETHOD(get_HorizontalLocked)(LONG* plLocked) = 0;
    STDMETHOD(put_VCRHorizontalLocking)(LONG lVCRHorizontalLocking) = 0;
    STDMETHOD(get_VCRHorizontalLocking)(LONG* plVCRHorizontalLocking) = 0;
    STDMETHOD(get_NumberOfLines)(LONG* plNumberOfLines) = 0;
    STDMETHOD(put_OutputEnable)(LONG lOutputEnable) = 0;
    STDMETHOD(get_OutputEnable)(LONG* plOutputEnable) = 0;
};

// Consecutive numbers and not bits: they go one at a time into the Property argument of
// IAMVideoProcAmp.
typedef enum tagVideoProcAmpProperty {
    VideoProcAmp_Brightness = 0,
    VideoProcAmp_Contrast,
    VideoProcAmp_Hue,
    VideoProcAmp_Saturation,
    VideoProcAmp_Sharpness,
    VideoProcAmp_Gamma,
    VideoProcAmp_ColorEnable,
    VideoProcAmp_WhiteBalance,
    VideoProcAmp_BacklightCompensation,
    VideoProcAmp_Gain
} VideoProcAmpProperty;
// These are bits: a property that supports both ways of control reports 0x3 in pCapsFlags.
typedef enum tagVideoProcAmpFlags { VideoProcAmp_Flags_Auto = 0x1, VideoProcAmp_Flags_Manual = 0x2 } VideoProcAmpFlags;

// Query GetRange before Set, since the limits, step and default depend on the device and the
// property. With a minimum of 0 and a step of 5, 10 is on a step and 12 is not. Under automatic
// control the device may change the value by itself.
interface IAMVideoProcAmp : public IUnknown {
    STDMETHOD(GetRange)
    (LONG Property, LONG* pMin, LONG* pMax, LONG* pSteppingDelta, LONG* pDefault, LONG* pCapsFlags) = 0;
    STDMETHOD(Set)(LONG Property, LONG lValue, LONG Flags) = 0;
    STDMETHOD(Get)(LONG Property, LONG* lValue, LONG* Flags) = 0;
};

typedef enum tagTunerInputType { TunerInputCable = 0, TunerInputAntenna = 1 } TunerInputType;
// The modes are bits, so GetAvailableModes can report TV with FM radio as 0x3. The default mode is
// 0 and cannot be tested for with a mask.
typedef enum tagAMTunerModeType {
    AMTUNER_MODE_DEFAULT = 0,
    AMTUNER_MODE_TV = 0x1,
    AMTUNER_MODE_FM_RADIO = 0x2,
    AMTUNER_MODE_AM_RADIO = 0x4,
    AMTUNER_MODE_DSS = 0x8
} AMTunerModeType;
typedef enum tagAMTunerEventType { AMTUNER_EVENT_CHANGED = 0x1 } AMTunerEventType;
// SignalPresent can return three states, so compare with AMTUNER_SIGNALPRESENT: a plain test for
// non-zero would also take -1, strength unknown, for a signal.
#define AMTUNER_HASNOSIGNALSTRENGTH (-1)
#define AMTUNER_NOSIGNAL 0
#define AMTUNER_SIGNALPRESENT 1
// Special sub-channel arguments for put_Channel. They are negative to stay clear of real
// sub-channel numbers, and -1 here has nothing to do with the -1 of the signal strength.
#define AMTUNER_SUBCHAN_NO_TUNE (-2)
#define AMTUNER_SUBCHAN_DEFAULT (-1)

// Implemented by the application. It is registered through RegisterNotificationCallBack, whose
// lEvents is a mask of AMTunerEventType bits, and should be unregistered before it goes away.
interface IAMTunerNotification : public IUnknown {
    STDMETHOD(OnEvent)(AMTunerEventType Event) = 0;
};

interface IAMTuner : public IUnknown {
    STDMETHOD(put_Channel)(LONG lChannel, LONG lVideoSubChannel, LONG lAudioSubChannel) = 0;
    STDMETHOD(get_Channel)(LONG* plChannel, LONG* plVideoSubChannel, LONG* plAudioSubChannel) = 0;
    STDMETHOD(ChannelMinMax)(LONG* lChannelMin, LONG* lChannelMax) = 0;
    STDMETHOD(put_CountryCode)(LONG lCountryCode) = 0;
    STDMETHOD(get_CountryCode)(LONG* plCountryCode) = 0;
    STDMETHOD(put_TuningSpace)(LONG lTuningSpace) = 0;
    STDMETHOD(get_TuningSpace)(LONG* plTuningSpace) = 0;
    STDMETHOD(Logon)(HANDLE hCurrentUser) = 0;
    STDMETHOD(Logout)() = 0;
    STDMETHOD(SignalPresent)(LONG* plSignalStrength) = 0;
    STDMETHOD(put_Mode)(AMTunerModeType lMode) = 0;
    STDMETHOD(get_Mode)(AMTunerModeType* plMode) = 0;
    STDMETHOD(GetAvailableModes)(LONG* plModes) = 0;
    STDMETHOD(RegisterNotificationCallBack)(IAMTunerNotification* pNotify, LONG lEvents) = 0;
    STDMETHOD(UnRegisterNotificationCallBack)(IAMTunerNotification* pNotify) = 0;
};

// Extends IAMTuner, so its methods follow the inherited ones in the vtable. Input connections are
// numbered from 0, and the input type is set per connection, not for the tuner as a whole.
interface IAMTVTuner : public IAMTuner {
    STDMETHOD(get_AvailableTVFormats)(LONG* lAnalogVideoStandard) = 0;
    STDMETHOD(get_TVFormat)(LONG* plAnalogVideoStandard) = 0;
    STDMETHOD(AutoTune)(LONG lChannel, LONG* plFoundSignal) = 0;
    STDMETHOD(StoreAutoTune)() = 0;
    STDMETHOD(get_NumInputConnections)(LONG* plNumInputConnections) = 0;
    STDMETHOD(put_InputType)(LONG lIndex, TunerInputType InputType) = 0;
    STDMETHOD(get_InputType)(LONG lIndex, TunerInputType* pInputType) = 0;
    STDMETHOD(put_ConnectInput)(LONG lIndex) = 0;
    STDMETHOD(get_ConnectInput)(LONG* plIndex) = 0;
    STDMETHOD(get_VideoFrequency)(LONG* lFreq) = 0;
    STDMETHOD(get_AudioFrequency)(LONG* lFreq) = 0;
};

// QuerySupported returns these as bits, so 3 means that the property can be both read and written.
#define KSPROPERTY_SUPPORT_GET 1
#define KSPROPERTY_SUPPORT_SET 2
// Property identifiers for the dwPropID argument on a pin; reading the category yields a GUID.
typedef enum { AMPROPERTY_PIN_CATEGORY = 0, AMPROPERTY_PIN_MEDIUM = 1 } AMPROPERTY_PIN;

// Property data is untyped, so the set and identifier decide its layout and the byte counts must
// match it. Get reports the bytes it wrote through pcbReturned.
interface IKsPropertySet : public IUnknown {
    STDMETHOD(Set)
    (REFGUID guidPropSet, DWORD dwPropID, LPVOID pInstanceData, DWORD cbInstanceData, LPVOID pPropData,
     DWORD cbPropData) = 0;
    STDMETHOD(Get)
    (REFGUID guidPropSet, DWORD dwPropID, LPVOID pInstanceData, DWORD cbInstanceData, LPVOID pPropData,
     DWORD cbPropData, DWORD* pcbReturned) = 0;
    STDMETHOD(QuerySupported)(REFGUID guidPropSet, DWORD dwPropID, DWORD* pTypeSupport) = 0;
};

// Suggestions matter only if made before the pin connects, because that is when the allocator is
// settled. A negative field states no preference.
interface IAMBufferNegotiation : public IUnknown {
    STDMETHOD(SuggestAllocatorProperties)(const ALLOCATOR_PROPERTIES* pprop) = 0;
    STDMETHOD(GetAllocatorProperties)(ALLOCATOR_PROPERTIES* pprop) = 0;
};

// GetDroppedInfo takes its array size in elements, not bytes, and returns how many entries it
// filled in plNumCopied. That can be fewer than the total from GetNumDropped.
interface IAMDroppedFrames : public IUnknown {
    STDMETHOD(GetNumDropped)(LONG* plDropped) = 0;
    STDMETHOD(GetNumNotDropped)(LONG* plNotDropped) = 0;
    STDMETHOD(GetDroppedInfo)(LONG lSize, LONG* plArray, LONG* plNumCopied) = 0;
    STDMETHOD(GetAverageFrameSize)(LONG* plAverageSize) = 0;
};

typedef enum tagCompressionCaps {
    CompressionCaps_CanQuality = 0x1,
    CompressionCaps_CanCrunch = 0x2,
    CompressionCaps_CanKeyFrame = 0x4,
    CompressionCaps_CanBFrame = 0x8,
    CompressionCaps_CanWindow = 0x10
} CompressionCaps;

// GetInfo reports CompressionCaps bits in pCapabilities; check them before using the matching
// setters, since a compressor may support only some. Its two string sizes are in bytes, not
// characters, and are updated on return. Quality runs from 0.0 to 1.0, with negative values asking
// for the default.
interface IAMVideoCompression : public IUnknown {
    STDMETHOD(put_KeyFrameRate)(LONG KeyFrameRate) = 0;
    STDMETHOD(get_KeyFrameRate)(LONG* pKeyFrameRate) = 0;
    STDMETHOD(put_PFramesPerKeyFrame)(LONG PFramesPerKeyFrame) = 0;
    STDMETHOD(get_PFramesPerKeyFrame)(LONG* pPFramesPerKeyFrame) = 0;
    STDMETHOD(put_Quality)(double Quality) = 0;
    STDMETHOD(get_Quality)(double* pQuality) = 0;
    STDMETHOD(put_WindowSize)(DWORDLONG WindowSize) = 0;
    STDMETHOD(get_WindowSize)(DWORDLONG* pWindowSize) = 0;
    STDMETHOD(GetInfo)
    (LPWSTR pszVersion, int* pcbVersion, LPWSTR pszDescription, int* pcbDescription, LONG* pDefaultKeyFrameRate,
     LONG* pDefaultPFramesPerKey, double* pDefaultQuality, LONG* pCapabilities) = 0;
    STDMETHOD(OverrideKeyFrame)(LONG FrameNumber) = 0;
    STDMETHOD(OverrideFrameSize)(LONG FrameNumber, LONG Size) = 0;
};

// Each query value is its dialog's value shifted left by two: 0x1 becomes 0x4 and 0x2 becomes 0x8.
// A query asks whether the dialog exists without showing it.
typedef enum {
    VfwCompressDialog_Config = 0x1,
    VfwCompressDialog_About = 0x2,
    VfwCompressDialog_QueryConfig = 0x4,
    VfwCompressDialog_QueryAbout = 0x8
} VfwCompressDialogs;

// The state is an opaque block that only the same compressor can interpret. Call GetState with a
// null buffer to learn the size, then again to fetch the data.
interface IAMVfwCompressDialogs : public IUnknown {
    STDMETHOD(ShowDialog)(int iDialog, HWND hwnd) = 0;
    STDMETHOD(GetState)(LPVOID pState, int* pcbState) = 0;
    STDMETHOD(SetState)(LPVOID pState, int cbState) = 0;
    STDMETHOD(SendDriverMessage)(int uMsg, LONG dw1, LONG dw2) = 0;
};

// The master stream is the one the others are adjusted to for synchronisation; -1 selects none.
interface IConfigAviMux : public IUnknown {
    STDMETHOD(SetMasterStream)(LONG iStream) = 0;
    STDMETHOD(GetMasterStream)(LONG* pStream) = 0;
    STDMETHOD(SetOutputCompatibilityIndex)(BOOL fOldIndex) = 0;
    STDMETHOD(GetOutputCompatibilityIndex)(BOOL* pfOldIndex) = 0;
};

typedef enum { INTERLEAVE_NONE = 0, INTERLEAVE_CAPTURE, INTERLEAVE_FULL, INTERLEAVE_NONE_BUFFERED } InterleavingMode;

// Both times are in 100 ns units and passed by pointer, so an interleave of half a second is
// 5000000.
interface IConfigInterleaving : public IUnknown {
    STDMETHOD(put_Mode)(InterleavingMode mode) = 0;
    STDMETHOD(get_Mode)(InterleavingMode* pMode) = 0;
    STDMETHOD(put_Interleaving)(const REFERENCE_TIME* prtInterleave, const REFERENCE_TIME* prtPreroll) = 0;
    STDMETHOD(get_Interleaving)(REFERENCE_TIME* prtInterleave, REFERENCE_TIME* prtPreroll) = 0;
};

// A forward declaration is enough because the writer interface uses profiles only through
// pointers.
interface IWMProfile;

// A profile can be chosen by number, by GUID or as an object; each way has its own setter and
// getter, and they all configure the same writer.
interface IConfigAsfWriter : public IUnknown {
    STDMETHOD(ConfigureFilterUsingProfileId)(DWORD dwProfileId) = 0;
    STDMETHOD(GetCurrentProfileId)(DWORD* pdwProfileId) = 0;
    STDMETHOD(ConfigureFilterUsingProfileGuid)(REFGUID guidProfile) = 0;
    STDMETHOD(GetCurrentProfileGuid)(GUID* pProfileGuid) = 0;
    STDMETHOD(ConfigureFilterUsingProfile)(IWMProfile* pProfile) = 0;
    STDMETHOD(GetCurrentProfile)(IWMProfile** ppProfile) = 0;
    STDMETHOD(SetIndexMode)(BOOL bIndexFile) = 0;
    STDMETHOD(GetIndexMode)(BOOL* pbIndexFile) = 0;
};

// The INFO flags describe a stream's state and the ENABLE flags are requests; they share the
// values 1 and 2 but mean different things, so flags read from Info must not go back into Enable.
#define AMSTREAMSELECTINFO_ENABLED 0x01
#define AMSTREAMSELECTINFO_EXCLUSIVE 0x02
#define AMSTREAMSELECTENABLE_ENABLE 0x01
#define AMSTREAMSELECTENABLE_ENABLEALL 0x02

// Streams are numbered from 0 to the count minus 1, and those with the same pdwGroup value belong
// together. The media type, name and objects that Info returns are the caller's to free or
// release.
interface IAMStreamSelect : public IUnknown {
    STDMETHOD(Count)(DWORD* pcStreams) = 0;
    STDMETHOD(Info)
    (LONG lIndex, AM_MEDIA_TYPE** ppmt, DWORD* pdwFlags, LCID* plcid, DWORD* pdwGroup, LPWSTR* ppszName,
     IUnknown** ppObject, IUnknown** ppUnk) = 0;
    STDMETHOD(Enable)(LONG lIndex, DWORD dwFlags) = 0;
};

// For a 16:9 picture in a 400 by 400 area, letter box shows it at 400 by 225 with borders, crop
// fills the area and cuts the sides, and stretched distorts it to fit.
typedef enum _AM_ASPECT_RATIO_MODE {
    AM_ARMODE_STRETCHED = 0,
    AM_ARMODE_LETTER_BOX,
    AM_ARMODE_CROP,
    AM_ARMODE_STRETCHED_AS_PRIMARY
} AM_ASPECT_RATIO_MODE;

// KeyType decides which fields count: the palette index, the range from low to high colour, or
// both.
typedef struct tagCOLORKEY {
    DWORD KeyType;
    DWORD PaletteIndex;
    COLORREF LowColorValue;
    COLORREF HighColorValue;
} COLORKEY;

// Positions are relative to the output, on a scale of 0 to 10000 in each direction, not in pixels:
// a right edge of 5000 is the middle at any window size.
interface IMixerPinConfig : public IUnknown {
    STDMETHOD(SetRelativePosition)(DWORD dwLeft, DWORD dwTop, DWORD dwRight, DWORD dwBottom) = 0;
    STDMETHOD(GetRelativePosition)(DWORD* pdwLeft, DWORD* pdwTop, DWORD* pdwRight, DWORD* pdwBottom) = 0;
    STDMETHOD(SetZOrder)(DWORD dwZOrder) = 0;
    STDMETHOD(GetZOrder)(DWORD* pdwZOrder) = 0;
    STDMETHOD(SetColorKey)(COLORKEY* pColorKey) = 0;
    STDMETHOD(GetColorKey)(COLORKEY* pColorKey, DWORD* pColor) = 0;
    STDMETHOD(SetBlendingParameter)(DWORD dwBlendingParameter) = 0;
    STDMETHOD(GetBlendingParameter)(DWORD* pdwBlendingParameter) = 0;
    STDMETHOD(SetAspectRatioMode)(AM_ASPECT_RATIO_MODE amAspectRatioMode) = 0;
    STDMETHOD(GetAspectRatioMode)(AM_ASPECT_RATIO_MODE* pamAspectRatioMode) = 0;
    STDMETHOD(SetStreamTransparent)(BOOL bStreamTransparent) = 0;
    STDMETHOD(GetStreamTransparent)(BOOL* pbStreamTransparent) = 0;
};

// COLORKEY.KeyType bits.
#define CK_NOCOLORKEY 0x0
// Index and RGB are separate bits, so a key may carry both as 0x3; no key is 0 and has to be
// tested by equality.
#define CK_INDEX 0x1
#define CK_RGB 0x2
