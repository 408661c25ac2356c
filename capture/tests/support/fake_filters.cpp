/*
 * Builds small DirectShow filters that carry no samples but answer the queries made while a graph
 * is put together. Each Create function copies its layout into a new filter and returns one
 * reference, which the caller must release. The filters own their pins and delete them on
 * destruction. Behaviour follows the layout, including refused routes and failing calls, and the
 * crossbar also records route requests in a log shared with the test.
 */
#include "fake_filters.h"

#include <algorithm>
#include <cstring>
#include "dshow/streams.h"

namespace capture_test {
namespace {

// {6B1E2C90-3F4A-4E57-9C1D-7A2B3C4D5E60}
const CLSID CLSID_FakePinFilter = {0x6b1e2c90, 0x3f4a, 0x4e57, {0x9c, 0x1d, 0x7a, 0x2b, 0x3c, 0x4d, 0x5e, 0x60}};
// {6B1E2C91-3F4A-4E57-9C1D-7A2B3C4D5E60}
const CLSID CLSID_FakeCrossbar = {0x6b1e2c91, 0x3f4a, 0x4e57, {0x9c, 0x1d, 0x7a, 0x2b, 0x3c, 0x4d, 0x5e, 0x60}};
// {6B1E2C92-3F4A-4E57-9C1D-7A2B3C4D5E60}
const CLSID CLSID_FakeStrictCapture = {0x6b1e2c92, 0x3f4a, 0x4e57, {0x9c, 0x1d, 0x7a, 0x2b, 0x3c, 0x4d, 0x5e, 0x60}};

// A pin that carries no samples: enough to connect, enumerate and query.
class FakeBasePin : public CBasePin, public IKsPropertySet {
public:
    FakeBasePin(CBaseFilter* filter, CCritSec* lock, const FakePin& layout)
        : CBasePin(TEXT("fake pin"), filter, lock, &m_hr, layout.name.c_str(), layout.direction), m_layout(layout) {}

    // Both base classes derive from IUnknown, so these overrides send all calls to the one
    // implementation in CBasePin. References on a pin count on its filter, which is why the filter
    // may delete its pins directly.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return CBasePin::QueryInterface(riid, ppv); }
    STDMETHODIMP_(ULONG) AddRef() override { return CBasePin::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return CBasePin::Release(); }
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        // A pin without a category hides the property set altogether, so a caller sees a pin that
        // does not support it.
        if (IsEqualIID(riid, IID_IKsPropertySet) && !IsEqualGUID(m_layout.category, GUID_NULL))
            return GetInterface(static_cast<IKsPropertySet*>(this), ppv);
        return CBasePin::NonDelegatingQueryInterface(riid, ppv);
    }

    HRESULT CheckMediaType(const CMediaType* mt) override {
        // An input takes any type; an output accepts only the major type from its layout.
        if (m_layout.direction == PINDIR_INPUT) return S_OK;
        return IsEqualGUID(*mt->Type(), m_layout.major) ? S_OK : E_FAIL;
    }
    HRESULT GetMediaType(int position, CMediaType* mt) override {
        if (position < 0) return E_INVALIDARG;
        // An output offers one type, at position 0, and an input offers none. VFW_S_NO_MORE_ITEMS
        // is a success code, so callers have to compare with S_OK.
        if (m_layout.direction == PINDIR_INPUT || position > 0) return VFW_S_NO_MORE_ITEMS;
        mt->InitMediaType();
        mt->SetType(&m_layout.major);
        mt->SetFormatType(&FORMAT_None);
        return S_OK;
    }
    STDMETHODIMP BeginFlush() override { return S_OK; }
    STDMETHODIMP EndFlush() override { return S_OK; }

