// COleControl through its COM interfaces: the dispatch map behind IDispatch,
// nested interface parts, property exchange and persistence, the embedding
// interfaces, the event connection point, COleDispatchDriver and the factory
// with control registration.
#include <gtest/gtest.h>

#include <string>

#include "mfc/afxctl.h"
#include "testing/variant_support.h"
#include "win32/text.h"
#include "win32/windows.h"

namespace {

using testing_support::I4;
using testing_support::R8;

// Tests an MFC ActiveX control, CSampleCtrl, as a container would use it: through interface
// pointers, with its C++ members read directly only to confirm the effect. The macro maps tie
// dispatch ids and interface ids to its methods, and DoPropExchange serves defaults, streams and
// property bags alike. The fixture creates one control per test and holds its only initial
// reference through an IDispatch pointer; tests that need a second control hand its ownership to a
// smart pointer. COM must be initialised before the control is made and closed after it is
// released.
const GUID kDispatchIID = {0x7d1e5a10, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x01}};
// The outgoing interface: the control offers a connection point for this id and for the events
// only, while kDispatchIID is refused there.
const GUID kEventsIID = {0x7d1e5a10, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x02}};
const GUID kCounterIID = {0x7d1e5a10, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x03}};
// Written to the registry as the type library id, and also used as a class id that no factory
// knows.
const GUID kLibID = {0x7d1e5a10, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x04}};

// A custom interface served as a nested part.
interface ICounter : public IUnknown {
    STDMETHOD(Bump)(LONG by) = 0;
};

class CSampleCtrl : public COleControl {
    DECLARE_DYNCREATE(CSampleCtrl)
    DECLARE_OLECREATE_EX(CSampleCtrl)
    DECLARE_OLECTLTYPE(CSampleCtrl)
    DECLARE_DISPATCH_MAP()
    DECLARE_INTERFACE_MAP()

public:
    // Tells the base class which ids stand for this control's dispatch and event interfaces.
    // Without it a query for kDispatchIID or a search for the kEventsIID connection point would
    // not find them.
    CSampleCtrl() { InitializeIIDs(&kDispatchIID, &kEventsIID); }

    LONG GetLevel() { return m_level; }
    // The modified flag is what IsDirty reports. Tests that write m_level directly bypass it,
    // while a put through the dispatch map does not.
    void SetLevel(LONG v) {
        m_level = v;
        SetModifiedFlag();
    }
    double GetRatio() { return m_ratio; }
    // Returns a newly allocated BSTR that the caller must free. The explicit length keeps the text
    // whole even if it contains a null character.
    BSTR GetTitle() {
        std::u16string w = win32::Utf8ToWide(static_cast<LPCSTR>(m_title));
        return SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
    }
    void SetTitle(LPCSTR) {}
    // The product is computed as a double and truncated toward zero: 10 * 2.5 gives 25.
    LONG Scale(LONGLONG pointer, double factor) { return static_cast<LONG>(pointer * factor); }
    // The dispatch map declares the result as VT_BOOL, so the caller sees VARIANT_TRUE, which is
    // -1, and not 1.
    BOOL Flag(LONG value) { return value > 0; }

    // One routine loads, saves and sets defaults, depending on pPX. A stream stores values without
    // names, so the order of these calls is its format: version, the base class's extents, then
    // Level, Ratio and Title. Reordering them would make existing streams unreadable.
    void DoPropExchange(CPropExchange* pPX) override {
        // Major version 2, minor 0: MAKELONG(0, 2) is 0x20000. A property bag keeps it under
        // "_Version".
        ExchangeVersion(pPX, MAKELONG(0, 2));
        COleControl::DoPropExchange(pPX);
        // The last argument is the default, used by InitNew and for a value that cannot be read.
        PX_Long(pPX, "Level", m_level, 7);
        PX_Double(pPX, "Ratio", m_ratio, 0.5);
        PX_String(pPX, "Title", m_title, CString("untitled"));
    }

    // The constructor leaves zeros here, not the persistent defaults; 7 and 0.5 arrive only with
    // InitNew or a load.
    LONG m_level = 0;
    double m_ratio = 0.0;
    CString m_title;
    // Not part of the property exchange, so it is neither saved nor restored.
    LONG m_bumps = 0;

