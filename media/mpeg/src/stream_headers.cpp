// Header parsers of MpegInputStream: sequence, GOP and picture headers with
// their extensions.
#include <cstring>

#include "mpeg/input_stream.h"
#include "scan_tables.h"

using namespace mpeg_status;

namespace {

// Reads the fixed bit fields of a header from source_ into headers, in bitstream order, then walks
// the extensions that follow it. The sequence, GOP and picture parsers all end in ParseExtensions,
// which calls back a dispatcher chosen for the header kind. Later parsers rely on fields left by
// earlier ones: the sequence extension adds high bits to sizes from the sequence header, and the
// picture display extension needs values from the picture coding extension. Reader failures go
// through ParseFailed, which sets the stream's status.
constexpr DWORD kUserDataCode = 0x1B2;
constexpr DWORD kExtensionCode = 0x1B5;

// Code 0 yields 0.0 and reserved codes yield -1.0 instead of an error, so parsing goes on and
// frameRate carries the mark. The 1001 divisors give the NTSC rates, for example 30000 / 1001,
// about 29.97.
double FrameRateOf(int code) {
    switch (code) {
        case 0:
            return 0.0;
        case 1:
            return 24000.0 / 1001.0;
        case 2:
            return 24.0;
        case 3:
            return 25.0;
        case 4:
            return 30000.0 / 1001.0;
        case 5:
            return 30.0;
        case 6:
            return 50.0;
        case 7:
            return 60000.0 / 1001.0;
        case 8:
            return 60.0;
        default:
            return -1.0;  // reserved
    }
}

}  // namespace

// The reader failed inside a header: the stream's status says how, the
// reader's status is the result.
int MpegInputStream::ParseFailed() {
    int rs = source_.Status();
    // A negative reader status is a read error; any other failure counts as bad data. The caller
    // gets the raw reader status, so the returned value and the status member can differ.
    status = rs < 0 ? kReadError : kBadData;
    return rs;
}

// The 64 weights arrive in zigzag order and are stored at their positions in the block. The reader
// is checked once after the loop, so a failure can leave the matrix partly overwritten.
int MpegInputStream::ReadQuantMatrix(BYTE* matrix) {
    for (int i = 0; i < 64; ++i) {
        matrix[mpeg::detail::kZigzag[i]] = static_cast<BYTE>(source_.GetBits(8));
    }
    return source_.Status() == kOk ? kOk : ParseFailed();
}

// Expects the reader just behind the start code, since the first read is the picture width.
int MpegInputStream::ParseSequenceHeader() {
    MpegStreamHeaders& h = headers;
    // Cleared first so that the flags tell which extensions came with this header and not with an
    // earlier one.
    h.has_sequence_extension = h.has_sequence_display_extension = h.has_sequence_scalable_extension = 0;
    MpegFileSource& r = source_;
    h.horizontal_size = static_cast<WORD>(r.GetBits(12));
    h.vertical_size = static_cast<WORD>(r.GetBits(12));
    h.aspect_ratio_information = static_cast<BYTE>(r.GetBits(4));
    h.frame_rate_code = static_cast<BYTE>(r.GetBits(4));
    h.bit_rate = r.GetBits(18);
    r.GetBits(1);  // marker
    h.vbv_buffer_size = r.GetBits(10);
    h.constrained_parameters_flag = static_cast<BYTE>(r.GetBits(1));
    if (r.Status() != kOk) return ParseFailed();
    h.load_intra_quantiser_matrix = static_cast<BYTE>(r.GetBits(1));
    if (h.load_intra_quantiser_matrix) {
        // ReadQuantMatrix has already set the stream's status through ParseFailed, so passing on
        // the reader's status is enough.
        if (ReadQuantMatrix(h.intra_quantiser_matrix) != kOk) return r.Status();
    } else {
        std::memcpy(h.intra_quantiser_matrix, mpeg::detail::kDefaultIntraMatrix, 64);
    }
    h.load_non_intra_quantiser_matrix = static_cast<BYTE>(r.GetBits(1));
    if (h.load_non_intra_quantiser_matrix) {
        if (ReadQuantMatrix(h.non_intra_quantiser_matrix) != kOk) return r.Status();
    } else {
        // Without a transmitted matrix every non-intra weight is 16.
        std::memset(h.non_intra_quantiser_matrix, 16, 64);
    }
    if (r.Status() != kOk) return ParseFailed();
    // Chroma starts with the luma matrices and keeps them until a quant matrix extension replaces
    // them. This has to follow both loads above.
    std::memcpy(h.chroma_intra_quantiser_matrix, h.intra_quantiser_matrix, 64);
    std::memcpy(h.chroma_non_intra_quantiser_matrix, h.non_intra_quantiser_matrix, 64);
    h.load_chroma_intra_quantiser_matrix = h.load_chroma_non_intra_quantiser_matrix = 0;
    // Rate from the code alone; a sequence extension parsed in the next call refines it.
    frameRate = FrameRateOf(h.frame_rate_code);
    return ParseSequenceExtensions();
}

