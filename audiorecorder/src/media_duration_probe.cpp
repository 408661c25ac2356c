/*
 * Finds the playing time of a media file by having DirectShow build a playback graph for it and
 * asking that graph for its length. The object holds COM open for its whole life, because the
 * graph it keeps between calls depends on it.
 */
#include "media_duration_probe.h"

#include <string>

CMediaDurationProbe::CMediaDurationProbe() { ::CoInitialize(nullptr); }

CMediaDurationProbe::~CMediaDurationProbe() {
    // The graph must go before CoUninitialize, as no COM object may be used after it.
    if (graph) graph->Release();
    ::CoUninitialize();
}

BOOL CMediaDurationProbe::Open(CString path) {
    // The whole path, however long: a cut one would name another file.
    const int chars = ::MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
    if (chars <= 0) return FALSE;
    std::u16string wide(static_cast<size_t>(chars), u'\0');
    ::MultiByteToWideChar(CP_ACP, 0, path, -1, wide.data(), chars);
    if (!graph && FAILED(::CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                            reinterpret_cast<void**>(&graph))))
        return FALSE;
    IMediaSeeking* seeking = nullptr;
    if (FAILED(graph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking)))) return FALSE;
    LONGLONG length = 0;
    // The order matters: the length is known only once the file is rendered, and the time format
    // fixes the unit of GetDuration. The first failure skips the rest.
    const BOOL ok = SUCCEEDED(graph->RenderFile(wide.c_str(), nullptr)) &&
                    SUCCEEDED(seeking->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME)) &&
                    SUCCEEDED(seeking->GetDuration(&length));
    seeking->Release();
    // Media time counts in units of 100 nanoseconds, so 1850000000 becomes 185 seconds. A failed
    // call leaves the earlier duration in place.
    if (ok) duration = static_cast<double>(length) * 1e-7;
    return ok;
}
