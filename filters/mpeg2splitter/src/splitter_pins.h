#pragma once
// The splitter's pins: the input pin that pulls the program stream on a thread of
// its own, and one output pin per elementary stream, each with an output queue.
#include <vector>

#include "dshow/streams.h"
#include "payload_allocator.h"
#include "ps_parser.h"
#include "sequential_allocator.h"

namespace mpeg2splitter {

class CSplitterFilterBase;
class CSplitterInputPin;
class CSplitterSeeking;

// The base pull pin, reading synchronously into the ring, that also jumps to a seek
// position once the filter has one pending.
class CSplitterPullPin : public CPullPin {
public:
    explicit CSplitterPullPin(CSplitterInputPin* pin) : m_pin(pin) {}
    HRESULT Receive(IMediaSample* sample) override;
    HRESULT EndOfStream() override;
    void OnError(HRESULT hr) override;
    HRESULT BeginFlush() override;
    HRESULT EndFlush() override;

protected:
    HRESULT PendingSeek(REFERENCE_TIME* position) override;

private:
    CSplitterInputPin* m_pin;
};

class CSplitterInputPin : public CBaseInputPin {
public:
    CSplitterInputPin(CSplitterFilterBase* filter, CCritSec* lock, HRESULT* phr);
    ~CSplitterInputPin() override;

    // Pull mode only: no IMemInputPin.
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT CheckConnect(IPin* pPin) override;
    HRESULT CompleteConnect(IPin* pReceivePin) override;
    HRESULT BreakConnect() override;
    HRESULT Active() override;
    HRESULT Inactive() override;

    // From the pull thread.
    STDMETHODIMP Receive(IMediaSample* pSample) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    // The end of the file (as opposed to the end after a failure): what is left is delivered.
    HRESULT EndOfFile();
    void OnPullError(HRESULT hr);
    HRESULT GetPendingSeek(REFERENCE_TIME* position);

    CSequentialAllocator* Ring() const { return m_ring; }
    CSplitterPullPin& PullPin() { return m_pull; }
    // The upstream reader, with a reference; null when not connected.
    IAsyncReader* Reader() { return m_pull.GetReader(); }

private:
    HRESULT Failed(HRESULT hr);

    CSplitterFilterBase* m_filter;
    CSplitterPullPin m_pull;
    CSequentialAllocator* m_ring = nullptr;
};

class CSplitterOutputPin : public CBaseOutputPin, public StreamSink {
public:
    CSplitterOutputPin(CSplitterFilterBase* filter, CCritSec* lock, HRESULT* phr, LPCWSTR name);
    ~CSplitterOutputPin() override;

    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pmt) override;
    HRESULT DecideAllocator(IMemInputPin* pPin, IMemAllocator** ppAlloc) override;
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest) override;
    HRESULT BreakConnect() override;
    HRESULT Active() override;
    HRESULT Inactive() override;
    HRESULT DeliverEndOfStream() override;
    HRESULT DeliverBeginFlush() override;
    HRESULT DeliverEndFlush() override;
    HRESULT DeliverNewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;
    void SendAnyway();

    // StreamSink
    HRESULT Deliver(const BYTE* data, LONG length, REFERENCE_TIME time, BOOL hasTime) override;
    HRESULT AddMediaType(const CMediaType& mt) override;
    HRESULT GetConnectionType(CMediaType* mt) override;

private:
    CSplitterFilterBase* m_filter;
    std::vector<CMediaType> m_types;
    CSplitterSeeking* m_seeking = nullptr;
    bool m_discontinuity = true;
    COutputQueue* m_queue = nullptr;
    CPayloadAllocator* m_payloads = nullptr;
};

}  // namespace mpeg2splitter
