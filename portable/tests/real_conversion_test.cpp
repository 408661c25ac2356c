// Every profile through the system's encoder: the files ffprobe reads back match
// their profile, and the PSP numbering goes on from the folder's last file.
#include <map>
#include <sstream>

#include "portable_fixture.h"
#include "testing/media_probe.h"

using namespace portable_test;

namespace {

// ffprobe's view of the converted file: "format.*", "v.*", "a.*" and "tag.*" facts.
std::map<std::string, std::string> Facts(const std::string& path) {
    const std::string out = testing_support::CommandOutput(
        "ffprobe -v error -show_entries "
        "format=format_name,duration:format_tags=major_brand,title:stream=codec_type,codec_name,profile,width,height,"
        "r_frame_rate,sample_rate,channels,bit_rate -of compact '" +
        path + "'");
    std::map<std::string, std::string> facts;
    std::istringstream lines(out);
    // One line a section: "stream|codec_name=h264|...|codec_type=video" or "format|...".
    for (std::string line; std::getline(lines, line);) {
        // The fields wait in a list because the stream's prefix depends on codec_type, which may
        // come after them: "stream|codec_name=h264|width=320|codec_type=video" must give
        // v.codec_name and v.width.
        std::vector<std::pair<std::string, std::string>> fields;
        std::string prefix = line.rfind("format", 0) == 0 ? "format." : "other.";
        std::istringstream parts(line);
        for (std::string part; std::getline(parts, part, '|');) {
            const size_t eq = part.find('=');
            // The section's own name has no '=' and is passed over; the rest split at the first
            // '=', so a value may hold more of them.
            if (eq == std::string::npos) continue;
            fields.emplace_back(part.substr(0, eq), part.substr(eq + 1));
            if (fields.back().first == "codec_type") prefix = fields.back().second == "video" ? "v." : "a.";
        }
        // A tag gets no section prefix: "tag:title" becomes "tag.title". When two sections give
        // the same key, the later one wins.
        for (auto& [key, value] : fields)
            facts[key.rfind("tag:", 0) == 0 ? "tag." + key.substr(4) : prefix + key] = value;
    }
    return facts;
}

// The PSP keeps the title in its own metadata box (MTDT, UTF-16BE text), which ffprobe does not show.
bool HasPspTitle(const std::string& path, const std::string& title) {
    const std::string bytes = TempDir::ReadFile(path);
    std::string wide;
    // Each character becomes two bytes, zero first, so "ho" turns into 00 68 00 6F. This equals
    // UTF-16BE for ASCII titles only.
    for (char c : title) wide += {'\0', c};
    // The search for the title starts at the box, so the same text earlier in the file does not
    // count.
    const size_t box = bytes.find("MTDT");
    return box != std::string::npos && bytes.find(wide, box) != std::string::npos;
}

TEST_F(ConversionDialog, EveryProfileGivesAFileMatchingIt) {
    WriteRegString(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "AppPath", (testing_support::BinDir() + "/").c_str());
    const std::string clip = tmp.file("holiday clip.mpg");
    ASSERT_TRUE(MakeClip(clip, Clip::MpegPs, 2, "640x480"));
    TempDir::WriteFile(tmp.file("list.tmp"), clip + "\n");

    int profileIndex = 0;
    for (const portable::ConversionProfile& profile : portable::AllProfiles()) {
        SCOPED_TRACE(profile.text);
        // Each profile gets a new dialog over the same list, while the output folders keep the
        // files of the earlier runs; the numbering checked at the end rests on that.
        CConversionDlg& dlg = Open(profile.mode, tmp.file("list.tmp"));
        WaitForRows(1);
        // The format comes before the row, as the row is counted within the list of this mode and
        // format.
        if (profile.format == portable::VideoFormat::Avc) Click(CConversionDlg::IDC_AVC);
        const auto rows = portable::ProfilesFor(profile.mode, profile.format);
        // The match is by address, not by content, so the loop must hold a reference to the
        // table's own profile and not a copy.
        const int row = static_cast<int>(std::find(rows.begin(), rows.end(), &profile) - rows.begin());
        dlg.SendDlgItemMessage(CConversionDlg::IDC_PROFILE, CB_SETCURSEL, row);
        auto boxes = Convert();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "Converted successfully ");
        const std::string output = Column(dlg, CMediaFileList::kOutput)[0];
        // The map is not const: operator[] gives an empty text for a fact ffprobe did not report,
        // which then fails its comparison below.
        auto facts = Facts(output);
        const bool psp = profile.mode == PlayerMode::Psp;
        if (psp) {
            EXPECT_EQ(facts["tag.major_brand"], "MSNV");
            EXPECT_TRUE(HasPspTitle(output, "holiday clip"));
        } else {
            EXPECT_NE(facts["format.format_name"].find("mp4"), std::string::npos);
            // The iPod name is the clip's own, without a number, so every iPod profile is expected
            // at this same path.
            EXPECT_EQ(output, root_ + "/IPOD_OUTPUT/holiday clip.MP4");
        }
        if (profile.format == portable::VideoFormat::Avc) {
            EXPECT_EQ(facts["v.codec_name"], "h264");
            EXPECT_EQ(facts["v.profile"], "Main");
        } else {
            EXPECT_EQ(facts["v.codec_name"], "mpeg4");
        }
        EXPECT_EQ(facts["v.width"], std::to_string(profile.width));
        EXPECT_EQ(facts["v.height"], std::to_string(profile.height));
        // ffprobe writes the rate as a fraction. Any profile that is not 15 frames a second is
        // expected at 29.97, so a third rate would need its own case here.
        EXPECT_EQ(facts["v.r_frame_rate"], profile.frameRate == 15.0 ? "15/1" : "2997/100");
        EXPECT_EQ(facts["a.codec_name"], "aac");
        EXPECT_EQ(facts["a.channels"], "2");
        EXPECT_EQ(facts["a.sample_rate"], std::to_string(profile.audioHz));
        // ffprobe reports bits a second. With a 30% margin a 128 kbps profile accepts 89.6 to
        // 166.4; a missing rate reads as 0 and fails.
        const double audioRate = std::atof(facts["a.bit_rate"].c_str()) / 1000;
        EXPECT_NEAR(audioRate, profile.audioKbps, profile.audioKbps * 0.3) << facts["a.bit_rate"];
        EXPECT_NEAR(std::atof(facts["format.duration"].c_str()), 2.0, 0.25);
        dlg.DestroyWindow();
        dlg_.reset();
        ++profileIndex;
    }
    // Eight of the eleven are the PSP runs counted below, which leaves three for the iPod folder.
    // A profile added to the table must change these numbers too.
    EXPECT_EQ(profileIndex, 11);
    // Four PSP mp4 and four avc runs numbered one after another in their folders.
    EXPECT_TRUE(Exists(root_ + "/PSP_OUTPUT/100MNV01/M4V00004.MP4"));
    EXPECT_FALSE(Exists(root_ + "/PSP_OUTPUT/100MNV01/M4V00005.MP4"));
    EXPECT_TRUE(Exists(root_ + "/PSP_OUTPUT/100ANV01/MAQ00004.MP4"));
}

}  // namespace
