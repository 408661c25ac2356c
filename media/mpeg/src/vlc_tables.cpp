// Variable-length code tables of the MPEG video standards.
#include "vlc_tables.h"

#include <cstring>
#include <string>

namespace mpeg::detail {
namespace {

// Turns code lists written as bit strings into lookup tables, so that a decoder finds a value and
// its code length by indexing with the upcoming bits. Make builds the tables once, through Build
// for the plain codes and BuildDct for the coefficients, and Get hands out the result. Entries
// start with length 0, which marks an index no code has claimed. The same mark exposes codes that
// collide, and the outcome of these checks is gathered in the consistent member.
struct Code {
    const char* bits;  // '0'/'1', spaces ignored, a trailing 's' is the sign bit
    int value;
};

// A coefficient code, with bits written as in Code. level is the magnitude when a sign bit
// follows. End of block and escape have no run of their own and put kEndOfBlock or kEscape in its
// place.
struct DctCode {
    const char* bits;
    int run;
    int level;
};

// Keeps the digits and the sign mark and drops everything else, so the length of the result is the
// true code length plus one for a trailing 's'.
std::string Clean(const char* bits) {
    std::string s;
    for (const char* p = bits; *p; ++p) {
        if (*p == '0' || *p == '1' || *p == 's') s += *p;
    }
    return s;
}

// Fills every index whose leading bits are the code.
template <size_t N>
bool Fill(Entry (&table)[N], int indexBits, const std::string& code, int value) {
    int len = static_cast<int>(code.size());
    // Example: "011" in a table of 11 index bits has prefix 3 and 8 free bits, so it fills indexes
    // 768 to 1023. Whatever follows the code in the stream, the lookup gives the same entry.
    unsigned prefix = 0;
    for (char c : code) prefix = (prefix << 1) | (c == '1');
    int free = indexBits - len;
    bool ok = free >= 0;
    // A code longer than the index cannot be told apart by one lookup, so nothing is written and
    // the build is marked as failed.
    if (!ok) return false;
    for (unsigned tail = 0; tail < (1u << free); ++tail) {
        Entry& e = table[(prefix << free) | tail];
        // An entry already in use means that one code is the start of another or a duplicate. It
        // is still overwritten, but the result becomes false.
        if (e.length != 0) ok = false;
        e.value = static_cast<int16_t>(value);
        e.length = static_cast<uint8_t>(len);
    }
    return ok;
}

// Builds one flat table. A code ending in 's' is entered twice: "01s" with value 1 becomes "010"
// for 1 and "011" for -1, so the decoder gets a signed value without reading the sign separately.
// A failed code does not stop the loop. The table must have room for 1 << indexBits entries, since
// Fill writes up to that bound and does not compare it with N.
template <size_t N>
bool Build(Entry (&table)[N], int indexBits, const Code* codes, size_t count) {
    std::memset(table, 0, sizeof table);
    bool ok = true;
    for (size_t i = 0; i < count; ++i) {
        std::string code = Clean(codes[i].bits);
        if (!code.empty() && code.back() == 's') {
            code.pop_back();
            ok &= Fill(table, indexBits, code + "0", codes[i].value);
            ok &= Fill(table, indexBits, code + "1", -codes[i].value);
        } else {
            ok &= Fill(table, indexBits, code, codes[i].value);
        }
    }
    return ok;
}

// Stores a coefficient code under its count of leading zeros and the bits after the first 1. The
// longest codes have 17 bits with the sign, which would need 131072 entries in a flat table;
// splitting off the zeros keeps the table small. A reader has to form the index in the same way,
// zeros in the upper part and suffix bits in the lower.
bool FillDct(DctEntry* table, const std::string& code, int run, int level) {
    int zeros = 0;
    while (zeros < static_cast<int>(code.size()) && code[zeros] == '0') ++zeros;
    // A code without a 1 has no place in this scheme, nor has one with more zeros than the table
    // has rows.
    if (zeros >= kDctZeros || zeros == static_cast<int>(code.size())) return false;
    // The first 1 is implied by the zero count and is left out. For "0000 1100" that means 4 zeros
    // and the suffix "100".
    std::string suffix = code.substr(zeros + 1);
    int free = kDctSuffixBits - static_cast<int>(suffix.size());
    if (free < 0) return false;
    unsigned prefix = 0;
    for (char c : suffix) prefix = (prefix << 1) | (c == '1');
    bool ok = true;
    for (unsigned tail = 0; tail < (1u << free); ++tail) {
        DctEntry& e = table[(zeros << kDctSuffixBits) | (prefix << free) | tail];
        if (e.length != 0) ok = false;
        e.run = static_cast<uint8_t>(run);
        e.level = static_cast<int8_t>(level);
        // The length covers the whole code, with the zeros and the implied 1, so it is the number
        // of bits to skip in the stream. For "0000 1100" it is 8, although the suffix has just 3
        // bits.
        e.length = static_cast<uint8_t>(code.size());
    }
    return ok;
}

bool BuildDct(DctEntry* table, const DctCode* codes, size_t count) {
    // The size is spelled out because table is a pointer here, and sizeof table would give the
    // pointer's size.
    std::memset(table, 0, sizeof(DctEntry) * (kDctZeros << kDctSuffixBits));
    bool ok = true;
    for (size_t i = 0; i < count; ++i) {
        std::string code = Clean(codes[i].bits);
        if (!code.empty() && code.back() == 's') {
            code.pop_back();
            // The sign bit is part of the stored code: 0 keeps the level positive and 1 negates
            // it. "11s" with run 0 and level 1 yields "110" for 1 and "111" for -1.
            ok &= FillDct(table, code + "0", codes[i].run, codes[i].level);
            ok &= FillDct(table, code + "1", codes[i].run, -codes[i].level);
        } else {
            ok &= FillDct(table, code, codes[i].run, codes[i].level);
        }
    }
    return ok;
}

// Distances to the next coded macroblock. A single code reaches at most 33; the escape adds 33 and
// another code follows, so a step of 40 is an escape and then 7. The escape and stuffing values
// come out of the same lookup, so the reader must test for them before using the value as a
// distance.
const Code kMbAddressIncrement[] = {
    {"1", 1},
    {"011", 2},
    {"010", 3},
    {"0011", 4},
    {"0010", 5},
    {"0001 1", 6},
    {"0001 0", 7},
    {"0000 111", 8},
    {"0000 110", 9},
    {"0000 1011", 10},
    {"0000 1010", 11},
    {"0000 1001", 12},
    {"0000 1000", 13},
    {"0000 0111", 14},
    {"0000 0110", 15},
    {"0000 0101 11", 16},
    {"0000 0101 10", 17},
    {"0000 0101 01", 18},
    {"0000 0101 00", 19},
    {"0000 0100 11", 20},
    {"0000 0100 10", 21},
    {"0000 0100 011", 22},
    {"0000 0100 010", 23},
    {"0000 0100 001", 24},
    {"0000 0100 000", 25},
    {"0000 0011 111", 26},
    {"0000 0011 110", 27},
    {"0000 0011 101", 28},
    {"0000 0011 100", 29},
    {"0000 0011 011", 30},
    {"0000 0011 010", 31},
    {"0000 0011 001", 32},
    {"0000 0011 000", 33},
    {"0000 0001 000", kMbaEscape},
    {"0000 0001 111", kMbaStuffing},
};

// In the macroblock type tables the value is a set of kMb flags joined by OR, so the decoder can
// test single properties. The picture type decides which table applies, because the same bits mean
// different things: "1" is intra here but forward prediction with a pattern in P pictures.
const Code kMbTypeI[] = {{"1", kMbIntra}, {"01", kMbQuant | kMbIntra}};

const Code kMbTypeP[] = {
    {"1", kMbForward | kMbPattern},
    {"01", kMbPattern},
    {"001", kMbForward},
    {"0001 1", kMbIntra},
    {"0001 0", kMbQuant | kMbForward | kMbPattern},
    {"0000 1", kMbQuant | kMbPattern},
    {"0000 01", kMbQuant | kMbIntra},
};

// The last bit of the first six codes is the pattern flag: "10" and "11" differ in kMbPattern
// alone, as do "010" and "011".
const Code kMbTypeB[] = {
    {"10", kMbForward | kMbBackward},
    {"11", kMbForward | kMbBackward | kMbPattern},
    {"010", kMbBackward},
    {"011", kMbBackward | kMbPattern},
    {"0010", kMbForward},
    {"0011", kMbForward | kMbPattern},
    {"0001 1", kMbIntra},
    {"0001 0", kMbQuant | kMbForward | kMbBackward | kMbPattern},
    {"0000 11", kMbQuant | kMbForward | kMbPattern},
    {"0000 10", kMbQuant | kMbBackward | kMbPattern},
    {"0000 01", kMbQuant | kMbIntra},
};

const Code kMbTypeD[] = {{"1", kMbIntra}};

const Code kMbTypeSpatialI[] = {
    {"1", kMbPattern | kMbPermittedClass},
    {"01", kMbQuant | kMbPattern | kMbPermittedClass},
    {"0011", kMbIntra},
    {"0010", kMbQuant | kMbIntra},
    {"0001", kMbPermittedClass},
};

// Spatially scalable P and B pictures: kMbWeightCode where a
// spatial_temporal_weight_code may follow (classes 1 to 3), kMbPermittedClass
// where the prediction is the spatial one alone (class 4), neither for class 0.
const Code kMbTypeSpatialP[] = {
    {"10", kMbForward | kMbPattern},
    {"011", kMbForward | kMbPattern | kMbWeightCode},
    {"0000 100", kMbPattern},
    {"0001 11", kMbPattern | kMbWeightCode},
    {"0010", kMbForward},
    {"0000 111", kMbIntra},
    {"0011", kMbForward | kMbWeightCode},
    {"010", kMbQuant | kMbForward | kMbPattern},
    {"0001 00", kMbQuant | kMbPattern},
    {"0000 110", kMbQuant | kMbIntra},
    {"11", kMbQuant | kMbForward | kMbPattern | kMbWeightCode},
    {"0001 01", kMbQuant | kMbPattern | kMbWeightCode},
    {"0001 10", kMbWeightCode},
    {"0000 101", kMbPattern | kMbPermittedClass},
    {"0000 010", kMbQuant | kMbPattern | kMbPermittedClass},
    {"0000 011", kMbPermittedClass},
};

// Flags are used as in the P table above, with backward prediction added. The longest codes have
// nine bits against seven there, so this table needs a wider index.
const Code kMbTypeSpatialB[] = {
    {"10", kMbForward | kMbBackward},
    {"11", kMbForward | kMbBackward | kMbPattern},
    {"010", kMbBackward},
    {"011", kMbBackward | kMbPattern},
    {"0010", kMbForward},
    {"0011", kMbForward | kMbPattern},
    {"0001 10", kMbBackward | kMbWeightCode},
    {"0001 11", kMbBackward | kMbPattern | kMbWeightCode},
    {"0001 00", kMbForward | kMbWeightCode},
    {"0001 01", kMbForward | kMbPattern | kMbWeightCode},
    {"0000 110", kMbIntra},
    {"0000 111", kMbQuant | kMbForward | kMbBackward | kMbPattern},
    {"0000 100", kMbQuant | kMbForward | kMbPattern},
    {"0000 101", kMbQuant | kMbBackward | kMbPattern},
    {"0000 0100", kMbQuant | kMbIntra},
    {"0000 0101", kMbQuant | kMbForward | kMbPattern | kMbWeightCode},
    {"0000 0110 0", kMbQuant | kMbBackward | kMbPattern | kMbWeightCode},
    {"0000 0111 0", kMbPermittedClass},
    {"0000 0110 1", kMbQuant | kMbPattern | kMbPermittedClass},
    {"0000 0111 1", kMbPattern | kMbPermittedClass},
};

// "001" is a valid code whose value is 0, with no flags set. An unused entry has value 0 too, so
// validity must be judged by the length, which is 3 here.
const Code kMbTypeSnr[] = {{"1", kMbPattern}, {"01", kMbQuant | kMbPattern}, {"001", 0}};

// The value is a six-bit mask of coded blocks, with the four luma blocks in the upper bits and the
// two chroma blocks in the lower. So 60, binary 111100, means all luma and no chroma and has the
// shortest code, while 63 means all six blocks.
const Code kCodedBlockPattern[] = {
    {"111", 60},         {"1101", 4},         {"1100", 8},         {"1011", 16},        {"1010", 32},
    {"1001 1", 12},      {"1001 0", 48},      {"1000 1", 20},      {"1000 0", 40},      {"0111 1", 28},
    {"0111 0", 44},      {"0110 1", 52},      {"0110 0", 56},      {"0101 1", 1},       {"0101 0", 61},
    {"0100 1", 2},       {"0100 0", 62},      {"0011 11", 24},     {"0011 10", 36},     {"0011 01", 3},
    {"0011 00", 63},     {"0010 111", 5},     {"0010 110", 9},     {"0010 101", 17},    {"0010 100", 33},
    {"0010 011", 6},     {"0010 010", 10},    {"0010 001", 18},    {"0010 000", 34},    {"0001 1111", 7},
    {"0001 1110", 11},   {"0001 1101", 19},   {"0001 1100", 35},   {"0001 1011", 13},   {"0001 1010", 49},
    {"0001 1001", 21},   {"0001 1000", 41},   {"0001 0111", 14},   {"0001 0110", 50},   {"0001 0101", 22},
    {"0001 0100", 42},   {"0001 0011", 15},   {"0001 0010", 51},   {"0001 0001", 23},   {"0001 0000", 43},
    {"0000 1111", 25},   {"0000 1110", 37},   {"0000 1101", 26},   {"0000 1100", 38},   {"0000 1011", 29},
    {"0000 1010", 45},   {"0000 1001", 53},   {"0000 1000", 57},   {"0000 0111", 30},   {"0000 0110", 46},
    {"0000 0101", 54},   {"0000 0100", 58},   {"0000 0011 1", 31}, {"0000 0011 0", 47}, {"0000 0010 1", 55},
    {"0000 0010 0", 59}, {"0000 0001 1", 27}, {"0000 0001 0", 39}, {"0000 0000 1", 0},
};

// Zero has no sign bit, and the other magnitudes are entered once per sign. With the sign the
// longest codes reach 11 bits, which sets the index width used in Make.
const Code kMotionCode[] = {
    {"1", 0},
    {"01s", 1},
    {"001s", 2},
    {"0001s", 3},
    {"0000 11s", 4},
    {"0000 101s", 5},
    {"0000 100s", 6},
    {"0000 011s", 7},
    {"0000 0101 1s", 8},
    {"0000 0101 0s", 9},
    {"0000 0100 1s", 10},
    {"0000 0100 01s", 11},
    {"0000 0100 00s", 12},
    {"0000 0011 11s", 13},
    {"0000 0011 10s", 14},
    {"0000 0011 01s", 15},
    {"0000 0011 00s", 16},
};

// The negative value is written out here, so no sign mark is needed.
const Code kDmvector[] = {{"0", 0}, {"10", 1}, {"11", -1}};

// The value is the number of bits of the DC difference that follows the code; size 0 means the
// difference is zero and no bits follow. Luma and chroma use separate codes, so the component must
// be known before the lookup.
const Code kDcSizeLuma[] = {
    {"100", 0},    {"00", 1},      {"01", 2},       {"101", 3},       {"110", 4},          {"1110", 5},
    {"1111 0", 6}, {"1111 10", 7}, {"1111 110", 8}, {"1111 1110", 9}, {"1111 1111 0", 10}, {"1111 1111 1", 11},
};

// Same meaning as for luma, but small sizes get shorter codes: 0 takes two bits instead of three.
// The longest code has ten bits, one more than in the luma table.
const Code kDcSizeChroma[] = {
    {"00", 0},      {"01", 1},       {"10", 2},        {"110", 3},         {"1110", 4},          {"1111 0", 5},
    {"1111 10", 6}, {"1111 110", 7}, {"1111 1110", 8}, {"1111 1111 0", 9}, {"1111 1111 10", 10}, {"1111 1111 11", 11},
};

// Codes from 10 bits on are common to both coefficient tables.
#define MPEG_DCT_COMMON_LONG_CODES                                                                                  \
    {"0000 0001 1100 s", 3, 3}, {"0000 0001 0010 s", 4, 3}, {"0000 0001 1110 s", 6, 2}, {"0000 0001 0101 s", 7, 2}, \
        {"0000 0001 0001 s", 8, 2}, {"0000 0001 1111 s", 17, 1}, {"0000 0001 1010 s", 18, 1},                       \
        {"0000 0001 1001 s", 19, 1}, {"0000 0001 0111 s", 20, 1}, {"0000 0001 0110 s", 21, 1},                      \
        {"0000 0000 1011 0s", 1, 6}, {"0000 0000 1010 1s", 1, 7}, {"0000 0000 1010 0s", 2, 5},                      \
        {"0000 0000 1001 1s", 3, 4}, {"0000 0000 1001 0s", 5, 3}, {"0000 0000 1000 1s", 9, 2},                      \
        {"0000 0000 1000 0s", 10, 2}, {"0000 0000 1111 1s", 22, 1}, {"0000 0000 1111 0s", 23, 1},                   \
        {"0000 0000 1110 1s", 24, 1}, {"0000 0000 1110 0s", 25, 1}, {"0000 0000 1101 1s", 26, 1},                   \
        {"0000 0000 0111 11s", 0, 16}, {"0000 0000 0111 10s", 0, 17}, {"0000 0000 0111 01s", 0, 18},                \
        {"0000 0000 0111 00s", 0, 19}, {"0000 0000 0110 11s", 0, 20}, {"0000 0000 0110 10s", 0, 21},                \
        {"0000 0000 0110 01s", 0, 22}, {"0000 0000 0110 00s", 0, 23}, {"0000 0000 0101 11s", 0, 24},                \
        {"0000 0000 0101 10s", 0, 25}, {"0000 0000 0101 01s", 0, 26}, {"0000 0000 0101 00s", 0, 27},                \
        {"0000 0000 0100 11s", 0, 28}, {"0000 0000 0100 10s", 0, 29}, {"0000 0000 0100 01s", 0, 30},                \
        {"0000 0000 0100 00s", 0, 31}, {"0000 0000 0011 000s", 0, 32}, {"0000 0000 0010 111s", 0, 33},              \
        {"0000 0000 0010 110s", 0, 34}, {"0000 0000 0010 101s", 0, 35}, {"0000 0000 0010 100s", 0, 36},             \
        {"0000 0000 0010 011s", 0, 37}, {"0000 0000 0010 010s", 0, 38}, {"0000 0000 0010 001s", 0, 39},             \
        {"0000 0000 0010 000s", 0, 40}, {"0000 0000 0011 111s", 1, 8}, {"0000 0000 0011 110s", 1, 9},               \
        {"0000 0000 0011 101s", 1, 10}, {"0000 0000 0011 100s", 1, 11}, {"0000 0000 0011 011s", 1, 12},             \
        {"0000 0000 0011 010s", 1, 13}, {"0000 0000 0011 001s", 1, 14}, {"0000 0000 0001 0011 s", 1, 15},           \
        {"0000 0000 0001 0010 s", 1, 16}, {"0000 0000 0001 0001 s", 1, 17}, {"0000 0000 0001 0000 s", 1, 18},       \
        {"0000 0000 0001 0100 s", 6, 3}, {"0000 0000 0001 1010 s", 11, 2}, {"0000 0000 0001 1001 s", 12, 2},        \
        {"0000 0000 0001 1000 s", 13, 2}, {"0000 0000 0001 0111 s", 14, 2}, {"0000 0000 0001 0110 s", 15, 2},       \
        {"0000 0000 0001 0101 s", 16, 2}, {"0000 0000 0001 1111 s", 27, 1}, {"0000 0000 0001 1110 s", 28, 1},       \
        {"0000 0000 0001 1101 s", 29, 1}, {"0000 0000 0001 1100 s", 30, 1}, {                                       \
        "0000 0000 0001 1011 s", 31, 1                                                                              \
    }

// Table zero, for coefficients after the first ("1s" as a first code is
// handled by the block decoder).
const DctCode kDct0[] = {
    {"10", kEndOfBlock, 0},
    {"0000 01", kEscape, 0},
    {"11s", 0, 1},
    {"011s", 1, 1},
    {"0100 s", 0, 2},
    {"0101 s", 2, 1},
    {"0010 1s", 0, 3},
    {"0011 1s", 3, 1},
    {"0011 0s", 4, 1},
    {"0001 10s", 1, 2},
    {"0001 11s", 5, 1},
    {"0001 01s", 6, 1},
    {"0001 00s", 7, 1},
    {"0000 110s", 0, 4},
    {"0000 100s", 2, 2},
    {"0000 111s", 8, 1},
    {"0000 101s", 9, 1},
    {"0010 0110 s", 0, 5},
    {"0010 0001 s", 0, 6},
    {"0010 0101 s", 1, 3},
    {"0010 0100 s", 3, 2},
    {"0010 0111 s", 10, 1},
    {"0010 0011 s", 11, 1},
    {"0010 0010 s", 12, 1},
    {"0010 0000 s", 13, 1},
    {"0000 0010 10s", 0, 7},
    {"0000 0011 00s", 1, 4},
    {"0000 0010 11s", 2, 3},
    {"0000 0011 11s", 4, 2},
    {"0000 0010 01s", 5, 2},
    {"0000 0011 10s", 14, 1},
    {"0000 0011 01s", 15, 1},
    {"0000 0010 00s", 16, 1},
    {"0000 0001 1101 s", 0, 8},
    {"0000 0001 1000 s", 0, 9},
    {"0000 0001 0011 s", 0, 10},
    {"0000 0001 0000 s", 0, 11},
    {"0000 0001 1011 s", 1, 5},
    {"0000 0001 0100 s", 2, 4},
    {"0000 0000 1101 0s", 0, 12},
    {"0000 0000 1100 1s", 0, 13},
    {"0000 0000 1100 0s", 0, 14},
    {"0000 0000 1011 1s", 0, 15},
    MPEG_DCT_COMMON_LONG_CODES,
};

// Table one, for intra blocks with intra_vlc_format 1.
const DctCode kDct1[] = {
    {"0110", kEndOfBlock, 0}, {"0000 01", kEscape, 0}, {"10s", 0, 1},           {"010s", 1, 1},
    {"110s", 0, 2},           {"0010 1s", 2, 1},       {"0111 s", 0, 3},        {"0011 1s", 3, 1},
    {"0001 10s", 4, 1},       {"0011 0s", 1, 2},       {"0001 11s", 5, 1},      {"0000 110s", 6, 1},
    {"0000 100s", 7, 1},      {"1110 0s", 0, 4},       {"0000 111s", 2, 2},     {"0000 101s", 8, 1},
    {"1111 000s", 9, 1},      {"1110 1s", 0, 5},       {"0001 01s", 0, 6},      {"1111 001s", 1, 3},
    {"0010 0110 s", 3, 2},    {"1111 010s", 10, 1},    {"0010 0001 s", 11, 1},  {"0010 0101 s", 12, 1},
    {"0010 0100 s", 13, 1},   {"0001 00s", 0, 7},      {"0010 0111 s", 1, 4},   {"1111 1100 s", 2, 3},
    {"1111 1101 s", 4, 2},    {"0000 0010 0s", 5, 2},  {"0000 0010 1s", 14, 1}, {"0000 0011 1s", 15, 1},
    {"0000 0011 01s", 16, 1}, {"1111 011s", 0, 8},     {"1111 100s", 0, 9},     {"0010 0011 s", 0, 10},
    {"0010 0010 s", 0, 11},   {"0010 0000 s", 1, 5},   {"0000 0011 00s", 2, 4}, {"1111 1010 s", 0, 12},
    {"1111 1011 s", 0, 13},   {"1111 1110 s", 0, 14},  {"1111 1111 s", 0, 15},  MPEG_DCT_COMMON_LONG_CODES,
};

// Expects the variable t in scope and codes to be a real array, as the element count comes from
// sizeof and would be wrong for a pointer.
#define MPEG_BUILD(table, bits, codes) Build(t->table, bits, codes, sizeof(codes) / sizeof(codes[0]))

// The storage is static, so the returned pointer remains valid until the program ends and nobody
// has to free it.
Tables* Make() {
    static Tables storage;
    Tables* t = &storage;
    bool ok = true;
    // In this and the following calls the index width equals the longest code of the list, sign
    // bit included. Adding a longer code means raising the width here and the size of the table
    // with it: ten bits for dcSizeChroma need 1024 entries.
    ok &= MPEG_BUILD(mbAddressIncrement, 11, kMbAddressIncrement);
    ok &= MPEG_BUILD(mbTypeI, 2, kMbTypeI);
    ok &= MPEG_BUILD(mbTypeP, 6, kMbTypeP);
    ok &= MPEG_BUILD(mbTypeB, 6, kMbTypeB);
    ok &= MPEG_BUILD(mbTypeD, 1, kMbTypeD);
    ok &= MPEG_BUILD(mbTypeSpatialI, 4, kMbTypeSpatialI);
    ok &= MPEG_BUILD(mbTypeSpatialP, 7, kMbTypeSpatialP);
    ok &= MPEG_BUILD(mbTypeSpatialB, 9, kMbTypeSpatialB);
    ok &= MPEG_BUILD(mbTypeSnr, 3, kMbTypeSnr);
    ok &= MPEG_BUILD(codedBlockPattern, 9, kCodedBlockPattern);
    ok &= MPEG_BUILD(motionCode, 11, kMotionCode);
    ok &= MPEG_BUILD(dmvector, 2, kDmvector);
    ok &= MPEG_BUILD(dcSizeLuma, 9, kDcSizeLuma);
    ok &= MPEG_BUILD(dcSizeChroma, 10, kDcSizeChroma);
    // The two coefficient tables differ in their short codes, for example in end of block, which
    // is "10" here and "0110" in the second. The long codes come from one shared macro, so a
    // change there alters both.
    ok &= BuildDct(t->dct0, kDct0, sizeof kDct0 / sizeof kDct0[0]);
    ok &= BuildDct(t->dct1, kDct1, sizeof kDct1 / sizeof kDct1[0]);
    // A failed check is recorded but does not stop the build, so the tables are returned either
    // way and a caller can look at this member.
    t->consistent = ok;
    return t;
}

}  // namespace

const Tables& Get() {
    // The tables are built at the first call. C++ runs the initialisation of a local static once
    // even if several threads arrive together, so later calls just return the finished tables.
    static const Tables* tables = Make();
    return *tables;
}

}  // namespace mpeg::detail
