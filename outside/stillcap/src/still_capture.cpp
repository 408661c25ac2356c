// The Still Capture filter and its module entry points.
#include <cstring>
#include <vector>

#include "dshow/dllentry.h"
#include "stillcap/stillcap.h"
#include "user/wingdi.h"
#include "user/winuser.h"

namespace {

// The pin keeps a pointer to the filter while the filter holds the pin by value, so the name is
// needed before either class is complete.
class CStillCapture;

// Accepts only formats whose picture size Receive can compute, then passes each whole picture to
// the filter's Keep.
class CStillInputPin : public CBaseInputPin {
public:
    CStillInputPin(CStillCapture* filter, CCritSec* lock, HRESULT* phr);
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    STDMETHODIMP Receive(IMediaSample* sample) override;
    // As a renderer, the filter tells the graph when its stream has ended.
    STDMETHODIMP EndOfStream() override;

private:
    CStillCapture* m_still;
};

// Two locks split the work: m_filterLock covers state changes, m_pictureLock the header, bits and
// fresh flag. Pause and Run take the filter lock first and the picture lock inside it; keep that
// order, since taking them the other way round elsewhere could deadlock.
class CStillCapture : public CBaseFilter, public IStillCapture {
public:
    explicit CStillCapture(LPUNKNOWN outer, HRESULT* phr)
        : CBaseFilter(TEXT("Still Capture"), outer, &m_filterLock, CLSID_KVStillCap, phr),
          m_pin(this, &m_filterLock, phr) {}

    static CUnknown* CreateInstance(LPUNKNOWN outer, HRESULT* phr) {
        auto* filter = new CStillCapture(outer, phr);
        if (!filter && phr) *phr = E_OUTOFMEMORY;
        return filter;
    }

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (IsEqualIID(riid, IID_IStillCapture)) return GetInterface(static_cast<IStillCapture*>(this), ppv);
        return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
    }

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? &m_pin : nullptr; }

    // Pictures from an earlier run are stale: a graph that starts again (from Stop,
    // whether through Pause or straight to Run) waits for a new one.
    STDMETHODIMP Pause() override {
        CAutoLock lock(&m_filterLock);
        // The state must be read before the base class changes it. Pausing a running graph does
        // not pass this test, so its picture stays fresh.
        if (m_State == State_Stopped) ForgetFreshness();
        return CBaseFilter::Pause();
    }
    STDMETHODIMP Run(REFERENCE_TIME start) override {
        CAutoLock lock(&m_filterLock);
        if (m_State == State_Stopped) ForgetFreshness();
        return CBaseFilter::Run(start);
    }

    // Draws the kept picture into a new bitmap while holding the picture lock, so a sample
    // arriving meanwhile waits in Keep until the drawing is done.
    STDMETHODIMP GetStill(HBITMAP* bitmap, int width, int height) override {
        CheckPointer(bitmap, E_POINTER);
        *bitmap = nullptr;
        CAutoLock picture(&m_pictureLock);
        // The bits outlive a restart. After one, this still succeeds with the earlier picture
        // while IsBusy already answers S_FALSE.
        if (m_bits.empty() || width <= 0 || height <= 0) return E_FAIL;
        HDC screen = GetDC(nullptr);
        HDC dc = CreateCompatibleDC(screen);
        HBITMAP made = CreateCompatibleBitmap(screen, width, height);
        ReleaseDC(nullptr, screen);
        HGDIOBJ old = SelectObject(dc, made);
        SetStretchBltMode(dc, HALFTONE);
        BITMAPINFO info{};
        info.bmiHeader = m_header;
        // A negative height marks a top-down picture. The row count must be positive, but the
        // header passed on keeps its sign so that the picture is drawn the right way up.
        const LONG rows = m_header.biHeight < 0 ? -m_header.biHeight : m_header.biHeight;
        const int drawn = StretchDIBits(dc, 0, 0, width, height, 0, 0, m_header.biWidth, rows, m_bits.data(), &info,
                                        DIB_RGB_COLORS, SRCCOPY);
        // The bitmap has to leave the DC before it is deleted or handed to the caller.
        SelectObject(dc, old);
        DeleteDC(dc);
        // Zero scan lines means that nothing was drawn; the bitmap is dropped and the caller keeps
        // the null set at the start.
        if (!drawn) {
            DeleteObject(made);
            return E_FAIL;
        }
        *bitmap = made;
        return S_OK;
    }

    STDMETHODIMP IsBusy() override {
        CAutoLock picture(&m_pictureLock);
        return m_fresh ? S_OK : S_FALSE;
    }

    // Clears only the flag, not the picture itself.
    void ForgetFreshness() {
        CAutoLock picture(&m_pictureLock);
        m_fresh = false;
    }

    // The streaming thread's copy of one picture.
    void Keep(const BITMAPINFOHEADER& header, const BYTE* bits, size_t size) {
        // Header, bits and flag change under one lock, so GetStill cannot pair a new header with
        // old bits.
        CAutoLock picture(&m_pictureLock);
        m_header = header;
        m_bits.assign(bits, bits + size);
        m_fresh = true;
    }

