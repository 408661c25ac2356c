#pragma once
// What lies behind a control that paints over its dialog's background.
#include "mfc/afxwin.h"

namespace ui_controls {

// Fills `out` (deleted first) with the control's client-sized background: cut
// from the parent's brush laid over the parent's whole window, so the pattern
// lines up with the parent's own painting; without a brush, a copy of what
// `paintDC` shows at the client rectangle.
void CaptureBackground(CWnd* control, HBRUSH parentBrush, HDC paintDC, CBitmap& out);

// Copies a bitmap to x, y of a DC at the given size.
void BlitBitmap(HDC dc, int x, int y, int w, int h, HBITMAP bitmap, int srcX = 0, int srcY = 0);

// Cuts `count` equal-width cells out of a horizontal strip.
void CutCells(HBITMAP strip, int count, CBitmap* cells);

}  // namespace ui_controls
