// The converter as other filters and the graph see it: interfaces, pins, the
// types it accepts and offers, and its settings.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "colorkernels/kernels.h"
#include "support/converter_fixture.h"

using namespace colorspace_test;
using dshow_test::kFrameTime;
using dshow_test::PictureSetup;
using dshow_test::TestSink;
using dshow_test::TestSource;
using dshow_test::VideoType;

namespace {

// One enumerated type, copied so that it outlives the enumerator and the AM_MEDIA_TYPE it came
// from.
struct OfferedType {
    GUID subtype;
    GUID formatType;
    CMediaType mt;
};

// Base of the tests here. ConverterFed gives a converter whose input is connected, and Offered
// then collects what its output pin enumerates; tests that need settings in place before the
// connection build the same chain by hand.
class ConverterTypes : public ConverterGraph {
protected:
    // Connects a source of `type` to a fresh converter's input.
    IBaseFilter* ConverterFed(const CMediaType& type, std::vector<BYTE> picture = {}) {
        // An empty picture means a zeroed one of the type's own sample size, enough for tests that
        // connect but do not stream.
        if (picture.empty()) picture.assign(type.GetSampleSize(), 0);
        TestSource* source = Add(new TestSource(PictureSetup(type, picture, 1)), u"Source");
        IBaseFilter* converter = AddConverter();
        // EXPECT and not ASSERT, because ASSERT macros return without a value and this function
        // returns one.
        EXPECT_EQ(S_OK, graph->ConnectDirect(Pin(source, PINDIR_OUTPUT), Pin(converter, PINDIR_INPUT), nullptr));
        return converter;
    }

