// The "Audio Dump" writer filter and its module entry points.
#include <cstdio>
#include <memory>
#include <string>

#include "dshow/dllentry.h"
#include "dump/dump.h"
#include "win32/text.h"

namespace {

// Writes the bytes of each incoming sample to a file, unchanged and without any framing. The pin
// receives samples on the streaming thread and hands them to the filter, which owns the file.
// Leaving the stopped state opens the file and stopping closes it, so a name has to be set before
// the graph starts. One lock guards state and name, a second one the file and its failure flag,
// because writing and stopping can happen on different threads.
class CAudioDump;

class CAudioDumpPin : public CBaseInputPin {
public:
    CAudioDumpPin(CAudioDump* dump, CCritSec* lock, HRESULT* phr);
    HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
    STDMETHODIMP Receive(IMediaSample* sample) override;
    STDMETHODIMP EndOfStream() override;

private:
    // Not owned: the filter holds the pin in a unique_ptr and so outlives it.
    CAudioDump* m_dump;
};

class CAudioDump : public CBaseFilter, public IFileSinkFilter {
public:
    explicit CAudioDump(LPUNKNOWN outer, HRESULT* phr)
        : CBaseFilter(TEXT("Audio Dump"), outer, &m_lock, CLSID_KVAudioDump, phr) {
        m_pin = std::make_unique<CAudioDumpPin>(this, &m_lock, phr);
    }
    // Covers a filter released without a Stop; after a Stop the file is already closed and Close
    // does nothing.
    ~CAudioDump() override { Close(); }

    static CUnknown* CreateInstance(LPUNKNOWN outer, HRESULT* phr) {
        auto* filter = new CAudioDump(outer, phr);
        if (!filter && phr) *phr = E_OUTOFMEMORY;
        return filter;
    }

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (IsEqualIID(riid, IID_IFileSinkFilter)) return GetInterface(static_cast<IFileSinkFilter*>(this), ppv);
        return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
    }
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? m_pin.get() : nullptr; }

    // Going from stopped to running also passes through Pause in the base class, so this is the
    // one place that opens the file. Pausing a running graph skips the opening and leaves the file
    // and its contents alone. If the file cannot be opened, the filter stays stopped and the
    // caller gets the error.
    STDMETHODIMP Pause() override {
        CAutoLock guard(&m_lock);
        if (m_State == State_Stopped) {
            const HRESULT hr = Open();
            if (FAILED(hr)) return hr;
        }
        return CBaseFilter::Pause();
    }
    STDMETHODIMP Stop() override {
        // The base class stops first so that the pin turns new samples away before the file is
        // closed. A Receive already past that check either finishes its write under m_fileLock or
        // finds no file.
        const HRESULT hr = CBaseFilter::Stop();
        Close();
        return hr;
    }

    // IFileSinkFilter: a name is taken only while stopped; the media type is not used.
    STDMETHODIMP SetFileName(LPCOLESTR name, const AM_MEDIA_TYPE*) override {
        if (!name) return E_POINTER;
        if (!*name) return E_INVALIDARG;
        CAutoLock guard(&m_lock);
        if (m_State != State_Stopped) return VFW_E_WRONG_STATE;
        m_name = name;
        return S_OK;
    }
    STDMETHODIMP GetCurFile(LPOLESTR* name, AM_MEDIA_TYPE* type) override {
        if (!name) return E_POINTER;
        *name = nullptr;
        if (type) std::memset(type, 0, sizeof(*type));
        CAutoLock guard(&m_lock);
        if (m_name.empty()) return E_FAIL;
        // The count includes the terminating null: a name of 5 characters takes 12 bytes. The copy
        // is made with CoTaskMemAlloc, so the caller frees it with CoTaskMemFree.
        const size_t bytes = (m_name.size() + 1) * sizeof(WCHAR);
        *name = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
        if (!*name) return E_OUTOFMEMORY;
        std::memcpy(*name, m_name.c_str(), bytes);
        return S_OK;
    }

    // The streaming thread's write; a failure aborts the stream once.
    HRESULT Write(const BYTE* data, long length) {
        CAutoLock guard(&m_fileLock);
        // With no file open, the flag tells the two reasons apart. After a failed write the answer
        // is S_FALSE, which asks the upstream filter to send no more; otherwise the filter is not
        // started and the call is an error.
        if (!m_file) return m_failed ? S_FALSE : VFW_E_WRONG_STATE;
        // An empty sample succeeds without touching the file. A partial write counts as a failure.
        if (length > 0 && std::fwrite(data, 1, static_cast<size_t>(length), m_file) != static_cast<size_t>(length)) {
            Fail();
            return S_FALSE;
        }
        return S_OK;
    }