    STDMETHODIMP Set(REFGUID, DWORD, LPVOID, DWORD, LPVOID, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP Get(REFGUID set, DWORD id, LPVOID, DWORD, LPVOID data, DWORD size, DWORD* returned) override {
        // The category is the one readable property. The set, the id and the buffer are checked in
        // that order, each with its own error code.
        if (!IsEqualGUID(set, AMPROPSETID_Pin)) return E_PROP_SET_UNSUPPORTED;
        if (id != AMPROPERTY_PIN_CATEGORY) return E_PROP_ID_UNSUPPORTED;
        if (!data || size < sizeof(GUID)) return E_UNEXPECTED;
        std::memcpy(data, &m_layout.category, sizeof(GUID));
        if (returned) *returned = sizeof(GUID);
        return S_OK;
    }
    STDMETHODIMP QuerySupported(REFGUID, DWORD, DWORD* support) override {
        if (support) *support = KSPROPERTY_SUPPORT_GET;
        return S_OK;
    }

private:
    HRESULT m_hr = S_OK;
    FakePin m_layout;
};

class PinFilter : public CBaseFilter {
public:
    PinFilter(const std::vector<FakePin>& pins, REFCLSID clsid = CLSID_FakePinFilter)
        : CBaseFilter(TEXT("fake pins"), nullptr, &m_lock, clsid) {
        // The pins keep a pointer to the filter's lock. They are created in the constructor body,
        // when the lock member already exists, and deleted in the destructor body, while it still
        // does.
        for (const FakePin& p : pins) m_pins.push_back(new FakeBasePin(this, &m_lock, p));
    }
    ~PinFilter() override {
        for (CBasePin* p : m_pins) delete p;
    }
    int GetPinCount() override { return static_cast<int>(m_pins.size()); }
    // A null result past the last pin is what ends pin enumeration.
    CBasePin* GetPin(int n) override { return n >= 0 && n < GetPinCount() ? m_pins[static_cast<size_t>(n)] : nullptr; }

protected:
    CCritSec m_lock;
    std::vector<CBasePin*> m_pins;
};

// Inputs come before outputs in the filter's pin order, while the crossbar interface counts each
// direction from 0. With two inputs and one output, filter pin 2 is crossbar output 0. The
// one-character suffix is a digit for indexes 0 to 9.
std::vector<FakePin> CrossbarPins(const CrossbarLayout& layout) {
    std::vector<FakePin> pins;
    // The connector constants place the audio kinds from PhysConn_Audio_Tuner upwards and the
    // video kinds below it, so one comparison tells them apart.
    auto major = [](LONG type) { return type >= PhysConn_Audio_Tuner ? MEDIATYPE_AnalogAudio : MEDIATYPE_AnalogVideo; };
    for (size_t i = 0; i < layout.inputs.size(); ++i)
        pins.push_back(
            {u"In " + std::u16string(1, static_cast<char16_t>(u'0' + i)), PINDIR_INPUT, major(layout.inputs[i].type)});
    for (size_t i = 0; i < layout.outputs.size(); ++i)
        pins.push_back({u"Out " + std::u16string(1, static_cast<char16_t>(u'0' + i)), PINDIR_OUTPUT,
                        major(layout.outputs[i].type)});
    return pins;
}

class FakeCrossbar : public PinFilter, public IAMCrossbar {
public:
    FakeCrossbar(const CrossbarLayout& layout, std::shared_ptr<std::vector<RouteCall>> log)
        : PinFilter(CrossbarPins(layout), CLSID_FakeCrossbar), m_layout(layout), m_log(std::move(log)) {}

    // CBaseFilter and IAMCrossbar each bring an IUnknown; the macro gives the class a single set
    // of those methods, which forwards to the filter's owner.
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (IsEqualIID(riid, IID_IAMCrossbar)) return GetInterface(static_cast<IAMCrossbar*>(this), ppv);
        return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
    }

