// Profiles: the shipped ".prx" files, the profile objects, and profile text from outside
// that is malformed or cut short.
#include <gtest/gtest.h>
#include <memory>
#include "dshow/capture.h"
#include "dshow/streams.h"
#include "win32/text.h"
#include "wm_profile.h"
#include "wm_profile_data.h"
#include "wm_test_support.h"

namespace {

using dshow::filters::ParseProfile;
using dshow::filters::WmProfileData;

// A small valid profile; the malformed cases are edits of it.
const char16_t kValid[] =
    u"<?xml version=\"1.0\"?>\n"
    u"<!-- two streams -->\n"
    u"<profile version=\"524288\" name=\"Small &amp; &#x41;\" description=\"d\">\n"
    u" <streamconfig majortype=\"{73647561-0000-0010-8000-00AA00389B71}\" streamnumber=\"1\" bitrate=\"64000\""
    u" bufferwindow=\"-1\" streamname=\"Audio Stream\" inputname=\"Audio409\">\n"
    u"  <wmmediatype subtype=\"{00000161-0000-0010-8000-00AA00389B71}\">\n"
    u"   <waveformatex wFormatTag=\"353\" nChannels=\"2\" nSamplesPerSec=\"44100\" nAvgBytesPerSec=\"8000\""
    u" nBlockAlign=\"2973\" wBitsPerSample=\"16\" codecdata=\"008800000F00\"/>\n"
    u"  </wmmediatype>\n"
    u" </streamconfig>\n"
    u" <STREAMCONFIG MajorType='{73646976-0000-0010-8000-00aa00389b71}' StreamNumber='2' Bitrate='300000'>\n"
    u"  <videomediaprops maxkeyframespacing=\"50000000\" quality=\"60\"/>\n"
    u"  <wmmediatype subtype=\"{32564D57-0000-0010-8000-00AA00389B71}\">\n"
    u"   <videoinfoheader avgtimeperframe=\"400000\">\n"
    u"    <bitmapinfoheader biwidth=\"160\" biheight=\"120\" bicompression=\"WMV2\"/>\n"
    u"   </videoinfoheader>\n"
    u"  </wmmediatype>\n"
    u" </STREAMCONFIG>\n"
    u"</profile>\n";

// Replaces only the first match, so from must be long enough to hit the intended place: version=
// alone would hit the XML declaration instead of the profile element. A pattern that is not found
// fails the test and gives back kValid unchanged, so an edit that no longer fits the text cannot
// go unnoticed.
std::u16string Edited(std::u16string_view from, std::u16string_view to) {
    std::u16string text(kValid);
    size_t at = text.find(from);
    EXPECT_NE(at, std::u16string::npos) << win32::WideToUtf8(from);
    if (at != std::u16string::npos) text.replace(at, from.size(), to);
    return text;
}

// The baseline for the malformed cases: their refusals can be put down to the edit only while the
// unedited text parses. The second stream is written with other letter case and single quotes, so
// it also shows that element and attribute names match without regard to case and that either
// quote works.
TEST(WmProfileText, TheValidProfileReadsWhole) {
    WmProfileData p;
    ASSERT_EQ(ParseProfile(kValid, &p), S_OK);
    EXPECT_EQ(p.version, 524288u);
    // The two references are decoded on reading: &amp; gives '&' and &#x41; is hexadecimal 41, the
    // letter 'A'.
    EXPECT_EQ(p.name, u"Small & A");
    ASSERT_EQ(p.streams.size(), 2u);
    const auto& audio = p.streams[0];
    EXPECT_FALSE(audio.video);
    EXPECT_EQ(audio.number, 1);
    EXPECT_EQ(audio.connection, u"Audio409");
    // The text says -1; stored in an unsigned field it becomes 0xFFFFFFFF.
    EXPECT_EQ(audio.bufferWindow, 0xFFFFFFFFu);
    EXPECT_EQ(audio.wave.nSamplesPerSec, 44100u);
    // Twelve hex digits make six bytes, two digits each with the high one first. The text has no
    // size attribute, so cbSize below has to come from this count.
    EXPECT_EQ(audio.codecData, (std::vector<BYTE>{0x00, 0x88, 0x00, 0x00, 0x0F, 0x00}));
    EXPECT_EQ(audio.wave.cbSize, 6);
    const auto& video = p.streams[1];
    EXPECT_TRUE(video.video);
    EXPECT_EQ(video.width, 160);
    EXPECT_EQ(video.height, 120);
    EXPECT_EQ(video.frameTime, 400000);
    EXPECT_EQ(video.keyFrameSpacing, 50000000);
    EXPECT_EQ(video.compression, static_cast<DWORD>(MAKEFOURCC('W', 'M', 'V', '2')));
    EXPECT_TRUE(dshow::filters::IsWritableStream(audio));
    EXPECT_TRUE(dshow::filters::IsWritableStream(video));
}

// Each text goes through the parser directly and through the profile manager, and both must give
// the same error. Apart from the few texts written out whole, a case changes one thing in kValid,
// so a failure points at a single rule.
TEST(WmProfileText, MalformedProfilesAreRefused) {
    struct Case {
        const char* what;
        std::u16string text;
    };
    // Several values sit right at a limit. 0x110000 is one past the last Unicode code point, 55296
    // is 0xD800, the first high surrogate, and stream numbers 0 and 64 lie just outside 1 to 63.
    // The entity without end loses both semicolons, as a later one could otherwise close it. The
    // codec data that is not hex keeps an even length, so that only the bad digit can be the
    // reason for refusal.
    const Case cases[] = {
        {"empty", u""},
        {"not XML", u"profile version=1"},
        {"another root", Edited(u"<profile ", u"<profilex ")},
        {"no version", Edited(u"version=\"524288\" ", u"")},
        {"version not a number", Edited(u"524288", u"52x288")},
        {"unquoted attribute", Edited(u"version=\"524288\"", u"version=524288")},
        {"attributes run together", Edited(u"\"524288\" name", u"\"524288\"name")},
        {"repeated attribute", Edited(u"description=\"d\"", u"name=\"e\"")},
        {"unknown entity", Edited(u"&amp;", u"&nbsp;")},
        {"entity without end", Edited(u"&amp; &#x41;\"", u"&amp \"")},
        {"NUL character reference", Edited(u"&#x41;", u"&#0;")},
        {"huge character reference", Edited(u"&#x41;", u"&#x110000;")},
        {"lone high surrogate reference", Edited(u"&#x41;", u"&#55296;")},
        {"lone low surrogate reference", Edited(u"&#x41;", u"&#xDC00;")},
        {"lone surrogate in the text", Edited(u"name=\"Small", u"name=\"\xD800Small")},
        {"surrogates the wrong way round", Edited(u"name=\"Small", u"name=\"\xDC00\xD800Small")},
        {"stream name of 65535 units",
         Edited(u"streamname=\"Audio Stream\"", u"streamname=\"" + std::u16string(65535, u'n') + u"\"")},
        {"connection name of 65536 units",
         Edited(u"inputname=\"Audio409\"", u"inputname=\"" + std::u16string(65536, u'n') + u"\"")},
        {"'<' inside a value", Edited(u"name=\"Small", u"name=\"<Small")},
        {"mismatched end tag", Edited(u" </STREAMCONFIG>", u" </streamconfig>")},
        {"unterminated comment", Edited(u"<!-- two streams -->", u"<!-- two streams")},
        {"text after the root", std::u16string(kValid) + u"<profile/>"},
        {"CDATA inside", Edited(u"  </wmmediatype>\n </streamconfig>", u"<![CDATA[x]]></wmmediatype></streamconfig>")},
        {"no streams", u"<profile version=\"1\"></profile>"},
        {"stream of another major type", Edited(u"{73647561-", u"{73636d64-")},
        {"GUID too short", Edited(u"{73647561-0000-0010-8000-00AA00389B71}", u"{73647561-0000-0010-8000-00AA00389B7}")},
        {"GUID without braces",
         Edited(u"{00000161-0000-0010-8000-00AA00389B71}", u"000000161-0000-0010-8000-00AA00389B71")},
        {"GUID with a bad digit", Edited(u"{32564D57-", u"{32564D5G-")},
        {"stream number 0", Edited(u"streamnumber=\"1\"", u"streamnumber=\"0\"")},
        {"stream number 64", Edited(u"streamnumber=\"1\"", u"streamnumber=\"64\"")},
        {"duplicate stream number", Edited(u"StreamNumber='2'", u"StreamNumber='1'")},
        {"no bit rate", Edited(u" Bitrate='300000'", u"")},
        {"bit rate past 32 bits", Edited(u"Bitrate='300000'", u"Bitrate='99999999999999'")},
        {"no bitmap header", Edited(u"<bitmapinfoheader", u"<bitmapheader")},
        {"odd width", Edited(u"biwidth=\"160\"", u"biwidth=\"161\"")},
        {"negative height", Edited(u"biheight=\"120\"", u"biheight=\"-120\"")},
        {"huge width", Edited(u"biwidth=\"160\"", u"biwidth=\"100000\"")},
        {"zero frame time", Edited(u"avgtimeperframe=\"400000\"", u"avgtimeperframe=\"0\"")},
        {"bad FOURCC", Edited(u"WMV2", u"WM\x01\x32")},
        {"no wave format", Edited(u"<waveformatex", u"<waveformat")},
        {"no channels", Edited(u"nChannels=\"2\"", u"nChannelz=\"2\"")},
        {"nine channels", Edited(u"nChannels=\"2\"", u"nChannels=\"9\"")},
        {"odd codec data", Edited(u"008800000F00", u"008800000F0")},
        {"codec data not hex", Edited(u"008800000F00", u"00880000XF00")},
        {"quality past 100", Edited(u"quality=\"60\"", u"quality=\"101\"")},
    };
    for (const Case& c : cases) {
        WmProfileData p;
        EXPECT_EQ(ParseProfile(c.text, &p), NS_E_INVALID_PROFILE) << c.what;
        // A non-null marker that is never followed: the check for nullptr below then proves that a
        // failed load clears the caller's pointer, which a pointer starting as null would not
        // show.
        IWMProfile* profile = reinterpret_cast<IWMProfile*>(1);
        EXPECT_EQ(dshow_filters_test::LoadProfile(c.text, &profile), NS_E_INVALID_PROFILE) << c.what;
        EXPECT_EQ(profile, nullptr) << c.what;
    }
}

// The longest names whose size, NUL included, a WORD still counts; a character
// beyond the basic plane is a pair of units.
TEST(WmProfileText, LongestNamesAndSurrogatePairsRead) {
    // 65534 units and the NUL make 65535, the largest WORD. The malformed cases use a stream name
    // one unit longer, which is the first to be refused.
    const std::u16string longest(65534, u'n');
    WmProfileData p;
    ASSERT_EQ(ParseProfile(Edited(u"streamname=\"Audio Stream\"", u"streamname=\"" + longest + u"\""), &p), S_OK);
    EXPECT_EQ(p.streams[0].name, longest);
    // D83C and DFAC together encode U+1F3AC, and both units must come through unchanged. p still
    // holds the result of the first parse, so the exact comparison also shows that a new parse
    // replaces the old name.
    ASSERT_EQ(ParseProfile(Edited(u"name=\"Small", u"name=\"\xD83C\xDFAC Small"), &p), S_OK);
    EXPECT_EQ(p.name, u"\xD83C\xDFAC Small & A");
}

// 5000 open elements would take a reader that recurses for each level far down the stack; it has
// to come back with an error instead.
TEST(WmProfileText, NestingBeyondTheLimitIsRefused) {
    std::u16string deep = u"<profile version=\"1\">";
    for (int i = 0; i < 5000; ++i) deep += u"<a>";
    WmProfileData p;
    EXPECT_EQ(ParseProfile(deep, &p), NS_E_INVALID_PROFILE);
    // The same number of elements side by side never goes deeper than one level below the root.
    // The text is well formed and is refused because it holds no stream.
    std::u16string wide = u"<profile version=\"1\">";
    for (int i = 0; i < 5000; ++i) wide += u"<a/>";
    wide += u"</profile>";
    EXPECT_EQ(ParseProfile(wide, &p), NS_E_INVALID_PROFILE);
}

// Every cut of a shipped profile, in a buffer of exactly that size: refused until the
// root element is closed, and nothing is read past the cut (the sanitizer build checks).
TEST(WmProfileText, EveryTruncationFailsWithoutReadingPastTheEnd) {
    std::vector<char16_t> file = dshow_filters_test::ReadText(dshow_filters_test::ShippedPath("KVProfile0.prx"));
    std::u16string text(file.data());
    // Stops here if the file gave next to no text, since the loop would then try hardly any cuts.
    ASSERT_GT(text.size(), 100u);
    // The length up to and including the '>' of the last end tag. If that tag starts at unit 500,
    // complete is 510: a cut at 509 lacks the '>' and must fail, while 510 and everything longer
    // must load.
    const size_t complete = text.rfind(u"</profile>") + std::u16string_view(u"</profile>").size();
    IWMProfileManager* manager = nullptr;
    ASSERT_EQ(WMCreateProfileManager(&manager), S_OK);
    // Both ends are included: n = 0 is the empty text and n = text.size() the whole file.
    for (size_t n = 0; n <= text.size(); ++n) {
        // Without a NUL: the view's end is the only bound.
        auto exact = std::make_unique<char16_t[]>(n ? n : 1);
        // For n = 0 the buffer still has one unit, so the view gets a real address with length
        // zero.
        std::copy(text.begin(), text.begin() + static_cast<ptrdiff_t>(n), exact.get());
        WmProfileData p;
        HRESULT viewed = ParseProfile(std::u16string_view(exact.get(), n), &p);
        // With its NUL, through the manager.
        auto terminated = std::make_unique<char16_t[]>(n + 1);
        // This buffer is one unit longer than the cut, because LoadProfileByData gets no length
        // and can find the end only by the NUL.
        std::copy(text.begin(), text.begin() + static_cast<ptrdiff_t>(n), terminated.get());
        terminated[n] = u'\0';
        IWMProfile* profile = nullptr;
        HRESULT loaded = manager->LoadProfileByData(terminated.get(), &profile);
        // Cuts that load hand over a reference, which has to be given back on each pass; this
        // comes before the ASSERTs, which leave the function when they fail.
        if (profile) profile->Release();
        HRESULT expected = n >= complete ? S_OK : NS_E_INVALID_PROFILE;
        // ASSERT instead of EXPECT ends the test at the first wrong cut, so that one mistake does
        // not print a failure for every length after it.
        ASSERT_EQ(viewed, expected) << "cut at " << n;
        ASSERT_EQ(loaded, expected) << "cut at " << n;
    }
    manager->Release();
}

TEST(WmProfileText, UtfEightBytesTakenAsUtfSixteenAreRefused) {
    // What a loader that does not convert the text would pass.
    std::string bytes = win32::WideToUtf8(kValid);
    // Half the byte count in units, plus two that stay zero and end the text. With 7 bytes there
    // are 5 units: 3 are filled and 2 remain zero.
    std::vector<char16_t> packed(bytes.size() / 2 + 2, u'\0');
    // Rounds down to whole units, so an odd last byte is dropped. Each unit now holds two
    // characters of markup, and the text no longer begins with a '<'.
    std::memcpy(packed.data(), bytes.data(), bytes.size() / 2 * 2);
    IWMProfile* profile = nullptr;
    EXPECT_EQ(dshow_filters_test::LoadProfile(packed.data(), &profile), NS_E_INVALID_PROFILE);
}

// A null argument is told apart from bad text: it gives E_POINTER, not NS_E_INVALID_PROFILE.
TEST(WmProfileManager, NullArgumentsAreRefused) {
    IWMProfileManager* manager = nullptr;
    ASSERT_EQ(WMCreateProfileManager(&manager), S_OK);
    IWMProfile* profile = nullptr;
    EXPECT_EQ(manager->LoadProfileByData(nullptr, &profile), E_POINTER);
    EXPECT_EQ(manager->LoadProfileByData(kValid, nullptr), E_POINTER);
    manager->Release();
    EXPECT_EQ(WMCreateProfileManager(nullptr), E_POINTER);
}

// Reads kValid back through the COM interfaces. Names and media types follow the two-call pattern:
// a null buffer asks for the size, and a second call with enough room fetches the data.
TEST(WmProfileObjects, StreamsNamesAndMediaTypes) {
    IWMProfile* profile = nullptr;
    ASSERT_EQ(dshow_filters_test::LoadProfile(kValid, &profile), S_OK);
    WMT_VERSION version{};
    EXPECT_EQ(profile->GetVersion(&version), S_OK);
    // The version attribute 524288 is 0x00080000, the value of WMT_VER_8_0.
    EXPECT_EQ(version, WMT_VER_8_0);

    DWORD length = 0;
    EXPECT_EQ(profile->GetName(nullptr, &length), S_OK);
    EXPECT_EQ(length, 10u);  // "Small & A" and its NUL
    // Too short for the name: the call fails but still writes the needed length, so a caller can
    // allocate and try again.
    WCHAR small[4];
    length = 4;
    EXPECT_EQ(profile->GetName(small, &length), ASF_E_BUFFERTOOSMALL);
    EXPECT_EQ(length, 10u);
    WCHAR name[16];
    length = 16;
    ASSERT_EQ(profile->GetName(name, &length), S_OK);
    EXPECT_EQ(std::u16string(name), u"Small & A");

    DWORD count = 0;
    ASSERT_EQ(profile->GetStreamCount(&count), S_OK);
    ASSERT_EQ(count, 2u);
    IWMStreamConfig* config = nullptr;
    // GetStream counts from 0, so with two streams index 2 is one past the end. GetStreamByNumber
    // goes by the streamnumber attribute, where 1 and 2 exist and 3 does not.
    EXPECT_EQ(profile->GetStream(2, &config), E_INVALIDARG);
    EXPECT_EQ(profile->GetStreamByNumber(3, &config), NS_E_INVALID_STREAM);
    ASSERT_EQ(profile->GetStreamByNumber(2, &config), S_OK);
    GUID type{};
    EXPECT_EQ(config->GetStreamType(&type), S_OK);
    EXPECT_TRUE(IsEqualGUID(type, MEDIATYPE_Video));
    DWORD bitrate = 0;
    EXPECT_EQ(config->GetBitrate(&bitrate), S_OK);
    EXPECT_EQ(bitrate, 300000u);

    IWMMediaProps* props = nullptr;
    ASSERT_EQ(config->QueryInterface(IID_IWMMediaProps, reinterpret_cast<void**>(&props)), S_OK);
    DWORD size = 0;
    ASSERT_EQ(props->GetMediaType(nullptr, &size), S_OK);
    // One size covers the structure and the format block that follows it, so a single buffer takes
    // both.
    ASSERT_EQ(size, sizeof(WM_MEDIA_TYPE) + sizeof(VIDEOINFOHEADER));
    std::vector<BYTE> buffer(size);
    auto* mt = reinterpret_cast<WM_MEDIA_TYPE*>(buffer.data());
    // A separate variable one byte short of the need, so that size keeps the full value for the
    // call that must succeed.
    DWORD tooSmall = size - 1;
    EXPECT_EQ(props->GetMediaType(mt, &tooSmall), ASF_E_BUFFERTOOSMALL);
    ASSERT_EQ(props->GetMediaType(mt, &size), S_OK);
    EXPECT_TRUE(IsEqualGUID(mt->subtype, WMMEDIASUBTYPE_WMV2));
    // The format pointer leads into the caller's own buffer, directly behind the structure. It is
    // valid only as long as buffer lives and must not be freed by itself.
    ASSERT_EQ(mt->pbFormat, buffer.data() + sizeof(WM_MEDIA_TYPE));
    const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt->pbFormat);
    EXPECT_EQ(vih->bmiHeader.biWidth, 160);
    EXPECT_EQ(vih->bmiHeader.biHeight, 120);
    EXPECT_EQ(vih->AvgTimePerFrame, 400000);
    props->Release();
    config->Release();
    profile->Release();
}

