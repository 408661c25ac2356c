#include "media_duration_probe.h"

#include <string>

CMediaDurationProbe::CMediaDurationProbe() { ::CoInitialize(nullptr); }

CMediaDurationProbe::~CMediaDurationProbe() {
    if (graph) graph->Release();
    ::CoUninitialize();
}

BOOL CMediaDurationProbe::Open(CString path) {
    WCHAR wide[MAX_PATH] = {};
    if (!::MultiByteToWideChar(CP_ACP, 0, path, -1, wide, MAX_PATH)) return FALSE;
    if (!graph && FAILED(::CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                            reinterpret_cast<void**>(&graph))))
        return FALSE;
    IMediaSeeking* seeking = nullptr;
    if (FAILED(graph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking)))) return FALSE;
    LONGLONG length = 0;
    const BOOL ok = SUCCEEDED(graph->RenderFile(wide, nullptr)) &&
                    SUCCEEDED(seeking->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME)) &&
                    SUCCEEDED(seeking->GetDuration(&length));
    seeking->Release();
    if (ok) duration = static_cast<double>(length) * 1e-7;
    return ok;
}