// Loops over start codes until one is neither user data nor an extension. That code is only peeked
// at, so it stays unread for whoever parses next. parseOne receives the four-bit extension id and
// stops the loop by returning anything but kOk.
int MpegInputStream::ParseExtensions(int (MpegInputStream::*parseOne)(int id)) {
    MpegFileSource& r = source_;
    for (;;) {
        r.NextStartCode();
        // A positive reader status at this point ends the list normally, because a stream may
        // finish after a header. Negative values are still failures.
        if (r.Status() != kOk) return r.Status() < 0 ? ParseFailed() : kOk;
        DWORD code = r.Peek32();
        if (r.Status() != kOk) return r.Status() < 0 ? ParseFailed() : kOk;
        if (code == kUserDataCode) {
            r.Get32();
            // The user data itself is not read; the search for the next start code passes over it.
            continue;
        }
        if (code != kExtensionCode) return kOk;
        r.Get32();
        int result = (this->*parseOne)(static_cast<int>(r.GetBits(4)));
        if (result != kOk) return result;
    }
}

int MpegInputStream::ParseSequenceExtensionById(int id) {
    switch (id) {
        case 1:
            return ParseSequenceExtension();
        case 2:
            return ParseSequenceDisplayExtension();
        case 5:
            return ParseSequenceScalableExtension();
        // Unknown ids count as success, and their payload is skipped by the next start code search
        // in ParseExtensions.
        default:
            return kOk;
    }
}

int MpegInputStream::ParseSequenceExtensions() { return ParseExtensions(&MpegInputStream::ParseSequenceExtensionById); }

int MpegInputStream::ParseSequenceExtension() {
    MpegStreamHeaders& h = headers;
    MpegFileSource& r = source_;
    h.has_sequence_extension = 1;
    mpeg2 = 1;
    // Reset to a plain single layer. A scalable extension that follows overwrites both fields, so
    // it has to be parsed after this one.
    h.scalable_mode = kScalableNone;
    h.layer_id = 0;
    h.profile_and_level_indication = static_cast<BYTE>(r.GetBits(8));
    h.progressive_sequence = static_cast<BYTE>(r.GetBits(1));
    h.chroma_format = static_cast<BYTE>(r.GetBits(2));
    // The high bits wait in locals until the reader has been checked, so a truncated extension
    // leaves the sizes and rates of the sequence header as they were.
    DWORD hExt = r.GetBits(2);
    DWORD vExt = r.GetBits(2);
    DWORD rateExt = r.GetBits(12);
    r.GetBits(1);
    DWORD vbvExt = r.GetBits(8);
    h.low_delay = static_cast<BYTE>(r.GetBits(1));
    h.frame_rate_extension_n = static_cast<WORD>(r.GetBits(2));
    h.frame_rate_extension_d = static_cast<WORD>(r.GetBits(5));
    if (r.Status() != kOk) return ParseFailed();
    // The header supplied the low 12 bits and the extension supplies two more. A base width of 720
    // with hExt = 1 becomes 4096 + 720 = 4816.
    h.horizontal_size = static_cast<WORD>((h.horizontal_size & 0x0FFF) | (hExt << 12));
    h.vertical_size = static_cast<WORD>((h.vertical_size & 0x0FFF) | (vExt << 12));
    // These bits sit above the 18 read by the sequence header, so rateExt = 1 adds 262144. The
    // buffer size gains its bits above the low 10 in the same way.
    h.bit_rate += rateExt << 18;
    h.vbv_buffer_size += vbvExt << 10;
    // The extension fields are stored one less than the numerator and denominator: code 4 with n =
    // 1 and d = 0 doubles 29.97 to about 59.94.
    frameRate = FrameRateOf(h.frame_rate_code) * (h.frame_rate_extension_n + 1.0) / (h.frame_rate_extension_d + 1.0);
    return kOk;
}

