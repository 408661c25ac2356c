// The profile objects: IWMProfileManager loads ".prx" text into IWMProfile objects.
#include "wm_profile.h"
#include <cstring>
#include "registration.h"

namespace dshow::filters {

namespace {

// Copies a name out the usual way: no buffer gives the length with the NUL.
template <typename Count>
HRESULT CopyName(const std::u16string& name, WCHAR* buffer, Count* pcch) {
    // Count is WORD for stream names and DWORD for profile names. "Audio Stream" has 12 units, so
    // 13 is reported or required.
    CheckPointer(pcch, E_POINTER);
    Count needed = static_cast<Count>(name.size() + 1);
    if (!buffer) {
        *pcch = needed;
        return S_OK;
    }
    // The needed count is written even on failure, so the caller can allocate and call again; the
    // buffer is left untouched.
    if (*pcch < needed) {
        *pcch = needed;
        return ASF_E_BUFFERTOOSMALL;
    }
    // c_str() ends in a NUL and needed counts it, so the terminator is copied along with the text.
    std::memcpy(buffer, name.c_str(), needed * sizeof(WCHAR));
    *pcch = needed;
    return S_OK;
}

// A read-only view of one stream. It holds its own copy of the stream's data and so stays valid
// after the profile that made it is released.
class WmStreamConfig : public CUnknown, public IWMStreamConfig, public IWMMediaProps {
public:
    explicit WmStreamConfig(const WmStreamInfo& info) : CUnknown("WM stream config", nullptr), m_info(info) {}
    DECLARE_IUNKNOWN

    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        // Both interfaces derive from IUnknown, so the cast has to pick the base whose method
        // table the caller asked for.
        if (IsEqualIID(riid, IID_IWMStreamConfig)) return GetInterface(static_cast<IWMStreamConfig*>(this), ppv);
        if (IsEqualIID(riid, IID_IWMMediaProps)) return GetInterface(static_cast<IWMMediaProps*>(this), ppv);
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }

    STDMETHODIMP GetStreamType(GUID* pguidStreamType) override {
        CheckPointer(pguidStreamType, E_POINTER);
        *pguidStreamType = m_info.video ? MEDIATYPE_Video : MEDIATYPE_Audio;
        return S_OK;
    }
    STDMETHODIMP GetStreamNumber(WORD* pwStreamNum) override {
        CheckPointer(pwStreamNum, E_POINTER);
        *pwStreamNum = m_info.number;
        return S_OK;
    }
    STDMETHODIMP GetStreamName(WCHAR* pwszStreamName, WORD* pcchStreamName) override {
        return CopyName(m_info.name, pwszStreamName, pcchStreamName);
    }
    STDMETHODIMP GetConnectionName(WCHAR* pwszInputName, WORD* pcchInputName) override {
        return CopyName(m_info.connection, pwszInputName, pcchInputName);
    }
    STDMETHODIMP GetBitrate(DWORD* pdwBitrate) override {
        CheckPointer(pdwBitrate, E_POINTER);
        *pdwBitrate = m_info.bitrate;
        return S_OK;
    }
    STDMETHODIMP GetBufferWindow(DWORD* pmsBufferWindow) override {
        CheckPointer(pmsBufferWindow, E_POINTER);
        *pmsBufferWindow = m_info.bufferWindow;
        return S_OK;
    }

    // The media type's major type is the same GUID as the stream type, so the null check is shared
    // too.
    STDMETHODIMP GetType(GUID* pguidType) override { return GetStreamType(pguidType); }
    // Follows the same two-call pattern as CopyName, but counts bytes. For audio without codec
    // data the format is a bare 18-byte WAVEFORMATEX, so the caller needs sizeof(WM_MEDIA_TYPE) +
    // 18.
    STDMETHODIMP GetMediaType(WM_MEDIA_TYPE* pType, DWORD* pcbType) override {
        CheckPointer(pcbType, E_POINTER);
        CMediaType mt;
        StreamMediaType(m_info, &mt);
        DWORD needed = static_cast<DWORD>(sizeof(WM_MEDIA_TYPE) + mt.cbFormat);
        if (!pType) {
            *pcbType = needed;
            return S_OK;
        }
        if (*pcbType < needed) {
            *pcbType = needed;
            return ASF_E_BUFFERTOOSMALL;
        }
        // The format block follows the structure in the caller's buffer.
        BYTE* format = reinterpret_cast<BYTE*>(pType) + sizeof(WM_MEDIA_TYPE);
        *pType = mt;
        // The structure copied from mt still points at mt's own format block, which is freed when
        // mt goes out of scope. The pointers are therefore replaced with ones that hold for the
        // caller's buffer.
        pType->pUnk = nullptr;
        pType->pbFormat = mt.cbFormat ? format : nullptr;
        if (mt.cbFormat) std::memcpy(format, mt.pbFormat, mt.cbFormat);
        *pcbType = needed;
        return S_OK;
    }

private:
    WmStreamInfo m_info;
};

// Holds a private copy of the profile data that no method changes after construction, so the
// getters read it without a lock.
class WmProfile : public CUnknown, public IWMProfile, public IWmProfileData {
public:
    explicit WmProfile(const WmProfileData& data) : CUnknown("WM profile", nullptr), m_data(data) {}
    DECLARE_IUNKNOWN

    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (IsEqualIID(riid, IID_IWMProfile)) return GetInterface(static_cast<IWMProfile*>(this), ppv);
        if (IsEqualIID(riid, IID_IWmProfileData)) return GetInterface(static_cast<IWmProfileData*>(this), ppv);
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }

