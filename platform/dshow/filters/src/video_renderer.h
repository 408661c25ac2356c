/*
 * Shows a video stream in a window and keeps its last frame for inspection. SetMediaType records
 * the picture size and prepares m_converter. Samples then come in through DoRenderSample or
 * OnPausedSample, which store them in m_kept and call Draw to convert them into m_picture and show
 * that in m_view. The IVideoWindow methods work on m_window, which m_windowLock guards, and
 * ApplyWindow carries owner, position, size and visibility over to m_view. The other window
 * settings are stored and reported back without going to the window.
 */
#pragma once
// Video Renderer and Video Mixing Renderer: present each video sample at its time on the
// graph's clock. Once an owner window is set (IVideoWindow::put_Owner) each frame is
// drawn into a child window of it, placed and shown as IVideoWindow says; with or
// without a window they keep the last frame and count frames (IRendererStats).
#include "picture_convert.h"
#include "render_base.h"
#include "sample_keeper.h"
#include "video_window.h"

namespace dshow::filters {

class VideoRenderer : public RenderBase, public IVideoWindow, public IRendererStats {
public:
    // The class ID and name come from the caller, because the two factories below create different
    // filters from this class.
    VideoRenderer(LPUNKNOWN pUnk, REFCLSID clsid, LPCTSTR name, HRESULT* phr);
    static HRESULT CreateVideoRenderer(LPUNKNOWN outer, REFIID riid, void** ppv);
    static HRESULT CreateMixingRenderer(LPUNKNOWN outer, REFIID riid, void** ppv);

    // The interfaces each bring their own IUnknown; this macro defines its three methods once for
    // all of them and forwards them to the owning object.
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT SetMediaType(const CMediaType* pmt) override;
    // Keeps and counts the sample, then draws it.
    HRESULT DoRenderSample(IMediaSample* pSample) override;
    void OnPausedSample(IMediaSample* pSample) override;
    STDMETHODIMP Pause() override;

    // The connected picture's size; false before a connection.
    bool ImageSize(LONG* width, LONG* height);

    // IRendererStats
    STDMETHODIMP GetSamplesRendered(LONG* pCount) override { return m_kept.Count(pCount); }
    // The sample keeper answers this, so it works without a window as well.
    STDMETHODIMP GetLastSample(BYTE* buffer, LONG cb, LONG* pcbSize) override {
        return m_kept.Last(buffer, cb, pcbSize);
    }
    STDMETHODIMP GetRenderedType(AM_MEDIA_TYPE* pmt) override;

    // IDispatch: the properties are reached through the interface, not by name.
    STDMETHODIMP GetTypeInfoCount(UINT* pctinfo) override;
    // Automation calls by name are refused; a client has to call the IVideoWindow methods
    // directly.
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }

