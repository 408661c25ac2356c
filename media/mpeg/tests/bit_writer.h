#pragma once
// Writes MPEG syntax bit by bit, for streams that the tests build by hand:
// the writer itself and the headers those streams share.
#include <cstdint>
#include <vector>

namespace mpeg_test {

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
    // A code written as its digits; spaces and other characters are passed over.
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

// An intra DC's dct_dc_size code (luma or chroma) and its differential.
inline void PutDc(BitWriter& w, int diff, bool chroma) {
    static const char* luma[] = {"100", "00", "01", "101", "110", "1110", "11110", "111110", "1111110"};
    static const char* chromaCodes[] = {"00", "01", "10", "110", "1110", "11110", "111110", "1111110", "11111110"};
    int magnitude = diff < 0 ? -diff : diff;
    int size = 0;
    while ((1 << size) <= magnitude) ++size;
    w.Code(chroma ? chromaCodes[size] : luma[size]);
    if (size) w.Put(static_cast<uint32_t>(diff > 0 ? diff : diff + (1 << size) - 1), size);
}

// A sequence header at 25 frames per second and its MPEG-2 sequence
// extension (main profile, main level, 4:2:0). With loadedWeight other than
// 0 both quantiser matrices are loaded with that weight everywhere but the
// intra DC's, which stays 8.
inline void PutSequence(BitWriter& w, int width, int height, bool progressive = true, int loadedWeight = 0) {
    w.StartCode(0xB3);
    w.Put(static_cast<uint32_t>(width), 12);
    w.Put(static_cast<uint32_t>(height), 12);
    w.Put(1, 4);  // square samples
    w.Put(3, 4);  // 25 frames per second
    w.Put(1000, 18);
    w.Put(1, 1);
    w.Put(112, 10);
    w.Put(0, 1);  // constrained_parameters_flag
    const bool load = loadedWeight != 0;
    w.Put(load, 1);
    if (load) {
        w.Put(8, 8);
        for (int i = 1; i < 64; ++i) w.Put(static_cast<uint32_t>(loadedWeight), 8);
    }
    w.Put(load, 1);
    if (load) {
        for (int i = 0; i < 64; ++i) w.Put(static_cast<uint32_t>(loadedWeight), 8);
    }
    w.StartCode(0xB5);  // sequence extension
    w.Put(1, 4);
    w.Put(0x48, 8);  // main profile, main level
    w.Put(progressive, 1);
    w.Put(1, 2);  // 4:2:0
    w.Put(0, 4);
    w.Put(0, 12);
    w.Put(1, 1);
    w.Put(0, 8);
    w.Put(0, 1);
    w.Put(0, 7);
}

// A closed group of pictures at time code 0.
inline void PutGroup(BitWriter& w) {
    w.StartCode(0xB8);
    w.Put(0, 12);  // drop_frame_flag, hours, minutes
    w.Put(1, 1);   // marker
    w.Put(0, 12);  // seconds, pictures
    w.Put(1, 1);   // closed_gop
    w.Put(0, 1);   // broken_link
}

enum PictureType { kIntraPicture = 1, kPredictedPicture = 2, kBidirectionalPicture = 3 };

// A picture header and its picture coding extension: f_codes as four
// nibbles, the picture structure (3 frame, 1 top field, 2 bottom field);
// a progressive picture takes frame prediction and frame DCT only.
inline void PutPicture(BitWriter& w, int temporalReference, PictureType type, uint32_t fCodes, int structure = 3,
                       bool progressive = true) {
    w.StartCode(0x00);
    w.Put(static_cast<uint32_t>(temporalReference), 10);
    w.Put(type, 3);
    w.Put(0xFFFF, 16);                               // vbv_delay
    if (type != kIntraPicture) w.Put(7, 4);          // full_pel_forward_vector, forward_f_code
    if (type == kBidirectionalPicture) w.Put(7, 4);  // the same backward
    w.Put(0, 1);
    w.StartCode(0xB5);  // picture coding extension
    w.Put(8, 4);
    w.Put(fCodes, 16);
    w.Put(0, 2);  // intra_dc_precision: 8 bits
    w.Put(static_cast<uint32_t>(structure), 2);
    w.Put(0, 1);            // top_field_first
    w.Put(progressive, 1);  // frame_pred_frame_dct
    w.Put(0, 5);            // concealment, q_scale_type, intra_vlc_format, alternate_scan, repeat_first_field
    w.Put(progressive, 1);  // chroma_420_type
    w.Put(progressive, 1);  // progressive_frame
    w.Put(0, 1);            // composite_display_flag
}

// A slice header for macroblock row `row`.
inline void PutSlice(BitWriter& w, int row, int quantiserScaleCode = 8) {
    w.StartCode(static_cast<uint32_t>(1 + row));
    w.Put(static_cast<uint32_t>(quantiserScaleCode), 5);
    w.Put(0, 1);  // extra_bit_slice
}

}  // namespace mpeg_test
