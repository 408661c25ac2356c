// Finding and cutting the video chain of a rendered playback graph.
#include <vector>

#include "colorspace/colorspace.h"
#include "dshow/streams.h"
#include "grabber/graph_functions.h"

namespace {

// Walks a filter graph through its pins to find the video chain, cuts away what follows the last
// usable video output and ends the graph in a converter and a still filter. The pins of a filter,
// or the filters of a graph, are first collected into a vector with one reference each, so
// connections can change during the walk; ReleaseAll gives those references back. FindVideoOutput
// makes the cut with the help of RemoveFiltersDownstream, and InsertStillChain can then connect to
// the freed output.
template <typename T>
void ReleaseAll(std::vector<T*>& items) {
    for (T* item : items) item->Release();
    items.clear();
}

// The caller must release every returned pin. A null filter or a failed enumeration gives an empty
// list.
std::vector<IPin*> PinsOf(IBaseFilter* filter) {
    std::vector<IPin*> pins;
    IEnumPins* e = nullptr;
    if (!filter || FAILED(filter->EnumPins(&e)) || !e) return pins;
    IPin* pin = nullptr;
    while (e->Next(1, &pin, nullptr) == S_OK) pins.push_back(pin);
    e->Release();
    return pins;
}

std::vector<IBaseFilter*> FiltersOf(IGraphBuilder* graph) {
    std::vector<IBaseFilter*> filters;
    IEnumFilters* e = nullptr;
    if (!graph || FAILED(graph->EnumFilters(&e)) || !e) return filters;
    IBaseFilter* filter = nullptr;
    while (e->Next(1, &filter, nullptr) == S_OK) filters.push_back(filter);
    e->Release();
    return filters;
}

PIN_DIRECTION DirectionOf(IPin* pin) {
    // A pin that does not answer counts as an input.
    PIN_DIRECTION d = PINDIR_INPUT;
    pin->QueryDirection(&d);
    return d;
}

// The filter a pin belongs to, with a reference.
IBaseFilter* OwnerOf(IPin* pin) {
    PIN_INFO info{};
    if (FAILED(pin->QueryPinInfo(&info))) return nullptr;
    // QueryPinInfo has already added the reference that passes to the caller here.
    return info.pFilter;
}

bool HasPin(IBaseFilter* filter, PIN_DIRECTION direction) {
    IPin* pin = FindFilterPin(filter, direction, 0);
    if (!pin) return false;
    pin->Release();
    return true;
}

void Replace(IBaseFilter** out, IBaseFilter* filter) {
    // The new reference is taken before the old one goes, so replacing a filter by itself cannot
    // destroy it. The caller has to start with *out either NULL or holding a reference.
    filter->AddRef();
    if (*out) (*out)->Release();
    *out = filter;
}

}  // namespace

IPin* FindFilterPin(IBaseFilter* filter, PIN_DIRECTION direction, int index) {
    std::vector<IPin*> pins = PinsOf(filter);
    IPin* found = nullptr;
    for (IPin* pin : pins) {
        // The index counts down only on pins of the wanted direction: for pins in, out, out,
        // output 1 is the third pin.
        if (DirectionOf(pin) == direction && index-- == 0) {
            found = pin;
            // ReleaseAll below drops the list's reference, so the result needs one of its own.
            found->AddRef();
            break;
        }
    }
    ReleaseAll(pins);
    return found;
}

HRESULT ConnectFilters(IGraphBuilder* graph, IBaseFilter* upstream, int outputIndex, IBaseFilter* downstream,
                       int inputIndex) {
    // S_FALSE passes a SUCCEEDED test; only a comparison with S_OK tells a missing argument from a
    // connection made.
    if (!graph || !upstream || !downstream) return S_FALSE;
    IPin* out = FindFilterPin(upstream, PINDIR_OUTPUT, outputIndex);
    IPin* in = FindFilterPin(downstream, PINDIR_INPUT, inputIndex);
    HRESULT hr = out && in ? graph->ConnectDirect(out, in, nullptr) : E_FAIL;
    if (out) out->Release();
    if (in) in->Release();
    return hr;
}

HRESULT DisconnectFilterPin(IGraphBuilder* graph, IBaseFilter* filter, int index, PIN_DIRECTION direction) {
    if (!graph) return E_POINTER;
    IPin* pin = FindFilterPin(filter, direction, index);
    if (!pin) return E_FAIL;
    IPin* peer = nullptr;
    if (SUCCEEDED(pin->ConnectedTo(&peer)) && peer) {
        // The graph's Disconnect breaks one end only, so the peer and the pin each need a call.
        // The result returned is that of the filter's own pin.
        graph->Disconnect(peer);
        peer->Release();
    }
    HRESULT hr = graph->Disconnect(pin);
    pin->Release();
    return hr;
}

IBaseFilter* FindVideoRenderer(IGraphBuilder* graph) {
    std::vector<IBaseFilter*> filters = FiltersOf(graph);
    IBaseFilter* found = nullptr;
    for (IBaseFilter* filter : filters) {
        if (found || HasPin(filter, PINDIR_OUTPUT)) continue;
        std::vector<IPin*> pins = PinsOf(filter);
        for (IPin* pin : pins) {
            AM_MEDIA_TYPE mt{};
            // An unconnected pin has no connection type, so this call fails and the pin is
            // skipped.
            if (DirectionOf(pin) != PINDIR_INPUT || FAILED(pin->ConnectionMediaType(&mt))) continue;
            if (mt.majortype == MEDIATYPE_Video && !found) {
                found = filter;
                found->AddRef();
            }
            // The type's format block was allocated for this call and has to be freed, whether or
            // not the pin matched.
            FreeMediaType(mt);
        }
        ReleaseAll(pins);
    }
    ReleaseAll(filters);
    return found;
}

