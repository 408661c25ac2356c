// The icon a minimised main window paints in the middle of its client area.
#include "ui/minimized_icon.h"

BOOL PaintMinimizedIcon(CWnd& window, HICON icon) {
    if (!window.IsIconic()) return FALSE;
    CPaintDC dc(&window);
    CRect client;
    window.GetClientRect(&client);
    dc.DrawIcon((client.Width() - ::GetSystemMetrics(SM_CXICON) + 1) / 2,
                (client.Height() - ::GetSystemMetrics(SM_CYICON) + 1) / 2, icon);
    return TRUE;
}