    // Declares a nested class XCounter and a member of that type. The part has its own vtable but
    // forwards its IUnknown calls to the control.
    BEGIN_INTERFACE_PART(Counter, ICounter)
    STDMETHOD(Bump)(LONG by) override;
    END_INTERFACE_PART(Counter)
};

// These macros define the class id, ending in 0x05, and the status flags that GetMiscStatus
// returns. The flags written to the registry are passed separately in UpdateRegistry.
IMPLEMENT_DYNCREATE(CSampleCtrl, COleControl)
IMPLEMENT_OLECREATE_EX(CSampleCtrl, "Sample.SampleCtrl.1", 0x7d1e5a10, 0x1111, 0x4222, 0x83, 0x33, 0x44, 0x44, 0x55,
                       0x55, 0x66, 0x05)
IMPLEMENT_OLECTLTYPE(CSampleCtrl, 0, OLEMISC_SETCLIENTSITEFIRST | OLEMISC_INSIDEOUT)

BEGIN_DISPATCH_MAP(CSampleCtrl, COleControl)
DISP_PROPERTY_EX_ID(CSampleCtrl, "Level", 1, GetLevel, SetLevel, VT_I4)
DISP_PROPERTY_EX_ID(CSampleCtrl, "Ratio", 2, GetRatio, SetNotSupported, VT_R8)
DISP_PROPERTY_EX_ID(CSampleCtrl, "Title", 3, GetTitle, SetTitle, VT_BSTR)
DISP_FUNCTION_ID_NAMED(CSampleCtrl, "Scale", 4, Scale, VT_I4, VTS_I8 VTS_R8, "Pointer Factor")
DISP_FUNCTION_ID_NAMED(CSampleCtrl, "Flag", 5, Flag, VT_BOOL, VTS_I4, "Value")
END_DISPATCH_MAP()

BEGIN_INTERFACE_MAP(CSampleCtrl, COleControl)
INTERFACE_PART(CSampleCtrl, kCounterIID, Counter)
END_INTERFACE_MAP()

IMPLEMENT_PART_IUNKNOWN(CSampleCtrl, Counter)

STDMETHODIMP CSampleCtrl::XCounter::Bump(LONG by) {
    // Computes pThis, the enclosing control, from the address of the nested part.
    METHOD_PROLOGUE_EX(CSampleCtrl, Counter)
    pThis->m_bumps += by;
    return S_OK;
}

BOOL CSampleCtrl::CSampleCtrlFactory::UpdateRegistry(BOOL bRegister) {
    if (!bRegister) return AfxOleUnregisterClass(m_clsid, m_lpszProgID);
    // Type name resource 0, toolbox bitmap 1 and library version 1.0 are the values that the
    // factory test reads back from the registry.
    return AfxOleRegisterControlClass(m_pModuleState->m_hCurrentInstanceHandle, m_clsid, m_lpszProgID, 0, 1,
                                      afxRegApartmentThreading, 0x20191, kLibID, 1, 0);
}

class OleControl : public ::testing::Test {
protected:
    void SetUp() override {
        // SUCCEEDED also accepts S_FALSE, meaning COM was already initialised on this thread; that
        // call needs its matching CoUninitialize as well.
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        control = new CSampleCtrl;
        // GetControllingUnknown adds no reference, so dispatch takes over the one that came with
        // new.
        dispatch = static_cast<IDispatch*>(control->GetControllingUnknown());
    }
    void TearDown() override {
        // Drops the last reference and so destroys the control; this must happen before COM is
        // shut down.
        dispatch->Release();
        CoUninitialize();
    }

