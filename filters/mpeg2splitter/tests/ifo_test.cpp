// The DVD IFO reader: blocks read through ISplitterStreamInfo from title sets that
// dvdauthor made, against libdvdread and lsdvd; hostile IFO files built byte by
// byte; and the reader's file object.
#include <gtest/gtest.h>

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>

#include <cstring>
#include <functional>
#include <map>
#include <sstream>

#include "ifo_reader.h"
#include "languages.h"
#include "stream_file.h"
#include "support/ifo_bytes.h"
#include "support/media.h"
#include "support/splitter_graph.h"
#include "support/streams.h"
#include "testing/media_probe.h"

using namespace mpeg2splitter_test;
using mpeg2splitter::CIfoReader;
using mpeg2splitter::InitStreamInfo;
using mpeg2splitter::StreamFile;

namespace {

// What libdvdread reads of one program chain of the title set.
struct ChainFacts {
    struct Audio {
        int index;   // of the attribute record and control entry
        int stream;  // number within the title set
        int format;  // 0 AC-3, 2 MPEG-1, 3 MPEG-2 ext, 4 LPCM, 6 DTS
        BYTE lang[2];
        int channels;
    };
    struct Subpicture {
        int index;
        int stream;
        BYTE lang[2];
    };
    std::vector<Audio> audio;
    std::vector<Subpicture> subpictures;
    BYTE palette[16][3];
    bool fourByThree;  // the subpicture streams of the 4:3 fields apply
};

// Returns empty facts when the disc or its title set does not open, which the caller's check for
// audio streams turns into a failure. `chain` is used as an index without a check, so it has to
// exist in title set 1.
ChainFacts ReadWithLibdvdread(const std::string& folder, int chain) {
    ChainFacts facts{};
    dvd_reader_t* dvd = DVDOpen(folder.c_str());
    if (!dvd) return facts;
    ifo_handle_t* ifo = ifoOpen(dvd, 1);
    if (ifo) {
        const vtsi_mat_t* mat = ifo->vtsi_mat;
        const pgc_t* pgc = ifo->vts_pgcit->pgci_srp[chain].pgc;
        facts.fourByThree = mat->vts_video_attr.permitted_df & 1;
        for (int i = 0; i < mat->nr_of_vts_audio_streams; ++i) {
            const uint16_t control = pgc->audio_control[i];
            // The top bit says that the chain uses this stream. Unused ones are skipped, so a
            // position in the vector can differ from `index`: with records 0 and 2 in use,
            // audio[1].index is 2.
            if (!(control & 0x8000)) continue;
            const audio_attr_t& a = mat->vts_audio_attr[i];
            // A control word of 0x8100 gives stream 1. The language is two letters in one 16-bit
            // number, first letter on top, so 0x656E becomes 'e', 'n'. The channel field holds the
            // count less one.
            facts.audio.push_back({i,
                                   (control >> 8) & 7,
                                   a.audio_format,
                                   {static_cast<BYTE>(a.lang_code >> 8), static_cast<BYTE>(a.lang_code)},
                                   a.channels + 1});
        }
        for (int i = 0; i < mat->nr_of_vts_subp_streams; ++i) {
            const uint32_t control = pgc->subp_control[i];
            if (!(control & 0x80000000u)) continue;
            const subp_attr_t& s = mat->vts_subp_attr[i];
            // The number comes from the top byte, which is the one for 4:3 pictures: 0x83000000
            // gives stream 3. The comparison with the reader rests on this, hence `fourByThree`.
            facts.subpictures.push_back({i,
                                         static_cast<int>((control >> 24) & 0x1F),
                                         {static_cast<BYTE>(s.lang_code >> 8), static_cast<BYTE>(s.lang_code)}});
        }
        // Each entry is a 32-bit number with an unused top byte. The shifts 16, 8 and 0 take the
        // rest from the top down, so 0x00108080 becomes 0x10, 0x80, 0x80.
        for (int k = 0; k < 16; ++k)
            for (int j = 0; j < 3; ++j) facts.palette[k][j] = static_cast<BYTE>(pgc->palette[k] >> (16 - 8 * j));
        // The IFO handle belongs to the open disc, so it is closed first.
        ifoClose(ifo);
    }
    DVDClose(dvd);
    return facts;
}

// lsdvd's "Audio:" or "Subtitle:" lines of one title: attribute number (from 1) ->
// (language code, channels).
std::map<int, std::pair<std::string, int>> Lsdvd(const std::string& folder, int title, const char* kind) {
    // lsdvd counts titles from 1, the reader from 0.
    std::istringstream lines(testing_support::CommandOutput("lsdvd -a -s -t " + std::to_string(title + 1) + " '" +
                                                            folder + "' 2>/dev/null"));
    std::map<int, std::pair<std::string, int>> found;
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find(kind);
        const size_t lang = line.find("Language: ");
        // Other output, such as the title's summary line, lacks the kind or the language and is
        // passed over.
        if (at == std::string::npos || lang == std::string::npos) continue;
        const size_t ch = line.find("Channels: ");
        // stoi skips the space and stops at the comma, and both labels are 10 characters long.
        // "Audio: 1, Language: en - English, Channels: 2" gives 1 -> ("en", 2); a subtitle line
        // has no channels and gets 0.
        found[std::stoi(line.substr(at + std::strlen(kind)))] = {
            line.substr(lang + 10, 2), ch == std::string::npos ? 0 : std::stoi(line.substr(ch + 10))};
    }
    return found;
}

