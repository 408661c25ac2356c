#pragma once
// What the programs' main windows paint while minimised: their icon, centred.
#include "mfc/afxwin.h"

// The WM_PAINT of a minimised window: paints `icon` centred in the client area and
// answers TRUE. Answers FALSE, painting nothing, when the window is not minimised.
BOOL PaintMinimizedIcon(CWnd& window, HICON icon);
