// DCT coefficient decoding. Codes are looked up in tables of one form for
// both the cache and the reader: a first look-up by the next 11 bits, which
// holds every short code, and a second one for the longer codes.
#include "block_coefficients.h"

#include <algorithm>
#include <type_traits>

#include "vlc_tables.h"

using namespace mpeg::detail;

namespace {

// A code in the form the coefficient loops want. A coefficient comes as its
// scan step (run + 1), its sign (0 or -1) and the multiplier of its weight:
// its magnitude in intra blocks, 2 * magnitude + 1 in the rest (tables of
// their own), the form the dequantisation wants. Every other entry has a
// step of kSpecialStep or more, so the one test that catches a run past the
// block's end also catches them.
struct FastDct {
    uint8_t step;
    uint8_t length;
    uint8_t multiplier;  // at most 81: the codes' levels are at most 40
    int8_t sign;
};
constexpr uint8_t kSpecialStep = 128;  // | kEndOfBlock, kEscape, kLongCode or kNotACode
constexpr uint8_t kNotACode = 66;
constexpr uint8_t kLongCode = 67;  // only in the first look-up: see the second
constexpr int kFastBits = 11;

// Intra blocks with either code table, then non-intra blocks.
constexpr int kNonIntraCodes = 2;

struct CoefficientTables {
    FastDct shortCodes[3][1 << kFastBits];
    // Every code, indexed as the code tables (LookupLong).
    FastDct longCodes[3][kDctZeros << kDctSuffixBits];
    int maxShortMultiplier[3];  // over each first look-up's coefficients
};

FastDct Special(uint8_t code, uint8_t length) {
    return FastDct{static_cast<uint8_t>(kSpecialStep | code), length, 0, 0};
}

FastDct ToFast(const DctEntry& d, bool nonIntra) {
    if (d.length == 0) return Special(kNotACode, 0);
    if (d.run >= kEndOfBlock) return Special(d.run, d.length);
    const int magnitude = d.level < 0 ? -d.level : d.level;
    const int multiplier = nonIntra ? 2 * magnitude + 1 : magnitude;
    const int8_t sign = static_cast<int8_t>(d.level < 0 ? -1 : 0);
    return FastDct{static_cast<uint8_t>(d.run + 1), d.length, static_cast<uint8_t>(multiplier), sign};
}

const CoefficientTables& BuildTables() {
    static const CoefficientTables tables = [] {
        const Tables& t = Get();
        CoefficientTables c;
        for (int k = 0; k < 3; ++k) {
            const DctEntry* source = k == 1 ? t.dct1 : t.dct0;
            const bool nonIntra = k == kNonIntraCodes;
            c.maxShortMultiplier[k] = 0;
            for (uint32_t i = 0; i < (1u << kFastBits); ++i) {
                const DctEntry& d = LookupDct(source, i << (32 - kFastBits));
                const bool fits = d.length != 0 && d.length <= kFastBits;
                c.shortCodes[k][i] = fits ? ToFast(d, nonIntra) : Special(kLongCode, 0);
                if (c.shortCodes[k][i].step < kSpecialStep) {
                    c.maxShortMultiplier[k] = std::max<int>(c.maxShortMultiplier[k], c.shortCodes[k][i].multiplier);
                }
            }
            for (int i = 0; i < (kDctZeros << kDctSuffixBits); ++i) c.longCodes[k][i] = ToFast(source[i], nonIntra);
        }
        return c;
    }();
    return tables;
}

// Looked up once when the library loads rather than at every block.
const Tables& kTables = Get();
const CoefficientTables& kCodes = BuildTables();

// The second look-up, by the next 32 bits: the same index as LookupDct.
inline FastDct LookupLong(const FastDct* table, uint32_t word) {
    if (word < (1u << (31 - (kDctZeros - 1)))) return Special(kNotACode, 0);
    const int zeros = __builtin_clz(word);
    const uint32_t suffix = (word << (zeros + 1)) >> (32 - kDctSuffixBits);
    return table[(zeros << kDctSuffixBits) | suffix];
}

// 2047 for a positive coefficient, 2048 for a negative one (sign -1); kept
// out of line so that the coefficient loops test and branch rather than
// computing it for every coefficient.
__attribute__((noinline, cold)) int SaturatedMagnitude(int sign) { return 2047 - sign; }

// The right shift that turns multiplier times weight into the coefficient's
// magnitude.
template <bool Mpeg2, bool Intra>
constexpr int kWeightShift = Mpeg2 ? (Intra ? 4 : 5) : (Intra ? 3 : 4);

// The codes of one kind of block.
struct CodeSet {
    const FastDct* shortCodes;
    const FastDct* longCodes;
};

inline CodeSet CodesFor(bool intra, int tableIndex) {
    const int k = intra ? tableIndex : kNonIntraCodes;
    return {kCodes.shortCodes[k], kCodes.longCodes[k]};
}

// Places one coefficient at scan index j: dequantised, saturated to
// -2048..2047 when Saturate, and added to the sum.
template <bool Mpeg2, bool Intra, bool Saturate>
__attribute__((always_inline)) inline void Place(intptr_t j, int multiplier, int sign, const BYTE* scan, const int* wq,
                                                 int16_t* block, int& sum) {
    const int pos = scan[j];
    int m = (multiplier * wq[pos]) >> kWeightShift<Mpeg2, Intra>;
    if constexpr (!Mpeg2) {
        if (m != 0 && !(m & 1)) m -= 1;
    }
    if constexpr (Saturate) {
        if (__builtin_expect(m > 2047, 0)) m = SaturatedMagnitude(sign);
    }
    const int value = (m ^ sign) - sign;
    block[pos] = static_cast<int16_t>(value);
    sum += value;
}

// A block's coefficients after scan index j through the cache, which holds
// the stream from the first code on. Most codes cost one table look-up and a
// shift. Without MaySaturate the caller has shown that no short code can
// exceed 2047 with these weights, and their test is left out; longer codes
// (levels up to 40) and escapes are always tested. Returns 1 at the end of
// block, -1 on an invalid code or a run past the block's end, and 0 when the
// cache ran dry, with j and sum where the block stands.
template <bool Mpeg2, bool Intra, bool MaySaturate>
__attribute__((always_inline)) inline int CachedBlock(BitCache& c, CodeSet codes, const BYTE* scan, const int* wq,
                                                      int16_t* block, intptr_t& j, int& sum) {
    for (;;) {
        if (c.n < 28) {
            if (c.p > c.lastLoad) return 0;
            c.w |= LoadBigEndian64(c.p) >> c.n;
            c.p += (c.n ^ 63) >> 3;  // the whole bytes loaded: (63 - n) / 8
            c.n |= 56;
        }
        FastDct d = codes.shortCodes[c.w >> (64 - kFastBits)];
        j += d.step;
        if (__builtin_expect(j < 64, 1)) {
            // A short code within the block: the common case.
            c.w <<= d.length;
            c.n -= d.length;
            Place<Mpeg2, Intra, MaySaturate>(j, d.multiplier, d.sign, scan, wq, block, sum);
            continue;
        }
        j -= d.step;
        if (d.step == (kSpecialStep | kLongCode)) {
            d = LookupLong(codes.longCodes, static_cast<uint32_t>(c.w >> 32));
            j += d.step;
            if (j < 64) {
                c.w <<= d.length;
                c.n -= d.length;
                Place<Mpeg2, Intra, true>(j, d.multiplier, d.sign, scan, wq, block, sum);
                continue;
            }
            j -= d.step;
        }
        if (d.step < kSpecialStep) {
            // A code whose run passes the block's end.
            c.w <<= d.length;
            c.n -= d.length;
            return -1;
        }
        const int code = d.step & ~kSpecialStep;
        if (code == kEndOfBlock) {
            c.w <<= d.length;
            c.n -= d.length;
            return 1;
        }
        if (code != kEscape) return -1;  // not a code
        const int run = static_cast<int>((c.w >> 52) & 63);
        int level, length;
        if constexpr (Mpeg2) {
            level = static_cast<int>((c.w >> 40) & 4095);
            if ((level & 2047) == 0) return -1;
            if (level >= 2048) level -= 4096;
            length = 24;
        } else {
            level = static_cast<int>((c.w >> 44) & 255);
            const int next = static_cast<int>((c.w >> 36) & 255);
            length = 20;
            if (level == 0) {
                length = 28;
                level = next;
            } else if (level == 128) {
                length = 28;
                level = next - 256;
            } else if (level > 128) {
                level -= 256;
            }
        }
        c.w <<= length;
        c.n -= length;
        j += run + 1;
        if (j >= 64) return -1;
        const int magnitude = level < 0 ? -level : level;
        Place<Mpeg2, Intra, true>(j, Intra ? magnitude : 2 * magnitude + 1, level < 0 ? -1 : 0, scan, wq, block, sum);
    }
}

// The same through the reader, for the last bytes of the data and of the
// ring, where the cache cannot load.
template <bool Mpeg2, bool Intra>
bool ReaderBlock(MpegBitReader::Window& rd, CodeSet codes, const BYTE* scan, const int* wq, int16_t* block, intptr_t& j,
                 int& sum) {
    for (;;) {
        const uint32_t w = rd.Show();
        FastDct d = codes.shortCodes[w >> (32 - kFastBits)];
        if (d.step == (kSpecialStep | kLongCode)) d = LookupLong(codes.longCodes, w);
        if (d.step < kSpecialStep) {
            rd.Skip(d.length);
            j += d.step;
            if (j >= 64) return false;
            Place<Mpeg2, Intra, true>(j, d.multiplier, d.sign, scan, wq, block, sum);
            continue;
        }
        const int code = d.step & ~kSpecialStep;
        if (code == kEndOfBlock) {
            rd.Skip(d.length);
            return true;
        }
        int run, level;
        if (code != kEscape || !ReadEscape(rd, Mpeg2, run, level)) return false;
        j += run + 1;
        if (j >= 64) return false;
        const int magnitude = level < 0 ? -level : level;
        Place<Mpeg2, Intra, true>(j, Intra ? magnitude : 2 * magnitude + 1, level < 0 ? -1 : 0, scan, wq, block, sum);
    }
}

template <bool Mpeg2, bool Intra, bool MaySaturate>
bool DecodeCoefficients(MpegBitReader::Window& rd, int tableIndex, const BYTE* scan, const int* wq, int16_t* block,
                        int& i, int& sum) {
    const CodeSet codes = CodesFor(Intra, tableIndex);
    intptr_t j = i - 1;  // the scan index of the last coefficient placed
    BitCache cache;
    int outcome = 0;
    if (cache.Open(rd)) {
        outcome = CachedBlock<Mpeg2, Intra, MaySaturate>(cache, codes, scan, wq, block, j, sum);
        cache.Close(rd);
    }
    if (outcome == 0) outcome = ReaderBlock<Mpeg2, Intra>(rd, codes, scan, wq, block, j, sum) ? 1 : -1;
    i = static_cast<int>(j + 1);
    return outcome > 0;
}

template <bool Mpeg2, bool Intra, bool MaySaturate>
__attribute__((noinline)) int CachedMacroblock(BitCache& cacheInOut, MacroblockJob& job) {
    const CodeSet codes = CodesFor(Intra, job.tableIndex);
    const BYTE* const scan = job.scan;
    BitCache c = cacheInOut;  // in registers for the loops
    int outcome = 1;
    while (job.rest != 0) {
        // Every block starts with at least 28 bits in the cache, enough for
        // an intra DC (at most 21 bits) or a first coefficient.
        if (c.n < 28) {
            if (c.p > c.lastLoad) {
                outcome = 0;
                break;
            }
            c.w |= LoadBigEndian64(c.p) >> c.n;
            c.p += (c.n ^ 63) >> 3;
            c.n |= 56;
        }
        const int top = 31 - __builtin_clz(job.rest);
        job.rest &= ~(1u << top);
        const int b = job.blockCount - 1 - top;
        int16_t* const block = job.blocks[b];
        ZeroBlock(block);
        const int* const wq = b < 4 ? job.lumaWeights : job.chromaWeights;
        intptr_t j;  // the scan index of the last coefficient placed
        int sum;
        if constexpr (Intra) {
            const int cc = b < 4 ? 0 : ((b & 1) ? 2 : 1);
            const uint32_t dcWord = static_cast<uint32_t>(c.w >> 32);
            const Entry& e = cc == 0 ? kTables.dcSizeLuma[dcWord >> 23] : kTables.dcSizeChroma[dcWord >> 22];
            if (e.length == 0) {
                outcome = -1;
                break;
            }
            c.w <<= e.length;
            c.n -= e.length;
            const int size = e.value;
            int diff = 0;
            if (size) {
                const int bits = static_cast<int>(c.w >> (64 - size));
                c.w <<= size;
                c.n -= size;
                diff = bits < (1 << (size - 1)) ? bits - (1 << size) + 1 : bits;
            }
            // Keep the predictor bounded whatever the stream says.
            const int predictor = std::clamp(job.dcPred[cc] + diff, -4096, 4096);
            job.dcPred[cc] = predictor;
            sum = Clamp12(predictor * (1 << job.dcShift));
            block[0] = static_cast<int16_t>(sum);
            j = 0;
        } else {
            // The first coefficient's short code "1s" (run 0, level 1) cannot
            // be an end of block.
            j = -1;
            sum = 0;
            if (c.w >> 63) {
                const int pos = scan[0];
                int m = (3 * wq[pos]) >> kWeightShift<Mpeg2, Intra>;
                if constexpr (!Mpeg2) {
                    if (m != 0 && !(m & 1)) m -= 1;
                }
                sum = Clamp12((c.w >> 62) & 1 ? -m : m);
                block[pos] = static_cast<int16_t>(sum);
                c.w <<= 2;
                c.n -= 2;
                j = 0;
            }
        }
        outcome = CachedBlock<Mpeg2, Intra, MaySaturate>(c, codes, scan, wq, block, j, sum);
        if (outcome != 1) {
            job.block = b;
            job.i = static_cast<int>(j + 1);
            job.sum = sum;
            break;
        }
        job.blockSum[b] = sum;
        job.lastIndex[b] = static_cast<int>(j);
    }
    cacheInOut = c;
    return outcome;
}

// Whether no short code can take a coefficient past 2047 with weights of at
// most maxWeight, so that the fast paths may leave out their test.
template <bool Mpeg2, bool Intra>
bool ShortCodesStayInRange(int tableIndex, int maxWeight) {
    const int maxMultiplier = kCodes.maxShortMultiplier[Intra ? tableIndex : kNonIntraCodes];
    return ((maxMultiplier * maxWeight) >> kWeightShift<Mpeg2, Intra>) <= 2047;
}

template <bool Mpeg2, bool Intra>
bool DecodeBlockAs(MpegBitReader::Window& rd, int tableIndex, const BYTE* scan, const int* wq, int maxWeight,
                   int16_t* block, int& i, int& sum) {
    if (ShortCodesStayInRange<Mpeg2, Intra>(tableIndex, maxWeight)) {
        return DecodeCoefficients<Mpeg2, Intra, false>(rd, tableIndex, scan, wq, block, i, sum);
    }
    return DecodeCoefficients<Mpeg2, Intra, true>(rd, tableIndex, scan, wq, block, i, sum);
}

template <bool Mpeg2, bool Intra>
int DecodeMacroblockAs(BitCache& cache, MacroblockJob& job, int maxWeight) {
    if (ShortCodesStayInRange<Mpeg2, Intra>(job.tableIndex, maxWeight)) {
        return CachedMacroblock<Mpeg2, Intra, false>(cache, job);
    }
    return CachedMacroblock<Mpeg2, Intra, true>(cache, job);
}

}  // namespace

