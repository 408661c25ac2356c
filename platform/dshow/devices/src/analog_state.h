#pragma once
// What a built-in analog device and its crossbar share: the routed inputs, the
// video standard, the proc-amp values and the tuner channel.
#include <memory>
#include <mutex>
#include "dshow/dshow.h"

namespace dshow::devices {

// Crossbar pins: video inputs 0-2 (tuner, composite, S-Video), their audio 3-5;
// outputs 0 (video decoder) and 1 (audio decoder).
constexpr LONG kCrossbarInputs = 6;
constexpr LONG kCrossbarOutputs = 2;

constexpr LONG kAvailableStandards = AnalogVideo_NTSC_M | AnalogVideo_NTSC_M_J | AnalogVideo_NTSC_433 |
                                     AnalogVideo_PAL_B | AnalogVideo_PAL_D | AnalogVideo_PAL_G | AnalogVideo_PAL_H |
                                     AnalogVideo_PAL_I | AnalogVideo_PAL_M | AnalogVideo_PAL_N | AnalogVideo_PAL_60;

// 525-line standards run at 30000/1001 frames a second, the others at 25.
inline bool Is525Line(LONG standard) { return (standard & AnalogVideo_NTSC_Mask) || standard == AnalogVideo_PAL_M; }
inline REFERENCE_TIME FrameTimeOf(LONG standard) { return Is525Line(standard) ? 333667 : 400000; }
inline LONG FramesPerSecondOf(LONG standard) { return Is525Line(standard) ? 30 : 25; }

struct ProcAmpRange {
    LONG minimum, maximum, step, fallback;
};
// Brightness, Contrast, Hue, Saturation, Sharpness, Gamma, ColorEnable.
constexpr ProcAmpRange kProcAmp[7] = {{0, 10000, 1, 5000}, {0, 10000, 1, 5000}, {-180, 180, 1, 0}, {0, 10000, 1, 5000},
                                      {0, 100, 1, 50},     {1, 500, 1, 100},    {0, 1, 1, 1}};

struct AnalogState {
    std::mutex lock;
    LONG standard = AnalogVideo_NTSC_M;
    LONG videoInput = 1;  // crossbar input routed to the decoder (composite)
    LONG audioInput = 4;
    LONG procAmp[7] = {5000, 5000, 0, 5000, 50, 100, 1};
    LONG procAmpFlags[7] = {2, 2, 2, 2, 2, 2, 2};
    LONG channel = 4;
    LONG country = 1;
    LONG tunerInput = 0;

    static LONG PhysicalTypeOfInput(LONG input) {
        static const LONG types[kCrossbarInputs] = {PhysConn_Video_Tuner,  PhysConn_Video_Composite,
                                                    PhysConn_Video_SVideo, PhysConn_Audio_Tuner,
                                                    PhysConn_Audio_Line,   PhysConn_Audio_Line};
        return input >= 0 && input < kCrossbarInputs ? types[input] : 0;
    }
};

// The crossbar filter in front of an analog device (added to the graph with it).
IBaseFilter* CreateTestCrossbar(std::shared_ptr<AnalogState> state);

}  // namespace dshow::devices
