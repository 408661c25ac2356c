#pragma once
// CSkinProgress: an owner-drawn bar painted from a two-row strip, the filled
// part from the lower row and the rest from the upper row. Clicks neither press
// it nor give it the focus.
#include "mfc/afxwin.h"

class CSkinProgress : public CButton {
public:
    CSkinProgress() = default;

    // Loads the strip through the resource chain; IsLoaded tells whether it worked.
    void SetBitmap(UINT bitmapId);
    BOOL IsLoaded() const { return m_loaded; }
    void SetPos(int pos);
    int GetPos() const { return m_pos; }
    // Two values kept for callers; the bar does not draw them.
    void SetExtra(int first, int second);
    void SetRange(int minimum, int maximum) { m_min = minimum, m_max = maximum; }
    void GetRange(int& minimum, int& maximum) const { minimum = m_min, maximum = m_max; }
    // The width of the filled part for the current position.
    int FilledWidth() const;

    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

protected:
    void PreSubclassWindow() override;
    // A bar shows progress only: the pointer and keys do nothing to it, and it
    // answers the progress bar's position and range messages.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    CBitmap m_strip;
    int m_width = 0;
    int m_height = 0;
    BOOL m_loaded = FALSE;
    int m_extra1 = 0;
    int m_extra2 = 0;
    int m_min = 0;
    int m_max = 100;
    int m_pos = 0;
};
