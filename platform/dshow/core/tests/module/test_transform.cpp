// A filter module written the way the suite's filter modules are.
#include "test_transform.h"
#include <cstring>
#include "dshow/dllentry.h"

namespace {

const LONG kWidth = 16;
const LONG kHeight = 8;

// One class serves two CLSIDs, so the filters differ only in identity and registered merit. A test
// can then tell from the CLSID which one the graph chose.
class CYuyToRgb : public CTransformFilter {
public:
    CYuyToRgb(LPUNKNOWN pUnk, REFCLSID clsid) : CTransformFilter(TEXT("Test YUY2 to RGB32"), pUnk, clsid) {}

    static CUnknown* CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) {
        auto* filter = new CYuyToRgb(pUnk, CLSID_TestYuyToRgb);
        if (!filter && phr) *phr = E_OUTOFMEMORY;
        return filter;
    }
    static CUnknown* CreateUnwanted(LPUNKNOWN pUnk, HRESULT*) { return new CYuyToRgb(pUnk, CLSID_TestUnwanted); }

    HRESULT CheckInputType(const CMediaType* mtIn) override {
        // The length check matters because GetMediaType later treats the format block as a
        // VIDEOINFOHEADER.
        if (!IsEqualGUID(*mtIn->Type(), MEDIATYPE_Video) || !IsEqualGUID(*mtIn->Subtype(), MEDIASUBTYPE_YUY2) ||
            !IsEqualGUID(*mtIn->FormatType(), FORMAT_VideoInfo) || mtIn->FormatLength() < sizeof(VIDEOINFOHEADER))
            return VFW_E_TYPE_NOT_ACCEPTED;
        return S_OK;
    }

    HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) override {
        if (FAILED(CheckInputType(mtIn))) return VFW_E_TYPE_NOT_ACCEPTED;
        if (!IsEqualGUID(*mtOut->Subtype(), MEDIASUBTYPE_RGB32) || mtOut->FormatLength() < sizeof(VIDEOINFOHEADER))
            return VFW_E_TYPE_NOT_ACCEPTED;
        return S_OK;
    }

    // There is a single output type, a copy of the connected input type with the pixel fields
    // changed. It therefore depends on the input pin being connected first.
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override {
        if (iPosition < 0) return E_INVALIDARG;
        if (iPosition > 0) return VFW_S_NO_MORE_ITEMS;
        *pMediaType = m_pInput->CurrentMediaType();
        pMediaType->SetSubtype(&MEDIASUBTYPE_RGB32);
        auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(pMediaType->Format());
        vih->bmiHeader.biBitCount = 32;
        vih->bmiHeader.biCompression = BI_RGB;
        // 16 x 8 pixels of four bytes make 512 bytes, the size DecideBufferSize asks for as well.
        vih->bmiHeader.biSizeImage = static_cast<DWORD>(kWidth * kHeight * 4);
        pMediaType->SetSampleSize(vih->bmiHeader.biSizeImage);
        return S_OK;
    }

    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) override {
        return SetAllocatorExactly(pAlloc, pProp, 2, kWidth * kHeight * 4);
    }

    // Only the first input byte counts: it is spread over the whole output buffer, so a frame
    // number stored there survives the conversion. An empty input gives zeros.
    HRESULT Transform(IMediaSample* pIn, IMediaSample* pOut) override {
        BYTE *src = nullptr, *dst = nullptr;
        pIn->GetPointer(&src);
        pOut->GetPointer(&dst);
        LONG n = pOut->GetSize();
        std::memset(dst, pIn->GetActualDataLength() > 0 ? src[0] : 0, static_cast<size_t>(n));
        pOut->SetActualDataLength(n);
        return S_OK;
    }
};

const AMOVIESETUP_MEDIATYPE kInputTypes[] = {{&MEDIATYPE_Video, &MEDIASUBTYPE_YUY2}};
const AMOVIESETUP_MEDIATYPE kOutputTypes[] = {{&MEDIATYPE_Video, &MEDIASUBTYPE_RGB32}};
// Both filters share this pin table. The third value of each row marks the output pin.
const AMOVIESETUP_PIN kPins[] = {
    {u"Input", FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, kInputTypes},
    {u"Output", FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, kOutputTypes},
};
const AMOVIESETUP_FILTER kFilter = {&CLSID_TestYuyToRgb, u"Test YUY2 to RGB32", MERIT_NORMAL, 2, kPins};
// MERIT_DO_NOT_USE keeps this filter out of intelligent connection although its types fit just as
// well.
const AMOVIESETUP_FILTER kUnwanted = {&CLSID_TestUnwanted, u"Test unwanted", MERIT_DO_NOT_USE, 2, kPins};

}  // namespace

// The library's DLL entry code looks up this array and the count below by name, so both stay
// outside the unnamed namespace.
CFactoryTemplate g_Templates[] = {
    {u"Test YUY2 to RGB32", &CLSID_TestYuyToRgb, CYuyToRgb::CreateInstance, nullptr, &kFilter},
    {u"Test unwanted", &CLSID_TestUnwanted, CYuyToRgb::CreateUnwanted, nullptr, &kUnwanted},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

// The same library call does both jobs from the table above: TRUE registers its filters, FALSE
// removes them.
STDAPI DllRegisterServer() { return AMovieDllRegisterServer2(TRUE); }
STDAPI DllUnregisterServer() { return AMovieDllRegisterServer2(FALSE); }
