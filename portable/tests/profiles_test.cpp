// The profile table, the argument vectors, the output names and numbers, the
// progress rules, the encoder's report and Portavid's command line.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>

#include "portable/conversion_job.h"
#include "portable/encoder_run.h"
#include "portable/media_file_list.h"
#include "portable/portavid_app.h"
#include "portable/profiles.h"
#include "testing/temp_dir.h"

using namespace portable;
using testing_support::TempDir;
using testing_support::TempDirTest;

namespace {

// Calls the conversion helpers directly with fixed inputs and compares the results with exact
// literals; no argument vector built here is handed to a process. Profile rows picked by index
// from ProfilesFor go through SettingsOf into EncoderArguments or ExpectedOutputBytes, so a change
// in row order breaks those tests as well as the first one. The tests on TempDirTest create real
// files, folders and links, and the others work on values in memory. Words turns an expected
// command into a vector by cutting at each single space, so a doubled space would give an empty
// word and fail the comparison.
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    size_t start = 0;
    while (start <= text.size()) {
        size_t space = text.find(' ', start);
        if (space == std::string::npos) space = text.size();
        words.push_back(text.substr(start, space - start));
        start = space + 1;
    }
    return words;
}

// Pins only the count and the first and last label of each list, so a change to a middle row's
// label passes here. The labels are compared character by character, spacing included.
TEST(Profiles, EachModeAndFormatListsItsRowsInOrder) {
    struct Case {
        PlayerMode mode;
        VideoFormat format;
        std::vector<std::string> firstAndLast;
        size_t count;
    } cases[] = {
        {PlayerMode::Psp,
         VideoFormat::Mp4,
         {"MP4  /320x240/15fps/216kbps   Stereo/96kbps", "MP4  /368x208/30fps/768kbps   Stereo/128kbps"},
         4},
        {PlayerMode::Psp,
         VideoFormat::Avc,
         {"AVC  /320x240/30fps/384kbps   Stereo/96kbps", "AVC  /368x208/30fps/768kbps   Stereo/128kbps"},
         4},
        {PlayerMode::Ipod,
         VideoFormat::Mp4,
         {"MP4  /320x240/15fps/512kbps   Stereo/64kbps", "MP4  /320x240/30fps/768kbps   Streao/80kbps"},
         3},
        {PlayerMode::Ipod, VideoFormat::Avc, {}, 0},
    };
    for (const Case& c : cases) {
        auto rows = ProfilesFor(c.mode, c.format);
        ASSERT_EQ(rows.size(), c.count);
        // The iPod has no AVC rows, and front() or back() on an empty vector is undefined, so this
        // case ends after the count.
        if (c.count == 0) continue;
        EXPECT_EQ(rows.front()->text, c.firstAndLast[0]);
        EXPECT_EQ(rows.back()->text, c.firstAndLast[1]);
    }
    // The total equals the lists above, 4 + 4 + 3 + 0 = 11, so a row added to the table must also
    // be counted in its case.
    EXPECT_EQ(AllProfiles().size(), 11u);
}

