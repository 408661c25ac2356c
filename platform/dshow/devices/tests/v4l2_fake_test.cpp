// The V4L2 tuner and crossbar over a fake device behind the ioctl seam: channels to
// frequencies, the tuner's signal, and the audio of each input routed with its video.
// The suite's headers first: the system's declare macros (LOCK_*) that clash.
#include "dshow/streams.h"
#include "v4l2_capture.h"
#include "v4l2_io.h"
#include "v4l2_tuner.h"
#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

using namespace dshow::devices;

// A card with a tuner, composite (with line audio) and S-Video (without audio).
struct FakeCard {
    std::vector<v4l2_input> inputs;
    int current = 0;
    // When false, VIDIOC_G_TUNER fails with EINVAL although the inputs are still listed.
    bool tunerAnswers = true;
    __u32 capability = 0;
    __s32 signal = 0;
    // The last VIDIOC_S_FREQUENCY request as it came, in the driver's units and not in Hz.
    v4l2_frequency frequency{};
};
// An ioctl function gets no context argument, so the card it answers for has to be global. SetUp
// replaces it before each test.
FakeCard g_card;

// The structure starts zeroed and strncpy leaves its last byte alone, so the name is always
// terminated.
v4l2_input Input(const char* name, __u32 type, __u32 audioset) {
    v4l2_input in{};
    std::strncpy(reinterpret_cast<char*>(in.name), name, sizeof(in.name) - 1);
    in.type = type;
    in.audioset = audioset;
    // Tuner 3 belongs to input 0, so code that mixes up input and tuner numbers gets EINVAL from
    // the fake.
    in.tuner = type == V4L2_INPUT_TYPE_TUNER ? 3 : 0;
    return in;
}

// Stands in for ioctl on g_card and ignores the descriptor. A case that refuses its argument
// breaks out of the switch and, like a request with no case, ends as -1 with errno EINVAL.
int FakeIoctl(int, unsigned long request, void* arg) {
    switch (request) {
        case VIDIOC_ENUMINPUT: {
            auto* in = static_cast<v4l2_input*>(arg);
            // EINVAL past the last input is how a V4L2 enumeration ends.
            if (in->index >= g_card.inputs.size()) break;
            // The copy below overwrites the caller's whole structure, and the stored inputs all
            // have index 0, so the index asked for is saved and put back.
            const __u32 index = in->index;
            *in = g_card.inputs[index];
            in->index = index;
            return 0;
        }
        case VIDIOC_G_INPUT:
            *static_cast<int*>(arg) = g_card.current;
            return 0;
        case VIDIOC_S_INPUT: {
            const int index = *static_cast<int*>(arg);
            if (index < 0 || index >= static_cast<int>(g_card.inputs.size())) break;
            g_card.current = index;
            return 0;
        }
        case VIDIOC_G_TUNER: {
            auto* t = static_cast<v4l2_tuner*>(arg);
            // Tuner 3 is the only one there is, the number Input() gives to tuner inputs.
            if (!g_card.tunerAnswers || t->index != 3) break;
            t->type = V4L2_TUNER_ANALOG_TV;
            t->capability = g_card.capability;
            t->signal = g_card.signal;
            return 0;
        }
        case VIDIOC_S_FREQUENCY: {
            const auto* f = static_cast<const v4l2_frequency*>(arg);
            if (f->tuner != 3) break;
            g_card.frequency = *f;
            return 0;
        }
        case VIDIOC_G_FREQUENCY: {
            auto* f = static_cast<v4l2_frequency*>(arg);
            if (f->tuner != 3) break;
            *f = g_card.frequency;
            return 0;
        }
    }
    errno = EINVAL;
    return -1;
}

