// Overlay Mixer: takes the stream of a video-port pin and shows it like the video renderer.
#include "overlay_mixer.h"
#include "registration.h"

namespace dshow::filters {

namespace {

// Shows a video stream through the inherited renderer while the input pin holds the mixing
// settings. Setters check their arguments and store them under m_configLock; the two that move the
// picture, relative position and aspect mode, then call LayoutChanged, and Layout reads both back
// for the renderer. The output pin describes an overlay picture of the input's size and passes on
// the end of the stream, not samples.
const LONG kNominalWidth = 640;
const LONG kNominalHeight = 480;
// The far edge of the window in relative coordinates: 10000 is the full width or height.
const DWORD kRelativeFull = 10000;

}  // namespace

// ---- input ----

MixerInputPin::MixerInputPin(OverlayMixer* mixer, CCritSec* lock, HRESULT* phr)
    : RenderInputPin(mixer, lock, phr), m_mixer(mixer) {
    // The usual key: a dark magenta that pictures seldom hold.
    m_colorKey.KeyType = CK_INDEX | CK_RGB;
    m_colorKey.PaletteIndex = 253;
    m_colorKey.LowColorValue = RGB(16, 0, 16);
    // Low and high are equal, so the default key is a single colour and not a range.
    m_colorKey.HighColorValue = RGB(16, 0, 16);
}

STDMETHODIMP MixerInputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (IsEqualIID(riid, IID_IMixerPinConfig)) return GetInterface(static_cast<IMixerPinConfig*>(this), ppv);
    return RenderInputPin::NonDelegatingQueryInterface(riid, ppv);
}

// Edges are in ten-thousandths of the window, so 0, 0, 5000, 10000 is its left half. An empty or
// reversed rectangle is refused, and since left and top must be below right and bottom, checking
// those two against the limit bounds all four.
STDMETHODIMP MixerInputPin::SetRelativePosition(DWORD dwLeft, DWORD dwTop, DWORD dwRight, DWORD dwBottom) {
    if (dwLeft >= dwRight || dwTop >= dwBottom || dwRight > kRelativeFull || dwBottom > kRelativeFull)
        return E_INVALIDARG;
    {
        // The inner scope releases the lock before LayoutChanged, so m_configLock is not held
        // during the call into the renderer.
        CAutoLock guard(&m_configLock);
        m_relative = RECT{static_cast<LONG>(dwLeft), static_cast<LONG>(dwTop), static_cast<LONG>(dwRight),
                          static_cast<LONG>(dwBottom)};
    }
    m_mixer->LayoutChanged();
    return S_OK;
}

STDMETHODIMP MixerInputPin::GetRelativePosition(DWORD* pdwLeft, DWORD* pdwTop, DWORD* pdwRight, DWORD* pdwBottom) {
    if (!pdwLeft || !pdwTop || !pdwRight || !pdwBottom) return E_POINTER;
    // One lock covers all four reads, so the caller never gets edges from two different settings.
    CAutoLock guard(&m_configLock);
    *pdwLeft = static_cast<DWORD>(m_relative.left);
    *pdwTop = static_cast<DWORD>(m_relative.top);
    *pdwRight = static_cast<DWORD>(m_relative.right);
    *pdwBottom = static_cast<DWORD>(m_relative.bottom);
    return S_OK;
}

STDMETHODIMP MixerInputPin::SetZOrder(DWORD dwZOrder) {
    CAutoLock guard(&m_configLock);
    // No LayoutChanged follows, because Layout does not use the Z order.
    m_zOrder = dwZOrder;
    return S_OK;
}

STDMETHODIMP MixerInputPin::GetZOrder(DWORD* pdwZOrder) {
    CheckPointer(pdwZOrder, E_POINTER);
    CAutoLock guard(&m_configLock);
    *pdwZOrder = m_zOrder;
    return S_OK;
}

STDMETHODIMP MixerInputPin::SetColorKey(COLORKEY* pColorKey) {
    CheckPointer(pColorKey, E_POINTER);
    // Bits other than these two are refused, but a KeyType of 0, meaning no colour key, passes.
    // The palette index is checked only when CK_INDEX is set.
    if (pColorKey->KeyType & ~static_cast<DWORD>(CK_INDEX | CK_RGB)) return E_INVALIDARG;
    if ((pColorKey->KeyType & CK_INDEX) && pColorKey->PaletteIndex > 255) return E_INVALIDARG;
    CAutoLock guard(&m_configLock);
    m_colorKey = *pColorKey;
    return S_OK;
}