int MpegInputStream::ParseSequenceDisplayExtension() {
    MpegStreamHeaders& h = headers;
    MpegFileSource& r = source_;
    h.has_sequence_display_extension = 1;
    h.video_format = static_cast<BYTE>(r.GetBits(3));
    // Holds the presence flag for a moment, then the real value if the flag is set. With a clear
    // flag it stays 0, and the transfer and matrix fields keep what they held before.
    h.colour_primaries = static_cast<BYTE>(r.GetBits(1));
    if (h.colour_primaries) {
        h.colour_primaries = static_cast<BYTE>(r.GetBits(8));
        h.transfer_characteristics = static_cast<BYTE>(r.GetBits(8));
        h.matrix_coefficients = static_cast<BYTE>(r.GetBits(8));
    }
    h.display_horizontal_size = static_cast<WORD>(r.GetBits(14));
    r.GetBits(1);
    h.display_vertical_size = static_cast<WORD>(r.GetBits(14));
    return r.Status() == kOk ? kOk : ParseFailed();
}

int MpegInputStream::ParseSequenceScalableExtension() {
    MpegStreamHeaders& h = headers;
    MpegFileSource& r = source_;
    h.has_sequence_scalable_extension = 1;
    // The two-bit field is stored plus one, so the result lies between 1 and 4 and can be compared
    // with the kScalable constants.
    h.scalable_mode = static_cast<BYTE>(r.GetBits(2) + 1);
    h.layer_id = static_cast<BYTE>(r.GetBits(4));
    // Sizes and factors are present in spatial mode alone. MakeSpatialPlane divides by the m and n
    // factors and gives up if one is zero.
    if (h.scalable_mode == kScalableSpatial) {
        h.lower_layer_prediction_horizontal_size = static_cast<WORD>(r.GetBits(14));
        r.GetBits(1);
        h.lower_layer_prediction_vertical_size = static_cast<WORD>(r.GetBits(14));
        h.horizontal_subsampling_factor_m = static_cast<BYTE>(r.GetBits(5));
        h.horizontal_subsampling_factor_n = static_cast<BYTE>(r.GetBits(5));
        h.vertical_subsampling_factor_m = static_cast<BYTE>(r.GetBits(5));
        h.vertical_subsampling_factor_n = static_cast<BYTE>(r.GetBits(5));
    }
    // The reader is checked before the mode, so a truncated temporal extension is reported as a
    // failed read and not as unsupported.
    if (r.Status() != kOk) return ParseFailed();
    if (h.scalable_mode == kScalableTemporal) {
        status = kUnsupported;
        return kUnsupported;
    }
    return kOk;
}

int MpegInputStream::UnsupportedExtension() {
    status = kUnsupported;
    return kUnsupported;
}

int MpegInputStream::ParseGopHeader() {
    MpegStreamHeaders& h = headers;
    MpegFileSource& r = source_;
    h.drop_frame_flag = static_cast<BYTE>(r.GetBits(1));
    h.time_code_hours = static_cast<BYTE>(r.GetBits(5));
    h.time_code_minutes = static_cast<BYTE>(r.GetBits(6));
    r.GetBits(1);
    h.time_code_seconds = static_cast<BYTE>(r.GetBits(6));
    h.time_code_pictures = static_cast<BYTE>(r.GetBits(6));
    h.closed_gop = static_cast<BYTE>(r.GetBits(1));
    h.broken_link = static_cast<BYTE>(r.GetBits(1));
    if (r.Status() != kOk) return ParseFailed();
    // timeCode is updated after the whole header was read without error, so a broken GOP header
    // leaves the previous time code in place.
    CopyTimeCodeFromHeaders();
    // GOP headers share the sequence dispatcher; what mostly matters here is that user data gets
    // skipped.
    return ParseSequenceExtensions();
}

void MpegInputStream::CopyTimeCodeFromHeaders() {
    timeCode.drop_frame_flag = headers.drop_frame_flag;
    timeCode.hours = headers.time_code_hours;
    timeCode.minutes = headers.time_code_minutes;
    timeCode.seconds = headers.time_code_seconds;
    timeCode.pictures = headers.time_code_pictures;
    timeCode.closed_gop = headers.closed_gop;
    timeCode.broken_link = headers.broken_link;
}

