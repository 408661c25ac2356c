/*
 * Renders transitions for a host that reaches the control either through its dispatch members or
 * through three nested COM interfaces. Both ways share the same state, and their video frames meet
 * in RenderFrame. Select decides which effect renders, mixes audio, reads parameter text and shows
 * its panel. The effect list is filled by the first DoPropExchange, so a host has to initialise or
 * load the control before it can render.
 */
#pragma once
// CKvEditTransCtrl: the transition control. One instance owns one object of every
// catalogue effect, renders frames of the selected one for its host, keeps its
// settings as text and opens its parameter panel.
#include "mfc/afxctl.h"
#include "skin/skin_host.h"
#include "transctl/kvedittrans.h"
#include "transitions/trans_base.h"

class CKvEditTransCtrl : public COleControl {
    DECLARE_DYNCREATE(CKvEditTransCtrl)
    DECLARE_OLECREATE_EX(CKvEditTransCtrl)
    DECLARE_OLETYPELIB(CKvEditTransCtrl)
    DECLARE_PROPPAGEIDS(CKvEditTransCtrl)
    DECLARE_OLECTLTYPE(CKvEditTransCtrl)
    DECLARE_DISPATCH_MAP()
    DECLARE_INTERFACE_MAP()

public:
    CKvEditTransCtrl();
    ~CKvEditTransCtrl() override;

    void OnDraw(CDC* pdc, const CRect& rcBounds, const CRect& rcInvalid) override;
    void DoPropExchange(CPropExchange* pPX) override;
    void OnResetState() override;

    // The effect at index `index`, or NULL when there is none.
    CTransBase* EffectAt(LONG index) const;
    // Looked up afresh on each call, so the result follows Select at once; do not keep it across a
    // change.
    CTransBase* CurrentEffect() const { return EffectAt(Select); }

    // Dispatch members.
    LONG GetFrameCount() { return 0; }
    // The value is ignored, and FrameCount reads as 0.
    void SetFrameCount(LONG) {}
    double GetStartPos() { return StartPos; }
    void SetStartPos(double value);
    double GetDuration() { return Duration; }
    void SetDuration(double value);
    LONG GetSelect() { return Select; }
    void SetSelect(LONG value);
    LPUNKNOWN GetSkinObj();
    void SetSkinObj(LPUNKNOWN value);
    double GetMaxTime() { return MaxTime; }
    double GetTransTime() { return TransTime; }
    void SetTransTime(double value);
    double GetPercent();
    BSTR GetParameter();
    void SetParameter(LPCSTR text);
    LONG_PTR GetIcon();
    LONG Transition(LONG_PTR bitmapInfo, LONG_PTR dataFrom, LONG_PTR dataTo, LONG_PTR dataDest, double curSec);
    BOOL FeedBack(LONG_PTR pCallback, LONG iItem, double initVal, double maxVal);
    LONG_PTR Properties(LONG_PTR hwndPar, LONG_PTR hwndPrev, LPUNKNOWN pSkin);
    void AboutBox();

    // The parameter text of the current effect, and its reading.
    CString ParameterText() const;
    void ApplyParameterText(const char* text);
    // Renders one frame at CurSec / Duration, clamped to 0.001 ... 1.
    LONG RenderFrame(const BITMAPINFOHEADER* header, const BYTE* from, const BYTE* to, BYTE* dest, double curSec);

    // Holds a reference, or is null when no skin is set.
    ISkinObject* m_pSkinObject = nullptr;
    IUnknown* m_pTimeHost = nullptr;
    // Called by SetTransTime with m_lFeedBackItem and the new time; null when nobody listens.
    TransTimeCallback m_pfnFeedBack = nullptr;
    LONG m_lFeedBackItem = 0;
    double TransTime = 0.0;
    double MaxTime = 0.0;
    double StartPos = 80.0;
    // The divisor of curSec in RenderFrame. SetDuration, RenderTimed and GetIcon all write it, and
    // the last value written counts.
    double Duration = 10.0;
    // Owns the effects, which the destructor deletes. The position in the list is the number that
    // Select holds, so the order matters to saved settings.
    CObList m_effects;
    LONG Select = 0;
    // The cached picture of the selected effect, owned by the control; null until GetIcon has
    // rendered one.
    HBITMAP m_hIcon = nullptr;

    // The methods of these nested parts reach the control through the pThis that
    // METHOD_PROLOGUE_EX sets up, so they need that macro before they touch its members.
    BEGIN_INTERFACE_PART(VideoEffect, ITransVideoEffect)
    STDMETHOD(Reserved)(LONG, LONG) override;
    STDMETHOD(RenderTimed)
    (BITMAPINFOHEADER* header, BYTE* from, BYTE* to, BYTE* dest, double a, double b, double duration) override;
    END_INTERFACE_PART(VideoEffect)

    BEGIN_INTERFACE_PART(AudioEffect, ITransAudioEffect)
    STDMETHOD(Reserved)(LONG, LONG) override;
    STDMETHOD(MixTimed)
    (WAVEFORMATEX* format, LONG byteCount, BYTE* from, BYTE* to, BYTE* dest, double a, double b,
     double duration) override;
    END_INTERFACE_PART(AudioEffect)

    BEGIN_INTERFACE_PART(EffectControl, ITransEffectControl)
    STDMETHOD(SetTimeHost)(IUnknown* host) override;
    STDMETHOD(GetIcon)(HBITMAP* out) override;
    STDMETHOD(GetParameter)(BSTR* out) override;
    STDMETHOD(SetParameter)(LPCWSTR text) override;
    STDMETHOD(Reserved1)() override;
    STDMETHOD(Reserved2)() override;
    STDMETHOD(NotifyTimeChanged)(LONG, LONG) override;
    STDMETHOD(NotifyRangeChanged)(LONG range, LONG, LONG, LONG, LONG) override;
    END_INTERFACE_PART(EffectControl)

private:
    void DropIcon();
};
