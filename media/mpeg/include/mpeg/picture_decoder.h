#pragma once
// The decoding core: the frame store, slice and macroblock decoding, motion
// compensation, the inverse DCTs, and frame output with colour conversion.
#include <cstdint>

#include "mpeg/input_stream.h"

// One frame's three plane pointers (not owned).
struct MpegPlanes {
    BYTE* plane[3] = {nullptr, nullptr, nullptr};  // Y, Cb, Cr
};

// GetFrame output types.
enum MpegOutputType {
    kOutputY = 0,
    kOutputCb = 1,
    kOutputCr = 2,
    kOutputBitmap = 5,
    kOutputTga = 6,
    kOutputUyvy = 7,
    kOutputPpm = 8,
};

class MpegPictureStepper;

class MpegPictureDecoder {
public:
    MpegPictureDecoder();
    ~MpegPictureDecoder();
    MpegPictureDecoder(const MpegPictureDecoder&) = delete;
    MpegPictureDecoder& operator=(const MpegPictureDecoder&) = delete;

    int Setup(MpegInputStream* base, MpegInputStream* enhancement);
    void Release();
    void Reset();

    int DecodePicture();
    int DecodePictureWithLowerLayer(const MpegPlanes* lower, int lowerLumaStride, int lowerChromaStride);

    // The current frame as a plane or an image file in memory. bufferSize is
    // the room at `out`; a frame that needs more is refused (status -3).
    DWORD GetFrame(BYTE* out, WORD* width, WORD* height, int type, DWORD bufferSize = 0xFFFFFFFFu);
    DWORD GetFieldFrame(BYTE* out, WORD* width, WORD* height, int type, DWORD bufferSize = 0xFFFFFFFFu);
    // Bytes GetFrame (or GetFieldFrame) writes for the type, 0 for an unknown type.
    DWORD GetFrameSize(int type, WORD* width, WORD* height, BOOL fieldRule = FALSE) const;
    int CopyPlanes(MpegPlanes* dst, WORD widths[3], WORD heights[3], const MpegPlanes* src, BOOL wholeFrame);
    int GetRgbPlanes(MpegPlanes* dst, WORD* width, WORD* height, const MpegPlanes* src, BOOL wholeFrame);

    // Points the current frame at the frame the base stream's current picture goes to.
    void SelectCurrentFrame();

    // In place on 64 coefficients in raster order.
    static void IdctInteger(int16_t* block);
    // The integer transform with SSE2 (the scalar path elsewhere); equal to
    // IdctIntegerScalar for every block.
    static void IdctIntegerLanes(int16_t* block);
    static void IdctIntegerScalar(int16_t* block);
    void IdctReference(int16_t* block) const;
    static void SaturateBlock(int16_t* block);

    int status = mpeg_status::kNotOpen;
    BYTE idctSelector = 1;  // 1 integer transform, 0 reference transform

    // Sizes fixed by Setup.
    WORD codedWidth = 0;
    WORD codedHeight = 0;
    WORD chromaWidth = 0;
    WORD chromaHeight = 0;
    WORD macroblockWidth = 0;
    WORD macroblockHeight = 0;
    DWORD macroblockCount = 0;
    BYTE blockCount = 0;

    // Frame roles: the forward reference, the backward reference (also the
    // target of I and P pictures) and the auxiliary frame (target of B pictures).
    MpegPlanes backwardFrame;
    MpegPlanes forwardFrame;
    MpegPlanes auxiliaryFrame;
    MpegPlanes currentFrame;

private:
    friend class MpegPictureStepper;
    struct Picture;     // per-picture parameters, see slice_decoder.cpp
    struct LayerState;  // per-layer macroblock state