    // Lists the output pin's types in the order offered. A failing EnumMediaTypes and an
    // enumerator without entries both give an empty list, so callers can't tell them apart.
    std::vector<OfferedType> Offered(IBaseFilter* converter) {
        std::vector<OfferedType> list;
        IEnumMediaTypes* e = nullptr;
        if (FAILED(Pin(converter, PINDIR_OUTPUT)->EnumMediaTypes(&e))) return list;
        AM_MEDIA_TYPE* mt = nullptr;
        while (e->Next(1, &mt, nullptr) == S_OK) {
            // CMediaType copies the format block, so the entry has to be stored before
            // DeleteMediaType frees the original.
            list.push_back({mt->subtype, mt->formattype, CMediaType(*mt)});
            DeleteMediaType(mt);
        }
        e->Release();
        return list;
    }
};

TEST_F(ConverterTypes, InterfacesAndPins) {
    IBaseFilter* converter = AddConverter();
    ASSERT_TRUE(converter);
    auto* pages = Query<ISpecifyPropertyPages>(converter, IID_ISpecifyPropertyPages);
    auto* settings = Query<IColorSpaceSettings>(converter, IID_IColorSpaceSettings);
    auto* info = Query<IColorSpaceInfo>(converter, IID_IColorSpaceInfo);
    auto* snapshot = Query<IColorSpaceSnapshot>(converter, IID_IColorSpaceSnapshot);
    ASSERT_TRUE(pages && settings && info && snapshot);

    CAUUID list{};
    ASSERT_EQ(S_OK, pages->GetPages(&list));
    ASSERT_EQ(1u, list.cElems);
    EXPECT_TRUE(IsEqualGUID(list.pElems[0], CLSID_KVColorSpacePage));
    // GetPages hands over an array allocated with CoTaskMemAlloc, which the caller frees.
    CoTaskMemFree(list.pElems);

    // Every setting starts at 0 and reads back what was stored.
    using Getter = HRESULT (STDMETHODCALLTYPE IColorSpaceSettings::*)(int*);
    using Setter = HRESULT (STDMETHODCALLTYPE IColorSpaceSettings::*)(int);
    // Each field is checked for 0 just before 2 is stored in it, so a setter that also wrote to a
    // later field would fail that field's check.
    const std::pair<Getter, Setter> fields[] = {
        {&IColorSpaceSettings::GetInFormatType, &IColorSpaceSettings::SetInFormatType},
        {&IColorSpaceSettings::GetOutFormatType, &IColorSpaceSettings::SetOutFormatType},
        {&IColorSpaceSettings::GetInSubtype, &IColorSpaceSettings::SetInSubtype},
        {&IColorSpaceSettings::GetOutSubtype, &IColorSpaceSettings::SetOutSubtype},
        {&IColorSpaceSettings::GetAspect, &IColorSpaceSettings::SetAspect}};
    int value = -1;
    for (auto [get, set] : fields) {
        EXPECT_EQ(S_OK, (settings->*get)(&value));
        EXPECT_EQ(0, value);
        EXPECT_EQ(S_OK, (settings->*set)(2));
        EXPECT_EQ(S_OK, (settings->*get)(&value));
        EXPECT_EQ(2, value);
    }
    EXPECT_EQ(S_OK, info->GetI420Input(&value));
    EXPECT_EQ(0, value);

    PIN_INFO in{}, out{};
    Pin(converter, PINDIR_INPUT)->QueryPinInfo(&in);
    Pin(converter, PINDIR_OUTPUT)->QueryPinInfo(&out);
    EXPECT_EQ(std::u16string(u"XForm In"), std::u16string(in.achName));
    EXPECT_EQ(std::u16string(u"XForm Out"), std::u16string(out.achName));
    // QueryPinInfo adds a reference to the filter it returns, which has to be released for the
    // converter to go away with the graph.
    if (in.pFilter) in.pFilter->Release();
    if (out.pFilter) out.pFilter->Release();
}

TEST_F(ConverterTypes, NoOutputTypesBeforeTheInputConnects) {
    IBaseFilter* converter = AddConverter();
    EXPECT_TRUE(Offered(converter).empty());
}

// Eight subtypes, each with two format blocks, make 16 entries. In the loop i / 2 picks the
// subtype and i % 2 the block, VideoInfo2 first: entry 5 is order[2], YV12, with FORMAT_VideoInfo.
TEST_F(ConverterTypes, OutputListForYuy2Input) {
    IBaseFilter* converter = ConverterFed(VideoType(MEDIASUBTYPE_YUY2, 32, 16));
    std::vector<OfferedType> list = Offered(converter);
    const GUID* order[] = {&MEDIASUBTYPE_YUY2,  &MEDIASUBTYPE_UYVY,  &MEDIASUBTYPE_YV12,   &MEDIASUBTYPE_ARGB32,
                           &MEDIASUBTYPE_RGB32, &MEDIASUBTYPE_RGB24, &MEDIASUBTYPE_RGB555, &MEDIASUBTYPE_RGB565};
    ASSERT_EQ(16u, list.size());
    for (int i = 0; i < 16; ++i) {
        EXPECT_TRUE(IsEqualGUID(*order[i / 2], list[i].subtype)) << i;
        EXPECT_TRUE(IsEqualGUID(i % 2 ? FORMAT_VideoInfo : FORMAT_VideoInfo2, list[i].formatType)) << i;
    }
    // Every offered type states the picture size the converter fills.
    for (const OfferedType& t : list) {
        // The bitmap header lies at a different offset in the two blocks, so the cast has to
        // follow the format type.
        const BITMAPINFOHEADER* bih = IsEqualGUID(t.formatType, FORMAT_VideoInfo)
                                          ? &reinterpret_cast<VIDEOINFOHEADER*>(t.mt.Format())->bmiHeader
                                          : &reinterpret_cast<VIDEOINFOHEADER2*>(t.mt.Format())->bmiHeader;
        EXPECT_EQ(32, bih->biWidth);
        EXPECT_EQ(16, bih->biHeight);
        EXPECT_EQ(t.mt.GetSampleSize(), bih->biSizeImage);
        // Rows are rounded up to whole DWORDs. For RGB24 (24 × 32 + 31) >> 5 is 24 DWORDs, so 96
        // bytes a row and 1536 in all; for YV12 at 12 bits it is 12 DWORDs, 48 × 16 = 768, which
        // covers all three planes.
        EXPECT_EQ(bih->biSizeImage, (DWORD)(((bih->biBitCount * 32 + 31) >> 5) * 4 * 16));
    }
    // Out of range positions.
    CMediaType mt;
    IEnumMediaTypes* e = nullptr;
    ASSERT_EQ(S_OK, Pin(converter, PINDIR_OUTPUT)->EnumMediaTypes(&e));
    // The list has 16 entries, so skipping 17 runs one past its end and has to report S_FALSE.
    EXPECT_EQ(S_FALSE, e->Skip(17));
    e->Release();
}

// The same 16 entries as for YUY2 input, but in another order: the list follows the input, so that
// an RGB picture stays RGB if downstream accepts the early entries. Only the two ends are checked.
TEST_F(ConverterTypes, RgbInputOffersRgbFirst) {
    IBaseFilter* converter = ConverterFed(VideoType(MEDIASUBTYPE_RGB24, 32, 16));
    std::vector<OfferedType> list = Offered(converter);
    ASSERT_EQ(16u, list.size());
    EXPECT_TRUE(IsEqualGUID(MEDIASUBTYPE_ARGB32, list.front().subtype));
    EXPECT_TRUE(IsEqualGUID(FORMAT_VideoInfo2, list.front().formatType));
    EXPECT_TRUE(IsEqualGUID(MEDIASUBTYPE_YV12, list.back().subtype));
    EXPECT_TRUE(IsEqualGUID(FORMAT_VideoInfo, list.back().formatType));
}

TEST_F(ConverterTypes, OutputSettingsNarrowTheList) {
    TestSource* source =
        Add(new TestSource(PictureSetup(VideoType(MEDIASUBTYPE_YUY2, 32, 16), std::vector<BYTE>(1024), 1)), u"Source");
    IBaseFilter* converter = AddConverter();
    auto* settings = Query<IColorSpaceSettings>(converter, IID_IColorSpaceSettings);
    // With the subtype fixed to RGB565 and the format type to 1, which keeps FORMAT_VideoInfo
    // only, the 16 entries shrink to one.
    settings->SetOutSubtype(kColorRgb565);
    settings->SetOutFormatType(1);
    ASSERT_EQ(S_OK, graph->ConnectDirect(Pin(source, PINDIR_OUTPUT), Pin(converter, PINDIR_INPUT), nullptr));
    std::vector<OfferedType> list = Offered(converter);
    ASSERT_EQ(1u, list.size());
    ASSERT_TRUE(IsEqualGUID(MEDIASUBTYPE_RGB565, list[0].subtype));
    // The block is a VIDEOINFO, not the shorter VIDEOINFOHEADER, because RGB565 needs its colour
    // masks behind the bitmap header: 16-bit BI_RGB would mean 5-5-5.
    ASSERT_EQ(sizeof(VIDEOINFO), list[0].mt.FormatLength());
    auto* vi = reinterpret_cast<VIDEOINFO*>(list[0].mt.Format());
    EXPECT_EQ((DWORD)BI_BITFIELDS, vi->bmiHeader.biCompression);
    // Five bits of red, six of green and five of blue, in the order red, green, blue.
    EXPECT_EQ(0xF800u, vi->dwBitMasks[0]);
    EXPECT_EQ(0x07E0u, vi->dwBitMasks[1]);
    EXPECT_EQ(0x001Fu, vi->dwBitMasks[2]);
    // 32 × 16 × 2 bytes every 400000 units: 1024 × 8 × 25 bits a second.
    EXPECT_EQ(1024u * 8 * 25, vi->dwBitRate);

    // Format type 3 names neither block, so nothing matches. The input is still connected: the new
    // setting shows in the next enumeration without a reconnect.
    settings->SetOutFormatType(3);
    EXPECT_TRUE(Offered(converter).empty());
}

// Setting 0 takes the ratio from the picture size, 32:16 and not reduced to 2:1, while 1 and 2
// force 4:3 and 16:9 whatever the size.
TEST_F(ConverterTypes, PictureAspectOfVideoInfo2Outputs) {
    struct Case {
        int aspect;
        DWORD x, y;
    };
    for (Case c : {Case{0, 32, 16}, Case{1, 4, 3}, Case{2, 16, 9}}) {
        TestSource* source = Add(
            new TestSource(PictureSetup(VideoType(MEDIASUBTYPE_YUY2, 32, 16), std::vector<BYTE>(1024), 1)), u"Source");
        IBaseFilter* converter = AddConverter();
        Query<IColorSpaceSettings>(converter, IID_IColorSpaceSettings)->SetAspect(c.aspect);
        ASSERT_EQ(S_OK, graph->ConnectDirect(Pin(source, PINDIR_OUTPUT), Pin(converter, PINDIR_INPUT), nullptr));
        std::vector<OfferedType> list = Offered(converter);
        ASSERT_FALSE(list.empty());
        // The first entry for YUY2 input carries a VideoInfo2 block, as OutputListForYuy2Input
        // checks, and only that block has the ratio fields.
        auto* v2 = reinterpret_cast<VIDEOINFOHEADER2*>(list[0].mt.Format());
        EXPECT_EQ(c.x, v2->dwPictAspectRatioX) << c.aspect;
        EXPECT_EQ(c.y, v2->dwPictAspectRatioY) << c.aspect;
        // Both filters leave the graph so that the next round starts with a new source and a
        // converter whose aspect has not been set.
        graph->RemoveFilter(converter);
        graph->RemoveFilter(source);
    }
}

// I420 has the planes of YV12 with U before V. The flag is 0 on a new converter and turns 1
// through the input connection alone.
TEST_F(ConverterTypes, I420InputSetsTheUFirstFlag) {
    IBaseFilter* converter = ConverterFed(VideoType(MEDIASUBTYPE_I420, 32, 16));
    int value = 0;
    Query<IColorSpaceInfo>(converter, IID_IColorSpaceInfo)->GetI420Input(&value);
    EXPECT_EQ(1, value);
}

// The input stays unconnected and is only asked through QueryAccept, so many types can be tried on
// one converter.
TEST_F(ConverterTypes, InputTypesAcceptedAndRefused) {
    IBaseFilter* converter = AddConverter();
    IPin* in = Pin(converter, PINDIR_INPUT);
    auto* settings = Query<IColorSpaceSettings>(converter, IID_IColorSpaceSettings);
    // Each type that has to fail starts as the accepted 32 × 16 YUY2 type with one thing changed,
    // so the refusal can have no other cause.
    CMediaType audio = VideoType(MEDIASUBTYPE_YUY2, 32, 16);
    audio.SetType(&MEDIATYPE_Audio);
    CMediaType noFormat = VideoType(MEDIASUBTYPE_YUY2, 32, 16);
    noFormat.SetFormatType(&FORMAT_WaveFormatEx);
    CMediaType truncated = VideoType(MEDIASUBTYPE_YUY2, 32, 16);
    // 40 bytes are fewer than the 88 of a VIDEOINFOHEADER, although the format type still promises
    // one.
    truncated.ReallocFormatBuffer(40);
    struct Case {
        const char* what;
        CMediaType mt;
        HRESULT expected;
    };
    // Odd sizes are refused only where pixels share chroma: YUY2 shares it between two pixels of a
    // row, YV12 also between two rows. RGB8 at 33 × 15 passes. Further down, entries 0 and 3 are
    // used again by index.
    const Case cases[] = {
        {"YUY2", VideoType(MEDIASUBTYPE_YUY2, 32, 16), S_OK},
        {"I420", VideoType(MEDIASUBTYPE_IYUV, 32, 16), S_OK},
        {"RGB8", VideoType(MEDIASUBTYPE_RGB8, 33, 15), S_OK},
        {"ARGB32 VideoInfo2", VideoType(MEDIASUBTYPE_ARGB32, 32, 16, kFrameTime, true), S_OK},
        {"RGB565 is no input", VideoType(MEDIASUBTYPE_RGB565, 32, 16), S_FALSE},
        {"audio", audio, S_FALSE},
        {"other format block", noFormat, S_FALSE},
        {"format block too short", truncated, S_FALSE},
        {"YUY2 of odd width", VideoType(MEDIASUBTYPE_YUY2, 33, 16), S_FALSE},
        {"YV12 of odd height", VideoType(MEDIASUBTYPE_YV12, 32, 15), S_FALSE},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, in->QueryAccept(&c.mt)) << c.what;

    // Settings act on the next QueryAccept, with no connection needed: YUY2 still passes, while
    // UYVY, acceptable before, is refused.
    settings->SetInSubtype(kColorYuy2);
    EXPECT_EQ(S_OK, in->QueryAccept(&cases[0].mt));
    CMediaType uyvy = VideoType(MEDIASUBTYPE_UYVY, 32, 16);
    EXPECT_EQ(S_FALSE, in->QueryAccept(&uyvy));
    // The subtype limit has to go first, or the ARGB32 case below would be refused for its subtype
    // and say nothing about the format type.
    settings->SetInSubtype(0);
    settings->SetInFormatType(2);
    // Format type 2 admits VideoInfo2 only: case 0 has a VideoInfo block and is refused, case 3
    // has VideoInfo2 and passes.
    EXPECT_EQ(S_FALSE, in->QueryAccept(&cases[0].mt));
    EXPECT_EQ(S_OK, in->QueryAccept(&cases[3].mt));
}

TEST_F(ConverterTypes, OutputTypesNeedAConverter) {
    IBaseFilter* converter = ConverterFed(VideoType(MEDIASUBTYPE_YUY2, 32, 16));
    IPin* out = Pin(converter, PINDIR_OUTPUT);
    CMediaType wrongMajor = VideoType(MEDIASUBTYPE_RGB32, 32, 16);
    wrongMajor.SetType(&MEDIATYPE_Audio);
    struct Case {
        const char* what;
        CMediaType mt;
        HRESULT expected;
    };
    // The pin accepts more than it offers: the top-down RGB565 picture (height -16) and the RGB24
    // one cut to 20 of the 32 pixels are not in the enumerated list, yet both can be converted.
    // RGB8 is known as an input only.
    const Case cases[] = {
        {"RGB32", VideoType(MEDIASUBTYPE_RGB32, 32, 16), S_OK},
        {"RGB565 VideoInfo2, top-down", VideoType(MEDIASUBTYPE_RGB565, 32, -16, kFrameTime, true), S_OK},
        {"narrower RGB24", VideoType(MEDIASUBTYPE_RGB24, 20, 16), S_OK},
        {"RGB8 is no output", VideoType(MEDIASUBTYPE_RGB8, 32, 16), S_FALSE},
        {"NV12 is no output", VideoType(MEDIASUBTYPE_NV12, 32, 16), S_FALSE},
        {"YUY2 of odd width", VideoType(MEDIASUBTYPE_YUY2, 31, 16), S_FALSE},
        {"not video", wrongMajor, S_FALSE},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, out->QueryAccept(&c.mt)) << c.what;
}

}  // namespace
