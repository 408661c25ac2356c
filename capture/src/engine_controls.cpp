// The video proc-amp controls and the devices' property pages.
#include "capture/capture_engine.h"
#include "com/propertypages.h"
#include "user/olectl.h"

// Reads and sets the capture device's picture controls and opens the property dialogs of its
// filters and streams. Each picture accessor passes one VideoProcAmp property id to ProcAmpRange,
// ProcAmpGet or ProcAmpSet, which fetches the interface afresh through FindCaptureInterface and
// releases it before returning, so no interface is kept between calls. The dialogs go through
// ShowPropertyPagesOf, which asks an object for its list of pages and shows them in a modal frame
// over m_hVideoWnd. Stream dialogs also stop a running graph first and start the preview
// afterwards.
BOOL CCaptureEngine::ProcAmpRange(LONG property, LONG* minimum, LONG* maximum, LONG* fallback) {
    IAMVideoProcAmp* procAmp = nullptr;
    if (FAILED(FindCaptureInterface(IID_IAMVideoProcAmp, reinterpret_cast<void**>(&procAmp))) || !procAmp) return FALSE;
    LONG low = 0, high = 0, step = 0, normal = 0, caps = 0;
    const HRESULT hr = procAmp->GetRange(property, &low, &high, &step, &normal, &caps);
    procAmp->Release();
    if (FAILED(hr)) return FALSE;
    // A null output is skipped, so a caller may ask for the default value alone. Step and
    // capability flags are fetched because GetRange demands them, and then dropped. On failure
    // none of the outputs is written.
    if (minimum) *minimum = low;
    if (maximum) *maximum = high;
    if (fallback) *fallback = normal;
    return TRUE;
}

// The value is copied out only after Get succeeds; on failure *value keeps what the caller put
// there. With a null pointer the call just tests whether the control can be read.
BOOL CCaptureEngine::ProcAmpGet(LONG property, LONG* value) {
    IAMVideoProcAmp* procAmp = nullptr;
    if (FAILED(FindCaptureInterface(IID_IAMVideoProcAmp, reinterpret_cast<void**>(&procAmp))) || !procAmp) return FALSE;
    LONG current = 0, flags = 0;
    const HRESULT hr = procAmp->Get(property, &current, &flags);
    procAmp->Release();
    if (FAILED(hr)) return FALSE;
    if (value) *value = current;
    return TRUE;
}

// The value is passed on without a range check here, so the limits have to come from the matching
// range getter.
BOOL CCaptureEngine::ProcAmpSet(LONG property, LONG value) {
    IAMVideoProcAmp* procAmp = nullptr;
    if (FAILED(FindCaptureInterface(IID_IAMVideoProcAmp, reinterpret_cast<void**>(&procAmp))) || !procAmp) return FALSE;
    // The control keeps its automatic or manual mode.
    LONG current = 0, flags = 0;
    // Set takes the mode flag together with the value, so the flag read here is handed back. If
    // Get fails there is no flag to pass on and nothing is written.
    HRESULT hr = procAmp->Get(property, &current, &flags);
    if (SUCCEEDED(hr)) hr = procAmp->Set(property, value, flags);
    procAmp->Release();
    return SUCCEEDED(hr);
}

BOOL CCaptureEngine::GetBrightnessRange(LONG* minimum, LONG* maximum, LONG* fallback) {
    return ProcAmpRange(VideoProcAmp_Brightness, minimum, maximum, fallback);
}
BOOL CCaptureEngine::GetContrastRange(LONG* minimum, LONG* maximum, LONG* fallback) {
    return ProcAmpRange(VideoProcAmp_Contrast, minimum, maximum, fallback);
}
BOOL CCaptureEngine::GetHueRange(LONG* minimum, LONG* maximum, LONG* fallback) {
    return ProcAmpRange(VideoProcAmp_Hue, minimum, maximum, fallback);
}
BOOL CCaptureEngine::GetSaturationRange(LONG* minimum, LONG* maximum, LONG* fallback) {
    return ProcAmpRange(VideoProcAmp_Saturation, minimum, maximum, fallback);
}
BOOL CCaptureEngine::GetBrightness(LONG* value) { return ProcAmpGet(VideoProcAmp_Brightness, value); }
BOOL CCaptureEngine::GetContrast(LONG* value) { return ProcAmpGet(VideoProcAmp_Contrast, value); }
BOOL CCaptureEngine::GetHue(LONG* value) { return ProcAmpGet(VideoProcAmp_Hue, value); }
BOOL CCaptureEngine::GetSaturation(LONG* value) { return ProcAmpGet(VideoProcAmp_Saturation, value); }
// This property is a switch, 0 for off and 1 for on, so it has no range getter beside it.
BOOL CCaptureEngine::GetColorEnable(LONG* value) { return ProcAmpGet(VideoProcAmp_ColorEnable, value); }
BOOL CCaptureEngine::SetBrightness(LONG value) { return ProcAmpSet(VideoProcAmp_Brightness, value); }
BOOL CCaptureEngine::SetContrast(LONG value) { return ProcAmpSet(VideoProcAmp_Contrast, value); }
BOOL CCaptureEngine::SetHue(LONG value) { return ProcAmpSet(VideoProcAmp_Hue, value); }
BOOL CCaptureEngine::SetSaturation(LONG value) { return ProcAmpSet(VideoProcAmp_Saturation, value); }
BOOL CCaptureEngine::SetColorEnable(LONG value) { return ProcAmpSet(VideoProcAmp_ColorEnable, value); }

