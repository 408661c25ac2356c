// The logo-region chain behind the video source (logo-region filter, then the invert
// filter) and the forwarders to the logo-region filter's settings.
#include "capture/capture_engine.h"
#include "logoregion/logoregion.h"
#include "invert/invert.h"

namespace {

// Disconnects input 0, removes the filter from the graph and releases it.
void TakeOut(CCaptureEngine* engine, IBaseFilter*& filter) {
    if (!filter) return;
    // The filter is disconnected while it is still in the graph. The engine's own reference goes
    // last, because RemoveFilter gives up only the graph's.
    engine->DisconnectPin(filter, 0, capture_graph::kInput);
    if (engine->m_pGraph) engine->m_pGraph->RemoveFilter(filter);
    filter->Release();
    // The caller's field is cleared through the reference, so a second removal does nothing and
    // CreateInGraph knows to create a new filter.
    filter = nullptr;
}

// A filter already in the field is reused and not added again. If AddFilter fails the field stays
// set, and the caller has to take the filter out, as InsertLogoChain does through
// RemoveLogoFilters.
BOOL CreateInGraph(IGraphBuilder* graph, IBaseFilter*& field, REFCLSID clsid, LPCWSTR name) {
    if (field) return TRUE;
    if (!graph ||
        FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC, IID_IBaseFilter, reinterpret_cast<void**>(&field))) ||
        !field) {
        field = nullptr;
        return FALSE;
    }
    return SUCCEEDED(graph->AddFilter(field, name));
}

}  // namespace

// Hands back in chainEnd the filter from which the rest of the graph continues. It is the source
// until both connections stand, so a caller can still build without the chain. A VP device gets
// TRUE with no chain; IsLogoChainIn tells the two apart.
BOOL CCaptureEngine::InsertLogoChain(IBaseFilter* source, IBaseFilter** chainEnd) {
    if (chainEnd) *chainEnd = source;
    m_logoChainIn = FALSE;
    if (IsVpDevice()) return TRUE;
    if (!CreateInGraph(m_pGraph, m_pLogoFilter, CLSID_Daubex, u"Daubex")) {
        RemoveLogoFilters();
        return FALSE;
    }
    const int videoPin = FirstVideoPin(source);
    if (videoPin < 0) return FALSE;
    // The invert filter is created only once the source has accepted the logo filter. If one of
    // these three steps fails, both filters are taken out, so no half chain stays behind the
    // source.
    if (FAILED(ConnectPins(source, videoPin, m_pLogoFilter, 0)) ||
        !CreateInGraph(m_pGraph, m_pInvertFilter, CLSID_KVInvert, u"KV Invert") ||
        FAILED(ConnectPins(m_pLogoFilter, 0, m_pInvertFilter, 0))) {
        RemoveLogoFilters();
        return FALSE;
    }
    if (chainEnd) *chainEnd = m_pInvertFilter;
    m_logoChainIn = TRUE;
    return TRUE;
}

// Works from the far end back: the invert filter's input is the link to the logo filter, so that
// link is cut first. A missing filter is skipped, which makes this fit for a half-built chain.
void CCaptureEngine::RemoveLogoFilters() {
    TakeOut(this, m_pInvertFilter);
    TakeOut(this, m_pLogoFilter);
    m_logoChainIn = FALSE;
}

// The filters can exist before they are connected, so the pointers alone do not prove that the
// chain is in use.
BOOL CCaptureEngine::IsLogoChainIn() { return m_logoChainIn && m_pLogoFilter && m_pInvertFilter; }

namespace {

template <typename Interface>
Interface* LogoInterface(IBaseFilter* logoFilter, REFIID iid) {
    // A non-null result carries a reference that the caller must release. The forwarders do
    // nothing on null, so a setting made before the logo filter exists is dropped, not kept for
    // later.
    Interface* object = nullptr;
    if (!logoFilter || FAILED(logoFilter->QueryInterface(iid, reinterpret_cast<void**>(&object)))) return nullptr;
    return object;
}

}  // namespace

