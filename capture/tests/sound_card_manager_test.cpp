// The sound-card manager over simulated mixers: the device table, the recording
// and Speakers lines, recording-source selection and the mixer functions.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "capture/sound_card_manager.h"
#include "dshow/dshow.h"
#include "sound_card_test_support.h"
#include "win32/windows.h"

using namespace capture_test;

namespace {

// The input-line lists built by the manager keep sources of line and microphone type; the compact
// disc and analog ones below appear in the selector but not in those lists.
constexpr DWORD kLine = MIXERLINE_COMPONENTTYPE_SRC_LINE;
constexpr DWORD kMic = MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE;
constexpr DWORD kCd = MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC;
constexpr DWORD kAnalog = MIXERLINE_COMPONENTTYPE_SRC_ANALOG;
constexpr DWORD kWave = MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT;

// The mixer calls take a device id or a handle through the same parameter. The helpers below pass
// no MIXER_OBJECTF flag, which means a device id, so they can read a mixer's state without opening
// it.
HMIXEROBJ Id(UINT id) { return reinterpret_cast<HMIXEROBJ>(static_cast<UINT_PTR>(id)); }

// Values of a destination's list control, read through the mixer API.
std::vector<LONG> SelectorValues(UINT mixer, DWORD destination) {
    MIXERLINE line{};
    line.cbStruct = sizeof(line);
    line.dwDestination = destination;
    // An empty result marks a missing destination or a destination without a MUX, and cannot equal
    // any of the expected lists.
    if (mixerGetLineInfo(Id(mixer), &line, MIXER_GETLINEINFOF_DESTINATION) != MMSYSERR_NOERROR) return {};
    MIXERCONTROL c{};
    MIXERLINECONTROLS lc{};
    lc.cbStruct = sizeof(lc);
    lc.dwLineID = line.dwLineID;
    lc.dwControlType = MIXERCONTROL_CONTROLTYPE_MUX;
    lc.cControls = 1;
    lc.cbmxctrl = sizeof(c);
    lc.pamxctrl = &c;
    if (mixerGetLineControls(Id(mixer), &lc, MIXER_GETLINECONTROLSF_ONEBYTYPE) != MMSYSERR_NOERROR) return {};
    // The size comes from the control's own item count, not from the number of source lines,
    // because a selector can have more items than sources. Each item is one LONG, 1 for selected
    // and 0 for not.
    std::vector<LONG> values(c.cMultipleItems);
    MIXERCONTROLDETAILS d{};
    d.cbStruct = sizeof(d);
    d.dwControlID = c.dwControlID;
    d.cChannels = 1;
    d.cMultipleItems = c.cMultipleItems;
    d.cbDetails = sizeof(LONG);
    d.paDetails = values.data();
    mixerGetControlDetails(Id(mixer), &d, MIXER_GETCONTROLDETAILSF_VALUE);
    return values;
}

// The mute state of the source line of that name under the destination, -1 when it has none.
int SourceMute(UINT mixer, DWORD destination, const char* name) {
    MIXERLINE dest{};
    dest.cbStruct = sizeof(dest);
    dest.dwDestination = destination;
    mixerGetLineInfo(Id(mixer), &dest, MIXER_GETLINEINFOF_DESTINATION);
    // The destination's connection count bounds the source index. A source is addressed by the
    // pair of destination and source numbers, so both are set anew for each query.
    for (DWORD s = 0; s < dest.cConnections; ++s) {
        MIXERLINE src{};
        src.cbStruct = sizeof(src);
        src.dwDestination = destination;
        src.dwSource = s;
        mixerGetLineInfo(Id(mixer), &src, MIXER_GETLINEINFOF_SOURCE);
        // The comparison is exact and case-sensitive, and the first source with the name decides
        // the result.
        if (std::strcmp(src.szName, name) != 0) continue;
        MIXERCONTROL c{};
        MIXERLINECONTROLS lc{};
        lc.cbStruct = sizeof(lc);
        lc.dwLineID = src.dwLineID;
        lc.dwControlType = MIXERCONTROL_CONTROLTYPE_MUTE;
        lc.cControls = 1;
        lc.cbmxctrl = sizeof(c);
        lc.pamxctrl = &c;
        if (mixerGetLineControls(Id(mixer), &lc, MIXER_GETLINECONTROLSF_ONEBYTYPE) != MMSYSERR_NOERROR) return -1;
        // Starting at -1 keeps a failed read apart from a real state, which is 0 for audible or 1
        // for muted.
        LONG v = -1;
        MIXERCONTROLDETAILS d{};
        d.cbStruct = sizeof(d);
        d.dwControlID = c.dwControlID;
        d.cChannels = 1;
        d.cbDetails = sizeof(LONG);
        d.paDetails = &v;
        mixerGetControlDetails(Id(mixer), &d, MIXER_GETCONTROLDETAILSF_VALUE);
        return v;
    }
    return -1;
}

// Each test describes its mixers with Configure and then calls Refresh, since the manager's table
// is filled by Refresh and not by its construction. Tests that call SelectWaveInSource directly
// work on a handle from OpenMixer and leave the manager's table empty.
class SoundCardManagerTest : public ::testing::Test {
protected:
    // The built-in capture devices stay out: only the names a test adds are in play.
    void SetUp() override {
        HKEY key = CreateKey("SOFTWARE\\kavrion\\KV Lumetra\\SimulatedDevices");
        SetDword(key, "BuiltIn", 0);
        RegCloseKey(key);
    }
    // The manager lets go of its mixers before the device provider is removed. The provider id
    // stays 0 in tests that add no names, and then there is nothing to unregister.
    void TearDown() override {
        manager.Release();
        if (provider) dshow::UnregisterDeviceProvider(provider);
    }

