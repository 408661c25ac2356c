#pragma once
// The two windows whose look the skin gives: a button that keeps its own check
// state, tracks hover and press, shows a tooltip and can repeat while held, and a
// horizontal slider that turns clicks and drags into a position.
#include "mfc/afxwin.h"

class CSkinRepeatButton : public CButton {
    DECLARE_DYNAMIC(CSkinRepeatButton)
public:
    // Loads string nID; an empty string leaves the button without a tooltip.
    void SetToolTipText(UINT nID, BOOL bActivate = TRUE);
    BOOL IsChecked() const { return m_checked; }
    BOOL IsHovering() const { return m_hovering; }
    BOOL IsPressed() const { return m_pressed; }

    // Repeat clicks while the button is held (set by the owner).
    BOOL m_autoRepeat = FALSE;
    // Forward mouse messages to the parent (no window of this module sets it).
    BOOL m_forwardMouse = FALSE;

protected:
    void PreSubclassWindow() override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void DrawItem(LPDRAWITEMSTRUCT) override {}

    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    CToolTipCtrl m_toolTip;
    BOOL m_toggle = FALSE;
    BOOL m_checked = FALSE;
    BOOL m_hovering = FALSE;
    BOOL m_pressed = FALSE;
};

// Paints a slider's background: (dc, slider, its client rectangle, context);
// non-zero when it painted.
typedef BOOL (*SliderBackgroundPainter)(HDC dc, CWnd* slider, const RECT& client, void* context);

class CSkinSlider : public CButton {
    DECLARE_DYNAMIC(CSkinSlider)
public:
    void SetRange(int nMin, int nMax) {
        m_min = nMin;
        m_max = nMax;
    }
    void GetRange(int& nMin, int& nMax) const {
        nMin = m_min;
        nMax = m_max;
    }
    int GetPos() const { return m_pos; }
    // Raised to the minimum, then lowered to the maximum.
    void SetPos(int nPos);
    CRect ThumbRect(int nPos) const;
    void SetBackgroundPainter(SliderBackgroundPainter painter, void* context) {
        m_painter = painter;
        m_painterContext = context;
    }

protected:
    void PreSubclassWindow() override;
    // The skin asks the position and range with the track bar's messages.
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void DrawItem(LPDRAWITEMSTRUCT) override {}

    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    DECLARE_MESSAGE_MAP()

private:
    void Layout(int cx, int cy);
    void TrackTo(int x);

    CRect m_thumb;
    CRect m_travel;
    SliderBackgroundPainter m_painter = nullptr;
    void* m_painterContext = nullptr;
    int m_min = 0;
    int m_max = 100;
    int m_pos = 0;
    // No thumb image is ever given: the thumb has no size.
    int m_thumbWidth = 0;
    int m_thumbHeight = 0;
};
