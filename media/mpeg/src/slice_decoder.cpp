// Slices, macroblocks and blocks: the syntax of one picture's data, with the
// data-partitioning and SNR enhancement layers.
#include <algorithm>
#include <cstring>

#include "block_coefficients.h"
#include "decoder_state.h"
#include "scan_tables.h"
#include "vlc_tables.h"

using namespace mpeg_status;
using namespace mpeg::detail;

namespace {

// An MPEG-1 code is the scale itself. In MPEG-2 it is doubled, or looked up in the non-linear
// table when qScaleType is set: code 5 gives 5 in MPEG-1 and 10 on the linear MPEG-2 scale.
// Callers in this file read the code as five bits, which keeps the index inside the table's 32
// entries.
int QuantiserScale(BOOL mpeg2, int qScaleType, int code) {
    if (!mpeg2) return code;
    return qScaleType ? mpeg::detail::kNonLinearQuantiserScale[code] : 2 * code;
}

// Reads macroblock_address_increment with escapes and stuffing; 0 on an invalid code.
int ReadAddressIncrement(MpegBitReader& r, const Tables& t) {
    // Each escape adds 33 to what the closing code gives, so two escapes followed by a code for 4
    // return 70.
    int total = 0;
    for (;;) {
        // ShowBits leaves the position alone. The bits are consumed once the table has supplied
        // the true code length, and a length of 0 marks a pattern that is no code.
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

// Slice start codes carry the macroblock row, counted from 1, in their low byte, so this range
// covers rows 1 to 175.
constexpr DWORD kFirstSliceCode = 0x101;
constexpr DWORD kLastSliceCode = 0x1AF;

// spatial_temporal_weight_code -> weight type, and the class of each type.
const BYTE kWeightTypes[3][4] = {{6, 3, 7, 4}, {2, 1, 5, 4}, {2, 5, 7, 4}};
// Indexed by stwType, which runs from 0 to 8. Type 8 alone maps to class 4, on which
// DecodeMacroblock clears the motion predictors.
const BYTE kWeightClass[9] = {0, 1, 2, 1, 1, 2, 3, 3, 4};

// The tables, looked up once when the library loads rather than at every
// macroblock.
const Tables& kTables = Get();

}  // namespace

// Works on the layer that currentLayer_ names, so the caller sets that first and has already
// consumed the start code. The quantiser scale goes to that layer's own state, while the vertical
// extension and priority breakpoint live in pic and are overwritten by whichever layer is parsed
// last.
int MpegPictureDecoder::ParseSliceHeader(Picture& pic) {
    const int layer = currentLayer_;
    MpegBitReader& r = *pic.reader[layer];
    const MpegStreamHeaders& h = *pic.h[layer];
    LayerState& ls = layers_[layer];
    // A start code can number 175 rows, and 175 * 16 = 2800 lines. Taller MPEG-2 pictures send
    // three more bits, which the address calculation weights by 128 rows.
    pic.sliceVerticalPositionExtension =
        (pic.mpeg2[layer] && h.vertical_size > 2800) ? static_cast<int>(r.ReadBits(3)) : 0;
    if (pic.scalableMode[layer] == kScalableDataPartitioning) pic.priorityBreakpoint = static_cast<int>(r.ReadBits(7));
    ls.quantiserScale = QuantiserScale(pic.mpeg2[layer], h.q_scale_type, static_cast<int>(r.ReadBits(5)));
    ls.intraSlice = 0;
    // The flag is peeked because a 0 here is also the bit that ends the extra-information loop
    // below. When it is 1, the flag, the intra_slice bit and seven more bits are consumed.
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

// Finds the next slice and prepares pic for its first macroblock. DecodeSlices relies on the
// difference between the results: kNothing abandons this slice and lets the search go on, while
// kStepFailed ends the picture.
int MpegPictureDecoder::StartSlice(Picture& pic) {
    const Tables& t = kTables;
    currentLayer_ = 0;
    errorFlag_ = 0;
    MpegBitReader& r0 = *pic.reader[0];
    r0.NextStartCode();
    // The code is peeked, so one that is not a slice's stays in the reader. A failed reader yields
    // 0, which lies below the slice range and takes the same exit.
    DWORD code = r0.Status() == kOk ? r0.Peek32() : 0;
    if (code < kFirstSliceCode || code > kLastSliceCode) {
        status = kBadData;
        return kStepFailed;
    }
    r0.Get32();
    int verticalPosition = static_cast<int>(code & 0xFF);
    if (ParseSliceHeader(pic) != kOk) return kStepFailed;
    if (pic.dataPartitioning) {
        // With data partitioning the second reader has its own copy of the slice start. Both
        // headers have to be parsed to bring both readers to macroblock data, and the row of the
        // second one is used for the address.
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
        // Partitioned blocks are dequantised with the scale in layers_[0], so the value just
        // parsed into layer 1 has to be copied there.
        layers_[0].quantiserScale = layers_[1].quantiserScale;
        // At breakpoint 1 even the address increments come from the second partition. At higher
        // breakpoints they come from the first.
        currentLayer_ = pic.priorityBreakpoint == 1 ? 1 : 0;
    }
    int increment = ReadAddressIncrement(*pic.reader[currentLayer_], t);
    if (increment == 0) {
        status = kBadData;
        return kNothing;
    }
    // Rows count from 1 and so does the increment, hence the two subtractions. With 45 macroblocks
    // per row, no extension, row 3 and increment 1, the address is (3 - 1) * 45 + 1 - 1 = 90.
    long address =
        static_cast<long>(pic.sliceVerticalPositionExtension * 128 + verticalPosition - 1) * macroblockWidth +
        increment - 1;
    // A slice that starts outside the picture is passed over.
    if (address < 0 || address >= pic.macroblockCount) {
        status = kBadData;
        return kNothing;
    }
    pic.address = static_cast<int>(address);
    pic.column = pic.address % macroblockWidth;
    pic.row = pic.address / macroblockWidth;
    // The increment just read has been spent on the address. A value of 1 tells
    // DecodeSliceMacroblocks that the macroblock at this address is coded, not skipped.
    pic.increment = 1;
    // DC and motion prediction do not cross a slice boundary, so a slice decodes correctly even if
    // the one before it was damaged.
    pic.dcPred[0] = pic.dcPred[1] = pic.dcPred[2] = 0;
    std::memset(pic.pmv, 0, sizeof pic.pmv);
    if (pic.snr) {
        // An increment of 0 makes DecodeSnrMacroblock read a new position from its own stream. The
        // address -1 equals no base address, so nothing from the enhancement layer is applied
        // until a slice header there has set a real one.
        pic.snrIncrement = 0;
        pic.snrAddress = -1;
    }
    return kOk;
}

// A damaged slice costs just its remaining macroblocks: StartSlice looks for the next start code
// and decoding resumes there. The loop ends when the address has passed the last macroblock or no
// further slice is found, and returns the number of macroblocks decoded so far.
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

// pic.increment drives the loop: above 1 the current macroblock is skipped, 1 means it is coded,
// and 0 means the next increment must be read. An increment of 3 thus yields two skipped
// macroblocks and a coded one before the stream is asked again. A result of -1 reports that the
// picture's last macroblock has been passed.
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
            // No macroblock begins with 23 zero bits. They belong to the prefix of the next start
            // code and so mark the end of the slice.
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
            // pic.address already points at the first macroblock of the run, so the run ends at
            // address + increment - 1. Checking that here keeps skipped and coded macroblocks
            // inside the picture.
            if (pic.address + increment - 1 >= pic.macroblockCount) {
                status = kBadData;
                return kNothing;
            }
        }
        if (pic.increment > 1) {
            if (!skipSetUp) SkippedMacroblock(pic);
            // With SNR scalability the set-up is repeated for each skipped macroblock, because
            // DecodeSnrMacroblock may have changed pic.dctType in between.
            skipSetUp = !pic.snr;
            if (!pic.snr && (pic.type == kPictureP || pic.type == kPictureB) && FramePredictionAlone(pic)) {
                // The whole run at once: each skipped macroblock is its
                // prediction and nothing more.
                PredictSkippedRun(pic);
                // This path bypasses the advance at the end of the loop, so address, increment and
                // the decoded count move on through PredictSkippedRun alone.
                currentLayer_ = 0;
                continue;
            }
        } else {
            skipSetUp = false;
            if (DecodeMacroblock(pic) != kOk) {
                status = kBadData;
                return kNothing;
            }
        }
        // This has to precede reconstruction, since the enhancement layer can replace dctType and
        // supplies coefficients of its own. Its result is ignored: on failure its coded block
        // pattern is 0 and the base macroblock stands alone.
        if (pic.snr) DecodeSnrMacroblock(pic);
        ReconstructMacroblock(pic);
        ++pic.decodedMacroblocks;
        // Block decoding may have left the second layer selected. The next macroblock starts from
        // the base layer again.
        currentLayer_ = 0;
        NextMacroblock(pic);
        --pic.increment;
    }
}