class IfoReader : public SplitterGraph {
protected:
    // LoadIfo through the filter's interface for program chain `title`.
    HRESULT Load(const std::string& path, int title, StreamInfoBlock* block) {
        auto* info = Query<ISplitterStreamInfo>(Splitter(), IID_ISplitterStreamInfo);
        if (!info) return E_NOINTERFACE;
        // The title has to be set before LoadIfo, which picks the chain while it reads.
        info->SetTitle(title);
        HRESULT hr = info->LoadIfo(path.c_str());
        // Fetched even after a failed load, so that a caller can see what the filter holds then.
        info->GetStreamInfo(block);
        return hr;
    }
};

TEST_F(IfoReader, TitlesReadAsLibdvdreadAndLsdvdSeeThem) {
    Media& m = Media::Get();
    const std::string folder = m.DvdFolder();
    for (int title : {0, 1}) {
        SCOPED_TRACE(title);
        const ChainFacts facts = ReadWithLibdvdread(folder, title);
        // Also catches a disc that libdvdread could not open, which would otherwise make the loops
        // below pass without comparing anything.
        ASSERT_FALSE(facts.audio.empty());
        ASSERT_TRUE(facts.fourByThree);
        StreamInfoBlock block;
        ASSERT_EQ(S_OK, Load(m.TitleSetIfo(), title, &block));

        ASSERT_EQ(static_cast<int>(facts.audio.size()), block.audioCount);
        bool ac3 = false, lpcm = false;
        for (size_t i = 0; i < facts.audio.size(); ++i) {
            const ChainFacts::Audio& a = facts.audio[i];
            const AudioStreamEntry& e = block.audio[i];
            // The ids and kind that the attribute's format calls for: AC-3 stream 1 is 0xBD with
            // 0x81, kind 33, and MPEG-1 stream 0 is 0 with 0xC0, kind 0. A format not listed gets
            // kind -1 and a name of "?", so it fails here instead of going unchecked.
            struct Coding {
                BYTE first, second;
                int kind;
                const char* name;
            } coding = a.format == 0   ? Coding{0xBD, static_cast<BYTE>(0x80 + a.stream), 33, "AC3"}
                       : a.format == 2 ? Coding{0, static_cast<BYTE>(0xC0 + a.stream), 0, "MPEG1"}
                       : a.format == 3 ? Coding{0, static_cast<BYTE>(0xC8 + a.stream), 0, "MPEG2ext"}
                       : a.format == 4 ? Coding{0xBD, static_cast<BYTE>(0xA0 + a.stream), 34, "LPCM"}
                                       : Coding{0, 0, -1, "?"};
            EXPECT_EQ(coding.first, e.firstId) << i;
            EXPECT_EQ(coding.second, e.secondId) << i;
            EXPECT_EQ(coding.kind, e.kind) << i;
            EXPECT_EQ(a.channels, e.channels) << i;
            char text[256];
            // The display text is rebuilt from libdvdread's facts, for example "AC3[0x80] -
            // English", so it checks number and language together.
            std::snprintf(text, sizeof text, "%s[0x%x] - %s", coding.name, coding.second,
                          mpeg2splitter::LanguageName(a.lang));
            EXPECT_STREQ(text, e.text) << i;
            // Collected over the whole list, because the block's two flags have to say whether at
            // least one such stream is in this chain.
            ac3 |= e.kind == 33;
            lpcm |= e.kind == 34;
        }
        EXPECT_EQ(ac3, block.hasAc3 != 0);
        EXPECT_EQ(lpcm, block.hasLpcm != 0);

        ASSERT_EQ(static_cast<int>(facts.subpictures.size()), block.subpictureCount);
        for (size_t i = 0; i < facts.subpictures.size(); ++i) {
            const SubpictureStreamEntry& e = block.subpictures[i];
            EXPECT_EQ(0xBD, e.streamId);
            // Sub-stream ids of subpictures start at 0x20 and follow the number in the control
            // word, not the position in the list: stream 3 is 0x23 even if it comes first.
            EXPECT_EQ(0x20 + facts.subpictures[i].stream, e.subId);
            char text[322];
            std::snprintf(text, sizeof text, "%s[0x%x]", mpeg2splitter::LanguageName(facts.subpictures[i].lang),
                          e.subId);
            EXPECT_STREQ(text, e.text);
        }
        EXPECT_EQ(0, std::memcmp(facts.palette, block.palette, sizeof block.palette));

        // lsdvd's languages and channels of the same attribute records.
        const auto audio = Lsdvd(folder, title, "Audio:");
        for (int i = 0; i < block.audioCount; ++i) {
            const auto& a = facts.audio[static_cast<size_t>(i)];
            // `index` counts attribute records from 0 and lsdvd from 1. The key is asserted first,
            // as `at` would throw without it.
            ASSERT_EQ(1u, audio.count(a.index + 1));
            EXPECT_EQ(audio.at(a.index + 1).second, block.audio[i].channels);
            EXPECT_EQ(0, std::memcmp(audio.at(a.index + 1).first.data(), a.lang, 2));
        }
        const auto subtitles = Lsdvd(folder, title, "Subtitle:");
        for (int i = 0; i < block.subpictureCount; ++i) {
            const auto& sp = facts.subpictures[static_cast<size_t>(i)];
            ASSERT_EQ(1u, subtitles.count(sp.index + 1));
            EXPECT_EQ(0, std::memcmp(subtitles.at(sp.index + 1).first.data(), sp.lang, 2));
        }
    }
    // The two titles differ, so the title index did choose the chain.
    StreamInfoBlock first, second;
    Load(m.TitleSetIfo(), 0, &first);
    Load(m.TitleSetIfo(), 1, &second);
    EXPECT_NE(first.subpictureCount, second.subpictureCount);
    // A title beyond the chains reads the first.
    StreamInfoBlock beyond;
    ASSERT_EQ(S_OK, Load(m.TitleSetIfo(), 7, &beyond));
    // Compares the whole block, unused entries included, so leftovers from the title loaded before
    // would show too.
    EXPECT_EQ(0, std::memcmp(&first, &beyond, sizeof first));
}

