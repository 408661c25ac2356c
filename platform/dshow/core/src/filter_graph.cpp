// The filter graph manager: membership and connections.
#include "filter_graph.h"
#include "pin_queries.h"
#include "win32/text.h"
#include <algorithm>
#include <cstdio>
#include <set>
#include "system_clock.h"

namespace dshow::detail {

namespace {

// Walks a snapshot of the filters taken when the enumerator was made, so filters added to or
// removed from the graph later do not change what it returns. It holds a reference on each filter
// in the snapshot, which keeps the pointers valid even after RemoveFilter has given up the graph's
// own.
class FilterEnumerator : public IEnumFilters {
public:
    explicit FilterEnumerator(std::vector<IBaseFilter*> filters, size_t pos = 0)
        : m_filters(std::move(filters)), m_pos(pos) {
        // The loop runs over the member because the parameter has just been moved from. These
        // references are paired with the Release calls in the destructor.
        for (IBaseFilter* f : m_filters) f->AddRef();
    }
    virtual ~FilterEnumerator() {
        for (IBaseFilter* f : m_filters) f->Release();
    }
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        CheckPointer(ppv, E_POINTER);
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IEnumFilters)) {
            *ppv = static_cast<IEnumFilters*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_refs)); }
    STDMETHODIMP_(ULONG) Release() override {
        LONG n = InterlockedDecrement(&m_refs);
        if (n == 0) delete this;
        return static_cast<ULONG>(n);
    }
    // Hands out filters from m_pos on, each with a reference that the caller must release. With
    // three filters and m_pos at 1, a request for 4 stores two, sets *pcFetched to 2 and returns
    // S_FALSE.
    STDMETHODIMP Next(ULONG cFilters, IBaseFilter** ppFilter, ULONG* pcFetched) override {
        CheckPointer(ppFilter, E_POINTER);
        // Without a count a caller could not tell how much of a larger batch was filled. For a
        // single filter S_OK or S_FALSE says enough, so null is accepted there.
        if (!pcFetched && cFilters > 1) return E_INVALIDARG;
        ULONG n = 0;
        while (n < cFilters && m_pos < m_filters.size()) {
            ppFilter[n] = m_filters[m_pos++];
            ppFilter[n]->AddRef();
            ++n;
        }
        if (pcFetched) *pcFetched = n;
        return n == cFilters ? S_OK : S_FALSE;
    }
    STDMETHODIMP Skip(ULONG cFilters) override {
        // Comparing with what is left keeps m_pos from running past the end. With five filters and
        // m_pos at 3, Skip(2) lands on 5 and returns S_OK, while Skip(3) also stops at 5 but
        // returns S_FALSE.
        size_t left = m_filters.size() - m_pos;
        if (cFilters > left) {
            m_pos = m_filters.size();
            return S_FALSE;
        }
        m_pos += cFilters;
        return S_OK;
    }
    STDMETHODIMP Reset() override {
        m_pos = 0;
        return S_OK;
    }
    STDMETHODIMP Clone(IEnumFilters** ppEnum) override {
        CheckPointer(ppEnum, E_POINTER);
        *ppEnum = new FilterEnumerator(m_filters, m_pos);
        return S_OK;
    }

private:
    std::vector<IBaseFilter*> m_filters;
    size_t m_pos;
    // Starts at one so that the creator already owns a reference; EnumFilters and Clone hand out
    // the new object without a further AddRef.
    LONG m_refs = 1;
};

}  // namespace

FilterGraph::FilterGraph(LPUNKNOWN pUnk) : CUnknown(TEXT("Filter graph"), pUnk) {
    m_eventHandle = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    m_completeHandle = CreateEvent(nullptr, TRUE, FALSE, nullptr);
}

FilterGraph::~FilterGraph() {
    // Stopping comes first because the loop below disconnects pins. The clock is released only
    // after RemoveFilter has told the filters to let go of it.
    Stop();
    // Remove in reverse order of addition, disconnecting as we go.
    while (!m_filters.empty()) RemoveFilter(m_filters.back().filter);
    if (m_clock) m_clock->Release();
    CloseHandle(m_eventHandle);
    CloseHandle(m_completeHandle);
}