namespace {

// The modal frame that shows an object's pages, owned by `owner` at x, y, without a
// caption of its own.
HRESULT ShowPropertyFrame(HWND owner, int x, int y, IUnknown* object, const CAUUID& pages) {
    // One object is passed, so &object serves as an array of length 1. The call returns only when
    // the frame is closed, which lets the callers release the object right after it.
    return OleCreatePropertyFrame(owner, static_cast<UINT>(x), static_cast<UINT>(y), nullptr, 1, &object, pages.cElems,
                                  pages.pElems, 0, 0, nullptr);
}

}  // namespace

// TRUE means that the object offers property pages, not that a dialog was seen: a failing GetPages
// still ends in TRUE. The reference to the object stays with the caller.
BOOL CCaptureEngine::ShowPropertyPagesOf(IUnknown* object, int x, int y) {
    if (!object) return FALSE;
    ISpecifyPropertyPages* specify = nullptr;
    if (FAILED(object->QueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void**>(&specify))) || !specify)
        return FALSE;
    CAUUID pages = {};
    if (SUCCEEDED(specify->GetPages(&pages))) {
        ShowPropertyFrame(m_hVideoWnd, x, y, object, pages);
        // GetPages leaves the page array to its caller, so it is freed here, after the frame has
        // finished with it.
        CoTaskMemFree(pages.pElems);
    }
    specify->Release();
    return TRUE;
}

// The result tells only that a capture filter is open; whether its pages could be shown is
// ignored.
BOOL CCaptureEngine::ShowCaptureFilterProperties() {
    if (!m_pVideoCapture) return FALSE;
    ShowPropertyPagesOf(m_pVideoCapture, 0, 0);
    return TRUE;
}

// Answers TRUE without a tuner as well, so the result cannot be used to detect one; HasTuner does
// that.
BOOL CCaptureEngine::ShowTunerProperties() {
    IAMTVTuner* tuner = nullptr;
    if (SUCCEEDED(FindCaptureInterface(IID_IAMTVTuner, reinterpret_cast<void**>(&tuner))) && tuner) {
        ShowPropertyPagesOf(tuner, 30, 30);
        tuner->Release();
    }
    return TRUE;
}

BOOL CCaptureEngine::ShowCrossbarProperties() {
    IAMCrossbar* crossbar = nullptr;
    if (SUCCEEDED(FindCaptureInterface(IID_IAMCrossbar, reinterpret_cast<void**>(&crossbar))) && crossbar) {
        ShowPropertyPagesOf(crossbar, 30, 30);
        crossbar->Release();
    }
    return TRUE;
}

// The graph is stopped first because a stream's format normally cannot be changed while it runs. A
// null filter or a missing builder skips the dialog but still reaches StartPreview, whose result
// is returned, so an idle engine starts previewing too.
BOOL CCaptureEngine::ShowStreamProperties(IBaseFilter* captureFilter) {
    if (m_previewing || m_capturing) {
        // A running recording ends here: say so, as every other way of ending one does.
        if (!Stop(FALSE)) return FALSE;
    }
    if (captureFilter && m_pBuilder) {
        IAMStreamConfig* config = nullptr;
        // Searching by the capture category selects the configuration of the filter's capture pin,
        // not that of a preview pin.
        if (SUCCEEDED(m_pBuilder->FindInterface(&PIN_CATEGORY_CAPTURE, captureFilter, IID_IAMStreamConfig,
                                                reinterpret_cast<void**>(&config))) &&
            config) {
            ShowPropertyPagesOf(config, 30, 30);
            config->Release();
        }
    }
    return StartPreview();
}

BOOL CCaptureEngine::ShowVideoStreamProperties() { return ShowStreamProperties(m_pVideoCapture); }
BOOL CCaptureEngine::ShowAudioStreamProperties() { return ShowStreamProperties(m_pAudioCapture); }
