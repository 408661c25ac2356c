#include "field_stream.h"

namespace mpeg_test {
namespace {

struct BitWriter {
    std::vector<uint8_t> bytes;
    int bits = 0;
    void Put(uint32_t value, int n) {
        for (int i = n - 1; i >= 0; --i) {
            if (bits % 8 == 0) bytes.push_back(0);
            if ((value >> i) & 1) bytes.back() |= static_cast<uint8_t>(0x80 >> (bits % 8));
            ++bits;
        }
    }
    void Code(const char* s) {
        for (; *s; ++s) {
            if (*s == '0' || *s == '1') Put(*s == '1', 1);
        }
    }
    void Align() {
        while (bits % 8) Put(0, 1);
    }
    void StartCode(uint32_t code) {
        Align();
        Put(0x000001, 24);
        Put(code, 8);
    }
};

// dct_dc_size codes (luma, chroma) and the differential.
void PutDc(BitWriter& w, int diff, bool chroma) {
    static const char* luma[] = {"100", "00", "01", "101", "110", "1110", "11110", "111110", "1111110"};
    static const char* chromaCodes[] = {"00", "01", "10", "110", "1110", "11110", "111110", "1111110", "11111110"};
    int magnitude = diff < 0 ? -diff : diff;
    int size = 0;
    while ((1 << size) <= magnitude) ++size;
    w.Code(chroma ? chromaCodes[size] : luma[size]);
    if (size) w.Put(static_cast<uint32_t>(diff > 0 ? diff : diff + (1 << size) - 1), size);
}

constexpr int kWidth = kFieldStreamWidth;

// An intra field of one colour; or, with copyTopField, a P bottom field whose
// every macroblock predicts from the top field of the same frame.
void PutField(BitWriter& w, int height, int temporalReference, int structure, FieldColour c, bool copyTopField = false,
              bool intraB = false) {
    w.StartCode(0x00);  // picture header
    w.Put(static_cast<uint32_t>(temporalReference), 10);
    w.Put(copyTopField ? 2 : (intraB ? 3 : 1), 3);  // P, B or I
    w.Put(0xFFFF, 16);
    if (copyTopField || intraB) {
        w.Put(0, 1);  // full_pel_forward_vector
        w.Put(7, 3);  // forward_f_code
    }
    if (intraB) {
        w.Put(0, 1);  // full_pel_backward_vector
        w.Put(7, 3);  // backward_f_code
    }
    w.Put(0, 1);
    w.StartCode(0xB5);  // picture coding extension
    w.Put(8, 4);
    w.Put(copyTopField ? 0x11FF : 0xFFFF, 16);  // f_codes
    w.Put(0, 2);        // intra_dc_precision: 8 bits
    w.Put(static_cast<uint32_t>(structure), 2);
    w.Put(0, 1);  // top_field_first
    w.Put(0, 1);  // frame_pred_frame_dct
    w.Put(0, 1);  // concealment_motion_vectors
    w.Put(0, 1);  // q_scale_type
    w.Put(0, 1);  // intra_vlc_format
    w.Put(0, 1);  // alternate_scan
    w.Put(0, 1);  // repeat_first_field
    w.Put(0, 1);  // chroma_420_type
    w.Put(0, 1);  // progressive_frame
    w.Put(0, 1);  // composite_display_flag
    const int mbWidth = kWidth / 16, fieldMbRows = (height + 31) / 32;
    for (int row = 0; row < fieldMbRows; ++row) {
        w.StartCode(static_cast<uint32_t>(1 + row));
        w.Put(8, 5);  // quantiser_scale_code
        w.Put(0, 1);  // extra_bit_slice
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
    w.StartCode(0xB3);
    w.Put(kWidth, 12);
    w.Put(static_cast<uint32_t>(height), 12);
    w.Put(1, 4);     // square samples
    w.Put(3, 4);     // 25 frames per second
    w.Put(1000, 18);
    w.Put(1, 1);
    w.Put(112, 10);
    w.Put(0, 1);
    w.Put(0, 1);
    w.Put(0, 1);
    w.StartCode(0xB5);  // sequence extension
    w.Put(1, 4);
    w.Put(0x48, 8);     // main profile, main level
    w.Put(progressiveSequence ? 1 : 0, 1);
    w.Put(1, 2);        // 4:2:0
    w.Put(0, 4);
    w.Put(0, 12);
    w.Put(1, 1);
    w.Put(0, 8);
    w.Put(0, 1);
    w.Put(0, 7);
    w.StartCode(0xB8);  // GOP
    w.Put(0, 1);
    w.Put(0, 5);
    w.Put(0, 6);
    w.Put(1, 1);
    w.Put(0, 6);
    w.Put(0, 6);
    w.Put(1, 1);
    w.Put(0, 1);
    PutField(w, height, 0, 1, fields[0]);
    PutField(w, height, 0, 2, fields[1]);
    PutField(w, height, 1, 1, fields[2], false, intraB);
    PutField(w, height, 1, 2, fields[3], !intraB, intraB);
    w.StartCode(0xB7);
    return w.bytes;
}

}  // namespace mpeg_test
