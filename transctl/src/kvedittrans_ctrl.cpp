// CKvEditTransCtrl: its dispatch members, persistence, drawing and preview icon.
#include "kvedittrans_ctrl.h"

#include "dispatch_table.h"
#include "frame_buffers.h"
#include "resource.h"
#include "trans_prop_panel.h"
#include "transitions/trans_catalogue.h"
#include "ui/split_token.h"

IMPLEMENT_DYNCREATE(CKvEditTransCtrl, COleControl)

IMPLEMENT_OLECREATE_EX(CKvEditTransCtrl, "KVEDITTRANS.KvEditTransCtrl.1", 0x214CAF08, 0x34A9, 0x4655, 0xB8, 0xC7, 0x06,
                       0x62, 0x70, 0x52, 0x9D, 0x57)

IMPLEMENT_OLETYPELIB(CKvEditTransCtrl, LIBID_KVEDITTRANSLib, KVEDITTRANS_VERSION_MAJOR, KVEDITTRANS_VERSION_MINOR)

BEGIN_PROPPAGEIDS(CKvEditTransCtrl, 1)
PROPPAGEID(CLSID_KvEditTransPropPage)
END_PROPPAGEIDS(CKvEditTransCtrl)

namespace {

// OLEMISC_SETCLIENTSITEFIRST | OLEMISC_ACTIVATEWHENVISIBLE | OLEMISC_INSIDEOUT |
// OLEMISC_CANTLINKINSIDE | OLEMISC_RECOMPOSEONRESIZE
constexpr DWORD kOleMisc = 0x20191;
static_assert(kOleMisc == (OLEMISC_SETCLIENTSITEFIRST | OLEMISC_ACTIVATEWHENVISIBLE | OLEMISC_INSIDEOUT |
                           OLEMISC_CANTLINKINSIDE | OLEMISC_RECOMPOSEONRESIZE));

}  // namespace

IMPLEMENT_OLECTLTYPE(CKvEditTransCtrl, IDS_KVEDITTRANS, kOleMisc)

BOOL CKvEditTransCtrl::CKvEditTransCtrlFactory::UpdateRegistry(BOOL bRegister) {
    if (!bRegister) return AfxOleUnregisterClass(m_clsid, m_lpszProgID);
    return AfxOleRegisterControlClass(AfxGetInstanceHandle(), m_clsid, m_lpszProgID, IDS_KVEDITTRANS, IDB_KVEDITTRANS,
                                      afxRegApartmentThreading, kOleMisc, LIBID_KVEDITTRANSLib,
                                      KVEDITTRANS_VERSION_MAJOR, KVEDITTRANS_VERSION_MINOR);
}

// These two adapters put the table's columns into the order the dispatch map macros take: the
// table has the type before the accessors or the member, the map has it after them.
#define KVEDITTRANS_DISP_PROPERTY(name, id, vt, get, set) DISP_PROPERTY_EX_ID(CKvEditTransCtrl, name, id, get, set, vt)
#define KVEDITTRANS_DISP_METHOD(name, id, vt, member, params, names) \
    DISP_FUNCTION_ID_NAMED(CKvEditTransCtrl, name, id, member, vt, params, names)

BEGIN_DISPATCH_MAP(CKvEditTransCtrl, COleControl)
KVEDITTRANS_DISPATCH_MEMBERS(KVEDITTRANS_DISP_PROPERTY, KVEDITTRANS_DISP_METHOD)
END_DISPATCH_MAP()

BEGIN_INTERFACE_MAP(CKvEditTransCtrl, COleControl)
INTERFACE_PART(CKvEditTransCtrl, IID_ITransVideoEffect, VideoEffect)
INTERFACE_PART(CKvEditTransCtrl, IID_ITransAudioEffect, AudioEffect)
INTERFACE_PART(CKvEditTransCtrl, IID_ITransEffectControl, EffectControl)
END_INTERFACE_MAP()

CKvEditTransCtrl::CKvEditTransCtrl() { InitializeIIDs(&DIID__DKvEditTrans, &DIID__DKvEditTransEvents); }

CKvEditTransCtrl::~CKvEditTransCtrl() {
    // Only the panel showing this control's effect goes with it: a panel never
    // outlives its effect, and another control's panel stays open.
    CloseTransPropPanelOf(this);
    DropIcon();
    while (!m_effects.IsEmpty()) delete static_cast<CTransBase*>(m_effects.RemoveHead());
    // These give back the references taken in SetTimeHost and SetSkinObj.
    if (m_pTimeHost) m_pTimeHost->Release();
    if (m_pSkinObject) m_pSkinObject->Release();
}

