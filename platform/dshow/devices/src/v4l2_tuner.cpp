// IAMTVTuner over a V4L2 node's analog TV tuner.
#include "v4l2_tuner.h"

#include <linux/videodev2.h>
#include "v4l2_io.h"

namespace dshow::devices {

namespace {

// One run of channels whose picture carriers are 6 MHz apart.
struct ChannelBand {
    // Both ends are inclusive; channel c of the run has its carrier at firstHz + (c - first) * 6
    // MHz.
    LONG first, last;
    LONG firstHz;
};
constexpr ChannelBand kBroadcast[] = {{2, 4, 55250000}, {5, 6, 77250000}, {7, 13, 175250000}, {14, 69, 471250000}};
constexpr ChannelBand kCable[] = {{2, 4, 55250000},    {5, 6, 77250000},   {7, 13, 175250000},   {14, 22, 121250000},
                                  {23, 94, 217250000}, {95, 99, 91250000}, {100, 125, 649250000}};
constexpr LONG kSoundCarrierOffsetHz = 4500000;

// V4L2 tuner frequencies are in 62.5 kHz units, or 62.5 Hz for a low-band tuner.
bool LowUnits(int fd, unsigned tuner) {
    v4l2_tuner t{};
    t.index = tuner;
    // A tuner that fails the query is treated as using 62.5 kHz units.
    return V4l2Ioctl(fd, VIDIOC_G_TUNER, &t) == 0 && (t.capability & V4L2_TUNER_CAP_LOW);
}

}  // namespace

bool FindV4l2Tuner(int fd, int* input, unsigned* tuner) {
    v4l2_input in{};
    // The driver refuses the first index past its last input, which ends the loop; the limit of 32
    // bounds it for a driver that never refuses.
    for (in.index = 0; in.index < 32 && V4l2Ioctl(fd, VIDIOC_ENUMINPUT, &in) == 0; ++in.index) {
        if (in.type != V4L2_INPUT_TYPE_TUNER) continue;
        v4l2_tuner t{};
        t.index = in.tuner;
        // A tuner input whose tuner does not answer is passed over, since a later one may still
        // qualify.
        if (V4l2Ioctl(fd, VIDIOC_G_TUNER, &t) != 0) continue;
        *input = static_cast<int>(in.index);
        *tuner = in.tuner;
        return true;
    }
    // The outputs are left unwritten here, so callers must check the result before using them.
    return false;
}

LONG ChannelFrequency(LONG channel, TunerInputType type) {
    const ChannelBand* bands = type == TunerInputCable ? kCable : kBroadcast;
    const size_t count = type == TunerInputCable ? std::size(kCable) : std::size(kBroadcast);
    // Cable channel 24 falls in the row 23 to 94 and gives 217250000 + 1 * 6000000 = 223250000 Hz.
    // The highest result, broadcast channel 69 at 801250000 Hz, still fits a LONG.
    for (size_t i = 0; i < count; ++i)
        if (channel >= bands[i].first && channel <= bands[i].last)
            return bands[i].firstHz + (channel - bands[i].first) * 6000000;
    return 0;
}

// Takes no lock itself: put_Channel and put_InputType call it with m_lock held, and locking the
// non-recursive mutex again would deadlock.
HRESULT V4l2TvTuner::Tune(LONG channel, TunerInputType type) {
    const LONG hz = ChannelFrequency(channel, type);
    if (!hz) return E_INVALIDARG;
    v4l2_frequency f{};
    f.tuner = m_tuner;
    f.type = V4L2_TUNER_ANALOG_TV;
    // Dividing by 62.5 Hz or 62.5 kHz is done in whole numbers as * 2 / 125 or * 2 / 125000.
    // Channel 2 at 55250000 Hz becomes 884000 in low units and 884 otherwise.
    f.frequency = LowUnits(m_fd, m_tuner) ? static_cast<__u32>(static_cast<long long>(hz) * 2 / 125)
                                          : static_cast<__u32>(static_cast<long long>(hz) * 2 / 125000);
    return V4l2Ioctl(m_fd, VIDIOC_S_FREQUENCY, &f) == 0 ? S_OK : E_FAIL;
}

STDMETHODIMP V4l2TvTuner::put_Channel(LONG channel, LONG, LONG) {
    std::lock_guard<std::mutex> guard(m_lock);
    HRESULT hr = Tune(channel, m_type);
    // Stored only after the driver accepted the frequency, so a failed call leaves get_Channel
    // reporting the previous channel.
    if (SUCCEEDED(hr)) m_channel = channel;
    return hr;
}

STDMETHODIMP V4l2TvTuner::get_Channel(LONG* channel, LONG* video, LONG* audio) {
    if (!channel || !video || !audio) return E_POINTER;
    std::lock_guard<std::mutex> guard(m_lock);
    *channel = m_channel;
    *video = *audio = AMTUNER_SUBCHAN_DEFAULT;
    return S_OK;
}

STDMETHODIMP V4l2TvTuner::ChannelMinMax(LONG* minimum, LONG* maximum) {
    if (!minimum || !maximum) return E_POINTER;
    std::lock_guard<std::mutex> guard(m_lock);
    *minimum = 2;
    *maximum = m_type == TunerInputCable ? std::end(kCable)[-1].last : std::end(kBroadcast)[-1].last;
    return S_OK;
}

STDMETHODIMP V4l2TvTuner::put_CountryCode(LONG code) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_country = code;
    return S_OK;
}

