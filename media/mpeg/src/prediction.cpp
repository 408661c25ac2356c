// Motion-compensated prediction: frame, field, 16x8 and dual-prime, with
// half-sample interpolation and bidirectional averaging.
#include <algorithm>
#include <cstring>

#include "decoder_state.h"
#include "predict_rows.h"
#include "vlc_tables.h"

using namespace mpeg::detail;

namespace {

// Where one plane's block is read and written, and the kernel for it. The
// source frame or field has `rows` rows at distance lx; the source block is
// kept inside them whatever the vector says. `step` is lx2 / lx.
struct BlockPlace {
    // Offset in samples from the first line of the frame or field view, already clamped; the
    // caller adds the line offset of a bottom field.
    ptrdiff_t source;
    // Offset of the block's own position, which is not clamped, so x and y must lie inside the
    // picture.
    ptrdiff_t target;
    MpegPredictKernel kernel;
};

// Vectors are in half samples: the low bit selects interpolation and the arithmetic shift gives
// the whole part, rounded down. For dy = -3 this is -2 rows plus a half, which is -1.5. The kernel
// table limits w to 8 or 16 and h to 4, 8 or 16.
__attribute__((always_inline)) inline BlockPlace Place(int width, int rows, int lx, int step, int w, int h, int x,
                                                       int y, int dx, int dy, bool average) {
    const int xh = dx & 1, yh = dy & 1;
    // Last start row at which the block, and the extra row for vertical interpolation, still fit.
    // With 480 rows, h 8, step 2 and no half-sample it is 480 - 1 - 14 = 465, so the rows read end
    // at 479. A view smaller than the block clamps to 0.
    int lastRow = rows - 1 - (h - 1) * step - yh;
    lastRow = lastRow < 0 ? 0 : lastRow;
    int lastColumn = width - w - xh;
    lastColumn = lastColumn < 0 ? 0 : lastColumn;
    int ys = y + (dy >> 1);
    // Only the start moves; the half-sample bits stay as the vector gave them, which is why the
    // limits above already account for them.
    ys = ys < 0 ? 0 : (ys > lastRow ? lastRow : ys);
    int xs = x + (dx >> 1);
    xs = xs < 0 ? 0 : (xs > lastColumn ? lastColumn : xs);
    return {static_cast<ptrdiff_t>(lx) * ys + xs, static_cast<ptrdiff_t>(lx) * y + x,
            kMpegPredictKernels[w == 16][h >> 3][xh | (yh << 1) | (average ? 4 : 0)]};
}

}  // namespace

// lx is W (frame lines) or 2W (field lines), lx2 W or 2W; a source field
// starts one line down. Frame and field views of a plane of even height
// hold all its lines, all but the first, or half of them. Both chroma
// planes share one placement. Inlined into its one caller, where most of
// the arguments are constants.
__attribute__((always_inline)) inline void MpegPictureDecoder::FormPrediction(const Picture& pic, const MpegPlanes& src,
                                                                              int srcField, int dstField, int lx,
                                                                              int lx2, int w, int h, int x, int y,
                                                                              int dx, int dy, BOOL average) {
    // Place counts rows in units of lx, so frame lines stepped by two (lx W, lx2 2W) need a step
    // of 2 to be bounded correctly.
    const int step = lx2 == lx ? 1 : 2;
    const bool frameLines = lx == codedWidth;
    const int lumaRows = frameLines ? codedHeight - (srcField ? 1 : 0) : codedHeight / 2;
    const BlockPlace luma = Place(codedWidth, lumaRows, lx, step, w, h, x, y, dx, dy, average != 0);
    // Half of lx2 is one frame line when lx2 is 2W, which moves the pointer to the bottom field.
    // Calls with lx2 equal to W pass 0 for both fields.
    luma.kernel(src.plane[0] + (srcField ? lx2 >> 1 : 0) + luma.source, lx, lx2,
                currentFrame.plane[0] + (dstField ? lx2 >> 1 : 0) + luma.target);
    // Luma is done, so the arguments are now rescaled in place for chroma. The vector is divided
    // rather than shifted, which truncates toward zero: -3 becomes -1, not -2. The result is again
    // in half samples, now of the chroma plane.
    if (pic.chromaFormat != 3) {
        lx >>= 1;
        lx2 >>= 1;
        w >>= 1;
        x >>= 1;
        dx /= 2;
    }
    if (pic.chromaFormat == 1) {
        // A 16x8 luma block becomes 8x4 here, which is where the four-row kernels are used.
        h >>= 1;
        y >>= 1;
        dy /= 2;
    }
    const int chromaRows = frameLines ? chromaHeight - (srcField ? 1 : 0) : chromaHeight / 2;
    // step still applies because lx and lx2 were halved together.
    const BlockPlace chroma = Place(chromaWidth, chromaRows, lx, step, w, h, x, y, dx, dy, average != 0);
    const ptrdiff_t source = (srcField ? lx2 >> 1 : 0) + chroma.source,
                    target = (dstField ? lx2 >> 1 : 0) + chroma.target;
    chroma.kernel(src.plane[1] + source, lx, lx2, currentFrame.plane[1] + target);
    chroma.kernel(src.plane[2] + source, lx, lx2, currentFrame.plane[2] + target);
}