HRESULT FilterGraph::Create(LPUNKNOWN pUnkOuter, REFIID riid, void** ppv) {
    CheckPointer(ppv, E_POINTER);
    *ppv = nullptr;
    // Under COM aggregation the outer object may ask only for IUnknown, the one interface whose
    // methods do not delegate back to it.
    if (pUnkOuter && !IsEqualIID(riid, IID_IUnknown)) return CLASS_E_NOAGGREGATION;
    auto* graph = new FilterGraph(pUnkOuter);
    // The temporary reference keeps the object alive across the query. If the query fails, the
    // release below drops the last reference and destroys the graph; if it succeeds, the caller's
    // reference remains.
    graph->NonDelegatingAddRef();
    HRESULT hr = graph->NonDelegatingQueryInterface(riid, ppv);
    graph->NonDelegatingRelease();
    return hr;
}

STDMETHODIMP FilterGraph::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    CheckPointer(ppv, E_POINTER);
    // IFilterGraph2 derives from IGraphBuilder and that from IFilterGraph, so one base pointer
    // answers for the three.
    if (IsEqualIID(riid, IID_IFilterGraph) || IsEqualIID(riid, IID_IGraphBuilder) ||
        IsEqualIID(riid, IID_IFilterGraph2))
        return GetInterface(static_cast<IFilterGraph2*>(this), ppv);
    if (IsEqualIID(riid, IID_IMediaControl)) return GetInterface(static_cast<IMediaControl*>(this), ppv);
    if (IsEqualIID(riid, IID_IMediaEvent) || IsEqualIID(riid, IID_IMediaEventEx))
        return GetInterface(static_cast<IMediaEventEx*>(this), ppv);
    if (IsEqualIID(riid, IID_IMediaEventSink)) return GetInterface(static_cast<IMediaEventSink*>(this), ppv);
    if (IsEqualIID(riid, IID_IMediaSeeking)) return GetInterface(static_cast<IMediaSeeking*>(this), ppv);
    if (IsEqualIID(riid, IID_IMediaFilter) || IsEqualIID(riid, IID_IPersist))
        return GetInterface(static_cast<IMediaFilter*>(this), ppv);
    if (IsEqualIID(riid, IID_IVideoWindow) || IsEqualIID(riid, IID_IBasicAudio) || IsEqualIID(riid, IID_IBasicVideo)) {
        // The renderer's own control interface stands in for the graph's.
        CAutoLock lock(&m_lock);
        // Filters are asked in order of addition and the first one that offers the interface wins.
        for (const Entry& e : m_filters)
            if (SUCCEEDED(e.filter->QueryInterface(riid, ppv))) return S_OK;
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP FilterGraph::GetTypeInfoCount(UINT* pctinfo) {
    CheckPointer(pctinfo, E_POINTER);
    *pctinfo = 0;
    return S_OK;
}

// Compares raw IBaseFilter pointers, so a filter is found only by the same pointer it was added
// with.
bool FilterGraph::Contains(IBaseFilter* filter) {
    for (const Entry& e : m_filters)
        if (e.filter == filter) return true;
    return false;
}

bool FilterGraph::PinInGraph(IPin* pin) {
    com::ComPtr<IBaseFilter> filter;
    // Attach takes over the reference without adding one, and the smart pointer releases it on
    // return. A pin that yields no filter counts as outside the graph.
    filter.Attach(PinFilter(pin));
    return filter && Contains(filter);
}

// Makes the filter a member under a unique name. The name is settled first, then the filter is
// asked to join, and only a filter that accepted is referenced and stored, so a failure leaves the
// list as it was.
STDMETHODIMP FilterGraph::AddFilter(IBaseFilter* pFilter, LPCWSTR pName) {
    CheckPointer(pFilter, E_POINTER);
    CAutoLock lock(&m_lock);
    if (Contains(pFilter)) return VFW_E_DUPLICATE_NAME;
    std::u16string name = pName ? std::u16string(pName) : std::u16string();
    // A null or empty name is replaced by a generated one; the first such filter in a graph
    // becomes "Filter 0001".
    if (name.empty()) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "Filter %04ld", static_cast<long>(++m_nameCounter));
        name = win32::Utf8ToWide(buf);
    }
    HRESULT result = S_OK;
    auto taken = [&](const std::u16string& n) {
        return std::any_of(m_filters.begin(), m_filters.end(), [&](const Entry& e) { return e.name == n; });
    };
    if (taken(name)) {
        // A duplicate name gets a number, as the graph reports with VFW_S_DUPLICATE_NAME.
        std::u16string base = name;
        // The number is added to the original name on each round, not to the last attempt. If
        // "Video" and "Video 0001" are taken, the second round gives "Video 0002". When 9999 is
        // taken too, the filter is refused.
        for (int i = 1; i < 10000 && taken(name); ++i) {
            char buf[16];
            std::snprintf(buf, sizeof buf, " %04d", i);
            name = base + win32::Utf8ToWide(buf);
        }
        if (taken(name)) return VFW_E_DUPLICATE_NAME;
        // This is a success code, so callers must test the result with SUCCEEDED or FAILED and not
        // compare it with S_OK.
        result = VFW_S_DUPLICATE_NAME;
    }
    HRESULT hr = pFilter->JoinFilterGraph(static_cast<IFilterGraph*>(static_cast<IFilterGraph2*>(this)), name.c_str());
    if (FAILED(hr)) return hr;
    pFilter->AddRef();
    m_filters.push_back(Entry{pFilter, name});
    // A filter that joins after the clock was set would otherwise not learn of it.
    if (m_clock) pFilter->SetSyncSource(m_clock);
    return result;
}

