// The invert filter and its module entry points.
#include "invert/invert.h"
#include <cstring>
#include "dshow/dllentry.h"

namespace {

// Only an exact match counts. The inversion treats a picture as plain bytes, so this list is what
// keeps compressed data out.
bool IsSupportedSubtype(const GUID& subtype) {
    const GUID* supported[] = {&MEDIASUBTYPE_YUY2,   &MEDIASUBTYPE_UYVY,   &MEDIASUBTYPE_RGB24, &MEDIASUBTYPE_RGB32,
                               &MEDIASUBTYPE_RGB565, &MEDIASUBTYPE_RGB555, &MEDIASUBTYPE_YV12,  &MEDIASUBTYPE_I420};
    for (const GUID* s : supported)
        if (IsEqualGUID(subtype, *s)) return true;
    return false;
}

// A copying transform: the base class supplies the pins and the streaming, and the overrides below
// settle the format, the buffer size and the bytes.
class CInvert : public CTransformFilter {
public:
    explicit CInvert(LPUNKNOWN pUnk) : CTransformFilter(TEXT("KV Invert"), pUnk, CLSID_KVInvert) {}

    static CUnknown* CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) {
        auto* filter = new CInvert(pUnk);
        if (!filter && phr) *phr = E_OUTOFMEMORY;
        return filter;
    }

    // The length test is what lets CheckTransform and DecideBufferSize read the format block as a
    // VIDEOINFOHEADER.
    HRESULT CheckInputType(const CMediaType* mtIn) override {
        if (!IsEqualGUID(*mtIn->Type(), MEDIATYPE_Video) || !IsEqualGUID(*mtIn->FormatType(), FORMAT_VideoInfo) ||
            mtIn->FormatLength() < sizeof(VIDEOINFOHEADER) || !IsSupportedSubtype(*mtIn->Subtype()))
            return VFW_E_TYPE_NOT_ACCEPTED;
        return S_OK;
    }

    // Both types are checked before their format blocks are read. Heights are compared with their
    // sign, so 240 against -240 is refused: rows are copied in place and never flipped.
    HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) override {
        if (FAILED(CheckInputType(mtIn)) || FAILED(CheckInputType(mtOut))) return VFW_E_TYPE_NOT_ACCEPTED;
        const auto* in = reinterpret_cast<const VIDEOINFOHEADER*>(mtIn->Format());
        const auto* out = reinterpret_cast<const VIDEOINFOHEADER*>(mtOut->Format());
        if (!IsEqualGUID(*mtIn->Subtype(), *mtOut->Subtype()) || in->bmiHeader.biWidth != out->bmiHeader.biWidth ||
            in->bmiHeader.biHeight != out->bmiHeader.biHeight)
            return VFW_E_TYPE_NOT_ACCEPTED;
        return S_OK;
    }

    // Offers a single type, the one the input is connected with, so the input has to be connected
    // first.
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override {
        if (iPosition < 0) return E_INVALIDARG;
        if (!m_pInput->IsConnected()) return E_UNEXPECTED;
        if (iPosition > 0) return VFW_S_NO_MORE_ITEMS;
        *pMediaType = m_pInput->CurrentMediaType();
        return S_OK;
    }

    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) override {
        if (!m_pInput->IsConnected()) return E_UNEXPECTED;
        const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(m_pInput->CurrentMediaType().Format());
        // A type without a fixed sample size gives 0 here, and the header's image size is used
        // instead. A 320 by 240 YUY2 picture needs 320 * 240 * 2 = 153600 bytes.
        LONG size = static_cast<LONG>(m_pInput->CurrentMediaType().GetSampleSize());
        if (size <= 0) size = static_cast<LONG>(vih->bmiHeader.biSizeImage);
        if (size <= 0) return E_FAIL;
        return SetAllocatorAtLeast(pAlloc, pProp, 1, size);
    }

    HRESULT Transform(IMediaSample* pIn, IMediaSample* pOut) override {
        BYTE *src = nullptr, *dst = nullptr;
        pIn->GetPointer(&src);
        pOut->GetPointer(&dst);
        if (!src || !dst) return E_UNEXPECTED;
        // Works on the bytes really delivered, not on the buffer size: 1000 bytes into room for
        // 800 gives 800, and the output length is set to match.
        LONG n = pIn->GetActualDataLength();
        if (n > pOut->GetSize()) n = pOut->GetSize();  // never write past the output buffer
        // 0 becomes 255 and 16 becomes 239. Every byte is treated alike, including row padding and
        // the fourth byte of RGB32, and inverting twice gives the picture back.
        for (LONG i = 0; i < n; ++i) dst[i] = static_cast<BYTE>(255 - src[i]);
        pOut->SetActualDataLength(n);
        return S_OK;
    }
};

// Registered for any video subtype; the real limits are applied in CheckInputType when a pin
// connects.
const AMOVIESETUP_MEDIATYPE kTypes[] = {{&MEDIATYPE_Video, &MEDIASUBTYPE_NULL}};
const AMOVIESETUP_PIN kPins[] = {
    {u"Input", FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, kTypes},
    {u"Output", FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, kTypes},
};
// This merit keeps automatic graph building from choosing the filter, so an application has to add
// it by its class identifier.
const AMOVIESETUP_FILTER kFilter = {&CLSID_KVInvert, u"KV Invert", MERIT_DO_NOT_USE, 2, kPins};

}  // namespace

// The base class library looks for this table and its count under exactly these names, so they
// cannot be renamed or moved into the namespace.
CFactoryTemplate g_Templates[] = {
    {u"KV Invert", &CLSID_KVInvert, CInvert::CreateInstance, nullptr, &kFilter},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer() { return AMovieDllRegisterServer2(TRUE); }
STDAPI DllUnregisterServer() { return AMovieDllRegisterServer2(FALSE); }
