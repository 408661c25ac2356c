/*
 * Collects samples from several input pins into one AviLayout, which formats them as chunks and
 * sends the bytes to the writer behind the output pin. Leaving the stopped state numbers the
 * connected inputs and writes a provisional header; the input pins then pass their samples to
 * Write and report their ends to InputEnded. Samples from different inputs may arrive on different
 * threads, so one lock puts them in sequence. The master stream and the compatibility index can be
 * changed only while stopped.
 */
#pragma once
// AVI Mux: video and audio inputs (a new one whenever the last connects) into one AVI
// file, written through the File Writer at byte positions. The headers and the index
// are completed when every input has ended or when the graph stops.
#include <memory>
#include <vector>
#include "avi_layout.h"
#include "dshow/streams.h"
#include "positional_writer.h"

namespace dshow::filters {

class AviMux;

class AviMuxInputPin : public CBaseInputPin {
public:
    AviMuxInputPin(AviMux* mux, CCritSec* lock, HRESULT* phr, LPCWSTR name);
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT CompleteConnect(IPin* pReceivePin) override;
    STDMETHODIMP Receive(IMediaSample* pSample) override;
    STDMETHODIMP EndOfStream() override;
    int stream = -1;  // index in the file while streaming
    // Set by InputEnded and cleared by Start; Write refuses the pin's samples in between.
    bool ended = false;

private:
    AviMux* m_mux;
};

class AviMuxOutputPin : public CBaseOutputPin {
public:
    AviMuxOutputPin(AviMux* mux, CCritSec* lock, HRESULT* phr);
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pmt) override;
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest) override;
    HRESULT CompleteConnect(IPin* pReceivePin) override;
    HRESULT BreakConnect() override;
    // No reference is added; the pointer holds while the output stays connected and is null
    // otherwise.
    IPositionalWriter* Writer() const { return m_writer; }

private:
    IPositionalWriter* m_writer = nullptr;
};

class AviMux : public CBaseFilter, public IConfigAviMux, public IConfigInterleaving {
public:
    AviMux(LPUNKNOWN pUnk, HRESULT* phr);
    ~AviMux() override;
    static HRESULT Create(LPUNKNOWN outer, REFIID riid, void** ppv);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    int GetPinCount() override;
    CBasePin* GetPin(int n) override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Stop() override;

    // IConfigAviMux
    STDMETHODIMP SetMasterStream(LONG iStream) override;
    STDMETHODIMP GetMasterStream(LONG* pStream) override;
    STDMETHODIMP SetOutputCompatibilityIndex(BOOL fOldIndex) override;
    STDMETHODIMP GetOutputCompatibilityIndex(BOOL* pfOldIndex) override;
    // IConfigInterleaving
    STDMETHODIMP put_Mode(InterleavingMode mode) override;
    STDMETHODIMP get_Mode(InterleavingMode* pMode) override;
    STDMETHODIMP put_Interleaving(const REFERENCE_TIME* prtInterleave, const REFERENCE_TIME* prtPreroll) override;
    STDMETHODIMP get_Interleaving(REFERENCE_TIME* prtInterleave, REFERENCE_TIME* prtPreroll) override;

    void InputConnected(AviMuxInputPin* pin);
    HRESULT Write(AviMuxInputPin* pin, IMediaSample* sample);
    void InputEnded(AviMuxInputPin* pin);

private:
    HRESULT Start();
    void Complete();  // under m_writeLock
    CCritSec m_lock;
    // Guards m_inputs, the pins' stream and ended, m_layout and m_writing. Pause takes it while
    // holding m_lock, so never wait for m_lock with this one held.
    CCritSec m_writeLock;
    std::vector<std::unique_ptr<AviMuxInputPin>> m_inputs;
    std::unique_ptr<AviMuxOutputPin> m_output;
    std::unique_ptr<AviLayout> m_layout;
    // True from a successful Start until Complete; Write refuses samples otherwise.
    bool m_writing = false;
    LONG m_master = -1;
    BOOL m_oldIndex = TRUE;
    InterleavingMode m_mode = INTERLEAVE_CAPTURE;
    REFERENCE_TIME m_interleave = 10000000;
    REFERENCE_TIME m_preroll = 0;
};

}  // namespace dshow::filters
