// The mixer functions over simulated mixers: devices, lines, controls, values,
// the errors callers meet, and change notices to a window.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "winmm_test/mixers.h"
#include "user/user.h"
#include "win32/windows.h"

using namespace winmm_test;

namespace {

// Drives the public mixer calls against simulated devices whose layout is known exactly, so ids,
// counts and names can be compared with fixed values. The usual path is DestLine for a line id,
// ControlOfType for a control on that line, then SetValues and GetValues with the control's id. Id
// passes a plain device index, which the calls accept without an object flag; handles need
// MIXER_OBJECTF_HMIXER. Tests that need other layouts call Configure again and replace the
// built-in pair.
HMIXEROBJ Id(UINT id) { return reinterpret_cast<HMIXEROBJ>(static_cast<UINT_PTR>(id)); }

class MixerApiTest : public ::testing::Test {
protected:
    // Starts each test with the built-in pair alone: mixer 0 is the sound card and mixer 1 the USB
    // device.
    void SetUp() override { Configure(true, {}); }

    // Uses EXPECT because gtest's ASSERT macros need a void function. After a failure the test
    // goes on with whatever the line holds.
    MIXERLINE DestLine(UINT mixer, DWORD d) {
        MIXERLINE line{};
        line.cbStruct = sizeof(line);
        line.dwDestination = d;
        EXPECT_EQ(MMSYSERR_NOERROR, mixerGetLineInfo(Id(mixer), &line, MIXER_GETLINEINFOF_DESTINATION));
        return line;
    }

    // Asks for a single control, so room for one is enough. Pass result when a failure is the
    // expected outcome; without it, a failure is reported here.
    MIXERCONTROL ControlOfType(UINT mixer, DWORD lineId, DWORD type, MMRESULT* result = nullptr) {
        MIXERCONTROL control{};
        MIXERLINECONTROLS lc{};
        lc.cbStruct = sizeof(lc);
        lc.dwLineID = lineId;
        lc.dwControlType = type;
        lc.cControls = 1;
        lc.cbmxctrl = sizeof(control);
        lc.pamxctrl = &control;
        const MMRESULT r = mixerGetLineControls(Id(mixer), &lc, MIXER_GETLINECONTROLSF_ONEBYTYPE);
        if (result) *result = r;
        else EXPECT_EQ(MMSYSERR_NOERROR, r);
        return control;
    }

    MMRESULT GetValues(HMIXEROBJ obj, DWORD flags, DWORD controlId, DWORD channels, DWORD items,
                       std::vector<LONG>& out) {
        // Makes room for channels times items, counting 0 as 1: 2 channels and 0 items give two
        // values, 1 channel and 4 items give four. The -7 fill lies outside the ranges used here,
        // so a value that was not written shows up.
        out.assign(std::max<DWORD>(channels, 1) * std::max<DWORD>(items, 1), -7);
        MIXERCONTROLDETAILS d{};
        d.cbStruct = sizeof(d);
        d.dwControlID = controlId;
        d.cChannels = channels;
        d.cMultipleItems = items;
        d.cbDetails = sizeof(LONG);
        d.paDetails = out.data();
        return mixerGetControlDetails(obj, &d, flags | MIXER_GETCONTROLDETAILSF_VALUE);
    }