int MpegInputStream::ParsePictureHeader() {
    MpegStreamHeaders& h = headers;
    MpegFileSource& r = source_;
    // The flags describe one picture, so they are cleared before its extensions are read.
    h.has_picture_coding_extension = h.has_picture_display_extension = 0;
    h.has_picture_spatial_scalable_extension = h.has_copyright_extension = h.has_quant_matrix_extension = 0;
    // Taken before the first field is read, so the stored position is where the picture header's
    // contents begin.
    current.offset = r.GetPosition(&current.record);
    h.temporal_reference = static_cast<SHORT>(r.GetBits(10));
    h.picture_coding_type = static_cast<BYTE>(r.GetBits(3));
    h.vbv_delay = static_cast<WORD>(r.GetBits(16));
    // P and B pictures carry the forward fields, and B pictures the backward ones as well. For
    // other types the members keep the values of an earlier picture.
    if (h.picture_coding_type == kPictureP || h.picture_coding_type == kPictureB) {
        h.full_pel_forward_vector = static_cast<BYTE>(r.GetBits(1));
        h.forward_f_code = static_cast<BYTE>(r.GetBits(3));
    }
    if (h.picture_coding_type == kPictureB) {
        h.full_pel_backward_vector = static_cast<BYTE>(r.GetBits(1));
        h.backward_f_code = static_cast<BYTE>(r.GetBits(3));
    }
    while (r.Status() == kOk && r.GetBits(1)) r.GetBits(8);  // extra_information_picture
    // The loop above ends on a clear flag bit or on a reader failure, and the status tells the two
    // apart.
    if (r.Status() != kOk) return ParseFailed();
    return ParsePictureExtensions();
}

int MpegInputStream::ParsePictureExtensionById(int id) {
    switch (id) {
        case 3:
            return ParseQuantMatrixExtension();
        case 4:
            return ParseCopyrightExtension();
        case 7:
            return ParsePictureDisplayExtension();
        case 8:
            return ParsePictureCodingExtension();
        case 9:
            return ParsePictureSpatialScalableExtension();
        // Id 10 is the temporal scalable extension. It ends parsing with an error, unlike the
        // unknown ids below, which are ignored.
        case 10:
            status = kUnsupported;
            return kUnsupported;
        default:
            return kOk;
    }
}

int MpegInputStream::ParsePictureExtensions() { return ParseExtensions(&MpegInputStream::ParsePictureExtensionById); }

int MpegInputStream::ParseQuantMatrixExtension() {
    MpegStreamHeaders& h = headers;
    MpegFileSource& r = source_;
    h.has_quant_matrix_extension = 1;
    if (r.GetBits(1)) {
        if (ReadQuantMatrix(h.intra_quantiser_matrix) != kOk) return r.Status();
        // A new luma matrix also becomes the chroma matrix. The chroma loads further down come
        // later in the stream and must stay later here, or they would be overwritten.
        std::memcpy(h.chroma_intra_quantiser_matrix, h.intra_quantiser_matrix, 64);
    }
    if (r.GetBits(1)) {
        if (ReadQuantMatrix(h.non_intra_quantiser_matrix) != kOk) return r.Status();
        std::memcpy(h.chroma_non_intra_quantiser_matrix, h.non_intra_quantiser_matrix, 64);
    }
    h.load_chroma_intra_quantiser_matrix = static_cast<BYTE>(r.GetBits(1));
    if (h.load_chroma_intra_quantiser_matrix && ReadQuantMatrix(h.chroma_intra_quantiser_matrix) != kOk)
        return r.Status();
    h.load_chroma_non_intra_quantiser_matrix = static_cast<BYTE>(r.GetBits(1));
    if (h.load_chroma_non_intra_quantiser_matrix && ReadQuantMatrix(h.chroma_non_intra_quantiser_matrix) != kOk)
        return r.Status();
    return r.Status() == kOk ? kOk : ParseFailed();
}

int MpegInputStream::ParsePictureCodingExtension() {
    MpegStreamHeaders& h = headers;
    MpegFileSource& r = source_;
    h.has_picture_coding_extension = 1;
    h.f_code[0][0] = static_cast<BYTE>(r.GetBits(4));
    h.f_code[0][1] = static_cast<BYTE>(r.GetBits(4));
    h.f_code[1][0] = static_cast<BYTE>(r.GetBits(4));
    h.f_code[1][1] = static_cast<BYTE>(r.GetBits(4));
    h.intra_dc_precision = static_cast<BYTE>(r.GetBits(2));
    h.picture_structure = static_cast<BYTE>(r.GetBits(2));
    h.top_field_first = static_cast<BYTE>(r.GetBits(1));
    h.frame_pred_frame_dct = static_cast<BYTE>(r.GetBits(1));
    h.concealment_motion_vectors = static_cast<BYTE>(r.GetBits(1));
    h.q_scale_type = static_cast<BYTE>(r.GetBits(1));
    h.intra_vlc_format = static_cast<BYTE>(r.GetBits(1));
    h.alternate_scan = static_cast<BYTE>(r.GetBits(1));
    h.repeat_first_field = static_cast<BYTE>(r.GetBits(1));
    h.chroma_420_type = static_cast<BYTE>(r.GetBits(1));
    h.progressive_frame = static_cast<BYTE>(r.GetBits(1));
    h.composite_display_flag = static_cast<BYTE>(r.GetBits(1));
    if (h.composite_display_flag) {
        h.v_axis = static_cast<BYTE>(r.GetBits(1));
        h.field_sequence = static_cast<BYTE>(r.GetBits(3));
        h.sub_carrier = static_cast<BYTE>(r.GetBits(1));
        h.burst_amplitude = static_cast<BYTE>(r.GetBits(7));
        h.sub_carrier = static_cast<BYTE>(r.GetBits(8));
    }
    return r.Status() == kOk ? kOk : ParseFailed();
}

