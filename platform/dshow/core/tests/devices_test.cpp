// The system device enumerator, the filter mapper and its registry entries.
#include <gtest/gtest.h>
#include "dshow/graph.h"
#include "dshow/streams.h"
#include "mapper_store.h"
#include "dshow_test/test_filters.h"

namespace {

using namespace dshow_test;

// Holds a device enumerator and the cookies of the providers a test registers. Providers belong to
// the process and not to the enumerator, so TearDown has to unregister them or their devices would
// show up in later tests.
class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        ASSERT_EQ(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                                   reinterpret_cast<void**>(&devEnum)),
                  S_OK);
    }
    void TearDown() override {
        for (DWORD cookie : cookies) dshow::UnregisterDeviceProvider(cookie);
        EXPECT_EQ(devEnum->Release(), 0u);
        CoUninitialize();
    }
    // Collects the monikers of a category. Each one carries a reference that the caller must
    // release. An empty result can mean an empty category or an error, so the optional hr tells
    // them apart.
    std::vector<IMoniker*> List(REFCLSID category, HRESULT* hr = nullptr) {
        std::vector<IMoniker*> result;
        IEnumMoniker* e = nullptr;
        HRESULT r = devEnum->CreateClassEnumerator(category, &e, 0);
        if (hr) *hr = r;
        // Compared with S_OK and not tested with SUCCEEDED: an empty category gives S_FALSE, a
        // success code, with a null enumerator.
        if (r != S_OK) return result;
        IMoniker* m = nullptr;
        while (e->Next(1, &m, nullptr) == S_OK) result.push_back(m);
        e->Release();
        return result;
    }
    static std::u16string ReadText(IMoniker* m, const char16_t* name) {
        IPropertyBag* bag = nullptr;
        if (FAILED(m->BindToStorage(nullptr, nullptr, IID_IPropertyBag, reinterpret_cast<void**>(&bag))))
            return u"<none>";
        VARIANT v;
        VariantInit(&v);
        // The type set beforehand tells Read which form is wanted. The text is copied into a
        // string before VariantClear frees the BSTR.
        v.vt = VT_BSTR;
        std::u16string text = SUCCEEDED(bag->Read(name, &v, nullptr)) ? std::u16string(v.bstrVal) : u"<missing>";
        VariantClear(&v);
        bag->Release();
        return text;
    }
    ICreateDevEnum* devEnum = nullptr;
    std::vector<DWORD> cookies;
};

TEST_F(DeviceTest, EmptyCategoryIsSFalseWithoutEnumerator) {
    // Starts as a non-null value that is never dereferenced, so the check proves the call itself
    // wrote null.
    IEnumMoniker* e = reinterpret_cast<IEnumMoniker*>(1);
    EXPECT_EQ(devEnum->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, &e, 0), S_FALSE);
    EXPECT_EQ(e, nullptr);
}