    // Takes the values by copy, so callers can pass a braced list and the structure still gets a
    // writable pointer.
    MMRESULT SetValues(HMIXEROBJ obj, DWORD flags, DWORD controlId, DWORD channels, DWORD items, std::vector<LONG> in) {
        MIXERCONTROLDETAILS d{};
        d.cbStruct = sizeof(d);
        d.dwControlID = controlId;
        d.cChannels = channels;
        d.cMultipleItems = items;
        d.cbDetails = sizeof(LONG);
        d.paDetails = in.data();
        return mixerSetControlDetails(obj, &d, flags | MIXER_SETCONTROLDETAILSF_VALUE);
    }
};

TEST_F(MixerApiTest, BuiltInPairIsListedWithCapsAndWaveInDevices) {
    ASSERT_EQ(2u, mixerGetNumDevs());
    MIXERCAPS caps{};
    ASSERT_EQ(MMSYSERR_NOERROR, mixerGetDevCaps(0, &caps, sizeof(caps)));
    EXPECT_STREQ("Lumetra Test Tone Audio", caps.szPname);
    EXPECT_EQ(2u, caps.cDestinations);
    ASSERT_EQ(MMSYSERR_NOERROR, mixerGetDevCaps(1, &caps, sizeof(caps)));
    EXPECT_STREQ("USB Audio Device", caps.szPname);
    // Ids run from 0, so 2 is the first one past the pair.
    EXPECT_EQ(MMSYSERR_BADDEVICEID, mixerGetDevCaps(2, &caps, sizeof(caps)));
    EXPECT_EQ(MMSYSERR_INVALPARAM, mixerGetDevCaps(0, nullptr, sizeof(caps)));

    ASSERT_EQ(2u, waveInGetNumDevs());
    WAVEINCAPS wic{};
    ASSERT_EQ(MMSYSERR_NOERROR, waveInGetDevCaps(1, &wic, sizeof(wic)));
    EXPECT_STREQ("USB Audio Device", wic.szPname);
    // This flag is bit 0x8000, which lies inside the 0x000FFFFF mask that the wave-in caps report.
    EXPECT_TRUE(wic.dwFormats & WAVE_FORMAT_48S16);
    EXPECT_EQ(MMSYSERR_BADDEVICEID, waveInGetDevCaps(2, &wic, sizeof(wic)));
    WaveInDeviceInfo info{};
    ASSERT_EQ(MMSYSERR_NOERROR, WaveInGetDeviceInfo(1, &info));
    EXPECT_TRUE(info.simulated);
    EXPECT_EQ(1u, info.mixerId);
    // A wave-in device names its mixer.
    UINT mixer = 99;
    // The object flag makes the number 1 a wave-in id instead of a mixer index. The 99 set before
    // shows whether the call wrote its answer.
    ASSERT_EQ(MMSYSERR_NOERROR, mixerGetID(reinterpret_cast<HMIXEROBJ>(UINT_PTR{1}), &mixer, MIXER_OBJECTF_WAVEIN));
    EXPECT_EQ(1u, mixer);
}

TEST_F(MixerApiTest, CapsCopyNoMoreThanTheCallerAsked) {
    MIXERCAPS caps;
    std::memset(&caps, 0x5A, sizeof(caps));
    // Eight bytes cover the two 16-bit ids and the 32-bit driver version, so the name that follows
    // must keep its 0x5A fill.
    ASSERT_EQ(MMSYSERR_NOERROR, mixerGetDevCaps(0, &caps, 8));
    EXPECT_EQ(0x5A, static_cast<unsigned char>(caps.szPname[0]));
}

TEST_F(MixerApiTest, LinesByDestinationSourceIdAndType) {
    const MIXERLINE speakers = DestLine(0, 0);
    EXPECT_EQ(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, speakers.dwComponentType);
    // Wave, Line In, Microphone and CD Audio feed the speakers.
    EXPECT_EQ(4u, speakers.cConnections);
    EXPECT_EQ(0u, speakers.fdwLine & MIXERLINE_LINEF_SOURCE);
    const MIXERLINE wavein = DestLine(0, 1);
    EXPECT_EQ(MIXERLINE_COMPONENTTYPE_DST_WAVEIN, wavein.dwComponentType);
    EXPECT_STREQ("Recording Control", wavein.szName);
    EXPECT_EQ(static_cast<DWORD>(MIXERLINE_TARGETTYPE_WAVEIN), wavein.Target.dwType);
    // The target names the wave-in device that records from this line. The card is the first mixer
    // that records, so it has wave-in id 0.
    EXPECT_EQ(0u, wavein.Target.dwDeviceID);
    EXPECT_STREQ("Lumetra Test Tone Audio", wavein.Target.szPname);

    MIXERLINE source{};
    source.cbStruct = sizeof(source);
    source.dwDestination = 1;
    // Sources are numbered within their destination: under the recording destination, 0 is Line In
    // and 1 is Microphone.
    source.dwSource = 1;
    ASSERT_EQ(MMSYSERR_NOERROR, mixerGetLineInfo(Id(0), &source, MIXER_GETLINEINFOF_SOURCE));
    EXPECT_STREQ("Microphone", source.szName);
    EXPECT_EQ(MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, source.dwComponentType);
    EXPECT_TRUE(source.fdwLine & MIXERLINE_LINEF_SOURCE);
    EXPECT_EQ(1u, source.cChannels);
    // On the recording side the microphone has only a volume, unlike its mute and volume under the
    // speakers.
    EXPECT_EQ(1u, source.cControls);

    MIXERLINE byId{};
    byId.cbStruct = sizeof(byId);
    // Looks the same line up by id alone. The structure starts zeroed, so the two indexes checked
    // below must come from the call.
    byId.dwLineID = source.dwLineID;
    ASSERT_EQ(MMSYSERR_NOERROR, mixerGetLineInfo(Id(0), &byId, MIXER_GETLINEINFOF_LINEID));
    EXPECT_EQ(1u, byId.dwDestination);
    EXPECT_EQ(1u, byId.dwSource);

    MIXERLINE byType{};
    byType.cbStruct = sizeof(byType);
    byType.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_WAVEIN;
    // Finds the line by component type without an index. On the USB device it is the recording
    // destination, with its one microphone.
    ASSERT_EQ(MMSYSERR_NOERROR, mixerGetLineInfo(Id(1), &byType, MIXER_GETLINEINFOF_COMPONENTTYPE));
    EXPECT_STREQ("Wave In", byType.szName);
    EXPECT_EQ(1u, byType.cConnections);
}

TEST_F(MixerApiTest, LineQueriesRejectBadArguments) {
    MIXERLINE line{};
    line.cbStruct = sizeof(line);
    // The card has destinations 0 and 1, so 2 is just past the end.
    line.dwDestination = 2;
    EXPECT_EQ(MMSYSERR_INVALPARAM, mixerGetLineInfo(Id(0), &line, MIXER_GETLINEINFOF_DESTINATION));
    line.dwDestination = 1;
    // Four sources feed destination 1, numbered 0 to 3, so 4 is just past the end.
    line.dwSource = 4;
    EXPECT_EQ(MMSYSERR_INVALPARAM, mixerGetLineInfo(Id(0), &line, MIXER_GETLINEINFOF_SOURCE));
    // No line of the card has this id, and an unknown id has its own error code, unlike an index
    // out of range.
    line.dwLineID = 0x00090001;
    EXPECT_EQ(MIXERR_INVALLINE, mixerGetLineInfo(Id(0), &line, MIXER_GETLINEINFOF_LINEID));
    // Puts a valid destination back, so that the device id is what gets refused.
    line.dwDestination = 0;
    EXPECT_EQ(MMSYSERR_BADDEVICEID, mixerGetLineInfo(Id(7), &line, MIXER_GETLINEINFOF_DESTINATION));
    EXPECT_EQ(MMSYSERR_INVALHANDLE,
              mixerGetLineInfo(reinterpret_cast<HMIXEROBJ>(UINT_PTR{0x1234}), &line, MIXER_OBJECTF_HMIXER));
    // The destination is valid here and only the structure size is short, so the size alone causes
    // the refusal.
    line.cbStruct = sizeof(line) - 4;
    EXPECT_EQ(MMSYSERR_INVALPARAM, mixerGetLineInfo(Id(0), &line, MIXER_GETLINEINFOF_DESTINATION));
}

TEST_F(MixerApiTest, AllControlsNeedRoomForEveryControlOfTheLine) {
    const MIXERLINE wavein = DestLine(0, 1);
    ASSERT_EQ(2u, wavein.cControls);
    MIXERCONTROL controls[2]{};
    MIXERLINECONTROLS lc{};
    lc.cbStruct = sizeof(lc);
    lc.dwLineID = wavein.dwLineID;
    // Room for one control when the line has two must fail as a whole instead of returning a
    // partial list.
    lc.cControls = 1;
    lc.cbmxctrl = sizeof(MIXERCONTROL);
    lc.pamxctrl = controls;
    EXPECT_EQ(MMSYSERR_INVALPARAM, mixerGetLineControls(Id(0), &lc, MIXER_GETLINECONTROLSF_ALL));
    lc.cControls = 2;
    ASSERT_EQ(MMSYSERR_NOERROR, mixerGetLineControls(Id(0), &lc, MIXER_GETLINECONTROLSF_ALL));
    // Controls come back in the order the layout lists them, "Mux,Volume", and the mux has one
    // item for each of the four sources.
    EXPECT_EQ(static_cast<DWORD>(MIXERCONTROL_CONTROLTYPE_MUX), controls[0].dwControlType);
    EXPECT_EQ(4u, controls[0].cMultipleItems);
    EXPECT_EQ(static_cast<DWORD>(MIXERCONTROL_CONTROLTYPE_VOLUME), controls[1].dwControlType);
    EXPECT_EQ(0xFFFFu, controls[1].Bounds.dwMaximum);

    MIXERCONTROL byId{};
    // Takes the id from the list just read, so the lookup by id has to return the same volume
    // control.
    lc.dwControlID = controls[1].dwControlID;
    lc.pamxctrl = &byId;
    ASSERT_EQ(MMSYSERR_NOERROR, mixerGetLineControls(Id(0), &lc, MIXER_GETLINECONTROLSF_ONEBYID));
    EXPECT_EQ(wavein.dwLineID, lc.dwLineID);
    EXPECT_EQ(static_cast<DWORD>(MIXERCONTROL_CONTROLTYPE_VOLUME), byId.dwControlType);

    MMRESULT r = 0;
    // The recording destination has no mute. Passing r keeps the helper from reporting the
    // expected failure.
    ControlOfType(0, wavein.dwLineID, MIXERCONTROL_CONTROLTYPE_MUTE, &r);
    EXPECT_EQ(MIXERR_INVALCONTROL, r);
}

TEST_F(MixerApiTest, MuxNamesItsSourcesAndSelectsExactlyOne) {
    const MIXERLINE wavein = DestLine(0, 1);
    const MIXERCONTROL mux = ControlOfType(0, wavein.dwLineID, MIXERCONTROL_CONTROLTYPE_MUX);
    // One text entry per item, since the call fills as many as cMultipleItems states.
    std::vector<MIXERCONTROLDETAILS_LISTTEXT> texts(mux.cMultipleItems);
    MIXERCONTROLDETAILS d{};
    d.cbStruct = sizeof(d);
    d.dwControlID = mux.dwControlID;
    d.cChannels = 1;
    d.cMultipleItems = mux.cMultipleItems;
    d.cbDetails = sizeof(MIXERCONTROLDETAILS_LISTTEXT);
    d.paDetails = texts.data();
    ASSERT_EQ(MMSYSERR_NOERROR, mixerGetControlDetails(Id(0), &d, MIXER_GETCONTROLDETAILSF_LISTTEXT));
    EXPECT_STREQ("Line In", texts[0].szName);
    EXPECT_STREQ("Stereo Mix", texts[3].szName);
    MIXERLINE mic{};
    mic.cbStruct = sizeof(mic);
    // Each item carries the line id of its source in dwParam1 and the component type in dwParam2.
    // That is how a caller gets from a mux item to the line it selects.
    mic.dwLineID = texts[1].dwParam1;
    ASSERT_EQ(MMSYSERR_NOERROR, mixerGetLineInfo(Id(0), &mic, MIXER_GETLINEINFOF_LINEID));
    EXPECT_STREQ("Microphone", mic.szName);
    EXPECT_EQ(MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, texts[1].dwParam2);

    // A wrong item count is refused rather than read past the caller's array.
    d.cMultipleItems = 3;
    EXPECT_EQ(MMSYSERR_INVALPARAM, mixerGetControlDetails(Id(0), &d, MIXER_GETCONTROLDETAILSF_LISTTEXT));

    std::vector<LONG> values;
    ASSERT_EQ(MMSYSERR_NOERROR, GetValues(Id(0), 0, mux.dwControlID, 1, 4, values));
    // The built-in layout starts with item 0 selected, which is Line In.
    EXPECT_EQ((std::vector<LONG>{1, 0, 0, 0}), values);
    ASSERT_EQ(MMSYSERR_NOERROR, SetValues(Id(0), 0, mux.dwControlID, 1, 4, {0, 0, 1, 0}));
    ASSERT_EQ(MMSYSERR_NOERROR, GetValues(Id(0), 0, mux.dwControlID, 1, 4, values));
    EXPECT_EQ((std::vector<LONG>{0, 0, 1, 0}), values);
    // Two items selected and none selected are both refused, because a mux has exactly one choice.
    for (const auto& bad : {std::vector<LONG>{1, 0, 1, 0}, std::vector<LONG>{0, 0, 0, 0}})
        EXPECT_EQ(MIXERR_INVALVALUE, SetValues(Id(0), 0, mux.dwControlID, 1, 4, bad));
    // A refused write must leave the earlier choice, item 2, as it was.
    ASSERT_EQ(MMSYSERR_NOERROR, GetValues(Id(0), 0, mux.dwControlID, 1, 4, values));
    EXPECT_EQ((std::vector<LONG>{0, 0, 1, 0}), values);
}

TEST_F(MixerApiTest, VolumeChannelsMuteAndBounds) {
    const MIXERLINE speakers = DestLine(0, 0);
    const MIXERCONTROL volume = ControlOfType(0, speakers.dwLineID, MIXERCONTROL_CONTROLTYPE_VOLUME);
    std::vector<LONG> values;
    // Two channels take two values. The item count is 0 because a volume is no list control.
    ASSERT_EQ(MMSYSERR_NOERROR, SetValues(Id(0), 0, volume.dwControlID, 2, 0, {1000, 3000}));
    ASSERT_EQ(MMSYSERR_NOERROR, GetValues(Id(0), 0, volume.dwControlID, 2, 0, values));
    EXPECT_EQ((std::vector<LONG>{1000, 3000}), values);
    // One channel reads as the loudest and writes every channel.
    ASSERT_EQ(MMSYSERR_NOERROR, GetValues(Id(0), 0, volume.dwControlID, 1, 0, values));
    EXPECT_EQ(3000, values[0]);
    // 0x20000 is 131072, above the maximum of 65535. It is clamped instead of refused, and the
    // single value reaches both channels.
    ASSERT_EQ(MMSYSERR_NOERROR, SetValues(Id(0), 0, volume.dwControlID, 1, 0, {0x20000}));
    ASSERT_EQ(MMSYSERR_NOERROR, GetValues(Id(0), 0, volume.dwControlID, 2, 0, values));
    EXPECT_EQ((std::vector<LONG>{0xFFFF, 0xFFFF}), values);
    // Between one and all channels is no valid count.
    EXPECT_EQ(MMSYSERR_INVALPARAM, GetValues(Id(0), 0, volume.dwControlID, 3, 0, values));

    const MIXERCONTROL mute = ControlOfType(0, speakers.dwLineID, MIXERCONTROL_CONTROLTYPE_MUTE);
    // A mute holds 0 or 1, so 5 is stored as 1.
    ASSERT_EQ(MMSYSERR_NOERROR, SetValues(Id(0), 0, mute.dwControlID, 1, 0, {5}));
    ASSERT_EQ(MMSYSERR_NOERROR, GetValues(Id(0), 0, mute.dwControlID, 1, 0, values));
    EXPECT_EQ(1, values[0]);
    EXPECT_EQ(MIXERR_INVALCONTROL, GetValues(Id(0), 0, 999, 1, 0, values));
}

TEST_F(MixerApiTest, HandlesOpenCloseAndReachTheSameValues) {
    HMIXER h = nullptr;
    // Asking for window notices with a null window still opens the mixer.
    ASSERT_EQ(MMSYSERR_NOERROR, mixerOpen(&h, 0, 0, 0, CALLBACK_WINDOW));
    ASSERT_NE(nullptr, h);
    UINT id = 9;
    ASSERT_EQ(MMSYSERR_NOERROR, mixerGetID(reinterpret_cast<HMIXEROBJ>(h), &id, MIXER_OBJECTF_HMIXER));
    EXPECT_EQ(0u, id);
    MIXERCAPS caps{};
    // The caps call takes an open handle in place of a device index, with no flag to say so.
    ASSERT_EQ(MMSYSERR_NOERROR, mixerGetDevCaps(reinterpret_cast<UINT_PTR>(h), &caps, sizeof(caps)));
    EXPECT_STREQ("Lumetra Test Tone Audio", caps.szPname);

    const MIXERCONTROL mute = ControlOfType(0, DestLine(0, 0).dwLineID, MIXERCONTROL_CONTROLTYPE_MUTE);
    // Writes through the handle and reads back by index, which shows that both reach the same
    // device state.
    ASSERT_EQ(MMSYSERR_NOERROR,
              SetValues(reinterpret_cast<HMIXEROBJ>(h), MIXER_OBJECTF_HMIXER, mute.dwControlID, 1, 0, {1}));
    std::vector<LONG> values;
    ASSERT_EQ(MMSYSERR_NOERROR, GetValues(Id(0), 0, mute.dwControlID, 1, 0, values));
    EXPECT_EQ(1, values[0]);

    EXPECT_EQ(MMSYSERR_NOERROR, mixerClose(h));
    // The first close ends the handle, so a second one gets an error.
    EXPECT_EQ(MMSYSERR_INVALHANDLE, mixerClose(h));
    HMIXER other = nullptr;
    // A function callback is refused by its flag even though mixer 0 exists, while the next call
    // has an acceptable flag but no such mixer. Neither may store a handle.
    EXPECT_EQ(MMSYSERR_INVALFLAG, mixerOpen(&other, 0, 0, 0, CALLBACK_FUNCTION));
    EXPECT_EQ(MMSYSERR_BADDEVICEID, mixerOpen(&other, 5, 0, 0, 0));
    EXPECT_EQ(nullptr, other);
}

TEST_F(MixerApiTest, ValuesSurviveARescanAndResetForgetsThem) {
    const MIXERCONTROL mute = ControlOfType(0, DestLine(0, 0).dwLineID, MIXERCONTROL_CONTROLTYPE_MUTE);
    ASSERT_EQ(MMSYSERR_NOERROR, SetValues(Id(0), 0, mute.dwControlID, 1, 0, {1}));
    // Counting the devices scans them again, and the mute set above must outlive that.
    mixerGetNumDevs();
    std::vector<LONG> values;
    ASSERT_EQ(MMSYSERR_NOERROR, GetValues(Id(0), 0, mute.dwControlID, 1, 0, values));
    EXPECT_EQ(1, values[0]);
    // A reset drops the stored values, so the mute is back at its starting 0.
    MixerResetDevices();
    ASSERT_EQ(MMSYSERR_NOERROR, GetValues(Id(0), 0, mute.dwControlID, 1, 0, values));
    EXPECT_EQ(0, values[0]);
}

TEST_F(MixerApiTest, RegistryDescribesMixersInNumericOrder) {
    std::vector<Mixer> mixers;
    // Eleven mixers are needed to tell the orders apart: sorted as text, "10" would come before
    // "2".
    for (int i = 0; i < 11; ++i)
        mixers.push_back({"Card " + std::to_string(i),
                          {{{MIXERLINE_COMPONENTTYPE_DST_WAVEIN, "Rec", "Mux", 2, {{"Selected", 1}}},
                            {{MIXERLINE_COMPONENTTYPE_SRC_LINE, "Line", "Volume"},
                             {MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, "Mic", "Volume"}}}}});
    // Leaves the built-in pair out, so the registry mixers start at id 0.
    Configure(false, mixers);
    ASSERT_EQ(11u, mixerGetNumDevs());
    MIXERCAPS caps{};
    // Card 10 at id 10 and Card 2 at id 2 hold together only if the subkeys are sorted as numbers.
    ASSERT_EQ(MMSYSERR_NOERROR, mixerGetDevCaps(10, &caps, sizeof(caps)));
    EXPECT_STREQ("Card 10", caps.szPname);
    ASSERT_EQ(MMSYSERR_NOERROR, mixerGetDevCaps(2, &caps, sizeof(caps)));
    EXPECT_STREQ("Card 2", caps.szPname);
    const MIXERCONTROL mux = ControlOfType(2, DestLine(2, 0).dwLineID, MIXERCONTROL_CONTROLTYPE_MUX);
    std::vector<LONG> values;
    ASSERT_EQ(MMSYSERR_NOERROR, GetValues(Id(2), 0, mux.dwControlID, 1, 2, values));
    // "Selected" is 1, so the second of the two sources starts chosen.
    EXPECT_EQ((std::vector<LONG>{0, 1}), values);
}

TEST_F(MixerApiTest, SelectorThatCannotNameItsItems) {
    // "ListText" 0 is stored on the recording line and read into its mux. The name "Mute" here is
    // just the mixer's name.
    Configure(false, {{"Mute",
                       {{{MIXERLINE_COMPONENTTYPE_DST_WAVEIN, "Rec", "Mux", 2, {{"ListText", 0}}},
                         {{MIXERLINE_COMPONENTTYPE_SRC_LINE, "Line", "Mute"},
                          {MIXERLINE_COMPONENTTYPE_SRC_ANALOG, "Video", "Mute"}}}}}});
    const MIXERCONTROL mux = ControlOfType(0, DestLine(0, 0).dwLineID, MIXERCONTROL_CONTROLTYPE_MUX);
    std::vector<MIXERCONTROLDETAILS_LISTTEXT> texts(2);
    MIXERCONTROLDETAILS d{};
    d.cbStruct = sizeof(d);
    d.dwControlID = mux.dwControlID;
    d.cChannels = 1;
    // The count matches the two sources, so the refusal comes from the missing names and not from
    // a wrong count.
    d.cMultipleItems = 2;
    d.cbDetails = sizeof(MIXERCONTROLDETAILS_LISTTEXT);
    d.paDetails = texts.data();
    EXPECT_EQ(MMSYSERR_NOTSUPPORTED, mixerGetControlDetails(Id(0), &d, MIXER_GETCONTROLDETAILSF_LISTTEXT));
}

TEST_F(MixerApiTest, ControlChangesArePostedToTheCallbackWindows) {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "MixerNotice";
    RegisterClass(&wc);
    // The window is created without WS_VISIBLE, as it is needed only to receive messages.
    HWND window = CreateWindowEx(0, "MixerNotice", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, window);
    HMIXER watching = nullptr, quiet = nullptr;
    ASSERT_EQ(MMSYSERR_NOERROR, mixerOpen(&watching, 0, reinterpret_cast<DWORD_PTR>(window), 0, CALLBACK_WINDOW));
    // Both handles name the same window but different mixers, so only wParam can tell whose notice
    // arrived.
    ASSERT_EQ(MMSYSERR_NOERROR, mixerOpen(&quiet, 1, reinterpret_cast<DWORD_PTR>(window), 0, CALLBACK_WINDOW));
    const MIXERCONTROL mute = ControlOfType(0, DestLine(0, 0).dwLineID, MIXERCONTROL_CONTROLTYPE_MUTE);
    // Changes the mute from 0 to 1 by device index, so the notice does not depend on the change
    // being made through the watching handle.
    ASSERT_EQ(MMSYSERR_NOERROR, SetValues(Id(0), 0, mute.dwControlID, 1, 0, {1}));
    MSG msg{};
    // The filter lets only control change messages through. Removing the message means the second
    // peek can find only a further one.
    ASSERT_TRUE(PeekMessage(&msg, window, MM_MIXM_CONTROL_CHANGE, MM_MIXM_CONTROL_CHANGE, PM_REMOVE));
    EXPECT_EQ(reinterpret_cast<WPARAM>(watching), msg.wParam);
    // lParam carries the id of the changed control, while the new value has to be read separately.
    EXPECT_EQ(static_cast<LPARAM>(mute.dwControlID), msg.lParam);
    // The other mixer's handle hears nothing of this one.
    EXPECT_FALSE(PeekMessage(&msg, window, MM_MIXM_CONTROL_CHANGE, MM_MIXM_CONTROL_CHANGE, PM_REMOVE));
    // Closes both handles before the window they post to is destroyed.
    mixerClose(watching);
    mixerClose(quiet);
    DestroyWindow(window);
}

}  // namespace
