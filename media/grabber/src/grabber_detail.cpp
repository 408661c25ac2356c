// The grabbers' graphs in the running object table.
#include "grabber_detail.h"

#include <cstdio>
#include <unistd.h>

#include "com/moniker.h"

namespace grabber::detail {

// Publishes a filter graph in the running object table under a name made from its address and the
// process id, and takes it out again by the cookie that registration returned.
HRESULT RegisterGraphInRot(IUnknown* graph, DWORD* cookie) {
    if (!graph) return E_FAIL;
    IRunningObjectTable* rot = nullptr;
    HRESULT hr = GetRunningObjectTable(0, &rot);
    if (FAILED(hr)) return hr;
    char name[64];
    std::snprintf(name, sizeof name, "FilterGraph %08x pid %08x", unsigned(reinterpret_cast<uintptr_t>(graph)),
                  unsigned(getpid()));
    WCHAR wide[64];
    size_t i = 0;
    // The name is plain ASCII, so widening each character is enough; the bound leaves room for the
    // null.
    for (; name[i] && i + 1 < 64; ++i) wide[i] = WCHAR(name[i]);
    wide[i] = 0;
    IMoniker* moniker = nullptr;
    hr = CreateItemMoniker(u"!", wide, &moniker);
    if (SUCCEEDED(hr)) {
        // This flag makes the table hold a strong reference, so the graph lives on until it is
        // revoked.
        hr = rot->Register(ROTFLAGS_REGISTRATIONKEEPSALIVE, graph, moniker, cookie);
        moniker->Release();
    }
    rot->Release();
    return hr;
}

HRESULT RevokeGraphFromRot(DWORD cookie) {
    IRunningObjectTable* rot = nullptr;
    HRESULT hr = GetRunningObjectTable(0, &rot);
    if (FAILED(hr)) return hr;
    hr = rot->Revoke(cookie);
    rot->Release();
    return hr;
}

}  // namespace grabber::detail
