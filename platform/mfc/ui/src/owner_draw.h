#pragma once
// Owner drawing reflected to the control: the parent's WM_DRAWITEM (and
// WM_MEASUREITEM, for the controls that measure their items) comes back to the
// control's own DrawItem and MeasureItem; other notifications go on to CWnd.
#include "mfc/afxwin.h"

template <class Control>
BOOL ReflectOwnerDraw(Control* control, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message == WM_DRAWITEM) {
        control->DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    } else if constexpr (requires { control->MeasureItem(LPMEASUREITEMSTRUCT{}); }) {
        if (message != WM_MEASUREITEM) return control->CWnd::OnChildNotify(message, wParam, lParam, pResult);
        control->MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
    } else {
        return control->CWnd::OnChildNotify(message, wParam, lParam, pResult);
    }
    if (pResult) *pResult = TRUE;
    return TRUE;
}
