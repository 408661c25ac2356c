// The crossbar in front of a V4L2 capture node: one input per V4L2 video input
// (tuner, composite or S-Video by its type and name), routed with VIDIOC_S_INPUT.
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <cerrno>
#include <cctype>
#include <string>
#include <vector>
#include "crossbar_pin.h"
#include "v4l2_capture.h"

namespace dshow::devices {

namespace {

// {7C2A1E55-3B9D-4C61-A0F4-2E8B5D7C9A13}
const CLSID CLSID_LumetraV4l2Crossbar = {0x7c2a1e55, 0x3b9d, 0x4c61, {0xa0, 0xf4, 0x2e, 0x8b, 0x5d, 0x7c, 0x9a, 0x13}};

int Ioctl(int fd, unsigned long request, void* arg) {
    int r;
    do r = ioctl(fd, request, arg);
    while (r < 0 && errno == EINTR);
    return r;
}

LONG PhysicalType(const v4l2_input& input) {
    if (input.type == V4L2_INPUT_TYPE_TUNER) return PhysConn_Video_Tuner;
    std::string name(reinterpret_cast<const char*>(input.name), strnlen(reinterpret_cast<const char*>(input.name), sizeof(input.name)));
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name.find("s-video") != std::string::npos || name.find("svideo") != std::string::npos) return PhysConn_Video_SVideo;
    return PhysConn_Video_Composite;
}

class V4l2Crossbar : public CBaseFilter, public IAMCrossbar {
public:
    // fd: a descriptor of its own on the node, closed with the crossbar.
    explicit V4l2Crossbar(int fd) : CBaseFilter(TEXT("V4L2 crossbar"), nullptr, &m_lock, CLSID_LumetraV4l2Crossbar), m_fd(fd) {
        v4l2_input input{};
        for (input.index = 0; Ioctl(m_fd, VIDIOC_ENUMINPUT, &input) == 0 && input.index < 32; ++input.index)
            m_types.push_back(PhysicalType(input));
        HRESULT hr = S_OK;
        for (size_t i = 0; i < m_types.size(); ++i) {
            m_names.push_back(com::Utf8ToUtf16(std::to_string(i) + ": Video In"));
        }
        m_names.push_back(u"0: Video Decoder Out");
        for (size_t i = 0; i < m_names.size(); ++i)
            m_pins.push_back(new CrossbarPin(this, &m_lock, &hr, m_names[i].c_str(),
                                             i < m_types.size() ? PINDIR_INPUT : PINDIR_OUTPUT, true));
    }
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
    bool HasInputs() const { return !m_types.empty(); }

    STDMETHODIMP get_PinCounts(LONG* outputs, LONG* inputs) override {
        if (!outputs || !inputs) return E_POINTER;
        *outputs = 1;
        *inputs = static_cast<LONG>(m_types.size());
        return S_OK;
    }
    STDMETHODIMP CanRoute(LONG output, LONG input) override {
        if (output != 0) return E_INVALIDARG;
        return input >= 0 && input < static_cast<LONG>(m_types.size()) ? S_OK : S_FALSE;
    }
    STDMETHODIMP Route(LONG output, LONG input) override {
        if (CanRoute(output, input) != S_OK) return E_INVALIDARG;
        int index = static_cast<int>(input);
        return Ioctl(m_fd, VIDIOC_S_INPUT, &index) == 0 ? S_OK : E_FAIL;
    }
    STDMETHODIMP get_IsRoutedTo(LONG output, LONG* input) override {
        if (!input) return E_POINTER;
        if (output != 0) return E_INVALIDARG;
        int index = 0;
        if (Ioctl(m_fd, VIDIOC_G_INPUT, &index) != 0) return E_FAIL;
        *input = index;
        return S_OK;
    }
    STDMETHODIMP get_CrossbarPinInfo(BOOL isInput, LONG index, LONG* related, LONG* type) override {
        if (!related || !type) return E_POINTER;
        if (isInput ? (index < 0 || index >= static_cast<LONG>(m_types.size())) : index != 0) return E_INVALIDARG;
        // The node's inputs carry no audio pins of their own.
        *related = -1;
        *type = isInput ? m_types[static_cast<size_t>(index)] : PhysConn_Video_VideoDecoder;
        return S_OK;
    }

private:
    CCritSec m_lock;
    int m_fd;
    std::vector<LONG> m_types;
    std::vector<std::u16string> m_names;
    std::vector<CBasePin*> m_pins;
};

}  // namespace

IBaseFilter* CreateV4l2Crossbar(int fd) {
    const int own = dup(fd);
    if (own < 0) return nullptr;
    auto* crossbar = new V4l2Crossbar(own);
    crossbar->NonDelegatingAddRef();
    if (!crossbar->HasInputs()) {
        crossbar->NonDelegatingRelease();
        return nullptr;
    }
    return crossbar;
}

}  // namespace dshow::devices
