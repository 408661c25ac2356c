// The compressor lists over compressor categories filled by the test: which names are
// kept, the lookup by name, and the audio compressors' output formats.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>
#include "capture/compressor_list.h"
#include "dshow/graph.h"
#include "support/record_fakes.h"

namespace {

using capture_test::AudioCompressorWithFormats;

// Builds one category entry. The failing argument is the zero-based position of the format whose
// read is to fail, and the default -1 matches no position. The video tests leave formats empty
// because they check names and order alone.
dshow::DeviceEntry Compressor(const std::u16string& name, std::vector<capture_test::AudioFormatEntry> formats = {},
                              int failing = -1) {
    return AudioCompressorWithFormats(name, std::move(formats), failing);
}

// Each test registers its entries through Provide and then constructs the list, which reads the
// category as it is built. The list is a local of the test body, so it is destroyed before
// TearDown shuts COM down.
class CompressorListTest : public ::testing::Test {
protected:
    // CoInitialize answers S_FALSE when the thread is already initialised. SUCCEEDED accepts that,
    // and such a call needs its CoUninitialize as well.
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr))); }
    void TearDown() override {
        // The registrations are not tied to the fixture's lifetime, so each cookie is handed back
        // here to keep one test's entries out of the next test's lists.
        for (DWORD cookie : m_cookies) dshow::UnregisterDeviceProvider(cookie);
        CoUninitialize();
    }
    // Must run before the list under test is constructed. The lambda holds its own copy of the
    // entries, so it stays valid after this call returns, and it appends to the output, which
    // keeps entries already there.
    void Provide(REFCLSID category, std::vector<dshow::DeviceEntry> entries) {
        m_cookies.push_back(dshow::RegisterDeviceProvider(category, [entries](std::vector<dshow::DeviceEntry>& out) {
            out.insert(out.end(), entries.begin(), entries.end());
        }));
    }
    std::vector<DWORD> m_cookies;
};

std::vector<std::string> Names(const CVideoCodecList& list) {
    std::vector<std::string> names;
    for (int i = 0; i < list.GetCount(); ++i) names.push_back(list.GetEntry(i)->m_name.GetString());
    return names;
}

// Both filters are plain functions of the name, so this test needs no COM and no category. The
// video flag of a row selects the filter, which is how the empty name can appear twice with
// opposite answers.
TEST(CompressorExclusion, NamesTheSuiteDoesNotOffer) {
    struct Case {
        const char* name;
        bool video;
        bool excluded;
    } const cases[] = {
        {"Intel Indeo Video 5.10", true, true},
        {"Cinepak Codec by Radius", true, false},
        {"DivX Pro 5.1.1 Codec", true, false},
        {"Microsoft RLE", true, true},  // " RLE"
        {"MJPEG Compressor", true, false},
        {"Mpeg4 Decoder", true, true},
        {"Panasonic DV Codec", true, true},  // "DV "
        {"TheDVCodec", true, false},         // "DV" without the space
        {"ati yuv12", true, true},           // upper-cased before the test
        {"", true, true},                    // a nameless video compressor
        {"", false, false},                  // a nameless audio compressor stays
        {"Windows Media Audio V2", false, true},
        {"CCITT G.711 A-Law", false, true},
        {"PCM", false, false},
        {"MPEG Layer-3", false, false},
        {"Vorbis", false, true},
    };
    for (const Case& c : cases) {
        BOOL excluded = c.video ? IsExcludedVideoCompressor(c.name) : IsExcludedAudioCompressor(c.name);
        EXPECT_EQ(excluded != FALSE, c.excluded) << (c.video ? "video " : "audio ") << '"' << c.name << '"';
    }
}

// Positions are compared with each other and not with fixed numbers, so the checks also hold when
// the category has compressors besides those of the test.
TEST_F(CompressorListTest, VideoListKeepsOfferedCompressorsInOrder) {
    Provide(CLSID_VideoCompressorCategory,
            {Compressor(u"Lumetra Cinepak Test"), Compressor(u"Intel Indeo Video 5.10"), Compressor(u""),
             Compressor(u"DivX Pro 5.1.1 Codec"), Compressor(u"DivX Pro 5.1.1 Codec Beta")});
    CVideoCodecList list;
    std::vector<std::string> names = Names(list);
    auto at = [&](const char* n) { return list.IndexOf(n); };
    ASSERT_GE(at("Lumetra Cinepak Test"), 0);
    // This also proves that the DivX entry was kept: a missing name gives -1, which cannot exceed
    // the position asserted to be at least 0 above.
    EXPECT_GT(at("DivX Pro 5.1.1 Codec"), at("Lumetra Cinepak Test"));
    EXPECT_EQ(at("Intel Indeo Video 5.10"), -1);
    for (const std::string& n : names) EXPECT_FALSE(n.empty());
    for (int i = 0; i < list.GetCount(); ++i) EXPECT_NE(list.GetEntry(i)->m_pMoniker, nullptr);
    // Valid positions run from 0 to GetCount() - 1. One past the end and -1 both give null instead
    // of an entry.
    EXPECT_EQ(list.GetEntry(list.GetCount()), nullptr);
    EXPECT_EQ(list.GetEntry(-1), nullptr);
}

