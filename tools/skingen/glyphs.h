#pragma once
// The small signs drawn on skinned buttons: record, stop, settings, folder, minimise.
#include "image.h"

namespace skingen {

enum class Glyph { Record, Stop, Settings, Folder, Minimize };

// Draws `glyph` centred in the box x, y, w, h; `muted` draws it in the disabled grey.
void DrawGlyph(Image& image, Glyph glyph, double x, double y, double w, double h, bool muted);

}  // namespace skingen