bool ReadEscape(MpegBitReader::Window& rd, bool mpeg2, int& run, int& level) {
    rd.Skip(6);
    run = static_cast<int>(rd.Read(6));
    if (mpeg2) {
        level = static_cast<int>(rd.Read(12));
        if ((level & 2047) == 0) return false;
        if (level >= 2048) level -= 4096;
    } else {
        level = static_cast<int>(rd.Read(8));
        if (level == 0) {
            level = static_cast<int>(rd.Read(8));
        } else if (level == 128) {
            level = static_cast<int>(rd.Read(8)) - 256;
        } else if (level > 128) {
            level -= 256;
        }
    }
    return true;
}

bool ReadDcDifferential(MpegBitReader::Window& rd, int cc, int& diff) {
    const uint32_t dcWord = rd.Show();
    const Entry& e = cc == 0 ? kTables.dcSizeLuma[dcWord >> 23] : kTables.dcSizeChroma[dcWord >> 22];
    if (e.length == 0) return false;
    rd.Skip(e.length);
    const int size = e.value;
    diff = 0;
    if (size) {
        const int bits = static_cast<int>(rd.Read(size));
        diff = bits < (1 << (size - 1)) ? bits - (1 << size) + 1 : bits;
    }
    return true;
}

bool DecodeBlockCoefficients(MpegBitReader::Window& rd, bool mpeg2, bool intra, int tableIndex, const BYTE* scan,
                             const int* wq, int maxWeight, int16_t* block, int& i, int& sum) {
    if (intra) {
        return mpeg2 ? DecodeBlockAs<true, true>(rd, tableIndex, scan, wq, maxWeight, block, i, sum)
                     : DecodeBlockAs<false, true>(rd, tableIndex, scan, wq, maxWeight, block, i, sum);
    }
    return mpeg2 ? DecodeBlockAs<true, false>(rd, 0, scan, wq, maxWeight, block, i, sum)
                 : DecodeBlockAs<false, false>(rd, 0, scan, wq, maxWeight, block, i, sum);
}