// Called whenever the selected effect changes, so that the next GetIcon renders a new picture. A
// handle given out earlier by GetIcon is no longer valid afterwards.
void CKvEditTransCtrl::DropIcon() {
    if (m_hIcon) ::DeleteObject(m_hIcon);
    m_hIcon = nullptr;
}

// Select can hold a number outside the list, since its writers do not check it. The range test
// here turns that into NULL, which callers have to handle.
CTransBase* CKvEditTransCtrl::EffectAt(LONG index) const {
    if (index < 0 || index >= m_effects.GetCount()) return nullptr;
    POSITION pos = m_effects.FindIndex(index);
    return pos ? static_cast<CTransBase*>(m_effects.GetAt(pos)) : nullptr;
}

void CKvEditTransCtrl::OnDraw(CDC* pdc, const CRect& rcBounds, const CRect&) {
    pdc->FillRect(rcBounds, CBrush::FromHandle(static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH))));
    pdc->Ellipse(rcBounds);
}

void CKvEditTransCtrl::DoPropExchange(CPropExchange* pPX) {
    ExchangeVersion(pPX, MAKELONG(KVEDITTRANS_VERSION_MINOR, KVEDITTRANS_VERSION_MAJOR));
    COleControl::DoPropExchange(pPX);
    // Loading can change Select without going through SetSelect, so the old value is compared here
    // and a stale icon dropped. Saving leaves Select as it is and keeps the icon.
    LONG before = Select;
    PX_Long(pPX, "Select", Select, 0);
    if (Select != before) DropIcon();
    // The effects are created on the first exchange, whether it loads or saves; until then
    // CurrentEffect returns NULL. The test keeps later exchanges from adding a second set.
    if (m_effects.IsEmpty()) BuildTransEffectList(m_effects, this);
}

void CKvEditTransCtrl::OnResetState() { COleControl::OnResetState(); }

void CKvEditTransCtrl::SetStartPos(double value) {
    if (value != StartPos) {
        SetModifiedFlag();
        StartPos = value;
    }
}

void CKvEditTransCtrl::SetDuration(double value) {
    SetModifiedFlag();
    Duration = value;
}

void CKvEditTransCtrl::SetSelect(LONG value) {
    // Setting the same index again keeps the cached icon and does not mark the control as
    // modified.
    if (value == Select) return;
    SetModifiedFlag();
    Select = value;
    DropIcon();
}

LPUNKNOWN CKvEditTransCtrl::GetSkinObj() {
    LPUNKNOWN unknown = nullptr;
    // QueryInterface adds a reference that belongs to the caller. Without a skin the result is
    // NULL.
    if (m_pSkinObject) m_pSkinObject->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown));
    return unknown;
}

void CKvEditTransCtrl::SetSkinObj(LPUNKNOWN value) {
    if (m_pSkinObject) m_pSkinObject->Release();
    m_pSkinObject = nullptr;
    // The reference added here is the one the next call or the destructor releases. An object
    // without ISkinObject leaves the control with no skin.
    if (value) value->QueryInterface(IID_ISkinObject, reinterpret_cast<void**>(&m_pSkinObject));
}

void CKvEditTransCtrl::SetTransTime(double value) {
    // An unchanged time stops here, so a callback that sets the same time again does not call
    // itself without end. For that the new value must be stored before the callback runs.
    if (value == TransTime) return;
    TransTime = value;
    if (m_pfnFeedBack) m_pfnFeedBack(m_lFeedBackItem, value);
}

double CKvEditTransCtrl::GetPercent() {
    CTransBase* effect = CurrentEffect();
    return effect ? effect->percent : 0.0;
}

CString CKvEditTransCtrl::ParameterText() const {
    CString text;
    // The index line names the effect to select when ApplyParameterText reads the text back: with
    // Select at 3 it is "index=3". With no effect at that index it is the whole text.
    text.Format("index=%d\n", Select);
    if (CTransBase* effect = CurrentEffect()) effect->GetParameter(text);
    return text;
}

BSTR CKvEditTransCtrl::GetParameter() { return com::BstrFromUtf8(ParameterText()); }

void CKvEditTransCtrl::SetParameter(LPCSTR text) { ApplyParameterText(text); }

