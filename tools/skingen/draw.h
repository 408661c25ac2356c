#pragma once
// The skin's look: every strip and background is drawn here from one palette.
#include <span>

#include "catalogue.h"
#include "glyphs.h"
#include "image.h"
#include "pictograms.h"

namespace skingen {

// The pure red that marks what lies outside a button's shape in its cell 1.
inline constexpr Rgb kShapeKey{255, 0, 0};

// The faces of a button strip, each chosen for the caption colours drawn on it.
enum class ButtonStyle {
    Blue,           // white captions; dark grey when disabled, for a light grey caption
    Silver,         // black captions, red ones on the lit and pressed faces; dark grey when disabled
    SilverNavyLit,  // a black caption, light blue on the navy lit and pressed faces; light when disabled
    BlueNavyLit     // a white caption, green on the navy lit and pressed faces; light when disabled
};

// Five cells side by side: normal, shape (key red outside the rounded body),
// highlighted, pressed, disabled.
Image ButtonStrip(int cellWidth, int cellHeight, ButtonStyle style = ButtonStyle::Blue);
// Upper half the empty bar, lower half the full bar.
Image ProgressStrip(int width, int height);
// Four cells: normal, upper arrow pressed, lower arrow pressed, disabled.
Image SpinStrip(int cellWidth, int cellHeight);
// Three cells of a drop-down arrow: normal, pressed, disabled.
Image ComboArrowStrip(int cellWidth, int cellHeight);
// `states` cells one under the other; cell n lights the first n of six marks.
Image StepStrip(int cellWidth, int cellHeight, int states);
// A window background: a calm vertical gradient under a title band of `bandHeight` rows.
Image Background(int width, int height, int bandHeight = 36);
// The colour of row `y` of a title band `bandHeight` rows high.
Rgb BandRow(int y, int bandHeight);
// The wizard's main window: its band is as high as the page's top margin and the band
// of the page together, so the two run on into each other.
Image WizardFrame(int width, int height);
// A button strip (as ButtonStrip) with a sign on every cell.
Image GlyphButtonStrip(int cellWidth, int cellHeight, Glyph glyph);
// A picture button strip: five cells as ButtonStrip's, each a light card with the
// pictogram; the pressed cell (the one shown for the chosen button) is framed and ticked.
Image PictureButtonStrip(int cellWidth, int cellHeight, Pictogram what);
// A level meter: `bands` lit bars side by side (green at the foot to red at the top,
// each band a shade of its own) and, last, the unlit bar they share; the whole strip is
// `width` wide, each cell width / (bands + 1).
Image MeterStrip(int width, int height, int bands);
// A list header strip read by x: 0-4 left edge, 5 fill, 6-10 right edge (normal),
// 11-15, 16, 17-21 the same in the hot look.
Image HeaderStrip(int width, int height);
// A small note on a disc, the recorded file's icon.
Image NoteIcon(int width, int height);
// The recorder's window: a title band, a dark panel behind REC and Stop, a dark well
// behind the level meter and a lighter field for the rest.
Image RecorderBackground(int width, int height);
// A picture of a wizard page: a light ground under the frame's band, which ends above
// the page title, a rule in the tint of `variant` under the title and a glow in a corner.
Image WizardPage(int width, int height, int variant);
// The maker's mark on a filter's property page: a film strip with a play arrow.
Image Logo(int width, int height);
// The two pictures a transition preview blends: variant 0 a warm evening scene,
// variant 1 a cool daytime one, each with shapes that show where a transition is.
Image ScenePicture(int width, int height, int variant);
// A toolbox glyph: one picture sliding over another.
Image ToolboxGlyph(int width, int height);
// A background with inset panels (lighter, bordered) at the given rectangles.
Image Backdrop(int width, int height, std::span<const Panel> panels);
// A background with dark rounded panels, for light captions drawn on them.
Image DarkPanels(int width, int height, std::span<const Panel> panels);
// A program icon: a rounded body with a white recording dot.
Image Icon(int width, int height);

}  // namespace skingen