private:
    // Declared before the pin, which is given its address, and so destroyed after it.
    CCritSec m_filterLock;
    CStillInputPin m_pin;
    CCritSec m_pictureLock;
    BITMAPINFOHEADER m_header{};
    std::vector<BYTE> m_bits;
    bool m_fresh = false;
};

CStillInputPin::CStillInputPin(CStillCapture* filter, CCritSec* lock, HRESULT* phr)
    : CBaseInputPin(TEXT("Still input"), filter, lock, phr, u"Input"), m_still(filter) {}

HRESULT CStillInputPin::CheckMediaType(const CMediaType* pmt) {
    // Format type and length are checked before the block is read as a VIDEOINFOHEADER. Receive
    // makes the same cast on the connected type without checking again.
    if (*pmt->Type() != MEDIATYPE_Video || *pmt->FormatType() != FORMAT_VideoInfo ||
        pmt->FormatLength() < sizeof(VIDEOINFOHEADER)) {
        return VFW_E_TYPE_NOT_ACCEPTED;
    }
    const BITMAPINFOHEADER& h = reinterpret_cast<const VIDEOINFOHEADER*>(pmt->Format())->bmiHeader;
    const bool rgb24 = *pmt->Subtype() == MEDIASUBTYPE_RGB24 && h.biBitCount == 24;
    const bool rgb32 = *pmt->Subtype() == MEDIASUBTYPE_RGB32 && h.biBitCount == 32;
    // Height may have either sign but not be zero; width must be positive, as the size computed in
    // Receive relies on it.
    if ((!rgb24 && !rgb32) || h.biCompression != BI_RGB || h.biWidth <= 0 || h.biHeight == 0) {
        return VFW_E_TYPE_NOT_ACCEPTED;
    }
    return S_OK;
}

STDMETHODIMP CStillInputPin::Receive(IMediaSample* sample) {
    HRESULT hr = CBaseInputPin::Receive(sample);
    // Any answer but S_OK from the base class, S_FALSE included, means the sample is not to be
    // kept.
    if (hr != S_OK) return hr;
    BYTE* data = nullptr;
    // A sample without readable data is skipped, and the stream goes on.
    if (FAILED(sample->GetPointer(&data)) || !data) return S_OK;
    const BITMAPINFOHEADER& h = reinterpret_cast<const VIDEOINFOHEADER*>(m_mt.Format())->bmiHeader;
    const LONG rows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    // Rows are padded to 4 bytes. At width 33 and 24 bits, 792 bits plus 31 divided by 32 gives 25
    // units, so 100 bytes a row rather than 99.
    const size_t need = ((size_t(h.biWidth) * h.biBitCount + 31) / 32) * 4 * size_t(rows);
    // Only whole pictures are kept.
    if (size_t(sample->GetActualDataLength()) >= need) m_still->Keep(h, data, need);
    return S_OK;
}

STDMETHODIMP CStillInputPin::EndOfStream() {
    // Completion is reported only while the pin is streaming; otherwise the base class's answer
    // goes back and no event is sent.
    HRESULT hr = CheckStreaming();
    if (hr != S_OK) return hr;
    m_still->NotifyEvent(EC_COMPLETE, S_OK, 0);
    return S_OK;
}

const AMOVIESETUP_MEDIATYPE kTypes[] = {{&MEDIATYPE_Video, &MEDIASUBTYPE_RGB24},
                                        {&MEDIATYPE_Video, &MEDIASUBTYPE_RGB32}};
// Registered as a rendered input pin. The 2 is the number of entries in kTypes and must change
// with it.
const AMOVIESETUP_PIN kPins[] = {{u"Input", TRUE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 2, kTypes}};
// This merit keeps automatic graph building from choosing the filter; it has to be added by name.
const AMOVIESETUP_FILTER kFilter = {&CLSID_KVStillCap, u"Still Capture", MERIT_DO_NOT_USE, 1, kPins};

}  // namespace

// The base classes' module code finds this table and its count by these exact names, so both stay
// outside the unnamed namespace.
CFactoryTemplate g_Templates[] = {
    {u"Still Capture", &CLSID_KVStillCap, CStillCapture::CreateInstance, nullptr, &kFilter},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer() { return AMovieDllRegisterServer2(TRUE); }
STDAPI DllUnregisterServer() { return AMovieDllRegisterServer2(FALSE); }
