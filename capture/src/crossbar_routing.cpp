// The routing list: every way from a capture filter's analog video input back to a
// video connector through one or more crossbars, and switching one such way.
#include "capture/crossbar_routing.h"

#include <cstring>
#include <new>
#include "dshow/streams.h"

namespace {

// Real devices have one or two crossbars in series; anything deeper is a loop.
constexpr LONG kMaxDepth = 16;

struct ConnectorName {
    LONG type;
    const char* name;
};

const ConnectorName kConnectorNames[] = {
    {PhysConn_Video_Tuner, "Video Tuner"},
    {PhysConn_Video_Composite, "Video Composite"},
    {PhysConn_Video_SVideo, "Video SVideo"},
    {PhysConn_Video_RGB, "Video RGB"},
    {PhysConn_Video_YRYBY, "Video YRYBY"},
    {PhysConn_Video_SerialDigital, "Video SerialDigital"},
    {PhysConn_Video_ParallelDigital, "Video ParallelDigital"},
    {PhysConn_Video_SCSI, "Video SCSI"},
    {PhysConn_Video_AUX, "Video AUX"},
    {PhysConn_Video_1394, "Video 1394"},
    {PhysConn_Video_USB, "Video USB"},
    {PhysConn_Video_VideoDecoder, "Video Decoder"},
    {PhysConn_Video_VideoEncoder, "Video Encoder"},
    {PhysConn_Audio_Tuner, "Audio Tuner"},
    {PhysConn_Audio_Line, "Audio Line"},
    {PhysConn_Audio_Mic, "Audio Mic"},
    {PhysConn_Audio_AESDigital, "Audio AESDigital"},
    {PhysConn_Audio_SPDIFDigital, "Audio SPDIFDigital"},
    {PhysConn_Audio_SCSI, "Audio SCSI"},
    {PhysConn_Audio_AUX, "Audio AUX"},
    {PhysConn_Audio_1394, "Audio 1394"},
    {PhysConn_Audio_USB, "Audio USB"},
    {PhysConn_Audio_AudioDecoder, "Audio Decoder"},
};

// The pin at `position` of the filter's pin enumeration (with a reference), or null.
IPin* PinAt(IBaseFilter* filter, LONG position) {
    // The match is returned with the reference that Next took; pins passed on the way are released
    // at once. A position past the last pin ends the loop with null.
    IEnumPins* pins = nullptr;
    if (FAILED(filter->EnumPins(&pins)) || !pins) return nullptr;
    IPin* found = nullptr;
    IPin* pin = nullptr;
    for (LONG i = 0; !found && pins->Next(1, &pin, nullptr) == S_OK; ++i) {
        if (i == position) {
            found = pin;
        } else {
            pin->Release();
        }
    }
    pins->Release();
    return found;
}

// Position of `target` in the filter's pin enumeration, or -1.
LONG PositionOf(IBaseFilter* filter, IPin* target) {
    IEnumPins* pins = nullptr;
    if (FAILED(filter->EnumPins(&pins)) || !pins) return -1;
    LONG found = -1;
    IPin* pin = nullptr;
    for (LONG i = 0; pins->Next(1, &pin, nullptr) == S_OK; ++i) {
        if (found < 0 && pin == target) found = i;
        pin->Release();
    }
    pins->Release();
    return found;
}

}  // namespace

// Copies the name for a connector code, cut to the buffer: with size 6, "Video Tuner" becomes
// "Video" and the NUL. A code outside the table gives "Unknown" and still TRUE; FALSE is only for
// a null or zero-sized buffer.
BOOL ConnectorTypeName(char* text, int size, LONG type) {
    if (!text || size <= 0) return FALSE;
    const char* name = "Unknown";
    for (const ConnectorName& c : kConnectorNames)
        if (c.type == type) name = c.name;
    std::strncpy(text, name, static_cast<size_t>(size) - 1);
    text[size - 1] = '\0';
    return TRUE;
}

// Walks upstream once, so the list shows the connections as they were at construction. The outcome
// goes to result, which may be null; E_FAIL from Build means that no crossbar was found behind the
// start pin.
CCrossbarRouting::CCrossbarRouting(IPin* startPin, HRESULT* result)
    : m_startPin(startPin), m_work(), m_routes(nullptr), m_currentIndex(0) {
    m_routes = new (std::nothrow) CGenericList<RoutingRecord>(TEXT("RoutingList"), 5);
    HRESULT hr = m_routes ? Build(startPin, &m_work, 0) : E_OUTOFMEMORY;
    if (result) *result = hr;
}

