// The interface check of the test support catches the faults it is there for.
#include "dshow_test/interfaces.h"
#include "dshow_test/test_filters.h"

namespace {

// A fixed object with no reference counting to speak of.
class Fixed : public IUnknown {
public:
    // Hands out `this` without AddRef, which suits an object that lives on the stack or inside
    // another and is never deleted by its count.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        *ppv = IsEqualIID(riid, IID_IUnknown) ? this : nullptr;
        return *ppv ? S_OK : E_NOINTERFACE;
    }
    // The constants fit an object that always has one holder: AddRef reports 2 and Release 1,
    // never the 0 that means destroyed.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
};

// Answers IPin with another object's pointer, and IMediaSeeking with S_OK but no pointer.
class Liar : public Fixed {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (IsEqualIID(riid, IID_IPin)) {
            *ppv = &other;
            return S_OK;
        }
        if (IsEqualIID(riid, IID_IMediaSeeking)) {
            *ppv = nullptr;
            return S_OK;
        }
        return Fixed::QueryInterface(riid, ppv);
    }
    // Has an address of its own and answers IUnknown with it, so identity found through IPin
    // differs from the Liar's.
    Fixed other;
};

TEST(InterfaceCheck, NamesEveryInterfaceThatIsWrong) {
    HRESULT hr = S_OK;
    auto* sink = new dshow_test::TestSink(nullptr, MEDIASUBTYPE_YUY2, &hr);
    // A new base-class object starts at a count of zero. Without this reference, the first Release
    // inside HasInterfaces would delete the sink.
    sink->AddRef();
    IBaseFilter* filter = sink;
    EXPECT_TRUE(dshow_test::HasInterfaces(filter, {IID_IBaseFilter, IID_IMediaSeeking}, {IID_IPin}));
    ::testing::AssertionResult wrong = dshow_test::HasInterfaces(filter, {IID_IPin}, {IID_IBaseFilter, IID_IPersist});
    EXPECT_FALSE(wrong);
    const std::string message = wrong.message();
    EXPECT_NE(message.find("{56A86891-0AD4-11CE-B03A-0020AF0BA770} refused"), std::string::npos) << message;
    EXPECT_NE(message.find("{56A86895-0AD4-11CE-B03A-0020AF0BA770} answered"), std::string::npos) << message;
    EXPECT_NE(message.find("{0000010C-0000-0000-C000-000000000046} answered"), std::string::npos) << message;
    sink->Release();

    Liar liar;
    // Both faults must show up in one message: the first IID is answered with a foreign object,
    // the second with S_OK and a null pointer, which HasInterfaces reports as refused.
    wrong = dshow_test::HasInterfaces(&liar, {IID_IPin, IID_IMediaSeeking});
    EXPECT_FALSE(wrong);
    EXPECT_NE(std::string(wrong.message()).find("leads to another object"), std::string::npos) << wrong.message();
    EXPECT_NE(std::string(wrong.message()).find("{36B73880-C2C8-11CF-8B46-00805F6CEF60} refused"), std::string::npos)
        << wrong.message();
}

}  // namespace
