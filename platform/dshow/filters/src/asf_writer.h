#pragma once
// WM ASF Writer: one input pin per stream of its profile (audio and video in the
// profile's order), encoding into an ASF file named through IFileSinkFilter2. The
// profile comes from IConfigAsfWriter, the file's description from IWMHeaderInfo. The
// file is opened when the graph leaves the stopped state and completed when every
// connected input has ended or when the graph stops.
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include "asf_encoder.h"
#include "dshow/streams.h"
#include "dshow/wmsdk.h"
#include "wm_profile_data.h"
#include "file_sink_target.h"

namespace dshow::filters {

extern const AMOVIESETUP_FILTER kAsfWriterSetup;

class AsfWriter;

class AsfWriterInputPin : public CBaseInputPin {
public:
    AsfWriterInputPin(AsfWriter* writer, CCritSec* lock, HRESULT* phr, LPCWSTR name, size_t stream);
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pmt) override;
    STDMETHODIMP Receive(IMediaSample* pSample) override;
    STDMETHODIMP EndOfStream() override;
    size_t Stream() const { return m_stream; }

private:
    AsfWriter* m_writer;
    size_t m_stream;  // index in the profile
};

class AsfWriter : public CBaseFilter, public IConfigAsfWriter, public IFileSinkFilter2, public IWMHeaderInfo {
public:
    AsfWriter(LPUNKNOWN pUnk, HRESULT* phr);
    ~AsfWriter() override;
    static HRESULT Create(LPUNKNOWN outer, REFIID riid, void** ppv);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    int GetPinCount() override;
    CBasePin* GetPin(int n) override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Stop() override;

    // IConfigAsfWriter: profiles by object; the numbered and GUID-named system profiles
    // of older runtimes are not offered.
    STDMETHODIMP ConfigureFilterUsingProfileId(DWORD dwProfileId) override;
    STDMETHODIMP GetCurrentProfileId(DWORD* pdwProfileId) override;
    STDMETHODIMP ConfigureFilterUsingProfileGuid(REFGUID guidProfile) override;
    STDMETHODIMP GetCurrentProfileGuid(GUID* pProfileGuid) override;
    STDMETHODIMP ConfigureFilterUsingProfile(IWMProfile* pProfile) override;
    STDMETHODIMP GetCurrentProfile(IWMProfile** ppProfile) override;
    STDMETHODIMP SetIndexMode(BOOL bIndexFile) override;
    STDMETHODIMP GetIndexMode(BOOL* pbIndexFile) override;

    // IFileSinkFilter2
    STDMETHODIMP SetFileName(LPCOLESTR pszFileName, const AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP GetCurFile(LPOLESTR* ppszFileName, AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP SetMode(DWORD dwFlags) override;
    STDMETHODIMP GetMode(DWORD* pdwFlags) override;

    // IWMHeaderInfo
    STDMETHODIMP GetAttributeCount(WORD wStreamNum, WORD* pcAttributes) override;
    STDMETHODIMP GetAttributeByIndex(WORD wIndex, WORD* pwStreamNum, WCHAR* pwszName, WORD* pcchNameLen,
                                     WMT_ATTR_DATATYPE* pType, BYTE* pValue, WORD* pcbLength) override;
    STDMETHODIMP GetAttributeByName(WORD* pwStreamNum, LPCWSTR pszName, WMT_ATTR_DATATYPE* pType, BYTE* pValue,
                                    WORD* pcbLength) override;
    STDMETHODIMP SetAttribute(WORD wStreamNum, LPCWSTR pszName, WMT_ATTR_DATATYPE Type, const BYTE* pValue,
                              WORD cbLength) override;

    const WmStreamInfo& StreamInfo(size_t stream) const { return m_profile.streams[stream]; }
    HRESULT Deliver(size_t stream, IMediaSample* sample);
    void EndOfInput(size_t stream);

private:
    struct Attribute {
        std::u16string name;
        WMT_ATTR_DATATYPE type;
        std::vector<BYTE> value;
    };

    void MakePins();         // under m_lock
    HRESULT StartWriting();  // under m_lock
    std::vector<std::pair<std::string, std::string>> Tags();

    CCritSec m_lock;
    WmProfileData m_profile;
    std::vector<std::unique_ptr<AsfWriterInputPin>> m_pins;
    // Pins of an earlier profile: kept, since an enumerator may still hold them.
    std::vector<std::unique_ptr<AsfWriterInputPin>> m_retiredPins;
    FileSinkTarget m_target;
    BOOL m_indexFile = TRUE;
    std::vector<Attribute> m_attributes;  // file-level (stream 0)
    CCritSec m_attributeLock;

    std::mutex m_encoderLock;
    std::shared_ptr<AsfEncoder> m_encoder;
};

}  // namespace dshow::filters
