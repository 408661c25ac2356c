#pragma once
// Smart Tee: one input and two outputs, "Capture" and "Preview". The capture output
// passes on every sample as it came; the preview output sends copies without time
// stamps from its own thread, so that a slow preview never holds up the capture, and
// drops frames while its downstream is still busy with an earlier one.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include "dshow/streams.h"
#include "tee_pins.h"

namespace dshow::filters {

class SmartTee;

class SmartTeeInputPin : public TeeInputPin {
public:
    SmartTeeInputPin(SmartTee* tee, CCritSec* lock, HRESULT* phr);
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    STDMETHODIMP Receive(IMediaSample* pSample) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    STDMETHODIMP NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;

private:
    SmartTee* m_tee;
};

class SmartTeeOutputPin : public TeeOutputPin {
public:
    SmartTeeOutputPin(SmartTee* tee, CCritSec* lock, HRESULT* phr, LPCWSTR name, bool preview);
    ~SmartTeeOutputPin() override;
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest) override;
    HRESULT Active() override;
    HRESULT Inactive() override;

    // Preview: hands a sample to the preview thread; false when it was dropped.
    bool Offer(IMediaSample* sample);
    void OfferEndOfStream();
    void DropPending();
    LONG Dropped() const { return m_dropped; }

private:
    void Run();
    SmartTee* m_tee;
    bool m_preview;
    std::mutex m_slotLock;
    std::condition_variable m_wake;
    IMediaSample* m_pending = nullptr;  // one frame waiting, with a reference
    bool m_busy = false;                // the thread is delivering a frame
    bool m_endOfStream = false;
    bool m_quit = false;
    std::thread m_thread;
    LONG m_dropped = 0;
};

class SmartTee : public CBaseFilter {
public:
    SmartTee(LPUNKNOWN pUnk, HRESULT* phr);
    ~SmartTee() override;
    static HRESULT Create(LPUNKNOWN outer, REFIID riid, void** ppv);

    int GetPinCount() override { return 3; }
    CBasePin* GetPin(int n) override;

    SmartTeeInputPin* Input() { return m_input.get(); }
    SmartTeeOutputPin* Capture() { return m_capture.get(); }
    SmartTeeOutputPin* Preview() { return m_preview.get(); }

private:
    CCritSec m_lock;
    std::unique_ptr<SmartTeeInputPin> m_input;
    std::unique_ptr<SmartTeeOutputPin> m_capture;
    std::unique_ptr<SmartTeeOutputPin> m_preview;
};

}  // namespace dshow::filters
