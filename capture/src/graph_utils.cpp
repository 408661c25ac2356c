// Pins by index, name and first media type; connecting, disconnecting and removing
// branches of a graph.
#include "capture/graph_utils.h"

#include "capture/capture_engine.h"
#include "dshow/base/mtype.h"

namespace capture_graph {

namespace {

// The major type of the first media type the pin offers; GUID_NULL when it offers none.
GUID FirstMajorType(IPin* pin) {
    GUID major = GUID_NULL;
    IEnumMediaTypes* types = nullptr;
    // A null pin is accepted and yields GUID_NULL, which lets callers pass the result of GetPin
    // unchecked.
    if (!pin || FAILED(pin->EnumMediaTypes(&types)) || !types) return major;
    AM_MEDIA_TYPE* mt = nullptr;
    ULONG fetched = 0;
    if (types->Next(1, &mt, &fetched) == S_OK && fetched == 1 && mt) {
        major = mt->majortype;
        // The enumerator allocates the media type, and DeleteMediaType frees both the structure
        // and its format block.
        DeleteMediaType(mt);
    }
    types->Release();
    return major;
}

// Looks at inputs and outputs alike, but only at the first type of each pin, so a pin that lists
// the wanted type second does not count.
BOOL AnyPinOffersFirst(IBaseFilter* filter, const GUID& major) {
    IEnumPins* pins = nullptr;
    if (!filter || FAILED(filter->EnumPins(&pins)) || !pins) return FALSE;
    BOOL found = FALSE;
    IPin* pin = nullptr;
    while (!found && pins->Next(1, &pin, nullptr) == S_OK) {
        found = IsEqualGUID(FirstMajorType(pin), major);
        pin->Release();
    }
    pins->Release();
    return found;
}

int FirstOutputOffering(IBaseFilter* filter, const GUID& major) {
    // The index counts outputs only. With a video output followed by an audio output, a search for
    // audio returns 1. The loop ends when GetPin runs out of pins, which also covers a null
    // filter.
    for (int n = 0;; ++n) {
        IPin* pin = GetPin(filter, kOutput, n);
        if (!pin) return -1;
        if (IsEqualGUID(FirstMajorType(pin), major)) return n;
    }
}

// Removes what hangs behind one connected pin of `filter` (a pin whose peer is an input).
void RemoveBehind(IFilterGraph* graph, IPin* pin) {
    IPin* peer = nullptr;
    if (FAILED(pin->ConnectedTo(&peer)) || !peer) return;
    PIN_INFO info = {};
    if (SUCCEEDED(peer->QueryPinInfo(&info))) {
        // An input as peer means that the branch leads away from the filter. A pin whose peer is
        // an output leads back upstream and is left alone, which keeps the recursion from turning
        // round.
        if (info.dir == PINDIR_INPUT && info.pFilter) {
            // The far end goes first: for converter and renderer behind a source, the renderer is
            // removed before the converter.
            RemoveDownstream(graph, info.pFilter);
            // Disconnect breaks only the side it is given, so both pins need a call.
            graph->Disconnect(peer);
            graph->Disconnect(pin);
            graph->RemoveFilter(info.pFilter);
        }
        // QueryPinInfo adds a reference to the filter it reports, which must be given back whether
        // or not the branch was removed.
        if (info.pFilter) info.pFilter->Release();
    }
    peer->Release();
}

}  // namespace

// Finds the n-th pin of one direction, counted from 0. The result is borrowed: callers must not
// release it or keep it beyond the life of the filter.
IPin* GetPin(IBaseFilter* filter, int direction, int n) {
    IEnumPins* pins = nullptr;
    if (!filter || n < 0 || FAILED(filter->EnumPins(&pins)) || !pins) return nullptr;
    IPin* found = nullptr;
    IPin* pin = nullptr;
    while (!found && pins->Next(1, &pin, nullptr) == S_OK) {
        PIN_DIRECTION dir;
        // The short-circuit makes n count down only on pins of the wanted direction. For n = 1 the
        // first match lowers it to 0 and the second one is taken.
        if (SUCCEEDED(pin->QueryDirection(&dir)) && static_cast<int>(dir) == direction && n-- == 0) found = pin;
        // The filter keeps its pins alive; the caller gets no reference of its own.
        pin->Release();
    }
    pins->Release();
    return found;
}

// Compares only the first two characters, so "656" accepts any name that starts with "65". At most
// ten pins are tried, and a pin that gives no information is skipped.
int FindPinByName(IBaseFilter* filter, int direction, const WCHAR* name) {
    if (!name) return -1;
    for (int i = 0; i < 10; ++i) {
        IPin* pin = GetPin(filter, direction, i);
        if (!pin) return -1;
        PIN_INFO info = {};
        if (FAILED(pin->QueryPinInfo(&info))) continue;
        if (info.pFilter) info.pFilter->Release();
        if (info.achName[0] == name[0] && (name[0] == 0 || info.achName[1] == name[1])) return i;
    }
    return -1;
}

HRESULT ConnectPins(IGraphBuilder* graph, IBaseFilter* src, int outIndex, IBaseFilter* dst, int inIndex) {
    if (!src || !dst || !graph) return E_FAIL;
    IPin* out = GetPin(src, kOutput, outIndex);
    IPin* in = GetPin(dst, kInput, inIndex);
    if (!out || !in) return E_FAIL;
    return graph->Connect(out, in);
}

HRESULT DisconnectPin(IFilterGraph* graph, IBaseFilter* filter, int index, int direction) {
    if (!filter || !graph) return E_FAIL;
    // The value 1 is S_FALSE, a success code, so a caller that tests with FAILED does not see a
    // wrong direction as an error.
    if (direction != kInput && direction != kOutput) return 1;
    IPin* pin = GetPin(filter, direction, index);
    if (!pin) return E_FAIL;
    IPin* peer = nullptr;
    // An unconnected pin has no peer; the final Disconnect is still made and supplies the result.
    if (SUCCEEDED(pin->ConnectedTo(&peer)) && peer) {
        graph->Disconnect(peer);
        peer->Release();
    }
    return graph->Disconnect(pin);
}

HRESULT ReconnectPin(IGraphBuilder* graph, IPin* pin) {
    if (!pin || !graph) return E_FAIL;
    IPin* peer = nullptr;
    // The peer must be fetched before the link is broken, as the pin no longer knows it
    // afterwards. The reference obtained here is held until the new connection has been tried.
    HRESULT hr = pin->ConnectedTo(&peer);
    if (FAILED(hr)) return hr;
    if (!peer) return E_FAIL;
    hr = graph->Disconnect(peer);
    if (SUCCEEDED(hr)) hr = graph->Disconnect(pin);
    if (SUCCEEDED(hr)) {
        // The pin keeps its direction: connect from whichever side is the output.
        PIN_DIRECTION dir = PINDIR_OUTPUT;
        pin->QueryDirection(&dir);
        hr = dir == PINDIR_OUTPUT ? graph->Connect(pin, peer) : graph->Connect(peer, pin);
    }
    peer->Release();
    return hr;
}

// Empties the graph behind every output of the filter, while the filter itself stays in the graph.
void RemoveDownstream(IFilterGraph* graph, IBaseFilter* filter) {
    IEnumPins* pins = nullptr;
    if (!filter || !graph || FAILED(filter->EnumPins(&pins)) || !pins) return;
    IPin* pin = nullptr;
    while (pins->Next(1, &pin, nullptr) == S_OK) {
        RemoveBehind(graph, pin);
        pin->Release();
    }
    pins->Release();
}

// Clears one branch only. The stop code uses it to take away the DV sound without touching the
// picture's branch on the splitter.
void RemoveDownstreamOfPin(IFilterGraph* graph, IBaseFilter* filter, int n) {
    if (!filter || !graph) return;
    if (IPin* pin = GetPin(filter, kOutput, n)) RemoveBehind(graph, pin);
}

// Interleaved means DV sound and picture in one stream, which is why AddVideoDevice uses this to
// recognise a DV device.
BOOL HasInterleavedPin(IBaseFilter* filter) { return AnyPinOffersFirst(filter, MEDIATYPE_Interleaved); }
BOOL HasAudioStreamPin(IBaseFilter* filter) { return AnyPinOffersFirst(filter, MEDIATYPE_Audio); }
int FirstAudioPin(IBaseFilter* filter) { return FirstOutputOffering(filter, MEDIATYPE_Audio); }
int FirstVideoPin(IBaseFilter* filter) { return FirstOutputOffering(filter, MEDIATYPE_Video); }

void SetPcmStreamFormat(IPin* pin, int channels, int bytesPerSample, int samplesPerSec) {
    if (!pin) return;
    IAMStreamConfig* config = nullptr;
    if (SUCCEEDED(pin->QueryInterface(IID_IAMStreamConfig, reinterpret_cast<void**>(&config))) && config) {
        AM_MEDIA_TYPE* mt = nullptr;
        if (SUCCEEDED(config->GetFormat(&mt)) && mt) {
            // The block is checked for size before it is treated as a WAVEFORMATEX, and a shorter
            // one is left unchanged.
            if (mt->pbFormat && mt->cbFormat >= sizeof(WAVEFORMATEX)) {
                auto* wave = reinterpret_cast<WAVEFORMATEX*>(mt->pbFormat);
                wave->nSamplesPerSec = static_cast<DWORD>(samplesPerSec);
                wave->nChannels = static_cast<WORD>(channels);
                // The derived fields must agree with the basic ones. For 2 channels, 2 bytes and
                // 48000 Hz they are 192000 bytes a second, 16 bits and a block of 4 bytes.
                wave->nAvgBytesPerSec = static_cast<DWORD>(channels * bytesPerSample * samplesPerSec);
                wave->wBitsPerSample = static_cast<WORD>(8 * bytesPerSample);
                wave->nBlockAlign = static_cast<WORD>(bytesPerSample * channels);
                config->SetFormat(mt);
            }
            DeleteMediaType(mt);
        }
        config->Release();
    }
}

int DvAudioPin(IBaseFilter* dvSplitter) {
    if (!dvSplitter) return -1;
    // Only output 0 is examined. If it does not offer audio first, or does not exist, the answer
    // is 1 without a look at that pin.
    return IsEqualGUID(FirstMajorType(GetPin(dvSplitter, kOutput, 0)), MEDIATYPE_Audio) ? 0 : 1;
}

}  // namespace capture_graph