// The order of arguments matters as well as their values. The label's 30fps becomes -r 29.97 while
// 15fps stays 15, and 768kbps becomes 768000. The title "a" is passed in all three cases, but the
// iPod vector must carry no -metadata pair.
TEST(EncoderArguments, EachKindOfProfileGivesItsExactVector) {
    const auto psp = SettingsOf(*ProfilesFor(PlayerMode::Psp, VideoFormat::Mp4)[2]);
    const auto avc = SettingsOf(*ProfilesFor(PlayerMode::Psp, VideoFormat::Avc)[0]);
    const auto ipod = SettingsOf(*ProfilesFor(PlayerMode::Ipod, VideoFormat::Mp4)[0]);
    struct Case {
        ConversionSettings settings;
        std::string expected;
    } cases[] = {
        {psp,
         "/bin/ffmpeg.exe -nostdin -y -i file:/in/a.mpg -metadata title=a -f psp -c:v mpeg4 -r 29.97 -b:v 768000 "
         "-s 320x240 -c:a aac -ac 2 -ar 24000 -b:a 128k -progress pipe:1 -nostats file:/out/M4V00001.MP4"},
        {avc,
         "/bin/ffmpeg.exe -nostdin -y -i file:/in/a.mpg -metadata title=a -f psp -c:v libx264 -profile:v main -coder 1 "
         "-g 250 -r 29.97 -b:v 384000 -s 320x240 -c:a aac -ac 2 -ar 24000 -b:a 96k -progress pipe:1 -nostats "
         "file:/out/M4V00001.MP4"},
        {ipod,
         "/bin/ffmpeg.exe -nostdin -y -i file:/in/a.mpg -f mp4 -c:v mpeg4 -r 15 -b:v 512000 -s 320x240 -c:a aac -ac 2 "
         "-ar 48000 -b:a 64k -progress pipe:1 -nostats file:/out/M4V00001.MP4"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EncoderArguments("/bin/ffmpeg.exe", c.settings, "/in/a.mpg", "/out/M4V00001.MP4", "a"),
                  Words(c.expected));
}

// Quotes, spaces, a colon and a leading dash must pass through unchanged, each name staying one
// element of the vector with no shell quoting added.
TEST(EncoderArguments, NamesStaySingleArgumentsAndNumbersIgnoreTheLocale) {
    const auto psp = SettingsOf(*ProfilesFor(PlayerMode::Psp, VideoFormat::Mp4)[3]);
    const std::string odd = "/in/-x \"q\" a:b.mpg";
    auto args = EncoderArguments("ffmpeg", psp, odd, "/out/o.MP4", "-x \"q\" a:b");
    EXPECT_EQ(args[4], "file:" + odd);  // a leading '-' or a ':' cannot become an option or a protocol
    EXPECT_EQ(args[6], "title=-x \"q\" a:b");
    // A decimal-comma locale, where one is installed, must not reach the numbers.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // A later setlocale call may overwrite the string that the pointer refers to, so the name is
    // copied before the loop changes the locale.
    const std::string saved = old ? old : "C";
    bool comma = false;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
        if (std::setlocale(LC_NUMERIC, name)) {
            comma = true;
            break;
        }
    EXPECT_EQ(FormatNumber(29.97), "29.97");
    EXPECT_EQ(EncoderArguments("ffmpeg", psp, "/a", "/b", "t")[12], "29.97");
    // The locale belongs to the whole process, so it is put back before the test can end. The
    // checks above are EXPECTs, which carry on after a failure and so still reach this line.
    std::setlocale(LC_NUMERIC, saved.c_str());
    // By now the number checks have run under the saved locale; the skip only reports that a
    // decimal comma was not tried.
    if (!comma) GTEST_SKIP() << "no decimal-comma locale installed; checked under " << saved;
}

// A name counts only with its format's prefix, five digits and nothing after the extension. In the
// second case M4V0007 has four digits, the .part file has a tail and MAQ00020 belongs to AVC,
// which leaves 7. Case is ignored, so maq00004.mp4 gives 4.
TEST_F(TempDirTest, OutputNumbersCountOnlyTheFolderKindsNames) {
    struct Case {
        std::vector<std::string> files;
        VideoFormat format;
        int highest;
    } cases[] = {
        {{}, VideoFormat::Mp4, 0},
        {{"M4V00007.MP4", "Zebra.txt", "M4V0007.MP4", "M4V00009.MP4.part", "MAQ00020.MP4", "M4VABCDE.MP4"},
         VideoFormat::Mp4,
         7},
        {{"M4V00007.MP4", "MAQ00003.MP4", "maq00004.mp4"}, VideoFormat::Avc, 4},
        {{"Zebra.txt", "99999"}, VideoFormat::Avc, 0},
    };
    int round = 0;
    for (const Case& c : cases) {
        // Each case gets a folder of its own, since files left from an earlier case would raise
        // the highest number.
        const std::string folder = tmp.file("case" + std::to_string(round++));
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        for (const std::string& name : c.files) TempDir::WriteFile(folder + "/" + name, "x");
        EXPECT_EQ(HighestOutputNumber(folder, c.format), c.highest) << folder;
    }
}

// The settings object is changed step by step, so the order of the checks matters; the first
// relies on the default format giving the M4V prefix. The iPod name ignores the number and swaps
// only the last extension.
TEST(OutputNames, NumberedForThePspAndNamedAfterTheInputForTheIpod) {
    ConversionSettings s;
    s.mode = PlayerMode::Psp;
    EXPECT_EQ(OutputFileName(s, 8, "/x/clip.mpg"), "M4V00008.MP4");
    s.format = VideoFormat::Avc;
    EXPECT_EQ(OutputFileName(s, 1, "/x/clip.mpg"), "MAQ00001.MP4");
    s.mode = PlayerMode::Ipod;
    s.format = VideoFormat::Mp4;
    EXPECT_EQ(OutputFileName(s, 0, "/x/my.clip.mpg"), "my.clip.MP4");
    // The dot in the folder name a.b must not be taken for the start of an extension.
    EXPECT_EQ(TitleOf("/a.b/noext"), "noext");
}

TEST(Progress, SizeAndTimeRulesAndTheHeldBar) {
    const auto first = SettingsOf(*ProfilesFor(PlayerMode::Psp, VideoFormat::Mp4)[0]);
    // The row has 216 kbps video and 96 kbps audio. The estimate takes a kilobit as 1024 bits: 312
    // * 1024 * 60 / 8 = 2396160 bytes. The encoder's -b:v value uses 1000 instead.
    EXPECT_EQ(ExpectedOutputBytes(first, 60), 2396160);
    EXPECT_EQ(PercentOfSize(1198080, 2396160), 50);
    EXPECT_EQ(PercentOfSize(10, 0), 100);  // unknown duration
    EXPECT_EQ(PercentOfTime(30, 60), 50);
    EXPECT_EQ(PercentOfTime(1, 0), 100);
    // Below 90 the bar and the number both follow the input. From 90 on the bar stays at 90 and
    // the number at 95, even for 140, which an output larger than its estimate can give.
    struct Case {
        int percent, bar, shown;
    } cases[] = {{0, 0, 0}, {50, 50, 50}, {89, 89, 89}, {90, 90, 95}, {140, 90, 95}};
    for (const Case& c : cases) {
        EXPECT_EQ(ShowProgress(c.percent).bar, c.bar) << c.percent;
        EXPECT_EQ(ShowProgress(c.percent).percent, c.shown) << c.percent;
    }
}

// The N/A time must not upset the reader, and the line ending in a carriage return must still
// parse.
TEST(ProgressReader, ReadsReportsArrivingInPieces) {
    ProgressReader reader;
    EXPECT_FALSE(reader.HasReport());
    const std::string report =
        "frame=1\nout_time_us=N/A\nprogress=continue\nout_time_us=1500000\r\nprogress=continue\nout_time_ms=2250000\n"
        "progress=end\n";
    // Seven-byte pieces cut keys and values in the middle, so the reader has to keep an unfinished
    // line between calls. The 114-byte report ends in a piece of two bytes, hence the min.
    for (size_t i = 0; i < report.size(); i += 7)
        reader.Feed(report.data() + i, std::min<size_t>(7, report.size() - i));
    // The out_time_ms value counts microseconds despite its name, as ffmpeg writes it: 2250000 is
    // 2.25 seconds, and it replaces the earlier 1.5.
    EXPECT_DOUBLE_EQ(reader.OutTimeSeconds(), 2.25);
    EXPECT_TRUE(reader.Ended());

    MessageTail tail(2);
    const std::string messages = "one\ntwo\n\nthree\nfour";
    tail.Feed(messages.data(), messages.size());
    // The limit of 2 applies to lines ended by a newline, so "one" is dropped. The blank line
    // gives no entry, and "four", still without its newline, comes on top as a third.
    EXPECT_EQ(tail.Lines(), (std::vector<std::string>{"two", "three", "four"}));
    EXPECT_EQ(tail.LastLine(), "four");
}

// A list path with spaces arrives in pieces and is joined again with single spaces. Only a whole
// last argument counts as the switch, so /PSP inside a path changes nothing. Without a switch the
// mode is Psp and the list stays empty, even when a path was given.
TEST(CommandLine, TheSwitchIsTheLastArgumentAndTheRestIsTheListPath) {
    struct Case {
        std::vector<std::string> args;
        PlayerMode mode;
        std::string list;
    } cases[] = {
        {{"/tmp/filelist.tmp", "/PSP"}, PlayerMode::Psp, "/tmp/filelist.tmp"},
        {{"/tmp/filelist.tmp", "/IPOD"}, PlayerMode::Ipod, "/tmp/filelist.tmp"},
        {{"/home/a/My", "Lists/file", "list.tmp", "/IPOD"}, PlayerMode::Ipod, "/home/a/My Lists/file list.tmp"},
        {{"/media/PSP/VIDEO/list.tmp", "/IPOD"}, PlayerMode::Ipod, "/media/PSP/VIDEO/list.tmp"},
        {{"/media/IPOD/list /PSP.tmp", "/PSP"}, PlayerMode::Psp, "/media/IPOD/list /PSP.tmp"},
        {{"/tmp/filelist.tmp"}, PlayerMode::Psp, ""},
        {{}, PlayerMode::Psp, ""},
        {{"/IPOD"}, PlayerMode::Ipod, ""},
    };
    for (const Case& c : cases) {
        const PortavidCommandLine line = ParseCommandLine(c.args);
        EXPECT_EQ(line.mode, c.mode) << c.list;
        EXPECT_EQ(line.listFile, c.list);
    }
}

// Play times are cut to whole seconds, not rounded: 59.999 shows 00:00:59.
TEST(ListColumns, PlayTimeAndSize) {
    struct Time {
        double seconds;
        const char* shown;
    } times[] = {{5400.5, "01:30:00"}, {0.5, "00:00:00"}, {59.999, "00:00:59"}, {3661, "01:01:01"}, {0, "00:00:00"}};
    for (const Time& t : times) EXPECT_STREQ(CMediaFileList::FormatPlayTime(t.seconds), t.shown) << t.seconds;
    // Sizes are divided by 1048576 and padded on the left to ten characters before the unit, so
    // 1572864 gives 1.50 after six spaces.
    struct Size {
        long long bytes;
        const char* shown;
    } sizes[] = {{1572864, "      1.50 Mb"}, {1023, "      0.00 Mb"}, {5LL << 30, "   5120.00 Mb"}};
    for (const Size& s : sizes) EXPECT_STREQ(CMediaFileList::FormatFileSize(s.bytes), s.shown) << s.bytes;
}

}  // namespace

