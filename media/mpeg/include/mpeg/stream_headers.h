#pragma once
// The parsed headers of one layer: sequence, extensions, GOP, picture.
// Field names are the syntax element names of the MPEG video standards.
#include "win32/types.h"

enum MpegScalableMode : BYTE {
    kScalableNone = 0,
    kScalableDataPartitioning = 1,
    kScalableSpatial = 2,
    kScalableSnr = 3,
    kScalableTemporal = 4,
};

enum MpegPictureType : BYTE { kPictureI = 1, kPictureP = 2, kPictureB = 3, kPictureD = 4 };
enum MpegPictureStructure : BYTE { kTopField = 1, kBottomField = 2, kFramePicture = 3 };

struct MpegStreamHeaders {
    // presence flags
    BYTE gop_known;
    BYTE has_sequence_extension;
    BYTE has_sequence_display_extension;
    BYTE has_sequence_scalable_extension;
    BYTE has_picture_coding_extension;
    BYTE has_picture_display_extension;
    BYTE has_picture_spatial_scalable_extension;
    BYTE has_copyright_extension;
    BYTE has_quant_matrix_extension;

    // sequence header
    WORD horizontal_size;
    WORD vertical_size;
    BYTE aspect_ratio_information;
    BYTE frame_rate_code;
    DWORD bit_rate;
    DWORD vbv_buffer_size;
    BYTE constrained_parameters_flag;

    // sequence extension
    BYTE profile_and_level_indication;
    BYTE progressive_sequence;
    BYTE chroma_format;
    BYTE low_delay;
    WORD frame_rate_extension_n;
    WORD frame_rate_extension_d;

    // sequence display extension
    BYTE video_format;
    BYTE colour_primaries;  // the colour description flag until colour_primaries is read
    BYTE transfer_characteristics;
    BYTE matrix_coefficients;
    WORD display_horizontal_size;
    WORD display_vertical_size;

    // sequence scalable extension
    BYTE scalable_mode;  // MpegScalableMode
    BYTE layer_id;
    WORD lower_layer_prediction_horizontal_size;
    WORD lower_layer_prediction_vertical_size;
    BYTE horizontal_subsampling_factor_m;
    BYTE horizontal_subsampling_factor_n;
    BYTE vertical_subsampling_factor_m;
    BYTE vertical_subsampling_factor_n;

    // GOP header
    BYTE drop_frame_flag;
    BYTE time_code_hours;
    BYTE time_code_minutes;
    BYTE time_code_seconds;
    BYTE time_code_pictures;
    BYTE closed_gop;
    BYTE broken_link;

    // quantiser matrices, raster order
    BYTE load_intra_quantiser_matrix;
    BYTE intra_quantiser_matrix[64];
    BYTE load_non_intra_quantiser_matrix;
    BYTE non_intra_quantiser_matrix[64];
    BYTE load_chroma_intra_quantiser_matrix;
    BYTE chroma_intra_quantiser_matrix[64];
    BYTE load_chroma_non_intra_quantiser_matrix;
    BYTE chroma_non_intra_quantiser_matrix[64];

    // picture header
    SHORT temporal_reference;
    BYTE picture_coding_type;
    WORD vbv_delay;
    BYTE full_pel_forward_vector;
    BYTE forward_f_code;
    BYTE full_pel_backward_vector;
    BYTE backward_f_code;

    // picture coding extension
    BYTE f_code[2][2];
    BYTE intra_dc_precision;
    BYTE picture_structure;
    BYTE top_field_first;
    BYTE frame_pred_frame_dct;
    BYTE concealment_motion_vectors;
    BYTE q_scale_type;
    BYTE intra_vlc_format;
    BYTE alternate_scan;
    BYTE repeat_first_field;
    BYTE chroma_420_type;
    BYTE progressive_frame;
    BYTE composite_display_flag;
    BYTE v_axis;
    BYTE field_sequence;
    BYTE sub_carrier;  // sub_carrier_phase when composite display data is present
    BYTE burst_amplitude;

    // picture display extension
    LONG frame_centre_horizontal_offset[3];
    LONG frame_centre_vertical_offset[3];

    // picture spatial scalable extension
    WORD lower_layer_temporal_reference;
    SHORT lower_layer_horizontal_offset;
    SHORT lower_layer_vertical_offset;
    BYTE spatial_temporal_weight_code_table_index;
    BYTE lower_layer_progressive_frame;
    BYTE lower_layer_deinterlaced_field_select;

    // copyright extension
    BYTE copyright_flag;
    BYTE copyright_identifier;
    BYTE original_or_copy;
    DWORD copyright_number_1;
    DWORD copyright_number_2;
    DWORD copyright_number_3;
};