STDMETHODIMP V4l2TvTuner::get_CountryCode(LONG* code) {
    if (!code) return E_POINTER;
    std::lock_guard<std::mutex> guard(m_lock);
    *code = m_country;
    return S_OK;
}

STDMETHODIMP V4l2TvTuner::get_TuningSpace(LONG* space) {
    if (!space) return E_POINTER;
    *space = 0;
    return S_OK;
}

STDMETHODIMP V4l2TvTuner::SignalPresent(LONG* strength) {
    if (!strength) return E_POINTER;
    v4l2_tuner t{};
    t.index = m_tuner;
    // A tuner that cannot be queried is reported as giving no strength information, not as a
    // failed call.
    if (V4l2Ioctl(m_fd, VIDIOC_G_TUNER, &t) != 0) {
        *strength = AMTUNER_HASNOSIGNALSTRENGTH;
        return S_OK;
    }
    *strength = t.signal > 0 ? AMTUNER_SIGNALPRESENT : AMTUNER_NOSIGNAL;
    return S_OK;
}

STDMETHODIMP V4l2TvTuner::get_Mode(AMTunerModeType* mode) {
    if (!mode) return E_POINTER;
    *mode = AMTUNER_MODE_TV;
    return S_OK;
}

STDMETHODIMP V4l2TvTuner::GetAvailableModes(LONG* modes) {
    if (!modes) return E_POINTER;
    *modes = AMTUNER_MODE_TV;
    return S_OK;
}

STDMETHODIMP V4l2TvTuner::AutoTune(LONG channel, LONG* found) {
    if (!found) return E_POINTER;
    *found = 0;
    // put_Channel has released m_lock again by the time it returns. An unknown strength later
    // counts as not found, just like no signal.
    HRESULT hr = put_Channel(channel, AMTUNER_SUBCHAN_DEFAULT, AMTUNER_SUBCHAN_DEFAULT);
    if (FAILED(hr)) return hr;
    LONG strength = AMTUNER_NOSIGNAL;
    SignalPresent(&strength);
    *found = strength == AMTUNER_SIGNALPRESENT ? 1 : 0;
    return S_OK;
}

STDMETHODIMP V4l2TvTuner::get_NumInputConnections(LONG* count) {
    if (!count) return E_POINTER;
    *count = 1;
    return S_OK;
}

// Changing the plan retunes the current channel by the new plan.
STDMETHODIMP V4l2TvTuner::put_InputType(LONG index, TunerInputType type) {
    if (index != 0 || (type != TunerInputCable && type != TunerInputAntenna)) return E_INVALIDARG;
    std::lock_guard<std::mutex> guard(m_lock);
    m_type = type;
    // Before the first put_Channel m_channel is 0 and there is nothing to retune. A channel the
    // new plan lacks, such as cable 100 after a change to antenna, leaves the tuner where it is.
    if (m_channel && ChannelFrequency(m_channel, type)) return Tune(m_channel, type);
    return S_OK;
}

STDMETHODIMP V4l2TvTuner::get_InputType(LONG index, TunerInputType* type) {
    if (!type) return E_POINTER;
    if (index != 0) return E_INVALIDARG;
    std::lock_guard<std::mutex> guard(m_lock);
    *type = m_type;
    return S_OK;
}

STDMETHODIMP V4l2TvTuner::put_ConnectInput(LONG index) { return index == 0 ? S_OK : E_INVALIDARG; }

STDMETHODIMP V4l2TvTuner::get_ConnectInput(LONG* index) {
    if (!index) return E_POINTER;
    *index = 0;
    return S_OK;
}

STDMETHODIMP V4l2TvTuner::get_VideoFrequency(LONG* frequency) {
    if (!frequency) return E_POINTER;
    v4l2_frequency f{};
    f.tuner = m_tuner;
    if (V4l2Ioctl(m_fd, VIDIOC_G_FREQUENCY, &f) != 0) return E_FAIL;
    // Reverses the conversion in Tune: 884 units * 125000 / 2 = 55250000 Hz. It is widened first
    // because the product is twice the frequency and would pass a 32-bit LONG above about 1073
    // MHz.
    const long long units = f.frequency;
    *frequency = static_cast<LONG>(LowUnits(m_fd, m_tuner) ? units * 125 / 2 : units * 125000 / 2);
    return S_OK;
}

STDMETHODIMP V4l2TvTuner::get_AudioFrequency(LONG* frequency) {
    if (!frequency) return E_POINTER;
    LONG video = 0;
    HRESULT hr = get_VideoFrequency(&video);
    if (FAILED(hr)) return hr;
    *frequency = video + kSoundCarrierOffsetHz;
    return S_OK;
}

}  // namespace dshow::devices
