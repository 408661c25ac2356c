#pragma once
// What the two grabbers share inside the library.
#include "dshow/dshow.h"

namespace grabber::detail {

// Releases an interface the grabber holds, and forgets it.
template <typename T>
void SafeRelease(T*& p) {
    if (p) p->Release();
    p = nullptr;
}

// A graph in the running object table under "FilterGraph %08x pid %08x", as graph
// viewers look for it.
HRESULT RegisterGraphInRot(IUnknown* graph, DWORD* cookie);
HRESULT RevokeGraphFromRot(DWORD cookie);

}  // namespace grabber::detail