// Gives pic the values a coded macroblock would have read from the stream. In P pictures the
// motion is zero. In B pictures the vectors and direction bits of the previous macroblock stay in
// force, which is why pmv is left alone there.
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
        // A skipped macroblock in a field picture is predicted from the field of the same parity:
        // 1 selects the bottom field, 0 the top.
        int same = pic.structure == kBottomField ? 1 : 0;
        pic.fieldSelect[0][0] = pic.fieldSelect[0][1] = same;
    }
    pic.motionVectorCount = 1;
    pic.fieldFormat = !pic.framePicture;
    pic.dualPrime = FALSE;
    pic.dctType = 0;
    pic.stwType = pic.type == kPictureI ? 8 : 0;
    // Just the intra bit is cleared. The forward and backward bits must survive, because a skipped
    // B macroblock repeats the previous prediction direction.
    ls.macroblockType &= ~kMbIntra;
}

// Reads the macroblock type and what depends on it directly: weight code, motion type and DCT
// type, in stream order. The motion fields set here decide how many vectors MotionVectors reads
// and in what form. An invalid code sets errorFlag_ and returns kNothing.
int MpegPictureDecoder::MacroblockModes(Picture& pic, MpegBitReader::Window& r) {
    const Tables& t = kTables;
    const MpegStreamHeaders& h = *pic.h[0];
    LayerState& ls = layers_[0];
    const Entry* e = nullptr;
    switch (pic.type) {
        case kPictureI:
            // Show() gives the next 32 bits left-aligned, so each shift leaves as many bits as the
            // table's index needs: 32 - 2 leaves two bits and indexes 0 to 3. The code's real
            // length is skipped afterwards.
            e = pic.hasSpatialExtension ? &t.mbTypeSpatialI[r.Show() >> (32 - 4)] : &t.mbTypeI[r.Show() >> (32 - 2)];
            break;
        case kPictureP:
            e = pic.hasSpatialExtension ? &t.mbTypeSpatialP[r.Show() >> (32 - 7)] : &t.mbTypeP[r.Show() >> (32 - 6)];
            break;
        case kPictureB:
            e = pic.hasSpatialExtension ? &t.mbTypeSpatialB[r.Show() >> (32 - 9)] : &t.mbTypeB[r.Show() >> (32 - 6)];
            break;
        case kPictureD:
            e = &t.mbTypeD[r.Show() >> (32 - 1)];
            break;
        default:
            break;
    }
    if (e == nullptr || e->length == 0) {
        errorFlag_ = 1;
        return kNothing;
    }
    r.Skip(e->length);
    const int type = e->value;
    ls.macroblockType = type;

    if (type & kMbWeightCode) {
        // Table index 0 means that no weight code is in the stream and type 4 is implied.
        // Otherwise two bits choose a column in the row index - 1.
        int index = h.spatial_temporal_weight_code_table_index;
        pic.stwType = index == 0 ? 4 : kWeightTypes[index - 1][r.Read(2)];
    } else {
        pic.stwType = (type & kMbPermittedClass) ? 8 : 0;
    }
    pic.stwClass = kWeightClass[pic.stwType];

    pic.dctType = 0;
    pic.dualPrime = FALSE;
    // MPEG-1 has no motion type or DCT type in its macroblock header. One frame vector is implied
    // and no further bits may be read here.
    if (!pic.mpeg2[0]) {
        pic.motionType = 2;
        pic.motionVectorCount = 1;
        pic.fieldFormat = FALSE;
        return kOk;
    }
    const BOOL motion = (type & (kMbForward | kMbBackward)) != 0;
    if (pic.framePicture) {
        // frame_pred_frame_dct promises frame prediction and frame DCT throughout the picture, so
        // neither the motion type nor the DCT type is transmitted.
        if (h.frame_pred_frame_dct) {
            pic.motionType = 2;
        } else if (motion) {
            pic.motionType = static_cast<int>(r.Read(2));
        } else {
            // Without motion flags nothing is coded, yet the default matters: an intra macroblock
            // with concealment vectors reads its vector in this form.
            pic.motionType = 2;
        }
        // The same number means different things in frame and field pictures. Here 1 is field
        // prediction with two vectors, 2 is frame prediction and 3 is dual prime; in the field
        // branch below it is 2 that carries two vectors. The value 0 is reserved in both and
        // treated as an error.
        switch (pic.motionType) {
            case 1:
                pic.motionVectorCount = 2;
                pic.fieldFormat = TRUE;
                break;
            case 2:
                pic.motionVectorCount = 1;
                pic.fieldFormat = FALSE;
                break;
            case 3:
                pic.motionVectorCount = 1;
                pic.fieldFormat = TRUE;
                pic.dualPrime = TRUE;
                break;
            default:
                errorFlag_ = 1;
                return kNothing;
        }
        // The DCT type is present when coefficients can follow, that is for intra macroblocks or
        // those with a coded pattern.
        if (!h.frame_pred_frame_dct && (type & (kMbIntra | kMbPattern))) pic.dctType = static_cast<int>(r.Read(1));
    } else {
        pic.motionType = motion ? static_cast<int>(r.Read(2)) : 1;
        switch (pic.motionType) {
            case 1:
                pic.motionVectorCount = 1;
                pic.fieldFormat = TRUE;
                break;
            case 2:
                pic.motionVectorCount = 2;
                pic.fieldFormat = TRUE;
                break;
            case 3:
                pic.motionVectorCount = 1;
                pic.fieldFormat = TRUE;
                pic.dualPrime = TRUE;
                break;
            default:
                errorFlag_ = 1;
                return kNothing;
        }
    }
    return kOk;
}

