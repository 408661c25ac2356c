// CDaubexFilter: an in-place video filter that hides logos by smearing up to three rectangles of every frame.
#include "daubex_filter.h"
#include "dshow/base/cprop.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "daubex_kernels.h"

namespace {

// Smears the enabled rectangles in each passing sample and then, if switched on, clamps the levels
// of the whole buffer. Type checks store the accepted bitmap header and derive the default
// rectangles from it; the first sample after a start replaces that header by the downstream
// connection's, and Transform works out the row layout from it. Header, rectangles, enables and
// threshold are shared by the streaming thread and the callers of the settings methods, so they
// are used under m_regionLock.
const GUID* const kSubtypes[] = {&MEDIASUBTYPE_YUY2, &MEDIASUBTYPE_UYVY, &MEDIASUBTYPE_RGB24, &MEDIASUBTYPE_RGB32,
                                 &MEDIASUBTYPE_ARGB32};

// Where a format block keeps its BITMAPINFOHEADER.
constexpr ULONG kVideoInfoHeaderAt = 48;
// VIDEOINFOHEADER2 has 24 more bytes ahead of its bitmap header than VIDEOINFOHEADER.
constexpr ULONG kVideoInfo2HeaderAt = 72;

bool ValidRegion(int region) { return region >= 0 && region < CDaubexFilter::kRegions; }

// Rounds a row's bits up to a multiple of 32: 161 pixels of 24 bits are 3864 bits, rounded to
// 3872, so 484 bytes.
LONG DibStride(const BITMAPINFOHEADER& h) { return ((h.biWidth * h.biBitCount + 31) & ~31) / 8; }

}  // namespace

CUnknown* CDaubexFilter::CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) {
    auto* filter = new (std::nothrow) CDaubexFilter(pUnk, phr);
    if (!filter && phr) *phr = E_OUTOFMEMORY;
    return filter;
}

CDaubexFilter::CDaubexFilter(LPUNKNOWN pUnk, HRESULT* phr)
    : CTransInPlaceFilter(TEXT("KV Video Daubex"), pUnk, CLSID_Daubex, phr, true) {}

// The casts select the vtable to hand out, since several bases derive from IUnknown.
STDMETHODIMP CDaubexFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    CheckPointer(ppv, E_POINTER);
    if (IsEqualIID(riid, IID_IDaubexThreshold)) return GetInterface(static_cast<IDaubexThreshold*>(this), ppv);
    if (IsEqualIID(riid, IID_IDaubexRegions)) return GetInterface(static_cast<IDaubexRegions*>(this), ppv);
    if (IsEqualIID(riid, IID_ISpecifyPropertyPages))
        return GetInterface(static_cast<ISpecifyPropertyPages*>(this), ppv);
    return CTransInPlaceFilter::NonDelegatingQueryInterface(riid, ppv);
}

// Accepting a type takes its frame header and puts the rectangles back to their
// defaults (the enable values stay).
HRESULT CDaubexFilter::CheckInputType(const CMediaType* mt) {
    CheckPointer(mt, E_POINTER);
    bool subtype = false;
    for (const GUID* s : kSubtypes) subtype |= IsEqualGUID(*mt->Subtype(), *s);
    // The length test must come before the cast below, which reads bmiHeader from the block.
    if (!IsEqualGUID(*mt->Type(), MEDIATYPE_Video) || !subtype || !IsEqualGUID(*mt->FormatType(), FORMAT_VideoInfo) ||
        !mt->Format() || mt->FormatLength() < sizeof(VIDEOINFOHEADER))
        return E_INVALIDARG;
    CAutoLock lock(&m_regionLock);
    // A refused type never gets here, so it leaves header and rectangles untouched.
    m_header = reinterpret_cast<const VIDEOINFOHEADER*>(mt->Format())->bmiHeader;
    const LONG w = m_header.biWidth, h = std::labs(m_header.biHeight);
    // For 720 by 576, or -576, the lines run from 230 to 345 (1152 / 5 and 1728 / 5, rounded down)
    // and the first rectangle from column 72 to 216.
    const LONG top = 2 * h / 5, bottom = 3 * h / 5;
    m_regions[0].rect = {w / 10, top, 3 * w / 10, bottom};
    m_regions[1].rect = {4 * w / 10, top, 6 * w / 10, bottom};
    m_regions[2].rect = {7 * w / 10, top, 9 * w / 10, bottom};
    return S_OK;
}

