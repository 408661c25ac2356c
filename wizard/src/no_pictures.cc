#include "wizard/wizard_frame.h"

BOOL CWizardFrameDialog::LoadJpegBitmap(HINSTANCE, UINT, HBITMAP* out) {
    *out = nullptr;
    return FALSE;
}
