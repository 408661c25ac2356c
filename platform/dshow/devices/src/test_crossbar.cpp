// The crossbar of the built-in analog devices: tuner, composite and S-Video inputs
// with their audio, routed to the video and audio decoder outputs.
#include "analog_state.h"
#include "crossbar_pin.h"

namespace dshow::devices {

namespace {

// {E9518A91-F264-4B4B-B603-E2135C594999}
const CLSID CLSID_LumetraTestCrossbar = {0xe9518a91, 0xf264, 0x4b4b, {0xb6, 0x03, 0xe2, 0x13, 0x5c, 0x59, 0x49, 0x99}};

// Holds no routing of its own: Route writes the chosen input into the AnalogState it shares with
// the capture filter, and get_IsRoutedTo reads it back from there, both under the state's mutex.
// Pins lie in one array, inputs first and then outputs, while the IAMCrossbar methods number the
// two groups separately from zero.
class CrossbarFilter : public CBaseFilter, public IAMCrossbar {
public:
    explicit CrossbarFilter(std::shared_ptr<AnalogState> state)
        : CBaseFilter(TEXT("Lumetra Test Crossbar"), nullptr, &m_lock, CLSID_LumetraTestCrossbar),
          m_state(std::move(state)) {
        HRESULT hr = S_OK;
        static const char16_t* const names[kCrossbarInputs + kCrossbarOutputs] = {
            u"0: Video Tuner In", u"1: Video Composite In", u"2: Video SVideo In",   u"3: Audio Tuner In",
            u"4: Audio Line In",  u"5: Audio Line In",      u"0: Video Decoder Out", u"1: Audio Decoder Out"};
        // The names above follow this same order, inputs before outputs. The video pins are inputs
        // 0 to 2 and the first output, so i == kCrossbarInputs gives the video decoder pin and the
        // one after it the audio decoder pin.
        for (int i = 0; i < kCrossbarInputs + kCrossbarOutputs; ++i) {
            const bool input = i < kCrossbarInputs;
            const bool video = input ? i < 3 : i == kCrossbarInputs;
            m_pins[i] = new CrossbarPin(this, &m_lock, &hr, names[i], input ? PINDIR_INPUT : PINDIR_OUTPUT, video);
        }
    }
    ~CrossbarFilter() override {
        // CBaseFilter does not delete its pins, so the filter does. The pins were given a pointer
        // to m_lock, which as a member is still alive while this body runs.
        for (CBasePin* p : m_pins) delete p;
    }

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (IsEqualIID(riid, IID_IAMCrossbar)) return GetInterface(static_cast<IAMCrossbar*>(this), ppv);
        return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
    }

    int GetPinCount() override { return kCrossbarInputs + kCrossbarOutputs; }
    // The null for a number out of range is what ends a pin enumeration.
    CBasePin* GetPin(int n) override { return n >= 0 && n < GetPinCount() ? m_pins[n] : nullptr; }
    // A borrowed pointer: no reference is added for the caller.
    IPin* VideoOut() { return m_pins[kCrossbarInputs]; }

    STDMETHODIMP get_PinCounts(LONG* outputs, LONG* inputs) override {
        if (!outputs || !inputs) return E_POINTER;
        *outputs = kCrossbarOutputs;
        *inputs = kCrossbarInputs;
        return S_OK;
    }
    STDMETHODIMP CanRoute(LONG output, LONG input) override {
        // S_FALSE means a real output that cannot take this input: CanRoute(0, 4) gives S_FALSE,
        // CanRoute(1, 4) S_OK. Only an unknown output is an error.
        if (output == 0) return input >= 0 && input < 3 ? S_OK : S_FALSE;
        if (output == 1) return input >= 3 && input < kCrossbarInputs ? S_OK : S_FALSE;
        return E_INVALIDARG;
    }
    STDMETHODIMP Route(LONG output, LONG input) override {
        // Compared with S_OK because S_FALSE also counts as success. Passing this test also limits
        // output to 0 or 1, which the choice below relies on.
        if (CanRoute(output, input) != S_OK) return E_INVALIDARG;
        std::lock_guard<std::mutex> guard(m_state->lock);
        (output == 0 ? m_state->videoInput : m_state->audioInput) = input;
        return S_OK;
    }
    STDMETHODIMP get_IsRoutedTo(LONG output, LONG* input) override {
        if (!input) return E_POINTER;
        if (output < 0 || output >= kCrossbarOutputs) return E_INVALIDARG;
        std::lock_guard<std::mutex> guard(m_state->lock);
        *input = output == 0 ? m_state->videoInput : m_state->audioInput;
        return S_OK;
    }
    STDMETHODIMP get_CrossbarPinInfo(BOOL isInput, LONG index, LONG* related, LONG* type) override {
        if (!related || !type) return E_POINTER;
        if (isInput) {
            if (index < 0 || index >= kCrossbarInputs) return E_INVALIDARG;
            *related = index < 3 ? index + 3 : index - 3;
            *type = AnalogState::PhysicalTypeOfInput(index);
        } else {
            if (index < 0 || index >= kCrossbarOutputs) return E_INVALIDARG;
            *related = 1 - index;
            *type = index == 0 ? PhysConn_Video_VideoDecoder : PhysConn_Audio_AudioDecoder;
        }
        return S_OK;
    }

private:
    CCritSec m_lock;
    // Shared ownership keeps the state valid whichever of the two filters is released first.
    std::shared_ptr<AnalogState> m_state;
    CBasePin* m_pins[kCrossbarInputs + kCrossbarOutputs] = {};
};

}  // namespace

IBaseFilter* CreateTestCrossbar(std::shared_ptr<AnalogState> state) {
    auto* filter = new CrossbarFilter(std::move(state));
    // A new filter starts with a count of zero; this reference belongs to the caller, who must
    // release it.
    filter->NonDelegatingAddRef();
    return filter;
}

}  // namespace dshow::devices
