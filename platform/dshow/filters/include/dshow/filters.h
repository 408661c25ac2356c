#pragma once
// The system filters: Infinite Pin Tee, Null Renderer, File Writer, AVI Mux, the video
// and audio renderers, the ACM Wrapper, the DV Video Decoder, the File Source (Async.)
// and the Media Stream Decoder that RenderFile plays files through. Each is offered to
// CoCreateInstance under its usual CLSID and listed by the mapper with its usual merit,
// once this library is loaded.
#include "dshow/dshow.h"

namespace dshow {

// Registers every system filter of this library; safe to call more than once. Loading
// the library does it already; a program that only links the library calls it to make
// sure the library is loaded.
HRESULT RegisterSystemFilters();

}  // namespace dshow

// What the video and audio renderers have presented, for tests and for programs that
// show no window: the number of samples rendered and a copy of the last one.
// {6F3A8C22-4D7B-4E19-A2C5-8B1D0E7F3A64}
inline const GUID IID_IRendererStats = {0x6f3a8c22, 0x4d7b, 0x4e19, {0xa2, 0xc5, 0x8b, 0x1d, 0x0e, 0x7f, 0x3a, 0x64}};

interface IRendererStats : public IUnknown {
    STDMETHOD(GetSamplesRendered)(LONG* pCount) = 0;
    // Copies the last sample into buffer (cb bytes); *pcbCopied receives its full size.
    // buffer may be null to learn the size. S_FALSE: nothing rendered yet.
    STDMETHOD(GetLastSample)(BYTE* buffer, LONG cb, LONG* pcbSize) = 0;
    // The media type the renderer is connected with (FreeMediaType it afterwards).
    STDMETHOD(GetRenderedType)(AM_MEDIA_TYPE* pmt) = 0;
};

// The DV Video Decoder's picture size: full, half, quarter or an eighth (DC only).
#define DVRESOLUTION_FULL 1000
#define DVRESOLUTION_HALF 1001
#define DVRESOLUTION_QUARTER 1002
#define DVRESOLUTION_DC 1003

inline const GUID IID_IIPDVDec = {0xb8e8bd60, 0x0bfe, 0x11d0, {0xaf, 0x91, 0x00, 0xaa, 0x00, 0xb6, 0x7a, 0x42}};

interface IIPDVDec : public IUnknown {
    STDMETHOD(get_IPDisplay)(int* displayPix) = 0;
    STDMETHOD(put_IPDisplay)(int displayPix) = 0;
};

// The audio renderers play through the ALSA PCM this environment variable names,
// "default" when it is unset; "none" keeps them silent (rendering at the clock's pace
// only), as tests on machines without a sound card want.
inline constexpr char kAudioDeviceVariable[] = "LUMETRA_AUDIO_DEVICE";
