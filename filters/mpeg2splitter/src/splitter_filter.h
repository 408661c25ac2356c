#pragma once
// CMpeg2Splitter: reads an MPEG-2 program stream in pull mode and sends each of its
// elementary streams, time-stamped, to an output pin of its own. CSplitterFilterBase
// is the generic half: pins, locks, state changes, streaming and seeking.
#include <memory>
#include <vector>

#include "dshow/streams.h"
#include "mpeg2splitter/mpeg2splitter.h"
#include "ps_parser.h"
#include "splitter_pins.h"

namespace mpeg2splitter {

class CSplitterFilterBase : public CBaseFilter, public StreamPinFactory {
public:
    CSplitterFilterBase(LPCTSTR name, LPUNKNOWN pUnk, REFCLSID clsid, HRESULT* phr);
    ~CSplitterFilterBase() override;

    int GetPinCount() override;
    CBasePin* GetPin(int n) override;
    const AMOVIESETUP_FILTER* GetSetupData() override;
    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;

    // From the input pin.
    virtual HRESULT CheckInputType(const CMediaType* mt) = 0;
    virtual HRESULT CompleteConnect(IPin* pin) = 0;
    virtual HRESULT BreakConnect();
    HRESULT Receive(IMediaSample* sample);
    // `drain`: the file has ended, so a last packet with nothing behind it goes out too.
    HRESULT EndOfStream(bool drain);
    HRESULT BeginFlush();
    HRESULT EndFlush();
    HRESULT GetPendingSeek(REFERENCE_TIME* position);

    // Seeking, from an output pin's IMediaSeeking.
    HRESULT SeekTo(CSplitterOutputPin* pin, REFERENCE_TIME start, REFERENCE_TIME stop);
    REFERENCE_TIME Duration() const { return m_duration; }
    REFERENCE_TIME SeekStart() const { return m_seekStart; }

    // StreamPinFactory
    HRESULT CreateStreamPin(LPCWSTR name, StreamSink** sink) override;

    CCritSec* StreamingLock() { return &m_streamingLock; }
    CSequentialAllocator* Ring() const { return m_input ? m_input->Ring() : nullptr; }

protected:
    void Reset();
    void ApplySeek();
    LONGLONG Bisect(StreamReader* reader, LONGLONG length, REFERENCE_TIME start);

    CCritSec m_filterLock;
    CCritSec m_streamingLock;
    CCritSec m_pinListLock;
    std::unique_ptr<CSplitterInputPin> m_input;
    std::vector<CSplitterOutputPin*> m_outputs;
    std::unique_ptr<CPsParser> m_parser;
    REFERENCE_TIME m_duration = 0;
    // 0 streaming, 1 a seek being worked out, 2 replaying from byte 0 until a
    // sequence header has gone out.
    int m_seekState = 0;
    REFERENCE_TIME m_seekStart = 0;
    REFERENCE_TIME m_pendingSeek = 0;  // byte offset × UNITS, for state 2
    // What a seek being worked out turns into once the reading has moved.
    int m_seekTargetState = 0;
    REFERENCE_TIME m_seekTargetStart = 0;
    StreamInfoBlock m_info;
    int m_title = 0;
    int m_option = 0;
};

class CMpeg2Splitter : public CSplitterFilterBase, public ISpecifyPropertyPages, public ISplitterStreamInfo {
public:
    static CUnknown* CreateInstance(LPUNKNOWN pUnk, HRESULT* phr);
    CMpeg2Splitter(LPUNKNOWN pUnk, HRESULT* phr);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    HRESULT CheckInputType(const CMediaType* mt) override;
    HRESULT CompleteConnect(IPin* pin) override;
    HRESULT CreateParser();
    HRESULT BreakConnect() override;

    // ISpecifyPropertyPages
    STDMETHODIMP GetPages(CAUUID* pPages) override;

    // ISplitterStreamInfo
    STDMETHODIMP LoadIfo(const char* path) override;
    STDMETHODIMP SelectStream(int kind, int subId) override;
    STDMETHODIMP GetStreamInfo(StreamInfoBlock* out) override;
    STDMETHODIMP CreateStream(int kind) override;
    STDMETHODIMP GetSelectedIds(BYTE* ac3, BYTE* lpcm, BYTE* subpicture) override;
    STDMETHODIMP SetTitle(int index) override;
    STDMETHODIMP SetOption(int flag) override;
};

}  // namespace mpeg2splitter
