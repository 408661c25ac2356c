#pragma once
// The DCT coefficients of intra and non-intra blocks: variable-length codes,
// runs, dequantisation with saturation, and the coefficient sum that mismatch
// control wants. Through the reader one block at a time, or through a 64-bit
// bit cache for all the coded blocks of a macroblock.
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "mpeg/bit_reader.h"

inline int Clamp12(int v) { return v < -2048 ? -2048 : (v > 2047 ? 2047 : v); }

inline void ZeroBlock(int16_t* block) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (int k = 0; k < 8; ++k) _mm_storeu_si128(reinterpret_cast<__m128i*>(block + 8 * k), zero);
#else
    std::memset(block, 0, 64 * sizeof(int16_t));
#endif
}

inline uint64_t LoadBigEndian64(const BYTE* p) {
    uint64_t v;
    __builtin_memcpy(&v, p, 8);
    return __builtin_bswap64(v);
}

// An escape's run and level, read after its 6-bit code: a 12-bit level in
// MPEG-2, an 8-bit one (16 bits for magnitudes of 128 and more) in MPEG-1.
// False for MPEG-2's forbidden levels 0 and -2048.
bool ReadEscape(MpegBitReader::Window& rd, bool mpeg2, int& run, int& level);

// An intra block's dct_dc_differential for colour component cc (0 luma);
// false on an invalid size code.
bool ReadDcDifferential(MpegBitReader::Window& rd, int cc, int& diff);

// A block's coefficients from scan index i on, through the reader. The
// weights wq (matrix times quantiser scale, raster order) are at most
// maxWeight; tableIndex is 1 for intra blocks with intra_vlc_format 1. On
// return i is one past the last coefficient and sum has their sum added.
// False on an invalid code or a run past the block's end.
bool DecodeBlockCoefficients(MpegBitReader::Window& rd, bool mpeg2, bool intra, int tableIndex, const BYTE* scan,
                             const int* wq, int maxWeight, int16_t* block, int& i, int& sum);

// A 64-bit cache over the reader's bytes that lasts for all the coded blocks
// of a macroblock, so that a block costs no set-up of its own: the top n bits
// of w are the next bits of the stream and p is the byte that starts at bit
// n. It is topped up to at least 28 bits (the longest code, an MPEG-1
// escape) while eight whole bytes can be loaded at the refill point; when
// they cannot, the bits consumed go back to the reader (Close) and the
// reader's own end-of-data behaviour takes over.
struct BitCache {
    uint64_t w = 0;
    int n = 0;
    const BYTE* p = nullptr;
    const BYTE* lastLoad = nullptr;  // the last place an 8-byte load may start
    const BYTE* data = nullptr;      // where it was opened, with the bit offset there
    int first = 0;

    // False when the reader holds fewer than eight contiguous bytes.
    bool Open(MpegBitReader::Window& rd) {
        const int contiguous = rd.Contiguous();
        if (contiguous < 8) return false;
        data = rd.Data();
        first = rd.BitPos();
        lastLoad = data + (contiguous - 8);
        p = data + 7;
        w = LoadBigEndian64(data) << first;
        n = 56 - first;
        return true;
    }
    void Close(MpegBitReader::Window& rd) const {
        const int consumed = static_cast<int>(p - data) * 8 - n - first;
        if (consumed != 0) rd.Skip(consumed);
    }
};

// The coded blocks of one macroblock for DecodeMacroblockCoefficients, and
// where it stopped when the cache ran dry.
struct MacroblockJob {
    // In: the blocks and what they are decoded with.
    int16_t (*blocks)[64];
    int* blockSum;
    int* lastIndex;
    const BYTE* scan;
    const int* lumaWeights;
    const int* chromaWeights;
    int tableIndex;
    int blockCount;
    int* dcPred;  // intra: the three predictors
    int dcShift;
    bool dcOnly;  // D pictures: intra blocks of a DC alone
    // In and out: the coded blocks not yet begun, highest bit first.
    unsigned rest;
    // Out, when the cache ran dry inside a block: that block, and its scan
    // index and coefficient sum so far.
    int block = -1;
    int i = 0;
    int sum = 0;
};

// Every coded block of a macroblock through the cache (never for D
// pictures): each cleared, its DC
// (intra) read and predicted or its first coefficient (non-intra) read, then
// its coefficients; blockSum and lastIndex get each block's sum and last scan
// index. Both weight tables are at most maxWeight. Returns 1 when all blocks
// are done; -1 on an invalid code or a run past a block's end; 0 when the
// cache ran dry, with job.rest and job.block saying where the macroblock
// stands.
int DecodeMacroblockCoefficients(BitCache& cache, MacroblockJob& job, bool mpeg2, bool intra, int maxWeight);

// The same through the reader for what the cache left: the rest of
// job.block, when it is not -1, then every block of job.rest. False on an
// invalid code or a run past a block's end.
bool FinishMacroblockCoefficients(MpegBitReader::Window& rd, MacroblockJob& job, bool mpeg2, bool intra, int maxWeight);