    // IVideoWindow
    STDMETHODIMP put_Caption(BSTR strCaption) override;
    STDMETHODIMP get_Caption(BSTR* strCaption) override;
    // Most properties go through Set and Get below, which do the locking and the null check in one
    // place.
    STDMETHODIMP put_WindowStyle(LONG v) override { return Set(m_window.style, v); }
    STDMETHODIMP get_WindowStyle(LONG* p) override { return Get(m_window.style, p); }
    STDMETHODIMP put_WindowStyleEx(LONG v) override { return Set(m_window.styleEx, v); }
    STDMETHODIMP get_WindowStyleEx(LONG* p) override { return Get(m_window.styleEx, p); }
    // Any nonzero value is stored as OATRUE, which is -1. Pause compares with OATRUE, so a
    // caller's 1 stored as it came would not count as true.
    STDMETHODIMP put_AutoShow(LONG v) override { return Set(m_window.autoShow, v ? OATRUE : OAFALSE); }
    STDMETHODIMP get_AutoShow(LONG* p) override { return Get(m_window.autoShow, p); }
    STDMETHODIMP put_WindowState(LONG v) override { return Set(m_window.state, v); }
    STDMETHODIMP get_WindowState(LONG* p) override { return Get(m_window.state, p); }
    STDMETHODIMP put_BackgroundPalette(LONG v) override { return Set(m_window.palette, v); }
    STDMETHODIMP get_BackgroundPalette(LONG* p) override { return Get(m_window.palette, p); }
    // Normalised like autoShow, since ApplyWindow also compares with OATRUE. Set places the window
    // at once, so showing or hiding doesn't wait for the next frame.
    STDMETHODIMP put_Visible(LONG v) override { return Set(m_window.visible, v ? OATRUE : OAFALSE); }
    STDMETHODIMP get_Visible(LONG* p) override { return Get(m_window.visible, p); }
    STDMETHODIMP put_Left(LONG v) override { return Set(m_window.left, v); }
    STDMETHODIMP get_Left(LONG* p) override { return Get(m_window.left, p); }
    // A negative width is refused before anything is changed; zero is allowed. put_Height has the
    // same rule, while left and top may be negative.
    STDMETHODIMP put_Width(LONG v) override { return v < 0 ? E_INVALIDARG : Set(m_window.width, v); }
    STDMETHODIMP get_Width(LONG* p) override { return Get(m_window.width, p); }
    STDMETHODIMP put_Top(LONG v) override { return Set(m_window.top, v); }
    STDMETHODIMP get_Top(LONG* p) override { return Get(m_window.top, p); }
    STDMETHODIMP put_Height(LONG v) override { return v < 0 ? E_INVALIDARG : Set(m_window.height, v); }
    STDMETHODIMP get_Height(LONG* p) override { return Get(m_window.height, p); }
    STDMETHODIMP put_Owner(OAHWND v) override;
    STDMETHODIMP get_Owner(OAHWND* p) override;
    STDMETHODIMP put_MessageDrain(OAHWND v) override;
    STDMETHODIMP get_MessageDrain(OAHWND* p) override;
    STDMETHODIMP get_BorderColor(LONG* p) override { return Get(m_window.border, p); }
    STDMETHODIMP put_BorderColor(LONG v) override { return Set(m_window.border, v); }
    STDMETHODIMP get_FullScreenMode(LONG* p) override { return Get(m_window.fullScreen, p); }
    STDMETHODIMP put_FullScreenMode(LONG v) override { return Set(m_window.fullScreen, v ? OATRUE : OAFALSE); }
    // Accepted without effect, as is the owner's message below, so that callers which expect
    // success can go on.
    STDMETHODIMP SetWindowForeground(LONG) override { return S_OK; }
    STDMETHODIMP NotifyOwnerMessage(OAHWND, LONG, LONG_PTR, LONG_PTR) override { return S_OK; }
    STDMETHODIMP SetWindowPosition(LONG Left, LONG Top, LONG Width, LONG Height) override;
    STDMETHODIMP GetWindowPosition(LONG* pLeft, LONG* pTop, LONG* pWidth, LONG* pHeight) override;
    STDMETHODIMP GetMinIdealImageSize(LONG* pWidth, LONG* pHeight) override;
    STDMETHODIMP GetMaxIdealImageSize(LONG* pWidth, LONG* pHeight) override;
    STDMETHODIMP GetRestorePosition(LONG* pLeft, LONG* pTop, LONG* pWidth, LONG* pHeight) override;
    // The flag is kept for IsCursorHidden; it isn't part of what ApplyWindow hands to the window.
    STDMETHODIMP HideCursor(LONG v) override { return Set(m_window.cursorHidden, v ? OATRUE : OAFALSE); }
    STDMETHODIMP IsCursorHidden(LONG* p) override { return Get(m_window.cursorHidden, p); }

protected:
    // Where the picture goes inside the window: the whole of it, stretched.
    virtual VideoLayout Layout() { return VideoLayout{}; }
    // Draws the shown picture again after Layout() changed.
    void RefreshLayout() {
        // The layout has to be set before the repaint, which would otherwise use the old one.
        m_view.SetLayout(Layout());
        m_view.Repaint();
    }

private:
    // Hands the current settings to the window.
    void ApplyWindow();
    void Draw(IMediaSample* pSample);
    // What the IVideoWindow properties hold, with the values they have before anyone sets them.
    // Access goes through m_windowLock.
    struct Window {
        std::u16string caption = u"ActiveMovie Window";
        LONG style = 0x16CF0000;  // WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS
        LONG styleEx = 0;
        // On by default, so the first Pause from stopped makes the window visible without a call
        // to put_Visible.
        LONG autoShow = OATRUE;
        LONG state = 1;  // SW_SHOWNORMAL
        LONG palette = OAFALSE;
        LONG visible = OAFALSE;
        // The size holds until a type is set, which replaces width and height with the picture's
        // and leaves left and top alone.
        LONG left = 0, top = 0, width = 240, height = 180;
        OAHWND owner = 0, drain = 0;
        LONG border = 0;
        LONG fullScreen = OAFALSE;
        LONG cursorHidden = OAFALSE;
    };
    // The field is a reference into m_window, so one function serves all the LONG properties. The
    // inner block ends the lock before ApplyWindow, which takes it again for its own copy.
    HRESULT Set(LONG& field, LONG value) {
        {
            CAutoLock guard(&m_windowLock);
            field = value;
        }
        ApplyWindow();
        return S_OK;
    }
    // The reference is bound without the lock, but the value is read only once the lock is held.
    HRESULT Get(const LONG& field, LONG* p) {
        CheckPointer(p, E_POINTER);
        CAutoLock guard(&m_windowLock);
        *p = field;
        return S_OK;
    }
    // Guards m_window and the image size, which the streaming side and the application's calls
    // both use.
    CCritSec m_windowLock;
    Window m_window;
    SampleKeeper m_kept;
    LONG m_imageWidth = 0, m_imageHeight = 0;
    PictureConverter m_converter;  // streaming thread (and connection)
    // Whether m_converter accepted the connected type; Draw does nothing while it is false.
    bool m_drawable = false;
    // Reused from frame to frame as the target of the conversion.
    Picture m_picture;
    VideoWindow m_view;
};

}  // namespace dshow::filters
