#pragma once
// The program streams the splitter's tests play, each made once per test program
// (by the ffmpeg program, spumux and mplex) in a folder removed at exit.
#include <functional>
#include <string>

#include "testing/temp_dir.h"

namespace mpeg2splitter_test {

class Media {
public:
    static Media& Get();

    // DVD: MPEG-2 video (176x144, 25 fps, GOP 12), MPEG audio, two AC-3 (0x80, 0x81); 3 s.
    const std::string& Dvd();
    // The same made by the "vob" and "svcd" muxers, with MPEG audio.
    const std::string& Vob();
    const std::string& Svcd();
    // DVD with LPCM of 16 bits (0xA0) and 24 bits (0xA1).
    const std::string& Lpcm();
    // DVD with DTS (0x88).
    const std::string& Dts();
    // DVD with AC-3 and two subpicture streams (0x20, 0x21) added by spumux.
    const std::string& Subpictures();
    // DVD stream whose video is MPEG-1.
    const std::string& Mpeg1VideoDvd();
    // MPEG-1 systems: "mpeg" and "vcd" muxers.
    const std::string& Mpeg1System();
    const std::string& Vcd();
    // Bytes that are no program stream.
    const std::string& NotAStream();
    // mplex -f 8 of elementary streams the ffmpeg program wrote, and those inputs
    // ("m2v", "mp2", "ac3").
    const std::string& Mplex();
    std::string MplexInput(const std::string& extension);
    // 12 s of DVD video at 25 fps, GOP 12, with MPEG audio.
    const std::string& Long();

    // 8 s of PAL DVD (720x576, 25 fps) with two AC-3 streams (0x80, 0x81), as the ffmpeg
    // program's pal-dvd target writes it, and the title set's video object dvdauthor
    // makes of it.
    const std::string& PalDvd();
    const std::string& PalDvdVob();
    // Dvd() from a pack boundary half way in, as a second VOB file of a title starts: none
    // of its MPEG audio packets begins on a frame header.
    const std::string& MidStream();
    // 60 KB of a DVD video stream from a pack boundary after its first sequence header,
    // ending before the next.
    const std::string& NoSequenceHeader();

    // A DVD-Video folder (holding VIDEO_TS) that dvdauthor made of two titles: the first
    // with AC-3 (en, 440 Hz), AC-3 (de, 660 Hz), LPCM (xx) and subpictures fr, es; the
    // second with the first AC-3 only and one subpicture.
    const std::string& DvdFolder();
    // Its title set's IFO file and the title set's video object, which holds both titles.
    std::string TitleSetIfo() { return DvdFolder() + "/VIDEO_TS/VTS_01_0.IFO"; }
    std::string TitleSetVob() { return DvdFolder() + "/VIDEO_TS/VTS_01_1.VOB"; }

    const std::string& Folder() const { return m_dir.path(); }

private:
    Media() = default;
    const std::string& Make(std::string& slot, const std::string& name,
                            const std::function<bool(const std::string&)>& make);

    testing_support::TempDir m_dir;
    std::string m_dvd, m_vob, m_svcd, m_lpcm, m_dts, m_sub, m_mpeg1Video, m_mpeg1, m_vcd, m_junk, m_mplex, m_long,
        m_dvdFolder, m_palDvd, m_palDvdVob, m_midStream, m_noSequenceHeader;
};

}  // namespace mpeg2splitter_test
