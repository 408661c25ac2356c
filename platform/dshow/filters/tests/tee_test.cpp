// Infinite Pin Tee and Null Renderer in real graphs with the core's test filters.
#include "graph_fixture.h"

namespace {

using namespace dshow_test;
using dshow_filters_test::GraphTest;

class TeeTest : public GraphTest {
protected:
    TestSource* MakeSource(LONG frames) {
        HRESULT hr = S_OK;
        auto* source = new TestSource(nullptr, MEDIASUBTYPE_YUY2, frames, &hr);
        Add(source, u"Source");
        return source;
    }
    // The subtype is what the sink accepts, so a test can make one that fits the source or one
    // that refuses it.
    TestSink* MakeSink(const GUID& subtype, const char16_t* name) {
        HRESULT hr = S_OK;
        auto* sink = new TestSink(nullptr, subtype, &hr);
        Add(sink, name);
        return sink;
    }
    // Gives the allocator in use on a pin, for comparing only. The reference is dropped before
    // returning, so the pointer is kept alive by the connection alone and must not be called
    // through or released. Null means the pin has no IMemInputPin or no allocator.
    IMemAllocator* AllocatorOf(IBaseFilter* filter, PIN_DIRECTION dir = PINDIR_INPUT) {
        IPin* pin = PinOf(filter, dir);
        IMemInputPin* mem = nullptr;
        pin->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&mem));
        pin->Release();
        IMemAllocator* alloc = nullptr;
        if (mem) {
            mem->GetAllocator(&alloc);
            mem->Release();
        }
        if (alloc) alloc->Release();  // identity only
        return alloc;
    }
};

TEST_F(TeeTest, OffersANewOutputWhenTheLastConnects) {
    IBaseFilter* tee = AddByClsid(CLSID_InfTee, u"Tee");
    ASSERT_NE(tee, nullptr);
    EXPECT_EQ(PinCount(tee, PINDIR_OUTPUT), 1);
    TestSink* sink = MakeSink(MEDIASUBTYPE_YUY2, u"Sink");
    // Outputs carry the input's type, so they cannot connect before the input.
    EXPECT_TRUE(FAILED(Connect(tee, 0, sink)));
    // The failed attempt must not use up the free output or add another.
    EXPECT_EQ(PinCount(tee, PINDIR_OUTPUT), 1);

    MakeSource(1);
    IBaseFilter* source = nullptr;
    // The lookup returns a reference of its own, which is released once the connection is made.
    graph->FindFilterByName(u"Source", &source);
    ASSERT_EQ(Connect(source, 0, tee), S_OK);
    source->Release();
    ASSERT_EQ(Connect(tee, 0, sink), S_OK);
    // The number of outputs is always one more than the number connected here: 1 with none, 2
    // after the first sink, 3 after the second.
    EXPECT_EQ(PinCount(tee, PINDIR_OUTPUT), 2);
    // A sink of another type refuses; the free pin stays the only free one.
    TestSink* rgb = MakeSink(MEDIASUBTYPE_RGB32, u"Rgb");
    EXPECT_TRUE(FAILED(Connect(tee, 1, rgb)));
    EXPECT_EQ(PinCount(tee, PINDIR_OUTPUT), 2);
    TestSink* second = MakeSink(MEDIASUBTYPE_YUY2, u"Second");
    ASSERT_EQ(Connect(tee, 1, second), S_OK);
    EXPECT_EQ(PinCount(tee, PINDIR_OUTPUT), 3);

    IPin* third = PinOf(tee, PINDIR_OUTPUT, 2);
    PIN_INFO info{};
    third->QueryPinInfo(&info);
    // Pins are indexed from 0 but named from 1, so index 2 is Output3.
    EXPECT_EQ(std::u16string(info.achName), u"Output3");
    // QueryPinInfo hands out a reference to the filter along with the name, and the caller has to
    // release it.
    if (info.pFilter) info.pFilter->Release();
    third->Release();
}