    DISPID Id(const char16_t* name) {
        // GetIDsOfNames takes non-const strings, so the literal is copied into a writable buffer.
        std::u16string n(name);
        LPOLESTR names[1] = {n.data()};
        DISPID id = 0;
        // Any failure becomes DISPID_UNKNOWN, so a missing name cannot be mistaken for a real id.
        return SUCCEEDED(dispatch->GetIDsOfNames(IID_NULL, names, 1, 0, &id)) ? id : DISPID_UNKNOWN;
    }
    // The VARIANT is copied bit by bit, so a BSTR inside still belongs to the caller, who clears
    // it afterwards.
    HRESULT Put(DISPID id, VARIANT value, EXCEPINFO* info = nullptr) {
        // COM requires the new value of a property put to be passed as an argument named
        // DISPID_PROPERTYPUT.
        DISPID named = DISPID_PROPERTYPUT;
        DISPPARAMS p{&value, &named, 1, 1};
        return dispatch->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &p, nullptr, info, nullptr);
    }
    HRESULT Get(DISPID id, VARIANT* out) {
        return dispatch->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, nullptr, out, nullptr, nullptr);
    }

    // Not a reference of its own: it is valid only as long as dispatch holds the control.
    CSampleCtrl* control = nullptr;
    IDispatch* dispatch = nullptr;
};

TEST_F(OleControl, NamesAreFoundWithoutRegardToCaseWithTheirParameters) {
    EXPECT_EQ(Id(u"level"), 1);
    EXPECT_EQ(Id(u"SCALE"), 4);
    EXPECT_EQ(Id(u"Missing"), DISPID_UNKNOWN);
    std::u16string m = u"Scale", p1 = u"factor", p2 = u"nothing";
    LPOLESTR names[3] = {m.data(), p1.data(), p2.data()};
    DISPID ids[3];
    // The first name is the member and the others are its parameters, numbered from 0, so "factor"
    // is 1. One unknown name fails the call, yet the names that were found still get their ids.
    EXPECT_EQ(dispatch->GetIDsOfNames(IID_NULL, names, 3, 0, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], 4);
    EXPECT_EQ(ids[1], 1);
    EXPECT_EQ(ids[2], DISPID_UNKNOWN);
}

