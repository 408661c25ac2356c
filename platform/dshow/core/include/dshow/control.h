/*
 * Lets an application drive a whole filter graph through automation: start and stop it, wait for
 * its events, seek, set the sound and place the video window. The interfaces are pure virtual and
 * derive from IDispatch, so IUnknown's and IDispatch's slots come before their own. Callers bind
 * by vtable slot, which makes the declaration order part of the contract. A typical session
 * renders a file, runs the graph, takes events until completion and then stops it.
 */
#pragma once
// The graph's automation interfaces: control, events, position, video window, audio.
#include "dshow/strmif.h"

// Handles travel as LONG_PTR, an automation-friendly integer wide enough for a pointer in 64-bit
// builds; cast back to HANDLE or HWND before use.
typedef LONG_PTR OAEVENT;
typedef LONG_PTR OAHWND;
typedef LONG OAFilterState;

// State changes can finish after Run or Pause has returned, so GetState takes a timeout in
// milliseconds to wait for the transition.
interface IMediaControl : public IDispatch {
    STDMETHOD(Run)() = 0;
    STDMETHOD(Pause)() = 0;
    STDMETHOD(Stop)() = 0;
    STDMETHOD(GetState)(LONG msTimeout, OAFilterState* pfs) = 0;
    STDMETHOD(RenderFile)(BSTR strFilename) = 0;
    STDMETHOD(AddSourceFilter)(BSTR strFilename, IDispatch** ppUnk) = 0;
    STDMETHOD(get_FilterCollection)(IDispatch** ppUnk) = 0;
    STDMETHOD(get_RegFilterCollection)(IDispatch** ppUnk) = 0;
    STDMETHOD(StopWhenReady)() = 0;
};

// Event parameters may own strings or interface pointers. Pass each event fetched by GetEvent to
// FreeEventParams with the same code and both values, or those resources leak.
interface IMediaEvent : public IDispatch {
    STDMETHOD(GetEventHandle)(OAEVENT* hEvent) = 0;
    STDMETHOD(GetEvent)(LONG* lEventCode, LONG_PTR* lParam1, LONG_PTR* lParam2, LONG msTimeout) = 0;
    STDMETHOD(WaitForCompletion)(LONG msTimeout, LONG* pEvCode) = 0;
    STDMETHOD(CancelDefaultHandling)(LONG lEvCode) = 0;
    STDMETHOD(RestoreDefaultHandling)(LONG lEvCode) = 0;
    STDMETHOD(FreeEventParams)(LONG lEvCode, LONG_PTR lParam1, LONG_PTR lParam2) = 0;
};

#define AM_MEDIAEVENT_NONOTIFY 0x01

// A notification message says that events are waiting, not how many, so its handler should loop on
// GetEvent until the queue is empty.
interface IMediaEventEx : public IMediaEvent {
    STDMETHOD(SetNotifyWindow)(OAHWND hwnd, LONG lMsg, LONG_PTR lInstanceData) = 0;
    STDMETHOD(SetNotifyFlags)(LONG lNoNotifyFlags) = 0;
    STDMETHOD(GetNotifyFlags)(LONG* lplNoNotifyFlags) = 0;
};

// REFTIME counts seconds in a double, while streams use 100 ns units: 1.5 here is 15,000,000
// there.
interface IMediaPosition : public IDispatch {
    STDMETHOD(get_Duration)(REFTIME* plength) = 0;
    STDMETHOD(put_CurrentPosition)(REFTIME llTime) = 0;
    STDMETHOD(get_CurrentPosition)(REFTIME* pllTime) = 0;
    STDMETHOD(get_StopTime)(REFTIME* pllTime) = 0;
    STDMETHOD(put_StopTime)(REFTIME llTime) = 0;
    STDMETHOD(get_PrerollTime)(REFTIME* pllTime) = 0;
    STDMETHOD(put_PrerollTime)(REFTIME llTime) = 0;
    STDMETHOD(put_Rate)(double dRate) = 0;
    STDMETHOD(get_Rate)(double* pdRate) = 0;
    STDMETHOD(CanSeekForward)(LONG* pCanSeekForward) = 0;
    STDMETHOD(CanSeekBackward)(LONG* pCanSeekBackward) = 0;
};