    // Audio capture devices of these names in the DirectShow category.
    void AddAudioCaptureNames(std::vector<std::u16string> names) {
        // The callback runs later, when the category is enumerated, so it captures the names by
        // value. Only one provider id is kept for TearDown, so a test should call this at most
        // once.
        provider = dshow::RegisterDeviceProvider(CLSID_AudioInputDeviceCategory,
                                                 [names](std::vector<dshow::DeviceEntry>& entries) {
                                                     for (const auto& n : names) {
                                                         dshow::DeviceEntry e;
                                                         e.friendlyName = n;
                                                         entries.push_back(e);
                                                     }
                                                 });
    }

    std::vector<std::string> InputLines() {
        char buffers[kMixerTableEntries][kMixerNameChars];
        char* names[kMixerTableEntries];
        // The manager writes each name through a caller-supplied pointer, so every slot needs its
        // own buffer. The buffers are local, which is why the names are copied into strings before
        // returning.
        for (int i = 0; i < kMixerTableEntries; ++i) names[i] = buffers[i];
        int count = -1;
        manager.ListInputLines(&count, names);
        return std::vector<std::string>(names, names + count);
    }

    CSoundCardManager manager;
    DWORD provider = 0;
};

// A card with both destinations: four recording sources through a MUX.
Mixer FullCard(const std::string& name, const std::string& waveInControls = "Mux,Volume",
               std::vector<std::pair<std::string, DWORD>> extra = {}) {
    // Speakers is destination 0 and the recording destination is 1, the numbers the helpers above
    // expect. The order of the recording sources is also the order of the selector's items: Line
    // In 0, Microphone 1, CD Audio 2, Video 3. Wave exists only on the Speakers side and Video
    // only on the recording side.
    return {name,
            {Speakers({{kWave, "Wave", "Mute,Volume"},
                       {kLine, "Line In", "Mute,Volume"},
                       {kMic, "Microphone", "Mute,Volume"},
                       {kCd, "CD Audio", "Mute,Volume"}}),
             WaveIn(waveInControls,
                    {{kLine, "Line In", "Volume"},
                     {kMic, "Microphone", "Volume"},
                     {kCd, "CD Audio", "Volume"},
                     {kAnalog, "Video", "Mute"}},
                    std::move(extra))}};
}

TEST_F(SoundCardManagerTest, RefreshListsBuiltInPairWithFlagsAndUsbName) {
    Configure(true, {});
    ASSERT_TRUE(manager.Refresh());
    MixerDeviceTable* table = nullptr;
    manager.GetDeviceTable(&table);
    ASSERT_EQ(2, table->count);
    EXPECT_STREQ("Lumetra Test Tone Audio", table->entries[0].name);
    // Flag 1 stands for a Speakers destination and 2 for a wave input, so a card with both has 3.
    // A device recognised as USB has 7.
    EXPECT_EQ(3u, table->entries[0].flags);
    EXPECT_EQ(0u, table->entries[0].mixerId);
    EXPECT_STREQ("USB Audio Device", table->entries[1].name);
    EXPECT_EQ(7u, table->entries[1].flags);
    EXPECT_STREQ("USB Audio Device", manager.GetUsbDeviceName());
    // The USB audio device is preferred over the first recording device.
    EXPECT_STREQ("USB Audio Device", manager.GetDefaultAudioDeviceName());
}

// A capture name matches when the product name occurs anywhere in it, as in "Line (Other Card)".
// Two names contain "Cardinal HD", and the one enumerated first is taken.
TEST_F(SoundCardManagerTest, EntryTakesTheDirectShowNameThatContainsTheProductName) {
    Configure(false, {FullCard("Cardinal HD"), FullCard("Other Card")});
    AddAudioCaptureNames({u"Line (Other Card)", u"Cardinal HD Audio Input", u"Cardinal HD second"});
    ASSERT_TRUE(manager.Refresh());
    EXPECT_STREQ("Cardinal HD Audio Input", manager.GetDeviceName(3, 0));
    EXPECT_STREQ("Line (Other Card)", manager.GetDeviceName(3, 1));
    EXPECT_EQ(3u, manager.GetDeviceFlags("Cardinal HD Audio Input"));
    // Lookup by name needs the full name in its exact case. Once an entry has taken the capture
    // device's name, the mixer's product name no longer finds it, and an unknown name gives flags
    // 0.
    EXPECT_EQ(0u, manager.GetDeviceFlags("cardinal hd audio input"));
    EXPECT_EQ(0u, manager.GetDeviceFlags("Cardinal HD"));
}

// Without a USB name the destinations alone decide: Speakers 1, wave input 2, both 3, none 0. A
// USB name gives 7 whatever destinations exist, even none, and upper or lower case does not
// matter. "Sound Us Card" counts as USB, while "Focus Card", with the same letters at the end of a
// word, does not.
TEST_F(SoundCardManagerTest, FlagsFromNamesAndDestinations) {
    const Mixer speakersOnly{"", {Speakers({{kWave, "Wave", "Mute"}})}};
    const Mixer waveInOnly{"", {WaveIn("Mute", {{kMic, "Mic", "Volume"}})}};
    struct Case {
        std::string name;
        Mixer mixer;
        DWORD flags;
    } cases[] = {
        {"Speaker Box", speakersOnly, 1},         {"Recorder", waveInOnly, 2},
        {"Plain Card", FullCard("x"), 3},         {"Empty", {"", {}}, 0},
        {"Generic USB Headset", speakersOnly, 7}, {"Sound Us Card", waveInOnly, 7},
        {"My usb audio device   ", {"", {}}, 7},  {"Focus Card", speakersOnly, 1},
    };
    // The shared mixer layouts carry placeholder names; each copy gets the name of its case, so
    // one layout can serve several rows.
    std::vector<Mixer> mixers;
    for (const Case& c : cases) {
        Mixer m = c.mixer;
        m.name = c.name;
        mixers.push_back(m);
    }
    Configure(false, mixers);
    ASSERT_TRUE(manager.Refresh());
    MixerDeviceTable* table = nullptr;
    manager.GetDeviceTable(&table);
    // The count is asserted first because the loop then reads one table entry per case. It also
    // shows that a mixer without destinations still takes an entry.
    ASSERT_EQ(static_cast<int>(std::size(cases)), table->count);
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].flags, table->entries[i].flags) << cases[i].name;
}

