/*
 * Draws a row of level bars by copying cells out of one strip bitmap. SetBitmap derives the cell
 * size that OnPaint relies on, and SetBands stores new levels and asks for a repaint, so the two
 * can be called in either order.
 */
#include "spectrum_meter.h"

#include <algorithm>

BEGIN_MESSAGE_MAP(CSpectrumMeter, CStatic)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CSpectrumMeter::CSpectrumMeter() : strip(new CBitmap) {}

CSpectrumMeter::~CSpectrumMeter() {
    strip->DeleteObject();
    delete strip;
}

int CSpectrumMeter::SetBitmap(UINT bitmapId) {
    strip->DeleteObject();
    loaded = FALSE;
    if (!strip->LoadBitmap(bitmapId)) return 0;
    BITMAP info = {};
    strip->GetBitmap(&info);
    cellWidth = info.bmWidth / (kBands + 1);
    height = info.bmHeight;
    loaded = TRUE;
    return 1;
}

void CSpectrumMeter::SetBands(const int* block) {
    std::copy(block + 3, block + 3 + kBands, levels);
    if (m_hWnd) Invalidate(TRUE);
}

void CSpectrumMeter::PreSubclassWindow() {
    ModifyStyle(0, SS_SIMPLE);
    CStatic::PreSubclassWindow();
}

BOOL CSpectrumMeter::OnEraseBkgnd(CDC*) { return TRUE; }

void CSpectrumMeter::OnPaint() {
    CPaintDC dc(this);
    if (!loaded) return;
    CDC memory;
    memory.CreateCompatibleDC(&dc);
    CBitmap* old = memory.SelectObject(strip);
    // Every bar starts unlit, then band i's own cell lights its lower part.
    for (int i = 0; i < kBands; ++i)
        dc.BitBlt(i * cellWidth, 0, cellWidth, height, &memory, kBands * cellWidth, 0, SRCCOPY);
    for (int i = 0; i < kBands; ++i) {
        // The top of the lit part: at height 50 a level of 30 gives 50 - 15 = 35. The clamp holds
        // levels below 0 or above 100 inside the bar.
        const int y = std::clamp(height - height * levels[i] / 100, 0, height);
        if (y < height) dc.BitBlt(i * cellWidth, y, cellWidth, height - y, &memory, i * cellWidth, y, SRCCOPY);
    }
    memory.SelectObject(old);
}