STDMETHODIMP MixerInputPin::GetColorKey(COLORKEY* pColorKey, DWORD* pColor) {
    // Either pointer may be null, but not both. With the default key, which has both type bits
    // set, pColor receives RGB(16, 0, 16) and not the palette index.
    if (!pColorKey && !pColor) return E_POINTER;
    CAutoLock guard(&m_configLock);
    if (pColorKey) *pColorKey = m_colorKey;
    // The colour the key stands for on a true-colour surface.
    if (pColor) *pColor = (m_colorKey.KeyType & CK_RGB) ? m_colorKey.LowColorValue : m_colorKey.PaletteIndex;
    return S_OK;
}

STDMETHODIMP MixerInputPin::SetBlendingParameter(DWORD dwBlendingParameter) {
    // The value is unsigned, so the upper bound is the whole check; 255 is also the initial value.
    if (dwBlendingParameter > 255) return E_INVALIDARG;
    CAutoLock guard(&m_configLock);
    m_blending = dwBlendingParameter;
    return S_OK;
}

STDMETHODIMP MixerInputPin::GetBlendingParameter(DWORD* pdwBlendingParameter) {
    CheckPointer(pdwBlendingParameter, E_POINTER);
    CAutoLock guard(&m_configLock);
    *pdwBlendingParameter = m_blending;
    return S_OK;
}

STDMETHODIMP MixerInputPin::SetAspectRatioMode(AM_ASPECT_RATIO_MODE amAspectRatioMode) {
    // The range test relies on these two being the first and last values of the enumeration.
    if (amAspectRatioMode < AM_ARMODE_STRETCHED || amAspectRatioMode > AM_ARMODE_STRETCHED_AS_PRIMARY)
        return E_INVALIDARG;
    {
        CAutoLock guard(&m_configLock);
        m_aspect = amAspectRatioMode;
    }
    m_mixer->LayoutChanged();
    return S_OK;
}

STDMETHODIMP MixerInputPin::GetAspectRatioMode(AM_ASPECT_RATIO_MODE* pamAspectRatioMode) {
    CheckPointer(pamAspectRatioMode, E_POINTER);
    CAutoLock guard(&m_configLock);
    *pamAspectRatioMode = m_aspect;
    return S_OK;
}

STDMETHODIMP MixerInputPin::SetStreamTransparent(BOOL bStreamTransparent) {
    CAutoLock guard(&m_configLock);
    // Any nonzero value is stored as TRUE, so the getter returns exactly TRUE or FALSE.
    m_transparent = bStreamTransparent ? TRUE : FALSE;
    return S_OK;
}

STDMETHODIMP MixerInputPin::GetStreamTransparent(BOOL* pbStreamTransparent) {
    CheckPointer(pbStreamTransparent, E_POINTER);
    CAutoLock guard(&m_configLock);
    *pbStreamTransparent = m_transparent;
    return S_OK;
}

// Returns a copy taken under the lock, so Layout can use it without holding m_configLock.
AM_ASPECT_RATIO_MODE MixerInputPin::AspectMode() {
    CAutoLock guard(&m_configLock);
    return m_aspect;
}

RECT MixerInputPin::RelativePosition() {
    CAutoLock guard(&m_configLock);
    return m_relative;
}

// ---- output ----

MixerOutputPin::MixerOutputPin(OverlayMixer* mixer, CCritSec* lock, HRESULT* phr)
    : CBaseOutputPin("Overlay Mixer output", mixer, lock, phr, u"Output"), m_mixer(mixer) {}