TEST_F(SoundCardManagerTest, RefreshFailsWithoutMixersOrWithOnlyAUsbDevice) {
    Configure(false, {});
    EXPECT_FALSE(manager.Refresh());
    // A USB device alone is not enough for Refresh, even with a wave input. The failure leaves the
    // table empty, so the default device name is null as well.
    Configure(false, {{"USB Audio Device", {WaveIn("Mute", {{kMic, "Mic", "Volume"}})}}});
    EXPECT_FALSE(manager.Refresh());
    MixerDeviceTable* table = nullptr;
    manager.GetDeviceTable(&table);
    EXPECT_EQ(0, table->count);
    EXPECT_EQ(nullptr, manager.GetDefaultAudioDeviceName());
}

// Of the 17 cards, numbers 0 to 14 fill the table and the last two are dropped without making
// Refresh fail. Position 15 is therefore past the end, and its name is null.
TEST_F(SoundCardManagerTest, TableHoldsFifteenDevicesAndFurtherOnesAreLeftOut) {
    std::vector<Mixer> mixers;
    for (int i = 0; i < 17; ++i)
        mixers.push_back({"Card " + std::to_string(i), {WaveIn("Mute", {{kMic, "Mic", "Volume"}})}});
    Configure(false, mixers);
    ASSERT_TRUE(manager.Refresh());
    MixerDeviceTable* table = nullptr;
    manager.GetDeviceTable(&table);
    EXPECT_EQ(kMixerTableEntries, table->count);
    EXPECT_STREQ("Card 14", table->entries[14].name);
    EXPECT_EQ(nullptr, manager.GetDeviceName(2, 15));
}