TEST_F(OleControl, InvokeConvertsArgumentsAndReportsErrors) {
    // A property put converts the value to the declared type.
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(u"42");
    ASSERT_EQ(Put(1, text), S_OK);
    VariantClear(&text);
    // The string "42" was converted to the VT_I4 declared for Level before SetLevel ran.
    EXPECT_EQ(control->m_level, 42);
    VARIANT out;
    ASSERT_EQ(Get(1, &out), S_OK);
    EXPECT_EQ(out.vt, VT_I4);
    EXPECT_EQ(out.lVal, 42);

    // Positional arguments run last to first; a 32-bit value fits a 64-bit parameter.
    VARIANT args[2] = {R8(2.5), I4(10)};
    // The array is reversed: args[0] = 2.5 is the last parameter, factor, and args[1] = 10 is
    // pointer, giving 25.
    DISPPARAMS p{args, nullptr, 2, 0};
    ASSERT_EQ(dispatch->Invoke(4, IID_NULL, 0, DISPATCH_METHOD, &p, &out, nullptr, nullptr), S_OK);
    EXPECT_EQ(out.vt, VT_I4);
    EXPECT_EQ(out.lVal, 25);

    // Named arguments in any order.
    VARIANT named[2] = {I4(4), R8(3.0)};
    // Each id is the parameter's position, so 4 goes to pointer and 3.0 to factor: 12.
    DISPID which[2] = {0, 1};
    DISPPARAMS np{named, which, 2, 2};
    ASSERT_EQ(dispatch->Invoke(4, IID_NULL, 0, DISPATCH_METHOD, &np, &out, nullptr, nullptr), S_OK);
    EXPECT_EQ(out.lVal, 12);

    VARIANT one = I4(3);
    DISPPARAMS bp{&one, nullptr, 1, 0};
    ASSERT_EQ(dispatch->Invoke(5, IID_NULL, 0, DISPATCH_METHOD, &bp, &out, nullptr, nullptr), S_OK);
    EXPECT_EQ(out.vt, VT_BOOL);
    // Flag(3) is TRUE because 3 > 0.
    EXPECT_EQ(out.boolVal, VARIANT_TRUE);

    struct Case {
        const char* what;
        DISPID id;
        WORD flags;
        UINT count;
        HRESULT expected;
    } cases[] = {
        {"unknown member", 99, DISPATCH_METHOD, 0, DISP_E_MEMBERNOTFOUND},
        {"too few arguments", 4, DISPATCH_METHOD, 1, DISP_E_BADPARAMCOUNT},
        {"argument to a get", 1, DISPATCH_PROPERTYGET, 1, DISP_E_BADPARAMCOUNT},
        {"put on a method", 4, DISPATCH_PROPERTYPUT, 1, DISP_E_MEMBERNOTFOUND},
    };
    for (const Case& c : cases) {
        VARIANT a[2] = {I4(1), I4(1)};
        DISPID put = DISPID_PROPERTYPUT;
        // Only the first c.count entries of a are passed. A put also names its argument, so that
        // the call is refused for its member and not for being malformed.
        DISPPARAMS cp{a, c.flags == DISPATCH_PROPERTYPUT ? &put : nullptr, c.count,
                      c.flags == DISPATCH_PROPERTYPUT ? 1u : 0u};
        EXPECT_EQ(dispatch->Invoke(c.id, IID_NULL, 0, c.flags, &cp, &out, nullptr, nullptr), c.expected) << c.what;
    }

    VARIANT bad;
    VariantInit(&bad);
    bad.vt = VT_BSTR;
    bad.bstrVal = SysAllocString(u"not a number");
    VARIANT mixed[2] = {bad, I4(1)};
    DISPPARAMS mp{mixed, nullptr, 2, 0};
    // Starts at 99 so that the 0 below must have been written by Invoke. It is an index into the
    // reversed array, so 0 means mixed[0], the factor.
    UINT argErr = 99;
    EXPECT_EQ(dispatch->Invoke(4, IID_NULL, 0, DISPATCH_METHOD, &mp, &out, nullptr, &argErr), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(argErr, 0u);
    // mixed[0] shares this BSTR, so it is freed once, through bad.
    VariantClear(&bad);
}

TEST_F(OleControl, ARefusedPutIsADispatchExceptionWithTheControlError) {
    EXCEPINFO info{};
    // Ratio has SetNotSupported as its setter. The error raised there does not come back as the
    // result itself; it is found in the scode field of EXCEPINFO.
    EXPECT_EQ(Put(2, R8(1.0), &info), DISP_E_EXCEPTION);
    EXPECT_EQ(info.scode, CTL_E_SETNOTSUPPORTED);
    // An exception carries either wCode or scode, so wCode must be zero when scode is set.
    EXPECT_EQ(info.wCode, 0);
    EXPECT_NE(info.bstrDescription, nullptr);
    // The caller owns the strings in EXCEPINFO. SysFreeString accepts null, so a missing source
    // does no harm.
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrSource);

    // FALSE keeps the driver from releasing dispatch when it goes away; that reference is released
    // in TearDown.
    COleDispatchDriver driver(dispatch, FALSE);
    // The driver unpacks the exception and returns its scode, where Invoke itself returned
    // DISP_E_EXCEPTION.
    EXPECT_EQ(driver.SetProperty(2, VT_R8, 1.0), CTL_E_SETNOTSUPPORTED);
}

TEST_F(OleControl, DispatchDriverCallsByNameWithCppValues) {
    COleDispatchDriver driver(dispatch, FALSE);
    DISPID scale = driver.GetIDOfName("Scale");
    ASSERT_EQ(scale, 4);
    LONG result = 0;
    // The arguments are variadic, so nothing converts them: their C++ types must match VTS_I8 and
    // VTS_R8 exactly, hence the LONGLONG. 2^20 * 0.25 is 2^18.
    ASSERT_EQ(driver.InvokeHelper(scale, DISPATCH_METHOD, VT_I4, &result, VTS_I8 VTS_R8, LONGLONG(1) << 20, 0.25),
              S_OK);
    EXPECT_EQ(result, 1 << 18);
    // The LONG cast is needed for the same reason, to match VT_I4.
    ASSERT_EQ(driver.SetProperty(driver.GetIDOfName("Level"), VT_I4, LONG(-5)), S_OK);
    LONG level = 0;
    ASSERT_EQ(driver.GetProperty(1, VT_I4, &level), S_OK);
    EXPECT_EQ(level, -5);
    control->m_title = "caption";
    CString title;
    ASSERT_EQ(driver.GetProperty(3, VT_BSTR, &title), S_OK);
    EXPECT_STREQ(title, "caption");
    EXPECT_EQ(driver.GetIDOfName("Nothing"), DISPID_UNKNOWN);
}