class HostileIfo : public testing_support::TempDirTest {};

TEST_F(HostileIfo, ForeignOrBrokenTablesFailOrStayBounded) {
    // `spoil` damages one thing in a sound file. `audio` and `subpictures` are compared when the
    // read succeeds; for a failing case they are placeholders.
    struct Case {
        const char* what;
        std::function<void(IfoBytes&)> spoil;
        bool loads;
        int audio, subpictures;
    } cases[] = {
        {"sound", [](IfoBytes&) {}, true, 2, 3},
        {"bad magic", [](IfoBytes& f) { f.b[3] = 'X'; }, false, 0, 0},
        {"table sector past the file", [](IfoBytes& f) { f.Be32(0xCC, 1000); }, false, 0, 0},
        {"table sector 0", [](IfoBytes& f) { f.Be32(0xCC, 0); }, false, 0, 0},
        {"table size 0xFFFFFFFF", [](IfoBytes& f) { f.Be32(2048 + 4, 0xFFFFFFFF); }, true, 2, 3},
        {"chain offset past the table", [](IfoBytes& f) { f.Be32(2048 + 12, 0x7FFFFFF0); }, false, 0, 0},
        {"chain running off the table", [](IfoBytes& f) { f.Be32(2048 + 12, 2048 - 100); }, false, 0, 0},
        {"chain count 0xFFFF", [](IfoBytes& f) { f.Be16(2048, 0xFFFF); }, false, 0, 0},
        {"no chains", [](IfoBytes& f) { f.Be16(2048, 0); }, false, 0, 0},
        {"counts 0xFFFF",
         [](IfoBytes& f) {
             // The block has room for 8 audio and 32 subpicture entries, so counts of 65535 must
             // be cut to these and not followed.
             f.Be16(0x202, 0xFFFF);
             f.Be16(0x254, 0xFFFF);
         },
         true, 8, 32},
        {"truncated table", [](IfoBytes& f) { f.b.resize(2048 + 40); }, false, 0, 0},
        {"only a header", [](IfoBytes& f) { f.b.resize(2048); }, false, 0, 0},
        {"shorter than a sector", [](IfoBytes& f) { f.b.resize(100); }, false, 0, 0},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so the damage of one does not carry over to the next.
        IfoBytes ifo(2, 3);
        c.spoil(ifo);
        const std::string path = tmp.file("VTS_01_0.IFO");
        WriteBytes(path, ifo.b);
        StreamInfoBlock block;
        InitStreamInfo(&block);
        block.audioCount = 77;  // a marker: a failed read leaves the block as it was
        // Copied after the marker is set, so that the comparison covers the marker as well as the
        // rest of the block.
        const StreamInfoBlock before = block;
        const bool loaded = CIfoReader::Read(path.c_str(), 0, &block);
        EXPECT_EQ(c.loads, loaded) << c.what;
        if (!loaded) {
            EXPECT_EQ(0, std::memcmp(&before, &block, sizeof block)) << c.what;
            // The remaining checks concern a block that was filled.
            continue;
        }
        EXPECT_EQ(c.audio, block.audioCount) << c.what;
        EXPECT_EQ(c.subpictures, block.subpictureCount) << c.what;
        // The filter's block has 0 here before a file is loaded, so 16 shows that the palette came
        // from the chain.
        EXPECT_EQ(16, block.palette[0][0]) << c.what;
    }
}

