// MediaProbe: renders the file in a filter graph and reads the renderers' input
// formats and the graph's duration.
#include "portable/media_probe.h"

#include <cstdlib>
#include <cstring>

#include "com/combase.h"
#include "dshow/base/mtype.h"
#include "dshow/dshow.h"
#include "dshow/filters.h"
#include "win32/text.h"

namespace {

// Finds a clip's picture size and length by letting DirectShow build a playback graph for it.
// MediaProbe renders the file, ReadPictureSize looks for a filter without output pins, and
// VideoSizeOf reads the format of that filter's connected pin. The length comes from the graph's
// IMediaSeeking and alone decides success, so a clip with sound only passes with a size of 0 by 0.
// All interfaces are released before COM is closed.
template <typename T>
void SafeRelease(T*& p) {
    if (p) p->Release();
    p = nullptr;
}

bool HasOutputPin(IBaseFilter* filter) {
    IEnumPins* pins = nullptr;
    if (FAILED(filter->EnumPins(&pins))) return false;
    bool found = false;
    IPin* pin = nullptr;
    while (!found && pins->Next(1, &pin, nullptr) == S_OK) {
        PIN_DIRECTION direction;
        found = SUCCEEDED(pin->QueryDirection(&direction)) && direction == PINDIR_OUTPUT;
        // Next hands over a reference with each pin, so it is released on every pass, including
        // the one that ends the loop.
        pin->Release();
    }
    pins->Release();
    return found;
}

// The picture size of a connected video input pin; FALSE when the pin carries no video.
bool VideoSizeOf(IPin* pin, bool* isAudio, int* width, int* height) {
    AM_MEDIA_TYPE mt{};
    // An unconnected pin has no media type and fails here.
    if (FAILED(pin->ConnectionMediaType(&mt))) return false;
    bool video = false;
    if (mt.majortype == MEDIATYPE_Video) {
        video = true;
        // The block's type and length are checked before the cast, since a shorter block would be
        // read past its end. Video in another format still counts as video but leaves the size
        // unchanged.
        if (mt.formattype == FORMAT_VideoInfo && mt.pbFormat && mt.cbFormat >= sizeof(VIDEOINFOHEADER)) {
            // A bitmap height is negative when the rows run from the top down, hence the absolute
            // values.
            const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat);
            *width = std::abs(vih->bmiHeader.biWidth);
            *height = std::abs(vih->bmiHeader.biHeight);
        } else if (mt.formattype == FORMAT_VideoInfo2 && mt.pbFormat && mt.cbFormat >= sizeof(VIDEOINFOHEADER2)) {
            const auto* vih = reinterpret_cast<const VIDEOINFOHEADER2*>(mt.pbFormat);
            *width = std::abs(vih->bmiHeader.biWidth);
            *height = std::abs(vih->bmiHeader.biHeight);
        }
    } else if (mt.majortype == MEDIATYPE_Audio) {
        *isAudio = true;
    }
    // This frees the format block that vih points into, so the size has to be copied out before.
    FreeMediaType(mt);
    return video;
}

void ReadPictureSize(IGraphBuilder* graph, int* width, int* height) {
    IEnumFilters* filters = nullptr;
    if (FAILED(graph->EnumFilters(&filters))) return;
    IBaseFilter* filter = nullptr;
    bool found = false;
    // Testing found first keeps Next from fetching another filter that nobody would release.
    while (!found && filters->Next(1, &filter, nullptr) == S_OK) {
        // Only the end of a chain (a renderer) sees the decoded picture.
        if (!HasOutputPin(filter)) {
            IEnumPins* pins = nullptr;
            if (SUCCEEDED(filter->EnumPins(&pins))) {
                IPin* pin = nullptr;
                bool audio = false;
                // An audio pin marks a sound renderer, so its other pins are skipped and the
                // search moves to the next filter.
                while (!found && !audio && pins->Next(1, &pin, nullptr) == S_OK) {
                    found = VideoSizeOf(pin, &audio, width, height);
                    pin->Release();
                }
                pins->Release();
            }
        }
        filter->Release();
    }
    filters->Release();
}

}  // namespace

BOOL MediaProbe(const char* path, int* width, int* height, double* seconds) {
    *width = *height = 0;
    *seconds = 0;
    // The results are zeroed before this test, so a caller reads zeros, not old values, after an
    // early failure.
    if (!path || !*path) return FALSE;
    WCHAR wide[MAX_PATH + 1] = {};
    // The buffer holds MAX_PATH characters and the terminator; longer paths are refused before the
    // conversion.
    if (std::strlen(path) > MAX_PATH || MultiByteToWideChar(CP_ACP, 0, path, -1, wide, MAX_PATH + 1) <= 0) return FALSE;
    const HRESULT init = CoInitialize(nullptr);
    dshow::RegisterSystemFilters();
    BOOL ok = FALSE;
    IGraphBuilder* graph = nullptr;
    IMediaSeeking* seeking = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                   reinterpret_cast<void**>(&graph))) &&
        SUCCEEDED(graph->RenderFile(wide, nullptr))) {
        ReadPictureSize(graph, width, height);
        LONGLONG duration = 0;
        // Media time counts units of 100 nanoseconds, so a duration of 15000000 becomes 1.5
        // seconds.
        if (SUCCEEDED(graph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking))) &&
            SUCCEEDED(seeking->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME)) && SUCCEEDED(seeking->GetDuration(&duration))) {
            *seconds = duration * 1e-7;
            ok = TRUE;
        }
    }
    SafeRelease(seeking);
    SafeRelease(graph);
    // Only a successful CoInitialize is balanced, and only after the interfaces above are gone.
    if (SUCCEEDED(init)) CoUninitialize();
    return ok;
}
