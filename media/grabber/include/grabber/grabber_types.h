#pragma once
// What the frame grabber shares with its renderer and its decoder filter: the
// decoder's identity and settings interface, the picture callback, and the face of
// the renderer that the grabber drives.
#include "dshow/dshow.h"

// The optional decoder filter put between the source and the renderer.
// {61DC8C73-3303-4A3B-86DC-20FBC250DCB1}
DEFINE_GUID(CLSID_GrabberDecoder, 0x61dc8c73, 0x3303, 0x4a3b, 0x86, 0xdc, 0x20, 0xfb, 0xc2, 0x50, 0xdc, 0xb1);
// {A29BE5D2-971F-496B-AC31-47F6367F8348}
DEFINE_GUID(IID_IDecoderSettings, 0xa29be5d2, 0x971f, 0x496b, 0xac, 0x31, 0x47, 0xf6, 0x36, 0x7f, 0x83, 0x48);

// The decoder's two settings: the grabber sets them (0, 1) while it grabs and
// (1, 0) afterwards.
interface IDecoderSettings : public IUnknown {
    STDMETHOD(SetFirstSetting)(int value) = 0;
    STDMETHOD(SetSecondSetting)(int value) = 0;
};

// Called on the streaming thread with the picture's number (a frame number in
// frames mode, else 0), the video header and the sample's bytes: bottom-up RGB24 rows.
typedef void (*GrabberCallback)(void* userData, int frameNumber, const BITMAPINFOHEADER* header, const BYTE* bits);

namespace grabber {

// The grabber's renderer as the grabber drives it: its filter, the positions and
// callback of one grab, and whether a picture went to the callback.
class RendererControl {
public:
    virtual ULONG AddRefRenderer() = 0;
    virtual ULONG ReleaseRenderer() = 0;
    // The filter to add to the graph (no reference added).
    virtual IBaseFilter* Filter() = 0;
    virtual void SetFramesMode(BOOL frames) = 0;
    virtual void SetDurations(LONGLONG frameDuration, LONGLONG mediaDuration) = 0;
    virtual void Arm(LONGLONG start, LONGLONG stop, GrabberCallback callback, void* userData) = 0;
    virtual void Disarm() = 0;
    virtual BOOL Delivered() const = 0;
    virtual const BITMAPINFOHEADER& VideoHeader() const = 0;

protected:
    ~RendererControl() = default;
};

// A new renderer with one reference, or NULL (*hr tells why).
RendererControl* CreateRenderer(HRESULT* hr);

}  // namespace grabber