class V4l2FakeTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_card = FakeCard{};
        // This order fixes the numbers used in the tests: video inputs 0, 1 and 2, then an audio
        // input for each non-zero audioset, 3 for the television and 4 for the composite.
        g_card.inputs = {Input("Television", V4L2_INPUT_TYPE_TUNER, 1), Input("Composite1", V4L2_INPUT_TYPE_CAMERA, 2),
                         Input("S-Video", V4L2_INPUT_TYPE_CAMERA, 0)};
        m_previous = SetV4l2IoctlForTesting(&FakeIoctl);
        // The code under test needs a descriptor that is open; its V4L2 requests go to FakeIoctl,
        // so /dev/null will do.
        m_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
        ASSERT_GE(m_fd, 0);
    }
    // Puts back the earlier ioctl function so that other tests in this program don't get the fake.
    void TearDown() override {
        SetV4l2IoctlForTesting(m_previous);
        if (m_fd >= 0) close(m_fd);
    }
    V4l2IoctlFunction m_previous = nullptr;
    int m_fd = -1;
};

// Three video inputs and two with audio make five input pins; the outputs are video (0) and audio
// (1).
TEST_F(V4l2FakeTest, CrossbarListsEachInputsAudioRoutedWithItsVideo) {
    IBaseFilter* filter = CreateV4l2Crossbar(m_fd);
    ASSERT_TRUE(filter);
    IAMCrossbar* crossbar = nullptr;
    ASSERT_EQ(S_OK, filter->QueryInterface(IID_IAMCrossbar, reinterpret_cast<void**>(&crossbar)));
    LONG outputs = 0, inputs = 0;
    ASSERT_EQ(S_OK, crossbar->get_PinCounts(&outputs, &inputs));
    EXPECT_EQ(2, outputs);
    ASSERT_EQ(5, inputs);
    // Related pins point at each other: television video 0 with audio 3, composite 1 with 4.
    // S-Video has no partner, hence -1.
    struct {
        LONG type, related;
    } expected[] = {{PhysConn_Video_Tuner, 3},
                    {PhysConn_Video_Composite, 4},
                    {PhysConn_Video_SVideo, -1},
                    {PhysConn_Audio_Tuner, 0},
                    {PhysConn_Audio_Line, 1}};
    for (LONG i = 0; i < inputs; ++i) {
        LONG related = 0, type = 0;
        ASSERT_EQ(S_OK, crossbar->get_CrossbarPinInfo(TRUE, i, &related, &type));
        EXPECT_EQ(expected[i].type, type) << i;
        EXPECT_EQ(expected[i].related, related) << i;
    }
    LONG related = 0, type = 0;
    ASSERT_EQ(S_OK, crossbar->get_CrossbarPinInfo(FALSE, 1, &related, &type));
    EXPECT_EQ(PhysConn_Audio_AudioDecoder, type);
    EXPECT_EQ(0, related);
    EXPECT_EQ(E_INVALIDARG, crossbar->get_CrossbarPinInfo(FALSE, 2, &related, &type));

    // CanRoute answers S_FALSE for pins that exist but don't fit, such as the audio output with a
    // video input. Route turns the same kind of mismatch into E_INVALIDARG.
    EXPECT_EQ(S_OK, crossbar->CanRoute(1, 3));
    EXPECT_EQ(S_FALSE, crossbar->CanRoute(1, 0));
    EXPECT_EQ(S_FALSE, crossbar->CanRoute(0, 4));
    EXPECT_EQ(E_INVALIDARG, crossbar->Route(0, 3));

    // Routing the line audio selects the composite input, video included.
    LONG routed = -2;
    ASSERT_EQ(S_OK, crossbar->Route(1, 4));
    // Audio pin 4 is related to video pin 1, so the card is switched to input 1 and both outputs
    // report the new route.
    EXPECT_EQ(1, g_card.current);
    crossbar->get_IsRoutedTo(0, &routed);
    EXPECT_EQ(1, routed);
    crossbar->get_IsRoutedTo(1, &routed);
    EXPECT_EQ(4, routed);
    // S-Video has no audio: the audio output is routed to nothing.
    ASSERT_EQ(S_OK, crossbar->Route(0, 2));
    crossbar->get_IsRoutedTo(1, &routed);
    EXPECT_EQ(-1, routed);
    crossbar->Release();
    filter->Release();
}