int MpegInputStream::ParsePictureDisplayExtension() {
    MpegStreamHeaders& h = headers;
    MpegFileSource& r = source_;
    h.has_picture_display_extension = 1;
    int count;
    // The number of offsets follows how many fields or frames are displayed, from 1 to 3. An
    // interlaced frame has 2, or 3 with repeat_first_field; a field picture has 1. The inputs come
    // from the sequence and picture coding extensions, which must have been read already.
    if (h.progressive_sequence == 1) {
        count = h.repeat_first_field ? (h.top_field_first ? 3 : 2) : 1;
    } else if (h.picture_structure != kFramePicture) {
        count = 1;
    } else {
        count = h.repeat_first_field ? 3 : 2;
    }
    for (int i = 0; i < count; ++i) {
        LONG hOff = static_cast<LONG>(r.GetBits(16));
        r.GetBits(1);
        LONG vOff = static_cast<LONG>(r.GetBits(16));
        r.GetBits(1);
        // Turns the unsigned 16-bit value into a signed one: 0xFFF0 is 65520 and becomes -16. The
        // single bits read in between are markers.
        h.frame_centre_horizontal_offset[i] = hOff > 0x7FFF ? hOff - 0x10000 : hOff;
        h.frame_centre_vertical_offset[i] = vOff > 0x7FFF ? vOff - 0x10000 : vOff;
    }
    return r.Status() == kOk ? kOk : ParseFailed();
}

int MpegInputStream::ParsePictureSpatialScalableExtension() {
    MpegStreamHeaders& h = headers;
    MpegFileSource& r = source_;
    h.has_picture_spatial_scalable_extension = 1;
    h.lower_layer_temporal_reference = static_cast<WORD>(r.GetBits(10));
    r.GetBits(1);
    int hOff = static_cast<int>(r.GetBits(15));
    r.GetBits(1);
    int vOff = static_cast<int>(r.GetBits(15));
    // The offsets are 15-bit two's complement, so the sign boundary is 0x3FFF: 0x7FFE becomes
    // 32766 - 32768 = -2. SpatialPrediction uses them to place the scaled lower layer.
    h.lower_layer_horizontal_offset = static_cast<SHORT>(hOff > 0x3FFF ? hOff - 0x8000 : hOff);
    h.lower_layer_vertical_offset = static_cast<SHORT>(vOff > 0x3FFF ? vOff - 0x8000 : vOff);
    h.spatial_temporal_weight_code_table_index = static_cast<BYTE>(r.GetBits(2));
    h.lower_layer_progressive_frame = static_cast<BYTE>(r.GetBits(1));
    h.lower_layer_deinterlaced_field_select = static_cast<BYTE>(r.GetBits(1));
    return r.Status() == kOk ? kOk : ParseFailed();
}

int MpegInputStream::ParseCopyrightExtension() {
    MpegStreamHeaders& h = headers;
    MpegFileSource& r = source_;
    h.has_copyright_extension = 1;
    h.copyright_flag = static_cast<BYTE>(r.GetBits(1));
    h.copyright_identifier = static_cast<BYTE>(r.GetBits(8));
    h.original_or_copy = static_cast<BYTE>(r.GetBits(1));
    r.GetBits(7);
    r.GetBits(1);
    // The 64-bit number is sent as 20, 22 and 22 bits with a marker bit ahead of every part.
    h.copyright_number_1 = r.GetBits(20);
    r.GetBits(1);
    h.copyright_number_2 = r.GetBits(22);
    r.GetBits(1);
    h.copyright_number_3 = r.GetBits(22);
    return r.Status() == kOk ? kOk : ParseFailed();
}
