/*
 * Separates control of a source from its streaming. Each stream is both a worker thread and an
 * output pin: its command methods pass a Command through CallWorker, and the thread picks it up
 * with GetRequest or CheckRequest and replies. CSource holds the streams in one array and lends
 * out its state lock through pStateLock.
 */
#pragma once
// CSource and CSourceStream: a source filter whose output pins each run a thread that
// fills buffers (FillBuffer) and delivers them.
#include "dshow/base/allocator.h"

class CSourceStream;

class CSource : public CBaseFilter {
public:
    CSource(LPCTSTR pName, LPUNKNOWN lpunk, CLSID clsid, HRESULT* phr);
    CSource(LPCTSTR pName, LPUNKNOWN lpunk, CLSID clsid);
    ~CSource() override;

    int GetPinCount() override;
    CBasePin* GetPin(int n) override;
    CCritSec* pStateLock() { return &m_cStateLock; }
    HRESULT AddPin(CSourceStream*);
    HRESULT RemovePin(CSourceStream*);
    STDMETHODIMP FindPin(LPCWSTR Id, IPin** ppPin) override;
    int FindPinNumber(IPin* iPin);

protected:
    int m_iPins;
    // An array of stream pointers that goes with the count in m_iPins; the two must change
    // together, under m_cStateLock.
    CSourceStream** m_paStreams;
    CCritSec m_cStateLock;
};

class CSourceStream : public CAMThread, public CBaseOutputPin {
public:
    CSourceStream(LPCTSTR pObjectName, HRESULT* phr, CSource* pms, LPCWSTR pName);
    ~CSourceStream() override;

protected:
    CSource* m_pFilter;

    virtual HRESULT FillBuffer(IMediaSample* pSample) = 0;
    // The three thread hooks succeed by default, so a derived stream overrides just those it
    // needs; FillBuffer is the one it has to supply.
    virtual HRESULT OnThreadCreate() { return NOERROR; }
    virtual HRESULT OnThreadDestroy() { return NOERROR; }
    virtual HRESULT OnThreadStartPlay() { return NOERROR; }

    HRESULT Active() override;
    HRESULT Inactive() override;

public:
    enum Command { CMD_INIT, CMD_PAUSE, CMD_RUN, CMD_STOP, CMD_EXIT };
    // These five calls block until the worker replies, so calling one from the worker thread
    // itself would wait for ever.
    HRESULT Init() { return static_cast<HRESULT>(CallWorker(CMD_INIT)); }
    HRESULT Exit() { return static_cast<HRESULT>(CallWorker(CMD_EXIT)); }
    HRESULT Run() { return static_cast<HRESULT>(CallWorker(CMD_RUN)); }
    HRESULT Pause() { return static_cast<HRESULT>(CallWorker(CMD_PAUSE)); }
    HRESULT Stop() { return static_cast<HRESULT>(CallWorker(CMD_STOP)); }

protected:
    Command GetRequest() { return static_cast<Command>(CAMThread::GetRequest()); }
    // The cast writes a DWORD straight into a Command, which relies on the enum having the size of
    // a DWORD.
    BOOL CheckRequest(Command* pCom) { return CAMThread::CheckRequest(reinterpret_cast<DWORD*>(pCom)); }
    DWORD ThreadProc() override;
    virtual HRESULT DoBufferProcessingLoop();

    HRESULT CheckMediaType(const CMediaType* pMediaType) override;
    virtual HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
    // Overriding just one GetMediaType overload in a derived class hides the other from calls made
    // through that class.
    virtual HRESULT GetMediaType(CMediaType* pMediaType);

public:
    STDMETHODIMP QueryId(LPWSTR* Id) override;
    // CBaseOutputPin::Run (the pin's run notification), not the worker command.
    HRESULT Run(REFERENCE_TIME tStart) override { return CBaseOutputPin::Run(tStart); }
};