TEST_F(HostileIfo, DtsIsNoAc3AndTheTitleChoosesTheChain) {
    IfoBytes ifo(2, 0);
    // The coding sits in the top three bits of the attribute's first byte, so 6 becomes 0xC0.
    ifo.b[0x204] = 6 << 5;  // DTS
    // A second chain, at 300, whose only audio is the LPCM stream.
    ifo.Be16(2048, 2);
    // Table entries are 8 bytes long and follow an 8-byte head. The first entry's offset is at
    // 2048 + 12, so the second's is at 2048 + 20. It counts from the start of the table, which
    // puts the chain at 2048 + 300.
    ifo.Be32(2048 + 16 + 4, 300);
    for (size_t i = 0; i < 0xE4; ++i) ifo.b[2048 + 300 + i] = ifo.b[ifo.chain + i];
    // Clears the high byte of the first audio control word, and with it the bit that marks the
    // stream as in use, so the copy is left with the LPCM stream.
    ifo.b[2048 + 300 + 0x0C] = 0;
    const std::string path = tmp.file("VTS_01_0.IFO");
    WriteBytes(path, ifo.b);
    StreamInfoBlock block;
    InitStreamInfo(&block);
    ASSERT_TRUE(CIfoReader::Read(path.c_str(), 0, &block));
    ASSERT_EQ(2, block.audioCount);
    // DTS numbers start at 0x88, and this is stream 0.
    EXPECT_EQ(0x88, block.audio[0].secondId);
    EXPECT_EQ(0, block.audio[0].kind);  // listed, but no AC-3
    EXPECT_STREQ("DTS[0x88] - English", block.audio[0].text);
    EXPECT_EQ(0, block.hasAc3);
    EXPECT_EQ(1, block.hasLpcm);
    // Chain 1 is the copy. Both -1 and 2 lie outside the two chains and read the first one. The
    // LPCM stream keeps its id 0xa1 although it is now first in the list, since the id comes from
    // the control word.
    for (int title : {1, -1, 2}) {
        InitStreamInfo(&block);
        ASSERT_TRUE(CIfoReader::Read(path.c_str(), title, &block));
        EXPECT_EQ(title == 1 ? 1 : 2, block.audioCount) << title;
        EXPECT_STREQ(title == 1 ? "LPCM[0xa1] - English" : "DTS[0x88] - English", block.audio[0].text) << title;
    }
}