// Tells whether PredictFrameMacroblock can replace FormPrediction: that helper has the 16x16 luma
// and 8x8 chroma sizes, frame line distances and plain averaging built in. PredictSkippedRun uses
// it without this test, so its caller must have made sure that the conditions hold.
BOOL MpegPictureDecoder::FramePredictionAlone(const Picture& pic) const {
    return pic.framePicture && pic.motionType == 2 && pic.stwType == 0 && pic.chromaFormat == 1;
}

// One direction's frame prediction of the 16x16 macroblock at (bx, by) and
// its two 8x8 chroma blocks.
inline void MpegPictureDecoder::PredictFrameMacroblock(const MpegPlanes& src, int bx, int by, int dx, int dy,
                                                       bool average) {
    const int W = codedWidth;
    const BlockPlace luma = Place(W, codedHeight, W, 1, 16, 16, bx, by, dx, dy, average);
    luma.kernel(src.plane[0] + luma.source, W, W, currentFrame.plane[0] + luma.target);
    const int cw = W >> 1;
    // The same truncating division as in FormPrediction; a shift would give other chroma positions
    // for odd negative vectors.
    const BlockPlace chroma = Place(chromaWidth, chromaHeight, cw, 1, 8, 8, bx >> 1, by >> 1, dx / 2, dy / 2, average);
    chroma.kernel(src.plane[1] + chroma.source, cw, cw, currentFrame.plane[1] + chroma.target);
    chroma.kernel(src.plane[2] + chroma.source, cw, cw, currentFrame.plane[2] + chroma.target);
}

// A run of `count` macroblocks from (bx, by) predicted in one direction by
// a vector of whole samples in luma and chroma alike: when every source block
// lies inside the reference, where the placements' clamps change nothing,
// the prediction is a plain copy of the run's rows.
BOOL MpegPictureDecoder::CopyPredictedRun(const MpegPlanes& src, int bx, int by, int count, int dx, int dy) {
    // Multiples of 4 half samples are an even number of luma samples and so whole chroma samples.
    // A dx of 8 moves luma by 4 and chroma by 2, but a dx of 2 moves luma by 1 and chroma by a
    // half, which needs interpolation. The mask works for negative vectors too.
    if ((dx & 3) || (dy & 3)) return FALSE;
    const int W = codedWidth, cw = W >> 1;
    const int sx = bx + dx / 2, sy = by + dy / 2;
    // Tests the run as a whole. One macroblock outside refuses all of them before anything is
    // written, so the caller can still predict each with clamping.
    if (sx < 0 || sy < 0 || sx + 16 * count > W || sy + 16 > codedHeight) return FALSE;
    const int cx = bx / 2, cy = by / 2, csx = cx + dx / 4, csy = cy + dy / 4;
    // Chroma is checked against its own dimensions, since the luma test says nothing about them.
    if (csx < 0 || csy < 0 || csx + 8 * count > chromaWidth || csy + 8 > chromaHeight) return FALSE;
    for (int row = 0; row < 16; ++row) {
        // The rows of neighbouring macroblocks are contiguous, so one move covers the run's full
        // width.
        std::memmove(currentFrame.plane[0] + static_cast<ptrdiff_t>(by + row) * W + bx,
                     src.plane[0] + static_cast<ptrdiff_t>(sy + row) * W + sx, 16 * static_cast<size_t>(count));
    }
    for (int p = 1; p < 3; ++p) {
        for (int row = 0; row < 8; ++row) {
            std::memmove(currentFrame.plane[p] + static_cast<ptrdiff_t>(cy + row) * cw + cx,
                         src.plane[p] + static_cast<ptrdiff_t>(csy + row) * cw + csx, 8 * static_cast<size_t>(count));
        }
    }
    return TRUE;
}