// Undoes AddFilter and also breaks the filter's connections. The graph's reference is dropped at
// the end, so a caller that still needs the pointer must hold one of its own, as RemoveAdded does
// through its list.
STDMETHODIMP FilterGraph::RemoveFilter(IBaseFilter* pFilter) {
    CheckPointer(pFilter, E_POINTER);
    CAutoLock lock(&m_lock);
    auto it = std::find_if(m_filters.begin(), m_filters.end(), [&](const Entry& e) { return e.filter == pFilter; });
    if (it == m_filters.end()) return VFW_E_NOT_FOUND;
    if (m_state != State_Stopped) pFilter->Stop();
    com::ComPtr<IEnumPins> pins;
    if (SUCCEEDED(pFilter->EnumPins(&pins))) {
        com::ComPtr<IPin> pin;
        while (pins->Next(1, &pin, nullptr) == S_OK) {
            com::ComPtr<IPin> peer;
            if (SUCCEEDED(pin->ConnectedTo(&peer))) {
                // Each end keeps its own record of the connection, so both pins must be told.
                peer->Disconnect();
                pin->Disconnect();
            }
        }
    }
    // The clock and the graph pointer are withdrawn before the release, because the filter may
    // live on through references held elsewhere.
    pFilter->SetSyncSource(nullptr);
    pFilter->JoinFilterGraph(nullptr, nullptr);
    m_filters.erase(it);
    pFilter->Release();
    return S_OK;
}

STDMETHODIMP FilterGraph::EnumFilters(IEnumFilters** ppEnum) {
    CheckPointer(ppEnum, E_POINTER);
    CAutoLock lock(&m_lock);
    // Most recently added first.
    std::vector<IBaseFilter*> filters;
    // Plain pointers are enough here, since the lock is held until the enumerator's constructor
    // has added its references.
    for (auto it = m_filters.rbegin(); it != m_filters.rend(); ++it) filters.push_back(it->filter);
    *ppEnum = new FilterEnumerator(std::move(filters));
    return S_OK;
}