TEST_F(OleControl, EveryInterfaceSharesOneIdentity) {
    IUnknown* unknown = nullptr;
    ASSERT_EQ(dispatch->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    ICounter* counter = nullptr;
    ASSERT_EQ(dispatch->QueryInterface(kCounterIID, reinterpret_cast<void**>(&counter)), S_OK);
    IUnknown* again = nullptr;
    ASSERT_EQ(counter->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&again)), S_OK);
    // COM identifies an object by its IUnknown pointer, so asking through the nested part must
    // give the same address as asking through dispatch.
    EXPECT_EQ(again, unknown);
    EXPECT_EQ(counter->Bump(3), S_OK);
    EXPECT_EQ(control->m_bumps, 3);

    const IID* expected[] = {&kDispatchIID,
                             &IID_IPersistStreamInit,
                             &IID_IPersistStream,
                             &IID_IPersistPropertyBag,
                             &IID_IOleObject,
                             &IID_IViewObject2,
                             &IID_ISpecifyPropertyPages,
                             &IID_IProvideClassInfo,
                             &IID_IConnectionPointContainer};
    // Asked through counter on purpose, so each query has to travel from the nested part to the
    // control's interface map.
    for (const IID* iid : expected) {
        IUnknown* part = nullptr;
        EXPECT_EQ(counter->QueryInterface(*iid, reinterpret_cast<void**>(&part)), S_OK) << com::GuidToString(*iid);
        if (part) part->Release();
    }
    // A non-null start value shows that the refused query itself clears the pointer.
    IUnknown* none = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(counter->QueryInterface(IID_IDropTarget, reinterpret_cast<void**>(&none)), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    // Each successful query added a reference; these three releases leave just the fixture's own.
    again->Release();
    counter->Release();
    unknown->Release();
}

TEST_F(OleControl, StreamsKeepEveryPropertyAndRefuseWhatDoesNotRead) {
    com::ComPtr<IPersistStreamInit> persist;
    ASSERT_EQ(dispatch->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&persist)), S_OK);
    // Runs the property exchange with defaults, turning the constructor's zeros into 7, 0.5 and
    // "untitled".
    ASSERT_EQ(persist->InitNew(), S_OK);
    EXPECT_EQ(control->m_level, 7);
    EXPECT_EQ(control->m_ratio, 0.5);
    EXPECT_STREQ(control->m_title, "untitled");
    EXPECT_EQ(persist->IsDirty(), S_FALSE);
    ASSERT_EQ(Put(1, I4(11)), S_OK);
    EXPECT_EQ(persist->IsDirty(), S_OK);
    // A direct write does not mark the control as modified, but Save writes current values, so the
    // text is stored all the same.
    control->m_title = "kept";

    com::ComPtr<IStream> stream;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    // TRUE asks Save to clear the modified flag, which the next check confirms.
    ASSERT_EQ(persist->Save(stream, TRUE), S_OK);
    EXPECT_EQ(persist->IsDirty(), S_FALSE);
    ULARGE_INTEGER size{}, max{};
    LARGE_INTEGER zero{};
    // Moving by zero from the current position only reports it, and after the save that is the
    // number of bytes written.
    stream->Seek(zero, STREAM_SEEK_CUR, &size);
    ASSERT_EQ(persist->GetSizeMax(&max), S_OK);
    EXPECT_EQ(max.QuadPart, size.QuadPart);

    auto* other = new CSampleCtrl;
    com::ComPtr<IPersistStreamInit> otherPersist;
    other->GetControllingUnknown()->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&otherPersist));
    // Gives up the reference from new, leaving otherPersist as the only owner. Doing this before
    // the query would destroy the control.
    other->ExternalRelease();
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    ASSERT_EQ(otherPersist->Load(stream), S_OK);
    EXPECT_EQ(other->m_level, 11);
    EXPECT_STREQ(other->m_title, "kept");

    // A stream cut inside the values loads what it holds and defaults the rest.
    com::ComPtr<IStream> cut;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &cut), S_OK);
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
    stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr);
    // 25 bytes in all: 22 complete ones up to the end of Level, and 3 that begin Ratio.
    cut->Write(bytes.data(), 4 + 6 + 6 + 6 + 3, nullptr);  // version, two extents, Level, part of Ratio
    cut->Seek(zero, STREAM_SEEK_SET, nullptr);
    // Set to something other than the default, so the 0.5 below shows that the failed read
    // replaced the old value.
    other->m_ratio = 9.0;
    // The failure is reported although Level was read; Ratio and everything after it fall back to
    // their defaults.
    EXPECT_EQ(otherPersist->Load(cut), STG_E_READFAULT);
    EXPECT_EQ(other->m_level, 11);
    EXPECT_EQ(other->m_ratio, 0.5);
    EXPECT_STREQ(other->m_title, "untitled");
}