// Predicts the macroblocks skipped before the next coded one and counts pic.increment down to 1,
// leaving that coded macroblock to the caller. An increment of 4 predicts three macroblocks; an
// increment of 1 predicts none.
void MpegPictureDecoder::PredictSkippedRun(Picture& pic) {
    const int type = layers_[0].macroblockType;
    // P pictures predict forward even when the flag is missing from the macroblock type.
    const bool forward = (type & kMbForward) || pic.type == kPictureP;
    const bool backward = (type & kMbBackward) != 0;
    const int(&pmv)[2][2][2] = pic.pmv;
    // Most runs are copies of whole rows: skipped macroblocks take over the
    // vector of the one before, most often zero.
    const int count = pic.increment - 1;
    // Second index of pmv: 0 for the forward vector, 1 for the backward one.
    const int s = forward ? 0 : 1;
    // Bidirectional runs need averaging and so cannot be copied. The run must also end within the
    // current macroblock row, because the copy treats it as one rectangle.
    const bool copied = forward != backward && pic.column + count <= macroblockWidth &&
                        CopyPredictedRun(forward ? forwardFrame : backwardFrame, 16 * pic.column, 16 * pic.row, count,
                                         pmv[0][s][0], pmv[0][s][1]);
    // Runs even after a copy, since the macroblock count and the position still have to advance
    // one macroblock at a time.
    for (; pic.increment > 1; --pic.increment) {
        if (!copied) {
            const int bx = 16 * pic.column, by = 16 * pic.row;
            if (forward) PredictFrameMacroblock(forwardFrame, bx, by, pmv[0][0][0], pmv[0][0][1], false);
            // Averages only if the forward prediction has just filled the block; otherwise it
            // overwrites.
            if (backward) PredictFrameMacroblock(backwardFrame, bx, by, pmv[0][1][0], pmv[0][1][1], forward);
        }
        ++pic.decodedMacroblocks;
        NextMacroblock(pic);
    }
}

// Derives the opposite-parity vectors of dual prime by scaling the transmitted vector to the field
// distance and adding the small correction in dmvector. mvy must be in field lines, so frame
// pictures pass it halved. dmv[0] serves the top target field and dmv[1] the bottom one; field
// pictures fill dmv[0] alone.
void MpegPictureDecoder::DualPrimeVectors(const Picture& pic, int dmv[2][2], int mvx, int mvy) const {
    const MpegStreamHeaders& h = *pic.h[0];
    // Both helpers round halves away from zero: 3 gives 2 and -3 gives -2 here, while threeHalves
    // gives 5 and -5.
    auto half = [](int v) { return (v + (v > 0)) >> 1; };
    auto threeHalves = [](int v) { return (3 * v + (v > 0)) >> 1; };
    if (pic.framePicture) {
        // Same-parity fields are two field periods apart. With the top field first, the
        // reference's bottom field is one period before the current top field (a half), and its
        // top field three before the current bottom field (three halves). The other order
        // exchanges the factors.
        if (h.top_field_first) {
            dmv[0][0] = half(mvx) + pic.dmvector[0];
            // The -1 and +1 make up for the half-line vertical offset between the two fields.
            dmv[0][1] = half(mvy) + pic.dmvector[1] - 1;
            dmv[1][0] = threeHalves(mvx) + pic.dmvector[0];
            dmv[1][1] = threeHalves(mvy) + pic.dmvector[1] + 1;
        } else {
            dmv[0][0] = threeHalves(mvx) + pic.dmvector[0];
            dmv[0][1] = threeHalves(mvy) + pic.dmvector[1] - 1;
            dmv[1][0] = half(mvx) + pic.dmvector[0];
            dmv[1][1] = half(mvy) + pic.dmvector[1] + 1;
        }
    } else {
        dmv[0][0] = half(mvx) + pic.dmvector[0];
        dmv[0][1] = half(mvy) + pic.dmvector[1] + (pic.structure == kTopField ? -1 : 1);
    }
}