private:
    HRESULT Open() {
        CAutoLock guard(&m_fileLock);
        if (m_name.empty()) return E_FAIL;
        // Each start gets a fresh chance after an earlier failure. Mode "wb" empties an existing
        // file, so restarting with the same name replaces the previous recording.
        m_failed = false;
        m_file = std::fopen(win32::WideToUtf8(m_name).c_str(), "wb");
        return m_file ? S_OK : E_FAIL;
    }
    void Close() {
        CAutoLock guard(&m_fileLock);
        if (!m_file) return;
        // Buffered bytes meet the disk only now: a failure here is as much a failed write.
        if (std::fclose(m_file) != 0 && !m_failed) NotifyEvent(EC_ERRORABORT, E_FAIL, 0);
        // The handle is invalid after fclose even when that reports an error, so it is dropped
        // either way.
        m_file = nullptr;
    }
    // Called from Write with m_fileLock held. Clearing m_file makes later writes return early, so
    // the event is sent once, and keeps Close from closing the same handle again.
    void Fail() {
        m_failed = true;
        std::fclose(m_file);
        m_file = nullptr;
        NotifyEvent(EC_ERRORABORT, E_FAIL, 0);
    }

    CCritSec m_lock;
    // Write takes this lock alone, so the streaming thread does not wait for m_lock in order to
    // write. Pause takes m_lock first and then this one; new code should keep that order.
    CCritSec m_fileLock;
    std::unique_ptr<CAudioDumpPin> m_pin;
    std::u16string m_name;
    FILE* m_file = nullptr;
    bool m_failed = false;
};

CAudioDumpPin::CAudioDumpPin(CAudioDump* dump, CCritSec* lock, HRESULT* phr)
    : CBaseInputPin(TEXT("Audio Dump input"), dump, lock, phr, u"Input"), m_dump(dump) {}

STDMETHODIMP CAudioDumpPin::Receive(IMediaSample* sample) {
    // The base class checks the state first. Any answer but S_OK, such as S_FALSE during a flush,
    // goes back to the sender and nothing is written.
    HRESULT hr = CBaseInputPin::Receive(sample);
    if (hr != S_OK) return hr;
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    return m_dump->Write(data, sample->GetActualDataLength());
}

STDMETHODIMP CAudioDumpPin::EndOfStream() {
    const HRESULT hr = CheckStreaming();
    if (hr != S_OK) return hr;
    // The filter is the end of its stream, so it has to report completion itself; otherwise the
    // graph would go on waiting. The file stays open until Stop.
    m_dump->NotifyEvent(EC_COMPLETE, S_OK, 0);
    return S_OK;
}

// This is the type published in the registry; the pin itself accepts others too, since
// CheckMediaType never refuses.
const AMOVIESETUP_MEDIATYPE kTypes[] = {{&MEDIATYPE_Stream, &MEDIASUBTYPE_NULL}};
const AMOVIESETUP_PIN kPins[] = {
    {u"Input", FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, kTypes},
};
const AMOVIESETUP_FILTER kFilter = {&CLSID_KVAudioDump, u"Audio Dump", MERIT_DO_NOT_USE, 1, kPins};

}  // namespace

CFactoryTemplate g_Templates[] = {
    {u"Audio Dump", &CLSID_KVAudioDump, CAudioDump::CreateInstance, nullptr, &kFilter},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer() { return AMovieDllRegisterServer2(TRUE); }
STDAPI DllUnregisterServer() { return AMovieDllRegisterServer2(FALSE); }
