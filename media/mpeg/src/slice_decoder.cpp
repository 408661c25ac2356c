// Slices, macroblocks and blocks: the syntax of one picture's data, with the
// data-partitioning and SNR enhancement layers.
#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "decoder_state.h"
#include "scan_tables.h"
#include "vlc_tables.h"

using namespace mpeg_status;
using namespace mpeg_vlc;

namespace {

inline int Clamp12(int v) { return v < -2048 ? -2048 : (v > 2047 ? 2047 : v); }

inline void ZeroBlock(int16_t* block) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (int k = 0; k < 8; ++k) _mm_storeu_si128(reinterpret_cast<__m128i*>(block + 8 * k), zero);
#else
    std::memset(block, 0, 64 * sizeof(int16_t));
#endif
}

int QuantiserScale(BOOL mpeg2, int qScaleType, int code) {
    if (!mpeg2) return code;
    return qScaleType ? mpeg_tables::kNonLinearQuantiserScale[code] : 2 * code;
}

// Reads macroblock_address_increment with escapes and stuffing; 0 on an invalid code.
int ReadAddressIncrement(MpegBitReader& r, const Tables& t) {
    int total = 0;
    for (;;) {
        const Entry& e = t.mbAddressIncrement[r.ShowBits(11)];
        if (e.length == 0) return 0;
        r.SkipBits(e.length);
        if (e.value == kMbaStuffing) continue;
        if (e.value == kMbaEscape) {
            total += 33;
            continue;
        }
        return total + e.value;
    }
}

constexpr DWORD kFirstSliceCode = 0x101;
constexpr DWORD kLastSliceCode = 0x1AF;

// spatial_temporal_weight_code -> weight type, and the class of each type.
const BYTE kWeightTypes[3][4] = {{6, 3, 7, 4}, {2, 1, 5, 4}, {2, 5, 7, 4}};
const BYTE kWeightClass[9] = {0, 1, 2, 1, 1, 2, 3, 3, 4};

// The DCT code tables again, four bytes an entry and with codes that are not
// in the table marked by a run of their own, so that one comparison picks out
// the common case.
struct PackedDct {
    uint8_t run;  // 0..63, kEndOfBlock, kEscape or kNotACode
    uint8_t length;
    int16_t level;
};
constexpr uint8_t kNotACode = 66;

struct PackedDctTables {
    PackedDct table[2][kDctZeros << kDctSuffixBits];
};

const PackedDctTables& PackedTables() {
    static const PackedDctTables packed = [] {
        const Tables& t = Get();
        PackedDctTables p;
        for (int k = 0; k < 2; ++k) {
            const DctEntry* source = k == 0 ? t.dct0 : t.dct1;
            for (int i = 0; i < (kDctZeros << kDctSuffixBits); ++i) {
                const DctEntry& d = source[i];
                p.table[k][i] = d.length == 0 ? PackedDct{kNotACode, 0, 0} : PackedDct{d.run, d.length, d.level};
            }
        }
        return p;
    }();
    return packed;
}

// The same index as LookupDct.
inline const PackedDct& LookupPacked(const PackedDct* table, uint32_t word) {
    static const PackedDct kInvalid = {kNotACode, 0, 0};
    if (word < (1u << (31 - (kDctZeros - 1)))) return kInvalid;
    int zeros = __builtin_clz(word);
    uint32_t suffix = (word << (zeros + 1)) >> (32 - kDctSuffixBits);
    return table[(zeros << kDctSuffixBits) | suffix];
}

// 2047 for a positive coefficient, 2048 for a negative one (sign -1); kept
// out of line so that the coefficient loops test and branch rather than
// computing it for every coefficient.
__attribute__((noinline, cold)) int SaturatedMagnitude(int sign) { return 2047 - sign; }

inline uint64_t LoadBigEndian64(const BYTE* p) {
    uint64_t v;
    __builtin_memcpy(&v, p, 8);
    return __builtin_bswap64(v);
}

// The packed tables again, indexed directly by the next kFastBits bits: every
// code that fits in them, and kLongCode where the code is longer (or not a
// code) and the full look-up decides. The level comes as sign (0 or -1) and
// the multiplier of the coefficient's weight: its magnitude in intra blocks,
// 2 * magnitude + 1 in the rest (a table of its own), the form the
// dequantisation wants.
constexpr int kFastBits = 11;
constexpr uint8_t kLongCode = 67;

struct FastDct {
    uint8_t run;  // 0..63, kEndOfBlock, kEscape or kLongCode
    uint8_t length;
    uint8_t multiplier;  // at most 81: the codes' levels are at most 40
    int8_t sign;
};

// Intra blocks with either code table, then non-intra blocks.
constexpr int kFastNonIntra = 2;

struct FastDctTables {
    FastDct table[3][1 << kFastBits];
};

