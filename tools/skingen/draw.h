#pragma once
// The skin's look: every strip and background is drawn here from one palette.
#include "image.h"

namespace skingen {

// The pure red that marks what lies outside a button's shape in its cell 1.
inline constexpr Rgb kShapeKey{255, 0, 0};

// Five cells side by side: normal, shape (key red outside the rounded body),
// highlighted, pressed, disabled.
Image ButtonStrip(int cellWidth, int cellHeight);
// Upper half the empty bar, lower half the full bar.
Image ProgressStrip(int width, int height);
// Four cells: normal, upper arrow pressed, lower arrow pressed, disabled.
Image SpinStrip(int cellWidth, int cellHeight);
// Three cells of a drop-down arrow: normal, pressed, disabled.
Image ComboArrowStrip(int cellWidth, int cellHeight);
// `states` cells one under the other; cell n lights the first n of six marks.
Image StepStrip(int cellWidth, int cellHeight, int states);
// A window background: a calm vertical gradient with a lighter title band.
Image Background(int width, int height);
// The maker's mark on a filter's property page: a film strip with a play arrow.
Image Logo(int width, int height);
// The two pictures a transition preview blends: variant 0 a warm evening scene,
// variant 1 a cool daytime one, each with shapes that show where a transition is.
Image ScenePicture(int width, int height, int variant);
// A toolbox glyph: one picture sliding over another.
Image ToolboxGlyph(int width, int height);

}  // namespace skingen