void MpegPictureDecoder::FormPredictions(Picture& pic, int bx, int by) {
    const int type = layers_[0].macroblockType;
    const int W = codedWidth;
    // Splits the spatial weight code into one value per field: 0 overwrites, 1 averages with what
    // the block holds, 2 skips the temporal prediction. Code 5 gives 2 for the top field and 1 for
    // the bottom.
    int stwTop = pic.stwType == 0 ? 0 : pic.stwType % 3;
    int stwBottom = pic.stwType == 0 ? 0 : pic.stwType / 3;
    // Indices are first or second vector, forward or backward, horizontal or vertical.
    const int(&pmv)[2][2][2] = pic.pmv;
    const int currentField = pic.structure == kBottomField ? 1 : 0;
    // In the second field of a P frame, the opposite-parity reference is the first field of the
    // same frame. That frame is in backwardFrame, because the stepper swaps the references only at
    // a first field.
    auto fieldReference = [&](int select) -> const MpegPlanes& {
        if (pic.type == kPictureP && pic.secondField && select != currentField) return backwardFrame;
        return forwardFrame;
    };

    // The common case, frame prediction in a 4:2:0 frame picture without
    // spatial weights, the same placements as FormPrediction on a short path.
    if (FramePredictionAlone(pic)) {
        const bool forward = (type & kMbForward) || pic.type == kPictureP;
        if (forward) PredictFrameMacroblock(forwardFrame, bx, by, pmv[0][0][0], pmv[0][0][1], false);
        if (type & kMbBackward) PredictFrameMacroblock(backwardFrame, bx, by, pmv[0][1][0], pmv[0][1][1], forward);
        return;
    }

    if ((type & kMbForward) || pic.type == kPictureP) {
        if (pic.framePicture) {
            // A P macroblock without the forward flag lands here whatever motionType says.
            if (pic.motionType == 2 || !(type & kMbForward)) {
                if (stwTop == 0 && stwBottom == 0) {
                    FormPrediction(pic, forwardFrame, 0, 0, W, W, 16, 16, bx, by, pmv[0][0][0], pmv[0][0][1], FALSE);
                } else {
                    // Unequal treatment of the fields splits the block into two sets of eight
                    // alternate lines. lx stays W, so vertical interpolation still uses the
                    // adjacent frame line.
                    if (stwTop < 2)
                        FormPrediction(pic, forwardFrame, 0, 0, W, 2 * W, 16, 8, bx, by, pmv[0][0][0], pmv[0][0][1],
                                       stwTop);
                    if (stwBottom < 2)
                        FormPrediction(pic, forwardFrame, 1, 1, W, 2 * W, 16, 8, bx, by, pmv[0][0][0], pmv[0][0][1],
                                       stwBottom);
                }
            } else if (pic.motionType == 1) {
                // Field prediction in a frame picture: the row and the vertical vector are halved
                // to count field lines, so a stored 6 becomes 3, or 1.5 field lines. fieldSelect
                // chooses the source parity separately for each target field.
                if (stwTop < 2)
                    FormPrediction(pic, forwardFrame, pic.fieldSelect[0][0], 0, 2 * W, 2 * W, 16, 8, bx, by >> 1,
                                   pmv[0][0][0], pmv[0][0][1] >> 1, stwTop);
                if (stwBottom < 2)
                    FormPrediction(pic, forwardFrame, pic.fieldSelect[1][0], 1, 2 * W, 2 * W, 16, 8, bx, by >> 1,
                                   pmv[1][0][0], pmv[1][0][1] >> 1, stwBottom);
            } else if (pic.motionType == 3) {
                int dmv[2][2];
                DualPrimeVectors(pic, dmv, pmv[0][0][0], pmv[0][0][1] >> 1);
                // For each target field the same-parity prediction is written first and the
                // opposite-parity one averaged in. Swapping the two calls would lose the average.
                FormPrediction(pic, forwardFrame, 0, 0, 2 * W, 2 * W, 16, 8, bx, by >> 1, pmv[0][0][0],
                               pmv[0][0][1] >> 1, FALSE);
                FormPrediction(pic, forwardFrame, 1, 0, 2 * W, 2 * W, 16, 8, bx, by >> 1, dmv[0][0], dmv[0][1], TRUE);
                FormPrediction(pic, forwardFrame, 1, 1, 2 * W, 2 * W, 16, 8, bx, by >> 1, pmv[0][0][0],
                               pmv[0][0][1] >> 1, FALSE);
                FormPrediction(pic, forwardFrame, 0, 1, 2 * W, 2 * W, 16, 8, bx, by >> 1, dmv[1][0], dmv[1][1], TRUE);
            }
        } else {
            // dstField is 0 for either parity in field pictures, so the field written depends on
            // where the planes of currentFrame start. by already counts field lines and is not
            // halved.
            if (pic.motionType == 1 || !(type & kMbForward)) {
                int sel = pic.fieldSelect[0][0];
                FormPrediction(pic, fieldReference(sel), sel, 0, 2 * W, 2 * W, 16, 16, bx, by, pmv[0][0][0],
                               pmv[0][0][1], stwTop);
            } else if (pic.motionType == 2) {
                // 16x8 prediction: the upper and lower eight rows each have their own vector and
                // source field.
                int sel0 = pic.fieldSelect[0][0], sel1 = pic.fieldSelect[1][0];
                FormPrediction(pic, fieldReference(sel0), sel0, 0, 2 * W, 2 * W, 16, 8, bx, by, pmv[0][0][0],
                               pmv[0][0][1], stwTop);
                FormPrediction(pic, fieldReference(sel1), sel1, 0, 2 * W, 2 * W, 16, 8, bx, by + 8, pmv[1][0][0],
                               pmv[1][0][1], stwTop);
            } else if (pic.motionType == 3) {
                int dmv[2][2];
                DualPrimeVectors(pic, dmv, pmv[0][0][0], pmv[0][0][1]);
                // The same choice as fieldReference makes for the opposite parity; the same-parity
                // field comes from forwardFrame in both cases.
                const MpegPlanes& opposite = pic.secondField ? backwardFrame : forwardFrame;
                FormPrediction(pic, forwardFrame, currentField, 0, 2 * W, 2 * W, 16, 16, bx, by, pmv[0][0][0],
                               pmv[0][0][1], FALSE);
                FormPrediction(pic, opposite, !currentField, 0, 2 * W, 2 * W, 16, 16, bx, by, dmv[0][0], dmv[0][1],
                               TRUE);
            }
        }
        // Makes the backward prediction below average with the forward one instead of overwriting
        // it.
        stwTop = stwBottom = 1;
    }

    if (type & kMbBackward) {
        if (pic.framePicture) {
            if (pic.motionType == 2) {
                if (stwTop == 0 && stwBottom == 0) {
                    FormPrediction(pic, backwardFrame, 0, 0, W, W, 16, 16, bx, by, pmv[0][1][0], pmv[0][1][1], FALSE);
                } else if (stwTop == 1 && stwBottom == 1) {
                    // The usual bidirectional case, as the forward branch leaves both values at 1.
                    FormPrediction(pic, backwardFrame, 0, 0, W, W, 16, 16, bx, by, pmv[0][1][0], pmv[0][1][1], TRUE);
                } else {
                    // Mixed values get here only without a forward prediction, which would have
                    // set both to 1.
                    if (stwTop < 2)
                        FormPrediction(pic, backwardFrame, 0, 0, W, 2 * W, 16, 8, bx, by, pmv[0][1][0], pmv[0][1][1],
                                       stwTop);
                    if (stwBottom < 2)
                        FormPrediction(pic, backwardFrame, 1, 1, W, 2 * W, 16, 8, bx, by, pmv[0][1][0], pmv[0][1][1],
                                       stwBottom);
                }
            } else if (pic.motionType == 1) {
                // Index 1 selects the backward field choice and vector; units are halved as in the
                // forward case.
                if (stwTop < 2)
                    FormPrediction(pic, backwardFrame, pic.fieldSelect[0][1], 0, 2 * W, 2 * W, 16, 8, bx, by >> 1,
                                   pmv[0][1][0], pmv[0][1][1] >> 1, stwTop);
                if (stwBottom < 2)
                    FormPrediction(pic, backwardFrame, pic.fieldSelect[1][1], 1, 2 * W, 2 * W, 16, 8, bx, by >> 1,
                                   pmv[1][1][0], pmv[1][1][1] >> 1, stwBottom);
            }
        } else {
            if (pic.motionType == 1) {
                // Reads backwardFrame directly: the same-frame exception in fieldReference
                // concerns P pictures only.
                FormPrediction(pic, backwardFrame, pic.fieldSelect[0][1], 0, 2 * W, 2 * W, 16, 16, bx, by, pmv[0][1][0],
                               pmv[0][1][1], stwTop);
            } else if (pic.motionType == 2) {
                FormPrediction(pic, backwardFrame, pic.fieldSelect[0][1], 0, 2 * W, 2 * W, 16, 8, bx, by, pmv[0][1][0],
                               pmv[0][1][1], stwTop);
                // The lower half uses the second vector and starts eight field lines further down.
                FormPrediction(pic, backwardFrame, pic.fieldSelect[1][1], 0, 2 * W, 2 * W, 16, 8, bx, by + 8,
                               pmv[1][1][0], pmv[1][1][1], stwTop);
            }
        }
    }
}