HRESULT MixerOutputPin::CheckMediaType(const CMediaType* pmt) {
    // The major type and subtype decide; the format block is not looked at.
    return pmt->majortype == MEDIATYPE_Video && pmt->subtype == MEDIASUBTYPE_Overlay ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT MixerOutputPin::GetMediaType(int iPosition, CMediaType* pmt) {
    if (iPosition < 0) return E_INVALIDARG;
    // VFW_S_NO_MORE_ITEMS is a success code, so a caller listing types must compare with S_OK and
    // not use SUCCEEDED.
    if (iPosition > 0) return VFW_S_NO_MORE_ITEMS;
    VIDEOINFOHEADER vih{};
    // The size is read at each call: a type fetched before the input is connected carries the
    // nominal 640 by 480, a later one the real picture size.
    m_mixer->ImageSize(&vih.bmiHeader.biWidth, &vih.bmiHeader.biHeight);
    vih.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    vih.bmiHeader.biPlanes = 1;
    vih.bmiHeader.biBitCount = 32;
    vih.bmiHeader.biCompression = BI_RGB;
    pmt->InitMediaType();
    pmt->SetType(&MEDIATYPE_Video);
    pmt->SetSubtype(&MEDIASUBTYPE_Overlay);
    pmt->SetFormatType(&FORMAT_VideoInfo);
    pmt->SetFormat(reinterpret_cast<BYTE*>(&vih), sizeof(vih));
    pmt->SetTemporalCompression(FALSE);
    return S_OK;
}

HRESULT MixerOutputPin::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest) {
    // Nothing but the end of the stream travels on this connection.
    pRequest->cBuffers = std::max<LONG>(pRequest->cBuffers, 1);
    // The allocator still needs usable properties, so each field is raised to at least 1 while
    // larger requests stay: 0 becomes 1, 4096 remains 4096.
    pRequest->cbBuffer = std::max<LONG>(pRequest->cbBuffer, 1);
    pRequest->cbAlign = std::max<LONG>(pRequest->cbAlign, 1);
    // What the allocator actually granted is not examined; the result of SetProperties alone
    // decides.
    ALLOCATOR_PROPERTIES actual{};
    return pAlloc->SetProperties(pRequest, &actual);
}

// ---- filter ----

OverlayMixer::OverlayMixer(LPUNKNOWN pUnk, HRESULT* phr)
    : VideoRenderer(pUnk, CLSID_OverlayMixer, "Overlay Mixer", phr) {
    // m_pin is the inherited input slot. It must hold a MixerInputPin, because Layout casts it to
    // that type without a check.
    m_pin = std::make_unique<MixerInputPin>(this, &m_lock, phr);
    m_output = std::make_unique<MixerOutputPin>(this, &m_lock, phr);
}

OverlayMixer::~OverlayMixer() = default;

HRESULT OverlayMixer::Create(LPUNKNOWN outer, REFIID riid, void** ppv) {
    HRESULT hr = S_OK;
    return FinishCreate(new OverlayMixer(outer, &hr), hr, riid, ppv);
}

// The indexes must agree with GetPinCount, which reports 2. The filter keeps ownership of the pins
// it returns.
CBasePin* OverlayMixer::GetPin(int n) {
    if (n == 0) return m_pin.get();
    if (n == 1) return m_output.get();
    return nullptr;
}

HRESULT OverlayMixer::CheckMediaType(const CMediaType* pmt) {
    // The overlay subtype is what the mixer's own output offers, so it is refused on the input
    // before the base class is asked.
    if (pmt->subtype == MEDIASUBTYPE_Overlay) return VFW_E_TYPE_NOT_ACCEPTED;
    return VideoRenderer::CheckMediaType(pmt);
}

void OverlayMixer::OnEndOfStream() {
    // The output may be left unconnected, in which case there is nobody to tell. The delivery
    // result is not used.
    if (m_output->IsConnected()) m_output->DeliverEndOfStream();
}

VideoLayout OverlayMixer::Layout() {
    auto* pin = static_cast<MixerInputPin*>(m_pin.get());
    VideoLayout layout;
    layout.relative = pin->RelativePosition();
    // Every mode except AM_ARMODE_STRETCHED keeps the aspect ratio, so letter box, crop and
    // stretched-as-primary are placed alike.
    layout.keepAspect = pin->AspectMode() != AM_ARMODE_STRETCHED;
    return layout;
}

void OverlayMixer::ImageSize(LONG* width, LONG* height) {
    // The base method of the same name is hidden by this one, hence the qualified call. When it
    // returns false, both values are replaced together, so the caller always gets a usable size.
    if (!VideoRenderer::ImageSize(width, height)) {
        *width = kNominalWidth;
        *height = kNominalHeight;
    }
}

}  // namespace dshow::filters
