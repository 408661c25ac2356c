#include "field_stream.h"

#include "bit_writer.h"

namespace mpeg_test {
namespace {

constexpr int kWidth = kFieldStreamWidth;

// An intra field of one colour; or, with copyTopField, a P bottom field whose
// every macroblock predicts from the top field of the same frame.
void PutField(BitWriter& w, int height, int temporalReference, int structure, FieldColour c, bool copyTopField = false,
              bool intraB = false) {
    const PictureType type = copyTopField ? kPredictedPicture : (intraB ? kBidirectionalPicture : kIntraPicture);
    PutPicture(w, temporalReference, type, copyTopField ? 0x11FF : 0xFFFF, structure, false);
    const int mbWidth = kWidth / 16, fieldMbRows = (height + 31) / 32;
    for (int row = 0; row < fieldMbRows; ++row) {
        PutSlice(w, row);
        int pred[3] = {128, 128, 128};
        const int value[3] = {c.y, c.cb, c.cr};
        for (int mb = 0; mb < mbWidth; ++mb) {
            w.Code("1");  // macroblock_address_increment 1
            if (copyTopField) {
                w.Code("001");  // macroblock_type: forward motion, not coded
                w.Code("01");   // field_motion_type: field
                w.Code("0");    // motion_vertical_field_select: the top field
                w.Code("1");    // motion_code 0, horizontal
                w.Code("1");    // motion_code 0, vertical
                continue;
            }
            w.Code(intraB ? "00011" : "1");  // macroblock_type: intra
            for (int b = 0; b < 6; ++b) {
                int cc = b < 4 ? 0 : b - 3;
                PutDc(w, value[cc] - pred[cc], cc != 0);
                pred[cc] = value[cc];
                w.Code("10");  // end of block
            }
        }
    }
}

}  // namespace

std::vector<uint8_t> FieldStream(const FieldColour (&fields)[4], int height, bool progressiveSequence, bool intraB) {
    BitWriter w;
    PutSequence(w, kWidth, height, progressiveSequence);
    PutGroup(w);
    PutField(w, height, 0, 1, fields[0]);
    PutField(w, height, 0, 2, fields[1]);
    PutField(w, height, 1, 1, fields[2], false, intraB);
    PutField(w, height, 1, 2, fields[3], !intraB, intraB);
    w.StartCode(0xB7);
    return w.bytes;
}

}  // namespace mpeg_test