TEST_F(TeeTest, EveryOutputReceivesEveryFrameFromOneSharedBuffer) {
    TestSource* source = MakeSource(12);
    IBaseFilter* tee = AddByClsid(CLSID_InfTee, u"Tee");
    TestSink* a = MakeSink(MEDIASUBTYPE_YUY2, u"A");
    TestSink* b = MakeSink(MEDIASUBTYPE_YUY2, u"B");
    IBaseFilter* null = AddByClsid(CLSID_NullRenderer, u"Null");
    ASSERT_EQ(Connect(source, 0, tee), S_OK);
    ASSERT_EQ(Connect(tee, 0, a), S_OK);
    ASSERT_EQ(Connect(tee, 1, b), S_OK);
    // Three branches hang on the tee by now, and each connection depends on the one before, since
    // that is what made its output available.
    ASSERT_EQ(Connect(tee, 2, null), S_OK);

    // One allocator on the tee's input and on both sinks means that the same buffers travel
    // through and no branch gets a copy.
    IMemAllocator* shared = AllocatorOf(tee);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(AllocatorOf(a), shared);
    EXPECT_EQ(AllocatorOf(b), shared);

    EXPECT_EQ(RunToEnd(), EC_COMPLETE);
    Stop();
    for (TestSink* sink : {a, b}) {
        // The sink's lists are read under its lock, as the streaming side fills them.
        std::lock_guard<std::mutex> guard(sink->lock);
        // The size is settled first, so the loop below compares exactly frames 0 to 11.
        ASSERT_EQ(sink->frames.size(), 12u);
        for (size_t i = 0; i < sink->frames.size(); ++i) EXPECT_EQ(sink->frames[i], static_cast<BYTE>(i));
        // Each sink must see the end of the stream once in the run: none would leave the graph
        // waiting, and a second would be a repeat from the tee.
        EXPECT_EQ(sink->endOfStreams, 1);
    }
    // A second run after a stop streams again.
    EXPECT_EQ(RunToEnd(), EC_COMPLETE);
}

TEST_F(TeeTest, NullRendererCompletesAStreamOfAnyType) {
    // Both pairs are built in the same graph with no reset between them, which is why the names
    // differ.
    for (const GUID* subtype : {&MEDIASUBTYPE_YUY2, &MEDIASUBTYPE_RGB32}) {
        HRESULT hr = S_OK;
        auto* source = new TestSource(nullptr, *subtype, 5, &hr);
        Add(source, subtype == &MEDIASUBTYPE_YUY2 ? u"S1" : u"S2");
        IBaseFilter* null = AddByClsid(CLSID_NullRenderer, subtype == &MEDIASUBTYPE_YUY2 ? u"N1" : u"N2");
        ASSERT_EQ(Connect(source, 0, null), S_OK);
    }
    // The graph reports completion only when every stream in it has ended, so one wait covers the
    // YUY2 and the RGB32 pair.
    EXPECT_EQ(RunToEnd(), EC_COMPLETE);
}

TEST(SystemFilters, TheDeviceEnumeratorListsThem) {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    // Registration comes before the enumeration, which reads what has been registered.
    ASSERT_EQ(dshow::RegisterSystemFilters(), S_OK);
    ICreateDevEnum* devices = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                               reinterpret_cast<void**>(&devices)),
              S_OK);
    IEnumMoniker* monikers = nullptr;
    // S_OK means the category has entries; an empty one would give S_FALSE and no enumerator to
    // loop over.
    ASSERT_EQ(devices->CreateClassEnumerator(CLSID_LegacyAmFilterCategory, &monikers, 0), S_OK);
    std::vector<std::u16string> names;
    IMoniker* moniker = nullptr;
    while (monikers->Next(1, &moniker, nullptr) == S_OK) {
        IPropertyBag* bag = nullptr;
        if (SUCCEEDED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, reinterpret_cast<void**>(&bag)))) {
            VARIANT v;
            VariantInit(&v);
            // The name is copied into the list here, because the next line frees the string that
            // the variant holds.
            if (SUCCEEDED(bag->Read(u"FriendlyName", &v, nullptr))) names.emplace_back(v.bstrVal);
            VariantClear(&v);
            bag->Release();
        }
        moniker->Release();
    }
    monikers->Release();
    devices->Release();
    // Only membership is checked, so the order of the list and further filters in it do not
    // matter.
    for (const char16_t* expected : {u"Infinite Pin Tee Filter", u"Null Renderer"})
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << "missing a system filter";
    CoUninitialize();
}

}  // namespace
