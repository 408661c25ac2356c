// The DownSample filter and its module entry points.
#include "downsample/downsample.h"
#include <cstring>
#include "dshow/dllentry.h"
#include "halve.h"

namespace {

// Wraps the halving kernel in a DirectShow transform filter. During connection the input type is
// checked for a supported pixel format and a usable size, and the one output type offered is
// derived from it. While streaming, each frame is halved from the input buffer into the output
// buffer, with sizes worked out again from the connected input type. Negotiation and streaming
// share the same size and stride helpers, so they must keep agreeing on them. The tables at the
// end describe the filter for registration and creation.
const VIDEOINFOHEADER* VideoInfoOf(const CMediaType* mt) {
    if (!IsEqualGUID(*mt->Type(), MEDIATYPE_Video) || !IsEqualGUID(*mt->FormatType(), FORMAT_VideoInfo) ||
        mt->FormatLength() < sizeof(VIDEOINFOHEADER) || !mt->Format())
        return nullptr;
    return reinterpret_cast<const VIDEOINFOHEADER*>(mt->Format());
}

// DIB heights carry a sign: negative means the top line comes first in memory. Sizes are computed
// from the line count alone.
LONG AbsHeight(LONG h) { return h < 0 ? -h : h; }

class CDownSample : public CTransformFilter {
public:
    explicit CDownSample(LPUNKNOWN pUnk) : CTransformFilter(TEXT("DownSample"), pUnk, CLSID_DownSample) {}

    static CUnknown* CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) {
        auto* filter = new CDownSample(pUnk);
        if (!filter && phr) *phr = E_OUTOFMEMORY;
        return filter;
    }

    HRESULT CheckInputType(const CMediaType* mtIn) override {
        const VIDEOINFOHEADER* vih = VideoInfoOf(mtIn);
        if (!vih || downsample::BytesPerPixel(*mtIn->Subtype()) == 0) return VFW_E_TYPE_NOT_ACCEPTED;
        LONG w = vih->bmiHeader.biWidth, h = AbsHeight(vih->bmiHeader.biHeight);
        LONG ow, oh;
        downsample::HalvedSize(*mtIn->Subtype(), w, h, &ow, &oh);
        // The limit of 16384 keeps byte counts within a LONG: 16384 x 4 x 16384 is 2^30. The
        // halved size is tested too, because rounding can leave nothing: a YUY2 width of 2 halves
        // to 1 and is rounded down to 0, while RGB32 accepts that width.
        if (w <= 0 || w > 16384 || h > 16384 || ow <= 0 || oh <= 0) return VFW_E_TYPE_NOT_ACCEPTED;
        return S_OK;
    }

    HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) override {
        if (FAILED(CheckInputType(mtIn))) return VFW_E_TYPE_NOT_ACCEPTED;
        const VIDEOINFOHEADER* out = VideoInfoOf(mtOut);
        if (!out || !IsEqualGUID(*mtOut->Subtype(), *mtIn->Subtype())) return VFW_E_TYPE_NOT_ACCEPTED;
        // This cannot be null, since CheckInputType has already accepted the type.
        const VIDEOINFOHEADER* in = VideoInfoOf(mtIn);
        LONG ow, oh;
        downsample::HalvedSize(*mtIn->Subtype(), in->bmiHeader.biWidth, AbsHeight(in->bmiHeader.biHeight), &ow, &oh);
        // The kernel neither scales to another size nor flips the picture; it copies lines in
        // memory order. The output must therefore have exactly the halved size and the same sign
        // of height as the input.
        if (out->bmiHeader.biWidth != ow || AbsHeight(out->bmiHeader.biHeight) != oh ||
            (out->bmiHeader.biHeight < 0) != (in->bmiHeader.biHeight < 0))
            return VFW_E_TYPE_NOT_ACCEPTED;
        return S_OK;
    }

    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override {
        if (iPosition < 0) return E_INVALIDARG;
        if (!m_pInput->IsConnected()) return E_UNEXPECTED;
        if (iPosition > 0) return VFW_S_NO_MORE_ITEMS;
        *pMediaType = m_pInput->CurrentMediaType();
        // The format block needs no check here because the input pin connected with a type that
        // CheckInputType accepted.
        auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(pMediaType->Format());
        LONG ow, oh;
        downsample::HalvedSize(*pMediaType->Subtype(), vih->bmiHeader.biWidth, AbsHeight(vih->bmiHeader.biHeight), &ow,
                               &oh);
        // A YUY2 input of 720 x -480 becomes 360 x -240 with an image size of 720 x 240 = 172800
        // bytes. The sign is put back because the halved height was computed without it.
        vih->bmiHeader.biWidth = ow;
        vih->bmiHeader.biHeight = vih->bmiHeader.biHeight < 0 ? -oh : oh;
        vih->bmiHeader.biSizeImage = static_cast<DWORD>(OutputImageSize(*pMediaType->Subtype(), ow, oh));
        // The copied rectangles refer to the full-size picture; empty ones stand for the whole
        // image.
        vih->rcSource = RECT{};
        vih->rcTarget = RECT{};
        pMediaType->SetSampleSize(vih->bmiHeader.biSizeImage);
        return S_OK;
    }

    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) override {
        if (!m_pInput->IsConnected()) return E_UNEXPECTED;
        // One buffer is enough for this filter, as Transform keeps no frame between calls. The
        // size is the sample size of the connected output type, which GetMediaType sets to the
        // image size.
        return SetAllocatorAtLeast(pAlloc, pProp, 1, static_cast<LONG>(m_pOutput->CurrentMediaType().GetSampleSize()));
    }

    HRESULT Transform(IMediaSample* pIn, IMediaSample* pOut) override {
        const CMediaType& mt = m_pInput->CurrentMediaType();
        const VIDEOINFOHEADER* vih = VideoInfoOf(&mt);
        if (!vih) return E_UNEXPECTED;
        const GUID& subtype = *mt.Subtype();
        LONG w = vih->bmiHeader.biWidth, h = AbsHeight(vih->bmiHeader.biHeight);
        LONG ow, oh;
        downsample::HalvedSize(subtype, w, h, &ow, &oh);
        const int bpp = downsample::BytesPerPixel(subtype);
        // Both start as null, so a GetPointer call that sets nothing is caught by the check below.
        BYTE *src = nullptr, *dst = nullptr;
        pIn->GetPointer(&src);
        pOut->GetPointer(&dst);
        const LONG need = OutputImageSize(subtype, ow, oh);
        // A short input sample would make the copy read past it: drop such a frame.
        if (!src || !dst || pIn->GetActualDataLength() < downsample::Stride(w, bpp) * h || pOut->GetSize() < need)
            return S_FALSE;
        downsample::Halve(subtype, src, w, h, dst);
        // The output buffer may be larger than the picture, so the valid length is set explicitly.
        pOut->SetActualDataLength(need);
        return S_OK;
    }

private:
    // The stride includes the padding to four bytes: a single RGB24 pixel takes 4 bytes, not 3.
    // GetMediaType announces this size and Transform requires it, so both must use this function.
    static LONG OutputImageSize(const GUID& subtype, LONG w, LONG h) {
        return downsample::Stride(w, downsample::BytesPerPixel(subtype)) * h;
    }
};

// The null subtype registers the pins for video in general; which formats really connect is
// decided in CheckInputType.
const AMOVIESETUP_MEDIATYPE kTypes[] = {{&MEDIATYPE_Video, &MEDIASUBTYPE_NULL}};
const AMOVIESETUP_PIN kPins[] = {
    {u"Input", FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, kTypes},
    {u"Output", FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, kTypes},
};
// This merit keeps the graph builder from inserting the filter by itself, so an application has to
// add it explicitly.
const AMOVIESETUP_FILTER kFilter = {&CLSID_DownSample, u"DownSample", MERIT_DO_NOT_USE, 2, kPins};

}  // namespace

// The base classes' module code finds this table and its count by these exact global names, both
// to create the filter and to register it.
CFactoryTemplate g_Templates[] = {
    {u"DownSample", &CLSID_DownSample, CDownSample::CreateInstance, nullptr, &kFilter},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer() { return AMovieDllRegisterServer2(TRUE); }
STDAPI DllUnregisterServer() { return AMovieDllRegisterServer2(FALSE); }