CCrossbarRouting::~CCrossbarRouting() {
    if (!m_routes) return;
    auto* list = static_cast<CGenericList<RoutingRecord>*>(m_routes);
    // The first record of a chain has the highest depth and so tells the length: depth 1 means two
    // records, each with its own crossbar reference taken in StoreChain.
    while (RoutingRecord* chain = list->RemoveHead()) {
        for (LONG i = 0; i <= chain[0].depth; ++i)
            if (chain[i].crossbar) chain[i].crossbar->Release();
        delete[] chain;
    }
    delete list;
}

// Walks upstream depth first from an input pin, filling one working record per crossbar and
// storing a chain for each way found. S_OK means a crossbar was met and its inputs were tried; 1
// tells the calling level that there was none, so its own hop is the last.
HRESULT CCrossbarRouting::Build(IPin* pin, RoutingRecord* record, LONG depth) {
    if (!pin || !record) return E_POINTER;
    const HRESULT walkEnds = depth > 0 ? 1 : E_FAIL;
    // The limit ends the walk just as a missing crossbar does, so a chain has at most 17 hops,
    // depth 0 to 16.
    if (depth > kMaxDepth) return walkEnds;

    IPin* connected = nullptr;
    if (FAILED(pin->ConnectedTo(&connected)) || !connected) return walkEnds;
    PIN_INFO info = {};
    if (FAILED(connected->QueryPinInfo(&info)) || !info.pFilter) {
        connected->Release();
        return walkEnds;
    }
    IAMCrossbar* crossbar = nullptr;
    if (FAILED(info.pFilter->QueryInterface(IID_IAMCrossbar, reinterpret_cast<void**>(&crossbar))) || !crossbar) {
        info.pFilter->Release();
        connected->Release();
        return walkEnds;
    }

    LONG outputs = 0, inputs = 0;
    crossbar->get_PinCounts(&outputs, &inputs);
    // The crossbar lists its inputs first: an output's index is its position less them.
    const LONG outputIndex = PositionOf(info.pFilter, connected) - inputs;
    // The related pin is the audio partner of a video pin. -1 stands for none, and Route then
    // leaves the audio alone.
    LONG outputRelated = -1, outputType = 0;
    crossbar->get_CrossbarPinInfo(FALSE, outputIndex, &outputRelated, &outputType);

    HRESULT hr = S_OK;
    for (LONG i = 0; i < inputs && SUCCEEDED(hr); ++i) {
        LONG inputRelated = -1, inputType = 0;
        if (FAILED(crossbar->get_CrossbarPinInfo(TRUE, i, &inputRelated, &inputType))) continue;
        // Audio connector codes start at PhysConn_Audio_Tuner, above the video ones. Audio inputs
        // are recorded only as partners of a video input.
        if (inputType >= PhysConn_Audio_Tuner) continue;
        // CanRoute answers S_FALSE for an impossible pairing, which a SUCCEEDED test would let
        // through.
        if (crossbar->CanRoute(outputIndex, i) != S_OK) continue;
        IPin* inputPin = PinAt(info.pFilter, i);
        if (!inputPin) continue;

        // The same record is refilled for each input. It only borrows the crossbar pointer, which
        // holds until the Release after the loop; a stored chain takes its own reference.
        record->crossbar = crossbar;
        record->videoInputIndex = i;
        record->videoOutputIndex = outputIndex;
        record->audioInputIndex = inputRelated;
        record->audioOutputIndex = outputRelated;
        record->inputPhysicalType = inputType;
        record->outputPhysicalType = outputType;
        record->depth = depth;
        auto* next = new (std::nothrow) RoutingRecord();
        if (!next) {
            inputPin->Release();
            hr = E_OUTOFMEMORY;
            break;
        }
        next->downstream = record;
        record->upstream = next;
        const HRESULT inner = Build(inputPin, next, depth + 1);
        // On S_OK the deeper call has already stored the ways that pass through this record.
        if (inner == 1) {
            // No further crossbar: this hop is the far end of a complete way.
            record->upstream = nullptr;
            hr = StoreChain(record);
        }
        delete next;
        record->upstream = nullptr;
        inputPin->Release();
    }

    crossbar->Release();
    info.pFilter->Release();
    connected->Release();
    return hr;
}

