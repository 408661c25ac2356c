// The variable-length code tables: no two codes of a table overlap, and the
// complete codes of the standards fill their whole code space.
#include <gtest/gtest.h>

#include "vlc_tables.h"

namespace {

using namespace mpeg::detail;

template <size_t N>
double Coverage(const Entry (&table)[N]) {
    size_t filled = 0;
    for (const Entry& e : table) filled += e.length != 0;
    return static_cast<double>(filled) / N;
}

TEST(MpegVlcTables, CodesDoNotOverlap) { EXPECT_TRUE(Get().consistent); }

TEST(MpegVlcTables, CompleteCodesFillTheirSpace) {
    const Tables& t = Get();
    EXPECT_DOUBLE_EQ(Coverage(t.dcSizeLuma), 1.0);
    EXPECT_DOUBLE_EQ(Coverage(t.dcSizeChroma), 1.0);
    EXPECT_DOUBLE_EQ(Coverage(t.dmvector), 1.0);
    EXPECT_DOUBLE_EQ(Coverage(t.mbTypeI), 0.75);  // "00" is forbidden
}

// The macroblock_type codes leave out only what starts with six zeros, which
// would come too close to a start code; every other index is some code.
template <size_t N>
void ExpectFilledBeyondSixZeros(const Entry (&table)[N], int indexBits, const char* name) {
    for (size_t i = 0; i < N; ++i) {
        const bool sixZeros = (i >> (indexBits - 6)) == 0;
        EXPECT_EQ(table[i].length == 0, sixZeros) << name << " index " << i;
    }
}

TEST(MpegVlcTables, MacroblockTypeCodesAreCompleteButForTheZeroPrefix) {
    const Tables& t = Get();
    ExpectFilledBeyondSixZeros(t.mbTypeP, 6, "P");
    ExpectFilledBeyondSixZeros(t.mbTypeB, 6, "B");
    ExpectFilledBeyondSixZeros(t.mbTypeSpatialP, 7, "spatial P");
    ExpectFilledBeyondSixZeros(t.mbTypeSpatialB, 9, "spatial B");
    EXPECT_DOUBLE_EQ(Coverage(t.mbTypeSpatialI), 0.9375);  // "0000" is not a code
}

TEST(MpegVlcTables, SpatialMacroblockTypesSpotChecks) {
    const Tables& t = Get();
    struct Case {
        const Entry* table;
        int bits;
        uint32_t code;  // right-aligned in `bits`
        int value, length;
    } cases[] = {
        {t.mbTypeSpatialP, 7, 0b1000000, kMbForward | kMbPattern, 2},
        {t.mbTypeSpatialP, 7, 0b1100000, kMbQuant | kMbForward | kMbPattern | kMbWeightCode, 2},
        {t.mbTypeSpatialP, 7, 0b0001100, kMbWeightCode, 6},
        {t.mbTypeSpatialP, 7, 0b0000111, kMbIntra, 7},
        {t.mbTypeSpatialP, 7, 0b0000011, kMbPermittedClass, 7},
        {t.mbTypeSpatialB, 9, 0b100000000, kMbForward | kMbBackward, 2},
        {t.mbTypeSpatialB, 9, 0b000101000, kMbForward | kMbPattern | kMbWeightCode, 6},
        {t.mbTypeSpatialB, 9, 0b000001000, kMbQuant | kMbIntra, 8},
        {t.mbTypeSpatialB, 9, 0b000001100, kMbQuant | kMbBackward | kMbPattern | kMbWeightCode, 9},
        {t.mbTypeSpatialB, 9, 0b000001111, kMbPattern | kMbPermittedClass, 9},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.table[c.code].value, c.value) << c.bits << " bits, code " << c.code;
        EXPECT_EQ(c.table[c.code].length, c.length) << c.bits << " bits, code " << c.code;
    }
}

TEST(MpegVlcTables, DctCodesSpotChecks) {
    const Tables& t = Get();
    struct Case {
        uint32_t word;  // left-aligned
        int run, level, length;
    } cases[] = {
        {0xC0000000u, 0, 1, 3},  // 11 s=0
        {0x60000000u, 1, 1, 4},  // 011 s
        {0x04000000u, kEscape, 0, 6}, {0x80000000u, kEndOfBlock, 0, 2},
        {0x00108000u, 1, -18, 17},  // 0000 0000 0001 0000 s=1
        {0x01D00000u, 0, 8, 13},    // 0000 0001 1101 s=0
    };
    for (const Case& c : cases) {
        const DctEntry& e = LookupDct(t.dct0, c.word);
        EXPECT_EQ(e.run, c.run) << std::hex << c.word;
        EXPECT_EQ(e.level, c.level) << std::hex << c.word;
        EXPECT_EQ(e.length, c.length) << std::hex << c.word;
    }
    EXPECT_EQ(LookupDct(t.dct1, 0x60000000u).run, kEndOfBlock);  // 0110
    EXPECT_EQ(LookupDct(t.dct1, 0xFF000000u).level, 15);         // 1111 1111 s=0
    EXPECT_EQ(LookupDct(t.dct0, 0x00000000u).length, 0);         // no code of zeros only
}

}  // namespace
