#pragma once
// Infinite Pin Tee: one input, as many outputs as are connected plus one free. Every
// output receives the very samples that arrive on the input (shared, read-only).
#include <memory>
#include <vector>
#include "dshow/streams.h"

namespace dshow::filters {

class InfTee;

class InfTeeInputPin : public CBaseInputPin {
public:
    InfTeeInputPin(InfTee* tee, CCritSec* lock, HRESULT* phr);
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    STDMETHODIMP Receive(IMediaSample* pSample) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    STDMETHODIMP NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;
    IMemAllocator* Allocator() const { return m_pAllocator; }

private:
    InfTee* m_tee;
};

class InfTeeOutputPin : public CBaseOutputPin {
public:
    InfTeeOutputPin(InfTee* tee, CCritSec* lock, HRESULT* phr, LPCWSTR name);
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pmt) override;
    HRESULT DecideAllocator(IMemInputPin* pPin, IMemAllocator** pAlloc) override;
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest) override;
    HRESULT CompleteConnect(IPin* pReceivePin) override;
    // The input's allocator is committed and decommitted by the input's own connection.
    HRESULT Active() override { return m_sharesInputAllocator ? S_OK : CBaseOutputPin::Active(); }
    HRESULT Inactive() override { return m_sharesInputAllocator ? S_OK : CBaseOutputPin::Inactive(); }
    HRESULT BreakConnect() override;

private:
    InfTee* m_tee;
    bool m_sharesInputAllocator = false;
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
