// Video Renderer and Video Mixing Renderer: present each video sample at its time on the graph's clock.
#include "video_renderer.h"
#include "media_types.h"
#include "registration.h"

namespace dshow::filters {

namespace {

// The types a connection may have. Being listed here doesn't mean a picture is drawn: that depends
// on whether the converter takes the type.
const GUID* const kShownSubtypes[] = {
    &MEDIASUBTYPE_RGB32,  &MEDIASUBTYPE_RGB24, &MEDIASUBTYPE_RGB565, &MEDIASUBTYPE_RGB555, &MEDIASUBTYPE_RGB8,
    &MEDIASUBTYPE_ARGB32, &MEDIASUBTYPE_YUY2,  &MEDIASUBTYPE_UYVY,   &MEDIASUBTYPE_YVYU,   &MEDIASUBTYPE_YV12,
    &MEDIASUBTYPE_I420,   &MEDIASUBTYPE_IYUV,  &MEDIASUBTYPE_NV12,   &MEDIASUBTYPE_Overlay};

}  // namespace

// Both public filters are this one class; they differ in the class ID and name that the two
// factories below pass in.
VideoRenderer::VideoRenderer(LPUNKNOWN pUnk, REFCLSID clsid, LPCTSTR name, HRESULT* phr)
    : RenderBase(name, pUnk, clsid, true, phr) {}

HRESULT VideoRenderer::CreateVideoRenderer(LPUNKNOWN outer, REFIID riid, void** ppv) {
    HRESULT hr = S_OK;
    return FinishCreate(new VideoRenderer(outer, CLSID_VideoRenderer, "Video Renderer", &hr), hr, riid, ppv);
}

HRESULT VideoRenderer::CreateMixingRenderer(LPUNKNOWN outer, REFIID riid, void** ppv) {
    HRESULT hr = S_OK;
    return FinishCreate(new VideoRenderer(outer, CLSID_VideoMixingRenderer, "Video Mixing Renderer", &hr), hr, riid,
                        ppv);
}

STDMETHODIMP VideoRenderer::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    // The casts pick the right base: each interface has its own vtable within the object, so a
    // plain `this` would not do.
    if (IsEqualIID(riid, IID_IVideoWindow)) return GetInterface(static_cast<IVideoWindow*>(this), ppv);
    if (IsEqualIID(riid, IID_IRendererStats)) return GetInterface(static_cast<IRendererStats*>(this), ppv);
    return RenderBase::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT VideoRenderer::CheckMediaType(const CMediaType* pmt) {
    if (pmt->majortype != MEDIATYPE_Video) return VFW_E_TYPE_NOT_ACCEPTED;
    const BITMAPINFOHEADER* bih = BitmapHeaderOf(*pmt);
    // A negative height is accepted, as it only marks a top-down picture; zero on either side, or
    // a negative width, is refused.
    if (!bih || bih->biWidth <= 0 || bih->biHeight == 0) return VFW_E_TYPE_NOT_ACCEPTED;
    for (const GUID* subtype : kShownSubtypes)
        if (pmt->subtype == *subtype) return S_OK;
    return VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT VideoRenderer::SetMediaType(const CMediaType* pmt) {
    const BITMAPINFOHEADER* bih = BitmapHeaderOf(*pmt);
    if (!bih) return VFW_E_TYPE_NOT_ACCEPTED;
    CAutoLock guard(&m_windowLock);
    m_imageWidth = bih->biWidth;
    // Drops the sign that gives the row order: a height of -480 is kept as 480.
    m_imageHeight = std::abs(bih->biHeight);
    // The window takes the picture's size until the owner places it.
    m_window.width = m_imageWidth;
    m_window.height = m_imageHeight;
    // An overlay connection carries no pictures: the mixer before it draws them.
    m_drawable = m_converter.SetType(*pmt);
    return S_OK;
}

// Copies the settings under the lock and places the window after releasing it, so that no window
// work runs while m_windowLock is held.
void VideoRenderer::ApplyWindow() {
    VideoPlacement p;
    {
        CAutoLock guard(&m_windowLock);
        p.owner = m_window.owner;
        p.left = m_window.left;
        p.top = m_window.top;
        p.width = m_window.width;
        p.height = m_window.height;
        p.visible = m_window.visible == OATRUE;
    }
    m_view.Place(p);
}

// Both sizes are written even when the answer is false; they are zero then.
bool VideoRenderer::ImageSize(LONG* width, LONG* height) {
    CAutoLock guard(&m_windowLock);
    *width = m_imageWidth;
    *height = m_imageHeight;
    return m_imageWidth > 0;
}

STDMETHODIMP VideoRenderer::Pause() {
    // Only a start from stopped clears the kept frame and the count. Pausing a running graph
    // leaves both as they are.
    if (m_State == State_Stopped) {
        m_kept.Reset();
        bool show;
        {
            CAutoLock guard(&m_windowLock);
            // With autoShow on, a hidden window is made visible on leaving the stopped state. One
            // that is visible already needs no new placement.
            show = m_window.autoShow == OATRUE && m_window.visible != OATRUE;
            if (show) m_window.visible = OATRUE;
        }
        if (show) ApplyWindow();
    }
    // The base class comes last, so the reset is done before it starts the move to paused.
    return RenderBase::Pause();
}

// The frame is kept and counted before drawing, so the statistics don't depend on there being a
// window.
HRESULT VideoRenderer::DoRenderSample(IMediaSample* pSample) {
    m_kept.Keep(pSample, true);
    Draw(pSample);
    return S_OK;
}

void VideoRenderer::OnPausedSample(IMediaSample* pSample) {
    // The paused position's picture: shown and kept, not yet counted as rendered.
    m_kept.Hold(pSample);
    Draw(pSample);
}

void VideoRenderer::Draw(IMediaSample* pSample) {
    // Without a window, or with a type that can't be drawn, the conversion is skipped altogether.
    if (m_drawable && m_view.HasWindow()) {
        BYTE* data = nullptr;
        pSample->GetPointer(&data);
        // If the conversion fails, nothing is shown and the window is left with what it had.
        if (m_converter.Convert(data, pSample->GetActualDataLength(), m_picture)) {
            // Layout() is asked again for each frame, so a deriving class's change takes effect
            // with the next one at the latest.
            m_view.SetLayout(Layout());
            m_view.Show(m_picture);
        }
    }
}

// The answer is the input pin's own, including its error when there is no connection.
STDMETHODIMP VideoRenderer::GetRenderedType(AM_MEDIA_TYPE* pmt) { return m_pin->ConnectionMediaType(pmt); }

STDMETHODIMP VideoRenderer::GetTypeInfoCount(UINT* pctinfo) {
    CheckPointer(pctinfo, E_POINTER);
    *pctinfo = 0;
    // A count of zero tells Automation clients that there is no type information to ask for.
    return S_OK;
}

STDMETHODIMP VideoRenderer::put_Caption(BSTR strCaption) {
    CAutoLock guard(&m_windowLock);
    // A null BSTR counts as an empty string, so it must not reach the string's assignment. The
    // caption is only stored: ApplyWindow doesn't pass it on.
    m_window.caption = strCaption ? strCaption : u"";
    return S_OK;
}

STDMETHODIMP VideoRenderer::get_Caption(BSTR* strCaption) {
    CheckPointer(strCaption, E_POINTER);
    CAutoLock guard(&m_windowLock);
    *strCaption = SysAllocString(m_window.caption.c_str());
    // The copy belongs to the caller, who frees it with SysFreeString. A null result means that
    // memory ran out.
    return *strCaption ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP VideoRenderer::put_Owner(OAHWND v) {
    {
        CAutoLock guard(&m_windowLock);
        m_window.owner = v;
    }
    // Called after the lock is released, and it hands over the new owner together with the stored
    // position and visibility.
    ApplyWindow();
    return S_OK;
}

STDMETHODIMP VideoRenderer::get_Owner(OAHWND* p) {
    CheckPointer(p, E_POINTER);
    CAutoLock guard(&m_windowLock);
    *p = m_window.owner;
    return S_OK;
}

STDMETHODIMP VideoRenderer::put_MessageDrain(OAHWND v) {
    CAutoLock guard(&m_windowLock);
    // Stored for get_MessageDrain alone; the window isn't placed anew for it.
    m_window.drain = v;
    return S_OK;
}

STDMETHODIMP VideoRenderer::get_MessageDrain(OAHWND* p) {
    CheckPointer(p, E_POINTER);
    CAutoLock guard(&m_windowLock);
    *p = m_window.drain;
    return S_OK;
}

// Sets the four values under one lock and places the window once, where put_Left, put_Top,
// put_Width and put_Height would place it four times.
STDMETHODIMP VideoRenderer::SetWindowPosition(LONG Left, LONG Top, LONG Width, LONG Height) {
    if (Width < 0 || Height < 0) return E_INVALIDARG;
    {
        CAutoLock guard(&m_windowLock);
        m_window.left = Left;
        m_window.top = Top;
        m_window.width = Width;
        m_window.height = Height;
    }
    ApplyWindow();
    return S_OK;
}

STDMETHODIMP VideoRenderer::GetWindowPosition(LONG* pLeft, LONG* pTop, LONG* pWidth, LONG* pHeight) {
    if (!pLeft || !pTop || !pWidth || !pHeight) return E_POINTER;
    CAutoLock guard(&m_windowLock);
    *pLeft = m_window.left;
    *pTop = m_window.top;
    *pWidth = m_window.width;
    *pHeight = m_window.height;
    return S_OK;
}

STDMETHODIMP VideoRenderer::GetRestorePosition(LONG* pLeft, LONG* pTop, LONG* pWidth, LONG* pHeight) {
    // No separate restored position is kept, so this is the current one.
    return GetWindowPosition(pLeft, pTop, pWidth, pHeight);
}

STDMETHODIMP VideoRenderer::GetMinIdealImageSize(LONG* pWidth, LONG* pHeight) {
    if (!pWidth || !pHeight) return E_POINTER;
    CAutoLock guard(&m_windowLock);
    *pWidth = m_imageWidth;
    *pHeight = m_imageHeight;
    // A width of zero means that no type has been set yet; the outputs are filled with zeros all
    // the same.
    return m_imageWidth ? S_OK : VFW_E_NOT_CONNECTED;
}

STDMETHODIMP VideoRenderer::GetMaxIdealImageSize(LONG* pWidth, LONG* pHeight) {
    // The smallest and the largest ideal size are both the picture's own.
    return GetMinIdealImageSize(pWidth, pHeight);
}

}  // namespace dshow::filters
