#pragma once
// Small operations every capture chain is wired with: pins by direction, name or first
// media type, connecting and disconnecting them by index, re-making a connection and
// removing whole branches downstream of a filter. They keep no state; the engine's
// members of the same names apply them to its own graph.
#include "dshow/dshow.h"

namespace capture_graph {

// Pin directions as the utilities take them.
constexpr int kInput = PINDIR_INPUT;    // 0
constexpr int kOutput = PINDIR_OUTPUT;  // 1

// The n-th pin (from 0) of `filter` whose direction is `direction`; null when there are
// fewer. No reference is added: the pin lives as long as the filter holds it.
IPin* GetPin(IBaseFilter* filter, int direction, int n);

// Index among the first ten pins of `direction` of the first whose name begins with the
// same two characters as `name`; -1 when none.
int FindPinByName(IBaseFilter* filter, int direction, const WCHAR* name);

// IGraphBuilder::Connect (intelligent connect) from output `outIndex` of `src` to input
// `inIndex` of `dst`; E_FAIL when a filter is null.
HRESULT ConnectPins(IGraphBuilder* graph, IBaseFilter* src, int outIndex, IBaseFilter* dst, int inIndex);

// Disconnects the peer (when connected) and then the pin itself; returns the second
// Disconnect's result. A direction other than 0 or 1 returns 1.
HRESULT DisconnectPin(IFilterGraph* graph, IBaseFilter* filter, int index, int direction);

// Disconnects a connected pin and its peer and connects them again.
HRESULT ReconnectPin(IGraphBuilder* graph, IPin* pin);

// Removes every filter downstream of `filter` (depth first), leaving the filter and
// everything upstream of it in place.
void RemoveDownstream(IFilterGraph* graph, IBaseFilter* filter);
// The same for output pin `n` only.
void RemoveDownstreamOfPin(IFilterGraph* graph, IBaseFilter* filter, int n);

// Some pin (any direction) offers MEDIATYPE_Interleaved / MEDIATYPE_Audio first.
BOOL HasInterleavedPin(IBaseFilter* filter);
BOOL HasAudioStreamPin(IBaseFilter* filter);

// Index of the first output pin whose first media type is audio / video; -1 when none.
int FirstAudioPin(IBaseFilter* filter);
int FirstVideoPin(IBaseFilter* filter);

// Sets PCM of `channels`, `bytesPerSample` and `samplesPerSec` on the format the pin's
// IAMStreamConfig offers; a pin without that interface, or without a wave format, keeps
// what it has.
void SetPcmStreamFormat(IPin* pin, int channels, int bytesPerSample, int samplesPerSec);

// Which output of a DV splitter carries the sound: -1 without a splitter, 0 when its
// output 0 offers audio first, else 1.
int DvAudioPin(IBaseFilter* dvSplitter);

}  // namespace capture_graph

// The forms the audio recorder calls.
// The n-th pin of a direction with a reference for the caller; null when there is none.
IPin* GetNthPin(IBaseFilter* filter, int direction, int n);
inline int FindPinByName(IBaseFilter* filter, int direction, const WCHAR* name) {
    return capture_graph::FindPinByName(filter, direction, name);
}
inline int FindAudioOutputPin(IBaseFilter* filter) { return capture_graph::FirstAudioPin(filter); }

// A path in the ANSI code page as the UTF-16 text file sinks take; FALSE (nothing
// written past `out`) when it does not fit MAX_PATH characters with the terminator.
BOOL PathToWide(const char* path, WCHAR* out, int outChars = MAX_PATH);
