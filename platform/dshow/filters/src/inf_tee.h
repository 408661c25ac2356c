#pragma once
// Infinite Pin Tee: one input, as many outputs as are connected plus one free. Every
// output receives the very samples that arrive on the input (shared, read-only).
#include <memory>
#include <vector>
#include "dshow/streams.h"
#include "tee_pins.h"

namespace dshow::filters {

class InfTee;

class InfTeeInputPin : public TeeInputPin {
public:
    InfTeeInputPin(InfTee* tee, CCritSec* lock, HRESULT* phr);
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    STDMETHODIMP Receive(IMediaSample* pSample) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    STDMETHODIMP NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;

private:
    InfTee* m_tee;
};

class InfTeeOutputPin : public TeeOutputPin {
public:
    InfTeeOutputPin(InfTee* tee, CCritSec* lock, HRESULT* phr, LPCWSTR name);
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest) override;
    HRESULT CompleteConnect(IPin* pReceivePin) override;

private:
    InfTee* m_tee;
};

class InfTee : public CBaseFilter {
public:
    InfTee(LPUNKNOWN pUnk, HRESULT* phr);
    ~InfTee() override;
    static HRESULT Create(LPUNKNOWN outer, REFIID riid, void** ppv);

    int GetPinCount() override;
    CBasePin* GetPin(int n) override;

    // Adds a free output pin when the last one has just connected.
    void OutputConnected(InfTeeOutputPin* pin);
    // The connected outputs, each with a reference for the caller.
    std::vector<InfTeeOutputPin*> ConnectedOutputs();
    InfTeeInputPin* Input() { return m_input.get(); }

private:
    CCritSec m_lock;
    CCritSec m_outputsLock;
    std::unique_ptr<InfTeeInputPin> m_input;
    std::vector<std::unique_ptr<InfTeeOutputPin>> m_outputs;
    int m_nextNumber = 1;
};

}  // namespace dshow::filters
