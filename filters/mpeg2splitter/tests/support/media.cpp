/*
 * Makes the streams the tests read, by running ffmpeg, spumux, dvdauthor and mplex through the
 * shell and patching or cutting some results byte by byte. Media's accessors hand Make a slot, a
 * file name and a maker; the maker runs on the first request and later requests get the stored
 * path. Makers return whether the sample came out as wanted, and Make turns a false into a test
 * failure. Some samples build on others: PalDvdVob authors PalDvd's file, and MidStream cuts
 * Dvd's. Working files sit beside the target under names that extend its path.
 */
#include "support/media.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "support/streams.h"

namespace mpeg2splitter_test {

namespace {

// Quotes a path for the shell, so spaces survive; the path itself must contain no single quote.
std::string Q(const std::string& path) { return "'" + path + "'"; }

// Groups of at most 12 frames with up to two B-frames between references, so presentation order
// differs from coding order. The leading space lets it be appended straight to other arguments.
const std::string kVideo = " -c:v mpeg2video -g 12 -bf 2 -b:v 1M";

// Input 1 is mapped twice, so the same sound goes out as both MP2 and AC-3; input 2 becomes a
// second AC-3 stream.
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
// Two LPCM streams of different sample width: the encoder writes s16 as 16-bit and s32 as 24-bit
// samples, which are packed differently.
bool MakeLpcm(const std::string& p) {
    return Ffmpeg(TestInputs(2) + " -map 0:v -map 1:a -map 2:a" + kVideo +
                  " -c:a pcm_dvd -sample_fmt:a:0 s16 -sample_fmt:a:1 s32 -ac 2 -f dvd " + Q(p));
}
// The DTS encoder is marked experimental in ffmpeg and is refused without -strict -2.
bool MakeDts(const std::string& p) {
    return Ffmpeg(TestInputs(2) + " -map 0:v -map 1:a" + kVideo + " -c:a dca -strict -2 -ac 2 -f dvd " + Q(p));
}
bool AddSubpictures(const std::string& in, const std::string& out, const std::vector<int>& streams) {
    const std::string png = out + ".png", xml = out + ".xml";
    if (!Ffmpeg("-f lavfi -i 'color=c=black@0.0:size=176x144,format=rgba,"
                "drawbox=x=20:y=100:w=120:h=20:color=white@1.0:t=fill' -frames:v 1 " +
                Q(png)))
        return false;
    const std::string text =
        "<subpictures format=\"PAL\"><stream>"
        "<spu start=\"00:00:00.50\" end=\"00:00:01.50\" image=\"" +
        png +
        "\" force=\"yes\"/>"
        "<spu start=\"00:00:02.00\" end=\"00:00:02.50\" image=\"" +
        png +
        "\"/>"
        "</stream></subpictures>";
    WriteBytes(xml, Bytes(text.begin(), text.end()));
    std::string from = in;
    bool ok = true;
    for (size_t i = 0; i < streams.size() && ok; ++i) {
        const std::string to = i + 1 == streams.size() ? out : out + "." + std::to_string(i);
        ok = Run("spumux -s " + std::to_string(streams[i]) + " " + Q(xml) + " < " + Q(from) + " > " + Q(to) +
                 " 2>/dev/null");
        // An intermediate file is dropped once its pass has read it; the caller's `in` is left
        // alone.
        if (from != in) std::remove(from.c_str());
        from = to;
    }
    std::remove(png.c_str());
    std::remove(xml.c_str());
    return ok;
}

// Gives private stream 1 sub-stream `from` the id `to` in every packet: the ffmpeg
// program numbers each coding's streams from 0, while a DVD numbers all audio streams
// together (0x80 AC-3 and 0xA0 LPCM would both be audio stream 0).
bool RenumberSubStream(const std::string& path, BYTE from, BYTE to) {
    Bytes b = ReadBytes(path);
    // Positions are gathered first and patched after the walk, so the walk sees unchanged bytes.
    std::vector<size_t> renumber;
    ForEachPes(b, [&](BYTE id, size_t payload, size_t) {
        // 0xBD is private stream 1, whose payload starts with the sub-stream id.
        if (id == 0xBD && b[payload] == from) renumber.push_back(payload);
    });
    for (size_t at : renumber) b[at] = to;
    WriteBytes(path, b);
    return true;
}

bool MakeSubpictures(const std::string& p) {
    const std::string base = p + ".base";
    const bool ok =
        Ffmpeg(TestInputs(3, "720x576") + " -map 0:v -map 1:a" + kVideo + " -c:a ac3 -ac 2 -f dvd " + Q(base)) &&
        AddSubpictures(base, p, {0, 1});
    std::remove(base.c_str());
    return ok;
}

// Authors a title set with two program chains that carry different streams: the first has three
// audio and two subpicture streams, the second one audio stream and only subpicture stream 1.
bool MakeDvdFolder(const std::string& p) {
    const std::string first = p + ".1.vob", second = p + ".2.vob", base = p + ".base.vob", xml = p + ".xml";
    const std::string video = " -c:v mpeg2video -g 12 -b:v 3M";
    // The order matters: `base` is used for both VOBs, so the first must be finished before the
    // second encoding replaces it. The LPCM stream is third after AC-3 0x80 and 0x81, hence 0xA0
    // becomes 0xA2.
    bool ok = Ffmpeg(TestInputs(2, "720x576") + " -map 0:v -map 1:a -map 2:a -map 1:a" + video +
                     " -c:a:0 ac3 -c:a:1 ac3 -c:a:2 pcm_dvd -ac 2 -f dvd " + Q(base)) &&
              RenumberSubStream(base, 0xA0, 0xA2) && AddSubpictures(base, first, {0, 1}) &&
              Ffmpeg(TestInputs(2, "720x576") + " -map 0:v -map 1:a" + video + " -c:a ac3 -ac 2 -f dvd " + Q(base)) &&
              AddSubpictures(base, second, {1});
    const std::string text = "<dvdauthor dest=\"" + p +
                             "\"><vmgm/><titleset><titles>"
                             "<video format=\"pal\" aspect=\"4:3\"/>"
                             "<audio lang=\"en\"/><audio lang=\"de\"/><audio lang=\"xx\"/>"
                             "<subpicture lang=\"fr\"/><subpicture lang=\"es\"/>"
                             "<pgc><vob file=\"" +
                             first +
                             "\"/></pgc>"
                             "<pgc><vob file=\"" +
                             second +
                             "\"/></pgc>"
                             "</titles></titleset></dvdauthor>";
    WriteBytes(xml, Bytes(text.begin(), text.end()));
    ok = ok && Run("VIDEO_FORMAT=PAL dvdauthor -x " + Q(xml) + " >/dev/null 2>&1");
    for (const std::string& f : {first, second, base, xml}) std::remove(f.c_str());
    // dvdauthor leaves the stream number of every audio control entry 0; discs as
    // studios make them number each entry's stream, as here.
    for (const char* name : {"/VIDEO_TS/VTS_01_0.IFO", "/VIDEO_TS/VTS_01_0.BUP"}) {
        Bytes ifo = ReadBytes(p + name);
        // Reads an n-byte big-endian number, stopping at the end of the file. An empty file thus
        // gives 0 chains and the loop below does nothing.
        auto be = [&](size_t at, int n) {
            DWORD v = 0;
            for (int i = 0; i < n && at + static_cast<size_t>(i) < ifo.size(); ++i)
                v = v << 8 | ifo[at + static_cast<size_t>(i)];
            return static_cast<size_t>(v);
        };
        // The IFO stores the table's position in 2048-byte sectors: sector 1 means byte 2048.
        const size_t table = be(0xCC, 4) * 2048;
        for (size_t k = 0, chains = be(table, 2); k < chains; ++k) {
            // Entries of 8 bytes follow an 8-byte table header, and the last four bytes of each
            // are the chain's offset from the table start. For a table at 2048, chain 0's offset
            // is read at 2060; an offset of 16 puts the chain at 2064.
            const size_t chain = table + be(table + 8 + 8 * k + 4, 4);
            // Bit 7 marks an audio control entry as in use. Only those get their index as stream
            // number, so entry 2 becomes 0x82, while unused entries stay as they are.
            for (size_t i = 0; i < 8 && chain + 0x0D + 2 * i < ifo.size(); ++i)
                if (ifo[chain + 0x0C + 2 * i] & 0x80) ifo[chain + 0x0C + 2 * i] = static_cast<BYTE>(0x80 | i);
        }
        WriteBytes(p + name, ifo);
    }
    return ok;
}

bool MakeMpeg1VideoDvd(const std::string& p) {
    return Ffmpeg(TestInputs(2) + " -map 0:v -map 1:a -c:v mpeg1video -c:a mp2 -f dvd " + Q(p));
}
// Same codecs as MakeMpeg1VideoDvd, but -f mpeg writes MPEG-1 system packs and packet headers
// instead of MPEG-2 ones.
bool MakeMpeg1System(const std::string& p) {
    return Ffmpeg(TestInputs(2) + " -map 0:v -map 1:a -c:v mpeg1video -c:a mp2 -f mpeg " + Q(p));
}
bool MakeVcd(const std::string& p) {
    return Ffmpeg(TestInputs(2, "352x288") + " -map 0:v -map 1:a -c:v mpeg1video -c:a mp2 -f vcd " + Q(p));
}
bool MakeJunk(const std::string& p) {
    Bytes b(300000);
    // A fixed pattern, the same on every run: the product is shifted, then cut to its low byte, so
    // i = 1 gives 7919 >> 3 = 989, stored as 221.
    for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<BYTE>(i * 7919 >> 3);
    WriteBytes(p, b);
    return true;
}
// The elementary streams are kept beside the multiplexed file, because MplexInput hands out their
// paths.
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
    return Ffmpeg(TestInputs(12) + " -map 0:v -map 1:a" + kVideo + " -c:a mp2 -f dvd " + Q(p));
}

// The lavfi sources have no end of their own, so -t 8 is what stops the encoding.
bool MakePalDvd(const std::string& p) {
    return Ffmpeg(
        "-f lavfi -i testsrc2=size=720x576:rate=25 -f lavfi -i sine=f=440:sample_rate=48000"
        " -f lavfi -i sine=f=1000:sample_rate=48000 -t 8 -map 0:v -map 1:a -map 2:a -target pal-dvd -c:a ac3 " +
        Q(p));
}

// Passes a stream through dvdauthor and keeps only the title VOB. The disc folder lies next to
// `p`, so the rename stays within one file system.
bool AuthorVob(const std::string& stream, const std::string& p) {
    const std::string folder = p + ".dvd", xml = p + ".xml";
    const std::string text = "<dvdauthor dest=\"" + folder +
                             "\"><vmgm/><titleset><titles><video format=\"pal\"/><pgc><vob file=\"" + stream +
                             "\"/></pgc></titles></titleset></dvdauthor>";
    WriteBytes(xml, Bytes(text.begin(), text.end()));
    const bool ok = Run("VIDEO_FORMAT=PAL dvdauthor -x " + Q(xml) + " >/dev/null 2>&1") &&
                    std::rename((folder + "/VIDEO_TS/VTS_01_1.VOB").c_str(), p.c_str()) == 0;
    std::remove(xml.c_str());
    std::error_code ec;
    // The error_code overload keeps a failed clean-up from throwing; it does not affect the
    // result.
    std::filesystem::remove_all(folder, ec);
    return ok;
}

// Looks for the pack start code 00 00 01 BA; false when fewer than four bytes remain.
bool StartsPack(const Bytes& b, size_t at) {
    return at + 4 <= b.size() && b[at] == 0 && b[at + 1] == 0 && b[at + 2] == 1 && b[at + 3] == 0xBA;
}

// Matches twelve sync bits plus the MPEG-1 bit: FF FD passes, the MPEG-2 low-rate FF F5 does not.
// Needs two readable bytes.
bool IsMpegAudioFrameHeader(const BYTE* p) { return p[0] == 0xFF && (p[1] & 0xF8) == 0xF8; }

// Keeps the second half of a stream, succeeding only if no 0xC0 audio packet in it starts on a
// frame header. A reader of the sample then has to find the first frame inside a payload.
bool MakeMidStream(const std::string& whole, const std::string& p) {
    const Bytes b = ReadBytes(whole);
    // Rounds the middle down to a 2048-byte pack boundary: 1000000 bytes are cut at 499712. The
    // check below confirms a pack starts there.
    const size_t cut = b.size() / 2 / 2048 * 2048;
    if (!StartsPack(b, cut)) return false;
    const Bytes tail(b.begin() + static_cast<ptrdiff_t>(cut), b.end());
    bool framed = false;
    ForEachPes(tail, [&](BYTE id, size_t payload, size_t end) {
        if (id == 0xC0 && end - payload >= 4 && IsMpegAudioFrameHeader(tail.data() + payload)) framed = true;
    });
    WriteBytes(p, tail);
    return !framed;
}

// Returns b.size() when there is no sequence header at or after `from`.
size_t FindSequenceHeader(const Bytes& b, size_t from) {
    static const BYTE code[4] = {0, 0, 1, 0xB3};
    return static_cast<size_t>(std::search(b.begin() + static_cast<ptrdiff_t>(from), b.end(), code, code + 4) -
                               b.begin());
}

bool MakeNoSequenceHeader(const std::string& p) {
    const std::string whole = p + ".whole";
    const bool made =
        Ffmpeg("-f lavfi -i testsrc2=size=720x576:rate=25:duration=1 -c:v mpeg2video -g 12 -b:v 6M -f dvd " + Q(whole));
    const Bytes b = ReadBytes(whole);
    std::remove(whole.c_str());
    if (!made) return false;
    // Starts at the pack after the one holding the first sequence header: a header at byte 2100
    // gives 4096. With no header found, this lies past the end and StartsPack fails.
    const size_t start = (FindSequenceHeader(b, 0) / 2048 + 1) * 2048;
    // 60 KB is well inside the first group of pictures: 12 frames at 25 per second and 6 Mbit/s
    // average about 360 KB. The return value confirms that no later header slipped in.
    const size_t end = start + 60 * 1024;
    if (!StartsPack(b, start) || end > b.size()) return false;
    const Bytes cut(b.begin() + static_cast<ptrdiff_t>(start), b.begin() + static_cast<ptrdiff_t>(end));
    WriteBytes(p, cut);
    return FindSequenceHeader(cut, 0) == cut.size();
}

}  // namespace

