#pragma once
// The skin images the suite names: one row per file, in the cell sizes the
// controls cut them into.
#include <span>

namespace skingen {

enum class Kind {
    ButtonStrip,  // variant: the ButtonStyle
    ProgressStrip,
    SpinStrip,
    ComboArrow,
    Background,
    Logo,
    StepStrip,
    SceneFirst,
    SceneSecond,
    Toolbox,
    RecordButton,
    StopButton,
    MeterStrip,
    HeaderStrip,
    ListIcon,
    RecorderBackground,
    WizardPage,
    Connection,
    Backdrop,
    DarkPanels,
    Icon,
    PictureButton,  // variant: the Pictogram
    GlyphButton,    // variant: the Glyph
    HardwarePage,   // variant: the tint, as WizardPage
    WriterPage,     // the same
    DiscPage,       // the same
    VideoTestPage,  // the same
    AudioTestPage,  // the same
    WizardFrame,
    StarterBackground,
    Splash
};

// A rectangle of a backdrop drawn as an inset panel (a dark one for DarkPanels).
struct Panel {
    int x, y, width, height;
};

struct Entry {
    const char* file;
    Kind kind;
    int width;  // of one cell for the strips, of the whole picture otherwise
    int height;
    int variant = 0;                     // the tint, connection, pictogram or glyph, by kind
    std::span<const Panel> panels = {};  // Backdrop only
};

std::span<const Entry> Catalogue();

}  // namespace skingen
