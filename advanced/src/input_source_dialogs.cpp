/*
 * Switches the analog input while the dialog is open and opens the device's property pages. Both
 * dialogs pass their radio clicks to Route, which asks g_captureEngine for the input and records
 * it in g_inputCable only when that succeeds. m_input merely sets the radio button shown at the
 * start; the result of a click lives in g_inputCable, so no caller has to read the dialog
 * afterwards. The two dialogs share cable numbers but not radio indexes.
 */
#include "input_source_dialogs.h"

#include "capture/capture_engine.h"
#include "capture_settings.h"

namespace {

// An id that the dialog template lacks is skipped.
void EnableItem(CWnd* dialog, int id, BOOL enable) {
    if (CWnd* item = dialog->GetDlgItem(id)) item->EnableWindow(enable);
}

// Routes the input of `kind`; on success it becomes g_inputCable. A failed route puts
// the radio group back on the input that is routed, so that the dialog never shows
// one the picture does not come from.
void Route(CWnd* dialog, int kind, int cable, const int (&radioOfCable)[3]) {
    // The engine goes first: g_inputCable must keep the old input until the new one is routed,
    // since the fallback below reads it.
    if (g_captureEngine.RouteInputType(kind)) {
        g_inputCable = cable;
        return;
    }
    // The range test guards the table lookup; a cable outside 0 to 2 gives -1, which matches no
    // button, so all are cleared. If S-Video fails while g_inputCable is 1, composite is checked
    // again and S-Video unchecked.
    const int routed = g_inputCable >= 0 && g_inputCable <= 2 ? radioOfCable[g_inputCable] : -1;
    for (int id : radioOfCable)
        if (id) dialog->CheckDlgButton(id, id == routed ? BST_CHECKED : BST_UNCHECKED);
}

// Radio ids by g_inputCable (0 where the dialog has none).
constexpr int kRadios137[3] = {CInputSourceDialog::IDC_INPUT_TV, CInputSourceDialog::IDC_INPUT_COMPOSITE,
                               CInputSourceDialog::IDC_INPUT_SVIDEO};
// The leading 0 keeps composite at index 1 and S-Video at 2, the same cable numbers as in the
// table above.
constexpr int kRadios340[3] = {0, CInputSourceDialog2::IDC_INPUT_COMPOSITE, CInputSourceDialog2::IDC_INPUT_SVIDEO};

}  // namespace

BEGIN_MESSAGE_MAP(CInputSourceDialog, CDialog)
ON_BN_CLICKED(IDC_INPUT_TV, OnTv)
ON_BN_CLICKED(IDC_INPUT_COMPOSITE, OnComposite)
ON_BN_CLICKED(IDC_INPUT_SVIDEO, OnSVideo)
ON_BN_CLICKED(IDC_DEVICE_PROPERTIES, OnControl)
ON_BN_CLICKED(IDC_TUNER_PROPERTIES, OnTunerProperties)
END_MESSAGE_MAP()

CInputSourceDialog::CInputSourceDialog(CWnd* parent) : CDialog(IDD, parent), m_input(g_inputCable) {}

void CInputSourceDialog::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    // The index follows the order of the buttons in the group, not their ids: TV is 0 although its
    // id is the highest of the three. It therefore equals the cable number.
    DDX_Radio(pDX, IDC_INPUT_TV, m_input);
}

BOOL CInputSourceDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    // Inputs the device lacks are greyed out after the base class has set the radio group; the
    // checked button itself is not changed here.
    EnableItem(this, IDC_INPUT_TV, g_captureEngine.HasInputType(kInputTuner));
    EnableItem(this, IDC_INPUT_COMPOSITE, g_captureEngine.HasInputType(kInputComposite));
    EnableItem(this, IDC_INPUT_SVIDEO, g_captureEngine.HasInputType(kInputSVideo));
    EnableItem(this, IDC_TUNER_PROPERTIES, g_captureEngine.HasTuner());
    return TRUE;
}

// Each handler names the input twice: the kind is for the engine, the number is what g_inputCable
// stores.
void CInputSourceDialog::OnTv() { Route(this, kInputTuner, 0, kRadios137); }
void CInputSourceDialog::OnComposite() { Route(this, kInputComposite, 1, kRadios137); }
void CInputSourceDialog::OnSVideo() { Route(this, kInputSVideo, 2, kRadios137); }
void CInputSourceDialog::OnControl() { g_captureEngine.ShowCaptureFilterProperties(); }
void CInputSourceDialog::OnTunerProperties() { g_captureEngine.ShowTunerProperties(); }

BEGIN_MESSAGE_MAP(CInputSourceDialog2, CDialog)
ON_BN_CLICKED(IDC_INPUT_COMPOSITE, OnComposite)
ON_BN_CLICKED(IDC_INPUT_SVIDEO, OnSVideo)
ON_BN_CLICKED(IDC_DEVICE_PROPERTIES, OnControl)
END_MESSAGE_MAP()

CInputSourceDialog2::CInputSourceDialog2(CWnd* parent)
    : CDialog(IDD, parent), m_input(g_inputCable - 1 < 0 ? 0 : g_inputCable - 1) {}

void CInputSourceDialog2::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    // This group starts at composite, so its index is the cable number minus one, held at 0 or
    // above: cables 0 and 1 give 0, cable 2 gives 1.
    DDX_Radio(pDX, IDC_INPUT_COMPOSITE, m_input);
}

BOOL CInputSourceDialog2::OnInitDialog() {
    CDialog::OnInitDialog();
    EnableItem(this, IDC_INPUT_COMPOSITE, g_captureEngine.HasInputType(kInputComposite));
    EnableItem(this, IDC_INPUT_SVIDEO, g_captureEngine.HasInputType(kInputSVideo));
    return TRUE;
}

// The stored cable numbers remain 1 and 2, although the radio indexes here are 0 and 1.
void CInputSourceDialog2::OnComposite() { Route(this, kInputComposite, 1, kRadios340); }
void CInputSourceDialog2::OnSVideo() { Route(this, kInputSVideo, 2, kRadios340); }
void CInputSourceDialog2::OnControl() { g_captureEngine.ShowCaptureFilterProperties(); }
