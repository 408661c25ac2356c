// CColorSpaceConverter: a transform filter converting uncompressed video between YUV and RGB formats.
#include "color_space_converter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "colorkernels/kernels.h"

using namespace colorspace;

// Negotiates media types with the neighbouring filters and converts each video sample between YUV
// and RGB through ColorConvert. CheckInputType records the accepted input, GetMediaType builds the
// output offers from that record, and CheckTransform and DecideBufferSize settle the output format
// and buffer size. Transform reads both connection types afresh for each frame and rewrites the
// recorded state from them. It shares m_streamLock with the input check and the snapshot request;
// where a method needs m_csFilter too, that lock is taken first. A requested snapshot is served
// inside Transform, before the frame itself is converted.
CUnknown* CColorSpaceConverter::CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) {
    auto* filter = new (std::nothrow) CColorSpaceConverter(pUnk, phr);
    if (!filter && phr) *phr = E_OUTOFMEMORY;
    return filter;
}

CColorSpaceConverter::CColorSpaceConverter(LPUNKNOWN pUnk, HRESULT*)
    : CTransformFilter(TEXT("KV Color Space Converter"), pUnk, CLSID_KVColorSpaceConverter) {}

// Each cast selects the base whose method table matches the requested interface; a reinterpret of
// this would hand out the wrong one.
STDMETHODIMP CColorSpaceConverter::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, IID_ISpecifyPropertyPages))
        return GetInterface(static_cast<ISpecifyPropertyPages*>(this), ppv);
    if (IsEqualIID(riid, IID_IColorSpaceSettings)) return GetInterface(static_cast<IColorSpaceSettings*>(this), ppv);
    if (IsEqualIID(riid, IID_IColorSpaceInfo)) return GetInterface(static_cast<IColorSpaceInfo*>(this), ppv);
    if (IsEqualIID(riid, IID_IColorSpaceSnapshot)) return GetInterface(static_cast<IColorSpaceSnapshot*>(this), ppv);
    return CTransformFilter::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CColorSpaceConverter::GetPages(CAUUID* pPages) {
    if (!pPages) return E_POINTER;
    pPages->cElems = 1;
    // COM has the caller free this array with CoTaskMemFree, so it must come from the task
    // allocator.
    pPages->pElems = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID)));
    if (!pPages->pElems) {
        pPages->cElems = 0;
        return E_OUTOFMEMORY;
    }
    pPages->pElems[0] = CLSID_KVColorSpacePage;
    return S_OK;
}

// The settings are plain values read at the next connection; they take no lock.
STDMETHODIMP CColorSpaceConverter::GetInFormatType(int* value) {
    *value = m_inFormatType;
    return S_OK;
}
// 1 admits only FORMAT_VideoInfo and 2 only FORMAT_VideoInfo2; with other values CheckInputType
// skips this test.
STDMETHODIMP CColorSpaceConverter::SetInFormatType(int value) {
    m_inFormatType = value;
    return S_OK;
}
STDMETHODIMP CColorSpaceConverter::GetOutFormatType(int* value) {
    *value = m_outFormatType;
    return S_OK;
}
// Stored unchecked: a value outside 0..2 shows up later, when GetMediaType refuses every position.
STDMETHODIMP CColorSpaceConverter::SetOutFormatType(int value) {
    m_outFormatType = value;
    return S_OK;
}
STDMETHODIMP CColorSpaceConverter::GetAspect(int* value) {
    *value = m_aspect;
    return S_OK;
}
STDMETHODIMP CColorSpaceConverter::GetInSubtype(int* value) {
    *value = m_inSubtype;
    return S_OK;
}
// 0 leaves the subtype open. A value SubtypeOf does not know makes CheckInputType refuse every
// input.
STDMETHODIMP CColorSpaceConverter::SetInSubtype(int value) {
    m_inSubtype = value;
    return S_OK;
}
STDMETHODIMP CColorSpaceConverter::GetOutSubtype(int* value) {
    *value = m_outSubtype;
    return S_OK;
}
STDMETHODIMP CColorSpaceConverter::SetOutSubtype(int value) {
    m_outSubtype = value;
    return S_OK;
}

