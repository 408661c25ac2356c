// The crossbar in front of a V4L2 capture node: one input per V4L2 video input
// (tuner, composite or S-Video by its type and name) and one audio input per input
// with audio, routed with VIDIOC_S_INPUT.
#include <linux/videodev2.h>
#include <unistd.h>
#include <cerrno>
#include <cctype>
#include <string>
#include <vector>
#include "crossbar_pin.h"
#include "win32/text.h"
#include "v4l2_capture.h"
#include "v4l2_io.h"

namespace dshow::devices {

namespace {

// {7C2A1E55-3B9D-4C61-A0F4-2E8B5D7C9A13}
const CLSID CLSID_LumetraV4l2Crossbar = {0x7c2a1e55, 0x3b9d, 0x4c61, {0xa0, 0xf4, 0x2e, 0x8b, 0x5d, 0x7c, 0x9a, 0x13}};

// Presents the inputs of a V4L2 node as a DirectShow crossbar. The constructor enumerates them
// into one table, video entries first and audio entries after, and creates the pins in the same
// order with the outputs last. Routing turns a pin index into the node's input number, and the
// query turns the selected number back into a pin. The driver holds the current selection, so no
// routing state is kept here.
int Ioctl(int fd, unsigned long request, void* arg) { return V4l2Ioctl(fd, request, arg); }

// The driver's tuner type decides first. Otherwise the name is searched without regard to case:
// "S-Video 1" becomes S-Video, and a name without such a hint counts as composite.
LONG PhysicalType(const v4l2_input& input) {
    if (input.type == V4L2_INPUT_TYPE_TUNER) return PhysConn_Video_Tuner;
    std::string name(reinterpret_cast<const char*>(input.name),
                     strnlen(reinterpret_cast<const char*>(input.name), sizeof(input.name)));
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name.find("s-video") != std::string::npos || name.find("svideo") != std::string::npos)
        return PhysConn_Video_SVideo;
    return PhysConn_Video_Composite;
}

class V4l2Crossbar : public CBaseFilter, public IAMCrossbar {
public:
    // fd: a descriptor of its own on the node, closed with the crossbar. The video
    // inputs come first, then the audio of each input that has audio (the tuner's
    // audio or line audio), routed with its video.
    explicit V4l2Crossbar(int fd)
        : CBaseFilter(TEXT("V4L2 crossbar"), nullptr, &m_lock, CLSID_LumetraV4l2Crossbar), m_fd(fd) {
        v4l2_input input{};
        // Filled beside m_inputs during enumeration, because the audio entries can only be
        // appended once all the video entries are in place.
        std::vector<bool> hasAudio;
        for (input.index = 0; input.index < 32 && Ioctl(m_fd, VIDIOC_ENUMINPUT, &input) == 0; ++input.index) {
            m_inputs.push_back({PhysicalType(input), static_cast<int>(input.index), -1});
            hasAudio.push_back(input.audioset != 0);
        }
        // Taken before audio entries are added, so the loop below does not run over what it
        // appends.
        const LONG videoCount = static_cast<LONG>(m_inputs.size());
        for (LONG i = 0; i < videoCount; ++i) {
            if (!hasAudio[static_cast<size_t>(i)]) continue;
            const LONG audio = static_cast<LONG>(m_inputs.size());
            // Links both ways. With a tuner with audio, a composite input without and an S-Video
            // input with audio, pins 0 to 2 are video; pin 3 is tuner audio related to 0, and pin
            // 4 is line audio related to 2.
            m_inputs[static_cast<size_t>(i)].related = audio;
            m_inputs.push_back({m_inputs[static_cast<size_t>(i)].type == PhysConn_Video_Tuner ? PhysConn_Audio_Tuner
                                                                                              : PhysConn_Audio_Line,
                                m_inputs[static_cast<size_t>(i)].v4l2Index, i});
        }
        m_hasAudio = static_cast<LONG>(m_inputs.size()) > videoCount;
        // All names are stored before the first c_str() is taken below, as growth of the vector
        // could move the strings.
        for (size_t i = 0; i < m_inputs.size(); ++i)
            m_names.push_back(win32::Utf8ToWide(std::to_string(i) + (IsAudio(i) ? ": Audio In" : ": Video In")));
        m_names.push_back(u"0: Video Decoder Out");
        if (m_hasAudio) m_names.push_back(u"1: Audio Decoder Out");
        HRESULT hr = S_OK;
        for (size_t i = 0; i < m_names.size(); ++i) {
            const bool input = i < m_inputs.size();
            // The first pin after the inputs is the video output, and a further one is the audio
            // output.
            const bool video = input ? !IsAudio(i) : i == m_inputs.size();
            m_pins.push_back(
                new CrossbarPin(this, &m_lock, &hr, m_names[i].c_str(), input ? PINDIR_INPUT : PINDIR_OUTPUT, video));
        }
    }
    // The pins go while m_lock, which they were given a pointer to, still exists.
    ~V4l2Crossbar() override {
        for (CBasePin* p : m_pins) delete p;
        if (m_fd >= 0) close(m_fd);
    }

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (IsEqualIID(riid, IID_IAMCrossbar)) return GetInterface(static_cast<IAMCrossbar*>(this), ppv);
        return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
    }
    int GetPinCount() override { return static_cast<int>(m_pins.size()); }
    CBasePin* GetPin(int n) override { return n >= 0 && n < GetPinCount() ? m_pins[static_cast<size_t>(n)] : nullptr; }
    // Lets CreateV4l2Crossbar discard a crossbar that found nothing to switch.
    bool HasInputs() const { return !m_inputs.empty(); }

