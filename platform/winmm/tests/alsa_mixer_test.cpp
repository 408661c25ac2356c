// The system's sound cards, where this machine has any.
#include <gtest/gtest.h>
#include <string>
#include "winmm_test/mixers.h"

using namespace winmm_test;

namespace {

// Walks whatever real mixers the machine has and checks that their descriptions agree with the
// calls that use them. For each mixer it goes through destinations, then their source lines, then
// the controls of each source, using the count reported at one level to drive the next. Control
// values are read and compared with the bounds the control itself reports. The second test checks
// the opposite setup, where neither real nor simulated devices are listed.
TEST(AlsaMixerTest, EveryRealMixerDescribesItsLinesAndControls) {
    Configure(false, {});
    HKEY root = CreateKey(kRoot);
    // Configure(false, {}) by itself leaves no mixers listed, as the last test shows, so "Real" is
    // set after it and the devices are reset before counting.
    SetDword(root, "Real", 1);
    RegCloseKey(root);
    MixerResetDevices();
    const UINT count = mixerGetNumDevs();
    // A machine without sound hardware is no failure, so the test is skipped.
    if (count == 0) GTEST_SKIP() << "no sound card on this machine";
    for (UINT id = 0; id < count; ++id) {
        MIXERCAPS caps{};
        ASSERT_EQ(MMSYSERR_NOERROR, mixerGetDevCaps(id, &caps, sizeof(caps)));
        EXPECT_GT(std::string(caps.szPname).size(), 0u);
        for (DWORD d = 0; d < caps.cDestinations; ++d) {
            MIXERLINE line{};
            line.cbStruct = sizeof(line);
            line.dwDestination = d;
            ASSERT_EQ(MMSYSERR_NOERROR, mixerGetLineInfo(reinterpret_cast<HMIXEROBJ>(UINT_PTR{id}), &line,
                                                         MIXER_GETLINEINFOF_DESTINATION));
            for (DWORD s = 0; s < line.cConnections; ++s) {
                MIXERLINE src{};
                src.cbStruct = sizeof(src);
                src.dwDestination = d;
                src.dwSource = s;
                ASSERT_EQ(MMSYSERR_NOERROR,
                          mixerGetLineInfo(reinterpret_cast<HMIXEROBJ>(UINT_PTR{id}), &src, MIXER_GETLINEINFOF_SOURCE));
                // With no controls there is nothing to ask for, and the array would be empty.
                if (src.cControls == 0) continue;
                std::vector<MIXERCONTROL> controls(src.cControls);
                MIXERLINECONTROLS lc{};
                lc.cbStruct = sizeof(lc);
                lc.dwLineID = src.dwLineID;
                lc.cControls = src.cControls;
                lc.cbmxctrl = sizeof(MIXERCONTROL);
                lc.pamxctrl = controls.data();
                ASSERT_EQ(MMSYSERR_NOERROR, mixerGetLineControls(reinterpret_cast<HMIXEROBJ>(UINT_PTR{id}), &lc,
                                                                 MIXER_GETLINECONTROLSF_ALL));
                for (const MIXERCONTROL& c : controls) {
                    // Selectors need an item count and one value per item, which this single-value
                    // request does not supply.
                    if (c.fdwControl & MIXERCONTROL_CONTROLF_MULTIPLE) continue;
                    LONG value[8] = {0};
                    MIXERCONTROLDETAILS det{};
                    det.cbStruct = sizeof(det);
                    det.dwControlID = c.dwControlID;
                    // One channel is enough whatever the line has, so the same request serves mono
                    // and stereo controls.
                    det.cChannels = 1;
                    det.cbDetails = sizeof(LONG);
                    det.paDetails = value;
                    EXPECT_EQ(MMSYSERR_NOERROR, mixerGetControlDetails(reinterpret_cast<HMIXEROBJ>(UINT_PTR{id}), &det,
                                                                       MIXER_GETCONTROLDETAILSF_VALUE));
                    EXPECT_GE(value[0], c.Bounds.lMinimum);
                    EXPECT_LE(value[0], c.Bounds.lMaximum);
                }
            }
        }
    }
}

TEST(AlsaMixerTest, SimulatedMixersCanBeHiddenAndRealOnesStayOutWhenAsked) {
    Configure(false, {});
    // The wave-in list is checked too, since it is fed by both sound cards and recording simulated
    // mixers.
    EXPECT_EQ(0u, mixerGetNumDevs());
    EXPECT_EQ(0u, waveInGetNumDevs());
}

}  // namespace