int DecodeMacroblockCoefficients(BitCache& cache, MacroblockJob& job, bool mpeg2, bool intra, int maxWeight) {
    if (intra) {
        return mpeg2 ? DecodeMacroblockAs<true, true>(cache, job, maxWeight)
                     : DecodeMacroblockAs<false, true>(cache, job, maxWeight);
    }
    return mpeg2 ? DecodeMacroblockAs<true, false>(cache, job, maxWeight)
                 : DecodeMacroblockAs<false, false>(cache, job, maxWeight);
}

bool FinishMacroblockCoefficients(MpegBitReader::Window& rd, MacroblockJob& job, bool mpeg2, bool intra,
                                  int maxWeight) {
    const int tableIndex = intra ? job.tableIndex : 0;
    if (job.block >= 0) {
        const int b = job.block;
        const int* wq = b < 4 ? job.lumaWeights : job.chromaWeights;
        if (!DecodeBlockCoefficients(rd, mpeg2, intra, tableIndex, job.scan, wq, maxWeight, job.blocks[b], job.i,
                                     job.sum)) {
            return false;
        }
        job.blockSum[b] = job.sum;
        job.lastIndex[b] = job.i - 1;
        job.block = -1;
    }
    // The coded blocks in stream order: the pattern's highest bit is block 0.
    while (job.rest != 0) {
        const int top = 31 - __builtin_clz(job.rest);
        job.rest &= ~(1u << top);
        const int b = job.blockCount - 1 - top;
        int16_t* block = job.blocks[b];
        ZeroBlock(block);
        const int* wq = b < 4 ? job.lumaWeights : job.chromaWeights;
        int i = 0;
        int sum = 0;
        if (intra) {
            const int cc = b < 4 ? 0 : ((b & 1) ? 2 : 1);
            int diff;
            if (!ReadDcDifferential(rd, cc, diff)) return false;
            // Keep the predictor bounded whatever the stream says.
            job.dcPred[cc] = std::clamp(job.dcPred[cc] + diff, -4096, 4096);
            sum = Clamp12(job.dcPred[cc] * (1 << job.dcShift));
            block[0] = static_cast<int16_t>(sum);
            i = 1;
        } else {
            // The first coefficient's short code "1s" (run 0, level 1) cannot
            // be an end of block.
            const uint32_t w = rd.Show();
            if (w >> 31) {
                rd.Skip(2);
                const int pos = job.scan[0];
                int m = (3 * wq[pos]) >> (mpeg2 ? 5 : 4);
                if (!mpeg2 && m != 0 && !(m & 1)) m -= 1;
                sum = Clamp12((w & 0x40000000u) ? -m : m);
                block[pos] = static_cast<int16_t>(sum);
                i = 1;
            }
        }
        if (!(intra && job.dcOnly) &&
            !DecodeBlockCoefficients(rd, mpeg2, intra, tableIndex, job.scan, wq, maxWeight, block, i, sum)) {
            return false;
        }
        job.blockSum[b] = sum;
        job.lastIndex[b] = i - 1;
    }
    return true;
}
