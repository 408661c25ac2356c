// MpegPictureDecoder: set-up of the frame store, one picture's decode, and the
// reconstruction of each macroblock.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "decoder_state.h"
#include "vlc_tables.h"

using namespace mpeg_status;
using namespace mpeg::detail;

namespace {
// Larger pictures than this are refused: no stream may make the decoder ask
// for gigabytes.
constexpr int kMaxDimension = 4096;
// The 32-bit start code DecodeCommon looks for behind a first field, to see whether another
// picture follows directly.
constexpr DWORD kPictureStartCode = 0x100;
}  // namespace

MpegPictureDecoder::MpegPictureDecoder() {
    Reset();
    for (int u = 0; u < 8; ++u) {
        // Scales for an orthonormal 8-point cosine transform: sqrt(1/8) for the constant row and
        // 1/2 for the others, so that no further factor is needed when rows are combined.
        double scale = u == 0 ? std::sqrt(0.125) : 0.5;
        for (int x = 0; x < 8; ++x) cosine_[u][x] = scale * std::cos(u * (x + 0.5) * M_PI / 8.0);
    }
}

// layers_ is deleted here and not in FreeFrames, because it outlives Release and is used again by
// the next Setup.
MpegPictureDecoder::~MpegPictureDecoder() {
    FreeFrames();
    delete[] layers_;
}

void MpegPictureDecoder::BuildClipTables() {
    // Entry i stands for the value i - 384, so values from -384 to 639 can be looked up: entry 384
    // gives 0, entry 639 gives 255, and everything above stays at 255.
    for (int i = 0; i < 1024; ++i) clip_[i] = static_cast<BYTE>(std::clamp(i - 384, 0, 255));
}

// Clears pointers and sizes but frees nothing, so owned memory must go first, as in Release. The
// two streams are merely forgotten; the decoder does not own them.
void MpegPictureDecoder::Reset() {
    streams_[0] = streams_[1] = nullptr;
    twoLayers_ = 0;
    backwardFrame = forwardFrame = auxiliaryFrame = currentFrame = MpegPlanes();
    currentIsField_ = FALSE;
    codedWidth = codedHeight = chromaWidth = chromaHeight = 0;
    macroblockWidth = macroblockHeight = 0;
    macroblockCount = 0;
    blockCount = 0;
    setupHorizontal_ = setupVertical_ = 0;
    setupChroma_ = 0;
    errorFlag_ = 0;
    currentLayer_ = 0;
    idctSelector = 1;
    status = kNotOpen;
    BuildClipTables();
}

// The planes of the frames point into frameMemory_ and are stale after this until Reset or a new
// Setup. Clearing pointers and capacities makes a second call harmless.
void MpegPictureDecoder::FreeFrames() {
    std::free(frameMemory_);
    frameMemory_ = nullptr;
    for (int i = 0; i < 3; ++i) {
        std::free(scratch_[i]);
        scratch_[i] = nullptr;
        scratchCapacity_[i] = 0;
    }
    std::free(spatialBuffer_);
    spatialBuffer_ = nullptr;
    spatialCapacity_ = 0;
}

void MpegPictureDecoder::Release() {
    FreeFrames();
    Reset();
}

// Grows a buffer when it is too small. The old contents are lost, and a failed allocation leaves
// the slot empty with capacity 0 and status at kNoMemory.
BOOL MpegPictureDecoder::EnsureScratch(int index, DWORD bytes) {
    if (scratchCapacity_[index] >= bytes && scratch_[index] != nullptr) return TRUE;
    std::free(scratch_[index]);
    // Asking for at least one byte avoids malloc(0), which may return null and would look like a
    // failure.
    scratch_[index] = static_cast<BYTE*>(std::malloc(bytes ? bytes : 1));
    if (scratch_[index] == nullptr) {
        scratchCapacity_[index] = 0;
        status = kNoMemory;
        return FALSE;
    }
    scratchCapacity_[index] = bytes;
    return TRUE;
}

