// Motion-compensated prediction: frame, field, 16x8 and dual-prime, with
// half-sample interpolation and bidirectional averaging.
#include <algorithm>

#include "decoder_state.h"
#include "vlc_tables.h"

using namespace mpeg_vlc;

namespace {

// One block of w columns and h rows. lx is the distance to the row below for
// the vertical half-sample, lx2 the step between predicted rows.
template <int W, int Mode, bool Average>
__attribute__((always_inline)) inline void PredictRowsOf(const BYTE* s, int lx, int lx2, BYTE* d, int h) {
    for (int j = 0; j < h; ++j, s += lx2, d += lx2) {
        for (int i = 0; i < W; ++i) {
            int p;
            if constexpr (Mode == 0) {
                p = s[i];
            } else if constexpr (Mode == 1) {
                p = (s[i] + s[i + 1] + 1) >> 1;
            } else if constexpr (Mode == 2) {
                p = (s[i] + s[i + lx] + 1) >> 1;
            } else {
                p = (s[i] + s[i + 1] + s[i + lx] + s[i + lx + 1] + 2) >> 2;
            }
            d[i] = static_cast<BYTE>(Average ? (d[i] + p + 1) >> 1 : p);
        }
    }
}

// One block of W columns and h rows. lx is the distance to the row below for
// the vertical half-sample, lx2 the step between predicted rows.
template <int W>
__attribute__((always_inline)) inline void PredictRows(const BYTE* s, int lx, int lx2, BYTE* d, int h, int xh, int yh, bool average) {
    switch ((xh | (yh << 1)) | (average ? 4 : 0)) {
        case 0: PredictRowsOf<W, 0, false>(s, lx, lx2, d, h); break;
        case 1: PredictRowsOf<W, 1, false>(s, lx, lx2, d, h); break;
        case 2: PredictRowsOf<W, 2, false>(s, lx, lx2, d, h); break;
        case 3: PredictRowsOf<W, 3, false>(s, lx, lx2, d, h); break;
        case 4: PredictRowsOf<W, 0, true>(s, lx, lx2, d, h); break;
        case 5: PredictRowsOf<W, 1, true>(s, lx, lx2, d, h); break;
        case 6: PredictRowsOf<W, 2, true>(s, lx, lx2, d, h); break;
        default: PredictRowsOf<W, 3, true>(s, lx, lx2, d, h); break;
    }
}

// Predicts one plane's block. The source block is kept inside the reference
// plane whatever the vector says. Built for AVX2 and for the baseline.
__attribute__((target_clones("avx2", "default"))) void PredictComponent(const BYTE* planeBase, int planeWidth, int planeHeight, int fieldOffset, BYTE* dstBase,
                      int lx, int lx2, int w, int h, int x, int y, int dx, int dy, bool average) {
    const int xint = dx >> 1, xh = dx & 1;
    const int yint = dy >> 1, yh = dy & 1;
    // Frame and field layouts need no division: the offset is 0 or one row
    // and the row distances are one or two rows.
    int rowsAvailable;
    const int rowsBelow = planeHeight - 1 - (fieldOffset == 0 ? 0 : 1);
    if ((fieldOffset == 0 || fieldOffset == planeWidth) && rowsBelow >= 0 && (lx == planeWidth || lx == 2 * planeWidth)) {
        rowsAvailable = (lx == planeWidth ? rowsBelow : rowsBelow >> 1) + 1;
    } else {
        rowsAvailable = (planeHeight * planeWidth - fieldOffset - planeWidth) / lx + 1;
    }
    const int step = lx2 == lx ? 1 : (lx2 == 2 * lx ? 2 : lx2 / lx);
    int ys = y + yint;
    int xs = x + xint;
    ys = std::clamp(ys, 0, std::max(0, rowsAvailable - 1 - (h - 1) * step - yh));
    xs = std::clamp(xs, 0, std::max(0, planeWidth - w - xh));
    const BYTE* s = planeBase + fieldOffset + static_cast<ptrdiff_t>(lx) * ys + xs;
    BYTE* d = dstBase + static_cast<ptrdiff_t>(lx) * y + x;
    switch (w) {
        case 16: PredictRows<16>(s, lx, lx2, d, h, xh, yh, average); break;
        case 8: PredictRows<8>(s, lx, lx2, d, h, xh, yh, average); break;
        default: break;
    }
}

}  // namespace

void MpegPictureDecoder::FormPrediction(const Picture& pic, const MpegPlanes& src, int srcField, int dstField, int lx,
                                        int lx2, int w, int h, int x, int y, int dx, int dy, BOOL average) {
    PredictComponent(src.plane[0], codedWidth, codedHeight, srcField ? lx2 >> 1 : 0,
                     currentFrame.plane[0] + (dstField ? lx2 >> 1 : 0), lx, lx2, w, h, x, y, dx, dy, average);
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
    for (int cc = 1; cc < 3; ++cc) {
        PredictComponent(src.plane[cc], chromaWidth, chromaHeight, srcField ? lx2 >> 1 : 0,
                         currentFrame.plane[cc] + (dstField ? lx2 >> 1 : 0), lx, lx2, w, h, x, y, dx, dy, average);
    }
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
    int stwTop = pic.stwType % 3;
    int stwBottom = pic.stwType / 3;
    const int (&pmv)[2][2][2] = pic.pmv;
    const int currentField = pic.structure == kBottomField ? 1 : 0;
    auto fieldReference = [&](int select) -> const MpegPlanes& {
        if (pic.type == kPictureP && pic.secondField && select != currentField) return backwardFrame;
        return forwardFrame;
    };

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