STDMETHODIMP FilterGraph::FindFilterByName(LPCWSTR pName, IBaseFilter** ppFilter) {
    CheckPointer(ppFilter, E_POINTER);
    *ppFilter = nullptr;
    CheckPointer(pName, E_POINTER);
    CAutoLock lock(&m_lock);
    for (const Entry& e : m_filters) {
        if (e.name == pName) {
            *ppFilter = e.filter;
            e.filter->AddRef();
            return S_OK;
        }
    }
    return VFW_E_NOT_FOUND;
}

// Makes this one connection and puts no other filter in between, unlike Connect. A null pmt leaves
// the choice of type to the pins.
STDMETHODIMP FilterGraph::ConnectDirect(IPin* ppinOut, IPin* ppinIn, const AM_MEDIA_TYPE* pmt) {
    CheckPointer(ppinOut, E_POINTER);
    CheckPointer(ppinIn, E_POINTER);
    CAutoLock lock(&m_lock);
    if (!PinInGraph(ppinOut) || !PinInGraph(ppinIn)) return VFW_E_NOT_IN_GRAPH;
    if (Direction(ppinOut) != PINDIR_OUTPUT || Direction(ppinIn) != PINDIR_INPUT) return VFW_E_INVALID_DIRECTION;
    if (m_state != State_Stopped) return VFW_E_NOT_STOPPED;
    return ppinOut->Connect(ppinIn, pmt);
}

STDMETHODIMP FilterGraph::Reconnect(IPin* ppin) { return ReconnectEx(ppin, nullptr); }

// Breaks a connection and makes it again, with the given type or, when pmt is null, with the type
// in use. Either end may be passed. If the new attempt fails, the two pins are left disconnected.
STDMETHODIMP FilterGraph::ReconnectEx(IPin* ppin, const AM_MEDIA_TYPE* pmt) {
    CheckPointer(ppin, E_POINTER);
    CAutoLock lock(&m_lock);
    com::ComPtr<IPin> peer;
    HRESULT hr = ppin->ConnectedTo(&peer);
    if (FAILED(hr)) return hr;
    // When ppin is the input, its peer must be the output, so the pair is sorted here and Connect
    // is called on the output below.
    IPin* out = Direction(ppin) == PINDIR_OUTPUT ? ppin : peer.Get();
    IPin* in = out == ppin ? peer.Get() : ppin;
    // The current type has to be read before the pins are disconnected, because a free pin has no
    // connection type to report.
    CMediaType type;
    if (pmt) type = *pmt;
    else out->ConnectionMediaType(&type);
    out->Disconnect();
    in->Disconnect();
    hr = out->Connect(in, &type);
    // The pins may negotiate afresh only if the caller named no type; a type asked for explicitly
    // is not replaced by another.
    if (FAILED(hr) && !pmt) hr = out->Connect(in, nullptr);
    return hr;
}

STDMETHODIMP FilterGraph::Disconnect(IPin* ppin) {
    CheckPointer(ppin, E_POINTER);
    // Only this end is told; the caller must disconnect the peer as well to undo a connection.
    return ppin->Disconnect();
}

STDMETHODIMP FilterGraph::SetDefaultSyncSource() {
    com::ComPtr<IReferenceClock> clock;
    {
        CAutoLock lock(&m_lock);
        // A renderer's clock first (most recently added filters first, as renderers usually are).
        for (auto it = m_filters.rbegin(); it != m_filters.rend() && !clock; ++it)
            it->filter->QueryInterface(IID_IReferenceClock, reinterpret_cast<void**>(&clock));
    }
    // No filter in the graph offered a clock, so the system clock serves instead.
    if (!clock) {
        HRESULT hr = CreateSystemClock(nullptr, IID_IReferenceClock, reinterpret_cast<void**>(&clock));
        if (FAILED(hr)) return hr;
    }
    return SetSyncSource(clock);
}