// Reads one coded macroblock in stream order: modes, quantiser, vectors, block pattern, blocks.
// The order cannot change, since each part tells whether and how the next is present. The
// predictors are reset at the end, after the vectors have been used to decode this macroblock and
// before the next one needs them.
int MpegPictureDecoder::DecodeMacroblock(Picture& pic) {
    const Tables& t = kTables;
    const MpegStreamHeaders& h = *pic.h[0];
    LayerState& ls = layers_[0];
    // The breakpoint decides where the stream is split. At 1 or 2 the whole header comes from
    // reader 1, at 3 the switch falls just before the block pattern, and from 64 up each block
    // starts in reader 0 and moves over after a set number of coefficients.
    if (pic.dataPartitioning) currentLayer_ = pic.priorityBreakpoint <= 2 ? 1 : 0;
    // The header and, without data partitioning, the blocks are read
    // through one window on the reader; it is written back when it goes.
    MpegBitReader::Window r(*pic.reader[currentLayer_]);
    if (MacroblockModes(pic, r) != kOk) return kNothing;
    const int type = ls.macroblockType;
    const BOOL intra = (type & kMbIntra) != 0;
    const BOOL concealment = intra && pic.mpeg2[0] && h.concealment_motion_vectors;

    if (type & kMbQuant) {
        // The new scale stays in force for later macroblocks until another one or a slice header
        // replaces it, so it is stored in the layer state.
        ls.quantiserScale = QuantiserScale(pic.mpeg2[0], h.q_scale_type, static_cast<int>(r.Read(5)));
        if (pic.dataPartitioning) layers_[1].quantiserScale = ls.quantiserScale;
    }
    if ((type & kMbForward) || concealment) {
        MotionVectors(pic, 0, r);
        if (errorFlag_) return kNothing;
    }
    if (type & kMbBackward) {
        MotionVectors(pic, 1, r);
        if (errorFlag_) return kNothing;
    }
    // A marker bit follows concealment vectors. Leaving it unread would shift everything after it
    // by one bit.
    if (concealment) r.Skip(1);
    if (pic.dataPartitioning && pic.priorityBreakpoint == 3) {
        currentLayer_ = 1;
        r.Rebind(*pic.reader[1]);
    }

    int cbp;
    if (type & kMbPattern) {
        const Entry& e = t.codedBlockPattern[r.Show() >> (32 - 9)];
        if (e.length == 0) {
            errorFlag_ = 1;
            return kNothing;
        }
        r.Skip(e.length);
        cbp = e.value;
        // The extra chroma bits are appended at the low end, which keeps block 0 in the top bit.
        // With six blocks, pattern 32 (100000) codes block 0 alone; in 4:2:2, with eight blocks,
        // it becomes 32 << 2 = 128, again the top bit.
        if (pic.chromaFormat == 2) {
            cbp = (cbp << 2) | static_cast<int>(r.Read(2));
        } else if (pic.chromaFormat == 3) {
            cbp = (cbp << 6) | static_cast<int>(r.Read(6));
        }
    } else {
        // An intra macroblock without a pattern has all its blocks coded: six blocks give (1 << 6)
        // - 1 = 63. A non-intra one has none.
        cbp = intra ? (1 << blockCount) - 1 : 0;
    }
    ls.codedBlockPattern = cbp;

    if (!pic.dataPartitioning) {
        if (!DecodeCodedBlocks(pic, cbp, intra, r)) return kNothing;
    } else {
        // The block decoders read through windows of their own.
        r.Release();
        for (int b = 0; b < blockCount; ++b) {
            if (!((cbp >> (blockCount - 1 - b)) & 1)) continue;
            // The previous block may have crossed to the second partition, so each block has to be
            // sent back to the first.
            if (pic.priorityBreakpoint >= 64) currentLayer_ = 0;
            int16_t* block = ls.blocks[b];
            // The block decoders store just the coefficients found in the stream, so every other
            // position must already be 0.
            ZeroBlock(block);
            int last = 0;
            BOOL ok = intra ? DecodeIntraBlock(pic, block, b, &last) : DecodeNonIntraBlock(pic, block, b, &last);
            if (!ok || errorFlag_) return kNothing;
            ls.lastIndex[b] = last;
        }
    }
    if (pic.type == kPictureD) {
        // The bit is skipped on the reader itself, so the window has to hand back its position
        // first.
        r.Release();
        pic.reader[currentLayer_]->SkipBits(1);  // end_of_macroblock
    }

    // An intra macroblock after a non-intra one starts its DC prediction afresh.
    if (!intra) pic.dcPred[0] = pic.dcPred[1] = pic.dcPred[2] = 0;
    // An intra macroblock normally breaks the chain of motion prediction. With concealment vectors
    // it has vectors of its own, and those serve as predictors for the next macroblock.
    if (intra && !concealment) std::memset(pic.pmv, 0, sizeof pic.pmv);
    // A P macroblock with neither forward motion nor intra coding carries coefficients but no
    // vector. It is predicted with a zero vector, from the same-parity field in field pictures, so
    // any motion type set earlier is overridden.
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

// s is 0 for forward and 1 for backward. When one vector is coded it is copied into the second
// vector's slot, because the next macroblock may have two vectors and will predict each from its
// own slot.
void MpegPictureDecoder::MotionVectors(Picture& pic, int s, MpegBitReader::Window& r) {
    if (!pic.mpeg2[0]) {
        MotionVector(pic, 0, s, FALSE, r);
        pic.pmv[1][s][0] = pic.pmv[0][s][0];
        pic.pmv[1][s][1] = pic.pmv[0][s][1];
        return;
    }
    // Field vectors in a frame picture count vertical distance in field lines, while pmv holds it
    // in frame units. This flag makes MotionVector halve the vertical predictor and double the
    // result.
    const BOOL fieldVertical = pic.fieldFormat && pic.framePicture;
    if (pic.motionVectorCount == 1) {
        // Dual prime derives its references from both parities, so no field select bit is
        // transmitted for it.
        if (pic.fieldFormat && !pic.dualPrime) {
            pic.fieldSelect[0][s] = pic.fieldSelect[1][s] = static_cast<int>(r.Read(1));
        }
        MotionVector(pic, 0, s, fieldVertical, r);
        pic.pmv[1][s][0] = pic.pmv[0][s][0];
        pic.pmv[1][s][1] = pic.pmv[0][s][1];
    } else {
        // The stream interleaves them: select bit, vector, select bit, vector. Both selects cannot
        // be read up front.
        pic.fieldSelect[0][s] = static_cast<int>(r.Read(1));
        MotionVector(pic, 0, s, fieldVertical, r);
        pic.fieldSelect[1][s] = static_cast<int>(r.Read(1));
        MotionVector(pic, 1, s, fieldVertical, r);
    }
}

// Decodes a difference and adds it to pmv[vr][s], which serves as predictor on entry and holds the
// finished vector on return. An invalid code sets errorFlag_, which DecodeMacroblock tests after
// the call.
void MpegPictureDecoder::MotionVector(Picture& pic, int vr, int s, BOOL fieldVertical, MpegBitReader::Window& r) {
    const Tables& t = kTables;
    const MpegStreamHeaders& h = *pic.h[0];
    // Reads both components from `bits`, which shows the next 32 bits
    // left-aligned and skips.
    auto components = [&](auto& bits) {
        for (int c = 0; c < 2; ++c) {
            int fCode;
            BOOL fullPel = FALSE;
            if (pic.mpeg2[0]) {
                // MPEG-2 has a range code for each direction and component. MPEG-1 has one per
                // direction, plus a flag for whole-sample vectors.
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
            // A zero code has no residual. The rSize test also avoids a shift by 32, which is
            // undefined for a 32-bit value.
            if (rSize != 0 && code != 0) {
                residual = static_cast<int>(bits.Show() >> (32 - rSize));
                bits.Skip(rSize);
            }
            int pred = pic.pmv[vr][s][c];
            if (c == 1 && fieldVertical) pred >>= 1;
            // Vectors wrap within -lim to lim - 1. With f_code 2, rSize is 1 and lim is 32:
            // predictor 30, code 3 and residual 1 give 30 + (2 << 1) + 1 + 1 = 36, which wraps to
            // 36 - 64 = -28.
            int lim = 16 << rSize;
            // pmv is kept in half-sample units. Whole-sample vectors are computed in their own
            // unit and doubled again before being stored.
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
            // In dual prime each component is followed by its own small correction, so it must be
            // read inside this loop.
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
        // The window stood still while the cache was being read. All bits used are taken from it
        // at once, including those read before an error.
        if (cache.used != 0) r.Skip(cache.used);
    } else {
        // Too close to the end of the contiguous data for an eight-byte load, so the same code
        // reads through the window.
        components(r);
    }
}

// Decodes one intra block of a partitioned macroblock: the DC difference first, then run and level
// pairs until end of block. Values are stored dequantised in raster order, and *last receives the
// scan position of the final coefficient, 0 if there is just the DC. On FALSE errorFlag_ is set
// and the block may be half filled.
BOOL MpegPictureDecoder::DecodeIntraBlock(Picture& pic, int16_t* block, int b, int* last) {
    const Tables& t = kTables;
    const int layer = currentLayer_;
    MpegBitReader::Window r(*pic.reader[layer]);
    const MpegStreamHeaders& h = *pic.h[0];
    const BOOL mpeg2 = pic.mpeg2[0];

    // DC
    int cc = b < 4 ? 0 : ((b & 1) ? 2 : 1);
    int diff;
    if (!ReadDcDifferential(r, cc, diff)) {
        errorFlag_ = 1;
        return FALSE;
    }
    // Each colour component has its own predictor: 0 for the four luma blocks, 1 for the even
    // chroma blocks and 2 for the odd ones.
    pic.dcPred[cc] += diff;
    // Keep the predictor bounded whatever the stream says.
    pic.dcPred[cc] = std::clamp(pic.dcPred[cc], -4096, 4096);
    // The factor runs from 8 at precision 0 to 1 at precision 3, and is 8 in MPEG-1. A predictor
    // of 100 at precision 1 gives 400. Multiplying rather than shifting keeps negative predictors
    // well defined.
    int dc = mpeg2 ? pic.dcPred[cc] * (1 << (3 - h.intra_dc_precision)) : pic.dcPred[cc] * 8;
    int sum = Clamp12(dc);
    block[0] = static_cast<int16_t>(sum);
    *last = 0;
    // Stored already here because a D picture leaves at the next line. For other pictures the sum
    // over all coefficients replaces it; MPEG-2 mismatch control depends on the parity of that
    // sum.
    layers_[0].blockSum[b] = sum;
    if (pic.type == kPictureD) return TRUE;

    const DctEntry* table = (mpeg2 && h.intra_vlc_format) ? t.dct1 : t.dct0;
    const BYTE* scan = (mpeg2 && h.alternate_scan) ? mpeg::detail::kAlternate : mpeg::detail::kZigzag;
    // The separate chroma matrices exist for 4:2:2 and 4:4:4. In 4:2:0 chroma shares the luma
    // matrix.
    const BYTE* matrix =
        (cc != 0 && pic.chromaFormat != 1) ? h.chroma_intra_quantiser_matrix : h.intra_quantiser_matrix;
    const int* wq = layers_[0].Weights(0, matrix, layers_[0].quantiserScale);
    MpegBitReader::Window& rd = r;
    int i = 1;
    int count = 1;
    // Breakpoint 64 leaves one coefficient in the first partition and 66 leaves three. The DC
    // counts as the first, which is why count starts at 1. The value 1 << 20 cannot be reached, as
    // a block has 64 coefficients at most.
    int switchAt = (pic.dataPartitioning && currentLayer_ == 0 && pic.priorityBreakpoint > 63)
                       ? pic.priorityBreakpoint - 63
                       : 1 << 20;
    if (switchAt == 1 << 20) {
        const int packed = table == t.dct1 ? 1 : 0;
        const int maxWeight = layers_[0].maxWeight[0];
        const bool ok = DecodeBlockCoefficients(rd, mpeg2, true, packed, scan, wq, maxWeight, block, i, sum);
        if (!ok) {
            errorFlag_ = 1;
            return FALSE;
        }
        layers_[(pic.snr && currentLayer_ == 1) ? 1 : 0].blockSum[b] = sum;
        *last = i - 1;
        return TRUE;
    }
    for (;;) {
        // Tested before every code, so an end of block is also read from the second partition once
        // the limit is reached. Raising switchAt makes the move happen once per block.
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
        // run is the number of zeros before this coefficient: from i = 1 a run of 2 lands on scan
        // position 3, and i is then 4. The bound must be tested before scan[i] is read, since a
        // corrupt run can leave the block.
        i += run;
        if (i >= 64) {
            errorFlag_ = 1;
            return FALSE;
        }
        const int pos = scan[i];
        // The sign is set aside so that the shift rounds towards zero for negative levels too.
        const int magnitude = level < 0 ? -level : level;
        int m;
        if (mpeg2) {
            // wq already includes the quantiser scale. Level 3 with a weight of 128 gives 384 >> 4
            // = 24.
            m = (magnitude * wq[pos]) >> 4;
        } else {
            m = (magnitude * wq[pos]) >> 3;
            // MPEG-1 forces non-zero results to be odd by moving even ones towards zero, so 24
            // becomes 23.
            if (m != 0 && !(m & 1)) m -= 1;
        }
        const int value = Clamp12(level < 0 ? -m : m);
        block[pos] = static_cast<int16_t>(value);
        // The clamped value is summed, so that the total matches what the block really holds.
        sum += value;
        ++i;
        ++count;
    }
    layers_[(pic.snr && currentLayer_ == 1) ? 1 : 0].blockSum[b] = sum;
    *last = i - 1;
    return TRUE;
}

// Serves two callers: the partitioned path of DecodeMacroblock, and DecodeSnrMacroblock with layer
// 1 selected. For SNR the headers, weights and sum belong to layer 1; for partitioning they stay
// with layer 0, whichever reader supplies the bits.
BOOL MpegPictureDecoder::DecodeNonIntraBlock(Picture& pic, int16_t* block, int b, int* last) {
    const Tables& t = kTables;
    MpegBitReader::Window rd(*pic.reader[currentLayer_]);
    const MpegStreamHeaders& h = *pic.h[pic.snr ? currentLayer_ : 0];
    // The second layer exists in MPEG-2 syntax, so blocks read from it use the MPEG-2 escape and
    // rounding rules.
    const BOOL mpeg2 = pic.mpeg2[0] || currentLayer_ == 1;
    const BYTE* scan = (mpeg2 && h.alternate_scan) ? mpeg::detail::kAlternate : mpeg::detail::kZigzag;
    const BYTE* matrix =
        (b >= 4 && pic.chromaFormat != 1) ? h.chroma_non_intra_quantiser_matrix : h.non_intra_quantiser_matrix;
    LayerState& weightLayer = layers_[currentLayer_ == 1 && pic.snr ? 1 : 0];
    const int* wq = weightLayer.Weights(1, matrix, weightLayer.quantiserScale);
    int i = 0;
    int count = 0;
    int sum = 0;
    BOOL first = TRUE;
    // The coefficient count at which a partitioned block moves on to the
    // enhancement layer; beyond reach when there is no partitioning.
    int switchAt = (pic.dataPartitioning && currentLayer_ == 0 && pic.priorityBreakpoint > 63)
                       ? pic.priorityBreakpoint - 63
                       : 1 << 20;
    if (switchAt == 1 << 20) {
        // The first coefficient's short code "1s" (run 0, level 1) cannot be
        // an end of block; the rest go through the shared loop.
        const uint32_t w = rd.Show();
        if (w >> 31) {
            rd.Skip(2);
            const int pos = scan[0];
            // This is the general formula below with level 1: 2 * 1 + 1 = 3. A weight of 256 gives
            // 768 >> 5 = 24 in MPEG-2.
            int m = (3 * wq[pos]) >> (mpeg2 ? 5 : 4);
            if (!mpeg2 && m != 0 && !(m & 1)) m -= 1;
            // The second bit of the short code is the sign, and 1 means negative.
            const int value = Clamp12((w & 0x40000000u) ? -m : m);
            block[pos] = static_cast<int16_t>(value);
            sum = value;
            // The shared loop goes on from the second scan position. If the short code was absent,
            // i is still 0 and the loop reads the first coefficient as well.
            i = 1;
        }
        const int packed = 0;
        const int maxWeight = weightLayer.maxWeight[1];
        const bool ok = DecodeBlockCoefficients(rd, mpeg2, false, packed, scan, wq, maxWeight, block, i, sum);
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
        // "10" means level 1 as the first code but end of block later on, so the short form is
        // accepted once and first is cleared after any coefficient.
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
            // The added 1 places the result half a step further from zero than the level alone
            // would. Level 2 with a weight of 128 gives 5 * 128 >> 5 = 20.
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

// The coded blocks of one macroblock when all of them come from one reader
// (no data partitioning): the same syntax as DecodeIntraBlock and
// DecodeNonIntraBlock, with the reader's window and the choices that hold for
// the whole macroblock set up once rather than per block.
BOOL MpegPictureDecoder::DecodeCodedBlocks(Picture& pic, int cbp, BOOL intra, MpegBitReader::Window& rd) {
    LayerState& ls = layers_[0];
    const MpegStreamHeaders& h = *pic.h[0];
    const bool mpeg2 = pic.mpeg2[0] != 0;
    const BYTE* const scan = (mpeg2 && h.alternate_scan) ? mpeg::detail::kAlternate : mpeg::detail::kZigzag;
    // Luma and chroma weights in slots of their own, so that both stay valid
    // for the whole macroblock.
    const int slot = intra ? 0 : 1;
    // Weights are kept per slot: luma in 0 or 1 and chroma in 2 or 3, for intra and non-intra
    // respectively.
    const BYTE* const lumaMatrix = intra ? h.intra_quantiser_matrix : h.non_intra_quantiser_matrix;
    const BYTE* const chromaMatrix =
        pic.chromaFormat == 1 ? lumaMatrix
                              : (intra ? h.chroma_intra_quantiser_matrix : h.chroma_non_intra_quantiser_matrix);
    const int* const lumaWeights = ls.Weights(slot, lumaMatrix, ls.quantiserScale);
    const int* const chromaWeights = ls.Weights(slot + 2, chromaMatrix, ls.quantiserScale);
    // One bound for luma and chroma together, since a single call decodes blocks of both kinds.
    const int maxWeight = std::max(ls.maxWeight[slot], ls.maxWeight[slot + 2]);
    const int tableIndex = (intra && mpeg2 && h.intra_vlc_format) ? 1 : 0;
    // The DC is scaled by a shift of 3 at precision 0, down to 0 at precision 3. MPEG-1 uses 3,
    // the factor 8.
    const int dcShift = mpeg2 ? 3 - h.intra_dc_precision : 3;
    const bool dcOnly = pic.type == kPictureD;
    // The job carries the unfinished work as well as the set-up: the fast path may stop part-way,
    // and the slower one resumes from the block and pattern bits left in it.
    MacroblockJob job{ls.blocks,  ls.blockSum, ls.lastIndex, scan,    lumaWeights, chromaWeights,
                      tableIndex, blockCount,  pic.dcPred,   dcShift, dcOnly,      static_cast<unsigned>(cbp)};

    // While the reader holds enough bytes in one run, the blocks go through
    // the cache; what it leaves, if anything, through the reader.
    BitCache cache;
    if (!dcOnly && cache.Open(rd)) {
        const int outcome = DecodeMacroblockCoefficients(cache, job, mpeg2, intra, maxWeight);
        // Closing comes before the outcome is examined, so the window has its position back on
        // success and on failure alike.
        cache.Close(rd);
        if (outcome < 0) {
            errorFlag_ = 1;
            return FALSE;
        }
    }
    // A block number of 0 or more means a block was interrupted midway, and non-zero rest means
    // that coded blocks have not been started.
    const bool left = job.block >= 0 || job.rest != 0;
    if (left && !FinishMacroblockCoefficients(rd, job, mpeg2, intra, maxWeight)) {
        errorFlag_ = 1;
        return FALSE;
    }
    return TRUE;
}

// Adds the enhancement layer's data for the macroblock at pic.address. This layer has its own
// slices and skips, tracked by snrAddress and snrIncrement, and is applied when both layers stand
// at the same address. Each exit restores currentLayer_, which ParseSliceHeader and
// DecodeNonIntraBlock need set to 1 in the meantime.
int MpegPictureDecoder::DecodeSnrMacroblock(Picture& pic) {
    const Tables& t = kTables;
    MpegBitReader& r = *pic.reader[1];
    LayerState& enh = layers_[1];
    const int savedLayer = currentLayer_;
    currentLayer_ = 1;
    // Cleared first, so that every early return leaves no enhancement blocks marked for this
    // macroblock.
    enh.codedBlockPattern = 0;
    int result = kOk;
    if (pic.snrIncrement == 0) {
        // Zero bits here mean the enhancement slice has ended, so the next slice header supplies
        // the position. Otherwise the stream continues with a plain address increment.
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
            pic.snrAddress =
                (pic.sliceVerticalPositionExtension * 128 + vertical - 1) * macroblockWidth + increment - 1;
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
    // When the positions differ, no macroblock data is read and the counters stay put, so the
    // enhancement layer waits until the base layer reaches its address or a new slice resets it.
    if (pic.snrAddress != pic.address) {
        status = kLayerMismatch;
        currentLayer_ = savedLayer;
        return kLayerMismatch;
    }
    // An increment above 1 means that this macroblock is skipped in the enhancement layer. Nothing
    // is read for it, and just the counters below move.
    if (pic.snrIncrement == 1) {
        const Entry& e = t.mbTypeSnr[r.ShowBits(3)];
        if (e.length == 0) {
            result = kNothing;
        } else {
            r.SkipBits(e.length);
            enh.macroblockType = e.value;
            const MpegStreamHeaders& h = *pic.h[1];
            if (pic.framePicture && !h.frame_pred_frame_dct && (e.value & kMbPattern)) {
                // Overwrites the base layer's choice for the whole macroblock, because both
                // layers' coefficients share one block layout.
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
            // If any block failed, the whole pattern is dropped, so partly decoded enhancement
            // blocks are not marked as coded.
            enh.codedBlockPattern = result == kOk ? cbp : 0;
        }
        errorFlag_ = 0;  // an enhancement error leaves the base macroblock as it is
    }
    // The counters advance after a syntax error too, which keeps this layer in step with the base
    // layer's address.
    ++pic.snrAddress;
    --pic.snrIncrement;
    currentLayer_ = savedLayer;
    return result;
}
