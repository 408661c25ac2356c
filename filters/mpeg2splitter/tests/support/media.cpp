#include "support/media.h"

#include <gtest/gtest.h>

#include "support/streams.h"

namespace mpeg2splitter_test {

namespace {

std::string Q(const std::string& path) { return "'" + path + "'"; }

const std::string kVideo = " -c:v mpeg2video -g 12 -bf 2 -b:v 1M";

bool MakeDvd(const std::string& p) {
    return Ffmpeg(TestInputs(3) + " -map 0:v -map 1:a -map 1:a -map 2:a" + kVideo +
                  " -c:a:0 mp2 -c:a:1 ac3 -c:a:2 ac3 -ac 2 -f dvd " + Q(p));
}
bool MakeVob(const std::string& p) {
    return Ffmpeg(TestInputs(2) + " -map 0:v -map 1:a" + kVideo + " -c:a mp2 -f vob " + Q(p));
}
bool MakeSvcd(const std::string& p) {
    return Ffmpeg(TestInputs(2, "480x576") + " -map 0:v -map 1:a" + kVideo + " -c:a mp2 -f svcd " + Q(p));
}
bool MakeLpcm(const std::string& p) {
    return Ffmpeg(TestInputs(2) + " -map 0:v -map 1:a -map 2:a" + kVideo +
                  " -c:a pcm_dvd -sample_fmt:a:0 s16 -sample_fmt:a:1 s32 -ac 2 -f dvd " + Q(p));
}
bool MakeDts(const std::string& p) {
    return Ffmpeg(TestInputs(2) + " -map 0:v -map 1:a" + kVideo + " -c:a dca -strict -2 -ac 2 -f dvd " + Q(p));
}
bool MakeSubpictures(const std::string& p) {
    // A two-colour picture: a white bar on transparency, shown twice per stream.
    const std::string png = p + ".png", xml = p + ".xml", base = p + ".base", one = p + ".one";
    if (!Ffmpeg("-f lavfi -i 'color=c=black@0.0:size=176x144,format=rgba,"
                "drawbox=x=20:y=100:w=120:h=20:color=white@1.0:t=fill' -frames:v 1 " +
                Q(png)))
        return false;
    WriteBytes(xml, [&] {
        const std::string text =
            "<subpictures format=\"PAL\"><stream>"
            "<spu start=\"00:00:00.50\" end=\"00:00:01.50\" image=\"" +
            png +
            "\" force=\"yes\"/>"
            "<spu start=\"00:00:02.00\" end=\"00:00:02.50\" image=\"" +
            png +
            "\"/>"
            "</stream></subpictures>";
        return Bytes(text.begin(), text.end());
    }());
    const bool ok =
        Ffmpeg(TestInputs(3, "720x576") + " -map 0:v -map 1:a" + kVideo + " -c:a ac3 -ac 2 -f dvd " + Q(base)) &&
        Run("spumux -s 0 " + Q(xml) + " < " + Q(base) + " > " + Q(one) + " 2>/dev/null") &&
        Run("spumux -s 1 " + Q(xml) + " < " + Q(one) + " > " + Q(p) + " 2>/dev/null");
    for (const std::string& f : {png, xml, base, one}) std::remove(f.c_str());
    return ok;
}
bool MakeMpeg1VideoDvd(const std::string& p) {
    return Ffmpeg(TestInputs(2) + " -map 0:v -map 1:a -c:v mpeg1video -c:a mp2 -f dvd " + Q(p));
}
bool MakeMpeg1System(const std::string& p) {
    return Ffmpeg(TestInputs(2) + " -map 0:v -map 1:a -c:v mpeg1video -c:a mp2 -f mpeg " + Q(p));
}
bool MakeVcd(const std::string& p) {
    return Ffmpeg(TestInputs(2, "352x288") + " -map 0:v -map 1:a -c:v mpeg1video -c:a mp2 -f vcd " + Q(p));
}
bool MakeJunk(const std::string& p) {
    Bytes b(300000);
    for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<BYTE>(i * 7919 >> 3);
    WriteBytes(p, b);
    return true;
}
bool MakeMplex(const std::string& p) {
    return Ffmpeg("-f lavfi -i testsrc2=size=720x576:rate=25:duration=3 -c:v mpeg2video -g 12 -b:v 4M -f mpeg2video " +
                  Q(p + ".m2v")) &&
           Ffmpeg("-f lavfi -i sine=frequency=440:sample_rate=48000:duration=3 -c:a mp2 -b:a 192k -f mp2 " +
                  Q(p + ".mp2")) &&
           Ffmpeg("-f lavfi -i sine=frequency=660:sample_rate=48000:duration=3 -c:a ac3 -ac 2 -f ac3 " +
                  Q(p + ".ac3")) &&
           Run("mplex -v 0 -f 8 -o " + Q(p) + " " + Q(p + ".m2v") + " " + Q(p + ".mp2") + " " + Q(p + ".ac3") +
               " 2>/dev/null");
}
bool MakeLong(const std::string& p) {
    return Ffmpeg(TestInputs(12) + " -map 0:v -map 1:a" + kVideo + " -c:a mp2 -output_ts_offset 0.5 -f dvd " + Q(p));
}

}  // namespace

Media& Media::Get() {
    static Media media;
    return media;
}

const std::string& Media::Make(std::string& slot, const std::string& name, bool (*make)(const std::string&)) {
    if (slot.empty()) {
        const std::string path = m_dir.file(name);
        EXPECT_TRUE(make(path)) << "making " << name;
        slot = path;
    }
    return slot;
}

const std::string& Media::Dvd() { return Make(m_dvd, "dvd.vob", MakeDvd); }
const std::string& Media::Vob() { return Make(m_vob, "vob.vob", MakeVob); }
const std::string& Media::Svcd() { return Make(m_svcd, "svcd.mpg", MakeSvcd); }
const std::string& Media::Lpcm() { return Make(m_lpcm, "lpcm.vob", MakeLpcm); }
const std::string& Media::Dts() { return Make(m_dts, "dts.vob", MakeDts); }
const std::string& Media::Subpictures() { return Make(m_sub, "subpictures.vob", MakeSubpictures); }
const std::string& Media::Mpeg1VideoDvd() { return Make(m_mpeg1Video, "mpeg1video.vob", MakeMpeg1VideoDvd); }
const std::string& Media::Mpeg1System() { return Make(m_mpeg1, "system.mpg", MakeMpeg1System); }
const std::string& Media::Vcd() { return Make(m_vcd, "vcd.mpg", MakeVcd); }
const std::string& Media::NotAStream() { return Make(m_junk, "junk.bin", MakeJunk); }
const std::string& Media::Mplex() { return Make(m_mplex, "mplex.mpg", MakeMplex); }
std::string Media::MplexInput(const std::string& extension) { return Mplex() + "." + extension; }
const std::string& Media::Long() { return Make(m_long, "long.vob", MakeLong); }

}  // namespace mpeg2splitter_test