    int DecodeCommon(const MpegPlanes* lower, int lowerLumaStride, int lowerChromaStride, BOOL haveLower);
    int DecodeSlices(Picture& pic);
    int StartSlice(Picture& pic);
    int DecodeSliceMacroblocks(Picture& pic);
    int DecodeMacroblock(Picture& pic);
    void SkippedMacroblock(Picture& pic);
    int MacroblockModes(Picture& pic, MpegBitReader::Window& r);
    int DecodeSnrMacroblock(Picture& pic);
    void ReconstructMacroblock(Picture& pic);
    void MotionVectors(Picture& pic, int s, MpegBitReader::Window& r);
    void MotionVector(Picture& pic, int vr, int s, BOOL fieldVertical, MpegBitReader::Window& r);
    void DualPrimeVectors(const Picture& pic, int dmv[2][2], int mvx, int mvy) const;
    void FormPredictions(Picture& pic, int bx, int by);
    // Whether a macroblock's prediction is FormPredictions' common case: frame
    // prediction alone in a 4:2:0 frame picture.
    BOOL FramePredictionAlone(const Picture& pic) const;
    void PredictFrameMacroblock(const MpegPlanes& src, int bx, int by, int dx, int dy, bool average);
    // The skipped macroblocks before the next coded one, when their
    // prediction is the common case: nothing else reconstructs them.
    void PredictSkippedRun(Picture& pic);
    BOOL CopyPredictedRun(const MpegPlanes& src, int bx, int by, int count, int dx, int dy);
    void NextMacroblock(Picture& pic) const;
    void FormPrediction(const Picture& pic, const MpegPlanes& src, int srcField, int dstField, int lx, int lx2,
                        int width, int height, int x, int y, int dx, int dy, BOOL average);
    int ParseSliceHeader(Picture& pic);
    BOOL DecodeIntraBlock(Picture& pic, int16_t* block, int b, int* last);
    BOOL DecodeNonIntraBlock(Picture& pic, int16_t* block, int b, int* last);
    BOOL DecodeCodedBlocks(Picture& pic, int cbp, BOOL intra, MpegBitReader::Window& rd);
    BYTE* BlockTarget(const Picture& pic, int b, int x, int y, int* step) const;
    void AddBlock(const Picture& pic, const int16_t* block, int b, int x, int y, BOOL intra);
    void SpatialPrediction(const MpegPlanes& lower, int lumaStride, int chromaStride);
    void MakeSpatialPlane(const BYTE* src, int srcStride, BYTE* dst, int dstStride, int llw, int llh, int width,
                          int height, int hOffset, int vOffset, BOOL aperture);
    BOOL EnsureScratch(int index, DWORD bytes);
    DWORD Output(BYTE* out, WORD* width, WORD* height, int type, const MpegPlanes& src, BOOL fieldOnly,
                 DWORD bufferSize);
    BOOL UpsampleChroma(const MpegPlanes& src, int rowStep, int rows, BOOL fieldOnly, BOOL horizontal, const BYTE** cb,
                        const BYTE** cr, int* chromaStride, int* chromaRows);
    void BuildClipTables();
    void FreeFrames();

    MpegInputStream* streams_[2] = {nullptr, nullptr};
    BYTE twoLayers_ = 0;
    BYTE* frameMemory_ = nullptr;
    BYTE* scratch_[3] = {nullptr, nullptr, nullptr};
    DWORD scratchCapacity_[3] = {0, 0, 0};
    int16_t* spatialBuffer_ = nullptr;
    DWORD spatialCapacity_ = 0;
    WORD setupHorizontal_ = 0;
    WORD setupVertical_ = 0;
    BYTE setupChroma_ = 0;
    // Whether the current frame is one field of its frame store. Kept with the
    // frame it describes: the headers may already belong to a later picture
    // that was refused (a size change), and a bottom field read as a whole
    // frame would run past the store.
    BOOL currentIsField_ = FALSE;
    BYTE errorFlag_ = 0;
    int currentLayer_ = 0;
    LayerState* layers_ = nullptr;
    double cosine_[8][8];
    BYTE clip_[1024];  // index + 384 -> clamp to 0..255
};