TEST_F(OleControl, PropertyBagsKeepPropertiesByName) {
    com::ComPtr<IPropertyBag> bag;
    ASSERT_EQ(com::CreateMemoryPropertyBag(&bag), S_OK);
    com::ComPtr<IPersistPropertyBag> persist;
    ASSERT_EQ(dispatch->QueryInterface(IID_IPersistPropertyBag, reinterpret_cast<void**>(&persist)), S_OK);
    control->m_level = 3;
    control->m_title = "bagged";
    // The second TRUE asks for all properties to be written, including those equal to their
    // defaults.
    ASSERT_EQ(persist->Save(bag, TRUE, TRUE), S_OK);
    VARIANT v;
    VariantInit(&v);
    ASSERT_EQ(bag->Read(u"_Version", &v, nullptr), S_OK);
    EXPECT_EQ(v.lVal, MAKELONG(0, 2));
    VariantClear(&v);

    auto* other = new CSampleCtrl;
    com::ComPtr<IPersistPropertyBag> otherPersist;
    other->GetControllingUnknown()->QueryInterface(IID_IPersistPropertyBag, reinterpret_cast<void**>(&otherPersist));
    // As with the stream, the query result owns the control from here on.
    other->ExternalRelease();
    ASSERT_EQ(otherPersist->Load(bag, nullptr), S_OK);
    EXPECT_EQ(other->m_level, 3);
    EXPECT_STREQ(other->m_title, "bagged");
}

TEST_F(OleControl, EmbeddingInterfacesAnswerTheClassDescription) {
    com::ComPtr<IOleObject> object;
    ASSERT_EQ(dispatch->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&object)), S_OK);
    DWORD status = 0;
    ASSERT_EQ(object->GetMiscStatus(DVASPECT_CONTENT, &status), S_OK);
    // The same flags as given to IMPLEMENT_OLECTLTYPE.
    EXPECT_EQ(status, static_cast<DWORD>(OLEMISC_SETCLIENTSITEFIRST | OLEMISC_INSIDEOUT));
    CLSID clsid;
    ASSERT_EQ(object->GetUserClassID(&clsid), S_OK);
    EXPECT_EQ(clsid, CSampleCtrl::guid);
    // Extents are in HIMETRIC units of 0.01 mm, so this is 20 by 10 mm.
    SIZEL extent{2000, 1000};
    ASSERT_EQ(object->SetExtent(DVASPECT_CONTENT, &extent), S_OK);
    SIZEL back{};
    ASSERT_EQ(object->GetExtent(DVASPECT_CONTENT, &back), S_OK);
    EXPECT_EQ(back.cx, 2000);
    // Without property pages the Properties verb has nothing to show.
    EXPECT_EQ(object->DoVerb(OLEIVERB_PROPERTIES, nullptr, nullptr, 0, nullptr, nullptr), E_FAIL);
    com::ComPtr<ISpecifyPropertyPages> pages;
    ASSERT_EQ(dispatch->QueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void**>(&pages)), S_OK);
    CAUUID list{};
    ASSERT_EQ(pages->GetPages(&list), S_OK);
    EXPECT_EQ(list.cElems, 0u);
}

