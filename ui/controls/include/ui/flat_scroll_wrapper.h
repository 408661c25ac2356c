#pragma once
// CFlatScrollWrapper: the flat scroll bar functions for one window; each call
// passes the window's handle (NULL before Initialize) and answers the system's result.
#include "mfc/afxwin.h"

class CFlatScrollWrapper {
public:
    CFlatScrollWrapper() = default;
    virtual ~CFlatScrollWrapper() = default;

    BOOL Initialize(CWnd* pWnd);
    HRESULT Uninitialize();

    BOOL EnableScrollBar(int code, UINT arrows);
    BOOL ShowScrollBar(int code, BOOL show);
    BOOL GetScrollRange(int code, LPINT minPos, LPINT maxPos);
    BOOL GetScrollInfo(int code, LPSCROLLINFO info);
    int GetScrollPos(int code);
    BOOL GetScrollProp(int index, LPINT value);
    int SetScrollPos(int code, int pos, BOOL redraw = TRUE);
    int SetScrollInfo(int code, LPSCROLLINFO info, BOOL redraw = TRUE);
    int SetScrollRange(int code, int minPos, int maxPos, BOOL redraw = TRUE);
    BOOL SetScrollProp(UINT index, INT_PTR value, BOOL redraw = TRUE);

private:
    HWND Handle() const { return m_pWnd ? m_pWnd->GetSafeHwnd() : nullptr; }
    CWnd* m_pWnd = nullptr;
};