// CheckInputType writes m_header, so the input's header is copied aside before the output's
// replaces it. Once both types have passed, m_header and the rectangles are those of the output
// type.
HRESULT CDaubexFilter::CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) {
    CheckPointer(mtIn, E_POINTER);
    CheckPointer(mtOut, E_POINTER);
    HRESULT hr = CheckInputType(mtIn);
    if (FAILED(hr)) return hr;
    BITMAPINFOHEADER in;
    {
        CAutoLock lock(&m_regionLock);
        in = m_header;
    }
    hr = CheckInputType(mtOut);
    if (FAILED(hr)) return hr;
    CAutoLock lock(&m_regionLock);
    // The sign of the height counts too: 576 against -576 is refused, as rows are not flipped in
    // place.
    return m_header.biWidth == in.biWidth && m_header.biHeight == in.biHeight ? S_OK : E_INVALIDARG;
}

HRESULT CDaubexFilter::StartStreaming() {
    CAutoLock lock(&m_regionLock);
    // Makes the next Transform read the output connection's header again.
    m_headerRefreshed = FALSE;
    return S_OK;
}

HRESULT CDaubexFilter::StopStreaming() {
    CAutoLock lock(&m_regionLock);  // waits for a frame being drawn
    return S_OK;
}

// The downstream end decides the frame's layout: its header is taken once per run. A
// format block too short to hold one leaves the header as it was.
void CDaubexFilter::RefreshHeaderFromOutput() {
    // Set before anything can fail, so the peer is asked once per run whatever it answers. The
    // caller holds m_regionLock.
    m_headerRefreshed = TRUE;
    // GetConnected adds no reference, so the peer is not released here.
    IPin* peer = m_pOutput ? m_pOutput->GetConnected() : nullptr;
    if (!peer) return;
    AM_MEDIA_TYPE mt{};
    if (FAILED(peer->ConnectionMediaType(&mt))) return;
    ULONG at = 0;
    if (IsEqualGUID(mt.formattype, FORMAT_VideoInfo)) at = kVideoInfoHeaderAt;
    else if (IsEqualGUID(mt.formattype, FORMAT_VideoInfo2)) at = kVideoInfo2HeaderAt;
    // With a 40-byte bitmap header, this asks for 88 bytes of VideoInfo or 112 of VideoInfo2.
    if (at && mt.pbFormat && mt.cbFormat >= at + sizeof(BITMAPINFOHEADER))
        std::memcpy(&m_header, mt.pbFormat + at, sizeof m_header);
    FreeMediaType(mt);
}

HRESULT CDaubexFilter::Transform(IMediaSample* pSample) {
    // Held for the whole frame, so a setting changed meanwhile applies from the next sample on.
    CAutoLock lock(&m_regionLock);
    if (!m_headerRefreshed) RefreshHeaderFromOutput();
    BYTE* data = nullptr;
    // S_OK lets the base class deliver the sample unchanged; an error would end the stream.
    if (FAILED(pSample->GetPointer(&data)) || !data) return S_OK;
    const long length = pSample->GetActualDataLength();

    const int width = m_header.biWidth;
    const int height = std::abs(m_header.biHeight);
    const int bytesPerPixel = (m_header.biBitCount + 7) / 8;
    const bool rgb = m_header.biCompression == BI_RGB;
    // RGB rows are DIB rows, padded to whole 32-bit words; only they can be bottom-up.
    const LONG stride = rgb ? DibStride(m_header) : static_cast<LONG>(width) * bytesPerPixel;
    const bool bottomUp = rgb && m_header.biHeight > 0;
    if (width <= 0 || height <= 0 || bytesPerPixel <= 0 || length < static_cast<long long>(stride) * height)
        return S_OK;  // not the picture the header tells of: left as it is

    // Drawn in index order on one buffer: where regions overlap, the later one averages bytes
    // already smeared.
    for (const Region& r : m_regions)
        if (r.enable) logoregion::SmearRegion(data, width, height, stride, r.rect, bytesPerPixel, bottomUp);
    // Runs last, so it also covers the smeared bytes.
    if (m_thresholdEnable) logoregion::ClampLevels(data, length, m_threshold);
    return S_OK;
}

