#pragma once
// CSpectrumMeter: the recorder's 20-band level display. Each band is a bar cut from a
// strip bitmap of 21 cells (20 lit bars, then the unlit bar they share), lit from the
// foot up to the band's level in percent.
#include "mfc/afxwin.h"

class CSpectrumMeter : public CStatic {
public:
    static constexpr int kBands = 20;

    CSpectrumMeter();
    ~CSpectrumMeter() override;

    // 0 when the bitmap cannot be loaded (the meter then paints nothing).
    int SetBitmap(UINT bitmapId);
    // block: the 23 integers of an AudioBandBlock; integers 3 to 22 are the levels.
    void SetBands(const int* block);
    int Level(int band) const { return levels[band]; }
    BOOL IsLoaded() const { return loaded; }

protected:
    void PreSubclassWindow() override;
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    DECLARE_MESSAGE_MAP()

private:
    CBitmap* strip;
    BOOL loaded = FALSE;
    int cellWidth = 0;
    int height = 0;
    int levels[kBands] = {};
};
