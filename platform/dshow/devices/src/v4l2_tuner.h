#pragma once
// IAMTVTuner over a V4L2 node's analog TV tuner: channels become frequencies
// (VIDIOC_S_FREQUENCY) by the cable or broadcast channel plan of the input type,
// and the signal comes from the tuner's signal field (VIDIOC_G_TUNER).
#include <mutex>
#include "dshow/dshow.h"

namespace dshow::devices {

// The node's tuner input and its tuner, when it has one that answers VIDIOC_G_TUNER.
bool FindV4l2Tuner(int fd, int* input, unsigned* tuner);

// Broadcast-plan (antenna) or cable-plan picture carrier of a channel in Hz; 0 for
// a channel outside the plan.
LONG ChannelFrequency(LONG channel, TunerInputType type);

// Lives inside its owner (the capture pin), which answers for its identity.
class V4l2TvTuner : public IAMTVTuner {
public:
    // input: the node's tuner input; the tuner is switched there by the crossbar.
    V4l2TvTuner(IUnknown* owner, int fd, int /*input*/, unsigned tuner) : m_owner(owner), m_fd(fd), m_tuner(tuner) {}

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return m_owner->QueryInterface(riid, ppv); }
    STDMETHODIMP_(ULONG) AddRef() override { return m_owner->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return m_owner->Release(); }

    STDMETHODIMP put_Channel(LONG channel, LONG video, LONG audio) override;
    STDMETHODIMP get_Channel(LONG* channel, LONG* video, LONG* audio) override;
    STDMETHODIMP ChannelMinMax(LONG* minimum, LONG* maximum) override;
    STDMETHODIMP put_CountryCode(LONG code) override;
    STDMETHODIMP get_CountryCode(LONG* code) override;
    STDMETHODIMP put_TuningSpace(LONG) override { return S_OK; }
    STDMETHODIMP get_TuningSpace(LONG* space) override;
    STDMETHODIMP Logon(HANDLE) override { return S_OK; }
    STDMETHODIMP Logout() override { return S_OK; }
    STDMETHODIMP SignalPresent(LONG* strength) override;
    STDMETHODIMP put_Mode(AMTunerModeType mode) override { return mode == AMTUNER_MODE_TV ? S_OK : E_INVALIDARG; }
    STDMETHODIMP get_Mode(AMTunerModeType* mode) override;
    STDMETHODIMP GetAvailableModes(LONG* modes) override;
    STDMETHODIMP RegisterNotificationCallBack(IAMTunerNotification*, LONG) override { return E_NOTIMPL; }
    STDMETHODIMP UnRegisterNotificationCallBack(IAMTunerNotification*) override { return E_NOTIMPL; }
    // The standard belongs to the decoder (IAMAnalogVideoDecoder on the same pin).
    STDMETHODIMP get_AvailableTVFormats(LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP get_TVFormat(LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP AutoTune(LONG channel, LONG* found) override;
    STDMETHODIMP StoreAutoTune() override { return S_OK; }
    STDMETHODIMP get_NumInputConnections(LONG* count) override;
    STDMETHODIMP put_InputType(LONG index, TunerInputType type) override;
    STDMETHODIMP get_InputType(LONG index, TunerInputType* type) override;
    STDMETHODIMP put_ConnectInput(LONG index) override;
    STDMETHODIMP get_ConnectInput(LONG* index) override;
    STDMETHODIMP get_VideoFrequency(LONG* frequency) override;
    STDMETHODIMP get_AudioFrequency(LONG* frequency) override;

private:
    HRESULT Tune(LONG channel, TunerInputType type);

    IUnknown* m_owner;
    int m_fd;
    unsigned m_tuner;
    std::mutex m_lock;
    LONG m_channel = 0;
    LONG m_country = 1;
    TunerInputType m_type = TunerInputCable;
};

}  // namespace dshow::devices
