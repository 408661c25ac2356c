// WM ASF Writer: one input pin per stream of its profile (audio and video in the profile's order).
#include "asf_writer.h"
#include <cstring>
#include "registration.h"
#include "wm_profile.h"
#include "win32/text.h"

namespace dshow::filters {

namespace {

const AMOVIESETUP_MEDIATYPE kAudioInput[] = {{&MEDIATYPE_Audio, &MEDIASUBTYPE_PCM}};
// GUID_NULL registers the pin for any video subtype; the real choice is made in CheckMediaType.
const AMOVIESETUP_MEDIATYPE kVideoInput[] = {{&MEDIATYPE_Video, &GUID_NULL}};
// Describes the filter for registration only. The pins of a live filter come from its profile in
// MakePins, which uses the same naming.
const AMOVIESETUP_PIN kAsfWriterPins[] = {
    {u"Audio Input 01", FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, kAudioInput},
    {u"Video Input 01", FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, kVideoInput},
};

// The header attributes that become the file's description, and the muxer's names for them.
struct DescriptionTag {
    const char16_t* attribute;
    const char* tag;
};
// Attributes outside this table can be set and read back through IWMHeaderInfo but do not reach
// the file. The tags are passed on in the table's order, not in the order they were set.
const DescriptionTag kDescriptionTags[] = {
    {g_wszWMTitle, "title"},
    {g_wszWMAuthor, "author"},
    {g_wszWMDescription, "comment"},
    {g_wszWMCopyright, "copyright"},
};

// Pads to two digits: 1 gives "Audio Input 01", 10 gives "Audio Input 10".
std::u16string PinName(bool video, int number) {
    std::string text =
        std::string(video ? "Video" : "Audio") + " Input " + (number < 10 ? "0" : "") + std::to_string(number);
    return win32::Utf8ToWide(text);
}

}  // namespace

constinit const AMOVIESETUP_FILTER kAsfWriterSetup = {&CLSID_WMAsfWriter, u"WM ASF Writer", MERIT_DO_NOT_USE, 2,
                                                      kAsfWriterPins};

// ---- input pins ----

AsfWriterInputPin::AsfWriterInputPin(AsfWriter* writer, CCritSec* lock, HRESULT* phr, LPCWSTR name, size_t stream)
    : CBaseInputPin("WM ASF Writer input", writer, lock, phr, name), m_writer(writer), m_stream(stream) {}

// The answer depends on the profile stream behind this pin, so a video pin refuses audio and the
// reverse.
HRESULT AsfWriterInputPin::CheckMediaType(const CMediaType* pmt) {
    return IsAcceptedInput(m_writer->StreamInfo(m_stream), *pmt) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

// The pin proposes no types of its own; the upstream filter has to offer one.
HRESULT AsfWriterInputPin::GetMediaType(int iPosition, CMediaType*) {
    return iPosition < 0 ? E_INVALIDARG : VFW_S_NO_MORE_ITEMS;
}

// The test is for S_OK rather than success, because the base class returns S_FALSE while flushing
// and such a sample must not be written. Deliver may block while the encoder's queue is full,
// which slows the upstream thread.
STDMETHODIMP AsfWriterInputPin::Receive(IMediaSample* pSample) {
    HRESULT hr = CBaseInputPin::Receive(pSample);
    if (hr != S_OK) return hr;
    return m_writer->Deliver(m_stream, pSample);
}

// A pin that is flushing or stopped does not count as ended, so the file is not completed early.
STDMETHODIMP AsfWriterInputPin::EndOfStream() {
    HRESULT hr = CheckStreaming();
    if (hr != S_OK) return hr;
    m_writer->EndOfInput(m_stream);
    return S_OK;
}

// ---- filter ----

AsfWriter::AsfWriter(LPUNKNOWN pUnk, HRESULT* phr)
    : CBaseFilter("WM ASF Writer", pUnk, &m_lock, CLSID_WMAsfWriter, phr), m_profile(DefaultProfile()) {
    // The profile is already set by the initializer list; MakePins reads it to build the pins.
    CAutoLock guard(&m_lock);
    MakePins();
}

// Closing joins the encoder's worker, whose callback uses this object, so it has to happen before
// the members go.
AsfWriter::~AsfWriter() {
    std::shared_ptr<AsfEncoder> encoder;
    {
        std::lock_guard<std::mutex> guard(m_encoderLock);
        encoder.swap(m_encoder);
    }
    if (encoder) encoder->Close();
}

HRESULT AsfWriter::Create(LPUNKNOWN outer, REFIID riid, void** ppv) {
    HRESULT hr = S_OK;
    return FinishCreate(new AsfWriter(outer, &hr), hr, riid, ppv);
}

STDMETHODIMP AsfWriter::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    // Each cast picks the base whose vtable the caller expects. IFileSinkFilter2 derives from
    // IFileSinkFilter, so one pointer serves both IDs.
    if (IsEqualIID(riid, IID_IConfigAsfWriter)) return GetInterface(static_cast<IConfigAsfWriter*>(this), ppv);
    if (IsEqualIID(riid, IID_IFileSinkFilter) || IsEqualIID(riid, IID_IFileSinkFilter2))
        return GetInterface(static_cast<IFileSinkFilter2*>(this), ppv);
    if (IsEqualIID(riid, IID_IWMHeaderInfo)) return GetInterface(static_cast<IWMHeaderInfo*>(this), ppv);
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

// Expects m_lock to be held. Pin i belongs to profile stream i, the index that Deliver and the
// encoder use.
void AsfWriter::MakePins() {
    // Old pins are kept rather than destroyed, since a caller may still hold a pointer to one.
    for (auto& pin : m_pins) m_retiredPins.push_back(std::move(pin));
    m_pins.clear();
    int audio = 0, video = 0;
    for (size_t i = 0; i < m_profile.streams.size(); ++i) {
        bool isVideo = m_profile.streams[i].video;
        HRESULT hr = S_OK;
        // Each kind is numbered on its own, so one audio and one video stream both get number 01.
        m_pins.push_back(std::make_unique<AsfWriterInputPin>(this, &m_lock, &hr,
                                                             PinName(isVideo, isVideo ? ++video : ++audio).c_str(), i));
    }
    // Tells existing pin enumerators that their list is out of date.
    IncrementPinVersion();
}

int AsfWriter::GetPinCount() {
    CAutoLock guard(&m_lock);
    return static_cast<int>(m_pins.size());
}

// The pointer is returned without an added reference, and null marks the end of the pins.
CBasePin* AsfWriter::GetPin(int n) {
    CAutoLock guard(&m_lock);
    if (n < 0 || n >= static_cast<int>(m_pins.size())) return nullptr;
    return m_pins[static_cast<size_t>(n)].get();
}

// Pause reaches this with m_lock held, so the order is m_lock, then m_attributeLock. Code holding
// m_attributeLock must not take m_lock.
std::vector<std::pair<std::string, std::string>> AsfWriter::Tags() {
    CAutoLock guard(&m_attributeLock);
    std::vector<std::pair<std::string, std::string>> tags;
    for (const DescriptionTag& d : kDescriptionTags) {
        for (const Attribute& a : m_attributes) {
            // A listed name stored with a type other than string is passed over, as its bytes are
            // not text.
            if (a.name != d.attribute || a.type != WMT_TYPE_STRING) continue;
            // The value is UTF-16 with its NUL; anything after a NUL is not text.
            std::u16string text(a.value.size() / 2, u'\0');
            // Copied because the value is a byte vector, not aligned text. An odd last byte is
            // lost in the division: 7 bytes give 3 characters.
            std::memcpy(text.data(), a.value.data(), text.size() * 2);
            size_t end = text.find(u'\0');
            if (end != std::u16string::npos) text.resize(end);
            tags.emplace_back(d.tag, win32::WideToUtf8(text));
        }
    }
    return tags;
}

// Called by Pause under m_lock, which keeps the pins and the target name steady while the encoder
// is set up.
HRESULT AsfWriter::StartWriting() {
    if (m_target.fileName.empty()) return E_FAIL;
    std::vector<const CMediaType*> inputs;
    // One entry per pin, null for an unconnected one. The pins match the profile's streams one to
    // one, as Open demands.
    for (auto& pin : m_pins) inputs.push_back(pin->IsConnected() ? &pin->CurrentMediaType() : nullptr);
    auto encoder = std::make_shared<AsfEncoder>();
    // The callback runs on the encoder's worker and uses this filter. That holds because Stop and
    // the destructor both close the encoder, and so join the worker, before letting go of it.
    HRESULT hr = encoder->Open(win32::WideToUtf8(m_target.fileName), m_profile, inputs, Tags(), [this](HRESULT result) {
        if (SUCCEEDED(result)) NotifyEvent(EC_COMPLETE, S_OK, 0);
        else NotifyEvent(EC_ERRORABORT, result, 0);
    });
    if (FAILED(hr)) return hr;
    std::lock_guard<std::mutex> guard(m_encoderLock);
    // Published only after Open succeeded, so streaming threads never see a half-built encoder.
    m_encoder = std::move(encoder);
    return S_OK;
}

STDMETHODIMP AsfWriter::Pause() {
    CAutoLock guard(&m_lock);
    // Only the step from stopped starts a file; going from running to paused keeps the current
    // one. The encoder is set up before the base class activates the pins, so it is there for the
    // first sample, and if it fails the filter stays stopped.
    if (m_State == State_Stopped) {
        HRESULT hr = StartWriting();
        if (FAILED(hr)) return hr;
    }
    return CBaseFilter::Pause();
}

STDMETHODIMP AsfWriter::Stop() {
    // The base class goes first, so the pins refuse new samples before the file is completed.
    HRESULT hr = CBaseFilter::Stop();
    // Completing the file waits for the encoder; the filter lock is not held meanwhile,
    // so the streaming threads can be refused and the worker can report.
    std::shared_ptr<AsfEncoder> encoder;
    {
        std::lock_guard<std::mutex> guard(m_encoderLock);
        // The swap leaves m_encoder empty, so a second Stop has nothing to close.
        encoder.swap(m_encoder);
    }
    if (encoder) {
        HRESULT written = encoder->Close();
        // A failure of the base class takes precedence; otherwise the caller learns here that the
        // file was not written properly.
        if (FAILED(written) && SUCCEEDED(hr)) hr = written;
    }
    return hr;
}

HRESULT AsfWriter::Deliver(size_t stream, IMediaSample* sample) {
    std::shared_ptr<AsfEncoder> encoder;
    {
        std::lock_guard<std::mutex> guard(m_encoderLock);
        // The shared pointer keeps the encoder alive through Push even if Stop takes it away
        // meanwhile. The lock is released first because Push can block, and Stop needs that lock
        // to reach the encoder and end the wait.
        encoder = m_encoder;
    }
    if (!encoder) return VFW_E_WRONG_STATE;
    BYTE* data = nullptr;
    if (FAILED(sample->GetPointer(&data))) return E_POINTER;
    LONG size = sample->GetActualDataLength();
    if (size < 0) return E_INVALIDARG;
    REFERENCE_TIME start = 0, stop = 0;
    // Without a timestamp the sample is still written, and the encoder works out its place from
    // the samples before it.
    bool timed = SUCCEEDED(sample->GetTime(&start, &stop));
    return encoder->Push(stream, data, static_cast<size_t>(size), start, timed);
}

// Does nothing if Stop has already taken the encoder; Close then completes the file.
void AsfWriter::EndOfInput(size_t stream) {
    std::shared_ptr<AsfEncoder> encoder;
    {
        std::lock_guard<std::mutex> guard(m_encoderLock);
        encoder = m_encoder;
    }
    if (encoder) encoder->EndOfStream(stream);
}

// ---- IConfigAsfWriter ----

STDMETHODIMP AsfWriter::ConfigureFilterUsingProfileId(DWORD) { return E_NOTIMPL; }
STDMETHODIMP AsfWriter::GetCurrentProfileId(DWORD*) { return E_NOTIMPL; }
STDMETHODIMP AsfWriter::ConfigureFilterUsingProfileGuid(REFGUID) { return E_NOTIMPL; }
STDMETHODIMP AsfWriter::GetCurrentProfileGuid(GUID*) { return E_NOTIMPL; }

STDMETHODIMP AsfWriter::ConfigureFilterUsingProfile(IWMProfile* pProfile) {
    CheckPointer(pProfile, E_POINTER);
    // The settings are read through IWmProfileData, so a profile object that does not offer this
    // interface is refused, however valid its IWMProfile is.
    IWmProfileData* source = nullptr;
    if (FAILED(pProfile->QueryInterface(IID_IWmProfileData, reinterpret_cast<void**>(&source))))
        return NS_E_INVALID_PROFILE;
    // Taken as a copy, so the source can be released before the checks.
    WmProfileData profile = source->ProfileData();
    source->Release();
    int audio = 0, video = 0;
    for (const WmStreamInfo& s : profile.streams) {
        if (!IsWritableStream(s)) return NS_E_INVALID_STREAM;
        ++(s.video ? video : audio);
    }
    // At most one stream of each kind is accepted, in either order.
    if (audio > 1 || video > 1) return NS_E_INVALID_STREAM;
    CAutoLock guard(&m_lock);
    if (m_State != State_Stopped) return VFW_E_NOT_STOPPED;
    // A connected pin has agreed its type against the old profile and would be retired by
    // MakePins. All checks come before the assignment, so a refusal leaves the old profile and
    // pins in place.
    for (auto& pin : m_pins)
        if (pin->IsConnected()) return VFW_E_ALREADY_CONNECTED;
    m_profile = std::move(profile);
    MakePins();
    return S_OK;
}

STDMETHODIMP AsfWriter::GetCurrentProfile(IWMProfile** ppProfile) {
    CheckPointer(ppProfile, E_POINTER);
    CAutoLock guard(&m_lock);
    return CreateWmProfile(m_profile, ppProfile);
}

STDMETHODIMP AsfWriter::SetIndexMode(BOOL bIndexFile) {
    CAutoLock guard(&m_lock);
    m_indexFile = bIndexFile;
    return S_OK;
}

STDMETHODIMP AsfWriter::GetIndexMode(BOOL* pbIndexFile) {
    CheckPointer(pbIndexFile, E_POINTER);
    *pbIndexFile = m_indexFile;
    return S_OK;
}

// ---- IFileSinkFilter2 ----

STDMETHODIMP AsfWriter::SetFileName(LPCOLESTR pszFileName, const AM_MEDIA_TYPE*) {
    CAutoLock guard(&m_lock);
    // The target is told whether the filter is stopped, because StartWriting reads the name only
    // when a file is begun.
    return m_target.SetFileName(pszFileName, m_State == State_Stopped);
}

STDMETHODIMP AsfWriter::GetCurFile(LPOLESTR* ppszFileName, AM_MEDIA_TYPE* pmt) {
    CAutoLock guard(&m_lock);
    return m_target.GetCurFile(MEDIASUBTYPE_Asf, ppszFileName, pmt);
}

STDMETHODIMP AsfWriter::SetMode(DWORD dwFlags) {
    CAutoLock guard(&m_lock);
    return m_target.SetMode(dwFlags);
}

STDMETHODIMP AsfWriter::GetMode(DWORD* pdwFlags) { return m_target.GetMode(pdwFlags); }

// ---- IWMHeaderInfo ----

STDMETHODIMP AsfWriter::GetAttributeCount(WORD wStreamNum, WORD* pcAttributes) {
    CheckPointer(pcAttributes, E_POINTER);
    // Stream 0 stands for the file as a whole. Other streams report no attributes here, while the
    // two getters below refuse them with an error.
    CAutoLock guard(&m_attributeLock);
    *pcAttributes = wStreamNum == 0 ? static_cast<WORD>(m_attributes.size()) : 0;
    return S_OK;
}

namespace {

// Follows the usual two-call pattern: a null buffer asks for the size. For a 10-byte value and an
// 8-byte buffer, *pcbLength becomes 10 and nothing is copied.
HRESULT CopyValue(const std::vector<BYTE>& value, BYTE* pValue, WORD* pcbLength) {
    CheckPointer(pcbLength, E_POINTER);
    // The cast loses nothing, since SetAttribute takes the length as a WORD.
    WORD needed = static_cast<WORD>(value.size());
    if (!pValue) {
        *pcbLength = needed;
        return S_OK;
    }
    if (*pcbLength < needed) {
        *pcbLength = needed;
        return ASF_E_BUFFERTOOSMALL;
    }
    if (needed) std::memcpy(pValue, value.data(), needed);
    *pcbLength = needed;
    return S_OK;
}

}  // namespace

STDMETHODIMP AsfWriter::GetAttributeByIndex(WORD wIndex, WORD* pwStreamNum, WCHAR* pwszName, WORD* pcchNameLen,
                                            WMT_ATTR_DATATYPE* pType, BYTE* pValue, WORD* pcbLength) {
    CheckPointer(pcchNameLen, E_POINTER);
    CheckPointer(pType, E_POINTER);
    CAutoLock guard(&m_attributeLock);
    if (pwStreamNum && *pwStreamNum != 0) return NS_E_INVALID_STREAM;
    if (wIndex >= m_attributes.size()) return E_INVALIDARG;
    // The reference points into m_attributes, so the lock must be held until the value has been
    // copied.
    const Attribute& a = m_attributes[wIndex];
    // Counted in characters with the closing NUL, so "Title" needs 6. A call with both buffers
    // null returns both sizes at once.
    WORD nameNeeded = static_cast<WORD>(a.name.size() + 1);
    if (pwszName) {
        // Returns before the type and value length are written; a caller has to repeat the call to
        // get them.
        if (*pcchNameLen < nameNeeded) {
            *pcchNameLen = nameNeeded;
            return ASF_E_BUFFERTOOSMALL;
        }
        std::memcpy(pwszName, a.name.c_str(), nameNeeded * sizeof(WCHAR));
    }
    *pcchNameLen = nameNeeded;
    *pType = a.type;
    return CopyValue(a.value, pValue, pcbLength);
}

STDMETHODIMP AsfWriter::GetAttributeByName(WORD* pwStreamNum, LPCWSTR pszName, WMT_ATTR_DATATYPE* pType, BYTE* pValue,
                                           WORD* pcbLength) {
    CheckPointer(pszName, E_POINTER);
    CheckPointer(pType, E_POINTER);
    CAutoLock guard(&m_attributeLock);
    // A null pointer is treated like stream 0.
    if (pwStreamNum && *pwStreamNum != 0) return NS_E_INVALID_STREAM;
    for (const Attribute& a : m_attributes) {
        // Compared exactly, including case. SetAttribute keeps names unique, so the first match is
        // the only one.
        if (a.name != pszName) continue;
        *pType = a.type;
        return CopyValue(a.value, pValue, pcbLength);
    }
    return ASF_E_NOTFOUND;
}

STDMETHODIMP AsfWriter::SetAttribute(WORD wStreamNum, LPCWSTR pszName, WMT_ATTR_DATATYPE Type, const BYTE* pValue,
                                     WORD cbLength) {
    CheckPointer(pszName, E_POINTER);
    // A null value is allowed when its length is 0 and is stored as an empty one.
    if (!pValue && cbLength) return E_POINTER;
    if (!*pszName || Type < WMT_TYPE_DWORD || Type > WMT_TYPE_GUID) return E_INVALIDARG;
    // Only the file's own attributes are kept; stream attributes have no place in the file here.
    if (wStreamNum != 0) return NS_E_INVALID_STREAM;
    Attribute a{pszName, Type, std::vector<BYTE>(pValue, pValue + cbLength)};
    CAutoLock guard(&m_attributeLock);
    // An existing name is replaced in place and a new one goes to the end, so the indexes of the
    // other attributes do not shift. A change made after the file was begun is not in it, because
    // StartWriting has already read the tags.
    for (Attribute& existing : m_attributes) {
        if (existing.name == a.name) {
            existing = std::move(a);
            return S_OK;
        }
    }
    m_attributes.push_back(std::move(a));
    return S_OK;
}

}  // namespace dshow::filters