// The new aspect reaches the renderer through a reconnection of the output, with
// the graph stopped around it and put back in its state after.
STDMETHODIMP CColorSpaceConverter::SetAspect(int value) {
    // Stored before the graph is looked up, so without a graph the value still serves the next
    // output type that GetMediaType builds.
    m_aspect = value;
    IFilterGraph* graph = GetFilterGraph();
    if (!graph) return S_OK;
    IMediaControl* control = nullptr;
    if (FAILED(graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control))) || !control) return S_OK;
    OAFilterState state = State_Stopped;
    // INFINITE waits for a pending state change to finish, so the state put back below is a
    // settled one.
    control->GetState(INFINITE, &state);
    if (state != State_Stopped) control->Stop();
    graph->Reconnect(m_pOutput);
    if (state == State_Running) control->Run();
    else if (state == State_Paused) control->Pause();
    // Balances the QueryInterface above; GetFilterGraph adds no reference, so the graph itself is
    // not released.
    control->Release();
    return S_OK;
}

STDMETHODIMP CColorSpaceConverter::GetI420Input(int* value) {
    CAutoLock lock(&m_streamLock);
    *value = m_uFirst;
    return S_OK;
}

// A flag, not a count: several requests before the next frame yield one picture.
STDMETHODIMP CColorSpaceConverter::RequestSnapshot() {
    CAutoLock lock(&m_streamLock);
    m_snapshotRequested = 1;
    return S_OK;
}

// Magnitudes without sign: a top-down input of height -480 reports 480.
STDMETHODIMP CColorSpaceConverter::GetSize(int* width, int* height) {
    *width = m_width;
    *height = m_height;
    return S_OK;
}

// With a null callback a pending request is used up without a picture.
STDMETHODIMP CColorSpaceConverter::SetCallback(void* context, ColorSnapshotCallback callback) {
    m_snapshotContext = context;
    m_snapshotCallback = callback;
    return S_OK;
}

// The members are written only after every test has passed, so a refused type leaves the record of
// the last accepted one intact.
HRESULT CColorSpaceConverter::CheckInputType(const CMediaType* mtIn) {
    if (!IsEqualGUID(*mtIn->Type(), MEDIATYPE_Video)) return E_INVALIDARG;
    if (m_inFormatType == 1 && !IsEqualGUID(*mtIn->FormatType(), FORMAT_VideoInfo)) return E_INVALIDARG;
    if (m_inFormatType == 2 && !IsEqualGUID(*mtIn->FormatType(), FORMAT_VideoInfo2)) return E_INVALIDARG;
    if (m_inSubtype != 0) {
        const GUID* wanted = SubtypeOf(m_inSubtype);
        if (!wanted || !IsEqualGUID(*mtIn->Subtype(), *wanted)) return E_INVALIDARG;
    }
    InputHeader header;
    if (FAILED(ReadInputHeader(*mtIn, &header))) return E_FAIL;
    const BITMAPINFOHEADER& bih = header.Bitmap();
    BOOL uFirst = FALSE;
    int kind = InputFormatOf(*mtIn->Subtype(), bih.biCompression, &uFirst);
    if (kind == 0) return E_INVALIDARG;
    // A picture the converters cannot walk (odd sizes of subsampled formats,
    // absurd sizes) is refused here rather than converted past its buffer.
    if (bih.biWidth == INT32_MIN || bih.biHeight == INT32_MIN) return E_INVALIDARG;
    // The magnitude of INT32_MIN does not fit an int, hence the test before std::abs. A negative
    // height only states top-down row order.
    int width = std::abs(bih.biWidth), height = std::abs(bih.biHeight);
    if (!ColorSizeFits(kind, width, height) || ColorImageBytes(kind, width, height) == 0) return E_INVALIDARG;

    CAutoLock lock(&m_streamLock);
    m_inputType = *mtIn;
    m_inputHeader = header;
    m_width = width;
    m_height = height;
    m_inputKind = kind;
    m_uFirst = uFirst ? 1 : 0;
    return S_OK;
}

