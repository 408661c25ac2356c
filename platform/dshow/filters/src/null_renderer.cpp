// Null Renderer: accepts any stream and discards it, signalling completion at its end.
#include "null_renderer.h"
#include "registration.h"

namespace dshow::filters {

// Discarding needs no schedule: the null renderer passes samples as fast as they come.
NullRenderer::NullRenderer(LPUNKNOWN pUnk, HRESULT* phr)
    : RenderBase("Null Renderer", pUnk, CLSID_NullRenderer, false, phr) {}

HRESULT NullRenderer::Create(LPUNKNOWN outer, REFIID riid, void** ppv) {
    HRESULT hr = S_OK;
    auto* filter = new NullRenderer(outer, &hr);
    return FinishCreate(filter, hr, riid, ppv);
}

}  // namespace dshow::filters