TEST_F(HostileIfo, LoadIfoFailsWithoutTouchingTheBlock) {
    IfoBytes ifo(1, 1);
    WriteBytes(tmp.file("good.IFO"), ifo.b);
    ifo.b[0] = 'X';
    WriteBytes(tmp.file("bad.IFO"), ifo.b);
    // SUCCEEDED and not S_OK, as CoInitialize returns S_FALSE on a thread that is already
    // initialised.
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    ASSERT_TRUE(RegisterSplitter());
    ISplitterStreamInfo* info = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_Mpeg2Splitter, nullptr, CLSCTX_INPROC_SERVER, IID_ISplitterStreamInfo,
                                     reinterpret_cast<void**>(&info)));
    StreamInfoBlock empty, loaded, after;
    // The block before a load: no streams, and a default palette that is not all zero, so a later
    // change to it can be told apart.
    info->GetStreamInfo(&empty);
    EXPECT_EQ(0, empty.audioCount);
    EXPECT_EQ(0, empty.palette[0][0]);
    EXPECT_EQ(255, empty.palette[1][0]);
    EXPECT_EQ(128, empty.palette[15][2]);
    EXPECT_EQ(S_OK, info->LoadIfo(tmp.file("good.IFO").c_str()));
    info->GetStreamInfo(&loaded);
    EXPECT_EQ(1, loaded.audioCount);
    const std::string tooLong = "/" + std::string(255, 'x');
    // The third path starts with the mark of a file list, which is refused here although the file
    // it names is good. The last one is 256 characters long.
    for (const std::string& path : {tmp.file("bad.IFO"), tmp.file("missing.IFO"),
                                    std::string(":" + tmp.file("good.IFO")), std::string(), tooLong}) {
        EXPECT_EQ(E_FAIL, info->LoadIfo(path.c_str())) << path;
        info->GetStreamInfo(&after);
        // Compared with the block of the good file and not with the empty one: a failed load keeps
        // what an earlier load brought.
        EXPECT_EQ(0, std::memcmp(&loaded, &after, sizeof after)) << path;
    }
    // A count of 0 shows that nothing else holds the filter, which has to be gone before COM is
    // shut down.
    EXPECT_EQ(0u, info->Release());
    CoUninitialize();
}

class StreamFileTest : public testing_support::TempDirTest {};

TEST_F(StreamFileTest, ReadsAListsFirstFileAndWritesNumberedParts) {
    StreamFile none;
    BYTE byte = 0;
    // An object without an open file answers with -1, which differs from the 0 or more bytes of a
    // read that worked.
    EXPECT_EQ(-1, none.Seek(0));
    EXPECT_EQ(-1, none.ReadAt(0, 1, &byte));

    StreamFile out;
    // The last argument is the size of a part: 10 bytes at 4 per part make files of 4, 4 and 2
    // bytes. The first keeps the given name, and the number goes before the extension in the
    // others.
    ASSERT_TRUE(out.OpenWrite(tmp.file("clip.vob").c_str(), false, 4));
    ASSERT_TRUE(out.Write("0123456789", 10));
    out.Close();
    EXPECT_EQ("0123", testing_support::TempDir::ReadFile(tmp.file("clip.vob")));
    EXPECT_EQ("4567", testing_support::TempDir::ReadFile(tmp.file("clip_1.vob")));
    EXPECT_EQ("89", testing_support::TempDir::ReadFile(tmp.file("clip_2.vob")));
    // With the second argument true the file is kept and written on at its end, so "89" becomes
    // "89ab".
    ASSERT_TRUE(out.OpenWrite(tmp.file("clip_2.vob").c_str(), true, 0));
    ASSERT_TRUE(out.Write("ab", 2));
    out.Close();
    EXPECT_EQ("89ab", testing_support::TempDir::ReadFile(tmp.file("clip_2.vob")));

    // ':' then names ended by zero bytes, an empty name last: the first is read.
    std::string list = ":" + tmp.file("clip_1.vob") + '\0' + tmp.file("clip.vob") + '\0' + '\0';
    StreamFile in;
    // The size is passed along because the zero bytes inside the list would end it early as a C
    // string.
    ASSERT_TRUE(in.OpenList(list.data(), list.size()));
    ASSERT_EQ(2u, in.Names().size());
    char got[4] = {};
    // clip_1.vob holds "4567". From offset 2 just two of the four bytes asked for are left, and
    // the short count is returned instead of an error.
    EXPECT_EQ(2, in.ReadAt(2, 4, got));
    EXPECT_EQ(0, std::memcmp(got, "67", 2));
    // A list that does not end inside what it is given is refused.
    StreamFile cut;
    // Taking off 2 removes both closing zeros, so the second name has no end within the given
    // size.
    EXPECT_FALSE(cut.OpenList(list.data(), list.size() - 2));
    // A name of 300 characters has to be turned down, not cut to fit.
    EXPECT_FALSE(cut.Open((std::string(300, 'y')).c_str()));
}

}  // namespace
