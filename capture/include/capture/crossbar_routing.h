#pragma once
// The crossbars in front of an analog capture filter: every way from the capture
// filter's analog video input back to a physical video connector, and switching all
// crossbars of one such way at once.
#include "dshow/dshow.h"

class CBaseList;

// One hop through one crossbar.
struct RoutingRecord {
    RoutingRecord* upstream;    // the hop further from the capture filter; null at the far end
    RoutingRecord* downstream;  // the hop nearer the capture filter; null next to it
    LONG videoInputIndex;
    LONG videoOutputIndex;
    LONG audioInputIndex;   // related pin of the input, -1 when none
    LONG audioOutputIndex;  // related pin of the output, -1 when none
    IAMCrossbar* crossbar;  // one reference per stored record
    LONG inputPhysicalType;
    LONG outputPhysicalType;
    LONG depth;  // 0 next to the capture filter
};

class CCrossbarRouting {
public:
    // Builds the list from the capture filter's analog video input pin. *result (when
    // given) receives E_OUTOFMEMORY when the list cannot be made, else the walk's result
    // (E_FAIL when no crossbar is connected).
    CCrossbarRouting(IPin* startPin, HRESULT* result);
    ~CCrossbarRouting();
    CCrossbarRouting(const CCrossbarRouting&) = delete;
    CCrossbarRouting& operator=(const CCrossbarRouting&) = delete;

    HRESULT GetInputCount(LONG* count);
    HRESULT GetInputType(LONG index, LONG* type);
    HRESULT GetInputName(LONG index, char* text, LONG size);
    // Routes every crossbar of entry `index`, far end first; the last video Route's result.
    HRESULT Route(LONG index);
    HRESULT GetRoutedIndex(LONG* index);

private:
    HRESULT Build(IPin* pin, RoutingRecord* record, LONG depth);
    HRESULT StoreChain(const RoutingRecord* farEnd);
    RoutingRecord* Entry(LONG index) const;  // element 0 of the list's entry, or null
    LONG EntryCount() const;

    IPin* m_startPin;
    RoutingRecord m_work;
    CBaseList* m_routes;  // of RoutingRecord arrays ("RoutingList")
    LONG m_currentIndex;
};

// The name of a PhysicalConnectorType ("Video Tuner", "Audio Line", ... "Unknown"),
// copied into at most `size` characters with the terminator; FALSE for a null buffer or
// size 0.
BOOL ConnectorTypeName(char* text, int size, LONG type);
