#pragma once
// MPEG audio layer III frame headers, as the encoder's output is cut into frames.
#include "win32/types.h"

namespace mp3enc {

// The length in bytes of the layer III frame whose 4-byte header starts at `header`,
// padding included; 0 when those bytes are not a valid header.
int FrameLength(const BYTE* header);

}  // namespace mp3enc
