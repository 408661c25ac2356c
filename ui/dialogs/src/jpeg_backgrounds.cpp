// The skinned backgrounds: a JPEG resource as the container's bitmap or as a
// page's pattern brush.
#include "image/dib_image.h"
#include "ui/page_container_dialog.h"

// Decodes a JPEG resource into a CDibImage and makes a bitmap or a page's background brush from
// it. A bitmap handed out belongs to the caller; with a null out-pointer LoadJpegBitmap deletes it
// and just tells whether it could be made.
BOOL CPageContainerDialog::LoadJpegBitmap(HINSTANCE module, UINT id, HBITMAP* bitmap) {
    CDibImage image;
    if (!LoadJpegResource(&image, module, id)) return FALSE;
    HBITMAP made = nullptr;
    const BOOL ok = image.CreateBitmap(&made);
    image.Free();
    if (!ok || !made) return FALSE;
    if (bitmap) *bitmap = made;
    else ::DeleteObject(made);
    return TRUE;
}

void CPageDialog::LoadBackgroundBrush(HINSTANCE module, UINT id) {
    CDibImage image;
    if (!LoadJpegResource(&image, module, id)) return;
    if (const void* dib = ::GlobalLock(image.GetHandle())) {
        HBRUSH brush = ::CreateDIBPatternBrushPt(dib, DIB_RGB_COLORS);
        ::GlobalUnlock(image.GetHandle());
        // The old brush is given up once the new one exists, so a failure keeps the present
        // background.
        if (brush) {
            m_backgroundBrush.DeleteObject();
            m_backgroundBrush.Attach(brush);
        }
    }
    image.Free();
}