// A position counts only the devices that match the mask, while an index counts all table entries.
// With A, B and C at indexes 0, 1 and 2 and B lacking a wave input, position 1 under the
// wave-input mask is C, at index 2.
TEST_F(SoundCardManagerTest, MaskedLookupsSkipNonMatchingDevices) {
    Configure(false, {FullCard("A"), {"B", {Speakers({{kWave, "Wave", "Mute"}})}}, FullCard("C")});
    ASSERT_TRUE(manager.Refresh());
    EXPECT_EQ(2, manager.CountDevices(kMixerHasWaveInput));
    EXPECT_EQ(3, manager.CountDevices(kMixerHasSpeakers));
    EXPECT_EQ(2, manager.GetDeviceIndex(kMixerHasWaveInput, 1));
    EXPECT_EQ(2, manager.GetMixerIndex(kMixerHasWaveInput, 1));
    // A position past the last match and a negative one both give -1.
    EXPECT_EQ(-1, manager.GetDeviceIndex(kMixerHasWaveInput, 2));
    EXPECT_EQ(-1, manager.GetDeviceIndex(kMixerHasWaveInput, -1));
    EXPECT_STREQ("C", manager.GetDeviceName(kMixerHasWaveInput, 1));
    EXPECT_EQ(1u, manager.GetDeviceFlagsAt(kMixerHasSpeakers, 1));
    // The reverse lookup returns the position among matching devices, so C is 1 here although its
    // table index is 2. B exists but does not match the mask, which gives -1 just like an unknown
    // name.
    EXPECT_EQ(1, manager.GetDevicePosition(kMixerHasWaveInput, "C"));
    EXPECT_EQ(-1, manager.GetDevicePosition(kMixerHasWaveInput, "B"));
    EXPECT_EQ(2, manager.GetDeviceIndexByName(kMixerHasSpeakers, "C"));
    EXPECT_STREQ("A", manager.GetDefaultAudioDeviceName());
}

