// CFlatScrollWrapper: each call handed to the flat scroll bar functions with the stored window.
#include "ui/flat_scroll_wrapper.h"

// Forwards each scroll bar call to the flat scroll bar API for the window stored here. The pointer
// is stored before Handle() reads it, and the handle is looked up anew on each call, so a CWnd
// that has lost its window yields NULL. The CWnd is not owned and must outlive its use through
// this object.
BOOL CFlatScrollWrapper::Initialize(CWnd* pWnd) {
    m_pWnd = pWnd;
    return ::InitializeFlatSB(Handle());
}

// The stored pointer stays set, so later calls still pass the window's handle; only another
// Initialize changes it.
HRESULT CFlatScrollWrapper::Uninitialize() { return ::UninitializeFlatSB(Handle()); }

BOOL CFlatScrollWrapper::EnableScrollBar(int code, UINT arrows) {
    return ::FlatSB_EnableScrollBar(Handle(), code, arrows);
}
BOOL CFlatScrollWrapper::ShowScrollBar(int code, BOOL show) { return ::FlatSB_ShowScrollBar(Handle(), code, show); }
BOOL CFlatScrollWrapper::GetScrollRange(int code, LPINT minPos, LPINT maxPos) {
    return ::FlatSB_GetScrollRange(Handle(), code, minPos, maxPos);
}
BOOL CFlatScrollWrapper::GetScrollInfo(int code, LPSCROLLINFO info) {
    return ::FlatSB_GetScrollInfo(Handle(), code, info);
}
int CFlatScrollWrapper::GetScrollPos(int code) { return ::FlatSB_GetScrollPos(Handle(), code); }
BOOL CFlatScrollWrapper::GetScrollProp(int index, LPINT value) {
    return ::FlatSB_GetScrollProp(Handle(), index, value);
}
int CFlatScrollWrapper::SetScrollPos(int code, int pos, BOOL redraw) {
    return ::FlatSB_SetScrollPos(Handle(), code, pos, redraw);
}
int CFlatScrollWrapper::SetScrollInfo(int code, LPSCROLLINFO info, BOOL redraw) {
    return ::FlatSB_SetScrollInfo(Handle(), code, info, redraw);
}
int CFlatScrollWrapper::SetScrollRange(int code, int minPos, int maxPos, BOOL redraw) {
    return ::FlatSB_SetScrollRange(Handle(), code, minPos, maxPos, redraw);
}
BOOL CFlatScrollWrapper::SetScrollProp(UINT index, INT_PTR value, BOOL redraw) {
    return ::FlatSB_SetScrollProp(Handle(), index, value, redraw);
}