// With every audioset at 0 neither the audio inputs nor the audio output exist. Output 1 is then
// out of range, so CanRoute gives E_INVALIDARG here and not S_FALSE.
TEST_F(V4l2FakeTest, CrossbarWithoutAudioHasOneOutput) {
    for (v4l2_input& in : g_card.inputs) in.audioset = 0;
    IBaseFilter* filter = CreateV4l2Crossbar(m_fd);
    ASSERT_TRUE(filter);
    IAMCrossbar* crossbar = nullptr;
    ASSERT_EQ(S_OK, filter->QueryInterface(IID_IAMCrossbar, reinterpret_cast<void**>(&crossbar)));
    LONG outputs = 0, inputs = 0;
    crossbar->get_PinCounts(&outputs, &inputs);
    EXPECT_EQ(1, outputs);
    EXPECT_EQ(3, inputs);
    EXPECT_EQ(E_INVALIDARG, crossbar->CanRoute(1, 0));
    crossbar->Release();
    filter->Release();
}

TEST_F(V4l2FakeTest, CapturePinOffersTheTunerOnlyWhereTheCardHasOne) {
    // The round with the tuner has to come first, because the other one erases the television
    // input from the card for good.
    for (bool withTuner : {true, false}) {
        if (!withTuner) g_card.inputs.erase(g_card.inputs.begin());
        IBaseFilter* filter = nullptr;
        ASSERT_EQ(S_OK, CreateV4l2Capture("/dev/null", IID_IBaseFilter, reinterpret_cast<void**>(&filter)));
        IPin* pin = nullptr;
        ASSERT_EQ(S_OK, filter->FindPin(u"Capture", &pin));
        IAMTVTuner* tuner = nullptr;
        if (!withTuner) {
            EXPECT_EQ(E_NOINTERFACE, pin->QueryInterface(IID_IAMTVTuner, reinterpret_cast<void**>(&tuner)));
        } else {
            ASSERT_EQ(S_OK, pin->QueryInterface(IID_IAMTVTuner, reinterpret_cast<void**>(&tuner)));
            EXPECT_EQ(S_OK, tuner->put_Channel(2, AMTUNER_SUBCHAN_DEFAULT, AMTUNER_SUBCHAN_DEFAULT));
            // Channel 2 has its picture carrier at 55.25 MHz, and 55250 kHz / 62.5 kHz = 884.
            EXPECT_EQ(884u, g_card.frequency.frequency);
            // The tuner answers for the pin's identity.
            IPin* back = nullptr;
            ASSERT_EQ(S_OK, tuner->QueryInterface(IID_IPin, reinterpret_cast<void**>(&back)));
            EXPECT_EQ(pin, back);
            back->Release();
            tuner->Release();
        }
        pin->Release();
        filter->Release();
    }
}

// An input of the tuner type is not enough: its tuner must answer VIDIOC_G_TUNER too. The last
// check has the reverse, a tuner that answers but no input that leads to it.
TEST_F(V4l2FakeTest, TunerIsFoundOnlyWhenItAnswers) {
    int input = -1;
    unsigned tuner = 0;
    ASSERT_TRUE(FindV4l2Tuner(m_fd, &input, &tuner));
    EXPECT_EQ(0, input);
    EXPECT_EQ(3u, tuner);
    g_card.tunerAnswers = false;
    EXPECT_FALSE(FindV4l2Tuner(m_fd, &input, &tuner));
    g_card.tunerAnswers = true;
    g_card.inputs.erase(g_card.inputs.begin());
    EXPECT_FALSE(FindV4l2Tuner(m_fd, &input, &tuner));
}