TEST_F(SoundCardManagerTest, SelectRecordingDeviceReadsLinesAndOpensItsSpeakers) {
    Configure(false, {FullCard("Card")});
    ASSERT_TRUE(manager.Refresh());
    ASSERT_TRUE(manager.SelectRecordingDevice(0, "Card"));
    // The recording side has four sources, but CD Audio and Video are neither line nor microphone
    // type and so are not listed.
    EXPECT_EQ((std::vector<std::string>{"Line In", "Microphone"}), InputLines());
    char owner[kMixerNameChars] = {0};
    ASSERT_TRUE(manager.GetMixerNameOfLine("Microphone", owner));
    EXPECT_STREQ("Card", owner);
    EXPECT_FALSE(manager.GetMixerNameOfLine("Nothing", owner));
    // Its Speakers mix was opened too: the monitor mutes every other recording line.
    ASSERT_TRUE(manager.MonitorOnly("Line In"));
    // Destination 0 is the Speakers mix. CD Audio is muted although it is not in the input-line
    // list, and Wave stays audible because it is not a recording line.
    EXPECT_EQ(0, SourceMute(0, 0, "Line In"));
    EXPECT_EQ(1, SourceMute(0, 0, "Microphone"));
    EXPECT_EQ(1, SourceMute(0, 0, "CD Audio"));
    EXPECT_EQ(0, SourceMute(0, 0, "Wave"));
    EXPECT_EQ(3u, manager.GetSelectedDeviceFlags());
}

// With one card only position 0 exists. A failed selection does not keep the earlier state: it
// empties the device table and closes all handles, so Refresh must run again before the manager
// can be used.
TEST_F(SoundCardManagerTest, SelectRecordingDeviceOutOfRangeReleasesEverything) {
    Configure(false, {FullCard("Card")});
    ASSERT_TRUE(manager.Refresh());
    EXPECT_FALSE(manager.SelectRecordingDevice(1, "Card"));
    EXPECT_EQ(0, manager.CountDevices(3));
    EXPECT_EQ(0u, MixerOpenHandleCount());
}

TEST_F(SoundCardManagerTest, SelectRecordingSourceSwitchesTheMux) {
    Configure(false, {FullCard("Card")});
    ASSERT_TRUE(manager.Refresh());
    ASSERT_TRUE(manager.SelectRecordingDevice(0, "Card"));
    ASSERT_TRUE(manager.SelectRecordingSource("CD Audio"));
    // CD Audio is the third recording source, so the third item is set and the others are cleared.
    // An unknown name afterwards fails and leaves this choice in place.
    EXPECT_EQ((std::vector<LONG>{0, 0, 1, 0}), SelectorValues(0, 1));
    EXPECT_FALSE(manager.SelectRecordingSource("Not A Line"));
    EXPECT_EQ((std::vector<LONG>{0, 0, 1, 0}), SelectorValues(0, 1));
}

TEST_F(SoundCardManagerTest, SelectorIsFoundByTypeBehindOtherControls) {
    // The MUX comes last among the three controls here, so code that took the first control as the
    // selector would fail this test.
    Configure(false, {FullCard("Card", "Volume,Mute,Mux")});
    ASSERT_TRUE(manager.Refresh());
    ASSERT_TRUE(manager.SelectRecordingDevice(0, "Card"));
    ASSERT_TRUE(manager.SelectRecordingSource("Microphone"));
    EXPECT_EQ((std::vector<LONG>{0, 1, 0, 0}), SelectorValues(0, 1));
}

TEST_F(SoundCardManagerTest, SelectorWithMoreItemsThanSourcesIsReadWhole) {
    // Four sources and five extra items make a selector of nine. Choosing Line In has to write all
    // nine values, setting the first and clearing the other eight, not just the four that belong
    // to source lines.
    Configure(false, {FullCard("Card", "Mux", {{"ExtraItems", 5}, {"Selected", 6}})});
    ASSERT_TRUE(manager.Refresh());
    ASSERT_TRUE(manager.SelectRecordingDevice(0, "Card"));
    ASSERT_TRUE(manager.SelectRecordingSource("Line In"));
    EXPECT_EQ((std::vector<LONG>{1, 0, 0, 0, 0, 0, 0, 0, 0}), SelectorValues(0, 1));
}