HRESULT CDaubexFilter::ReconnectOutput() {
    if (!m_pOutput->IsConnected()) return S_FALSE;
    IPin* peer = m_pOutput->GetConnected();
    const CMediaType& mt = m_pInput->CurrentMediaType();
    if (peer->QueryAccept(&mt) == S_OK) return m_pGraph ? m_pGraph->Reconnect(m_pOutput) : E_UNEXPECTED;
    IGraphBuilder* builder = nullptr;
    if (!m_pGraph || FAILED(m_pGraph->QueryInterface(IID_IGraphBuilder, reinterpret_cast<void**>(&builder))))
        return E_UNEXPECTED;
    // Keeps the peer alive while neither pin is connected to the other.
    peer->AddRef();
    m_pOutput->Disconnect();
    peer->Disconnect();
    // Unlike a plain reconnection, this may put other filters in between. If it fails, the old
    // connection is not restored.
    HRESULT hr = builder->Connect(m_pOutput, peer);
    peer->Release();
    builder->Release();
    return hr;
}

// ---- settings

STDMETHODIMP CDaubexFilter::SetRegionEnable(int region, int enable) {
    if (!ValidRegion(region)) return E_INVALIDARG;
    CAutoLock lock(&m_regionLock);
    // Stored as given and read back the same; Transform tests it only for non-zero.
    m_regions[region].enable = enable;
    return S_OK;
}

STDMETHODIMP CDaubexFilter::GetRegionEnable(int region, int* enable) {
    CheckPointer(enable, E_POINTER);
    if (!ValidRegion(region)) return E_INVALIDARG;
    CAutoLock lock(&m_regionLock);
    *enable = m_regions[region].enable;
    return S_OK;
}

STDMETHODIMP CDaubexFilter::SetRegionRect(int region, const RECT* rect) {
    CheckPointer(rect, E_POINTER);
    if (!ValidRegion(region)) return E_INVALIDARG;
    CAutoLock lock(&m_regionLock);
    // An empty or inverted rectangle is stored too and draws nothing.
    m_regions[region].rect = *rect;
    return S_OK;
}

STDMETHODIMP CDaubexFilter::GetRegionRect(int region, RECT* rect) {
    CheckPointer(rect, E_POINTER);
    if (!ValidRegion(region)) return E_INVALIDARG;
    CAutoLock lock(&m_regionLock);
    *rect = m_regions[region].rect;
    return S_OK;
}

STDMETHODIMP CDaubexFilter::SetThresholdEnable(int enable) {
    CAutoLock lock(&m_regionLock);
    // Reduced to 0 or 1, unlike the region enables.
    m_thresholdEnable = enable != 0;
    return S_OK;
}

STDMETHODIMP CDaubexFilter::GetThresholdEnable(int* enable) {
    CheckPointer(enable, E_POINTER);
    CAutoLock lock(&m_regionLock);
    *enable = m_thresholdEnable;
    return S_OK;
}

STDMETHODIMP CDaubexFilter::SetThreshold(int threshold) {
    CAutoLock lock(&m_regionLock);
    m_threshold = threshold;
    return S_OK;
}

STDMETHODIMP CDaubexFilter::GetThreshold(int* threshold) {
    CheckPointer(threshold, E_POINTER);
    CAutoLock lock(&m_regionLock);
    *threshold = m_threshold;
    return S_OK;
}

// The caller frees the returned list with CoTaskMemFree.
STDMETHODIMP CDaubexFilter::GetPages(CAUUID* pPages) { return SinglePropertyPage(pPages, CLSID_DaubexPage); }