// Unlike GetPin this returns a reference that the caller must release.
IPin* GetNthPin(IBaseFilter* filter, int direction, int n) {
    IPin* pin = capture_graph::GetPin(filter, direction, n);
    if (pin) pin->AddRef();
    return pin;
}

BOOL PathToWide(const char* path, WCHAR* out, int outChars) {
    if (!path || !out || outChars <= 0) return FALSE;
    // The length -1 makes the count include the terminating zero, so with room for 260 characters
    // a path of 259 still fits. A longer one is refused, not cut short.
    const int needed = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
    if (needed <= 0 || needed > outChars) return FALSE;
    return MultiByteToWideChar(CP_ACP, 0, path, -1, out, outChars) == needed;
}

// The engine's members apply the utilities to its own graph.
IPin* CCaptureEngine::GetPin(IBaseFilter* filter, int direction, int n) {
    return capture_graph::GetPin(filter, direction, n);
}
int CCaptureEngine::FindPinByName(IBaseFilter* filter, int direction, const WCHAR* name) {
    return capture_graph::FindPinByName(filter, direction, name);
}
HRESULT CCaptureEngine::ConnectPins(IBaseFilter* src, int outIndex, IBaseFilter* dst, int inIndex) {
    // A null m_pGraph is caught by the utility, which returns E_FAIL.
    return capture_graph::ConnectPins(m_pGraph, src, outIndex, dst, inIndex);
}
HRESULT CCaptureEngine::DisconnectPin(IBaseFilter* filter, int index, int direction) {
    return capture_graph::DisconnectPin(m_pGraph, filter, index, direction);
}
HRESULT CCaptureEngine::ReconnectPin(IPin* pin) { return capture_graph::ReconnectPin(m_pGraph, pin); }
void CCaptureEngine::RemoveDownstream(IBaseFilter* filter) { capture_graph::RemoveDownstream(m_pGraph, filter); }
void CCaptureEngine::RemoveDownstreamOfPin(IBaseFilter* filter, int n) {
    capture_graph::RemoveDownstreamOfPin(m_pGraph, filter, n);
}
BOOL CCaptureEngine::HasInterleavedPin(IBaseFilter* filter) { return capture_graph::HasInterleavedPin(filter); }
BOOL CCaptureEngine::HasAudioStreamPin(IBaseFilter* filter) { return capture_graph::HasAudioStreamPin(filter); }
int CCaptureEngine::FirstAudioPin(IBaseFilter* filter) { return capture_graph::FirstAudioPin(filter); }
int CCaptureEngine::FirstVideoPin(IBaseFilter* filter) { return capture_graph::FirstVideoPin(filter); }
// Without a DV chain the splitter is null and the result is -1.
int CCaptureEngine::DvAudioPin() { return capture_graph::DvAudioPin(m_pDvSplitter); }
