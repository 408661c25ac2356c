// skingen OUTPUT_DIR: draws every image of the catalogue into OUTPUT_DIR.
#include "catalogue.h"
#include "draw.h"
#include "product_pictures.h"
#include "wizard_pictures.h"

#include <cstdio>
#include <filesystem>
#include <string>

using namespace skingen;

namespace {
// Turns one catalogue entry into its picture. What `variant` means depends on the kind: a style, a
// pictogram, a glyph or a page number. For the button strips, width and height are those of one
// cell, so the image comes out wider than the entry says.
Image Draw(const Entry& e) {
    switch (e.kind) {
        case Kind::ButtonStrip:
            // The cast is unchecked, so catalogue variants follow the order of ButtonStyle: 0 is
            // Blue, 2 is SilverNavyLit. Reordering the enum would change the skins without an
            // error.
            return ButtonStrip(e.width, e.height, static_cast<ButtonStyle>(e.variant));
        case Kind::ProgressStrip:
            return ProgressStrip(e.width, e.height);
        case Kind::SpinStrip:
            return SpinStrip(e.width, e.height);
        case Kind::ComboArrow:
            return ComboArrowStrip(e.width, e.height);
        case Kind::Background:
            return Background(e.width, e.height);
        case Kind::Logo:
            return Logo(e.width, e.height);
        case Kind::StepStrip:
            // Seven cells show 0 to 6 lit marks.
            return StepStrip(e.width, e.height, 7);
        case Kind::SceneFirst:
            return ScenePicture(e.width, e.height, 0);
        case Kind::SceneSecond:
            return ScenePicture(e.width, e.height, 1);
        case Kind::Toolbox:
            return ToolboxGlyph(e.width, e.height);
        case Kind::RecordButton:
            return GlyphButtonStrip(e.width, e.height, Glyph::Record);
        case Kind::StopButton:
            return GlyphButtonStrip(e.width, e.height, Glyph::Stop);
        case Kind::MeterStrip:
            // Twenty lit bands and the unlit bar make 21 cells across the entry's whole width, so
            // a width of 210 gives cells of 10.
            return MeterStrip(e.width, e.height, 20);
        case Kind::HeaderStrip:
            return HeaderStrip(e.width, e.height);
        case Kind::ListIcon:
            return NoteIcon(e.width, e.height);
        case Kind::RecorderBackground:
            return RecorderBackground(e.width, e.height);
        case Kind::WizardPage:
            return WizardPage(e.width, e.height, e.variant);
        case Kind::Connection:
            return Connection(e.width, e.height, e.variant);
        case Kind::Backdrop:
            return Backdrop(e.width, e.height, e.panels);
        case Kind::DarkPanels:
            return DarkPanels(e.width, e.height, e.panels);
        case Kind::Icon:
            return Icon(e.width, e.height);
        case Kind::PictureButton:
            return PictureButtonStrip(e.width, e.height, static_cast<Pictogram>(e.variant));
        case Kind::GlyphButton:
            // Here too the enum's order counts: variant 3 is Folder.
            return GlyphButtonStrip(e.width, e.height, static_cast<Glyph>(e.variant));
        case Kind::HardwarePage:
            return HardwarePage(e.width, e.height, e.variant);
        case Kind::WriterPage:
            return WriterPage(e.width, e.height, e.variant);
        case Kind::DiscPage:
            return DiscPage(e.width, e.height, e.variant);
        case Kind::VideoTestPage:
            return VideoTestPage(e.width, e.height, e.variant);
        case Kind::AudioTestPage:
            return AudioTestPage(e.width, e.height, e.variant);
        case Kind::WizardFrame:
            return WizardFrame(e.width, e.height);
        case Kind::StarterBackground:
            return StarterBackground(e.width, e.height);
        case Kind::Splash:
            return Splash(e.width, e.height);
    }
    // Reached only when `kind` matches no case; the result is a single black pixel, which main
    // still writes out.
    return Image(1, 1);
}
bool EndsWith(const std::string& s, const char* tail) {
    std::string t(tail);
    // The length test must come first: with a shorter `s` the unsigned subtraction would wrap and
    // compare would throw. Case matters, so ".JPG" doesn't match ".jpg".
    return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: skingen OUTPUT_DIR\n");
        return 2;
    }
    std::error_code ec;
    // With `ec` passed, a failure here doesn't throw; if the directory can't be made, the first
    // write fails and reports it. A directory that already exists is fine.
    std::filesystem::create_directories(argv[1], ec);
    for (const Entry& e : Catalogue()) {
        std::string path = std::string(argv[1]) + "/" + e.file;
        Image img = Draw(e);
        // The file name alone picks the format: anything not ending in ".jpg" is written as .bmp.
        bool ok = EndsWith(path, ".jpg") ? WriteJpeg(img, path) : WriteBmp(img, path);
        if (!ok) {
            std::fprintf(stderr, "skingen: cannot write %s\n", path.c_str());
            // The first failure ends the run, leaving the images already written in place. Exit
            // code 1 means a failed write, 2 a wrong command line.
            return 1;
        }
    }
    return 0;
}
