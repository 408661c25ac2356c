#pragma once
// Media for the grabber tests, made by the ffmpeg program, and the pictures the
// grabbers hand out, read back.
#include <cstdint>
#include <string>
#include <vector>

#include "win32/dib.h"
#include "win32/types.h"

namespace grabber_test {

// Runs the ffmpeg program with the arguments (quiet, overwriting); true when it made `output`.
bool Ffmpeg(const std::string& args, const std::string& output);

// The colour most pixels are close to: the mean of the pixels within 24 of the median's.
uint32_t DominantColour(const std::vector<uint32_t>& pixels);

// True when each channel is within `tolerance`.
bool Near(uint32_t a, uint32_t b, int tolerance);

// The centre pixel of bottom-up RGB24 rows, as 0x00RRGGBB.
uint32_t CentreOf(const BITMAPINFOHEADER& header, const BYTE* bits);

}  // namespace grabber_test
