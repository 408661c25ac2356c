// Without the suite's picture class the frame has no pictures to give.
#include "wizard/wizard_frame.h"

BOOL CWizardFrameDialog::LoadJpegBitmap(HINSTANCE, UINT, HBITMAP* out) {
    *out = nullptr;
    return FALSE;
}