TEST_F(DeviceTest, ProvidersFillCategoriesAtEnumerationTime) {
    // Captured by reference in the provider below, so the provider must not run once the test body
    // has ended.
    int calls = 0;
    cookies.push_back(
        dshow::RegisterDeviceProvider(CLSID_VideoInputDeviceCategory, [&](std::vector<dshow::DeviceEntry>& out) {
            // Counts runs of the provider. One listing gives one call, which shows that devices
            // are gathered when asked for and not at registration.
            ++calls;
            dshow::DeviceEntry camera;
            camera.friendlyName = u"Test Camera";
            camera.clsid = CLSID_TestSource;
            camera.devicePath = u"/dev/video9";
            // Called later, when a moniker is bound, so it captures nothing. The temporary
            // reference keeps the source alive during the query and leaves the caller with the
            // only one.
            camera.create = [](REFIID riid, void** ppv) {
                HRESULT hr = S_OK;
                auto* source = new TestSource(nullptr, MEDIASUBTYPE_YUY2, 1, &hr);
                source->AddRef();
                hr = source->QueryInterface(riid, ppv);
                source->Release();
                return hr;
            };
            out.push_back(camera);
        }));
    cookies.push_back(
        dshow::RegisterDeviceProvider(CLSID_AudioInputDeviceCategory, [](std::vector<dshow::DeviceEntry>& out) {
            dshow::DeviceEntry mic;
            mic.friendlyName = u"Test Tone";
            // Numeric properties are kept by name, and this one is read back below as VT_I4.
            mic.numbers.push_back({u"WaveInID", 3});
            out.push_back(mic);
        }));

    std::vector<IMoniker*> cameras = List(CLSID_VideoInputDeviceCategory);
    ASSERT_EQ(cameras.size(), 1u);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ReadText(cameras[0], u"FriendlyName"), u"Test Camera");
    EXPECT_EQ(ReadText(cameras[0], u"DevicePath"), u"/dev/video9");
    // The class id is stored as text in braces, the form a string property needs.
    EXPECT_EQ(ReadText(cameras[0], u"CLSID"), u"{8C1F0A10-5E2B-4B7D-9E31-2A6C4D5B7E01}");
    IBaseFilter* filter = nullptr;
    // Binding runs the entry's create function. The zero from the later Release shows that neither
    // the moniker nor the provider keeps hold of the filter.
    ASSERT_EQ(cameras[0]->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&filter)), S_OK);
    CLSID clsid;
    filter->GetClassID(&clsid);
    EXPECT_EQ(clsid, CLSID_TestSource);
    EXPECT_EQ(filter->Release(), 0u);

    // A second enumeration gives an equal moniker.
    std::vector<IMoniker*> again = List(CLSID_VideoInputDeviceCategory);
    ASSERT_EQ(again.size(), 1u);
    // The two monikers are separate objects from separate listings, so equality has to rest on the
    // device they name.
    EXPECT_EQ(cameras[0]->IsEqual(again[0]), S_OK);

    std::vector<IMoniker*> mics = List(CLSID_AudioInputDeviceCategory);
    ASSERT_EQ(mics.size(), 1u);
    IPropertyBag* bag = nullptr;
    ASSERT_EQ(mics[0]->BindToStorage(nullptr, nullptr, IID_IPropertyBag, reinterpret_cast<void**>(&bag)), S_OK);
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    ASSERT_EQ(bag->Read(u"WaveInID", &v, nullptr), S_OK);
    EXPECT_EQ(v.lVal, 3);
    // The microphone was given no device path, and a property that is absent is an error, not an
    // empty string.
    EXPECT_EQ(bag->Read(u"DevicePath", &v, nullptr), E_INVALIDARG);
    bag->Release();

    // Zero is expected because every enumerator, bag and bound filter obtained from these monikers
    // has already been released.
    for (IMoniker* m : cameras) EXPECT_EQ(m->Release(), 0u);
    for (IMoniker* m : again) EXPECT_EQ(m->Release(), 0u);
    for (IMoniker* m : mics) EXPECT_EQ(m->Release(), 0u);
}

TEST_F(DeviceTest, MapperRegistrationsAppearInTheirCategory) {
    IFilterMapper2* mapper = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                               reinterpret_cast<void**>(&mapper)),
              S_OK);
    REGFILTER2 rf2{};
    rf2.dwVersion = 1;
    // The lowest merit that matters here: the plain listing still shows the filter, while the flag
    // used further down leaves it out. As it is the only entry, that call returns S_FALSE.
    rf2.dwMerit = MERIT_DO_NOT_USE;
    ASSERT_EQ(mapper->RegisterFilter(CLSID_TestInPlace, u"Test Codec", nullptr, &CLSID_VideoCompressorCategory,
                                     u"Test Codec", &rf2),
              S_OK);
    std::vector<IMoniker*> codecs = List(CLSID_VideoCompressorCategory);
    ASSERT_EQ(codecs.size(), 1u);
    EXPECT_EQ(ReadText(codecs[0], u"FriendlyName"), u"Test Codec");
    // Filters at MERIT_DO_NOT_USE are left out when the caller asks for better.
    IEnumMoniker* e = nullptr;
    EXPECT_EQ(devEnum->CreateClassEnumerator(CLSID_VideoCompressorCategory, &e, CDEF_MERIT_ABOVE_DO_NOT_USE), S_FALSE);
    for (IMoniker* m : codecs) m->Release();

    // Removal names the same category, instance and class as the registration. The category is
    // then empty again, which List reports through hr.
    ASSERT_EQ(mapper->UnregisterFilter(&CLSID_VideoCompressorCategory, u"Test Codec", CLSID_TestInPlace), S_OK);
    HRESULT hr = S_OK;
    List(CLSID_VideoCompressorCategory, &hr);
    EXPECT_EQ(hr, S_FALSE);
    EXPECT_EQ(mapper->Release(), 0u);
}

