/*
 * Declares the single object that stands for a whole graph of DirectShow filters and answers for
 * it through several COM interfaces. Calls made through these interfaces work on the same member
 * list, graph state and clock, so an interface is only a view and holds nothing of its own.
 * Filters have to be members before their pins can be joined, and Connect, ConnectDirect and
 * Render refuse to work unless the graph is stopped. The public build calls check their arguments
 * and take the lock, then leave the search for helper filters to the private recursive methods,
 * which add and remove filters through the same public AddFilter and RemoveFilter.
 */
#pragma once
// The filter graph manager: membership, connection (direct and intelligent), state
// changes with a reference clock, events, and seeking passed to the renderers.
#include <deque>
#include <functional>
#include <string>
#include <vector>
#include "dshow/streams.h"

namespace dshow::detail {

// IUnknown is inherited along several paths here, so a pointer given to a COM caller must first be
// cast to one chosen base, as NonDelegatingQueryInterface does.
class FilterGraph : public CUnknown,
                    public IFilterGraph2,
                    public IMediaControl,
                    public IMediaEventEx,
                    public IMediaEventSink,
                    public IMediaSeeking,
                    public IMediaFilter {
public:
    explicit FilterGraph(LPUNKNOWN pUnk);
    ~FilterGraph() override;
    static HRESULT Create(LPUNKNOWN pUnkOuter, REFIID riid, void** ppv);

    // Supplies the public QueryInterface, AddRef and Release, which go to the outer object when
    // the graph is aggregated. The graph's own interface choice is in the NonDelegating version.
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IFilterGraph
    STDMETHODIMP AddFilter(IBaseFilter* pFilter, LPCWSTR pName) override;
    STDMETHODIMP RemoveFilter(IBaseFilter* pFilter) override;
    STDMETHODIMP EnumFilters(IEnumFilters** ppEnum) override;
    STDMETHODIMP FindFilterByName(LPCWSTR pName, IBaseFilter** ppFilter) override;
    STDMETHODIMP ConnectDirect(IPin* ppinOut, IPin* ppinIn, const AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP Reconnect(IPin* ppin) override;
    STDMETHODIMP Disconnect(IPin* ppin) override;
    STDMETHODIMP SetDefaultSyncSource() override;
    // IGraphBuilder
    STDMETHODIMP Connect(IPin* ppinOut, IPin* ppinIn) override;
    STDMETHODIMP Render(IPin* ppinOut) override;
    STDMETHODIMP RenderFile(LPCWSTR lpcwstrFile, LPCWSTR lpcwstrPlayList) override;
    STDMETHODIMP AddSourceFilter(LPCWSTR lpcwstrFileName, LPCWSTR lpcwstrFilterName, IBaseFilter** ppFilter) override;
    // Accepted without effect, so a caller that sets a log file gets success but no log.
    STDMETHODIMP SetLogFile(DWORD_PTR) override { return S_OK; }
    // Does not cut short a Connect or Render in progress.
    STDMETHODIMP Abort() override { return S_OK; }
    // S_OK tells a filter to carry on with a long operation, which fits an Abort that does
    // nothing.
    STDMETHODIMP ShouldOperationContinue() override { return S_OK; }
    // IFilterGraph2
    STDMETHODIMP AddSourceFilterForMoniker(IMoniker* pMoniker, IBindCtx* pCtx, LPCWSTR lpcwstrFilterName,
                                           IBaseFilter** ppFilter) override;
    STDMETHODIMP ReconnectEx(IPin* ppin, const AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP RenderEx(IPin* pPinOut, DWORD dwFlags, DWORD* pvContext) override;

    // IDispatch (of the automation interfaces): not offered.
    STDMETHODIMP GetTypeInfoCount(UINT* pctinfo) override;
    // IDispatch is a base of both IMediaControl and IMediaEventEx; one set of overrides covers
    // both. Callers have to use the interfaces directly and not by late binding.
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }

    // IMediaControl
    STDMETHODIMP Run() override;
    // Pause and Stop have the same signature in IMediaControl and IMediaFilter, so a single
    // override serves both. Run and GetState differ in their parameters and are declared once for
    // each interface.
    STDMETHODIMP Pause() override;
    STDMETHODIMP Stop() override;
    STDMETHODIMP GetState(LONG msTimeout, OAFilterState* pfs) override;
    STDMETHODIMP RenderFile(BSTR strFilename) override;
    STDMETHODIMP AddSourceFilter(BSTR strFilename, IDispatch** ppUnk) override;
    // The output pointer is left untouched, so a caller must look at the result before using it.
    STDMETHODIMP get_FilterCollection(IDispatch**) override { return E_NOTIMPL; }
    STDMETHODIMP get_RegFilterCollection(IDispatch**) override { return E_NOTIMPL; }
    STDMETHODIMP StopWhenReady() override;

    // IMediaEvent(Ex)
    STDMETHODIMP GetEventHandle(OAEVENT* hEvent) override;
    STDMETHODIMP GetEvent(LONG* lEventCode, LONG_PTR* lParam1, LONG_PTR* lParam2, LONG msTimeout) override;
    STDMETHODIMP WaitForCompletion(LONG msTimeout, LONG* pEvCode) override;
    STDMETHODIMP CancelDefaultHandling(LONG lEvCode) override;
    STDMETHODIMP RestoreDefaultHandling(LONG lEvCode) override;
    STDMETHODIMP FreeEventParams(LONG, LONG_PTR, LONG_PTR) override { return S_OK; }
    STDMETHODIMP SetNotifyWindow(OAHWND hwnd, LONG lMsg, LONG_PTR lInstanceData) override;
    STDMETHODIMP SetNotifyFlags(LONG lNoNotifyFlags) override;
    STDMETHODIMP GetNotifyFlags(LONG* lplNoNotifyFlags) override;

    // IMediaEventSink
    STDMETHODIMP Notify(LONG EventCode, LONG_PTR EventParam1, LONG_PTR EventParam2) override;

    // IMediaSeeking
    STDMETHODIMP GetCapabilities(DWORD* pCapabilities) override;
    STDMETHODIMP CheckCapabilities(DWORD* pCapabilities) override;
    STDMETHODIMP IsFormatSupported(const GUID* pFormat) override;
    STDMETHODIMP QueryPreferredFormat(GUID* pFormat) override;
    STDMETHODIMP GetTimeFormat(GUID* pFormat) override;
    STDMETHODIMP IsUsingTimeFormat(const GUID* pFormat) override;
    STDMETHODIMP SetTimeFormat(const GUID* pFormat) override;
    STDMETHODIMP GetDuration(LONGLONG* pDuration) override;
    STDMETHODIMP GetStopPosition(LONGLONG* pStop) override;
    STDMETHODIMP GetCurrentPosition(LONGLONG* pCurrent) override;
    STDMETHODIMP ConvertTimeFormat(LONGLONG* pTarget, const GUID* pTargetFormat, LONGLONG Source,
                                   const GUID* pSourceFormat) override;
    STDMETHODIMP SetPositions(LONGLONG* pCurrent, DWORD dwCurrentFlags, LONGLONG* pStop, DWORD dwStopFlags) override;
    STDMETHODIMP GetPositions(LONGLONG* pCurrent, LONGLONG* pStop) override;
    STDMETHODIMP GetAvailable(LONGLONG* pEarliest, LONGLONG* pLatest) override;
    STDMETHODIMP SetRate(double dRate) override;
    STDMETHODIMP GetRate(double* pdRate) override;
    STDMETHODIMP GetPreroll(LONGLONG* pllPreroll) override;

    // IMediaFilter (IPersist)
    STDMETHODIMP GetClassID(CLSID* pClassID) override;
    STDMETHODIMP Run(REFERENCE_TIME tStart) override;
    STDMETHODIMP GetState(DWORD dwMilliSecsTimeout, FILTER_STATE* State) override;
    STDMETHODIMP SetSyncSource(IReferenceClock* pClock) override;
    STDMETHODIMP GetSyncSource(IReferenceClock** pClock) override;

private:
    // The pointer stands for one reference, added in AddFilter and released in RemoveFilter.
    // Copying an Entry does not add another.
    struct Entry {
        IBaseFilter* filter;
        // Unique within the graph, since AddFilter numbers or refuses duplicates; FindFilterByName
        // can therefore stop at the first match.
        std::u16string name;
    };
    struct Event {
        LONG code;
        LONG_PTR param1;
        LONG_PTR param2;
    };

    // Reads m_filters without locking, so the caller must hold m_lock. The same goes for
    // PinInGraph.
    bool Contains(IBaseFilter* filter);
    bool PinInGraph(IPin* pin);
    // The filters ordered so that every filter comes before those upstream of it.
    std::vector<IBaseFilter*> DownstreamFirst();
    std::vector<IBaseFilter*> Renderers();
    HRESULT ChangeState(FILTER_STATE target, REFERENCE_TIME tStart);
    // depth is the number of filters already inserted on this path; outside callers start at 0.
    HRESULT ConnectRecursive(IPin* out, IPin* in, int depth);
    // added collects the new filters, with one reference each that whoever owns the list must
    // release.
    HRESULT RenderRecursive(IPin* out, int depth, std::vector<IBaseFilter*>* added);
    // Takes filters off the end of the list and out of the graph until keep of them remain.
    void RemoveAdded(std::vector<IBaseFilter*>& added, size_t keep);
    void QueueEvent(LONG code, LONG_PTR p1, LONG_PTR p2);
    HRESULT SeekingCall(const std::function<HRESULT(IMediaSeeking*)>& call, bool all);
    REFERENCE_TIME CurrentStreamTime();

    // Must allow the same thread to enter again, as a CCritSec does: Connect and Render hold it
    // while their helpers call AddFilter and RemoveFilter, which lock it too.
    CCritSec m_lock;       // membership, connections, state
    CCritSec m_eventLock;  // the event queue
    // Kept in order of addition. The destructor removes from the back, and EnumFilters and
    // SetDefaultSyncSource walk it backwards to meet the newest filter first.
    std::vector<Entry> m_filters;
    // Raised only for filters added without a name. Removing a filter does not lower it, so
    // generated names are not handed out again.
    LONG m_nameCounter = 0;
    FILTER_STATE m_state = State_Stopped;
    // Holds a reference, which the destructor releases. While it is null, AddFilter gives new
    // filters no clock.
    IReferenceClock* m_clock = nullptr;
    bool m_clockChosen = false;  // SetSyncSource called (NULL means: run without a clock)
    REFERENCE_TIME m_tStart = 0;
    REFERENCE_TIME m_pausedAt = 0;  // stream time when paused
    REFERENCE_TIME m_segmentStart = 0;

    std::deque<Event> m_events;
    HANDLE m_eventHandle;     // manual reset: set while events are queued
    HANDLE m_completeHandle;  // manual reset: set when the graph completed or aborted
    LONG m_completeCode = 0;
    LONG m_renderersLeft = 0;
    bool m_defaultCompleteHandling = true;
    LONG m_notifyFlags = 0;
    OAHWND m_notifyWindow = 0;
    LONG m_notifyMessage = 0;
    LONG_PTR m_notifyInstance = 0;
};

}  // namespace dshow::detail
