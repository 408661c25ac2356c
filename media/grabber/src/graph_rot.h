#pragma once
// A graph in the running object table under "FilterGraph %08x pid %08x", as graph
// viewers look for it.
#include "dshow/dshow.h"

namespace grabber::detail {

HRESULT RegisterGraphInRot(IUnknown* graph, DWORD* cookie);
HRESULT RevokeGraphFromRot(DWORD cookie);

}  // namespace grabber::detail
