// Motion-compensated prediction: frame, field, 16x8 and dual-prime, with
// half-sample interpolation and bidirectional averaging.
#include <algorithm>

#include "decoder_state.h"
#include "predict_rows.h"
#include "vlc_tables.h"

using namespace mpeg_vlc;

namespace {

// Where one plane's block is read and written, and the kernel for it. The
// source frame or field has `rows` rows at distance lx; the source block is
// kept inside them whatever the vector says. `step` is lx2 / lx.
struct BlockPlace {
    ptrdiff_t source;
    ptrdiff_t target;
    MpegPredictKernel kernel;
};

__attribute__((always_inline)) inline BlockPlace Place(int width, int rows, int lx, int step, int w, int h, int x, int y, int dx,
                                                       int dy, bool average) {
    const int xh = dx & 1, yh = dy & 1;
    int lastRow = rows - 1 - (h - 1) * step - yh;
    lastRow = lastRow < 0 ? 0 : lastRow;
    int lastColumn = width - w - xh;
    lastColumn = lastColumn < 0 ? 0 : lastColumn;
    int ys = y + (dy >> 1);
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
__attribute__((always_inline)) inline void MpegPictureDecoder::FormPrediction(
    const Picture& pic, const MpegPlanes& src, int srcField, int dstField, int lx, int lx2, int w, int h, int x, int y, int dx,
    int dy, BOOL average) {
    const int step = lx2 == lx ? 1 : 2;
    const bool frameLines = lx == codedWidth;
    const int lumaRows = frameLines ? codedHeight - (srcField ? 1 : 0) : codedHeight / 2;
    const BlockPlace luma = Place(codedWidth, lumaRows, lx, step, w, h, x, y, dx, dy, average != 0);
    luma.kernel(src.plane[0] + (srcField ? lx2 >> 1 : 0) + luma.source, lx, lx2,
                currentFrame.plane[0] + (dstField ? lx2 >> 1 : 0) + luma.target);
    if (pic.chromaFormat != 3) {
        lx >>= 1;
        lx2 >>= 1;
        w >>= 1;
        x >>= 1;
        dx /= 2;
    }
    if (pic.chromaFormat == 1) {
        h >>= 1;
        y >>= 1;
        dy /= 2;
    }
    const int chromaRows = frameLines ? chromaHeight - (srcField ? 1 : 0) : chromaHeight / 2;
    const BlockPlace chroma = Place(chromaWidth, chromaRows, lx, step, w, h, x, y, dx, dy, average != 0);
    const ptrdiff_t source = (srcField ? lx2 >> 1 : 0) + chroma.source, target = (dstField ? lx2 >> 1 : 0) + chroma.target;
    chroma.kernel(src.plane[1] + source, lx, lx2, currentFrame.plane[1] + target);
    chroma.kernel(src.plane[2] + source, lx, lx2, currentFrame.plane[2] + target);
}

void MpegPictureDecoder::DualPrimeVectors(const Picture& pic, int dmv[2][2], int mvx, int mvy) const {
    const MpegStreamHeaders& h = *pic.h[0];
    auto half = [](int v) { return (v + (v > 0)) >> 1; };
    auto threeHalves = [](int v) { return (3 * v + (v > 0)) >> 1; };
    if (pic.framePicture) {
        if (h.top_field_first) {
            dmv[0][0] = half(mvx) + pic.dmvector[0];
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
    int stwTop = pic.stwType == 0 ? 0 : pic.stwType % 3;
    int stwBottom = pic.stwType == 0 ? 0 : pic.stwType / 3;
    const int (&pmv)[2][2][2] = pic.pmv;
    const int currentField = pic.structure == kBottomField ? 1 : 0;
    auto fieldReference = [&](int select) -> const MpegPlanes& {
        if (pic.type == kPictureP && pic.secondField && select != currentField) return backwardFrame;
        return forwardFrame;
    };

    // The common case, frame prediction in a 4:2:0 frame picture without
    // spatial weights, the same placements as FormPrediction on a short path.
    if (pic.framePicture && pic.motionType == 2 && pic.stwType == 0 && pic.chromaFormat == 1) {
        auto predict = [&](const MpegPlanes& src, int dx, int dy, bool average) {
            const BlockPlace luma = Place(W, codedHeight, W, 1, 16, 16, bx, by, dx, dy, average);
            luma.kernel(src.plane[0] + luma.source, W, W, currentFrame.plane[0] + luma.target);
            const int cw = W >> 1;
            const BlockPlace chroma = Place(chromaWidth, chromaHeight, cw, 1, 8, 8, bx >> 1, by >> 1, dx / 2, dy / 2, average);
            chroma.kernel(src.plane[1] + chroma.source, cw, cw, currentFrame.plane[1] + chroma.target);
            chroma.kernel(src.plane[2] + chroma.source, cw, cw, currentFrame.plane[2] + chroma.target);
        };
        const bool forward = (type & kMbForward) || pic.type == kPictureP;
        if (forward) predict(forwardFrame, pmv[0][0][0], pmv[0][0][1], false);
        if (type & kMbBackward) predict(backwardFrame, pmv[0][1][0], pmv[0][1][1], forward);
        return;
    }

    if ((type & kMbForward) || pic.type == kPictureP) {
        if (pic.framePicture) {
            if (pic.motionType == 2 || !(type & kMbForward)) {
                if (stwTop == 0 && stwBottom == 0) {
                    FormPrediction(pic, forwardFrame, 0, 0, W, W, 16, 16, bx, by, pmv[0][0][0], pmv[0][0][1], FALSE);
                } else {
                    if (stwTop < 2) FormPrediction(pic, forwardFrame, 0, 0, W, 2 * W, 16, 8, bx, by, pmv[0][0][0], pmv[0][0][1], stwTop);
                    if (stwBottom < 2) FormPrediction(pic, forwardFrame, 1, 1, W, 2 * W, 16, 8, bx, by, pmv[0][0][0], pmv[0][0][1], stwBottom);
                }
            } else if (pic.motionType == 1) {
                if (stwTop < 2)
                    FormPrediction(pic, forwardFrame, pic.fieldSelect[0][0], 0, 2 * W, 2 * W, 16, 8, bx, by >> 1, pmv[0][0][0], pmv[0][0][1] >> 1, stwTop);
                if (stwBottom < 2)
                    FormPrediction(pic, forwardFrame, pic.fieldSelect[1][0], 1, 2 * W, 2 * W, 16, 8, bx, by >> 1, pmv[1][0][0], pmv[1][0][1] >> 1, stwBottom);
            } else if (pic.motionType == 3) {
                int dmv[2][2];
                DualPrimeVectors(pic, dmv, pmv[0][0][0], pmv[0][0][1] >> 1);
                FormPrediction(pic, forwardFrame, 0, 0, 2 * W, 2 * W, 16, 8, bx, by >> 1, pmv[0][0][0], pmv[0][0][1] >> 1, FALSE);
                FormPrediction(pic, forwardFrame, 1, 0, 2 * W, 2 * W, 16, 8, bx, by >> 1, dmv[0][0], dmv[0][1], TRUE);
                FormPrediction(pic, forwardFrame, 1, 1, 2 * W, 2 * W, 16, 8, bx, by >> 1, pmv[0][0][0], pmv[0][0][1] >> 1, FALSE);
                FormPrediction(pic, forwardFrame, 0, 1, 2 * W, 2 * W, 16, 8, bx, by >> 1, dmv[1][0], dmv[1][1], TRUE);
            }
        } else {
            if (pic.motionType == 1 || !(type & kMbForward)) {
                int sel = pic.fieldSelect[0][0];
                FormPrediction(pic, fieldReference(sel), sel, 0, 2 * W, 2 * W, 16, 16, bx, by, pmv[0][0][0], pmv[0][0][1], stwTop);
            } else if (pic.motionType == 2) {
                int sel0 = pic.fieldSelect[0][0], sel1 = pic.fieldSelect[1][0];
                FormPrediction(pic, fieldReference(sel0), sel0, 0, 2 * W, 2 * W, 16, 8, bx, by, pmv[0][0][0], pmv[0][0][1], stwTop);
                FormPrediction(pic, fieldReference(sel1), sel1, 0, 2 * W, 2 * W, 16, 8, bx, by + 8, pmv[1][0][0], pmv[1][0][1], stwTop);
            } else if (pic.motionType == 3) {
                int dmv[2][2];
                DualPrimeVectors(pic, dmv, pmv[0][0][0], pmv[0][0][1]);
                const MpegPlanes& opposite = pic.secondField ? backwardFrame : forwardFrame;
                FormPrediction(pic, forwardFrame, currentField, 0, 2 * W, 2 * W, 16, 16, bx, by, pmv[0][0][0], pmv[0][0][1], FALSE);
                FormPrediction(pic, opposite, !currentField, 0, 2 * W, 2 * W, 16, 16, bx, by, dmv[0][0], dmv[0][1], TRUE);
            }
        }
        stwTop = stwBottom = 1;
    }

    if (type & kMbBackward) {
        if (pic.framePicture) {
            if (pic.motionType == 2) {
                if (stwTop == 0 && stwBottom == 0) {
                    FormPrediction(pic, backwardFrame, 0, 0, W, W, 16, 16, bx, by, pmv[0][1][0], pmv[0][1][1], FALSE);
                } else if (stwTop == 1 && stwBottom == 1) {
                    FormPrediction(pic, backwardFrame, 0, 0, W, W, 16, 16, bx, by, pmv[0][1][0], pmv[0][1][1], TRUE);
                } else {
                    if (stwTop < 2) FormPrediction(pic, backwardFrame, 0, 0, W, 2 * W, 16, 8, bx, by, pmv[0][1][0], pmv[0][1][1], stwTop);
                    if (stwBottom < 2) FormPrediction(pic, backwardFrame, 1, 1, W, 2 * W, 16, 8, bx, by, pmv[0][1][0], pmv[0][1][1], stwBottom);
                }
            } else if (pic.motionType == 1) {
                if (stwTop < 2)
                    FormPrediction(pic, backwardFrame, pic.fieldSelect[0][1], 0, 2 * W, 2 * W, 16, 8, bx, by >> 1, pmv[0][1][0], pmv[0][1][1] >> 1, stwTop);
                if (stwBottom < 2)
                    FormPrediction(pic, backwardFrame, pic.fieldSelect[1][1], 1, 2 * W, 2 * W, 16, 8, bx, by >> 1, pmv[1][1][0], pmv[1][1][1] >> 1, stwBottom);
            }
        } else {
            if (pic.motionType == 1) {
                FormPrediction(pic, backwardFrame, pic.fieldSelect[0][1], 0, 2 * W, 2 * W, 16, 16, bx, by, pmv[0][1][0], pmv[0][1][1], stwTop);
            } else if (pic.motionType == 2) {
                FormPrediction(pic, backwardFrame, pic.fieldSelect[0][1], 0, 2 * W, 2 * W, 16, 8, bx, by, pmv[0][1][0], pmv[0][1][1], stwTop);
                FormPrediction(pic, backwardFrame, pic.fieldSelect[1][1], 0, 2 * W, 2 * W, 16, 8, bx, by + 8, pmv[1][1][0], pmv[1][1][1], stwTop);
            }
        }
    }
}
