#pragma once
// The Windows Media interfaces behind the WM ASF Writer: profiles loaded from ".prx"
// text, their streams, and the header attributes written into the file. The writer
// filter itself is CLSID_WMAsfWriter with IConfigAsfWriter ("dshow/capture.h").
#include "dshow/dshow.h"

typedef AM_MEDIA_TYPE WM_MEDIA_TYPE;

typedef enum {
    WMT_VER_4_0 = 0x00040000,
    WMT_VER_7_0 = 0x00070000,
    WMT_VER_8_0 = 0x00080000,
    WMT_VER_9_0 = 0x00090000,
} WMT_VERSION;

typedef enum {
    WMT_TYPE_DWORD = 0,
    WMT_TYPE_STRING = 1,
    WMT_TYPE_BINARY = 2,
    WMT_TYPE_BOOL = 3,
    WMT_TYPE_QWORD = 4,
    WMT_TYPE_WORD = 5,
    WMT_TYPE_GUID = 6,
} WMT_ATTR_DATATYPE;

// The file-level header attributes the writer stores as the file's description.
inline constexpr WCHAR g_wszWMTitle[] = u"Title";
inline constexpr WCHAR g_wszWMAuthor[] = u"Author";
inline constexpr WCHAR g_wszWMDescription[] = u"Description";
inline constexpr WCHAR g_wszWMCopyright[] = u"Copyright";

inline const GUID IID_IWMMediaProps = {0x96406bce, 0x2b2b, 0x11d3, {0xb3, 0x6b, 0x00, 0xc0, 0x4f, 0x61, 0x08, 0xff}};
inline const GUID IID_IWMStreamConfig = {0x96406bdc, 0x2b2b, 0x11d3, {0xb3, 0x6b, 0x00, 0xc0, 0x4f, 0x61, 0x08, 0xff}};
inline const GUID IID_IWMProfile = {0x96406bdb, 0x2b2b, 0x11d3, {0xb3, 0x6b, 0x00, 0xc0, 0x4f, 0x61, 0x08, 0xff}};
inline const GUID IID_IWMProfileManager = {
    0xd16679f2, 0x6ca0, 0x472d, {0x8d, 0x31, 0x2f, 0x5d, 0x55, 0xae, 0xe1, 0x55}};
inline const GUID IID_IWMHeaderInfo = {0x96406bda, 0x2b2b, 0x11d3, {0xb3, 0x6b, 0x00, 0xc0, 0x4f, 0x61, 0x08, 0xff}};

// Video and audio codecs of the profiles: Windows Media Video 8 and Windows Media Audio 2.
inline const GUID WMMEDIASUBTYPE_WMV2 = {0x32564d57, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
inline const GUID WMMEDIASUBTYPE_WMAudioV8 = {
    0x00000161, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
#define WAVE_FORMAT_WMAUDIO2 0x0161

// The media type of a stream: a WM_MEDIA_TYPE followed by its format block.
interface IWMMediaProps : public IUnknown {
    STDMETHOD(GetType)(GUID* pguidType) = 0;
    // pType null: *pcbType receives the size needed. Too small: ASF_E_BUFFERTOOSMALL.
    STDMETHOD(GetMediaType)(WM_MEDIA_TYPE* pType, DWORD* pcbType) = 0;
};

// One stream of a profile. Names: pwszName null gives the length (with the NUL) in *pcchName.
interface IWMStreamConfig : public IUnknown {
    STDMETHOD(GetStreamType)(GUID* pguidStreamType) = 0;
    STDMETHOD(GetStreamNumber)(WORD* pwStreamNum) = 0;
    STDMETHOD(GetStreamName)(WCHAR* pwszStreamName, WORD* pcchStreamName) = 0;
    STDMETHOD(GetConnectionName)(WCHAR* pwszInputName, WORD* pcchInputName) = 0;
    STDMETHOD(GetBitrate)(DWORD* pdwBitrate) = 0;
    STDMETHOD(GetBufferWindow)(DWORD* pmsBufferWindow) = 0;
};

interface IWMProfile : public IUnknown {
    STDMETHOD(GetVersion)(WMT_VERSION* pdwVersion) = 0;
    STDMETHOD(GetName)(WCHAR* pwszName, DWORD* pcchName) = 0;
    STDMETHOD(GetDescription)(WCHAR* pwszDescription, DWORD* pcchDescription) = 0;
    STDMETHOD(GetStreamCount)(DWORD* pcStreams) = 0;
    STDMETHOD(GetStream)(DWORD dwStreamIndex, IWMStreamConfig** ppConfig) = 0;
    STDMETHOD(GetStreamByNumber)(WORD wStreamNum, IWMStreamConfig** ppConfig) = 0;
};

interface IWMProfileManager : public IUnknown {
    // pwszProfile: the profile's XML text, NUL-terminated (a leading byte-order mark is
    // allowed). Text that is not a well-formed profile: NS_E_INVALID_PROFILE.
    STDMETHOD(LoadProfileByData)(const WCHAR* pwszProfile, IWMProfile** ppProfile) = 0;
};

// The header attributes of the file being written. Strings are UTF-16 with their NUL,
// cbLength in bytes; only the file-level stream 0 is kept.
interface IWMHeaderInfo : public IUnknown {
    STDMETHOD(GetAttributeCount)(WORD wStreamNum, WORD* pcAttributes) = 0;
    STDMETHOD(GetAttributeByIndex)
    (WORD wIndex, WORD* pwStreamNum, WCHAR* pwszName, WORD* pcchNameLen, WMT_ATTR_DATATYPE* pType, BYTE* pValue,
     WORD* pcbLength) = 0;
    STDMETHOD(GetAttributeByName)
    (WORD* pwStreamNum, LPCWSTR pszName, WMT_ATTR_DATATYPE* pType, BYTE* pValue, WORD* pcbLength) = 0;
    STDMETHOD(SetAttribute)
    (WORD wStreamNum, LPCWSTR pszName, WMT_ATTR_DATATYPE Type, const BYTE* pValue, WORD cbLength) = 0;
};

#define ASF_E_BUFFERTOOSMALL ((HRESULT)0xC00D07F0L)
#define ASF_E_NOTFOUND ((HRESULT)0xC00D07F6L)
#define NS_E_INVALID_PROFILE ((HRESULT)0xC00D0BC6L)
// A profile stream the writer cannot encode (another codec, or more than one video or
// audio stream).
#define NS_E_INVALID_STREAM ((HRESULT)0xC00D0BC1L)

HRESULT WMCreateProfileManager(IWMProfileManager** ppProfileManager);