TEST_F(DeviceTest, MatchingFiltersByTypeAndMerit) {
    IFilterMapper2* mapper = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                               reinterpret_cast<void**>(&mapper)),
              S_OK);
    // Each filter takes YUY2 in and gives RGB32 out, so a search by YUY2 input finds both.
    const REGPINTYPES yuy2[] = {{&MEDIATYPE_Video, &MEDIASUBTYPE_YUY2}};
    const REGPINTYPES rgb[] = {{&MEDIATYPE_Video, &MEDIASUBTYPE_RGB32}};
    const REGFILTERPINS pins[] = {{u"In", FALSE, FALSE, FALSE, FALSE, nullptr, nullptr, 1, yuy2},
                                  {u"Out", FALSE, TRUE, FALSE, FALSE, nullptr, nullptr, 1, rgb}};
    REGFILTER2 good{};
    good.dwVersion = 1;
    good.dwMerit = MERIT_NORMAL;
    good.cPins = 2;
    good.rgPins = pins;
    // A copy that shares the pins and differs in merit alone. It is registered second but expected
    // first, so the result must be ordered by merit and not by registration.
    REGFILTER2 better = good;
    better.dwMerit = MERIT_PREFERRED;
    ASSERT_EQ(mapper->RegisterFilter(CLSID_TestSource, u"Normal", nullptr, nullptr, nullptr, &good), S_OK);
    ASSERT_EQ(mapper->RegisterFilter(CLSID_TestSink, u"Preferred", nullptr, nullptr, nullptr, &better), S_OK);

    // Input types are passed as pairs of major type and subtype, so the count of 1 in the call
    // covers both GUIDs.
    GUID input[2] = {MEDIATYPE_Video, MEDIASUBTYPE_YUY2};
    IEnumMoniker* e = nullptr;
    // MERIT_UNLIKELY is the lower limit, and both filters are above it. The first TRUE after it
    // makes the input types part of the search.
    ASSERT_EQ(mapper->EnumMatchingFilters(&e, 0, FALSE, MERIT_UNLIKELY, TRUE, 1, input, nullptr, nullptr, FALSE, FALSE,
                                          0, nullptr, nullptr, nullptr),
              S_OK);
    std::vector<std::u16string> names;
    IMoniker* m = nullptr;
    while (e->Next(1, &m, nullptr) == S_OK) {
        names.push_back(ReadText(m, u"FriendlyName"));
        m->Release();
    }
    e->Release();
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Preferred", u"Normal"}));

    // The null subtype leaves only the major type to compare, and no filter here takes audio.
    GUID other[2] = {MEDIATYPE_Audio, GUID_NULL};
    // A search without matches still returns S_OK and an empty enumerator, unlike
    // CreateClassEnumerator, which gives S_FALSE and none at all. That is why e can be used and
    // must be released.
    ASSERT_EQ(mapper->EnumMatchingFilters(&e, 0, FALSE, 0, TRUE, 1, other, nullptr, nullptr, FALSE, FALSE, 0, nullptr,
                                          nullptr, nullptr),
              S_OK);
    EXPECT_EQ(e->Next(1, &m, nullptr), S_FALSE);
    e->Release();
    EXPECT_EQ(mapper->Release(), 0u);
}

TEST(FilterData, DamagedBytesNeverParse) {
    dshow::detail::RegisteredPin pin;
    pin.flags = REG_PINFLAG_B_OUTPUT;
    pin.types.push_back({MEDIATYPE_Video, MEDIASUBTYPE_RGB24});
    // Two pins are encoded so that the check on the second one proves the decoder moved past the
    // first correctly.
    std::vector<BYTE> data = dshow::detail::EncodeFilterData(MERIT_NORMAL, {pin, pin});
    DWORD merit = 0;
    std::vector<dshow::detail::RegisteredPin> pins;
    ASSERT_TRUE(dshow::detail::DecodeFilterData(data.data(), data.size(), &merit, &pins));
    EXPECT_EQ(merit, static_cast<DWORD>(MERIT_NORMAL));
    ASSERT_EQ(pins.size(), 2u);
    EXPECT_EQ(pins[1].types[0].minor, MEDIASUBTYPE_RGB24);
    // Every truncation fails cleanly.
    for (size_t cut = 0; cut < data.size(); ++cut)
        EXPECT_FALSE(dshow::detail::DecodeFilterData(data.data(), cut, &merit, &pins)) << cut;
    // A huge type count is caught before anything is allocated for it.
    std::vector<BYTE> huge = data;
    // All four bytes of the count become 0xFF, so it claims over four billion types. The decoder
    // has to compare that with the bytes that remain, and the data is otherwise intact.
    huge[16] = huge[17] = huge[18] = huge[19] = 0xFF;
    EXPECT_FALSE(dshow::detail::DecodeFilterData(huge.data(), huge.size(), &merit, &pins));
}

}  // namespace