    STDMETHODIMP get_PinCounts(LONG* outputs, LONG* inputs) override {
        if (!outputs || !inputs) return E_POINTER;
        *outputs = m_hasAudio ? 2 : 1;
        *inputs = static_cast<LONG>(m_inputs.size());
        return S_OK;
    }
    // The video output takes the video inputs, the audio output the audio ones.
    STDMETHODIMP CanRoute(LONG output, LONG input) override {
        // An output that does not exist is an error, whereas an unknown input is merely not
        // routable and gives S_FALSE.
        if (output < 0 || output > (m_hasAudio ? 1 : 0)) return E_INVALIDARG;
        if (input < 0 || input >= static_cast<LONG>(m_inputs.size())) return S_FALSE;
        return IsAudio(static_cast<size_t>(input)) == (output == 1) ? S_OK : S_FALSE;
    }
    // The node switches video and audio together: routing either selects the input.
    STDMETHODIMP Route(LONG output, LONG input) override {
        if (CanRoute(output, input) != S_OK) return E_INVALIDARG;
        // An audio pin carries the number of its video input, so in the example above routing pin
        // 3 selects node input 0, just as pin 0 does.
        int index = m_inputs[static_cast<size_t>(input)].v4l2Index;
        return Ioctl(m_fd, VIDIOC_S_INPUT, &index) == 0 ? S_OK : E_FAIL;
    }
    STDMETHODIMP get_IsRoutedTo(LONG output, LONG* input) override {
        if (!input) return E_POINTER;
        if (output < 0 || output > (m_hasAudio ? 1 : 0)) return E_INVALIDARG;
        int index = 0;
        if (Ioctl(m_fd, VIDIOC_G_INPUT, &index) != 0) return E_FAIL;
        *input = -1;
        // A video and an audio pin can share one node input, so the output's medium picks between
        // them. If the selected input has no audio, the audio output reports -1.
        for (size_t i = 0; i < m_inputs.size(); ++i)
            if (m_inputs[i].v4l2Index == index && IsAudio(i) == (output == 1)) *input = static_cast<LONG>(i);
        return S_OK;
    }
    STDMETHODIMP get_CrossbarPinInfo(BOOL isInput, LONG index, LONG* related, LONG* type) override {
        if (!related || !type) return E_POINTER;
        if (isInput) {
            if (index < 0 || index >= static_cast<LONG>(m_inputs.size())) return E_INVALIDARG;
            *related = m_inputs[static_cast<size_t>(index)].related;
            *type = m_inputs[static_cast<size_t>(index)].type;
            return S_OK;
        }
        // The two outputs are each other's related pin, so 1 - index gives 1 for 0 and 0 for 1.
        // Without audio the video output stands alone with -1.
        if (index < 0 || index > (m_hasAudio ? 1 : 0)) return E_INVALIDARG;
        *related = m_hasAudio ? 1 - index : -1;
        *type = index == 0 ? PhysConn_Video_VideoDecoder : PhysConn_Audio_AudioDecoder;
        return S_OK;
    }

private:
    struct Input {
        LONG type;      // PhysConn_*
        int v4l2Index;  // the node's input it belongs to
        LONG related;   // the pin of the same input's other medium, or -1
    };
    // The audio connector values start at PhysConn_Audio_Tuner, above the video ones. Valid only
    // for input indices, not for the output pins.
    bool IsAudio(size_t i) const { return m_inputs[i].type >= PhysConn_Audio_Tuner; }

    CCritSec m_lock;
    int m_fd;
    // Position equals the input pin index that callers use, so the order must match m_pins.
    std::vector<Input> m_inputs;
    bool m_hasAudio = false;
    std::vector<std::u16string> m_names;
    // Owned here and deleted in the destructor: inputs first, then the outputs.
    std::vector<CBasePin*> m_pins;
};

}  // namespace

// The duplicate descriptor refers to the same open device, so VIDIOC_S_INPUT affects the capture,
// yet the crossbar may outlive the filter that created it. The result carries one reference for
// the caller.
IBaseFilter* CreateV4l2Crossbar(int fd) {
    const int own = dup(fd);
    if (own < 0) return nullptr;
    auto* crossbar = new V4l2Crossbar(own);
    crossbar->NonDelegatingAddRef();
    if (!crossbar->HasInputs()) {
        // Drops the only reference, which destroys the crossbar and closes the duplicate with it.
        crossbar->NonDelegatingRelease();
        return nullptr;
    }
    return crossbar;
}

}  // namespace dshow::devices