// Checks the headers already parsed by the streams, derives the geometry from them and allocates
// the frame store. The streams must outlive their use here. Calling it again needs Release first,
// and failures after the initial checks release everything, so another attempt is possible.
int MpegPictureDecoder::Setup(MpegInputStream* base, MpegInputStream* enhancement) {
    if (status != kNotOpen) return kBadState;
    if (base == nullptr) return kBadState;
    streams_[0] = base;
    streams_[1] = enhancement;
    twoLayers_ = enhancement != nullptr;
    const MpegStreamHeaders& h = base->headers;
    if (twoLayers_) {
        const MpegStreamHeaders& e = enhancement->headers;
        // Data partitioning is announced in the base layer, SNR scalability in the enhancement
        // layer. Size and chroma format must agree because both layers describe the same blocks.
        BOOL accepted = (h.scalable_mode == kScalableDataPartitioning || e.scalable_mode == kScalableSnr) &&
                        h.horizontal_size == e.horizontal_size && h.vertical_size == e.vertical_size &&
                        h.chroma_format == e.chroma_format;
        if (!accepted) {
            // Release resets status to kNotOpen, so the error is stored after it, here and in the
            // failures below.
            Release();
            status = kUnsupported;
            return kUnsupported;
        }
    }
    // chroma_format 0 is reserved; sizes of 0 or beyond the limit give no picture.
    if (h.chroma_format < 1 || h.chroma_format > 3 || h.horizontal_size == 0 || h.vertical_size == 0 ||
        h.horizontal_size > kMaxDimension || h.vertical_size > kMaxDimension) {
        Release();
        status = kUnsupported;
        return kUnsupported;
    }
    // One factor is a divisor further down and the sizes determine allocations, so zeros and
    // oversized values are refused before either happens.
    if (h.scalable_mode == kScalableSpatial &&
        (h.horizontal_subsampling_factor_m == 0 || h.horizontal_subsampling_factor_n == 0 ||
         h.vertical_subsampling_factor_m == 0 || h.vertical_subsampling_factor_n == 0 ||
         h.lower_layer_prediction_horizontal_size == 0 || h.lower_layer_prediction_vertical_size == 0 ||
         h.lower_layer_prediction_horizontal_size > kMaxDimension ||
         h.lower_layer_prediction_vertical_size > kMaxDimension)) {
        Release();
        status = kUnsupported;
        return kUnsupported;
    }

    macroblockWidth = static_cast<WORD>((h.horizontal_size + 15) / 16);
    if (base->mpeg2 && !h.progressive_sequence) {
        // Each field gets whole macroblock rows: 1080 lines give 2 * (1111 / 32) = 68 rows, and
        // thus 1088 coded lines.
        macroblockHeight = static_cast<WORD>(2 * ((h.vertical_size + 31) / 32));
    } else {
        macroblockHeight = static_cast<WORD>((h.vertical_size + 15) / 16);
    }
    macroblockCount = static_cast<DWORD>(macroblockWidth) * macroblockHeight;
    // With dimensions of at most 4096 there are at most 256 macroblocks per direction, so the
    // coded sizes fit a WORD.
    codedWidth = static_cast<WORD>(16 * macroblockWidth);
    codedHeight = static_cast<WORD>(16 * macroblockHeight);
    // Format 1 halves chroma in both directions, format 2 in width only, and format 3 not at all.
    // A 720x576 picture gets chroma planes of 360x288, 360x576 or 720x576, with 6, 8 or 12 blocks
    // per macroblock.
    chromaWidth = h.chroma_format == 3 ? codedWidth : static_cast<WORD>(codedWidth / 2);
    chromaHeight = h.chroma_format == 1 ? static_cast<WORD>(codedHeight / 2) : codedHeight;
    blockCount = static_cast<BYTE>(h.chroma_format == 1 ? 6 : (h.chroma_format == 2 ? 8 : 12));
    // Kept so that DecodeCommon can refuse a picture whose sequence header no longer fits the
    // memory allocated here.
    setupHorizontal_ = h.horizontal_size;
    setupVertical_ = h.vertical_size;
    setupChroma_ = h.chroma_format;

    const size_t luma = static_cast<size_t>(codedWidth) * codedHeight;
    const size_t chroma = static_cast<size_t>(chromaWidth) * chromaHeight;
    const size_t frame = luma + 2 * chroma;
    // One allocation holds all three frames, each as luma followed by the two chroma planes. For
    // 720x576 in format 1 a frame takes 414,720 + 2 * 103,680 = 622,080 bytes, so the block has
    // 1,866,240.
    frameMemory_ = static_cast<BYTE*>(std::malloc(3 * frame));
    if (layers_ == nullptr) layers_ = new (std::nothrow) LayerState[2];
    if (frameMemory_ == nullptr || layers_ == nullptr) {
        Release();
        status = kNoMemory;
        return kNoMemory;
    }
    MpegPlanes* frames[3] = {&backwardFrame, &forwardFrame, &auxiliaryFrame};
    for (int f = 0; f < 3; ++f) {
        BYTE* p = frameMemory_ + f * frame;
        frames[f]->plane[0] = p;
        frames[f]->plane[1] = p + luma;
        frames[f]->plane[2] = p + luma + chroma;
        // Black, so that a stream starting with a predicted picture reads defined samples.
        std::memset(p, 16, luma);
        std::memset(p + luma, 128, 2 * chroma);
    }
    // A copy of the plane pointers, not of the samples; it owns nothing.
    currentFrame = backwardFrame;
    currentIsField_ = FALSE;

    if (h.scalable_mode == kScalableSpatial) {
        DWORD llw = h.lower_layer_prediction_horizontal_size, llh = h.lower_layer_prediction_vertical_size;
        if (!EnsureScratch(0, llw * llh)) {
            Release();
            status = kNoMemory;
            return kNoMemory;
        }
        // The lower layer's height scaled by n/m, plus two spare rows: 288 rows with n/m = 2/1
        // give 578.
        DWORD rows = llh * h.vertical_subsampling_factor_n / h.vertical_subsampling_factor_m + 2;
        spatialCapacity_ = llw * rows;
        spatialBuffer_ = static_cast<int16_t*>(std::malloc(spatialCapacity_ * sizeof(int16_t)));
        if (spatialBuffer_ == nullptr) {
            Release();
            status = kNoMemory;
            return kNoMemory;
        }
    }
    errorFlag_ = 0;
    currentLayer_ = 0;
    // Set last, once every buffer exists, because decoding is refused while the status is
    // kNotOpen.
    status = kOk;
    return kOk;
}

