#pragma once
// The colour space converter's format codes, shared by its settings, its input
// kind and its pixel converters.

enum ColorFormatCode {
    kColorAny = 0,
    kColorYuy2 = 1,
    kColorUyvy = 2,
    kColorYv12 = 3,  // planar 4:2:0; as input also I420 and IYUV
    kColorArgb32 = 5,
    kColorRgb32 = 7,
    kColorRgb24 = 9,
    kColorRgb555 = 11,
    kColorRgb565 = 13,  // output only
    kColorRgb8 = 15,    // input only (256-entry colour table)
};

// The kind of the current output type: format and, for RGB, orientation.
enum ColorOutputKind {
    kOutputNone = 0,
    kOutputYuy2 = 1,
    kOutputUyvy = 2,
    kOutputYv12 = 3,
    kOutputArgb32BottomUp = 4,
    kOutputArgb32TopDown = 5,
    kOutputRgb32BottomUp = 6,
    kOutputRgb32TopDown = 7,
    kOutputRgb24BottomUp = 8,
    kOutputRgb24TopDown = 9,
    kOutputRgb555BottomUp = 10,
    kOutputRgb555TopDown = 11,
    kOutputRgb565BottomUp = 12,
    kOutputRgb565TopDown = 13,
};