namespace {

// Only a symbolic link, or a desktop entry of type Link with a file URL, yields a target. An
// ordinary file gives an empty string, not its own path, so a caller can tell it from a shortcut.
// The space in the clip's name must survive both routes.
TEST_F(TempDirTest, ShortcutsResolveToTheirTargetsAndAnythingElseToNothing) {
    const std::string clip = tmp.file("clip one.mpg");
    TempDir::WriteFile(clip, "x");
    ASSERT_EQ(symlink(clip.c_str(), tmp.file("link").c_str()), 0);
    TempDir::WriteFile(tmp.file("clip.desktop"), "[Desktop Entry]\nType=Link\nURL=file://" + clip + "\n");
    TempDir::WriteFile(tmp.file("app.desktop"), "[Desktop Entry]\nType=Application\nExec=/bin/true\n");
    TempDir::WriteFile(tmp.file("web.desktop"), "[Desktop Entry]\nType=Link\nURL=https://example.org/\n");
    struct Case {
        std::string path, target;
    } cases[] = {
        {tmp.file("link"), clip},
        {tmp.file("clip.desktop"), clip},
        {tmp.file("app.desktop"), ""},
        {tmp.file("web.desktop"), ""},
        {clip, ""},
        {tmp.file("missing"), ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(CMediaFileList::ResolveShortcut(c.path.c_str()), c.target.c_str()) << c.path;
}

}  // namespace
