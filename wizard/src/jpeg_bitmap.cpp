// The frame's JPEG pictures, through the suite's picture class.
#include "image/dib_image.h"
#include "wizard/wizard_frame.h"

BOOL CWizardFrameDialog::LoadJpegBitmap(HINSTANCE module, UINT pictureId, HBITMAP* out) {
    *out = nullptr;
    CDibImage image;
    if (!LoadJpegResource(&image, module, pictureId)) return FALSE;
    return image.CreateBitmap(out);
}