STDMETHODIMP FilterGraph::AddSourceFilter(LPCWSTR lpcwstrFileName, LPCWSTR lpcwstrFilterName, IBaseFilter** ppFilter) {
    CheckPointer(ppFilter, E_POINTER);
    *ppFilter = nullptr;
    CheckPointer(lpcwstrFileName, E_POINTER);
    com::ComPtr<IBaseFilter> source;
    HRESULT hr = CoCreateInstance(CLSID_AsyncReader, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                  reinterpret_cast<void**>(&source));
    if (FAILED(hr)) return VFW_E_CANNOT_LOAD_SOURCE_FILTER;
    com::ComPtr<IFileSourceFilter> load;
    hr = source->QueryInterface(IID_IFileSourceFilter, reinterpret_cast<void**>(&load));
    // The file is loaded before the filter joins, so a file that cannot be loaded leaves nothing
    // to take out of the graph.
    if (SUCCEEDED(hr)) hr = load->Load(lpcwstrFileName, nullptr);
    if (SUCCEEDED(hr)) hr = AddFilter(source, lpcwstrFilterName ? lpcwstrFilterName : lpcwstrFileName);
    if (FAILED(hr)) return hr;
    *ppFilter = source.Detach();
    // The caller receives the local reference through Detach. A duplicate name reported by
    // AddFilter is still a success and becomes plain S_OK.
    return S_OK;
}

STDMETHODIMP FilterGraph::AddSourceFilterForMoniker(IMoniker* pMoniker, IBindCtx* pCtx, LPCWSTR lpcwstrFilterName,
                                                    IBaseFilter** ppFilter) {
    CheckPointer(pMoniker, E_POINTER);
    CheckPointer(ppFilter, E_POINTER);
    *ppFilter = nullptr;
    com::ComPtr<IBaseFilter> filter;
    HRESULT hr = pMoniker->BindToObject(pCtx, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&filter));
    if (FAILED(hr)) return hr;
    // A null name is allowed here, since AddFilter then generates one.
    hr = AddFilter(filter, lpcwstrFilterName);
    if (FAILED(hr)) return hr;
    *ppFilter = filter.Detach();
    return S_OK;
}

STDMETHODIMP FilterGraph::RenderFile(LPCWSTR lpcwstrFile, LPCWSTR) {
    CheckPointer(lpcwstrFile, E_POINTER);
    com::ComPtr<IBaseFilter> source;
    HRESULT hr = AddSourceFilter(lpcwstrFile, lpcwstrFile, &source);
    if (FAILED(hr)) return hr;
    int rendered = 0, failed = 0;
    com::ComPtr<IEnumPins> pins;
    if (SUCCEEDED(source->EnumPins(&pins))) {
        com::ComPtr<IPin> pin;
        while (pins->Next(1, &pin, nullptr) == S_OK) {
            com::ComPtr<IPin> peer;
            // A failing ConnectedTo is how a free pin shows itself. Outputs that are already
            // connected count neither as rendered nor as failed.
            if (Direction(pin) == PINDIR_OUTPUT && FAILED(pin->ConnectedTo(&peer))) {
                if (SUCCEEDED(Render(pin))) ++rendered;
                else ++failed;
            }
        }
    }
    // With two free outputs, one success and one failure give VFW_S_PARTIAL_RENDER and the source
    // stays. No success, or no free output to try, removes the source again.
    if (rendered == 0) {
        RemoveFilter(source);
        return VFW_E_CANNOT_RENDER;
    }
    return failed ? VFW_S_PARTIAL_RENDER : S_OK;
}

STDMETHODIMP FilterGraph::RenderFile(BSTR strFilename) {
    return RenderFile(static_cast<LPCWSTR>(strFilename), nullptr);
}

STDMETHODIMP FilterGraph::AddSourceFilter(BSTR, IDispatch** ppUnk) {
    CheckPointer(ppUnk, E_POINTER);
    *ppUnk = nullptr;
    return E_NOTIMPL;
}

}  // namespace dshow::detail