void CCaptureEngine::SetLogoThresholdEnable(int enable) {
    if (auto* t = LogoInterface<IDaubexThreshold>(m_pLogoFilter, IID_IDaubexThreshold)) {
        t->SetThresholdEnable(enable);
        t->Release();
    }
}

// Without the filter *enable is left unchanged, so the caller should give it a value beforehand.
// GetLogoThreshold and GetLogoRegionRect behave the same way.
void CCaptureEngine::GetLogoThresholdEnable(int* enable) {
    if (auto* t = LogoInterface<IDaubexThreshold>(m_pLogoFilter, IID_IDaubexThreshold)) {
        t->GetThresholdEnable(enable);
        t->Release();
    }
}

void CCaptureEngine::SetLogoThreshold(int threshold) {
    if (auto* t = LogoInterface<IDaubexThreshold>(m_pLogoFilter, IID_IDaubexThreshold)) {
        t->SetThreshold(threshold);
        t->Release();
    }
}

void CCaptureEngine::GetLogoThreshold(int* threshold) {
    if (auto* t = LogoInterface<IDaubexThreshold>(m_pLogoFilter, IID_IDaubexThreshold)) {
        t->GetThreshold(threshold);
        t->Release();
    }
}

void CCaptureEngine::SetLogoRegionEnable(int region, int enable) {
    if (auto* r = LogoInterface<IDaubexRegions>(m_pLogoFilter, IID_IDaubexRegions)) {
        r->SetRegionEnable(region, enable);
        r->Release();
    }
}

// Here a missing filter reads as 0, the same as a region that is switched off.
int CCaptureEngine::GetLogoRegionEnable(int region) {
    int enable = 0;
    if (auto* r = LogoInterface<IDaubexRegions>(m_pLogoFilter, IID_IDaubexRegions)) {
        r->GetRegionEnable(region, &enable);
        r->Release();
    }
    return enable;
}

void CCaptureEngine::SetLogoRegionRect(int region, RECT* rect) {
    if (auto* r = LogoInterface<IDaubexRegions>(m_pLogoFilter, IID_IDaubexRegions)) {
        r->SetRegionRect(region, rect);
        r->Release();
    }
}

void CCaptureEngine::GetLogoRegionRect(int region, RECT* rect) {
    if (auto* r = LogoInterface<IDaubexRegions>(m_pLogoFilter, IID_IDaubexRegions)) {
        r->GetRegionRect(region, rect);
        r->Release();
    }
}

namespace {

// The size of the picture connected at the logo-region filter's input.
bool LogoInputSize(CCaptureEngine* engine, LONG* width, LONG* height) {
    IPin* in = engine->GetPin(engine->m_pLogoFilter, capture_graph::kInput, 0);
    if (!in) return false;
    AM_MEDIA_TYPE mt = {};
    // The type is that of the connection, so there is an answer only while the input is connected.
    if (FAILED(in->ConnectionMediaType(&mt))) return false;
    bool ok = false;
    // Only the VIDEOINFOHEADER layout is read, and only from a block large enough to hold it;
    // another format type gives false.
    if (IsEqualGUID(mt.formattype, FORMAT_VideoInfo) && mt.pbFormat && mt.cbFormat >= sizeof(VIDEOINFOHEADER)) {
        // biHeight is negative for a top-down picture, so its magnitude is reported: -480 gives
        // 480.
        const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat);
        *width = vih->bmiHeader.biWidth;
        *height = vih->bmiHeader.biHeight < 0 ? -vih->bmiHeader.biHeight : vih->bmiHeader.biHeight;
        ok = true;
    }
    // The structure itself is on the stack, so only what it points to is freed; DeleteMediaType
    // would try to free the structure as well.
    if (mt.pbFormat) CoTaskMemFree(mt.pbFormat);
    if (mt.pUnk) mt.pUnk->Release();
    return ok;
}

}  // namespace

// 0 stands for an input that is not connected or has no readable video format.
int CCaptureEngine::GetLogoInputWidth() {
    LONG width = 0, height = 0;
    return LogoInputSize(this, &width, &height) ? width : 0;
}

int CCaptureEngine::GetLogoInputHeight() {
    LONG width = 0, height = 0;
    return LogoInputSize(this, &width, &height) ? height : 0;
}
