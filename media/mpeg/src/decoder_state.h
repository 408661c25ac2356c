#pragma once
// Per-picture parameters and per-layer macroblock state of MpegPictureDecoder,
// shared by its source files.
#include <cstddef>

#include "mpeg/picture_decoder.h"

struct MpegPictureDecoder::LayerState {
    alignas(32) int16_t blocks[12][64];
    int macroblockType = 0;
    int quantiserScale = 0;
    int intraSlice = 0;
    int codedBlockPattern = 0;
    int blockSum[12] = {};   // sum of each decoded block's coefficients
    int lastIndex[12] = {};  // scan index of each decoded block's last coefficient
    // Matrix weights times the quantiser scale, for the last (matrix, scale)
    // used in each slot: 0 intra, 1 non-intra; 2 and 3 the same for the
    // chroma blocks of a whole-macroblock decode.
    static constexpr int kWeightSlots = 4;
    int weighted[kWeightSlots][64] = {};
    const BYTE* weightedMatrix[kWeightSlots] = {};
    int weightedScale[kWeightSlots] = {-1, -1, -1, -1};
    int maxWeight[kWeightSlots] = {};  // the largest of weighted[slot]
    const int* Weights(int slot, const BYTE* matrix, int scale) {
        if (weightedMatrix[slot] != matrix || weightedScale[slot] != scale) {
            int largest = 0;
            for (int i = 0; i < 64; ++i) {
                weighted[slot][i] = matrix[i] * scale;
                largest = weighted[slot][i] > largest ? weighted[slot][i] : largest;
            }
            maxWeight[slot] = largest;
            weightedMatrix[slot] = matrix;
            weightedScale[slot] = scale;
        }
        return weighted[slot];
    }
};

struct MpegPictureDecoder::Picture {
    MpegBitReader* reader[2] = {nullptr, nullptr};
    const MpegStreamHeaders* h[2] = {nullptr, nullptr};
    BYTE mpeg2[2] = {0, 0};
    BYTE scalableMode[2] = {0, 0};
    BOOL dataPartitioning = FALSE;
    BOOL snr = FALSE;
    BOOL hasSpatialExtension = FALSE;

    int type = 0;
    int structure = 3;
    BOOL framePicture = TRUE;
    BOOL secondField = FALSE;
    int chromaFormat = 1;
    int macroblockCount = 0;

    // Macroblock state of the slice loop.
    int address = 0;
    int column = 0;  // the address as column and row, kept as it advances
    int row = 0;
    int increment = 0;
    int sliceVerticalPositionExtension = 0;
    int priorityBreakpoint = 0;
    int dcPred[3] = {0, 0, 0};
    int pmv[2][2][2] = {};       // [vector][forward/backward][horizontal/vertical]
    int fieldSelect[2][2] = {};  // motion_vertical_field_select[vector][direction]
    int dmvector[2] = {0, 0};
    int motionType = 2;
    int motionVectorCount = 1;
    BOOL fieldFormat = FALSE;
    BOOL dualPrime = FALSE;
    int dctType = 0;
    int stwType = 0;
    int stwClass = 0;
    int snrAddress = 0;
    int snrIncrement = 0;
    int decodedMacroblocks = 0;
};

// The integer transform of a block whose only coefficients are the DC at
// block[0] and, from mismatch control, block[63] = 0 or 1; the same values as
// MpegPictureDecoder::IdctInteger for such a block.
void MpegIdctDcOnly(int16_t* block);
// The same block (read only: block[0] and block[63]) stored into the picture
// with the intra offset or added to the prediction, like MpegIdctIntegerPut
// and Add; SSE2 where available, the Scalar forms the definition.
void MpegIdctDcOnlyPut(const int16_t* block, BYTE* dst, ptrdiff_t step);
void MpegIdctDcOnlyAdd(const int16_t* block, BYTE* dst, ptrdiff_t step);
void MpegIdctDcOnlyPutScalar(const int16_t* block, BYTE* dst, ptrdiff_t step);
void MpegIdctDcOnlyAddScalar(const int16_t* block, BYTE* dst, ptrdiff_t step);

// The integer transform of `block` (left clobbered) into the 8x8 samples at
// dst, rows `step` apart: stored with the intra offset of 128 (Put) or added
// to the prediction there (Add), clipped to 0..255. SSE2 where available;
// the Scalar forms are the definition and equal them byte for byte.
void MpegIdctIntegerPut(int16_t* block, BYTE* dst, ptrdiff_t step);
void MpegIdctIntegerAdd(int16_t* block, BYTE* dst, ptrdiff_t step);
void MpegIdctIntegerPutScalar(int16_t* block, BYTE* dst, ptrdiff_t step);
void MpegIdctIntegerAddScalar(int16_t* block, BYTE* dst, ptrdiff_t step);
// The integer transform with AVX2, equal to the others; false (and the block
// untouched) where the processor lacks AVX2. The transforms above use it
// where they can.
bool MpegIdctIntegerAvx2(int16_t* block);

// Moves the slice loop on to the next macroblock address.
inline void MpegPictureDecoder::NextMacroblock(Picture& pic) const {
    ++pic.address;
    if (++pic.column == macroblockWidth) {
        pic.column = 0;
        ++pic.row;
    }
}