// B pictures go to the auxiliary frame and all others to the backward frame, so decoding a B
// picture does not overwrite a reference.
void MpegPictureDecoder::SelectCurrentFrame() {
    if (streams_[0] == nullptr) return;
    const MpegStreamHeaders& h = streams_[0]->headers;
    currentFrame = h.picture_coding_type == kPictureB ? auxiliaryFrame : backwardFrame;
    currentIsField_ = h.picture_structure != kFramePicture;
    if (h.picture_structure == kBottomField && currentFrame.plane[0] != nullptr) {
        currentFrame.plane[0] += codedWidth;
        currentFrame.plane[1] += chromaWidth;
        currentFrame.plane[2] += chromaWidth;
    }
}

// Without a lower layer, a picture that carries the spatial extension is rejected in DecodeCommon
// with kBadState.
int MpegPictureDecoder::DecodePicture() { return DecodeCommon(nullptr, 0, 0, FALSE); }

int MpegPictureDecoder::DecodePictureWithLowerLayer(const MpegPlanes* lower, int lowerLumaStride,
                                                    int lowerChromaStride) {
    return DecodeCommon(lower, lowerLumaStride, lowerChromaStride, TRUE);
}

// Decodes the picture whose header was parsed last, with the reader standing behind it, and in a
// single-layer stream also the second field that belongs to it. Returns kOk if any slices were
// decoded, kNothing if none or if the headers are refused, and kReadError if a reader failed.
int MpegPictureDecoder::DecodeCommon(const MpegPlanes* lower, int lowerLumaStride, int lowerChromaStride,
                                     BOOL haveLower) {
    if (status == kNotOpen || streams_[0] == nullptr || frameMemory_ == nullptr) return kNothing;
    MpegInputStream& base = *streams_[0];
    // A reference, not a copy: after NextPicture below it describes the new field, which is what
    // the second pass of the loop relies on.
    const MpegStreamHeaders& h = base.headers;
    currentLayer_ = 0;
    base.Reader().SetStatus(kOk);
    if (twoLayers_) {
        streams_[1]->Reader().SetStatus(kOk);
        const MpegStreamHeaders& e = streams_[1]->headers;
        // Both layers must stand on the same picture; the caller moves the two streams forward
        // together.
        if (e.picture_coding_type != h.picture_coding_type || e.picture_structure != h.picture_structure) {
            status = kLayerMismatch;
            return kNothing;
        }
    }
    // A later sequence header may not change what the frame store was made for.
    if (h.horizontal_size != setupHorizontal_ || h.vertical_size != setupVertical_ || h.chroma_format != setupChroma_) {
        status = kUnsupported;
        return kNothing;
    }
    if (h.picture_structure < kTopField || h.picture_structure > kFramePicture || h.picture_coding_type < kPictureI ||
        h.picture_coding_type > kPictureD) {
        status = kBadData;
        return kNothing;
    }

    int decoded = 0;
    for (int field = 0; field < 2; ++field) {
        const BOOL secondField = base.current.secondField != 0;
        SelectCurrentFrame();
        // The upsampled prediction is prepared once per frame, on a frame picture or first field;
        // a second field uses what is already there.
        if (h.has_picture_spatial_scalable_extension && !secondField) {
            if (!haveLower || lower == nullptr) {
                status = kBadState;
                return kNothing;
            }
            SpatialPrediction(*lower, lowerLumaStride, lowerChromaStride);
        }
        Picture pic;
        pic.reader[0] = &base.Reader();
        pic.h[0] = &base.headers;
        pic.mpeg2[0] = base.mpeg2;
        pic.scalableMode[0] = base.headers.scalable_mode;
        if (twoLayers_) {
            pic.reader[1] = &streams_[1]->Reader();
            pic.h[1] = &streams_[1]->headers;
            pic.mpeg2[1] = streams_[1]->mpeg2;
            pic.scalableMode[1] = streams_[1]->headers.scalable_mode;
            pic.dataPartitioning = pic.scalableMode[0] == kScalableDataPartitioning;
            // Data partitioning takes precedence, so at most one of the two modes is active for a
            // picture.
            pic.snr = !pic.dataPartitioning && pic.scalableMode[1] == kScalableSnr;
        }
        pic.hasSpatialExtension = h.has_picture_spatial_scalable_extension;
        pic.type = h.picture_coding_type;
        pic.structure = h.picture_structure;
        pic.framePicture = h.picture_structure == kFramePicture;
        pic.secondField = secondField;
        pic.chromaFormat = h.chroma_format;
        // A field holds whole macroblock rows only: a field picture in a stream
        // that claims a progressive sequence of odd height may not reach past
        // the frame store.
        pic.macroblockCount =
            static_cast<int>(pic.framePicture ? macroblockCount : macroblockWidth * (macroblockHeight / 2));
        // The state left by the previous picture must not leak into this one; -1 marks the cached
        // weights as not computed for any scale.
        for (int l = 0; l < 2; ++l) {
            layers_[l].macroblockType = 0;
            // Matrices may have been reloaded in place since the last picture.
            for (int& scale : layers_[l].weightedScale) scale = -1;
        }
        decoded += DecodeSlices(pic);

        // A first field is followed by its second: decode it too, so that the
        // frame is whole. Anything else leaves the stream where it stood.
        if (pic.framePicture || secondField || twoLayers_ || base.Reader().Status() != kOk) break;
        base.Reader().NextStartCode();
        // Peeking leaves the code unread. If a GOP or sequence header follows instead, the next
        // picture cannot complete this frame.
        if (base.Reader().Status() != kOk || base.Reader().Peek32() != kPictureStartCode) break;
        const MpegPicturePosition saved = base.current;
        // These values must be copied before NextPicture, since h refers to the headers it
        // overwrites.
        const int firstStructure = h.picture_structure;
        const SHORT firstTemporal = h.temporal_reference;
        const BYTE firstType = h.picture_coding_type;
        if (base.NextPicture() != kOk) break;
        BOOL pair = h.picture_structure != kFramePicture && h.picture_structure != firstStructure &&
                    h.temporal_reference == firstTemporal && base.current.secondField &&
                    (h.picture_coding_type == kPictureB) == (firstType == kPictureB);
        if (!pair) {
            // Parses the first field's header again, so headers match it once more; current then
            // regains its coded position. The caller's next step forward reaches the picture
            // rejected here.
            base.RestorePosition(saved.record, saved.offset, saved.secondField);
            base.current = saved;
            break;
        }
    }

    if (base.Reader().Status() < 0 || (twoLayers_ && streams_[1]->Reader().Status() < 0)) {
        status = kReadError;
        return kReadError;
    }
    if (decoded == 0) {
        status = kNothing;
        return kNothing;
    }
    return kOk;
}