// The eight shipped profiles: each loads as a program loads it, with an audio and a video
// stream of the promised size, and a bit rate the capture page's time estimate holds to.
TEST(WmShippedProfiles, EachLoadsWithItsSizeAndRate) {
    for (const dshow_filters_test::ShippedProfile& shipped : dshow_filters_test::kShippedProfiles) {
        SCOPED_TRACE(shipped.file);
        std::string bytes = testing_support::TempDir::ReadFile(dshow_filters_test::ShippedPath(shipped.file));
        ASSERT_GE(bytes.size(), 2u);
        EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);  // UTF-16 with its byte-order mark
        EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xFE);
        IWMProfile* profile = nullptr;
        // The byte-order mark is still in front of the text here, so the manager has to accept it.
        ASSERT_EQ(dshow_filters_test::LoadProfileFile(dshow_filters_test::ShippedPath(shipped.file), &profile), S_OK);
        dshow::filters::IWmProfileData* data = nullptr;
        // The parsed data is reached through an interface of the profile object itself. p may
        // refer into that object, so data and profile are released only after the last check.
        ASSERT_EQ(profile->QueryInterface(dshow::filters::IID_IWmProfileData, reinterpret_cast<void**>(&data)), S_OK);
        const WmProfileData& p = data->ProfileData();
        ASSERT_EQ(p.streams.size(), 2u);
        // Audio first, so that the writer's input 0 is audio and input 1 video.
        EXPECT_FALSE(p.streams[0].video);
        EXPECT_TRUE(p.streams[1].video);
        DWORD total = 0;
        for (const auto& s : p.streams) {
            EXPECT_TRUE(dshow::filters::IsWritableStream(s));
            total += s.bitrate;
        }
        EXPECT_EQ(p.streams[1].width, shipped.width);
        EXPECT_EQ(p.streams[1].height, shipped.height);
        // In units of 100 ns: 333667 is about 29.97 frames a second and 400000 is exactly 25.
        EXPECT_EQ(p.streams[1].frameTime, shipped.frameTime);
        EXPECT_EQ(p.streams[0].wave.nSamplesPerSec, shipped.audioRate);
        // Stream rates are in bits, the estimate in bytes, hence the division by 8. With 3 percent
        // allowed, an estimate of 95000 accepts totals from 737200 to 782800 bits a second.
        EXPECT_NEAR(total / 8.0, shipped.bytesPerSecond, shipped.bytesPerSecond * 0.03);
        data->Release();
        profile->Release();
    }
}

}  // namespace