TEST_F(SoundCardManagerTest, NameMissingFromTheSelectorChangesNothing) {
    Configure(false, {FullCard("Card")});
    // This works on a bare handle, so neither Refresh nor a selected device is needed. The
    // selector starts on its first item, and the refused name must leave it there.
    HMIXER h = OpenMixer(0, 0);
    ASSERT_NE(nullptr, h);
    EXPECT_FALSE(SelectWaveInSource(h, "Stereo Mix"));
    EXPECT_EQ((std::vector<LONG>{1, 0, 0, 0}), SelectorValues(0, 1));
    EXPECT_TRUE(CloseMixer(h));
}

TEST_F(SoundCardManagerTest, SingleSourceCannotBeSwitched) {
    Configure(true, {});
    // Mixer 1 is the USB device of the built-in pair. With a single recording source there is
    // nothing to switch between, so the call returns false.
    HMIXER h = OpenMixer(1, 0);
    ASSERT_NE(nullptr, h);
    EXPECT_FALSE(SelectWaveInSource(h, "Microphone"));
    CloseMixer(h);
}

TEST_F(SoundCardManagerTest, UnnamedSelectorFallsBackToMutes) {
    // Here the selector gives no item texts, so the wanted source cannot be found in it by name.
    // Selection then works through the mute controls of the source lines instead.
    Configure(false, {{"Card",
                       {WaveIn("Mux", {{kLine, "Line In", "Mute"}, {kAnalog, "Video", "Mute"}, {kMic, "Mic", "Mute"}},
                               {{"ListText", 0}})}}});
    HMIXER h = OpenMixer(0, 0);
    ASSERT_NE(nullptr, h);
    // Line In starts muted, to see it unmuted.
    SetSpeakersSourceMute(h, "Wave Input", "Line In", TRUE);
    EXPECT_TRUE(SelectWaveInSource(h, "Line In"));
    // The chosen line is unmuted and the analog line muted, while the microphone line keeps its
    // state. This mixer has only the recording destination, so that one is number 0.
    EXPECT_EQ(0, SourceMute(0, 0, "Line In"));
    EXPECT_EQ(1, SourceMute(0, 0, "Video"));
    EXPECT_EQ(0, SourceMute(0, 0, "Mic"));
    CloseMixer(h);
}

// A microphone appears in both lists: among all input lines and again among the microphones. The
// lists follow the selected device, so the microphone count is 1 each time although both devices
// have one.
TEST_F(SoundCardManagerTest, InputLineListsSeparateMicrophones) {
    Configure(false, {FullCard("Card"), {"Headset", {WaveIn("Mute", {{kMic, "Headset Mic", "Volume"}})}}});
    ASSERT_TRUE(manager.Refresh());
    ASSERT_TRUE(manager.SelectRecordingDevice(1, "Headset"));
    char lineBuffers[kMixerTableEntries][kMixerNameChars], micBuffers[kMixerTableEntries][kMixerNameChars];
    char *lines[kMixerTableEntries], *mics[kMixerTableEntries];
    for (int i = 0; i < kMixerTableEntries; ++i) {
        lines[i] = lineBuffers[i];
        mics[i] = micBuffers[i];
    }
    int lineCount = -1, micCount = -1;
    manager.ListInputLinesEx(&lineCount, lines, &micCount, mics);
    ASSERT_EQ(1, lineCount);
    EXPECT_STREQ("Headset Mic", lines[0]);
    ASSERT_EQ(1, micCount);
    EXPECT_STREQ("Headset Mic", mics[0]);

    // Selecting another device replaces the lines of the previous one; Headset Mic must not remain
    // in the list.
    ASSERT_TRUE(manager.SelectRecordingDevice(0, "Card"));
    manager.ListInputLinesEx(&lineCount, lines, &micCount, mics);
    ASSERT_EQ(2, lineCount);
    EXPECT_STREQ("Line In", lines[0]);
    EXPECT_STREQ("Microphone", lines[1]);
    EXPECT_EQ(1, micCount);
}