IBaseFilter* FindSourceFilter(IGraphBuilder* graph) {
    std::vector<IBaseFilter*> filters = FiltersOf(graph);
    IBaseFilter* found = nullptr;
    for (IBaseFilter* filter : filters) {
        if (!found && !HasPin(filter, PINDIR_INPUT)) {
            found = filter;
            found->AddRef();
        }
    }
    ReleaseAll(filters);
    return found;
}

BOOL IsVideoPin(IPin* pin) {
    static const GUID* const kSubtypes[] = {&MEDIASUBTYPE_YV12,  &MEDIASUBTYPE_YUY2,  &MEDIASUBTYPE_UYVY,
                                            &MEDIASUBTYPE_RGB24, &MEDIASUBTYPE_RGB32, &MEDIASUBTYPE_RGB555,
                                            &MEDIASUBTYPE_RGB8,  &MEDIASUBTYPE_ARGB32};
    IEnumMediaTypes* e = nullptr;
    if (!pin || FAILED(pin->EnumMediaTypes(&e)) || !e) return FALSE;
    BOOL video = FALSE;
    AM_MEDIA_TYPE* mt = nullptr;
    // One matching type is enough: the pin need not prefer it or be connected with it.
    while (!video && e->Next(1, &mt, nullptr) == S_OK) {
        if (mt->majortype == MEDIATYPE_Video &&
            (mt->formattype == FORMAT_VideoInfo || mt->formattype == FORMAT_VideoInfo2)) {
            for (const GUID* subtype : kSubtypes) video = video || mt->subtype == *subtype;
        }
        DeleteMediaType(mt);
    }
    e->Release();
    return video;
}

void RemoveFiltersDownstream(IGraphBuilder* graph, IBaseFilter* filter) {
    std::vector<IPin*> pins = PinsOf(filter);
    for (IPin* pin : pins) {
        IPin* peer = nullptr;
        if (FAILED(pin->ConnectedTo(&peer)) || !peer) continue;
        // A peer that is an input means this pin is an output, so the walk never turns back
        // upstream.
        if (DirectionOf(peer) == PINDIR_INPUT) {
            IBaseFilter* next = OwnerOf(peer);
            if (next) {
                // The far end goes first. For A → B → C, called with A, C is removed while B is
                // handled, then B; A stays in the graph.
                RemoveFiltersDownstream(graph, next);
                graph->Disconnect(peer);
                graph->Disconnect(pin);
                graph->RemoveFilter(next);
                next->Release();
            }
        }
        peer->Release();
    }
    ReleaseAll(pins);
}

void FindVideoOutput(IGraphBuilder* graph, IBaseFilter* filter, IBaseFilter** out) {
    std::vector<IPin*> pins = PinsOf(filter);
    for (IPin* pin : pins) {
        IPin* peer = nullptr;
        if (FAILED(pin->ConnectedTo(&peer)) || !peer) {
            // An output that was never connected also counts, so a chain that ends without a
            // renderer can still be used.
            if (DirectionOf(pin) == PINDIR_OUTPUT && IsVideoPin(pin)) Replace(out, filter);
            continue;
        }
        if (DirectionOf(peer) == PINDIR_INPUT) {
            IBaseFilter* next = OwnerOf(peer);
            if (next && IsVideoPin(pin)) {
                // The renderer chain behind this output goes; the still chain takes its place.
                Replace(out, filter);
                // This clears what lies behind the next filter but leaves that filter itself,
                // which the following lines disconnect and remove.
                RemoveFiltersDownstream(graph, next);
                graph->Disconnect(peer);
                graph->Disconnect(pin);
                graph->RemoveFilter(next);
            } else if (next) {
                // An output without uncompressed video is followed further. With splitter →
                // decoder → renderer, the compressed output leads to the decoder, whose YUY2
                // output matches: *out becomes the decoder and the renderer goes.
                FindVideoOutput(graph, next, out);
            }
            if (next) next->Release();
        }
        peer->Release();
    }
    ReleaseAll(pins);
}

BOOL InsertStillChain(IGraphBuilder* graph, IBaseFilter* upstream, IBaseFilter* stillFilter) {
    IBaseFilter* converter = nullptr;
    if (FAILED(CoCreateInstance(CLSID_KVColorSpaceConverter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                reinterpret_cast<void**>(&converter)))) {
        return FALSE;
    }
    // A graph connects only filters it contains, so the converter is added first; the still filter
    // must already have been added by the caller.
    BOOL ok = SUCCEEDED(graph->AddFilter(converter, u"KV Color Space Converter")) &&
              SUCCEEDED(ConnectFilters(graph, upstream, 0, converter, 0)) &&
              ConnectFilters(graph, converter, 0, stillFilter, 0) == S_OK;
    // Once added, the converter is kept by the graph's own reference.
    converter->Release();
    return ok;
}