TEST_F(CompressorListTest, FindByNamePrefersTheExactName) {
    // A longer name that contains the wanted one comes first in the category.
    Provide(CLSID_VideoCompressorCategory, {Compressor(u"DivX Pro 5.1.1 Codec Beta"),
                                            Compressor(u"DivX Pro 5.1.1 Codec"), Compressor(u"Lumetra Cinepak Test")});
    CVideoCodecList list;
    const int beta = list.IndexOf("DivX Pro 5.1.1 Codec Beta");
    const int exact = list.IndexOf("DivX Pro 5.1.1 Codec");
    ASSERT_GE(beta, 0);
    ASSERT_GE(exact, 0);
    // The order is a precondition. If the exact name came first, a search by containment alone
    // would find it too, and the next check would prove nothing.
    ASSERT_LT(beta, exact);
    EXPECT_EQ(list.FindByName("divx pro 5.1.1 codec"), exact);  // exact, any case, wins over first containment
    EXPECT_EQ(list.FindByName("divx"), beta);                   // containment: the first that holds it
    EXPECT_EQ(list.FindByName("lumetra cinepak"), list.IndexOf("Lumetra Cinepak Test"));
    EXPECT_EQ(list.FindByName("No Such Codec"), -1);
    // Every string contains the empty one, so containment alone would return the first entry here.
    EXPECT_EQ(list.FindByName(""), -1);                   // an empty name chooses nothing
    EXPECT_EQ(list.IndexOf("divx pro 5.1.1 codec"), -1);  // IndexOf is exact, case included
}

TEST_F(CompressorListTest, AudioListReadsEachCompressorsOutputFormats) {
    // Position 1 of the first compressor, the 22050 Hz mono format, is the one that fails to read.
    Provide(CLSID_AudioCompressorCategory,
            {Compressor(u"Test PCM Codec", {{2, 48000, 16}, {1, 22050, 8}, {2, 44100, 16}}, /*failing*/ 1),
             Compressor(u"Windows Media Audio V2", {{2, 44100, 16}}),
             Compressor(u"Test Layer-3 Codec", {{2, 48000, 16}}), Compressor(u"")});
    CAudioCodecList list;
    EXPECT_EQ(list.IndexOf("Windows Media Audio V2"), -1);
    ASSERT_GE(list.IndexOf(""), 0);  // kept, nameless
    const int pcm = list.IndexOf("Test PCM Codec");
    ASSERT_GE(pcm, 0);
    EXPECT_GT(list.IndexOf("Test Layer-3 Codec"), pcm);
    EXPECT_EQ(list.FindByName("test layer-3"), list.IndexOf("Test Layer-3 Codec"));

    // The failing capability is skipped; the others keep their index order.
    CAudioCodecEntry* entry = list.GetEntry(pcm);
    // Three formats less the failing one leave two, stored without a gap: 48000 Hz at 0 and 44100
    // Hz at 1. The assertion stops the test before the indexing below could run past the array.
    ASSERT_EQ(entry->m_formats.GetSize(), 2);
    auto* first = static_cast<CAudioFormatItem*>(entry->m_formats[0]);
    auto* second = static_cast<CAudioFormatItem*>(entry->m_formats[1]);
    EXPECT_EQ(first->GetChannels(), 2);
    EXPECT_EQ(first->GetSamplesPerSec(), 48000);
    // 48000 samples × 2 channels × 2 bytes for 16 bits = 192000.
    EXPECT_EQ(first->GetAvgBytesPerSec(), 192000);
    EXPECT_EQ(first->GetBitsPerSample(), 16);
    EXPECT_EQ(second->GetSamplesPerSec(), 44100);
}

TEST(CompressorFormatItem, WithoutAFormatEveryValueIsMinusOne) {
    CAudioFormatItem none(nullptr);
    // Channel count and sample size are 16-bit fields in a wave format, where minus one reads as
    // 0xFFFF. The two rates are 32 bits wide and compare with -1 directly.
    EXPECT_EQ(none.GetChannels(), 0xFFFF);
    EXPECT_EQ(none.GetSamplesPerSec(), -1);
    EXPECT_EQ(none.GetAvgBytesPerSec(), -1);
    EXPECT_EQ(none.GetBitsPerSample(), 0xFFFF);

    // A format block too short to hold the fields is read as none.
    auto* mt = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    memset(mt, 0, sizeof *mt);
    mt->majortype = MEDIATYPE_Audio;
    // Six bytes end in the middle of the sample rate, which takes offsets 4 to 7 of a
    // WAVEFORMATEX, and well before the sample size at offset 14. Reading either field would run
    // past the block.
    mt->cbFormat = 6;
    // COM media types have their format block allocated and freed with the task allocator, so new
    // or malloc would not do here.
    mt->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(6));
    const BYTE shortFormat[6] = {1, 0, 2, 0, 0x80, 0xBB};
    memcpy(mt->pbFormat, shortFormat, 6);
    CAudioFormatItem truncated(mt);
    EXPECT_EQ(truncated.GetSamplesPerSec(), -1);
    EXPECT_EQ(truncated.GetBitsPerSample(), 0xFFFF);
}

}  // namespace
