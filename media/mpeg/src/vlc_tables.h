#pragma once
// Variable-length code tables of the MPEG video standards, built once into
// lookup tables indexed by the next bits of the stream.
#include <cstdint>

namespace mpeg::detail {

// length 0 marks a code that is not in the table.
struct Entry {
    int16_t value;
    uint8_t length;
};

// A DCT coefficient code: run and signed level (sign bit included in length).
struct DctEntry {
    uint8_t run;
    int8_t level;
    uint8_t length;
};
constexpr uint8_t kEndOfBlock = 64;
constexpr uint8_t kEscape = 65;

// macroblock_type flags
constexpr int kMbIntra = 1;
constexpr int kMbPattern = 2;
constexpr int kMbBackward = 4;
constexpr int kMbForward = 8;
constexpr int kMbQuant = 16;
constexpr int kMbWeightCode = 32;      // spatial_temporal_weight_code present
constexpr int kMbPermittedClass = 64;  // spatial_temporal_weight class 4 permitted

// macroblock_address_increment values beyond 1..33
constexpr int kMbaEscape = 34;
constexpr int kMbaStuffing = 35;

// DCT tables are indexed by the count of leading zeros (up to 11) and the
// 8 bits behind the first one.
constexpr int kDctZeros = 12;
constexpr int kDctSuffixBits = 8;

struct Tables {
    Entry mbAddressIncrement[1 << 11];
    Entry mbTypeI[1 << 2];
    Entry mbTypeP[1 << 6];
    Entry mbTypeB[1 << 6];
    Entry mbTypeD[1 << 1];
    Entry mbTypeSpatialI[1 << 4];
    Entry mbTypeSpatialP[1 << 7];
    Entry mbTypeSpatialB[1 << 9];
    Entry mbTypeSnr[1 << 3];
    Entry codedBlockPattern[1 << 9];
    Entry motionCode[1 << 11];  // sign included
    Entry dmvector[1 << 2];
    Entry dcSizeLuma[1 << 9];
    Entry dcSizeChroma[1 << 10];
    DctEntry dct0[kDctZeros << kDctSuffixBits];
    DctEntry dct1[kDctZeros << kDctSuffixBits];
    bool consistent;  // no two codes of one table overlap
};

const Tables& Get();

// Looks a DCT code up from the next bits, left-aligned in 32 bits.
inline const DctEntry& LookupDct(const DctEntry* table, uint32_t word) {
    static const DctEntry kInvalid = {0, 0, 0};
    if (word < (1u << (31 - (kDctZeros - 1)))) return kInvalid;
    int zeros = __builtin_clz(word);
    uint32_t suffix = (word << (zeros + 1)) >> (32 - kDctSuffixBits);
    return table[(zeros << kDctSuffixBits) | suffix];
}

}  // namespace mpeg::detail
