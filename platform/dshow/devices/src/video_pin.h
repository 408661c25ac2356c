/*
 * Draws test frames for a live stream and answers the control interfaces of an analog capture card
 * from the same object. SetFormat and put_TVFormat choose the media type, connection offers and
 * checks just that type, DecideBufferSize sizes the buffers from it, and FillChunk then draws
 * frames in it. The standard, input, channel and proc amp values live in a shared AnalogState
 * under that object's lock, while the media type has a lock of its own. Code copies what it needs
 * from one before taking the other.
 */
#pragma once
// The video capture pin of the built-in analog devices: stream configuration, the
// analog decoder (standards, signal lock), the proc amp and, where the device has
// one, the TV tuner.
#include <memory>
#include "analog_state.h"
#include "live_stream.h"
#include "video_formats.h"

namespace dshow::devices {

class VideoCapturePin : public LiveStream,
                        public IAMStreamConfig,
                        public IAMAnalogVideoDecoder,
                        public IAMVideoProcAmp,
                        public IAMTVTuner {
public:
    VideoCapturePin(HRESULT* phr, LiveSource* filter, LPCWSTR name, const GUID& category,
                    std::shared_ptr<AnalogState> state, bool tuner);

    // Each interface base declares its own IUnknown methods. These overrides send them all to
    // LiveStream, so a call through any interface pointer reaches the same implementation.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return LiveStream::QueryInterface(riid, ppv); }
    STDMETHODIMP_(ULONG) AddRef() override { return LiveStream::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return LiveStream::Release(); }
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    HRESULT GetMediaType(int position, CMediaType* mt) override;
    HRESULT CheckMediaType(const CMediaType* mt) override;
    HRESULT DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* request) override;

    // IAMStreamConfig
    STDMETHODIMP SetFormat(AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP GetFormat(AM_MEDIA_TYPE** ppmt) override;
    STDMETHODIMP GetNumberOfCapabilities(int* count, int* size) override;
    STDMETHODIMP GetStreamCaps(int index, AM_MEDIA_TYPE** ppmt, BYTE* caps) override;

    // IAMAnalogVideoDecoder
    STDMETHODIMP get_AvailableTVFormats(LONG* standards) override;
    STDMETHODIMP put_TVFormat(LONG standard) override;
    STDMETHODIMP get_TVFormat(LONG* standard) override;
    STDMETHODIMP get_HorizontalLocked(LONG* locked) override;
    STDMETHODIMP put_VCRHorizontalLocking(LONG value) override;
    STDMETHODIMP get_VCRHorizontalLocking(LONG* value) override;
    STDMETHODIMP get_NumberOfLines(LONG* lines) override;
    STDMETHODIMP put_OutputEnable(LONG value) override;
    STDMETHODIMP get_OutputEnable(LONG* value) override;

    // IAMVideoProcAmp
    STDMETHODIMP GetRange(LONG property, LONG* minimum, LONG* maximum, LONG* step, LONG* fallback,
                          LONG* flags) override;
    // Declaring Set and Get here would hide the base class overloads of the same names, which is
    // why the using-declarations below are needed.
    STDMETHODIMP Set(LONG property, LONG value, LONG flags) override;
    STDMETHODIMP Get(LONG property, LONG* value, LONG* flags) override;

    // IKsPropertySet (Set and Get by their longer signatures)
    using LiveStream::Get;
    using LiveStream::Set;

    // IAMTuner / IAMTVTuner
    STDMETHODIMP put_Channel(LONG channel, LONG, LONG) override;
    STDMETHODIMP get_Channel(LONG* channel, LONG* video, LONG* audio) override;
    STDMETHODIMP ChannelMinMax(LONG* minimum, LONG* maximum) override;
    STDMETHODIMP put_CountryCode(LONG code) override;
    STDMETHODIMP get_CountryCode(LONG* code) override;
    // Accepted without effect: get_TuningSpace answers 0 whatever was put.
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
    STDMETHODIMP AutoTune(LONG channel, LONG* found) override;
    // Nothing is left to store, as AutoTune has already set the channel through put_Channel.
    STDMETHODIMP StoreAutoTune() override { return S_OK; }
    STDMETHODIMP get_NumInputConnections(LONG* count) override;
    STDMETHODIMP put_InputType(LONG index, TunerInputType type) override;
    STDMETHODIMP get_InputType(LONG index, TunerInputType* type) override;
    STDMETHODIMP put_ConnectInput(LONG index) override;
    STDMETHODIMP get_ConnectInput(LONG* index) override;
    STDMETHODIMP get_VideoFrequency(LONG* frequency) override;
    STDMETHODIMP get_AudioFrequency(LONG* frequency) override;

protected:
    REFERENCE_TIME ChunkTime() override;
    HRESULT FillChunk(IMediaSample* sample, LONGLONG n) override;

private:
    // On success it returns the matching table entry through subtype, which saves SetFormat a
    // second lookup.
    bool Acceptable(const AM_MEDIA_TYPE& mt, LONG standard, const VideoSubtype** subtype) const;

    // Shared ownership keeps the state alive for as long as the pin needs it.
    std::shared_ptr<AnalogState> m_state;
    bool m_tuner;
    // Guards m_format, and is released before calls to the peer, the graph or the allocator.
    CCritSec m_formatLock;
    // Always a result of MakeVideoType, so its format block is a VIDEOINFOHEADER with a nonzero
    // size and a subtype from the table. Code that stores another kind of type here would break
    // the unchecked casts.
    CMediaType m_format;
    LONG m_vcrLocking = 0;
    LONG m_outputEnable = 1;
    // Kept for get_InputType; the channel range and the reported frequencies do not depend on it.
    TunerInputType m_inputType = TunerInputCable;
};

}  // namespace dshow::devices