TEST_F(OleControl, TheEventConnectionPointKeepsAndDropsSinks) {
    com::ComPtr<IConnectionPointContainer> container;
    ASSERT_EQ(dispatch->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)), S_OK);
    com::ComPtr<IConnectionPoint> point;
    // A connection point stands for an interface the control calls, not one it implements.
    EXPECT_EQ(container->FindConnectionPoint(kDispatchIID, &point), CONNECT_E_NOCONNECTION);
    ASSERT_EQ(container->FindConnectionPoint(kEventsIID, &point), S_OK);
    IID iid;
    point->GetConnectionInterface(&iid);
    EXPECT_EQ(iid, kEventsIID);
    // Any object with IDispatch can listen; the control itself will do.
    DWORD cookie = 0;
    // The connection keeps a reference to its sink. As the sink is the control itself, it would
    // keep itself alive until Unadvise.
    ASSERT_EQ(point->Advise(dispatch, &cookie), S_OK);
    EXPECT_NE(cookie, 0u);
    EXPECT_EQ(point->Unadvise(cookie), S_OK);
    // A cookie is good for one Unadvise; the second finds no connection.
    EXPECT_EQ(point->Unadvise(cookie), CONNECT_E_NOCONNECTION);
}

TEST_F(OleControl, TheFactoryCreatesAndRegistersTheControlClass) {
    com::ComPtr<IClassFactory> factory;
    ASSERT_EQ(COleObjectFactory::GetClassObject(AfxGetStaticModuleState(), CSampleCtrl::guid, IID_IClassFactory,
                                                reinterpret_cast<void**>(&factory)),
              S_OK);
    EXPECT_EQ(COleObjectFactory::GetClassObject(AfxGetStaticModuleState(), kLibID, IID_IClassFactory,
                                                reinterpret_cast<void**>(&factory)),
              CLASS_E_CLASSNOTAVAILABLE);
    // Fetched again because the refused call used the same pointer as its output.
    ASSERT_EQ(COleObjectFactory::GetClassObject(AfxGetStaticModuleState(), CSampleCtrl::guid, IID_IClassFactory,
                                                reinterpret_cast<void**>(&factory)),
              S_OK);
    com::ComPtr<IDispatch> made;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&made)), S_OK);
    // S_FALSE, as controls created in this module are still alive.
    EXPECT_EQ(COleObjectFactory::CanUnloadNow(AfxGetStaticModuleState()), S_FALSE);

    ASSERT_TRUE(COleObjectFactory::UpdateRegistryAll(AfxGetStaticModuleState(), TRUE));
    std::string key = "CLSID\\" + com::GuidToString(CSampleCtrl::guid);
    // Returns "-" when the key does not exist, which keeps that apart from a key whose default
    // value is empty, such as Control.
    auto read = [](const std::string& subkey) {
        HKEY k = nullptr;
        if (RegOpenKeyEx(HKEY_CLASSES_ROOT, subkey.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return std::string("-");
        char value[512] = {};
        DWORD size = sizeof value;
        // The null value name selects the key's default value.
        RegQueryValueEx(k, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
        RegCloseKey(k);
        return std::string(value);
    };
    EXPECT_EQ(read(key + "\\ProgID"), "Sample.SampleCtrl.1");
    EXPECT_EQ(read(key + "\\Control"), "");
    // The status is stored as decimal text: 0x20191 is 131072 + 401 = 131473.
    EXPECT_EQ(read(key + "\\MiscStatus\\1"), "131473");
    EXPECT_EQ(read(key + "\\TypeLib"), com::GuidToString(kLibID));
    EXPECT_EQ(read(key + "\\Version"), "1.0");
    EXPECT_NE(read(key + "\\ToolboxBitmap32").find(", 1"), std::string::npos);
    EXPECT_EQ(read("Sample.SampleCtrl.1\\CLSID"), com::GuidToString(CSampleCtrl::guid));

    ASSERT_TRUE(COleObjectFactory::UpdateRegistryAll(AfxGetStaticModuleState(), FALSE));
    // Unregistering must remove the class key and the ProgID key, so both now read as missing.
    EXPECT_EQ(read(key), "-");
    EXPECT_EQ(read("Sample.SampleCtrl.1"), "-");
}

}  // namespace
