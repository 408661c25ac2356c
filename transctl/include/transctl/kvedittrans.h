#pragma once
// The transition control KvEditTrans as its hosts see it: the classes, the
// dispatch interface's member ids, the three custom interfaces, the host's time
// interface and the messages the parameter panel takes.
#include "com/com.h"
#include "win32/dib.h"
#include "win32/waveformat.h"

// {214CAF08-34A9-4655-B8C7-066270529D57}
DEFINE_GUID(CLSID_KvEditTrans, 0x214CAF08, 0x34A9, 0x4655, 0xB8, 0xC7, 0x06, 0x62, 0x70, 0x52, 0x9D, 0x57);
// {E558BBBF-59D1-4354-9915-3524CF062E1B}
DEFINE_GUID(CLSID_KvEditTransPropPage, 0xE558BBBF, 0x59D1, 0x4354, 0x99, 0x15, 0x35, 0x24, 0xCF, 0x06, 0x2E, 0x1B);
// {91577A40-3485-4814-BBDF-7D9BD6165B63}
DEFINE_GUID(LIBID_KVEDITTRANSLib, 0x91577A40, 0x3485, 0x4814, 0xBB, 0xDF, 0x7D, 0x9B, 0xD6, 0x16, 0x5B, 0x63);
// {4382DA6D-0FB2-4EC0-B78C-6090C152A5D0}
DEFINE_GUID(DIID__DKvEditTrans, 0x4382DA6D, 0x0FB2, 0x4EC0, 0xB7, 0x8C, 0x60, 0x90, 0xC1, 0x52, 0xA5, 0xD0);
// {D62393D4-11E1-4BCD-831D-631BF037C506}
DEFINE_GUID(DIID__DKvEditTransEvents, 0xD62393D4, 0x11E1, 0x4BCD, 0x83, 0x1D, 0x63, 0x1B, 0xF0, 0x37, 0xC5, 0x06);
// {5D20C7D1-5AD4-4396-94A4-2F17D7FDAE28}
DEFINE_GUID(IID_ITransVideoEffect, 0x5D20C7D1, 0x5AD4, 0x4396, 0x94, 0xA4, 0x2F, 0x17, 0xD7, 0xFD, 0xAE, 0x28);
// {796EEDDC-1422-4C3F-892C-0752AF9B0DE5}
DEFINE_GUID(IID_ITransAudioEffect, 0x796EEDDC, 0x1422, 0x4C3F, 0x89, 0x2C, 0x07, 0x52, 0xAF, 0x9B, 0x0D, 0xE5);
// {22D52440-8E3A-48D5-A082-2D5FF84DFAE0}
DEFINE_GUID(IID_ITransEffectControl, 0x22D52440, 0x8E3A, 0x48D5, 0xA0, 0x82, 0x2D, 0x5F, 0xF8, 0x4D, 0xFA, 0xE0);

// The members of _DKvEditTrans by dispatch id.
enum KvEditTransDispId : DISPID {
    dispidFrameCount = 1,
    dispidStartPos = 2,
    dispidDuration = 3,
    dispidSelect = 4,
    dispidSkinObj = 5,
    dispidMaxTime = 6,
    dispidTransTime = 7,
    dispidPercent = 8,
    dispidParameter = 9,
    dispidIcon = 10,
    dispidTransition = 11,
    dispidFeedBack = 12,
    dispidProperties = 13,
    dispidAboutBox = -552,
};

// The host's time callback given to FeedBack: (item, new transition time).
typedef void (*TransTimeCallback)(LONG iItem, double value);

// Sent to the parameter panel: wParam 0 the host's time changed, 1 its range changed.
#define WM_TRANS_TIME_NOTIFY (WM_USER + 78)

interface ITransVideoEffect : public IUnknown {
    STDMETHOD(Reserved)(LONG a, LONG b) = 0;
    // Renders the frame at a / (a + duration - b) of the transition; S_FALSE when
    // nothing was drawn.
    STDMETHOD(RenderTimed)
    (BITMAPINFOHEADER* header, BYTE* from, BYTE* to, BYTE* dest, double a, double b, double duration) = 0;
};

interface ITransAudioEffect : public IUnknown {
    STDMETHOD(Reserved)(LONG a, LONG b) = 0;
    STDMETHOD(MixTimed)
    (WAVEFORMATEX* format, LONG byteCount, BYTE* from, BYTE* to, BYTE* dest, double a, double b, double duration) = 0;
};

interface ITransEffectControl : public IUnknown {
    STDMETHOD(SetTimeHost)(IUnknown* host) = 0;
    STDMETHOD(GetIcon)(HBITMAP* out) = 0;
    STDMETHOD(GetParameter)(BSTR* out) = 0;
    STDMETHOD(SetParameter)(LPCWSTR text) = 0;
    STDMETHOD(Reserved1)() = 0;
    STDMETHOD(Reserved2)() = 0;
    STDMETHOD(NotifyTimeChanged)(LONG a, LONG b) = 0;
    STDMETHOD(NotifyRangeChanged)(LONG range, LONG a, LONG b, LONG c, LONG d) = 0;
};

// The host's time interface, as the control uses it: the control asks the host's
// object for no interface and calls these slots of the pointer it was given
// (slots 3 to 6 and 10 are never called).
interface ITransTimeHost : public IUnknown {
    STDMETHOD(Reserved3)() = 0;
    STDMETHOD(Reserved4)() = 0;
    STDMETHOD(Reserved5)() = 0;
    STDMETHOD(Reserved6)() = 0;
    STDMETHOD(GetTime)(double* seconds) = 0;
    STDMETHOD(SetTime)(double seconds) = 0;
    // A failure means the host has no time range.
    STDMETHOD(GetTimeRange)(double* minSeconds, double* maxSeconds) = 0;
    STDMETHOD(Reserved10)() = 0;
    STDMETHOD(ParameterChanged)() = 0;
};