// Looks for the first index line, selects that effect and hands it the text. In "index=4" the key
// is split off at the equals sign and the 4 stays behind in `line` as the value. Lines before it
// are passed over, and a text without an index line changes nothing.
void CKvEditTransCtrl::ApplyParameterText(const char* text) {
    if (!text) return;
    CString rest(text);
    CString line;
    while (SplitToken(rest, "\r\n", line)) {
        CString key;
        if (!SplitToken(line, "=", key)) continue;
        key.Trim();
        if (key.CompareNoCase("index") != 0) continue;
        LONG index = TransParameterNumber(line);
        // The same steps as SetSelect, taken before CurrentEffect is asked, so that the text
        // reaches the newly selected effect. An index outside the list is stored all the same, and
        // the text then goes to no effect.
        if (index != Select) {
            Select = index;
            SetModifiedFlag();
            DropIcon();
        }
        // The effect gets the whole text, the index line included.
        if (CTransBase* effect = CurrentEffect()) effect->SetParameter(text);
        return;
    }
}

LONG CKvEditTransCtrl::RenderFrame(const BITMAPINFOHEADER* header, const BYTE* from, const BYTE* to, BYTE* dest,
                                   double curSec) {
    CTransBase* effect = CurrentEffect();
    if (!effect) return 0;
    // With Duration at 10, a curSec of 3 gives 0.3 and a curSec of 0 is raised to 0.001. With
    // Duration at 0, a positive curSec gives infinity and so 1, while 0 / 0 ends up at 0.001.
    double progress = curSec / Duration;
    if (progress >= 1.0) progress = 1.0;
    else if (!(progress >= 0.001))  // also a quotient that is not a number
        progress = 0.001;
    return effect->Render(header, from, to, dest, progress);
}

LONG CKvEditTransCtrl::Transition(LONG_PTR bitmapInfo, LONG_PTR dataFrom, LONG_PTR dataTo, LONG_PTR dataDest,
                                  double curSec) {
    return RenderFrame(reinterpret_cast<const BITMAPINFOHEADER*>(bitmapInfo), reinterpret_cast<const BYTE*>(dataFrom),
                       reinterpret_cast<const BYTE*>(dataTo), reinterpret_cast<BYTE*>(dataDest), curSec);
}

LONG_PTR CKvEditTransCtrl::GetIcon() {
    // The picture is rendered once and kept until DropIcon; the caller receives the control's own
    // handle, not a copy.
    if (m_hIcon) return reinterpret_cast<LONG_PTR>(m_hIcon);
    // With a duration of 100 the effect's percent can serve as curSec: 70 renders at progress 0.7.
    Duration = 100.0;
    HINSTANCE module = AfxGetResourceHandle();
    HBITMAP first = ::LoadBitmap(module, MAKEINTRESOURCE(IDB_ICON_FRAME1));
    HBITMAP second = ::LoadBitmap(module, MAKEINTRESOURCE(IDB_ICON_FRAME2));
    LONG width = 0, height = 0;
    TransFrameSet frames;
    // The first bitmap sets the frame size, and Read refuses a second one of another size. After a
    // failure at one of these steps m_hIcon stays null, so the next call tries again.
    if (TransBitmapSize(first, &width, &height) && frames.Allocate(width, height) &&
        frames.Read(first, frames.First()) && frames.Read(second, frames.Second())) {
        // Without an effect the result stays blank.
        RenderFrame(frames.Header(), frames.First(), frames.Second(), frames.Result(), GetPercent());
        m_hIcon = frames.MakeBitmap();
    }
    // The pixels have been copied into the frames, so the loaded bitmaps can go.
    if (first) ::DeleteObject(first);
    if (second) ::DeleteObject(second);
    return reinterpret_cast<LONG_PTR>(m_hIcon);
}

BOOL CKvEditTransCtrl::FeedBack(LONG_PTR pCallback, LONG iItem, double initVal, double maxVal) {
    m_pfnFeedBack = reinterpret_cast<TransTimeCallback>(pCallback);
    m_lFeedBackItem = iItem;
    // Written directly and not through SetTransTime, so the new callback is not called for the
    // starting value. A null callback turns the reports off.
    TransTime = initVal;
    MaxTime = maxVal;
    return TRUE;
}

LONG_PTR CKvEditTransCtrl::Properties(LONG_PTR hwndPar, LONG_PTR hwndPrev, LPUNKNOWN pSkin) {
    CTransBase* effect = CurrentEffect();
    // 0 tells the host that no panel was opened because no effect is selected.
    if (!effect) return 0;
    HWND panel = effect->ShowProperties(reinterpret_cast<HWND>(hwndPar), reinterpret_cast<HWND>(hwndPrev), pSkin);
    return reinterpret_cast<LONG_PTR>(panel);
}

void CKvEditTransCtrl::AboutBox() {
    CDialog about(IDD_ABOUTBOX_KVEDITTRANS);
    about.DoModal();
}
