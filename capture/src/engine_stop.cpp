// Ending recordings: Stop, the stop operations of each kind, the completion message, and
// splitting a running AVI or WMV recording into a new file.
#include "capture/capture_engine.h"

#include "user/user.h"

BOOL CCaptureEngine::Stop(BOOL withLogoChain) {
    if (!m_previewing && !m_capturing) return TRUE;
    if (!StopGraph()) return FALSE;
    FinishStop(withLogoChain);
    return TRUE;
}

void CCaptureEngine::FinishStop(BOOL withLogoChain) {
    ReleaseVideoWindow();
    RemoveRecordingChains(withLogoChain);
    // The MPEG file count is read from the encoder before the sinks release it.
    if (m_capturing) PostCompletionMessage();
    TearDownSinks(withLogoChain);
    m_previewing = FALSE;
    m_capturing = FALSE;
}

void CCaptureEngine::RemoveRecordingChains(BOOL withLogoChain) {
    for (IBaseFilter* writer : {m_pAviMux, m_pMpegEncoder, m_pAsfWriter})
        if (writer) DisconnectPin(writer, 1, PINDIR_INPUT);

    if (m_isDv != 1) {
        if (withLogoChain || !m_pVideoSource) {
            RemoveDownstream(m_pVideoCapture);
            m_pVideoSource = m_pVideoCapture;
        } else {
            RemoveDownstream(m_pVideoSource);
        }
        if (m_pAudioCapture) RemoveDownstream(m_pAudioCapture);
        return;
    }
    if (withLogoChain) {
        if (m_pDvDecoder) {
            RemoveDownstream(m_pDvDecoder);
            m_pVideoSource = m_pDvDecoder;
        }
        const int audioPin = DvAudioPin();
        if (audioPin != -1) RemoveDownstreamOfPin(m_pDvSplitter, audioPin);
    } else if (m_pDvSplitter) {
        if (!m_pVideoSource) m_pVideoSource = m_pDvDecoder;
        RemoveDownstream(m_pVideoSource);
        const int audioPin = DvAudioPin();
        if (audioPin != -1) RemoveDownstreamOfPin(m_pDvSplitter, audioPin);
    }
}

void CCaptureEngine::PostCompletionMessage() {
    switch (m_captureKind) {
        case CAPTURE_KIND_AVI:
            PostMessage(m_hNotifyWnd, WM_CAPTURE_AVI_DONE, kCaptureDoneWParam, 0);
            break;
        case CAPTURE_KIND_MPEG:
            PostMessage(m_hNotifyWnd, WM_CAPTURE_MPEG_DONE, kCaptureDoneWParam, GetMpegFileCount());
            break;
        case CAPTURE_KIND_WMV:
            PostMessage(m_hNotifyWnd, WM_CAPTURE_WMV_DONE, kCaptureDoneWParam, 0);
            break;
        default:
            break;
    }
}

void CCaptureEngine::ForceStop(BOOL withLogoChain) {
    // No pause first: a graph whose writer cannot open its file refuses to pause again.
    if (m_pMediaControl) m_pMediaControl->Stop();
    FinishStop(withLogoChain);
}

void CCaptureEngine::AbandonStart() { ForceStop(FALSE); }

BOOL CCaptureEngine::StopAvi() {
    if (!m_graphBuilt) return FALSE;
    if (!m_capturing) return TRUE;
    return StartPreview();
}

BOOL CCaptureEngine::StopWmv() {
    if (!m_graphBuilt) return FALSE;
    if (!m_capturing) return TRUE;
    return StartPreview();
}

BOOL CCaptureEngine::StopMpeg() {
    if (!m_graphBuilt) return FALSE;
    if (!m_capturing) return TRUE;
    if (!Stop(FALSE)) return FALSE;
    return StartPreview();
}

namespace {

// Points the writer at the new file between a stop and a run of the graph.
BOOL SplitInto(CCaptureEngine& engine, IBaseFilter* writer, const CString& newPath) {
    WCHAR wide[MAX_PATH];
    IFileSinkFilter* sink = nullptr;
    // A name that cannot be given to the writer is refused before the recording is touched.
    if (!PathToWide(newPath, wide) ||
        FAILED(writer->QueryInterface(IID_IFileSinkFilter, reinterpret_cast<void**>(&sink))) || !sink)
        return FALSE;
    if (!engine.StopGraph()) {
        sink->Release();
        return FALSE;
    }
    const BOOL renamed = SUCCEEDED(sink->SetFileName(wide, nullptr));
    sink->Release();
    if (renamed && engine.RunGraph()) return TRUE;
    // The recording cannot go on: end it as a stop would, with its completion message, so
    // that the engine never counts a stopped graph as capturing.
    engine.ForceStop(FALSE);
    engine.StartPreview();
    return FALSE;
}

}  // namespace

BOOL CCaptureEngine::SplitAvi(CString newPath) {
    if (!m_capturing || m_captureKind != CAPTURE_KIND_AVI || !m_pFileWriter) return FALSE;
    return SplitInto(*this, m_pFileWriter, newPath);
}

BOOL CCaptureEngine::SplitWmv(CString newPath) {
    // The overwrite mode set at the start stays with the writer.
    if (!m_capturing || m_captureKind != CAPTURE_KIND_WMV || !m_pAsfWriter) return FALSE;
    return SplitInto(*this, m_pAsfWriter, newPath);
}
