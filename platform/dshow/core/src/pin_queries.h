#pragma once
// What the graph code asks of a pin it holds: its direction, whether it is connected,
// its filter.
#include "dshow/strmif.h"

namespace dshow::detail {

inline PIN_DIRECTION Direction(IPin* pin) {
    PIN_DIRECTION dir = PINDIR_INPUT;
    pin->QueryDirection(&dir);
    return dir;
}

inline bool IsConnected(IPin* pin) {
    IPin* peer = nullptr;
    if (FAILED(pin->ConnectedTo(&peer))) return false;
    peer->Release();
    return true;
}

// The filter a pin belongs to (one reference), or NULL.
inline IBaseFilter* PinFilter(IPin* pin) {
    PIN_INFO info;
    if (FAILED(pin->QueryPinInfo(&info))) return nullptr;
    return info.pFilter;
}

}  // namespace dshow::detail