TEST_F(SoundCardManagerTest, BuildRecordingLinesFromTheRecordingDeviceOrTheSpeakersMix) {
    Configure(false, {FullCard("A"), {"B", {WaveIn("Mux", {{kLine, "Line In", "Volume"}, {kMic, "Aux", "Volume"}})}}});
    ASSERT_TRUE(manager.Refresh());
    // Mode 0 reads the first recording device, so B's "Aux" is not listed.
    ASSERT_TRUE(manager.BuildRecordingLines(0));
    EXPECT_EQ((std::vector<std::string>{"Line In", "Microphone"}), InputLines());

    // Mode 1 keeps only recording lines that the Speakers mix also has.
    ASSERT_TRUE(manager.OpenSpeakers(0));
    ASSERT_TRUE(manager.BuildRecordingLines(1));
    EXPECT_EQ((std::vector<std::string>{"Line In", "Microphone"}), InputLines());
    // Lines found by that scan carry no source count: only the microphone stays usable.
    char buffers[kMixerTableEntries][kMixerNameChars];
    char* names[kMixerTableEntries];
    for (int i = 0; i < kMixerTableEntries; ++i) names[i] = buffers[i];
    int count = -1, micCount = -1;
    // The microphone names may be null when only their count is wanted.
    manager.ListInputLinesEx(&count, names, &micCount, nullptr);
    ASSERT_EQ(1, count);
    EXPECT_STREQ("Microphone", names[0]);
    EXPECT_EQ(1u, MixerOpenHandleCount());  // only the Speakers handle stays open
}

TEST_F(SoundCardManagerTest, HandlesAreClosedByEveryRoad) {
    Configure(true, {FullCard("Card")});
    // Handle counts are compared with this starting value, so the test measures what the manager
    // itself opens.
    const UINT before = MixerOpenHandleCount();
    ASSERT_TRUE(manager.Refresh());
    EXPECT_EQ(before, MixerOpenHandleCount());
    manager.BuildRecordingLines(0);
    EXPECT_EQ(before, MixerOpenHandleCount());
    ASSERT_TRUE(manager.SelectRecordingDevice(0, "Lumetra Test Tone Audio"));
    ASSERT_TRUE(manager.SelectRecordingSource("Microphone"));
    ASSERT_TRUE(manager.SelectRecordingSource("Line In"));
    // One handle belongs to the recording mixer and one to its Speakers mix. Switching sources
    // twice adds none, and Release closes both.
    EXPECT_EQ(before + 2, MixerOpenHandleCount());
    manager.Release();
    EXPECT_EQ(before, MixerOpenHandleCount());
}

TEST_F(SoundCardManagerTest, SpeakersMuteAndVolume) {
    Configure(true, {});
    ASSERT_TRUE(manager.Refresh());
    // Muting acts on the open Speakers mix, so it fails until OpenSpeakers has succeeded.
    EXPECT_FALSE(manager.SetMute(TRUE));
    ASSERT_TRUE(manager.OpenSpeakers(0));
    ASSERT_TRUE(manager.SetMute(TRUE));
    EXPECT_TRUE(manager.GetMute());
    ASSERT_TRUE(manager.SetVolume(1234));
    // The -1 values show that all three outputs are written: the range is 0 to 0xFFFF, and the
    // value is the one just set.
    int lo = -1, hi = -1, value = -1;
    ASSERT_TRUE(manager.GetVolume(&lo, &hi, &value));
    EXPECT_EQ(0, lo);
    EXPECT_EQ(0xFFFF, hi);
    EXPECT_EQ(1234, value);
    ASSERT_TRUE(manager.SetSourceMute("CD Audio", TRUE));
    EXPECT_EQ(1, SourceMute(0, 0, "CD Audio"));
    EXPECT_FALSE(manager.SetSourceMute("Wave", TRUE));  // the wave output is never muted by name
}

