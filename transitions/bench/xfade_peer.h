#pragma once
// The comparison peer: libavfilter's xfade blending the same two pictures at
// the same progress point, one frame per Step(), on one thread.
#include <string>

#include "win32/types.h"

struct AVFilterContext;
struct AVFilterGraph;
struct AVFrame;

// The xfade transition comparable to the catalogue entry of class
// `className`, or nullptr when xfade has none.
const char* XfadeTransitionFor(const char* className);

// Every class named in the comparison table that the catalogue does not hold
// (empty when the table and the catalogue agree).
std::string XfadeTableStrays();

class XfadePeer {
public:
    XfadePeer() = default;
    XfadePeer(const XfadePeer&) = delete;
    XfadePeer& operator=(const XfadePeer&) = delete;
    ~XfadePeer();

    // Builds buffer + buffer -> xfade -> buffersink for two w x h pictures
    // (24-bit BGR, rows bottom-up, as the renders take them) and feeds the
    // graph its first frame, so that every later Step() lands at progress
    // `p` inside the transition window. FALSE with `error` set on failure.
    bool Open(const char* transition, int w, int h, const BYTE* from, const BYTE* to, double p, std::string* error);

    // Pushes the pair and pulls the blended frame. FALSE on failure.
    bool Step();

private:
    AVFilterGraph* graph_ = nullptr;
    AVFilterContext* src_[2] = {nullptr, nullptr};
    AVFilterContext* sink_ = nullptr;
    AVFrame* in_[2] = {nullptr, nullptr};
    AVFrame* out_ = nullptr;
    long long pts_ = 0;
};