    // The reference points into this object, so the caller must keep a reference to the profile
    // for as long as it uses the data.
    const WmProfileData& ProfileData() override { return m_data; }

    STDMETHODIMP GetVersion(WMT_VERSION* pdwVersion) override {
        CheckPointer(pdwVersion, E_POINTER);
        *pdwVersion = static_cast<WMT_VERSION>(m_data.version);
        return S_OK;
    }
    STDMETHODIMP GetName(WCHAR* pwszName, DWORD* pcchName) override {
        return CopyName(m_data.name, pwszName, pcchName);
    }
    STDMETHODIMP GetDescription(WCHAR* pwszDescription, DWORD* pcchDescription) override {
        return CopyName(m_data.description, pwszDescription, pcchDescription);
    }
    STDMETHODIMP GetStreamCount(DWORD* pcStreams) override {
        CheckPointer(pcStreams, E_POINTER);
        *pcStreams = static_cast<DWORD>(m_data.streams.size());
        return S_OK;
    }
    // The index counts from 0 in the order of the streams and is not the stream number: in the
    // default profile, index 0 is stream number 1. Each call makes a new config object, so two
    // calls for one stream give different pointers.
    STDMETHODIMP GetStream(DWORD dwStreamIndex, IWMStreamConfig** ppConfig) override {
        CheckPointer(ppConfig, E_POINTER);
        *ppConfig = nullptr;
        if (dwStreamIndex >= m_data.streams.size()) return E_INVALIDARG;
        return Config(m_data.streams[dwStreamIndex], ppConfig);
    }
    // Looks up the number stored in the stream, which need not follow the order of the streams.
    // Parsed profiles number from 1, so 0 finds nothing there and gives NS_E_INVALID_STREAM.
    STDMETHODIMP GetStreamByNumber(WORD wStreamNum, IWMStreamConfig** ppConfig) override {
        CheckPointer(ppConfig, E_POINTER);
        *ppConfig = nullptr;
        const WmStreamInfo* info = m_data.StreamByNumber(wStreamNum);
        if (!info) return NS_E_INVALID_STREAM;
        return Config(*info, ppConfig);
    }

private:
    static HRESULT Config(const WmStreamInfo& info, IWMStreamConfig** ppConfig) {
        return FinishCreate(new WmStreamConfig(info), S_OK, IID_IWMStreamConfig, reinterpret_cast<void**>(ppConfig));
    }
    WmProfileData m_data;
};

// Keeps no state of its own; each load parses the text into a local and hands that to
// CreateWmProfile.
class WmProfileManager : public CUnknown, public IWMProfileManager {
public:
    WmProfileManager() : CUnknown("WM profile manager", nullptr) {}
    DECLARE_IUNKNOWN

    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (IsEqualIID(riid, IID_IWMProfileManager)) return GetInterface(static_cast<IWMProfileManager*>(this), ppv);
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }

    // The text must end in a NUL, since its length is found by looking for one. The output is
    // cleared before the text pointer is checked, so the failures that follow leave it null.
    STDMETHODIMP LoadProfileByData(const WCHAR* pwszProfile, IWMProfile** ppProfile) override {
        CheckPointer(ppProfile, E_POINTER);
        *ppProfile = nullptr;
        CheckPointer(pwszProfile, E_POINTER);
        WmProfileData data;
        HRESULT hr = ParseProfile(std::u16string_view(pwszProfile), &data);
        // A parse error goes back to the caller unchanged, and no profile object has been made by
        // then.
        if (FAILED(hr)) return hr;
        return CreateWmProfile(data, ppProfile);
    }
};

}  // namespace

// The constructor copies data, so the caller may change or drop its own afterwards.
HRESULT CreateWmProfile(const WmProfileData& data, IWMProfile** ppProfile) {
    return FinishCreate(new WmProfile(data), S_OK, IID_IWMProfile, reinterpret_cast<void**>(ppProfile));
}

}  // namespace dshow::filters

// Lies outside the namespace, so the names it uses are qualified. Nothing is shared between
// managers; each call makes a new one.
HRESULT WMCreateProfileManager(IWMProfileManager** ppProfileManager) {
    CheckPointer(ppProfileManager, E_POINTER);
    return dshow::filters::FinishCreate(new dshow::filters::WmProfileManager(), S_OK, IID_IWMProfileManager,
                                        reinterpret_cast<void**>(ppProfileManager));
}
