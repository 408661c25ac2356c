// The control's three custom interfaces: timed video rendering, audio mixing, and
// the host's control of icon, parameter text, time host and the open panel.
#include "kvedittrans_ctrl.h"
#include "trans_prop_panel.h"
#include "win32/text.h"

// ---- ITransVideoEffect ----

IMPLEMENT_PART_IUNKNOWN(CKvEditTransCtrl, VideoEffect)

STDMETHODIMP CKvEditTransCtrl::XVideoEffect::Reserved(LONG, LONG) { return S_OK; }

// Progress takes the span between a and b out of the duration: a = 2, b = 6 and duration = 10 give
// 2 / (10 - 4), about 0.333. curSec is that share times the duration, about 3.33, because
// RenderFrame divides by Duration again, so Duration has to be stored before the call.
STDMETHODIMP CKvEditTransCtrl::XVideoEffect::RenderTimed(BITMAPINFOHEADER* header, BYTE* from, BYTE* to, BYTE* dest,
                                                         double a, double b, double duration) {
    METHOD_PROLOGUE_EX(CKvEditTransCtrl, VideoEffect)
    pThis->Duration = duration;
    // In this order of operations: the progress is then a / (a + duration - b).
    double curSec = (a / (duration - (b - a))) * duration;
    // S_FALSE stands both for no effect at the selected index and for an effect whose Render
    // returned 0.
    return pThis->RenderFrame(header, from, to, dest, curSec) ? S_OK : S_FALSE;
}

// ---- ITransAudioEffect ----

IMPLEMENT_PART_IUNKNOWN(CKvEditTransCtrl, AudioEffect)

STDMETHODIMP CKvEditTransCtrl::XAudioEffect::Reserved(LONG, LONG) { return S_OK; }

STDMETHODIMP CKvEditTransCtrl::XAudioEffect::MixTimed(WAVEFORMATEX* format, LONG byteCount, BYTE* from, BYTE* to,
                                                      BYTE* dest, double a, double b, double duration) {
    METHOD_PROLOGUE_EX(CKvEditTransCtrl, AudioEffect)
    if (CTransBase* effect = pThis->CurrentEffect())
        effect->MixAudio(format, byteCount, from, to, dest, a, b, duration);
    // Also the answer when no effect is selected; dest is then left as the caller passed it.
    return S_OK;
}

// ---- ITransEffectControl ----

IMPLEMENT_PART_IUNKNOWN(CKvEditTransCtrl, EffectControl)

STDMETHODIMP CKvEditTransCtrl::XEffectControl::SetTimeHost(IUnknown* host) {
    METHOD_PROLOGUE_EX(CKvEditTransCtrl, EffectControl)
    // Taken before the old one goes, so that handing the same host again keeps it.
    if (host) host->AddRef();
    // The control holds one reference on the current host, released here or in the destructor; a
    // null host just clears it.
    if (pThis->m_pTimeHost) pThis->m_pTimeHost->Release();
    pThis->m_pTimeHost = host;
    return S_OK;
}

STDMETHODIMP CKvEditTransCtrl::XEffectControl::GetIcon(HBITMAP* out) {
    METHOD_PROLOGUE_EX(CKvEditTransCtrl, EffectControl)
    if (!out) return E_POINTER;
    *out = reinterpret_cast<HBITMAP>(pThis->GetIcon());
    // The control still owns this bitmap and deletes it when the selection changes, so the caller
    // must not delete it. A picture that could not be made comes back as a null handle with S_OK.
    return S_OK;
}

STDMETHODIMP CKvEditTransCtrl::XEffectControl::GetParameter(BSTR* out) {
    METHOD_PROLOGUE_EX(CKvEditTransCtrl, EffectControl)
    if (!out) return E_POINTER;
    *out = pThis->GetParameter();
    return S_OK;
}

STDMETHODIMP CKvEditTransCtrl::XEffectControl::SetParameter(LPCWSTR text) {
    METHOD_PROLOGUE_EX(CKvEditTransCtrl, EffectControl)
    if (!text) return S_OK;
    // The converted text lives only until this statement ends, so an effect that wants to keep it
    // has to copy it.
    pThis->ApplyParameterText(win32::WideToUtf8(text).c_str());
    return S_OK;
}

STDMETHODIMP CKvEditTransCtrl::XEffectControl::Reserved1() { return S_OK; }

STDMETHODIMP CKvEditTransCtrl::XEffectControl::Reserved2() { return S_OK; }

STDMETHODIMP CKvEditTransCtrl::XEffectControl::NotifyTimeChanged(LONG, LONG) {
    METHOD_PROLOGUE_EX(CKvEditTransCtrl, EffectControl)
    if (g_pTransPropPanel && g_pTransPropPanel->GetSafeHwnd())
        ::SendMessage(g_pTransPropPanel->GetSafeHwnd(), WM_TRANS_TIME_NOTIFY, 0, 0);
    return S_OK;
}

// wParam 1 marks a range change, with the range in lParam; NotifyTimeChanged sends the same
// message with 0.
STDMETHODIMP CKvEditTransCtrl::XEffectControl::NotifyRangeChanged(LONG range, LONG, LONG, LONG, LONG) {
    METHOD_PROLOGUE_EX(CKvEditTransCtrl, EffectControl)
    if (g_pTransPropPanel && g_pTransPropPanel->GetSafeHwnd())
        ::SendMessage(g_pTransPropPanel->GetSafeHwnd(), WM_TRANS_TIME_NOTIFY, 1, range);
    return S_OK;
}
