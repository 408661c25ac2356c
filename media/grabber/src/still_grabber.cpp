// CStillGrabber: the playback graph of a file, its video ended in the still filter.
#include "grabber/still_grabber.h"

#include <vector>

#include "dshow/filters.h"
#include "grabber_detail.h"
#include "stillcap/stillcap.h"
#include "user/wingdi.h"
#include "win32/systime.h"
#include "win32/text.h"

using grabber::detail::SafeRelease;

namespace {

// Builds a DirectShow graph from a media file, ends its video in a still capture filter, and runs
// that graph to fetch one bitmap. Open must come first: it stores the interface pointers that
// GrabStill uses and the destructor gives back. A null m_pStillFilter marks a file that yields no
// picture, and GrabStill then succeeds with a null bitmap.
constexpr int kMaxPath = 260;
// Together with kBusyWaitMs this bounds the wait for a picture: 21 rounds of 50 ms, or 1050 ms of
// sleep.
constexpr int kBusyWaits = 21;
constexpr DWORD kBusyWaitMs = 50;

}  // namespace

CStillGrabber::CStillGrabber() = default;

CStillGrabber::~CStillGrabber() {
    if (m_pStillFilter && m_pGraph) m_pGraph->RemoveFilter(m_pStillFilter);
    SafeRelease(m_pStillFilter);
    SafeRelease(m_pMediaControl);
    SafeRelease(m_pGraph);
}

BOOL CStillGrabber::Open(const CString& fileName) {
    // Names longer than a path may be are refused, not cut to another file's name.
    WCHAR wide[kMaxPath + 1] = {};
    const int length = fileName.GetLength();
    if (length == 0 || length > kMaxPath) return FALSE;
    // A name of 260 characters still fits, because the buffer holds 261 and the length of -1
    // converts the terminator too.
    const int converted = MultiByteToWideChar(CP_ACP, 0, fileName, -1, wide, kMaxPath + 1);
    if (converted <= 0) return FALSE;

    // The system's file source and decoders register when their library loads;
    // asking makes sure it is loaded.
    dshow::RegisterSystemFilters();
    // Each step runs only if the one before it succeeded. On failure the pointers obtained so far
    // stay in the members for the destructor to release.
    if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                reinterpret_cast<void**>(&m_pGraph))) ||
        FAILED(m_pGraph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&m_pMediaControl))) ||
        FAILED(m_pGraph->RenderFile(wide, nullptr))) {
        return FALSE;
    }
    IBaseFilter* renderer = FindVideoRenderer(m_pGraph);
    if (!renderer) return TRUE;  // no video: no picture, and no failure
    renderer->Release();
    IBaseFilter* source = FindSourceFilter(m_pGraph);
    if (!source) return TRUE;
    IBaseFilter* videoOutput = nullptr;
    FindVideoOutput(m_pGraph, source, &videoOutput);
    source->Release();
    if (!videoOutput) return TRUE;

    BOOL ok = SUCCEEDED(CoCreateInstance(CLSID_KVStillCap, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                         reinterpret_cast<void**>(&m_pStillFilter))) &&
              SUCCEEDED(m_pGraph->AddFilter(m_pStillFilter, u"Still Capture"));
    if (ok) {
        InsertStillChain(m_pGraph, videoOutput, m_pStillFilter);
    } else {
        SafeRelease(m_pStillFilter);
    }
    videoOutput->Release();
    return ok;
}

BOOL CStillGrabber::GrabStill(HBITMAP* out, int width, int height) {
    if (out) *out = nullptr;
    if (!m_pStillFilter) return TRUE;
    if (!out || !m_pMediaControl || FAILED(m_pMediaControl->Run())) return FALSE;
    HRESULT still = E_FAIL;
    IStillCapture* capture = nullptr;
    if (SUCCEEDED(m_pStillFilter->QueryInterface(IID_IStillCapture, reinterpret_cast<void**>(&capture)))) {
        for (int i = 0; i < kBusyWaits && capture->IsBusy() != S_OK; ++i) Sleep(kBusyWaitMs);
        // Reached when the filter is ready or when the rounds run out, so GetStill has the last
        // word on whether there is a picture.
        still = capture->GetStill(out, width, height);
        capture->Release();
    }
    const HRESULT stopped = m_pMediaControl->Stop();
    if (FAILED(stopped) || FAILED(still) || !*out) {
        // A bitmap may already exist when Stop fails; it is deleted here because the caller gets
        // null on failure.
        if (*out) DeleteObject(*out);
        *out = nullptr;
        return FALSE;
    }
    return TRUE;
}

HRESULT CStillGrabber::RegisterInRot() {
    if (!m_pGraph) return E_FAIL;
    return grabber::detail::RegisterGraphInRot(m_pGraph, &m_rotCookie);
}

HRESULT CStillGrabber::RevokeFromRot() { return grabber::detail::RevokeGraphFromRot(m_rotCookie); }