Media& Media::Get() {
    static Media media;
    return media;
}

const std::string& Media::Make(std::string& slot, const std::string& name,
                               const std::function<bool(const std::string&)>& make) {
    // An empty slot means not made yet. It is filled even after a failure, so a broken maker is
    // reported once and not run again. EXPECT is used because ASSERT cannot return from a function
    // with a result.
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
const std::string& Media::PalDvd() { return Make(m_palDvd, "paldvd.mpg", MakePalDvd); }
const std::string& Media::PalDvdVob() {
    // PalDvd() is called inside the maker, so the source is encoded only if this VOB has to be
    // made.
    return Make(m_palDvdVob, "paldvd.vob", [this](const std::string& p) { return AuthorVob(PalDvd(), p); });
}
const std::string& Media::MidStream() {
    return Make(m_midStream, "midstream.vob", [this](const std::string& p) { return MakeMidStream(Dvd(), p); });
}
const std::string& Media::NoSequenceHeader() {
    return Make(m_noSequenceHeader, "nosequenceheader.vob", MakeNoSequenceHeader);
}
// The path is a directory here, the one that holds VIDEO_TS.
const std::string& Media::DvdFolder() { return Make(m_dvdFolder, "dvd", MakeDvdFolder); }

}  // namespace mpeg2splitter_test