TEST_F(SoundCardManagerTest, PreferredPlaybackFromTheSoundMapper) {
    Configure(false, {FullCard("Alpha"), FullCard("Beta")});
    ASSERT_TRUE(manager.Refresh());
    // Without a usable Sound Mapper value the first device is preferred.
    EXPECT_EQ(0, manager.GetPreferredPlaybackIndex());
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Microsoft\\Multimedia\\Sound Mapper", 0,
                                            nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
    SetString(key, "Playback", "Speakers (Beta)");
    RegCloseKey(key);
    // The playback name contains the product name "Beta", which is entry 1. The setting is read at
    // the call, so no second Refresh is needed after the registry changes.
    EXPECT_EQ(1, manager.GetPreferredPlaybackIndex());
}

// The source flag decides how a component type is read, so a source type without that flag is not
// valid. The two functions report unknown types differently: ComponentTypeName writes "NOT VALID"
// and still returns TRUE, while ControlTypeName returns FALSE.
TEST(MixerNamesTest, ComponentAndControlTypeNames) {
    struct {
        DWORD type;
        DWORD flags;
        const char* name;
    } lines[] = {{MIXERLINE_COMPONENTTYPE_SRC_LINE, MIXERLINE_LINEF_SOURCE, "Line Level"},
                 {MIXERLINE_COMPONENTTYPE_SRC_ANALOG, MIXERLINE_LINEF_SOURCE, "Analog"},
                 {0x100B, MIXERLINE_LINEF_SOURCE, "NOT VALID"},
                 {MIXERLINE_COMPONENTTYPE_DST_WAVEIN, 0, "Wave Input"},
                 {MIXERLINE_COMPONENTTYPE_DST_VOICEIN, 0, "Voice Recognition"},
                 {MIXERLINE_COMPONENTTYPE_SRC_LINE, 0, "NOT VALID"}};
    for (const auto& row : lines) {
        MIXERLINE line{};
        line.dwComponentType = row.type;
        line.fdwLine = row.flags;
        char out[kMixerNameChars];
        EXPECT_TRUE(ComponentTypeName(&line, out));
        EXPECT_STREQ(row.name, out);
    }
    struct {
        DWORD type;
        const char* name;
        BOOL valid;
    } controls[] = {{MIXERCONTROL_CONTROLTYPE_CUSTOM, "Custom!", TRUE},
                    {MIXERCONTROL_CONTROLTYPE_MUX, "MUX List", TRUE},
                    {MIXERCONTROL_CONTROLTYPE_MIXER, "Mixer List", TRUE},
                    {MIXERCONTROL_CONTROLTYPE_QSOUNDPAN, "Q-Sound Pan Slider", TRUE},
                    {MIXERCONTROL_CONTROLTYPE_MILLITIME, "Millisecond Time", TRUE},
                    {MIXERCONTROL_CONTROLTYPE_BASS_BOOST, "** NOT VALID **", FALSE}};
    for (const auto& row : controls) {
        MIXERCONTROL c{};
        c.dwControlType = row.type;
        char out[kMixerNameChars];
        EXPECT_EQ(row.valid, ControlTypeName(&c, out));
        EXPECT_STREQ(row.name, out);
    }
}

TEST(MixerFunctionsTest, OpenMixerRefusesIdsBeyondTheDevices) {
    Configure(true, {});
    // The built-in pair has ids 0 and 1, so 2 is the first id out of range.
    EXPECT_EQ(nullptr, OpenMixer(2, 0));
    // Closing a null handle counts as success, but closing the same handle twice, as at the end of
    // this test, does not.
    EXPECT_TRUE(CloseMixer(nullptr));
    DWORD lineId = 0;
    HMIXER h = OpenMixer(0, 0);
    EXPECT_EQ(4u, DestinationInfo(h, "Wave Input", &lineId));
    // A destination that the mixer does not have gives 0.
    EXPECT_EQ(0u, DestinationInfo(h, "Headphones", &lineId));
    EXPECT_TRUE(CloseMixer(h));
    EXPECT_FALSE(CloseMixer(h));
}

}  // namespace
