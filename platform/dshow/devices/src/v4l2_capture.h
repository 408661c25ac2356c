#pragma once
// The video capture filter over a V4L2 capture node.
#include <string>
#include <vector>
#include "dshow/dshow.h"

namespace dshow::devices {

extern const CLSID CLSID_LumetraV4l2Capture;

struct V4l2Node {
    std::string path;  // "/dev/video0"
    std::string card;  // the driver's card name
};

// Capture nodes that stream, in node order.
std::vector<V4l2Node> ListV4l2Nodes();
HRESULT CreateV4l2Capture(const std::string& path, REFIID riid, void** ppv);

// The crossbar of a node's video inputs (on a descriptor of its own), or null
// when the node lists no inputs.
IBaseFilter* CreateV4l2Crossbar(int fd);

}  // namespace dshow::devices
