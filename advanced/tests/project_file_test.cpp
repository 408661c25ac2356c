// The program's group of a project file: the written form of a known state, the
// reading rules (numbers, codes, commas, lines, widths) and the defaults.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app_globals.h"
#include "capture_defaults.h"
#include "capture_settings.h"
#include "project_file.h"
#include "testing/temp_dir.h"
#include "ui/registry_helpers.h"

namespace {

using testing_support::TempDir;

class ProjectFileTest : public testing_support::TempDirTest {
protected:
    void SetUp() override {
        ClearCaptureSettings();
        // The record list is a global that ClearCaptureSettings isn't relied on to empty, so it is
        // cleared before and after each test.
        g_fileRecords.clear();
        std::strcpy(g_outputFolder, (tmp.path() + "/").c_str());
    }
    void TearDown() override { g_fileRecords.clear(); }

    // The Capture group read from this text over fresh defaults; the files it lists.
    std::vector<MediaFileInfo> Load(const std::string& capture) {
        // Defaults come first, so whatever the text leaves out or has refused shows up as a
        // default afterwards.
        ResetCaptureDefaults();
        CProfileStore store;
        store.OpenEmpty();
        // The header is in capitals, as Format writes it, while the group is selected as
        // "Capture". The tests therefore rely on names matching without regard to case.
        std::string text = "<CAPTURE>\r\n" + capture;
        store.Parse(text.data(), text.size());
        store.SelectGroup("Capture");
        std::vector<MediaFileInfo> files;
        ReadCaptureGroup(store, [&](const char*, MediaFileInfo& r) { files.push_back(r); });
        return files;
    }
};

TEST_F(ProjectFileTest, WritesTheCaptureGroupOfAKnownState) {
    ResetCaptureDefaults();
    g_currentPage = 2;
    // -1 means no compressor and is written as a readable name, not as a number.
    g_videoCodecIndex = -1;
    g_audioCodecIndex = -1;
    std::strcpy(g_wmvInfo.title, "T");
    std::strcpy(g_wmvInfo.author, "A");
    std::strcpy(g_wmvInfo.copyright, "C");
    std::strcpy(g_wmvInfo.description, "one\r\ntwo");
    std::strcpy(g_outputFolder, "/out/");
    g_videoDeviceIndex = 1;
    g_audioDeviceIndex = 2;
    // STATE holds nine numbers in a fixed order: video device, audio device, cable, spare, split
    // size, format, line family, quality, record and burn. The values here give
    // 1,2,1,0,3896,2,1,3,0.
    g_inputCable = 1;
    g_captureStateSpare = 0;
    g_splitSizeMB = 3896;
    g_outputType = 2;
    g_isPal = 1;
    g_quality = 3;
    g_recordAndBurn = 0;
    for (int i = 0; i < 6; ++i) g_burnInfoState[i] = i;
    std::strcpy(g_burnTempFolder, "/t/");
    std::strcpy(g_burnVideoTsFolder, "/v/");
    std::strcpy(g_burnImageFolder, "/i/");
    // 7568 MB is 7935623168 bytes, more than 32 bits can hold, so a narrowed size would show up
    // both in the text and after reading.
    MediaFileInfo big{0, 60, 7568LL * 1024 * 1024, 2, 1, 720, 576, "/out/a,b.mpg"};
    g_fileRecords.push_back(big);

    CProfileStore store;
    store.OpenEmpty();
    store.SelectGroup("Capture");
    WriteCaptureGroup(store);
    EXPECT_EQ(std::string(store.Format()),
              "\r\n\r\n<CAPTURE>\r\n"
              "\r\n[MAINDLG]\r\nPAGE=2\r\n"
              "\r\n[AVICODEC]\r\nVIDEOCODEC=Uncompress Video\r\nAUDIOCODEC=Uncompress Audio\r\n"
              "\r\n[WMVINFO]\r\nTITLE=T\r\nAUTHOR=A\r\nCOPYRIGHT=C\r\nDESCRIPTION=one\r\nDESCRIPTION=two\r\n"
              "\r\n[CAPTUREINFO]\r\nOUTPUTFOLDER=/out/\r\nSTATE=1,2,1,0,3896,2,1,3,0\r\n"
              "\r\n[BURNINFO]\r\nSTATE=0,1,2,3,4,5\r\nTEMPFOLDER=/t/\r\nVIDEOTSFOLDER=/v/\r\nIMAGEFOLDER=/i/\r\n"
              "\r\n[FILELIST]\r\nFILE=/out/a,b.mpg,0,60,7935623168,2,1,720,576\r\n");

    // Read back: the description's lines, the path with its comma and the size past 4 GiB.
    std::string text(store.Format());
    // Load adds its own group header, so the text is cut in front of the first section, keeping
    // the line break before it.
    std::vector<MediaFileInfo> files = Load(text.substr(text.find("[MAINDLG]") - 2));
    EXPECT_STREQ(g_wmvInfo.description, "one\r\ntwo");
    EXPECT_EQ(g_currentPage, 2);
    EXPECT_EQ(g_quality, 3);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_STREQ(files[0].path, "/out/a,b.mpg");
    EXPECT_EQ(files[0].size, 7568LL * 1024 * 1024);
    EXPECT_EQ(files[0].height, 576);
}

TEST_F(ProjectFileTest, StateNumbers) {
    ResetCaptureDefaults();
    // Copied before the loop, because each Load overwrites the global block.
    const CaptureSettingsBlock defaults = CaptureSettings;
    struct Case {
        const char* name;
        const char* state;
        // These are the third, fifth, sixth, seventh and eighth numbers of the line. In the last
        // case 7, 0, 9 and -1 are refused and the defaults stay, while the 4 in the seventh place
        // gives 0.
        int cable, split, type, pal, quality;
    } cases[] = {
        {"all nine", "0,0,2,0,1000,5,1,1,0", 2, 1000, 5, 1, 1},
        {"three numbers repeat the third", "1,1,1", 1, 1, 1, 1, 1},
        {"absent: zeros where zero is a code", nullptr, 0, defaults.splitSizeMB, 0, 0, 0},
        {"junk reads as zeros", "x,y,z", 0, defaults.splitSizeMB, 0, 0, 0},
        {"split 0 and codes out of range keep defaults", "0,0,7,0,0,9,4,-1,0", defaults.inputCable,
         defaults.splitSizeMB, defaults.outputType, 0, defaults.quality},
    };
    for (const Case& c : cases) {
        std::string text = "[CaptureInfo]\r\n";
        // A null state leaves the line out altogether, which is a different case from a line with
        // unreadable numbers.
        if (c.state) text += std::string("State=") + c.state + "\r\n";
        Load(text);
        EXPECT_EQ(g_inputCable, c.cable) << c.name;
        EXPECT_EQ(g_splitSizeMB, c.split) << c.name;
        EXPECT_EQ(g_outputType, c.type) << c.name;
        EXPECT_EQ(g_isPal, c.pal) << c.name;
        EXPECT_EQ(g_quality, c.quality) << c.name;
    }
}

TEST_F(ProjectFileTest, OverlongFieldsAreCutOrSkipped) {
    std::string longTitle(150, 'T');
    std::string longFolder = "/" + std::string(300, 'f') + "/";
    // Two bytes, 97 letters and two more bytes make 101. The first 99 are kept and the closing
    // character is dropped whole.
    std::string text = "[WmvInfo]\r\nTitle=" + longTitle + "\r\nAuthor=\xC3\xA9" + std::string(97, 'a') +
                       "\xC3\xA9\r\n" + "[BurnInfo]\r\nTempFolder=" + longFolder +
                       "\r\n[FileList]\r\nFILE=" + longFolder +
                       "x.mpg,0,0,0,0,0,0,0\r\nFILE=/ok.mpg,0,0,0,0,0,0,0\r\nOTHER=/no.mpg\r\n";
    std::vector<MediaFileInfo> files = Load(text);
    EXPECT_EQ(std::string(g_wmvInfo.title), std::string(99, 'T'));
    // Cut on a character boundary: the last two-byte character does not fit.
    EXPECT_EQ(std::strlen(g_wmvInfo.author), 99u);
    // A folder that is too long isn't cut like a title, since a shortened path would name another
    // folder. The output folder stands in for it.
    EXPECT_STREQ(g_burnTempFolder, g_outputFolder);
    // The overlong path is skipped as a whole, and so is the entry whose key isn't FILE.
    ASSERT_EQ(files.size(), 1u);
    EXPECT_STREQ(files[0].path, "/ok.mpg");
}

TEST_F(ProjectFileTest, FileEntries) {
    // The last seven numbers are the fields and what stands before them is the path, commas
    // included. If numbers are missing the last one given is repeated, so "0,5" makes size and
    // height 5 as well. With no numbers at all they are 0.
    struct Case {
        const char* value;
        bool ok;
        const char* path;
        int duration;
        long long size;
        int height;
    } cases[] = {
        {"/a.mpg,0,12,3000000000,2,1,720,480", true, "/a.mpg", 12, 3000000000LL, 480},
        {"/x,y,z.avi,0,1,2,3,4,5,6", true, "/x,y,z.avi", 1, 2, 6},
        {"/b.mpg,0,5", true, "/b.mpg", 5, 5, 5},
        {"/c.mpg", true, "/c.mpg", 0, 0, 0},
        {"", false, "", 0, 0, 0},
    };
    for (const Case& c : cases) {
        MediaFileInfo record;
        ASSERT_EQ(ParseFileEntry(c.value, record), c.ok) << c.value;
        // A refused entry leaves no record worth comparing.
        if (!c.ok) continue;
        EXPECT_STREQ(record.path, c.path);
        EXPECT_EQ(record.duration, c.duration) << c.value;
        EXPECT_EQ(record.size, c.size) << c.value;
        EXPECT_EQ(record.height, c.height) << c.value;
    }
}

TEST_F(ProjectFileTest, DefaultsFromTheRegistry) {
    struct Case {
        const char* user;
        const char* machine;
        // The user's value wins over the machine's, and case doesn't matter: "pal_b" gives 0x10.
        // SECAM_L counts as the 576 line family, an unknown name falls back to 0x1, and no value
        // at all gives 0.
        int standard, pal;
    } cases[] = {{"pal_b", "NTSC", 0x10, 1},
                 {nullptr, "SECAM_L", 0x40000, 1},
                 {nullptr, "junk", 0x1, 0},
                 {nullptr, nullptr, 0, 0}};
    for (const Case& c : cases) {
        HKEY key = nullptr;
        // Both hives are emptied first, or the value written for the previous case would still be
        // found.
        for (HKEY hive : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
            if (RegOpenKeyEx(hive, SUITE_REGISTRY_KEY, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
                RegDeleteValue(key, "InputVideoStandard");
                RegCloseKey(key);
            }
        if (c.user) WriteRegString(HKEY_CURRENT_USER, SUITE_REGISTRY_KEY, "InputVideoStandard", c.user);
        if (c.machine) WriteRegString(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "InputVideoStandard", c.machine);
        ResetCaptureDefaults();
        EXPECT_EQ(g_videoStandard, c.standard) << (c.machine ? c.machine : "none");
        EXPECT_EQ(g_isPal, c.pal);
    }
    // Missing texts are written back as two blanks; CPUMode is clamped.
    char text[kRegStringBufferSize] = {};
    ASSERT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "WMV_Title", text, nullptr));
    EXPECT_STREQ(text, "  ");
    EXPECT_STREQ(g_wmvInfo.title, "  ");
    WriteRegDword(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "SettingCPU", 1);
    WriteRegDword(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "CPUMode", 5);
    ResetCaptureDefaults();
    // 5 is above the highest resolution, so it is held at 2.
    EXPECT_EQ(g_dvdResolution, 2);
    // Two resets in a row give the same state.
    CaptureSettingsBlock first = CaptureSettings;
    ResetCaptureDefaults();
    // Compares the block byte for byte, so a field that depended on the previous state would be
    // noticed.
    EXPECT_EQ(std::memcmp(&first, &CaptureSettings, sizeof first), 0);
    EXPECT_EQ(g_outputType, 2);
    EXPECT_EQ(g_splitSizeMB, IsFolderOnNtfs(g_outputFolder) ? 4196 : 3896);
}

TEST_F(ProjectFileTest, DeviceChoice) {
    const char names[4][80] = {"Test Pattern", "USB2.0 TVBOX Capture", "My Camera", "em28xx Analog"};
    // Entries 1 and 3 both count as capture boxes, and the later one wins.
    EXPECT_EQ(ChooseVideoDevice(names, 4, "NOT FIND DEVICE"), 3);  // the later capture box
    // "My Cam" is just the start of "My Camera", so a partial match is enough.
    EXPECT_EQ(ChooseVideoDevice(names, 4, "My Cam"), 2);           // the preferred name, though a box follows
    EXPECT_EQ(ChooseVideoDevice(names, 1, "NOT FIND DEVICE"), 0);
    EXPECT_EQ(ChooseVideoDevice(names, 0, "x"), 0);

    MixerDeviceTable table{};
    auto add = [&](const char* name, DWORD flags) {
        std::strcpy(table.entries[table.count].name, name);
        table.entries[table.count++].flags = flags;
    };
    // Has no wave input and so isn't counted: table entries 1, 2 and 3 become results 0, 1 and 2.
    add("Speakers", kMixerHasSpeakers);
    add("Onboard", kMixerHasWaveInput);
    add("USB Pexilo Audio", kMixerHasWaveInput | kMixerUsbAudio);
    add("Headset", kMixerHasWaveInput | kMixerUsbAudio);
    EXPECT_EQ(ChooseAudioDevice(table, "NO FIND DEVICE"), 1);  // the capture box's, counted among wave inputs
    EXPECT_EQ(ChooseAudioDevice(table, "Onboard"), 0);
    // Without its USB flag this entry is no longer taken for the capture box, and the choice falls
    // to the headset.
    table.entries[2].flags = kMixerHasWaveInput;
    EXPECT_EQ(ChooseAudioDevice(table, "NO FIND DEVICE"), 2);  // the last USB device
}

}  // namespace
