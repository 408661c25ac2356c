// The skin images the suite names: one row per file, in the cell sizes the controls cut them into.
#include "catalogue.h"

#include "draw.h"
#include "glyphs.h"
#include "pictograms.h"

namespace skingen {

namespace {
// The advanced mode's main window: page area, file list, the buttons under it.
constexpr Panel kAdvancedMainPanels[] = {{3, 71, 781, 609}, {790, 82, 145, 545}, {785, 621, 151, 41}};
// The capture page: the column of its Start, Stop and Option buttons and their captions.
constexpr Panel kCapturePagePanels[] = {{676, 196, 92, 342}};

// The size means different things by kind. ButtonStrip takes one cell and draws five side by side,
// so 80x30 gives a picture 400 wide, while ProgressStrip and MeterStrip divide the size they are
// given. The variant is a plain int because its meaning also depends on the kind, hence the casts
// from the enums. For Connection it is a set of bits: 5 is 4 + 1, a camcorder by S-Video with the
// USB box, and must agree with the file name. Panels are painted in array order, so where the main
// window's last two overlap, in rows 621 to 626, the later one covers the earlier.
constexpr Entry kEntries[] = {
    {"button_80x30.bmp", Kind::ButtonStrip, 80, 30},
    {"button_100x36.bmp", Kind::ButtonStrip, 100, 36},
    {"progress_200x20.bmp", Kind::ProgressStrip, 200, 20},
    {"spin_16x24.bmp", Kind::SpinStrip, 16, 24},
    {"combo_arrow_16x27.bmp", Kind::ComboArrow, 16, 27},
    {"background_640x480.jpg", Kind::Background, 640, 480},
    {"background_950x680.jpg", Kind::Background, 950, 680},
    {"background_781x609.jpg", Kind::Background, 781, 609},
    {"splitter_logo_131x67.bmp", Kind::Logo, 131, 67},
    {"wizard_button_238x42.bmp", Kind::ButtonStrip, 238, 42, static_cast<int>(ButtonStyle::Silver)},
    {"wizard_progress_290x30.bmp", Kind::ProgressStrip, 290, 30},
    {"wizard_step_128x31.bmp", Kind::StepStrip, 128, 31},
    {"wizard_page_763x540.jpg", Kind::WizardPage, 763, 540, 0},
    {"filter_logo_152x68.bmp", Kind::Logo, 152, 68},
    // The starter.
    {"starter_button_378x38.bmp", Kind::ButtonStrip, 378, 38, static_cast<int>(ButtonStyle::SilverNavyLit)},
    {"starter_exit_188x34.bmp", Kind::ButtonStrip, 188, 34, static_cast<int>(ButtonStyle::BlueNavyLit)},
    {"starter_background_788x600.jpg", Kind::StarterBackground, 788, 600},
    // The transition control and its skin.
    {"trans_button_24x24.bmp", Kind::ButtonStrip, 24, 24},
    {"trans_icon1_48x56.bmp", Kind::SceneFirst, 48, 56},
    {"trans_icon2_48x56.bmp", Kind::SceneSecond, 48, 56},
    {"trans_preview1_160x120.bmp", Kind::SceneFirst, 160, 120},
    {"trans_preview2_160x120.bmp", Kind::SceneSecond, 160, 120},
    {"trans_frame1_40x32.bmp", Kind::SceneFirst, 40, 32},
    {"trans_frame2_40x32.bmp", Kind::SceneSecond, 40, 32},
    {"trans_toolbox_16x15.bmp", Kind::Toolbox, 16, 15},
    // The audio recorder's window.
    {"recorder_671x480.jpg", Kind::RecorderBackground, 671, 480},
    {"recorder_rec_59x61.bmp", Kind::RecordButton, 59, 61},
    {"recorder_stop_59x58.bmp", Kind::StopButton, 59, 58},
    {"button_189x32.bmp", Kind::ButtonStrip, 189, 32},
    {"button_63x32.bmp", Kind::ButtonStrip, 63, 32},
    {"button_38x22.bmp", Kind::ButtonStrip, 38, 22},
    {"button_30x22.bmp", Kind::ButtonStrip, 30, 22},
    {"button_21x21.bmp", Kind::ButtonStrip, 21, 21},
    {"button_20x21.bmp", Kind::ButtonStrip, 20, 21},
    {"minimize_19x21.bmp", Kind::GlyphButton, 19, 21, static_cast<int>(Glyph::Minimize)},
    {"spin_16x27.bmp", Kind::SpinStrip, 16, 27},
    {"progress_214x8.bmp", Kind::ProgressStrip, 214, 8},
    {"meter_483x61.bmp", Kind::MeterStrip, 483, 61},
    {"header_22x27.bmp", Kind::HeaderStrip, 22, 27},
    {"list_icon_16x16.bmp", Kind::ListIcon, 16, 16},
    {"recorder_icon_32x32.bmp", Kind::ListIcon, 32, 32},
    {"wizard_frame_788x600.jpg", Kind::WizardFrame, 788, 600},
    {"wizard_page_no_writer_763x540.jpg", Kind::WriterPage, 763, 540, 5},
    {"wizard_page_writer_763x540.jpg", Kind::WizardPage, 763, 540, 0},
    {"wizard_page_disc_763x540.jpg", Kind::DiscPage, 763, 540, 1},
    {"wizard_page_connect_763x540.jpg", Kind::WizardPage, 763, 540, 2},
    {"wizard_page_capture_763x540.jpg", Kind::HardwarePage, 763, 540, 3},
    {"wizard_page_video_763x540.jpg", Kind::VideoTestPage, 763, 540, 4},
    {"wizard_page_audio_763x540.jpg", Kind::AudioTestPage, 763, 540, 6},
    {"wizard_page_devices_763x540.jpg", Kind::WizardPage, 763, 540, 7},
    {"wizard_connection_vcr_usb_composite_735x390.jpg", Kind::Connection, 735, 390, 0},
    {"wizard_connection_vcr_usb_svideo_735x390.jpg", Kind::Connection, 735, 390, 1},
    {"wizard_connection_vcr_pci_composite_735x390.jpg", Kind::Connection, 735, 390, 2},
    {"wizard_connection_vcr_pci_svideo_735x390.jpg", Kind::Connection, 735, 390, 3},
    {"wizard_connection_cam_usb_composite_735x390.jpg", Kind::Connection, 735, 390, 4},
    {"wizard_connection_cam_usb_svideo_735x390.jpg", Kind::Connection, 735, 390, 5},
    {"wizard_connection_cam_pci_composite_735x390.jpg", Kind::Connection, 735, 390, 6},
    {"wizard_connection_cam_pci_svideo_735x390.jpg", Kind::Connection, 735, 390, 7},
    {"wizard_back_191x34.bmp", Kind::ButtonStrip, 191, 34},
    {"wizard_cancel_188x34.bmp", Kind::ButtonStrip, 188, 34},
    {"wizard_next_182x34.bmp", Kind::ButtonStrip, 182, 34},
    {"wizard_setting_77x42.bmp", Kind::GlyphButton, 77, 42, static_cast<int>(Glyph::Settings)},
    {"wizard_browse_38x22.bmp", Kind::GlyphButton, 38, 22, static_cast<int>(Glyph::Folder)},
    // The picture buttons of the device page: capture hardware, connector, player.
    {"picture_usb_218x93.bmp", Kind::PictureButton, 218, 93, static_cast<int>(Pictogram::UsbDevice)},
    {"picture_pci_219x93.bmp", Kind::PictureButton, 219, 93, static_cast<int>(Pictogram::PciCard)},
    {"picture_composite_218x93.bmp", Kind::PictureButton, 218, 93, static_cast<int>(Pictogram::Composite)},
    {"picture_svideo_219x93.bmp", Kind::PictureButton, 219, 93, static_cast<int>(Pictogram::SVideo)},
    {"picture_vcr_218x93.bmp", Kind::PictureButton, 218, 93, static_cast<int>(Pictogram::Vcr)},
    {"picture_camcorder_219x93.bmp", Kind::PictureButton, 219, 93, static_cast<int>(Pictogram::Camcorder)},
    // The editor component's skin (one button strip).
    {"button_80x24.bmp", Kind::ButtonStrip, 80, 24},
    // The advanced mode: its buttons, main window, page, splash and icon.
    {"button_132x28.bmp", Kind::ButtonStrip, 132, 28},
    {"button_189x40.bmp", Kind::ButtonStrip, 189, 40},
    {"button_188x40.bmp", Kind::ButtonStrip, 188, 40},
    {"button_187x40.bmp", Kind::ButtonStrip, 187, 40},
    {"button_40x35.bmp", Kind::ButtonStrip, 40, 35},
    {"button_32x35.bmp", Kind::ButtonStrip, 32, 35},
    {"button_37x35.bmp", Kind::ButtonStrip, 37, 35},
    {"button_38x35.bmp", Kind::ButtonStrip, 38, 35},
    {"advanced_main_950x680.jpg", Kind::Backdrop, 950, 680, 0, kAdvancedMainPanels},
    {"page_778x613.jpg", Kind::DarkPanels, 778, 613, 0, kCapturePagePanels},
    // The capture page: its progress bar, Start, Stop and Option buttons.
    {"progress_320x8.bmp", Kind::ProgressStrip, 320, 8},
    {"record_64x63.bmp", Kind::RecordButton, 64, 63},
    {"stop_64x64.bmp", Kind::StopButton, 64, 64},
    {"option_64x65.bmp", Kind::GlyphButton, 64, 65, static_cast<int>(Glyph::Settings)},
    {"splash_600x430.jpg", Kind::Splash, 600, 430},
    {"icon_32x32.bmp", Kind::Icon, 32, 32},
};
}  // namespace

// Returns a view of the table, not a copy. The table, its file names and the panel arrays its rows
// point to all have static storage, so the span and everything reached through it stay valid for
// the whole run. A panel array added for a new row must live as long, since the row keeps only a
// span of it. The span takes its length from the array, so adding a row needs no change here, and
// callers see the rows in the order written and cannot modify them. The table is a compile-time
// constant, so this may be called even while other static objects are being initialised.
std::span<const Entry> Catalogue() { return kEntries; }

}  // namespace skingen
