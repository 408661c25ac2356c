#pragma once
// Graph functions of the still grabber: finding a rendered graph's video chain,
// cutting it from its renderer and ending it in the still chain.
#include "dshow/dshow.h"

// The index-th pin of that direction (from 0), with a reference; NULL when there is none.
IPin* FindFilterPin(IBaseFilter* filter, PIN_DIRECTION direction, int index);
// ConnectDirect between the pins, with no media type; S_FALSE when a filter or the
// graph is missing.
HRESULT ConnectFilters(IGraphBuilder* graph, IBaseFilter* upstream, int outputIndex, IBaseFilter* downstream,
                       int inputIndex);
// Disconnects the pin and, when it is connected, its peer.
HRESULT DisconnectFilterPin(IGraphBuilder* graph, IBaseFilter* filter, int index, PIN_DIRECTION direction);
// The first filter with no output pin and an input connected with video, or NULL.
IBaseFilter* FindVideoRenderer(IGraphBuilder* graph);
// The first filter without input pins, or NULL.
IBaseFilter* FindSourceFilter(IGraphBuilder* graph);
// Walks downstream from the filter to the last filter found with a usable video
// output (*out, with a reference), cutting away everything behind that output.
void FindVideoOutput(IGraphBuilder* graph, IBaseFilter* filter, IBaseFilter** out);
// Disconnects and removes every filter downstream of the given one.
void RemoveFiltersDownstream(IGraphBuilder* graph, IBaseFilter* filter);
// A pin offering uncompressed video (VideoInfo or VideoInfo2; YV12, YUY2, UYVY, RGB24,
// RGB32, RGB555, RGB8 or ARGB32).
BOOL IsVideoPin(IPin* pin);
// The colour space converter behind the filter's first output, then the still filter;
// TRUE when both connections stand.
BOOL InsertStillChain(IGraphBuilder* graph, IBaseFilter* upstream, IBaseFilter* stillFilter);
