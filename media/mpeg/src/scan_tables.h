#pragma once
// Coefficient scans and default matrices, as the MPEG video standards define them.
#include "win32/types.h"

namespace mpeg::detail {

// Scan position -> raster index.
extern const BYTE kZigzag[64];
extern const BYTE kAlternate[64];
extern const BYTE kDefaultIntraMatrix[64];  // raster order
extern const BYTE kNonLinearQuantiserScale[32];

}  // namespace mpeg::detail