// Copies the working chain into one array, far end first: for depth 1, chain[0] is the hop at the
// connector and chain[1] the one at the capture filter. The links are set anew within the array,
// since the copied ones point to working records that are soon refilled or deleted.
HRESULT CCrossbarRouting::StoreChain(const RoutingRecord* farEnd) {
    const LONG d = farEnd->depth;
    auto* chain = new (std::nothrow) RoutingRecord[d + 1];
    if (!chain) return E_OUTOFMEMORY;
    const RoutingRecord* source = farEnd;
    for (LONG k = 0; k <= d && source; ++k, source = source->downstream) {
        chain[k] = *source;
        chain[k].upstream = k > 0 ? &chain[k - 1] : nullptr;
        chain[k].downstream = k < d ? &chain[k + 1] : nullptr;
        if (chain[k].crossbar) chain[k].crossbar->AddRef();
    }
    static_cast<CGenericList<RoutingRecord>*>(m_routes)->AddTail(chain);
    return S_OK;
}

LONG CCrossbarRouting::EntryCount() const {
    return m_routes ? static_cast<CGenericList<RoutingRecord>*>(m_routes)->GetCount() : 0;
}

// GetNext returns the entry at pos and moves pos on, so index 2 takes three calls. The chain still
// belongs to the list, so callers must not delete it.
RoutingRecord* CCrossbarRouting::Entry(LONG index) const {
    if (!m_routes || index < 0 || index >= EntryCount()) return nullptr;
    auto* list = static_cast<CGenericList<RoutingRecord>*>(m_routes);
    POSITION pos = list->GetHeadPosition();
    RoutingRecord* chain = nullptr;
    for (LONG i = 0; i <= index && pos; ++i) chain = list->GetNext(pos);
    return chain;
}

HRESULT CCrossbarRouting::GetInputCount(LONG* count) {
    if (!count || !m_routes) return E_POINTER;
    *count = EntryCount();
    return S_OK;
}

HRESULT CCrossbarRouting::GetInputType(LONG index, LONG* type) {
    if (!type || !m_routes) return E_POINTER;
    const RoutingRecord* chain = Entry(index);
    if (!chain) return E_FAIL;
    *type = chain[0].inputPhysicalType;
    return S_OK;
}

HRESULT CCrossbarRouting::GetInputName(LONG index, char* text, LONG size) {
    if (!m_routes) return E_POINTER;
    const RoutingRecord* chain = Entry(index);
    if (!chain || !text) return E_FAIL;
    return ConnectorTypeName(text, size, chain[0].inputPhysicalType) ? S_OK : E_FAIL;
}

// Switches hop by hop from the connector towards the capture filter. A failed video hop does not
// stop the rest, but the first such error is returned and the current index stays as it was. Audio
// is switched along where both sides have a partner, and its result is ignored.
HRESULT CCrossbarRouting::Route(LONG index) {
    if (!m_routes) return E_POINTER;
    const RoutingRecord* chain = Entry(index);
    if (!chain) return E_FAIL;
    HRESULT result = S_OK;
    HRESULT firstFailure = S_OK;
    for (LONG k = 0; k <= chain[0].depth; ++k) {
        const RoutingRecord& hop = chain[k];
        result = hop.crossbar->Route(hop.videoOutputIndex, hop.videoInputIndex);
        if (FAILED(result) && SUCCEEDED(firstFailure)) firstFailure = result;
        if (hop.audioOutputIndex != -1 && hop.audioInputIndex != -1)
            hop.crossbar->Route(hop.audioOutputIndex, hop.audioInputIndex);
    }
    // A way that did not switch whole is not the routed input.
    if (FAILED(firstFailure)) return firstFailure;
    m_currentIndex = index;
    return result;
}

// Answers from memory without asking the crossbars: the index of the last way that Route switched
// whole, or 0 before that.
HRESULT CCrossbarRouting::GetRoutedIndex(LONG* index) {
    if (!index || !m_routes) return E_POINTER;
    *index = m_currentIndex;
    return S_OK;
}