    STDMETHODIMP get_PinCounts(LONG* outputs, LONG* inputs) override {
        if (!outputs || !inputs) return E_POINTER;
        *outputs = static_cast<LONG>(m_layout.outputs.size());
        *inputs = static_cast<LONG>(m_layout.inputs.size());
        return S_OK;
    }
    STDMETHODIMP CanRoute(LONG output, LONG input) override {
        if (output < 0 || input < 0 || output >= static_cast<LONG>(m_layout.outputs.size()) ||
            input >= static_cast<LONG>(m_layout.inputs.size()))
            return E_INVALIDARG;
        // A refused pair gives S_FALSE, which SUCCEEDED accepts, so callers have to compare with
        // S_OK. With (0, 1) refused, output 0 still takes input 0.
        for (const auto& r : m_layout.refused)
            if (r.first == output && r.second == input) return S_FALSE;
        return S_OK;
    }
    STDMETHODIMP Route(LONG output, LONG input) override {
        // The request is logged before its result is known, so failed attempts appear too. The
        // layout's id tells crossbars apart when several share one log, which then shows the order
        // of routing across them.
        if (m_log) m_log->push_back({m_layout.id, output, input});
        const bool video = input >= 0 && input < static_cast<LONG>(m_layout.inputs.size()) &&
                           m_layout.inputs[static_cast<size_t>(input)].type < PhysConn_Audio_Tuner;
        // The failure setting affects video inputs only; audio routes still succeed on the same
        // crossbar.
        return m_layout.routeFails && video ? E_FAIL : S_OK;
    }
    // The answer is input 0 whatever was routed before, so a test has to read the routes from the
    // log.
    STDMETHODIMP get_IsRoutedTo(LONG, LONG* input) override {
        if (!input) return E_POINTER;
        *input = 0;
        return S_OK;
    }
    STDMETHODIMP get_CrossbarPinInfo(BOOL isInput, LONG index, LONG* related, LONG* type) override {
        const auto& list = isInput ? m_layout.inputs : m_layout.outputs;
        if (index < 0 || index >= static_cast<LONG>(list.size())) return E_INVALIDARG;
        // Either output pointer may be null when the caller wants only the other value.
        if (related) *related = list[static_cast<size_t>(index)].related;
        if (type) *type = list[static_cast<size_t>(index)].type;
        return S_OK;
    }

private:
    CrossbarLayout m_layout;
    std::shared_ptr<std::vector<RouteCall>> m_log;
};

// A video output whose format must describe its own picture size.
class StrictCapturePin : public CBasePin, public IAMStreamConfig, public IKsPropertySet {
public:
    StrictCapturePin(CBaseFilter* filter, CCritSec* lock, const StrictCaptureSetup& layout)
        : CBasePin(TEXT("strict capture"), filter, lock, &m_hr, u"Capture", PINDIR_OUTPUT), m_layout(layout) {
        m_format.InitMediaType();
        m_format.SetType(&MEDIATYPE_Video);
        m_format.SetSubtype(&layout.initialSubtype);
        m_format.SetFormatType(&FORMAT_VideoInfo);
        auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(m_format.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
        // The format buffer is not cleared when allocated, so fields not set below would otherwise
        // hold leftover data.
        std::memset(vih, 0, sizeof(*vih));
        vih->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        vih->bmiHeader.biWidth = layout.initialSize.cx;
        vih->bmiHeader.biHeight = layout.initialSize.cy;
        vih->bmiHeader.biPlanes = 1;
        vih->bmiHeader.biBitCount = layout.initialBitCount;
        // The size is computed with the same function SetFormat checks against. For 320x240 at 24
        // bits it is 960 bytes a row and 230400 in all.
        vih->bmiHeader.biSizeImage = ImageSize(vih->bmiHeader);
    }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return CBasePin::QueryInterface(riid, ppv); }
    STDMETHODIMP_(ULONG) AddRef() override { return CBasePin::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return CBasePin::Release(); }
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (IsEqualIID(riid, IID_IAMStreamConfig)) return GetInterface(static_cast<IAMStreamConfig*>(this), ppv);
        if (IsEqualIID(riid, IID_IKsPropertySet)) return GetInterface(static_cast<IKsPropertySet*>(this), ppv);
        return CBasePin::NonDelegatingQueryInterface(riid, ppv);
    }
    // Connection needs the exact current format, including the bytes of its format block, so a new
    // size or subtype must be set through SetFormat first.
    HRESULT CheckMediaType(const CMediaType* mt) override { return *mt == m_format ? S_OK : E_FAIL; }
    HRESULT GetMediaType(int position, CMediaType* mt) override {
        if (position < 0) return E_INVALIDARG;
        if (position > 0) return VFW_S_NO_MORE_ITEMS;
        *mt = m_format;
        return S_OK;
    }
    STDMETHODIMP BeginFlush() override { return S_OK; }
    STDMETHODIMP EndFlush() override { return S_OK; }

    // Accepts a format only if its subtype, size and image size all fit, and otherwise leaves the
    // current one unchanged. A caller that changes the picture size must also update biSizeImage:
    // at 16 bits, going from 320x240 to 640x480 changes it from 153600 to 614400.
    STDMETHODIMP SetFormat(AM_MEDIA_TYPE* pmt) override {
        if (!pmt || !pmt->pbFormat || pmt->cbFormat < sizeof(VIDEOINFOHEADER)) return E_POINTER;
        const BITMAPINFOHEADER& bih = reinterpret_cast<VIDEOINFOHEADER*>(pmt->pbFormat)->bmiHeader;
        const bool subtypeOk = IsEqualGUID(pmt->subtype, m_layout.initialSubtype) ||
                               std::any_of(m_layout.subtypes.begin(), m_layout.subtypes.end(),
                                           [&](const GUID& g) { return IsEqualGUID(g, pmt->subtype); });
        // Unlike the initial subtype, the initial size is not accepted by itself; it must be in
        // the list. Heights are compared with their sign, so -240 does not match 240.
        const bool sizeOk = std::any_of(m_layout.sizes.begin(), m_layout.sizes.end(),
                                        [&](const SIZE& s) { return s.cx == bih.biWidth && s.cy == bih.biHeight; });
        if (!subtypeOk || !sizeOk || bih.biSizeImage != ImageSize(bih)) return VFW_E_INVALIDMEDIATYPE;
        // The assignment copies the format block too, so the caller keeps ownership of its media
        // type.
        m_format = *pmt;
        return S_OK;
    }
    STDMETHODIMP GetFormat(AM_MEDIA_TYPE** ppmt) override {
        if (!ppmt) return E_POINTER;
        // This lets a test follow the path of a device that cannot report its format. On success
        // the caller gets its own copy and must free it.
        if (m_layout.getFormatFails) return E_FAIL;
        *ppmt = CreateMediaType(&m_format);
        return S_OK;
    }
    // No capabilities are listed, so a caller can learn the format only from GetFormat and change
    // it only by trying SetFormat.
    STDMETHODIMP GetNumberOfCapabilities(int* count, int* size) override {
        *count = 0;
        *size = sizeof(VIDEO_STREAM_CONFIG_CAPS);
        return S_OK;
    }
    STDMETHODIMP GetStreamCaps(int, AM_MEDIA_TYPE**, BYTE*) override { return S_FALSE; }

