#pragma once
// Null Renderer: accepts any stream and discards it, signalling completion at its end.
#include "render_base.h"

namespace dshow::filters {

class NullRenderer : public RenderBase {
public:
    NullRenderer(LPUNKNOWN pUnk, HRESULT* phr);
    static HRESULT Create(LPUNKNOWN outer, REFIID riid, void** ppv);
    HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
    HRESULT DoRenderSample(IMediaSample*) override { return S_OK; }
};

}  // namespace dshow::filters