const FastDctTables& FastTables() {
    static const FastDctTables fast = [] {
        const PackedDctTables& packed = PackedTables();
        FastDctTables f;
        for (int k = 0; k < 3; ++k) {
            for (uint32_t i = 0; i < (1u << kFastBits); ++i) {
                const PackedDct& d = LookupPacked(packed.table[k == 1 ? 1 : 0], i << (32 - kFastBits));
                const bool fits = d.run != kNotACode && d.length != 0 && d.length <= kFastBits;
                const int magnitude = d.level < 0 ? -d.level : d.level;
                const uint8_t multiplier = static_cast<uint8_t>(k == kFastNonIntra ? 2 * magnitude + 1 : magnitude);
                const int8_t sign = static_cast<int8_t>(d.level < 0 ? -1 : 0);
                f.table[k][i] = fits ? FastDct{d.run, d.length, multiplier, sign} : FastDct{kLongCode, 0, 0, 0};
            }
        }
        return f;
    }();
    return fast;
}

// The tables, looked up once when the library loads rather than at every
// block and macroblock.
const Tables& kTables = Get();
const PackedDctTables& kPackedTables = PackedTables();
const FastDctTables& kFastTables = FastTables();

// An escape's run and level, read after its 6-bit code: a 12-bit level in
// MPEG-2, an 8-bit one (16 bits for magnitudes of 128 and more) in MPEG-1.
// False for MPEG-2's forbidden levels 0 and -2048.
inline bool ReadEscape(MpegBitReader::Window& rd, bool mpeg2, int& run, int& level) {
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

// A block's coefficients from scan index i on, all from one layer (the common
// case), with the syntax and quantiser variant fixed at compile time. On
// return i is one past the last coefficient.
// Returns false on an invalid code or a run past the block's end.
template <bool Mpeg2, bool Intra>
bool DecodeCoefficients(MpegBitReader::Window& rd, int tableIndex, const BYTE* scan, const int* wq,
                        int16_t* block, int& iInOut, int& sumInOut) {
    const PackedDct* const table = kPackedTables.table[tableIndex];
    int i = iInOut;
    int sum = sumInOut;
    // Places one coefficient given as weight multiplier and sign (0 or -1);
    // false on a run past the block's end.
    auto place = [&](int run, int multiplier, int sign) -> bool {
        i += run;
        if (i >= 64) return false;
        const int pos = scan[i];
        int m = (multiplier * wq[pos]) >> (Mpeg2 ? (Intra ? 4 : 5) : (Intra ? 3 : 4));
        if constexpr (!Mpeg2) {
            if (m != 0 && !(m & 1)) m -= 1;
        }
        // Saturation to -2048..2047, out of the way of the common case.
        if (__builtin_expect(m > 2047, 0)) m = SaturatedMagnitude(sign);
        const int value = (m ^ sign) - sign;
        block[pos] = static_cast<int16_t>(value);
        sum += value;
        ++i;
        return true;
    };
    auto multiplierOf = [](int magnitude) { return Intra ? magnitude : 2 * magnitude + 1; };
    auto put = [&](int run, int level) -> bool {
        return place(run, multiplierOf(level < 0 ? -level : level), level < 0 ? -1 : 0);
    };

    // While eight whole bytes can be loaded at the refill point, codes are
    // read from a 64-bit cache held in a register: its top n bits are the
    // next bits of the stream, and p is the byte that starts at bit n. The
    // cache is topped up only when fewer bits than the longest code (an
    // MPEG-1 escape, 28 bits) are left, so most codes cost one table look-up
    // and a shift. The bits consumed go back to the reader when the loop
    // leaves; near the end of the data the loop below takes over, with the
    // reader's own end-of-data behaviour.
    {
        const BYTE* const data = rd.Data();
        const int first = rd.BitPos();
        if (rd.Contiguous() >= 8) {
            const BYTE* const lastLoad = data + (rd.Contiguous() - 8);
            const FastDct* const fast = kFastTables.table[Intra ? tableIndex : kFastNonIntra];
            const BYTE* p = data + 7;
            uint64_t w = LoadBigEndian64(data) << first;
            int n = 56 - first;
            int outcome = 0;  // 0: go on below, 1: end of block, -1: invalid
            for (;;) {
                if (n < 28) {
                    if (p > lastLoad) break;
                    w |= LoadBigEndian64(p) >> n;
                    p += (n ^ 63) >> 3;  // the whole bytes loaded: (63 - n) / 8
                    n |= 56;
                }
                const FastDct& d = fast[w >> (64 - kFastBits)];
                int run, multiplier, sign;
                if (__builtin_expect(d.run < kEndOfBlock, 1)) {
                    w <<= d.length;
                    n -= d.length;
                    run = d.run;
                    multiplier = d.multiplier;
                    sign = d.sign;
                } else {
                    int code = d.run, length = d.length, level = 0;
                    if (code == kLongCode) {
                        const PackedDct& l = LookupPacked(table, static_cast<uint32_t>(w >> 32));
                        code = l.run;
                        length = l.length;
                        level = l.level;
                    }
                    if (code < kEndOfBlock) {
                        run = code;
                    } else if (code == kEndOfBlock) {
                        w <<= length;
                        n -= length;
                        outcome = 1;
                        break;
                    } else if (code == kEscape) {
                        run = static_cast<int>((w >> 52) & 63);
                        if constexpr (Mpeg2) {
                            level = static_cast<int>((w >> 40) & 4095);
                            if ((level & 2047) == 0) {
                                outcome = -1;
                                break;
                            }
                            if (level >= 2048) level -= 4096;
                            length = 24;
                        } else {
                            level = static_cast<int>((w >> 44) & 255);
                            const int next = static_cast<int>((w >> 36) & 255);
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
                    } else {
                        outcome = -1;  // not a code
                        break;
                    }
                    w <<= length;
                    n -= length;
                    multiplier = multiplierOf(level < 0 ? -level : level);
                    sign = level < 0 ? -1 : 0;
                }
                if (!place(run, multiplier, sign)) {
                    outcome = -1;
                    break;
                }
            }
            const int consumed = static_cast<int>(p - data) * 8 - n - first;
            if (consumed != 0) rd.Skip(consumed);
            if (outcome < 0) return false;
            if (outcome > 0) {
                iInOut = i;
                sumInOut = sum;
                return true;
            }
        }
    }

    for (;;) {
        const uint32_t w = rd.Show();
        const PackedDct& d = LookupPacked(table, w);
        int run, level;
        if (__builtin_expect(d.run < kEndOfBlock, 1)) {
            rd.Skip(d.length);
            run = d.run;
            level = d.level;
        } else if (d.run == kEndOfBlock) {
            rd.Skip(d.length);
            break;
        } else if (d.run == kEscape) {
            if (!ReadEscape(rd, Mpeg2, run, level)) return false;
        } else {
            return false;  // length 0: not a code
        }
        if (!put(run, level)) return false;
    }
    iInOut = i;
    sumInOut = sum;
    return true;
}

}  // namespace

int MpegPictureDecoder::ParseSliceHeader(Picture& pic) {
    const int layer = currentLayer_;
    MpegBitReader& r = *pic.reader[layer];
    const MpegStreamHeaders& h = *pic.h[layer];
    LayerState& ls = layers_[layer];
    pic.sliceVerticalPositionExtension = (pic.mpeg2[layer] && h.vertical_size > 2800) ? static_cast<int>(r.ReadBits(3)) : 0;
    if (pic.scalableMode[layer] == kScalableDataPartitioning) pic.priorityBreakpoint = static_cast<int>(r.ReadBits(7));
    ls.quantiserScale = QuantiserScale(pic.mpeg2[layer], h.q_scale_type, static_cast<int>(r.ReadBits(5)));
    ls.intraSlice = 0;
    if (pic.mpeg2[layer] && r.ShowBits(1)) {
        r.SkipBits(1);
        ls.intraSlice = static_cast<int>(r.ReadBits(1));
        r.SkipBits(7);
    }
    while (r.Status() == kOk && r.ReadBits(1)) r.SkipBits(8);  // extra_information_slice
    if (r.Status() < 0) {
        status = kReadError;
        return r.Status();
    }
    return kOk;
}

int MpegPictureDecoder::StartSlice(Picture& pic) {
    const Tables& t = kTables;
    currentLayer_ = 0;
    errorFlag_ = 0;
    MpegBitReader& r0 = *pic.reader[0];
    r0.NextStartCode();
    DWORD code = r0.Status() == kOk ? r0.Peek32() : 0;
    if (code < kFirstSliceCode || code > kLastSliceCode) {
        status = kBadData;
        return kStepFailed;
    }
    r0.Get32();
    int verticalPosition = static_cast<int>(code & 0xFF);
    if (ParseSliceHeader(pic) != kOk) return kStepFailed;
    if (pic.dataPartitioning) {
        MpegBitReader& r1 = *pic.reader[1];
        r1.NextStartCode();
        DWORD code1 = r1.Status() == kOk ? r1.Peek32() : 0;
        if (code1 < kFirstSliceCode || code1 > kLastSliceCode) {
            status = kBadData;
            return kStepFailed;
        }
        r1.Get32();
        verticalPosition = static_cast<int>(code1 & 0xFF);
        currentLayer_ = 1;
        if (ParseSliceHeader(pic) != kOk) return kStepFailed;
        layers_[0].quantiserScale = layers_[1].quantiserScale;
        currentLayer_ = pic.priorityBreakpoint == 1 ? 1 : 0;
    }
    int increment = ReadAddressIncrement(*pic.reader[currentLayer_], t);
    if (increment == 0) {
        status = kBadData;
        return kNothing;
    }
    long address = static_cast<long>(pic.sliceVerticalPositionExtension * 128 + verticalPosition - 1) * macroblockWidth + increment - 1;
    // A slice that starts outside the picture is passed over.
    if (address < 0 || address >= pic.macroblockCount) {
        status = kBadData;
        return kNothing;
    }
    pic.address = static_cast<int>(address);
    pic.increment = 1;
    pic.dcPred[0] = pic.dcPred[1] = pic.dcPred[2] = 0;
    std::memset(pic.pmv, 0, sizeof pic.pmv);
    if (pic.snr) {
        pic.snrIncrement = 0;
        pic.snrAddress = -1;
    }
    return kOk;
}

int MpegPictureDecoder::DecodeSlices(Picture& pic) {
    for (;;) {
        int r = StartSlice(pic);
        if (r == kOk) {
            if (DecodeSliceMacroblocks(pic) == -1) break;
        } else if (r != kNothing) {
            break;
        }
    }
    return pic.decodedMacroblocks;
}

int MpegPictureDecoder::DecodeSliceMacroblocks(Picture& pic) {
    const Tables& t = kTables;
    // Skipped macroblocks in a row share one set-up: nothing else touches the
    // state it sets until the next coded macroblock (or enhancement layer).
    bool skipSetUp = false;
    for (;;) {
        if (pic.address >= pic.macroblockCount) return -1;
        if (pic.increment == 0) {
            currentLayer_ = (pic.dataPartitioning && pic.priorityBreakpoint == 1) ? 1 : 0;
            MpegBitReader& r = *pic.reader[currentLayer_];
            if (errorFlag_ || r.ShowBits(23) == 0) {
                errorFlag_ = 0;
                status = kStepFailed;
                return kNothing;
            }
            int increment = ReadAddressIncrement(r, t);
            if (increment == 0) {
                status = kBadData;
                return kNothing;
            }
            pic.increment = increment;
            if (pic.address + increment - 1 >= pic.macroblockCount) {
                status = kBadData;
                return kNothing;
            }
        }
        if (pic.increment > 1) {
            if (!skipSetUp) SkippedMacroblock(pic);
            skipSetUp = !pic.snr;
        } else {
            skipSetUp = false;
            if (DecodeMacroblock(pic) != kOk) {
                status = kBadData;
                return kNothing;
            }
        }
        if (pic.snr) DecodeSnrMacroblock(pic);
        ReconstructMacroblock(pic);
        ++pic.decodedMacroblocks;
        currentLayer_ = 0;
        ++pic.address;
        --pic.increment;
    }
}

void MpegPictureDecoder::SkippedMacroblock(Picture& pic) {
    LayerState& ls = layers_[0];
    ls.codedBlockPattern = 0;
    pic.dcPred[0] = pic.dcPred[1] = pic.dcPred[2] = 0;
    if (pic.type == kPictureP) {
        pic.pmv[0][0][0] = pic.pmv[0][0][1] = pic.pmv[1][0][0] = pic.pmv[1][0][1] = 0;
    }
    if (pic.framePicture) {
        pic.motionType = 2;
    } else {
        pic.motionType = 1;
        int same = pic.structure == kBottomField ? 1 : 0;
        pic.fieldSelect[0][0] = pic.fieldSelect[0][1] = same;
    }
    pic.motionVectorCount = 1;
    pic.fieldFormat = !pic.framePicture;
    pic.dualPrime = FALSE;
    pic.dctType = 0;
    pic.stwType = pic.type == kPictureI ? 8 : 0;
    ls.macroblockType &= ~kMbIntra;
}

int MpegPictureDecoder::MacroblockModes(Picture& pic) {
    const Tables& t = kTables;
    const int layer = currentLayer_;
    MpegBitReader& r = *pic.reader[layer];
    const MpegStreamHeaders& h = *pic.h[0];
    LayerState& ls = layers_[0];
    const Entry* e = nullptr;
    switch (pic.type) {
        case kPictureI:
            e = pic.hasSpatialExtension ? &t.mbTypeSpatialI[r.ShowBits(4)] : &t.mbTypeI[r.ShowBits(2)];
            break;
        case kPictureP:
            e = pic.hasSpatialExtension ? &t.mbTypeSpatialP[r.ShowBits(7)] : &t.mbTypeP[r.ShowBits(6)];
            break;
        case kPictureB:
            e = pic.hasSpatialExtension ? &t.mbTypeSpatialB[r.ShowBits(9)] : &t.mbTypeB[r.ShowBits(6)];
            break;
        case kPictureD:
            e = &t.mbTypeD[r.ShowBits(1)];
            break;
        default:
            break;
    }
    if (e == nullptr || e->length == 0) {
        errorFlag_ = 1;
        return kNothing;
    }
    r.SkipBits(e->length);
    const int type = e->value;
    ls.macroblockType = type;

    if (type & kMbWeightCode) {
        int index = h.spatial_temporal_weight_code_table_index;
        pic.stwType = index == 0 ? 4 : kWeightTypes[index - 1][r.ReadBits(2)];
    } else {
        pic.stwType = (type & kMbPermittedClass) ? 8 : 0;
    }
    pic.stwClass = kWeightClass[pic.stwType];

    pic.dctType = 0;
    pic.dualPrime = FALSE;
    if (!pic.mpeg2[0]) {
        pic.motionType = 2;
        pic.motionVectorCount = 1;
        pic.fieldFormat = FALSE;
        return kOk;
    }
    const BOOL motion = (type & (kMbForward | kMbBackward)) != 0;
    if (pic.framePicture) {
        if (h.frame_pred_frame_dct) {
            pic.motionType = 2;
        } else if (motion) {
            pic.motionType = static_cast<int>(r.ReadBits(2));
        } else {
            pic.motionType = 2;
        }
        switch (pic.motionType) {
            case 1: pic.motionVectorCount = 2; pic.fieldFormat = TRUE; break;
            case 2: pic.motionVectorCount = 1; pic.fieldFormat = FALSE; break;
            case 3: pic.motionVectorCount = 1; pic.fieldFormat = TRUE; pic.dualPrime = TRUE; break;
            default: errorFlag_ = 1; return kNothing;
        }
        if (!h.frame_pred_frame_dct && (type & (kMbIntra | kMbPattern))) pic.dctType = static_cast<int>(r.ReadBits(1));
    } else {
        pic.motionType = motion ? static_cast<int>(r.ReadBits(2)) : 1;
        switch (pic.motionType) {
            case 1: pic.motionVectorCount = 1; pic.fieldFormat = TRUE; break;
            case 2: pic.motionVectorCount = 2; pic.fieldFormat = TRUE; break;
            case 3: pic.motionVectorCount = 1; pic.fieldFormat = TRUE; pic.dualPrime = TRUE; break;
            default: errorFlag_ = 1; return kNothing;
        }
    }
    return kOk;
}

int MpegPictureDecoder::DecodeMacroblock(Picture& pic) {
    const Tables& t = kTables;
    const MpegStreamHeaders& h = *pic.h[0];
    LayerState& ls = layers_[0];
    if (pic.dataPartitioning) currentLayer_ = pic.priorityBreakpoint <= 2 ? 1 : 0;
    if (MacroblockModes(pic) != kOk) return kNothing;
    MpegBitReader* r = pic.reader[currentLayer_];
    const int type = ls.macroblockType;
    const BOOL intra = (type & kMbIntra) != 0;
    const BOOL concealment = intra && pic.mpeg2[0] && h.concealment_motion_vectors;

    if (type & kMbQuant) {
        ls.quantiserScale = QuantiserScale(pic.mpeg2[0], h.q_scale_type, static_cast<int>(r->ReadBits(5)));
        if (pic.dataPartitioning) layers_[1].quantiserScale = ls.quantiserScale;
    }
    if ((type & kMbForward) || concealment) {
        MotionVectors(pic, 0);
        if (errorFlag_) return kNothing;
    }
    if (type & kMbBackward) {
        MotionVectors(pic, 1);
        if (errorFlag_) return kNothing;
    }
    if (concealment) r->SkipBits(1);
    if (pic.dataPartitioning && pic.priorityBreakpoint == 3) {
        currentLayer_ = 1;
        r = pic.reader[1];
    }

    int cbp;
    if (type & kMbPattern) {
        const Entry& e = t.codedBlockPattern[r->ShowBits(9)];
        if (e.length == 0) {
            errorFlag_ = 1;
            return kNothing;
        }
        r->SkipBits(e.length);
        cbp = e.value;
        if (pic.chromaFormat == 2) {
            cbp = (cbp << 2) | static_cast<int>(r->ReadBits(2));
        } else if (pic.chromaFormat == 3) {
            cbp = (cbp << 6) | static_cast<int>(r->ReadBits(6));
        }
    } else {
        cbp = intra ? (1 << blockCount) - 1 : 0;
    }
    ls.codedBlockPattern = cbp;

    for (int b = 0; b < blockCount; ++b) {
        if (!((cbp >> (blockCount - 1 - b)) & 1)) continue;
        if (pic.dataPartitioning && pic.priorityBreakpoint >= 64) currentLayer_ = 0;
        int16_t* block = ls.blocks[b];
        ZeroBlock(block);
        int last = 0;
        BOOL ok = intra ? DecodeIntraBlock(pic, block, b, &last) : DecodeNonIntraBlock(pic, block, b, &last);
        if (!ok || errorFlag_) return kNothing;
        ls.lastIndex[b] = last;
    }
    if (pic.type == kPictureD) pic.reader[currentLayer_]->SkipBits(1);  // end_of_macroblock

    if (!intra) pic.dcPred[0] = pic.dcPred[1] = pic.dcPred[2] = 0;
    if (intra && !concealment) std::memset(pic.pmv, 0, sizeof pic.pmv);
    if (pic.type == kPictureP && !(type & (kMbForward | kMbIntra))) {
        pic.pmv[0][0][0] = pic.pmv[0][0][1] = pic.pmv[1][0][0] = pic.pmv[1][0][1] = 0;
        if (pic.framePicture) {
            pic.motionType = 2;
            pic.motionVectorCount = 1;
            pic.fieldFormat = FALSE;
        } else {
            pic.motionType = 1;
            pic.motionVectorCount = 1;
            pic.fieldFormat = TRUE;
            pic.fieldSelect[0][0] = pic.structure == kBottomField ? 1 : 0;
        }
        pic.dualPrime = FALSE;
    }
    if (pic.stwClass == 4) std::memset(pic.pmv, 0, sizeof pic.pmv);
    return kOk;
}

void MpegPictureDecoder::MotionVectors(Picture& pic, int s) {
    MpegBitReader& r = *pic.reader[currentLayer_];
    if (!pic.mpeg2[0]) {
        MotionVector(pic, 0, s, FALSE);
        pic.pmv[1][s][0] = pic.pmv[0][s][0];
        pic.pmv[1][s][1] = pic.pmv[0][s][1];
        return;
    }
    const BOOL fieldVertical = pic.fieldFormat && pic.framePicture;
    if (pic.motionVectorCount == 1) {
        if (pic.fieldFormat && !pic.dualPrime) {
            pic.fieldSelect[0][s] = pic.fieldSelect[1][s] = static_cast<int>(r.ReadBits(1));
        }
        MotionVector(pic, 0, s, fieldVertical);
        pic.pmv[1][s][0] = pic.pmv[0][s][0];
        pic.pmv[1][s][1] = pic.pmv[0][s][1];
    } else {
        pic.fieldSelect[0][s] = static_cast<int>(r.ReadBits(1));
        MotionVector(pic, 0, s, fieldVertical);
        pic.fieldSelect[1][s] = static_cast<int>(r.ReadBits(1));
        MotionVector(pic, 1, s, fieldVertical);
    }
}

void MpegPictureDecoder::MotionVector(Picture& pic, int vr, int s, BOOL fieldVertical) {
    const Tables& t = kTables;
    MpegBitReader::Window r(*pic.reader[currentLayer_]);
    const MpegStreamHeaders& h = *pic.h[0];
    // Reads both components from `bits`, which shows the next 32 bits
    // left-aligned and skips.
    auto components = [&](auto& bits) {
        for (int c = 0; c < 2; ++c) {
            int fCode;
            BOOL fullPel = FALSE;
            if (pic.mpeg2[0]) {
                fCode = h.f_code[s][c];
            } else {
                fCode = s == 0 ? h.forward_f_code : h.backward_f_code;
                fullPel = s == 0 ? h.full_pel_forward_vector : h.full_pel_backward_vector;
            }
            // f_code 0 is forbidden; it would make a negative residual size.
            int rSize = std::max(fCode, 1) - 1;
            const Entry& e = t.motionCode[bits.Show() >> 21];
            if (e.length == 0) {
                errorFlag_ = 1;
                return;
            }
            bits.Skip(e.length);
            int code = e.value;
            int residual = 0;
            if (rSize != 0 && code != 0) {
                residual = static_cast<int>(bits.Show() >> (32 - rSize));
                bits.Skip(rSize);
            }
            int pred = pic.pmv[vr][s][c];
            if (c == 1 && fieldVertical) pred >>= 1;
            int lim = 16 << rSize;
            int v = fullPel ? pred >> 1 : pred;
            if (code > 0) {
                v += ((code - 1) << rSize) + residual + 1;
                if (v >= lim) v -= 2 * lim;
            } else if (code < 0) {
                v -= ((-code - 1) << rSize) + residual + 1;
                if (v < -lim) v += 2 * lim;
            }
            // A predictor from a corrupt slice may lie outside the range.
            v = std::clamp(v, -lim, lim - 1);
            pred = fullPel ? v * 2 : v;
            if (c == 1 && fieldVertical) pred *= 2;
            pic.pmv[vr][s][c] = pred;
            if (pic.dualPrime) {
                const Entry& d = t.dmvector[bits.Show() >> 30];
                if (d.length == 0) {
                    errorFlag_ = 1;
                    return;
                }
                bits.Skip(d.length);
                pic.dmvector[c] = d.value;
            }
        }
    };
    if (r.Contiguous() >= 8) {
        // Both components take at most 2 * (11 + 14 + 2) bits (a 4-bit
        // f_code gives residuals of up to 14 bits), within the 57 that one
        // load past the bit offset holds.
        struct Cache {
            uint64_t word;
            int used;
            uint32_t Show() const { return static_cast<uint32_t>(word >> 32); }
            void Skip(int n) {
                word <<= n;
                used += n;
            }
        } cache{LoadBigEndian64(r.Data()) << r.BitPos(), 0};
        components(cache);
        if (cache.used != 0) r.Skip(cache.used);
    } else {
        components(r);
    }
}

BOOL MpegPictureDecoder::DecodeIntraBlock(Picture& pic, int16_t* block, int b, int* last) {
    const Tables& t = kTables;
    const int layer = currentLayer_;
    MpegBitReader::Window r(*pic.reader[layer]);
    const MpegStreamHeaders& h = *pic.h[0];
    const BOOL mpeg2 = pic.mpeg2[0];

    // DC
    int cc = b < 4 ? 0 : ((b & 1) ? 2 : 1);
    const uint32_t dcWord = r.Show();
    const Entry& e = cc == 0 ? t.dcSizeLuma[dcWord >> 23] : t.dcSizeChroma[dcWord >> 22];
    if (e.length == 0) {
        errorFlag_ = 1;
        return FALSE;
    }
    r.Skip(e.length);
    int size = e.value;
    int diff = 0;
    if (size) {
        int bits = static_cast<int>(r.Read(size));
        diff = bits < (1 << (size - 1)) ? bits - (1 << size) + 1 : bits;
    }
    pic.dcPred[cc] += diff;
    // Keep the predictor bounded whatever the stream says.
    pic.dcPred[cc] = std::clamp(pic.dcPred[cc], -4096, 4096);
    int dc = mpeg2 ? pic.dcPred[cc] * (1 << (3 - h.intra_dc_precision)) : pic.dcPred[cc] * 8;
    int sum = Clamp12(dc);
    block[0] = static_cast<int16_t>(sum);
    *last = 0;
    layers_[0].blockSum[b] = sum;
    if (pic.type == kPictureD) return TRUE;

    const DctEntry* table = (mpeg2 && h.intra_vlc_format) ? t.dct1 : t.dct0;
    const BYTE* scan = (mpeg2 && h.alternate_scan) ? mpeg_tables::kAlternate : mpeg_tables::kZigzag;
    const BYTE* matrix = (cc != 0 && pic.chromaFormat != 1) ? h.chroma_intra_quantiser_matrix : h.intra_quantiser_matrix;
    const int* wq = layers_[0].Weights(0, matrix, layers_[0].quantiserScale);
    MpegBitReader::Window& rd = r;
    int i = 1;
    int count = 1;
    int switchAt = (pic.dataPartitioning && currentLayer_ == 0 && pic.priorityBreakpoint > 63) ? pic.priorityBreakpoint - 63 : 1 << 20;
    if (switchAt == 1 << 20) {
        const int packed = table == t.dct1 ? 1 : 0;
        const bool ok = mpeg2 ? DecodeCoefficients<true, true>(rd, packed, scan, wq, block, i, sum)
                              : DecodeCoefficients<false, true>(rd, packed, scan, wq, block, i, sum);
        if (!ok) {
            errorFlag_ = 1;
            return FALSE;
        }
        layers_[(pic.snr && currentLayer_ == 1) ? 1 : 0].blockSum[b] = sum;
        *last = i - 1;
        return TRUE;
    }
    for (;;) {
        if (count >= switchAt) {
            currentLayer_ = 1;
            rd.Rebind(*pic.reader[1]);
            switchAt = 1 << 20;
        }
        uint32_t w = rd.Show();
        const DctEntry& d = LookupDct(table, w);
        if (d.length == 0) {
            errorFlag_ = 1;
            return FALSE;
        }
        int run, level;
        if (d.run == kEndOfBlock) {
            rd.Skip(d.length);
            break;
        }
        if (d.run == kEscape) {
            if (!ReadEscape(rd, mpeg2, run, level)) {
                errorFlag_ = 1;
                return FALSE;
            }
        } else {
            rd.Skip(d.length);
            run = d.run;
            level = d.level;
        }
        i += run;
        if (i >= 64) {
            errorFlag_ = 1;
            return FALSE;
        }
        const int pos = scan[i];
        const int magnitude = level < 0 ? -level : level;
        int m;
        if (mpeg2) {
            m = (magnitude * wq[pos]) >> 4;
        } else {
            m = (magnitude * wq[pos]) >> 3;
            if (m != 0 && !(m & 1)) m -= 1;
        }
        const int value = Clamp12(level < 0 ? -m : m);
        block[pos] = static_cast<int16_t>(value);
        sum += value;
        ++i;
        ++count;
    }
    layers_[(pic.snr && currentLayer_ == 1) ? 1 : 0].blockSum[b] = sum;
    *last = i - 1;
    return TRUE;
}

BOOL MpegPictureDecoder::DecodeNonIntraBlock(Picture& pic, int16_t* block, int b, int* last) {
    const Tables& t = kTables;
    MpegBitReader::Window rd(*pic.reader[currentLayer_]);
    const MpegStreamHeaders& h = *pic.h[pic.snr ? currentLayer_ : 0];
    const BOOL mpeg2 = pic.mpeg2[0] || currentLayer_ == 1;
    const BYTE* scan = (mpeg2 && h.alternate_scan) ? mpeg_tables::kAlternate : mpeg_tables::kZigzag;
    const BYTE* matrix = (b >= 4 && pic.chromaFormat != 1) ? h.chroma_non_intra_quantiser_matrix : h.non_intra_quantiser_matrix;
    LayerState& weightLayer = layers_[currentLayer_ == 1 && pic.snr ? 1 : 0];
    const int* wq = weightLayer.Weights(1, matrix, weightLayer.quantiserScale);
    int i = 0;
    int count = 0;
    int sum = 0;
    BOOL first = TRUE;
    // The coefficient count at which a partitioned block moves on to the
    // enhancement layer; beyond reach when there is no partitioning.
    int switchAt = (pic.dataPartitioning && currentLayer_ == 0 && pic.priorityBreakpoint > 63) ? pic.priorityBreakpoint - 63 : 1 << 20;
    if (switchAt == 1 << 20) {
        // The first coefficient's short code "1s" (run 0, level 1) cannot be
        // an end of block; the rest go through the shared loop.
        const uint32_t w = rd.Show();
        if (w >> 31) {
            rd.Skip(2);
            const int pos = scan[0];
            int m = (3 * wq[pos]) >> (mpeg2 ? 5 : 4);
            if (!mpeg2 && m != 0 && !(m & 1)) m -= 1;
            const int value = Clamp12((w & 0x40000000u) ? -m : m);
            block[pos] = static_cast<int16_t>(value);
            sum = value;
            i = 1;
        }
        const int packed = 0;
        const bool ok = mpeg2 ? DecodeCoefficients<true, false>(rd, packed, scan, wq, block, i, sum)
                              : DecodeCoefficients<false, false>(rd, packed, scan, wq, block, i, sum);
        if (!ok) {
            errorFlag_ = 1;
            return FALSE;
        }
        layers_[(pic.snr && currentLayer_ == 1) ? 1 : 0].blockSum[b] = sum;
        *last = i - 1;
        return TRUE;
    }
    for (;;) {
        if (count >= switchAt) {
            currentLayer_ = 1;
            rd.Rebind(*pic.reader[1]);
            switchAt = 1 << 20;
        }
        uint32_t w = rd.Show();
        int run, level;
        if (first && (w >> 31)) {
            rd.Skip(2);
            run = 0;
            level = (w & 0x40000000u) ? -1 : 1;
        } else {
            const DctEntry& d = LookupDct(t.dct0, w);
            if (d.length == 0) {
                errorFlag_ = 1;
                return FALSE;
            }
            if (d.run == kEndOfBlock) {
                rd.Skip(d.length);
                break;
            }
            if (d.run == kEscape) {
                if (!ReadEscape(rd, mpeg2, run, level)) {
                    errorFlag_ = 1;
                    return FALSE;
                }
            } else {
                rd.Skip(d.length);
                run = d.run;
                level = d.level;
            }
        }
        first = FALSE;
        i += run;
        if (i >= 64) {
            errorFlag_ = 1;
            return FALSE;
        }
        const int pos = scan[i];
        const int magnitude = level < 0 ? -level : level;
        int m;
        if (mpeg2) {
            m = ((2 * magnitude + 1) * wq[pos]) >> 5;
        } else {
            m = ((2 * magnitude + 1) * wq[pos]) >> 4;
            if (m != 0 && !(m & 1)) m -= 1;
        }
        const int value = Clamp12(level < 0 ? -m : m);
        block[pos] = static_cast<int16_t>(value);
        sum += value;
        ++i;
        ++count;
    }
    layers_[(pic.snr && currentLayer_ == 1) ? 1 : 0].blockSum[b] = sum;
    *last = i - 1;
    return TRUE;
}

int MpegPictureDecoder::DecodeSnrMacroblock(Picture& pic) {
    const Tables& t = kTables;
    MpegBitReader& r = *pic.reader[1];
    LayerState& enh = layers_[1];
    const int savedLayer = currentLayer_;
    currentLayer_ = 1;
    enh.codedBlockPattern = 0;
    int result = kOk;
    if (pic.snrIncrement == 0) {
        if (r.ShowBits(23) == 0) {
            r.NextStartCode();
            DWORD code = r.Status() == kOk ? r.Peek32() : 0;
            if (code < kFirstSliceCode || code > kLastSliceCode) {
                currentLayer_ = savedLayer;
                return kNothing;
            }
            r.Get32();
            int vertical = static_cast<int>(code & 0xFF);
            int increment = ParseSliceHeader(pic) == kOk ? ReadAddressIncrement(r, t) : 0;
            if (increment == 0) {
                currentLayer_ = savedLayer;
                return kNothing;
            }
            pic.snrAddress = (pic.sliceVerticalPositionExtension * 128 + vertical - 1) * macroblockWidth + increment - 1;
            pic.snrIncrement = 1;
        } else {
            if (pic.snrAddress >= pic.macroblockCount) {
                currentLayer_ = savedLayer;
                return kNothing;
            }
            int increment = ReadAddressIncrement(r, t);
            if (increment == 0) {
                currentLayer_ = savedLayer;
                return kNothing;
            }
            pic.snrIncrement = increment;
        }
    }
    if (pic.snrAddress != pic.address) {
        status = kLayerMismatch;
        currentLayer_ = savedLayer;
        return kLayerMismatch;
    }
    if (pic.snrIncrement == 1) {
        const Entry& e = t.mbTypeSnr[r.ShowBits(3)];
        if (e.length == 0) {
            result = kNothing;
        } else {
            r.SkipBits(e.length);
            enh.macroblockType = e.value;
            const MpegStreamHeaders& h = *pic.h[1];
            if (pic.framePicture && !h.frame_pred_frame_dct && (e.value & kMbPattern)) {
                pic.dctType = static_cast<int>(r.ReadBits(1));
            }
            if (e.value & kMbQuant) {
                enh.quantiserScale = QuantiserScale(TRUE, h.q_scale_type, static_cast<int>(r.ReadBits(5)));
            }
            int cbp = 0;
            if (e.value & kMbPattern) {
                const Entry& c = t.codedBlockPattern[r.ShowBits(9)];
                if (c.length == 0) {
                    result = kNothing;
                } else {
                    r.SkipBits(c.length);
                    cbp = c.value;
                    if (pic.chromaFormat == 2) cbp = (cbp << 2) | static_cast<int>(r.ReadBits(2));
                    if (pic.chromaFormat == 3) cbp = (cbp << 6) | static_cast<int>(r.ReadBits(6));
                }
            }
            for (int b = 0; b < blockCount && result == kOk; ++b) {
                if (!((cbp >> (blockCount - 1 - b)) & 1)) continue;
                std::memset(enh.blocks[b], 0, 64 * sizeof(int16_t));
                int last = 0;
                if (!DecodeNonIntraBlock(pic, enh.blocks[b], b, &last)) result = kNothing;
            }
            enh.codedBlockPattern = result == kOk ? cbp : 0;
        }
        errorFlag_ = 0;  // an enhancement error leaves the base macroblock as it is
    }
    ++pic.snrAddress;
    --pic.snrIncrement;
    currentLayer_ = savedLayer;
    return result;
}