    STDMETHODIMP Set(REFGUID, DWORD, LPVOID, DWORD, LPVOID, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP Get(REFGUID set, DWORD id, LPVOID, DWORD, LPVOID data, DWORD size, DWORD* returned) override {
        // The pin reports the capture category regardless of the layout, and one error code covers
        // a wrong set, a wrong id and a buffer that is too small.
        if (!IsEqualGUID(set, AMPROPSETID_Pin) || id != AMPROPERTY_PIN_CATEGORY || !data || size < sizeof(GUID))
            return E_PROP_SET_UNSUPPORTED;
        std::memcpy(data, &PIN_CATEGORY_CAPTURE, sizeof(GUID));
        if (returned) *returned = sizeof(GUID);
        return S_OK;
    }
    STDMETHODIMP QuerySupported(REFGUID, DWORD, DWORD* support) override {
        if (support) *support = KSPROPERTY_SUPPORT_GET;
        return S_OK;
    }

    static DWORD ImageSize(const BITMAPINFOHEADER& bih) {
        const LONG height = bih.biHeight < 0 ? -bih.biHeight : bih.biHeight;
        // WIDTHBYTES takes bits and rounds a row up to a multiple of four bytes: 322 pixels at 24
        // bits are 966 bytes, stored as 968. The sign of the height, negative for top-down
        // pictures, does not affect the size.
        return WIDTHBYTES(static_cast<DWORD>(bih.biWidth) * bih.biBitCount) * static_cast<DWORD>(height);
    }

private:
    HRESULT m_hr = S_OK;
    StrictCaptureSetup m_layout;
    CMediaType m_format;
};

class StrictCapture : public CBaseFilter {
public:
    explicit StrictCapture(const StrictCaptureSetup& layout)
        : CBaseFilter(TEXT("strict capture"), nullptr, &m_lock, CLSID_FakeStrictCapture) {
        m_pin = new StrictCapturePin(this, &m_lock, layout);
    }
    ~StrictCapture() override { delete m_pin; }
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? m_pin : nullptr; }
    // Returns the concrete pin type, so that CreateStrictCapture can ask it for its stream
    // configuration.
    StrictCapturePin* Pin() { return m_pin; }

private:
    CCritSec m_lock;
    StrictCapturePin* m_pin;
};

template <typename Filter>
IBaseFilter* Handed(Filter* filter) {
    IBaseFilter* out = nullptr;
    // A new filter starts with a count of 0. This reference raises it to 1, the query to 2, and
    // the release brings it back to 1, which belongs to the caller. If the query failed, the
    // release would delete the filter and the result would be null.
    filter->NonDelegatingAddRef();
    filter->NonDelegatingQueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&out));
    filter->NonDelegatingRelease();
    return out;
}

}  // namespace

IBaseFilter* CreatePinFilter(const std::vector<FakePin>& pins) { return Handed(new PinFilter(pins)); }

IBaseFilter* CreateFakeCrossbar(const CrossbarLayout& layout, std::shared_ptr<std::vector<RouteCall>> log) {
    return Handed(new FakeCrossbar(layout, std::move(log)));
}

IBaseFilter* CreateStrictCapture(const StrictCaptureSetup& layout, IAMStreamConfig** config) {
    auto* filter = new StrictCapture(layout);
    IBaseFilter* out = Handed(filter);
    // The filter pointer is still valid because the returned reference keeps it alive. The
    // configuration interface is a second reference that also holds the filter, so the caller must
    // release both.
    if (config) filter->Pin()->QueryInterface(IID_IAMStreamConfig, reinterpret_cast<void**>(config));
    return out;
}

}  // namespace capture_test