// iPosition indexes the list OutputEntries makes for the input kind and the output settings: with
// three entries, 0 to 2 give a type and 3 is refused.
HRESULT CColorSpaceConverter::GetMediaType(int iPosition, CMediaType* pMediaType) {
    CAutoLock lock(&m_csFilter);
    if (!m_pInput->IsConnected()) return E_UNEXPECTED;
    if (iPosition < 0) return E_INVALIDARG;
    if (m_outFormatType < 0 || m_outFormatType > 2) return E_INVALIDARG;
    const OutputEntry* entries[16];
    int count = OutputEntries(m_inputKind, m_outSubtype, m_outFormatType, entries, 16);
    if (iPosition >= count) return E_INVALIDARG;
    *pMediaType = m_pOutput->CurrentMediaType();
    InputHeader header;
    {
        // Transform rewrites the header for each frame, so it is copied under the stream lock,
        // which is let go before the type is built.
        CAutoLock streamLock(&m_streamLock);
        header = m_inputHeader;
    }
    return BuildOutputType(*entries[iPosition], header, m_aspect, pMediaType);
}

// Accepts a video output in a VideoInfo or VideoInfo2 block whose subtype some
// converter produces from this input, at a size that format can hold.
HRESULT CColorSpaceConverter::CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) {
    if (!IsEqualGUID(*mtOut->Type(), MEDIATYPE_Video)) return VFW_E_TYPE_NOT_ACCEPTED;
    InputHeader out;
    if (FAILED(ReadInputHeader(*mtOut, &out))) return VFW_E_TYPE_NOT_ACCEPTED;
    int outFormat = OutputFormatOf(*mtOut->Subtype());
    InputHeader in;
    if (outFormat == 0 || FAILED(ReadInputHeader(*mtIn, &in))) return VFW_E_TYPE_NOT_ACCEPTED;
    // The U and V order has no bearing on whether a format pair can be converted, so it is not
    // asked for.
    int inFormat = InputFormatOf(*mtIn->Subtype(), in.Bitmap().biCompression, nullptr);
    if (!ColorCanConvert(inFormat, outFormat)) return VFW_E_TYPE_NOT_ACCEPTED;
    const BITMAPINFOHEADER& bih = out.Bitmap();
    if (bih.biWidth == INT32_MIN || bih.biHeight == INT32_MIN) return VFW_E_TYPE_NOT_ACCEPTED;
    // The size need not match the input's, as Transform converts only the region common to both
    // pictures.
    if (ColorImageBytes(outFormat, std::abs(bih.biWidth), std::abs(bih.biHeight)) == 0) return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

HRESULT CColorSpaceConverter::DecideBufferSize(IMemAllocator* pAllocator, ALLOCATOR_PROPERTIES* pprop) {
    if (!m_pInput->IsConnected()) return E_UNEXPECTED;
    const CMediaType& mt = m_pOutput->CurrentMediaType();
    // The buffer holds at least the whole picture of the output type, whatever
    // sample size the type states.
    SIZE_T needed = mt.IsFixedSize() ? mt.GetSampleSize() : 0;
    InputHeader out;
    // If the header cannot be read, the stated sample size stands alone.
    if (SUCCEEDED(ReadInputHeader(mt, &out))) {
        const BITMAPINFOHEADER& bih = out.Bitmap();
        int format = OutputFormatOf(*mt.Subtype());
        if (format && bih.biWidth != INT32_MIN && bih.biHeight != INT32_MIN)
            needed = std::max(needed, ColorImageBytes(format, std::abs(bih.biWidth), std::abs(bih.biHeight)));
    }
    // cbBuffer is a LONG: a larger value would turn negative in the cast below.
    if (needed > 0x7FFFFFFF) return E_INVALIDARG;
    pprop->cBuffers = 1;
    pprop->cbBuffer = (LONG)needed;
    ALLOCATOR_PROPERTIES actual;
    HRESULT hr = pAllocator->SetProperties(pprop, &actual);
    if (FAILED(hr)) return hr;
    // An allocator may succeed and still grant less than asked; Transform would then drop frames
    // for want of room.
    if (actual.cBuffers < pprop->cBuffers || actual.cbBuffer < pprop->cbBuffer) return E_INVALIDARG;
    return S_OK;
}

// Changes no state: it only refuses to start when the recorded input type has no readable header.
HRESULT CColorSpaceConverter::StartStreaming() {
    CAutoLock lock(&m_csFilter);
    CAutoLock streamLock(&m_streamLock);
    InputHeader header;
    if (FAILED(ReadInputHeader(m_inputType, &header))) return E_FAIL;
    return S_OK;
}

// A snapshot request still pending here survives the stop, since only TakeSnapshot clears it.
HRESULT CColorSpaceConverter::StopStreaming() { return S_OK; }

HRESULT CColorSpaceConverter::CopySampleProperties(IMediaSample* pIn, IMediaSample* pOut) {
    REFERENCE_TIME start = 0, stop = 0;
    if (pIn->GetTime(&start, &stop) == S_OK) pOut->SetTime(&start, &stop);
    LONGLONG mediaStart = 0, mediaStop = 0;
    if (pIn->GetMediaTime(&mediaStart, &mediaStop) == S_OK) pOut->SetMediaTime(&mediaStart, &mediaStop);
    // S_FALSE is a success code that means no, so SUCCEEDED could not tell the answers apart. Any
    // other result is a failure and ends the frame.
    HRESULT hr = pIn->IsSyncPoint();
    if (hr == S_OK) pOut->SetSyncPoint(TRUE);
    else if (hr == S_FALSE) pOut->SetSyncPoint(FALSE);
    else return E_UNEXPECTED;
    hr = pIn->IsPreroll();
    if (hr == S_OK) pOut->SetPreroll(TRUE);
    else if (hr == S_FALSE) pOut->SetPreroll(FALSE);
    else return E_UNEXPECTED;
    hr = pIn->IsDiscontinuity();
    if (hr == S_OK) pOut->SetDiscontinuity(TRUE);
    else if (hr == S_FALSE) pOut->SetDiscontinuity(FALSE);
    else return E_UNEXPECTED;
    return S_OK;
}

// Returns S_OK for a converted frame and S_FALSE, so that nothing is delivered,
// for a frame that cannot be converted: the output buffer then holds no picture.
HRESULT CColorSpaceConverter::Transform(IMediaSample* pIn, IMediaSample* pOut) {
    // Held for the whole frame, the snapshot callback included, so input checks and snapshot
    // requests wait until it is done.
    CAutoLock lock(&m_streamLock);
    HRESULT hr = CopySampleProperties(pIn, pOut);
    if (FAILED(hr)) return hr;

    BYTE* src = nullptr;
    BYTE* dst = nullptr;
    if (FAILED(pIn->GetPointer(&src)) || FAILED(pOut->GetPointer(&dst)) || !src || !dst) return S_FALSE;

    // CheckInputType may last have recorded a type that was tried but not connected; the pin's
    // current type replaces it.
    m_inputType = m_pInput->CurrentMediaType();
    IPin* downstream = m_pOutput->GetConnected();
    if (!downstream) return S_FALSE;
    AM_MEDIA_TYPE downstreamType{};
    hr = downstream->ConnectionMediaType(&downstreamType);
    if (FAILED(hr)) return hr;
    // The assignment copies the format block, so the one ConnectionMediaType allocated can be
    // freed right after.
    m_outputType = downstreamType;
    FreeMediaType(downstreamType);

    InputHeader in, out;
    if (FAILED(ReadInputHeader(m_inputType, &in)) || FAILED(ReadInputHeader(m_outputType, &out))) return S_FALSE;
    m_inputHeader = in;
    const BITMAPINFOHEADER& ib = in.Bitmap();
    const BITMAPINFOHEADER& ob = out.Bitmap();
    BOOL uFirst = FALSE;
    int inFormat = InputFormatOf(*m_inputType.Subtype(), ib.biCompression, &uFirst);
    m_uFirst = uFirst ? 1 : 0;
    if (ib.biWidth == INT32_MIN || ib.biHeight == INT32_MIN || ob.biWidth == INT32_MIN || ob.biHeight == INT32_MIN)
        return S_FALSE;
    int width = std::abs(ib.biWidth), height = std::abs(ib.biHeight);
    int outWidth = std::abs(ob.biWidth), outHeight = std::abs(ob.biHeight);
    // A positive DIB height means that the bottom row comes first in memory.
    bool bottomUp = ob.biHeight > 0;
    m_width = width;
    m_height = height;

    SIZE_T inBytes = ColorImageBytes(inFormat, width, height);
    // The sign is tested before the cast, because a negative length would become a huge SIZE_T and
    // pass the comparison.
    if (inBytes == 0 || pIn->GetActualDataLength() < 0 || (SIZE_T)pIn->GetActualDataLength() < inBytes) return S_FALSE;

    int outFormat = OutputFormatOf(*m_outputType.Subtype());
    m_outputKind = OutputKindOf(outFormat, bottomUp);
    if (m_outputKind == kOutputNone) return S_FALSE;
    SIZE_T outBytes = ColorImageBytes(outFormat, outWidth, outHeight);
    // Room is required for the whole output picture, even when the common region is smaller.
    if (outBytes == 0 || pOut->GetSize() < 0 || (SIZE_T)pOut->GetSize() < outBytes) return S_FALSE;

    int paletteEntries = 0;
    // Only 8-bit input looks colours up; other formats go on with a null palette and zero entries.
    const BYTE* palette = inFormat == kColorRgb8 ? PaletteOf(m_inputType, in, &paletteEntries) : nullptr;

    // Placed after the length check, so the source holds a full frame, and before the region is
    // cut, so the snapshot keeps the whole input size.
    if (m_snapshotRequested) TakeSnapshot(src, m_inputType, in);

    // The common region, cut to whole pixel pairs and 2×2 blocks where a format needs them.
    int w = std::min(width, outWidth), h = std::min(height, outHeight);
    // Holding the other dimension at 2 tests the width alone. If either format needs pairs,
    // clearing the lowest bit turns 641 into 640.
    if (!ColorSizeFits(inFormat, w, 2) || !ColorSizeFits(outFormat, w, 2)) w &= ~1;
    if (!ColorSizeFits(inFormat, 2, h) || !ColorSizeFits(outFormat, 2, h)) h &= ~1;

    // The job carries both full picture sizes beside the common region: 720×480 into 640×480 gives
    // srcWidth 720, dstWidth 640 and width 640.
    ColorJob job;
    job.inFormat = inFormat;
    job.src = src;
    job.srcWidth = width;
    job.srcHeight = height;
    job.uFirst = uFirst;
    job.palette = palette;
    job.paletteEntries = paletteEntries;
    job.outFormat = outFormat;
    job.outBottomUp = bottomUp;
    job.dst = dst;
    job.dstWidth = outWidth;
    job.dstHeight = outHeight;
    job.width = w;
    job.height = h;
    if (!ColorConvert(job)) return S_FALSE;
    // Covers the full output picture, not just the converted region.
    pOut->SetActualDataLength((LONG)outBytes);
    return S_OK;
}

// The whole input frame as bottom-up RGB24 with unpadded rows, handed to the
// callback. A failed allocation drops the snapshot.
void CColorSpaceConverter::TakeSnapshot(const BYTE* src, const AM_MEDIA_TYPE& inType, const InputHeader& header) {
    // Cleared first, so every exit below uses the request up, and a request made from within the
    // callback counts for a later frame.
    m_snapshotRequested = 0;
    if (!m_snapshotCallback) return;
    // Local copies, because the callback receives pointers to them and must not reach the members.
    int width = m_width, height = m_height;
    // At width 5 a padded row takes 16 bytes, 15 of them pixels. The closing loop moves row 1 from
    // offset 16 to 15; going upwards, it overwrites no row that has yet to move, and memmove copes
    // with the overlap.
    LONG stride = ColorRowBytes(kColorRgb24, width);
    std::vector<BYTE> picture;
    // Keeps an allocation failure from leaving Transform as an exception; the frame is still
    // converted.
    try {
        picture.resize((size_t)stride * height);
    } catch (...) {
        return;
    }
    BOOL uFirst = FALSE;
    ColorJob job;
    job.inFormat = InputFormatOf(inType.subtype, header.Bitmap().biCompression, &uFirst);
    job.src = src;
    // Equal sizes on both sides convert the whole frame without cropping.
    job.srcWidth = job.dstWidth = job.width = width;
    job.srcHeight = job.dstHeight = job.height = height;
    job.uFirst = uFirst;
    if (job.inFormat == kColorRgb8) job.palette = PaletteOf(inType, header, &job.paletteEntries);
    job.outFormat = kColorRgb24;
    job.outBottomUp = TRUE;
    job.dst = picture.data();
    if (!ColorConvert(job)) return;
    // Close the four-byte row padding up: the callback's rows are width × 3 bytes.
    for (int y = 1; y < height; ++y)
        std::memmove(picture.data() + (size_t)y * width * 3, picture.data() + (size_t)y * stride, (size_t)width * 3);
    // The pixels are freed when this method returns, so a callback that needs them longer must
    // copy them. It runs under m_streamLock, and a slow one holds up the stream.
    m_snapshotCallback(m_snapshotContext, picture.data(), &width, &height);
}