// Where block b of the macroblock at (x, y) goes, and the distance between its rows.
__attribute__((always_inline)) inline BYTE* MpegPictureDecoder::BlockTarget(const Picture& pic, int b, int x, int y,
                                                                            int* stepOut) const {
    // Field DCT exists only in frame pictures: there a block covers every other line of the
    // macroblock, so k selects the line parity instead of the upper or lower half.
    const BOOL fieldDct = pic.framePicture && pic.dctType;
    const int k = (b >> 1) & 1;
    BYTE* dst;
    int step;
    if (b < 4) {
        // In a field picture y counts lines of the field, so one row down is two frame lines.
        const int lineStride = pic.framePicture ? codedWidth : 2 * codedWidth;
        const int col = x + 8 * (b & 1);
        // For block 2, field DCT starts at line y + 1 and takes every second line, while frame DCT
        // starts at line y + 8 and takes successive ones.
        if (fieldDct) {
            dst = currentFrame.plane[0] + static_cast<ptrdiff_t>(y + k) * codedWidth + col;
            step = 2 * codedWidth;
        } else {
            dst = currentFrame.plane[0] + static_cast<ptrdiff_t>(y + 8 * k) * lineStride + col;
            step = lineStride;
        }
    } else {
        // Even block numbers belong to plane 1 and odd ones to plane 2. Bit 3 of b moves blocks 8
        // to 11, which exist only in format 3, eight samples to the right.
        const int cc = (b & 1) ? 2 : 1;
        const int cx = pic.chromaFormat == 3 ? x : x / 2;
        const int cy = pic.chromaFormat == 1 ? y / 2 : y;
        const int lineStride = pic.framePicture ? chromaWidth : 2 * chromaWidth;
        const int col = cx + (b & 8);
        // Format 1 has a single 8x8 block per chroma plane, so there is no second block to share
        // the lines with and field DCT does not apply.
        if (fieldDct && pic.chromaFormat != 1) {
            dst = currentFrame.plane[cc] + static_cast<ptrdiff_t>(cy + k) * chromaWidth + col;
            step = 2 * chromaWidth;
        } else {
            dst = currentFrame.plane[cc] + static_cast<ptrdiff_t>(cy + 8 * k) * lineStride + col;
            step = lineStride;
        }
    }
    *stepOut = step;
    return dst;
}

