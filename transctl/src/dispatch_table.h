#pragma once
// The one declaration of the control's dispatch interface: the dispatch map is
// built from it, and so is the type library the module carries (the type-library
// writer expands the same table), so the two always agree.
//
// PROPERTY(name, dispid, type, get, set)
// METHOD(name, dispid, result type, member, parameter types, parameter names)
// Pointers and window handles are pointer-sized integers (VT_I8).
#define KVEDITTRANS_DISPATCH_MEMBERS(PROPERTY, METHOD)                                                             \
    PROPERTY("FrameCount", dispidFrameCount, VT_I4, GetFrameCount, SetFrameCount)                                  \
    PROPERTY("StartPos", dispidStartPos, VT_R8, GetStartPos, SetStartPos)                                          \
    PROPERTY("Duration", dispidDuration, VT_R8, GetDuration, SetDuration)                                          \
    PROPERTY("Select", dispidSelect, VT_I4, GetSelect, SetSelect)                                                  \
    PROPERTY("SkinObj", dispidSkinObj, VT_UNKNOWN, GetSkinObj, SetSkinObj)                                         \
    PROPERTY("MaxTime", dispidMaxTime, VT_R8, GetMaxTime, SetNotSupported)                                         \
    PROPERTY("TransTime", dispidTransTime, VT_R8, GetTransTime, SetTransTime)                                      \
    PROPERTY("Percent", dispidPercent, VT_R8, GetPercent, SetNotSupported)                                         \
    PROPERTY("Parameter", dispidParameter, VT_BSTR, GetParameter, SetParameter)                                    \
    PROPERTY("Icon", dispidIcon, VT_I8, GetIcon, SetNotSupported)                                                  \
    METHOD("Transition", dispidTransition, VT_I4, Transition, VTS_I8 VTS_I8 VTS_I8 VTS_I8 VTS_R8,                  \
           "BitmapInfo DataFrom DataTo DataDest CurSec")                                                           \
    METHOD("FeedBack", dispidFeedBack, VT_BOOL, FeedBack, VTS_I8 VTS_I4 VTS_R8 VTS_R8,                             \
           "pCallback iItem initVal maxVal")                                                                       \
    METHOD("Properties", dispidProperties, VT_I8, Properties, VTS_I8 VTS_I8 VTS_UNKNOWN, "hwndPar hwndPrev pSkin") \
    METHOD("AboutBox", dispidAboutBox, VT_EMPTY, AboutBox, VTS_NONE, "")

// The library's own texts.
#define KVEDITTRANS_LIBRARY_NAME "KVEDITTRANSLib"
#define KVEDITTRANS_LIBRARY_HELP "KvEditTrans ActiveX Control module"
#define KVEDITTRANS_LIBRARY_HELPFILE "KvEditTrans.hlp"
#define KVEDITTRANS_DISPATCH_HELP "Dispatch interface for KvEditTrans Control"
#define KVEDITTRANS_EVENTS_HELP "Event interface for KvEditTrans Control"
#define KVEDITTRANS_CLASS_HELP "KvEditTrans Control"
#define KVEDITTRANS_LCID 1033
#define KVEDITTRANS_VERSION_MAJOR 1
#define KVEDITTRANS_VERSION_MINOR 0