// Volume is in hundredths of a decibel, from -10000 (silence) to 0 (full), so -600 means -6 dB.
interface IBasicAudio : public IDispatch {
    STDMETHOD(put_Volume)(LONG lVolume) = 0;
    STDMETHOD(get_Volume)(LONG* plVolume) = 0;
    STDMETHOD(put_Balance)(LONG lBalance) = 0;
    STDMETHOD(get_Balance)(LONG* plBalance) = 0;
};

// BorderColor and FullScreenMode declare get before put, unlike the other pairs; tidying that
// order would swap vtable slots.
interface IVideoWindow : public IDispatch {
    STDMETHOD(put_Caption)(BSTR strCaption) = 0;
    STDMETHOD(get_Caption)(BSTR* strCaption) = 0;
    STDMETHOD(put_WindowStyle)(LONG WindowStyle) = 0;
    STDMETHOD(get_WindowStyle)(LONG* WindowStyle) = 0;
    STDMETHOD(put_WindowStyleEx)(LONG WindowStyleEx) = 0;
    STDMETHOD(get_WindowStyleEx)(LONG* WindowStyleEx) = 0;
    STDMETHOD(put_AutoShow)(LONG AutoShow) = 0;
    STDMETHOD(get_AutoShow)(LONG* AutoShow) = 0;
    STDMETHOD(put_WindowState)(LONG WindowState) = 0;
    STDMETHOD(get_WindowState)(LONG* WindowState) = 0;
    STDMETHOD(put_BackgroundPalette)(LONG BackgroundPalette) = 0;
    STDMETHOD(get_BackgroundPalette)(LONG* pBackgroundPalette) = 0;
    STDMETHOD(put_Visible)(LONG Visible) = 0;
    STDMETHOD(get_Visible)(LONG* pVisible) = 0;
    STDMETHOD(put_Left)(LONG Left) = 0;
    STDMETHOD(get_Left)(LONG* pLeft) = 0;
    STDMETHOD(put_Width)(LONG Width) = 0;
    STDMETHOD(get_Width)(LONG* pWidth) = 0;
    STDMETHOD(put_Top)(LONG Top) = 0;
    STDMETHOD(get_Top)(LONG* pTop) = 0;
    STDMETHOD(put_Height)(LONG Height) = 0;
    STDMETHOD(get_Height)(LONG* pHeight) = 0;
    STDMETHOD(put_Owner)(OAHWND Owner) = 0;
    STDMETHOD(get_Owner)(OAHWND* Owner) = 0;
    STDMETHOD(put_MessageDrain)(OAHWND Drain) = 0;
    STDMETHOD(get_MessageDrain)(OAHWND* Drain) = 0;
    STDMETHOD(get_BorderColor)(LONG* Color) = 0;
    STDMETHOD(put_BorderColor)(LONG Color) = 0;
    STDMETHOD(get_FullScreenMode)(LONG* FullScreenMode) = 0;
    STDMETHOD(put_FullScreenMode)(LONG FullScreenMode) = 0;
    STDMETHOD(SetWindowForeground)(LONG Focus) = 0;
    STDMETHOD(NotifyOwnerMessage)(OAHWND hwnd, LONG uMsg, LONG_PTR wParam, LONG_PTR lParam) = 0;
    STDMETHOD(SetWindowPosition)(LONG Left, LONG Top, LONG Width, LONG Height) = 0;
    STDMETHOD(GetWindowPosition)(LONG* pLeft, LONG* pTop, LONG* pWidth, LONG* pHeight) = 0;
    STDMETHOD(GetMinIdealImageSize)(LONG* pWidth, LONG* pHeight) = 0;
    STDMETHOD(GetMaxIdealImageSize)(LONG* pWidth, LONG* pHeight) = 0;
    STDMETHOD(GetRestorePosition)(LONG* pLeft, LONG* pTop, LONG* pWidth, LONG* pHeight) = 0;
    STDMETHOD(HideCursor)(LONG HideCursor) = 0;
    STDMETHOD(IsCursorHidden)(LONG* CursorHidden) = 0;
};

// Automation's true has all bits set, so comparing with TRUE (1) fails; compare with OAFALSE
// instead.
#define OATRUE (-1)
#define OAFALSE (0)