// Each row gets a new tuner object on input 0 and tuner 3. The same channel number can lie
// elsewhere in the cable and antenna plans, as channel 14 does.
TEST_F(V4l2FakeTest, ChannelsTuneTheirPlansFrequency) {
    struct {
        TunerInputType type;
        LONG channel;
        bool lowUnits;
        HRESULT result;
        __u32 units;  // what VIDIOC_S_FREQUENCY receives
    } cases[] = {
        {TunerInputCable, 2, false, S_OK, 884},      // 55.25 MHz / 62.5 kHz
        {TunerInputCable, 14, false, S_OK, 1940},    // 121.25 MHz
        {TunerInputAntenna, 14, false, S_OK, 7540},  // 471.25 MHz
        {TunerInputCable, 125, false, S_OK, 12788},  // 799.25 MHz
        {TunerInputCable, 2, true, S_OK, 884000},    // 62.5 Hz units
        {TunerInputAntenna, 70, false, E_INVALIDARG, 0}, {TunerInputCable, 1, false, E_INVALIDARG, 0},
    };
    for (const auto& c : cases) {
        // V4L2_TUNER_CAP_LOW makes the driver count in 62.5 Hz steps and not 62.5 kHz, so channel
        // 2 becomes 884000. It is set before the tuner object is built, which may read it at any
        // point after that.
        g_card.capability = c.lowUnits ? V4L2_TUNER_CAP_LOW : 0;
        // Cleared so that a value left by the row before can't pass for this one's.
        g_card.frequency = {};
        V4l2TvTuner tuner(nullptr, m_fd, 0, 3);
        ASSERT_EQ(S_OK, tuner.put_InputType(0, c.type));
        EXPECT_EQ(c.result, tuner.put_Channel(c.channel, AMTUNER_SUBCHAN_DEFAULT, AMTUNER_SUBCHAN_DEFAULT))
            << c.channel;
        // A refused channel has no frequency to compare.
        if (FAILED(c.result)) continue;
        EXPECT_EQ(c.units, g_card.frequency.frequency) << c.channel;
        EXPECT_EQ(static_cast<__u32>(V4L2_TUNER_ANALOG_TV), g_card.frequency.type);
        LONG video = 0, audio = 0, channel = 0, sub1 = 0, sub2 = 0;
        ASSERT_EQ(S_OK, tuner.get_VideoFrequency(&video));
        EXPECT_EQ(ChannelFrequency(c.channel, c.type), video);
        ASSERT_EQ(S_OK, tuner.get_AudioFrequency(&audio));
        // The sound carrier lies 4.5 MHz above the picture: 59.75 MHz for channel 2.
        EXPECT_EQ(video + 4500000, audio);
        tuner.get_Channel(&channel, &sub1, &sub2);
        EXPECT_EQ(c.channel, channel);
    }
}

// A new tuner starts on cable, as 1940 units (121.25 MHz) for channel 14 show. Changing the input
// type alone must tune the same channel again in the other plan, at 7540 units (471.25 MHz).
TEST_F(V4l2FakeTest, InputTypeRetunesAndSignalComesFromTheTuner) {
    V4l2TvTuner tuner(nullptr, m_fd, 0, 3);
    ASSERT_EQ(S_OK, tuner.put_Channel(14, AMTUNER_SUBCHAN_DEFAULT, AMTUNER_SUBCHAN_DEFAULT));
    EXPECT_EQ(1940u, g_card.frequency.frequency);
    ASSERT_EQ(S_OK, tuner.put_InputType(0, TunerInputAntenna));
    EXPECT_EQ(7540u, g_card.frequency.frequency);
    TunerInputType type = TunerInputCable;
    tuner.get_InputType(0, &type);
    EXPECT_EQ(TunerInputAntenna, type);
    // The tuner has one input, so index 1 is refused.
    EXPECT_EQ(E_INVALIDARG, tuner.put_InputType(1, TunerInputCable));

    // 7 is none of the expected answers, so an output that is never written shows up.
    LONG strength = 7, found = 7;
    tuner.SignalPresent(&strength);
    EXPECT_EQ(AMTUNER_NOSIGNAL, strength);
    // AutoTune succeeds without a signal as well; only the found value tells the two cases apart.
    ASSERT_EQ(S_OK, tuner.AutoTune(20, &found));
    EXPECT_EQ(0, found);
    g_card.signal = 0xffff;
    tuner.SignalPresent(&strength);
    EXPECT_EQ(AMTUNER_SIGNALPRESENT, strength);
    ASSERT_EQ(S_OK, tuner.AutoTune(20, &found));
    EXPECT_EQ(1, found);
    // When the tuner can't be asked, the answer is that strength is unknown, not that there is no
    // signal.
    g_card.tunerAnswers = false;
    tuner.SignalPresent(&strength);
    EXPECT_EQ(AMTUNER_HASNOSIGNALSTRENGTH, strength);
}

}  // namespace
