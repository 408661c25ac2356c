// Intelligent connect: the mapper's registered filters by merit inserted between pins,
// and rendering an output pin down to filters that take it.
#include <algorithm>
#include "filter_graph.h"
#include "pin_queries.h"
#include "mapper_store.h"

namespace dshow::detail {

namespace {

// Bounds both searches, which could otherwise keep adding filters that feed one another.
// ConnectRecursive may insert five filters, at depths 0 to 4, and at depth 5 tries only a direct
// connection. RenderRecursive gives up at once at depth 5.
const int kMaxDepth = 5;

// The unconnected pins of one direction.
std::vector<com::ComPtr<IPin>> FreePins(IBaseFilter* filter, PIN_DIRECTION dir) {
    // The free pins are gathered before the caller connects anything, so its loop does not depend
    // on an enumerator while connections change. A filter that cannot list its pins yields an
    // empty result.
    std::vector<com::ComPtr<IPin>> result;
    com::ComPtr<IEnumPins> pins;
    if (FAILED(filter->EnumPins(&pins))) return result;
    com::ComPtr<IPin> pin;
    while (pins->Next(1, &pin, nullptr) == S_OK)
        if (Direction(pin) == dir && !IsConnected(pin)) result.push_back(std::move(pin));
    return result;
}

// The media types an output pin offers (major/minor pairs).
std::vector<PinTypes> OfferedTypes(IPin* out) {
    std::vector<PinTypes> types;
    com::ComPtr<IEnumMediaTypes> e;
    if (FAILED(out->EnumMediaTypes(&e))) return types;
    AM_MEDIA_TYPE* mt = nullptr;
    while (e->Next(1, &mt, nullptr) == S_OK) {
        // The two GUIDs are copied out first, because DeleteMediaType frees the block they are in.
        types.push_back(PinTypes{mt->majortype, mt->subtype});
        DeleteMediaType(mt);
    }
    return types;
}

// The two sides are not treated alike. An offered minor type of GUID_NULL matches any registered
// minor type, but an offered major type of GUID_NULL matches only a registered GUID_NULL.
bool TypeMatches(const PinTypes& registered, const PinTypes& offered) {
    bool major = IsEqualGUID(registered.major, GUID_NULL) || IsEqualGUID(registered.major, offered.major);
    bool minor = IsEqualGUID(registered.minor, GUID_NULL) || IsEqualGUID(offered.minor, GUID_NULL) ||
                 IsEqualGUID(registered.minor, offered.minor);
    return major && minor;
}

// Registered filters (merit above MERIT_DO_NOT_USE) with an input pin taking one of the
// offered types, best merit first. wantRenderer: only filters with a rendered input
// pin or no output pins; otherwise only filters with an output pin.
std::vector<RegisteredFilter> Candidates(const std::vector<PinTypes>& offered, bool wantRenderer) {
    std::vector<RegisteredFilter> result;
    for (RegisteredFilter& f : ReadFilterEntries(CLSID_LegacyAmFilterCategory)) {
        if (f.merit <= MERIT_DO_NOT_USE) continue;
        bool takes = false, hasOutput = false, rendered = false;
        for (const RegisteredPin& pin : f.pins) {
            if (pin.flags & REG_PINFLAG_B_OUTPUT) {
                hasOutput = true;
                // Types registered on output pins play no part in the choice; only inputs decide
                // whether the filter takes the stream.
                continue;
            }
            if (pin.flags & REG_PINFLAG_B_RENDERER) rendered = true;
            for (const PinTypes& t : pin.types)
                for (const PinTypes& o : offered)
                    if (TypeMatches(t, o)) takes = true;
        }
        if (!takes) continue;
        bool isRenderer = rendered || !hasOutput;
        // Puts each filter in just one of the two groups, so the two passes of RenderRecursive do
        // not try the same candidate twice. A filter with an output and no rendered input shows up
        // only when wantRenderer is false.
        if (wantRenderer != isRenderer) continue;
        result.push_back(std::move(f));
    }
    std::stable_sort(result.begin(), result.end(),
                     [](const RegisteredFilter& a, const RegisteredFilter& b) { return a.merit > b.merit; });
    return result;
}

}  // namespace

// Works from the newest filter back: with four in the list and keep at 2, index 3 goes first and
// then index 2. The list's reference is released last, so the filter stays valid throughout
// RemoveFilter.
void FilterGraph::RemoveAdded(std::vector<IBaseFilter*>& added, size_t keep) {
    while (added.size() > keep) {
        IBaseFilter* f = added.back();
        added.pop_back();
        RemoveFilter(f);
        f->Release();
    }
}

STDMETHODIMP FilterGraph::Connect(IPin* ppinOut, IPin* ppinIn) {
    CheckPointer(ppinOut, E_POINTER);
    CheckPointer(ppinIn, E_POINTER);
    CAutoLock lock(&m_lock);
    if (!PinInGraph(ppinOut) || !PinInGraph(ppinIn)) return VFW_E_NOT_IN_GRAPH;
    if (Direction(ppinOut) != PINDIR_OUTPUT || Direction(ppinIn) != PINDIR_INPUT) return VFW_E_INVALID_DIRECTION;
    if (m_state != State_Stopped) return VFW_E_NOT_STOPPED;
    if (IsConnected(ppinOut) || IsConnected(ppinIn)) return VFW_E_ALREADY_CONNECTED;
    return ConnectRecursive(ppinOut, ppinIn, 0);
}

// Searches depth first: it tries the pins directly, then puts one candidate after out and calls
// itself to get from that filter's output to in. The first chain that works is kept. Each level
// removes its own filter on failure, so a failed search leaves no added filters behind. The caller
// must hold m_lock.
HRESULT FilterGraph::ConnectRecursive(IPin* out, IPin* in, int depth) {
    HRESULT direct = out->Connect(in, nullptr);
    if (SUCCEEDED(direct)) return direct;
    if (depth >= kMaxDepth) return VFW_E_CANNOT_CONNECT;

    std::vector<PinTypes> offered = OfferedTypes(out);
    for (const RegisteredFilter& candidate : Candidates(offered, false)) {
        com::ComPtr<IBaseFilter> filter;
        if (FAILED(CoCreateInstance(candidate.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                    reinterpret_cast<void**>(&filter))))
            continue;
        // The candidate joins the graph before its pins are connected. The same kind of filter may
        // appear twice, since AddFilter numbers a repeated name and still succeeds.
        if (FAILED(AddFilter(filter, candidate.name.empty() ? nullptr : candidate.name.c_str()))) continue;
        bool done = false;
        for (const com::ComPtr<IPin>& candidateIn : FreePins(filter, PINDIR_INPUT)) {
            if (FAILED(out->Connect(candidateIn, nullptr))) continue;
            for (const com::ComPtr<IPin>& candidateOut : FreePins(filter, PINDIR_OUTPUT)) {
                if (SUCCEEDED(ConnectRecursive(candidateOut, in, depth + 1))) {
                    done = true;
                    break;
                }
            }
            if (done) break;
            // The way beyond this input failed, so both ends are freed; out must be unconnected
            // before the next input or candidate can be tried.
            out->Disconnect();
            candidateIn->Disconnect();
        }
        if (done) return S_OK;
        // The local smart pointer still holds the filter here, so dropping the graph's reference
        // does not destroy it during the call.
        RemoveFilter(filter);
    }
    return VFW_E_CANNOT_CONNECT;
}

STDMETHODIMP FilterGraph::Render(IPin* ppinOut) {
    CheckPointer(ppinOut, E_POINTER);
    CAutoLock lock(&m_lock);
    if (!PinInGraph(ppinOut)) return VFW_E_NOT_IN_GRAPH;
    if (Direction(ppinOut) != PINDIR_OUTPUT) return VFW_E_INVALID_DIRECTION;
    if (IsConnected(ppinOut)) return VFW_E_ALREADY_CONNECTED;
    if (m_state != State_Stopped) return VFW_E_NOT_STOPPED;
    std::vector<IBaseFilter*> added;
    HRESULT hr = RenderRecursive(ppinOut, 0, &added);
    // Only the list's references are dropped. After a success the filters stay in the graph
    // through its own references; after a failure RenderRecursive has already emptied the list.
    for (IBaseFilter* f : added) f->Release();
    return hr;
}

STDMETHODIMP FilterGraph::RenderEx(IPin* pPinOut, DWORD dwFlags, DWORD*) {
    // An unknown flag is refused, not ignored. Without the one known flag the call is the same as
    // Render.
    if (dwFlags & ~AM_RENDEREX_RENDERTOEXISTINGRENDERERS) return E_INVALIDARG;
    if (!(dwFlags & AM_RENDEREX_RENDERTOEXISTINGRENDERERS)) return Render(pPinOut);
    // No new renderer is added on this path, but ConnectRecursive may still insert filters between
    // the pin and an existing renderer.
    CheckPointer(pPinOut, E_POINTER);
    CAutoLock lock(&m_lock);
    // Only the renderers already in the graph may take the pin.
    for (IBaseFilter* f : Renderers())
        for (const com::ComPtr<IPin>& in : FreePins(f, PINDIR_INPUT))
            if (SUCCEEDED(ConnectRecursive(pPinOut, in, 0))) return S_OK;
    return VFW_E_CANNOT_RENDER;
}

// Adds one candidate behind out, then renders each of that filter's free outputs the same way
// until the branches end in filters with no free output. New filters are recorded in added, so a
// branch that fails can be taken back as a whole.
HRESULT FilterGraph::RenderRecursive(IPin* out, int depth, std::vector<IBaseFilter*>* added) {
    if (depth >= kMaxDepth) return VFW_E_CANNOT_RENDER;
    std::vector<PinTypes> offered = OfferedTypes(out);
    for (int pass = 0; pass < 2; ++pass) {
        // Renderers first, then filters that carry the stream on.
        for (const RegisteredFilter& candidate : Candidates(offered, pass == 0)) {
            com::ComPtr<IBaseFilter> filter;
            if (FAILED(CoCreateInstance(candidate.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                        reinterpret_cast<void**>(&filter))))
                continue;
            if (FAILED(AddFilter(filter, candidate.name.empty() ? nullptr : candidate.name.c_str()))) continue;
            // Marks where this candidate sits in the list. If mark is 1 and deeper calls added two
            // more, they are at indexes 2 and 3: cutting back to mark + 1 removes those two and
            // keeps the candidate for its next input, while cutting back to mark removes it too.
            size_t mark = added->size();
            added->push_back(filter);  // the list's own reference
            filter->AddRef();
            bool done = false;
            for (const com::ComPtr<IPin>& in : FreePins(filter, PINDIR_INPUT)) {
                if (FAILED(out->Connect(in, nullptr))) continue;
                // Every output of the new filter must be rendered in turn.
                bool all = true;
                // A filter without free outputs skips this loop with all still true, which is how
                // a renderer ends the recursion.
                for (const com::ComPtr<IPin>& next : FreePins(filter, PINDIR_OUTPUT)) {
                    if (FAILED(RenderRecursive(next, depth + 1, added))) {
                        all = false;
                        break;
                    }
                }
                if (all) {
                    done = true;
                    break;
                }
                // One failed output also undoes its siblings that succeeded. The filters further
                // down go first, then out is freed for the next attempt.
                RemoveAdded(*added, mark + 1);
                out->Disconnect();
                in->Disconnect();
            }
            if (done) return S_OK;
            RemoveAdded(*added, mark);
        }
    }
    return VFW_E_CANNOT_RENDER;
}

}  // namespace dshow::detail