namespace {

// Mismatch control for a block whose coefficients were saturated as they were
// decoded and whose sum is even: only the last coefficient's parity changes.
inline void ToggleMismatchBit(int16_t* block) { block[63] = static_cast<int16_t>(block[63] ^ 1); }

// The integer transform of a block straight into the picture, put (intra) or
// added to the prediction; `dcAlone` when no coefficient but the DC (and the
// mismatch bit) can be set, which takes the short path.
inline void TransformIntoPicture(int16_t* block, BYTE* dst, int step, bool dcAlone, BOOL intra) {
    // Coefficient 63 is 0 when only the DC was coded, or 1 after mismatch control: a lone DC of 8
    // has an even sum and gets the bit. Any other value needs the full transform.
    if (dcAlone && (block[63] == 0 || block[63] == 1)) {
        if (intra) {
            MpegIdctDcOnlyPut(block, dst, step);
        } else {
            MpegIdctDcOnlyAdd(block, dst, step);
        }
    } else if (intra) {
        MpegIdctIntegerPut(block, dst, step);
    } else {
        MpegIdctIntegerAdd(block, dst, step);
    }
}

}  // namespace

// Predictions are written into the picture first and residuals are then added in place, so a block
// without coefficients simply keeps its prediction. Intra macroblocks have no prediction and their
// blocks overwrite the picture.
void MpegPictureDecoder::ReconstructMacroblock(Picture& pic) {
    const int bx = 16 * pic.column;
    const int by = 16 * pic.row;
    LayerState& base = layers_[0];
    const BOOL intra = (base.macroblockType & kMbIntra) != 0;
    if (!intra) FormPredictions(pic, bx, by);
    // Only SNR scalability adds a second set of coefficients; in the other modes the enhancement
    // pattern must not count.
    const int enhancedCbp = pic.snr ? layers_[1].codedBlockPattern : 0;
    const int cbp = base.codedBlockPattern;
    const BOOL saturate = pic.snr || pic.mpeg2[0];
    if (!pic.snr && idctSelector) {
        // One layer and the integer transform: only the coded blocks, each
        // straight into the picture.
        for (unsigned remaining = static_cast<unsigned>(cbp); remaining != 0; remaining &= remaining - 1) {
            // The highest pattern bit stands for block 0, so the lowest set bit is the last coded
            // block. With 6 blocks and pattern 100001, block 5 comes first and then block 0; the
            // order is free, as blocks cover separate samples.
            const int b = blockCount - 1 - __builtin_ctz(remaining);
            int16_t* block = base.blocks[b];
            if (saturate && !(base.blockSum[b] & 1)) ToggleMismatchBit(block);
            int step;
            BYTE* dst = BlockTarget(pic, b, bx, by, &step);
            TransformIntoPicture(block, dst, step, base.lastIndex[b] <= 0, intra);
        }
        return;
    }
    for (int b = 0; b < blockCount; ++b) {
        const int bit = 1 << (blockCount - 1 - b);
        const BOOL baseCoded = (cbp & bit) != 0;
        const BOOL enhCoded = (enhancedCbp & bit) != 0;
        if (!baseCoded && !enhCoded) continue;
        int16_t* block = base.blocks[b];
        // An uncoded base block may still hold coefficients of an earlier macroblock, which would
        // be mixed into the enhancement.
        if (!baseCoded) std::memset(block, 0, 64 * sizeof(int16_t));
        if (enhCoded) {
            const int16_t* e = layers_[1].blocks[b];
            // The sum is held to the 12-bit coefficient range: 2000 + 100 becomes 2047.
            for (int i = 0; i < 64; ++i) block[i] = static_cast<int16_t>(std::clamp(block[i] + e[i], -2048, 2047));
        }
        // The base layer's blockSum does not describe the combined block, so its parity cannot be
        // used once the layers are added.
        if (pic.snr) {
            SaturateBlock(block);
        } else if (saturate && !(base.blockSum[b] & 1)) {
            ToggleMismatchBit(block);
        }
        if (idctSelector) {
            int step;
            BYTE* dst = BlockTarget(pic, b, bx, by, &step);
            // lastIndex covers the base layer only; a coded enhancement block may have set higher
            // coefficients, so it rules out the short path.
            TransformIntoPicture(block, dst, step, !enhCoded && base.lastIndex[b] <= 0, intra);
            continue;
        }
        // The reference transform works in place, leaving residuals in the block that AddBlock
        // then combines with the picture.
        IdctReference(block);
        AddBlock(pic, block, b, bx, by, intra);
    }
}

