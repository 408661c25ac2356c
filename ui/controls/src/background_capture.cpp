// What lies behind a control that paints over its dialog's background.
#include "background_capture.h"

namespace ui_controls {

// Gives self-painting controls their pixels: CaptureBackground rebuilds what lies behind a
// control, CutCells splits a strip into cells, and BlitBitmap puts a bitmap on a DC. They share no
// state, and the results live in the caller's CBitmap objects. Each temporary DC gets its old
// bitmap back before it is deleted, because a bitmap can be selected into only one DC at a time.
void CaptureBackground(CWnd* control, HBRUSH parentBrush, HDC paintDC, CBitmap& out) {
    out.DeleteObject();
    CRect client;
    control->GetClientRect(&client);
    HDC screen = ::GetDC(nullptr);
    out.Attach(::CreateCompatibleBitmap(screen, client.Width(), client.Height()));
    HDC dst = ::CreateCompatibleDC(screen);
    HGDIOBJ oldDst = ::SelectObject(dst, out.m_hObject);
    CWnd* parent = control->GetParent();
    if (parentBrush && parent) {
        CRect parentRect, own;
        parent->GetWindowRect(&parentRect);
        control->GetWindowRect(&own);
        // As large as the parent's window, so the control's offset indexes it directly: a control
        // 30 right and 50 down is cut from 30, 50.
        HBITMAP whole = ::CreateCompatibleBitmap(screen, parentRect.Width(), parentRect.Height());
        HDC src = ::CreateCompatibleDC(screen);
        HGDIOBJ oldSrc = ::SelectObject(src, whole);
        RECT all{0, 0, parentRect.Width(), parentRect.Height()};
        ::FillRect(src, &all, parentBrush);
        ::BitBlt(dst, 0, 0, client.Width(), client.Height(), src, own.left - parentRect.left, own.top - parentRect.top,
                 SRCCOPY);
        ::SelectObject(src, oldSrc);
        ::DeleteDC(src);
        ::DeleteObject(whole);
    } else {
        ::BitBlt(dst, 0, 0, client.Width(), client.Height(), paintDC, client.left, client.top, SRCCOPY);
    }
    ::SelectObject(dst, oldDst);
    ::DeleteDC(dst);
    ::ReleaseDC(nullptr, screen);
}

void BlitBitmap(HDC dc, int x, int y, int w, int h, HBITMAP bitmap, int srcX, int srcY) {
    if (!bitmap) return;
    HDC mem = ::CreateCompatibleDC(dc);
    HGDIOBJ old = ::SelectObject(mem, bitmap);
    ::BitBlt(dc, x, y, w, h, mem, srcX, srcY, SRCCOPY);
    ::SelectObject(mem, old);
    ::DeleteDC(mem);
}

void CutCells(HBITMAP strip, int count, CBitmap* cells) {
    BITMAP info{};
    if (!strip || !::GetObject(strip, sizeof info, &info) || count <= 0) return;
    // Integer division drops leftover columns: a strip 50 wide cut into 3 gives cells of 16 and
    // ignores the last 2.
    const int w = info.bmWidth / count, h = info.bmHeight;
    if (w <= 0 || h <= 0) return;
    HDC screen = ::GetDC(nullptr);
    HDC src = ::CreateCompatibleDC(screen);
    HDC dst = ::CreateCompatibleDC(screen);
    HGDIOBJ oldSrc = ::SelectObject(src, strip);
    for (int i = 0; i < count; ++i) {
        // Attach takes over a handle without freeing an earlier one, so the cell from a previous
        // cut is deleted first.
        cells[i].DeleteObject();
        cells[i].Attach(::CreateCompatibleBitmap(screen, w, h));
        HGDIOBJ oldDst = ::SelectObject(dst, cells[i].m_hObject);
        ::BitBlt(dst, 0, 0, w, h, src, i * w, 0, SRCCOPY);
        ::SelectObject(dst, oldDst);
    }
    ::SelectObject(src, oldSrc);
    ::DeleteDC(src);
    ::DeleteDC(dst);
    ::ReleaseDC(nullptr, screen);
}

}  // namespace ui_controls
