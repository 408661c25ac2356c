#pragma once
// The built-in devices' picture and sound: moving colour bars with a frame counter
// and a clock, a blue screen without signal, and a sine per audio channel.
#include "dshow/dshow.h"

namespace dshow::devices {

enum class PixelFormat { YUY2, UYVY, RGB24 };

// Draws frame number `frame` into `out` (stride = width * bytes per pixel; RGB24
// bottom-up as a DIB). framesPerSecond drives the clock.
void DrawTestFrame(BYTE* out, LONG width, LONG height, PixelFormat format, LONG frame, LONG framesPerSecond,
                   bool signal);
// The same picture computed pixel by pixel: the reference the fast drawing is checked against.
void DrawTestFrameByPixel(BYTE* out, LONG width, LONG height, PixelFormat format, LONG frame, LONG framesPerSecond,
                          bool signal);

// 16-bit PCM, interleaved: channel c is a sine of 440 * (c + 1) Hz at half scale,
// continuing from sample index `first`.
void FillTestTone(BYTE* out, LONG frames, WORD channels, DWORD sampleRate, LONGLONG first);

}  // namespace dshow::devices