namespace {

// Same values as the 8-bit clip table, in a form the compiler vectorises: the
// block and the picture never overlap (restrict), and sums stay within 16 bits
// since the transforms' output is -256..255, so a row is eight 16-bit lanes.
inline BYTE ClipByte(int16_t v) { return static_cast<BYTE>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

void StoreIntraBlock(const int16_t* __restrict block, BYTE* __restrict dst, ptrdiff_t step) {
    for (int j = 0; j < 8; ++j, dst += step, block += 8) {
        // Intra output is centred on zero, so 128 moves it into sample range: -128 becomes 0, 100
        // becomes 228, and 200 is clipped to 255.
        for (int i = 0; i < 8; ++i) dst[i] = ClipByte(static_cast<int16_t>(block[i] + 128));
    }
}

void AddResidualBlock(const int16_t* __restrict block, BYTE* __restrict dst, ptrdiff_t step) {
    for (int j = 0; j < 8; ++j, dst += step, block += 8) {
        // dst must already hold the prediction. A sample of 250 with a residual of 20 gives 270
        // and is stored as 255.
        for (int i = 0; i < 8; ++i) dst[i] = ClipByte(static_cast<int16_t>(block[i] + dst[i]));
    }
}

}  // namespace

// Here x and y are the luma position of the macroblock, not of the block; BlockTarget derives the
// block's place and row distance, including for chroma.
void MpegPictureDecoder::AddBlock(const Picture& pic, const int16_t* block, int b, int x, int y, BOOL intra) {
    int step;
    BYTE* dst = BlockTarget(pic, b, x, y, &step);
    if (intra) {
        StoreIntraBlock(block, dst, step);
    } else {
        AddResidualBlock(block, dst, step);
    }
}
