#pragma once
// Window tests' tools: running pending messages, reading pixels of bitmaps and grabs,
// and finding an icon in a grab. Header-only: the test links the window layer itself.
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "user/test_hooks.h"
#include "user/user.h"

namespace testing_support {

// Dispatches the thread's posted messages and Qt's pending work, for at least `ms`.
inline void Pump(int ms = 0) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    MSG m;
    do {
        while (::PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&m);
            ::DispatchMessage(&m);
        }
        UserProcessPending();
        if (ms) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (std::chrono::steady_clock::now() < end);
}

// Pumps until `done` answers true; false when `ms` pass first.
inline bool PumpUntil(const std::function<bool()>& done, int ms = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        Pump(1);
    }
    return true;
}

// Every pixel of a bitmap, top row first, as 0x00RRGGBB, with its size in *width and
// *height when asked; empty when the bitmap cannot be read.
inline std::vector<uint32_t> BitmapPixels(HBITMAP bitmap, int* width = nullptr, int* height = nullptr) {
    std::vector<uint32_t> px;
    BITMAP bm{};
    if (!bitmap || !::GetObject(bitmap, sizeof bm, &bm)) return px;
    if (width) *width = bm.bmWidth;
    if (height) *height = bm.bmHeight;
    BITMAPINFO bi{};
    bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), bm.bmWidth, -bm.bmHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    px.resize(static_cast<size_t>(bm.bmWidth) * bm.bmHeight);
    HDC dc = ::GetDC(nullptr);
    const int rows = ::GetDIBits(dc, bitmap, 0, static_cast<UINT>(bm.bmHeight), px.data(), &bi, DIB_RGB_COLORS);
    ::ReleaseDC(nullptr, dc);
    if (rows != bm.bmHeight) px.clear();
    for (uint32_t& p : px) p &= 0xFFFFFF;
    return px;
}

// A grab of a window, read once into memory.
class Grab {
public:
    explicit Grab(HWND hwnd) : bitmap_(UserGrabWindow(hwnd)) { pixels_ = BitmapPixels(bitmap_, &width_, &height_); }
    ~Grab() {
        if (bitmap_) ::DeleteObject(bitmap_);
    }
    Grab(const Grab&) = delete;
    Grab& operator=(const Grab&) = delete;
    bool Valid() const { return !pixels_.empty(); }
    int Width() const { return width_; }
    int Height() const { return height_; }
    COLORREF At(int x, int y) const {
        if (x < 0 || y < 0 || x >= width_ || y >= height_ || pixels_.empty()) return CLR_INVALID;
        const uint32_t p = pixels_[static_cast<size_t>(y) * width_ + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    HBITMAP Bitmap() const { return bitmap_; }

private:
    HBITMAP bitmap_;
    int width_ = 0, height_ = 0;
    std::vector<uint32_t> pixels_;
};

// What a grab of `window` shows of its own icon centred in its client area, where a
// minimised window paints it: `visible` counts the icon's opaque pixels that no child
// window covers, `matching` those of them the grab shows in the icon's own colour.
struct IconInGrab {
    int visible = 0;
    int matching = 0;
};
inline IconInGrab FindCentredIconInGrab(HWND window) {
    IconInGrab seen;
    const HICON icon = reinterpret_cast<HICON>(::SendMessage(window, WM_GETICON, ICON_BIG, 0));
    const int size = ::GetSystemMetrics(SM_CXICON);
    RECT client;
    ::GetClientRect(window, &client);
    const int x = (client.right - size + 1) / 2, y = (client.bottom - ::GetSystemMetrics(SM_CYICON) + 1) / 2;
    if (!icon) return seen;
    // The icon drawn over black and over white: where both agree it is opaque.
    std::vector<uint32_t> drawn[2];
    const COLORREF grounds[2] = {RGB(0, 0, 0), RGB(255, 255, 255)};
    HDC screen = ::GetDC(nullptr);
    for (int i = 0; i < 2; ++i) {
        HBITMAP bitmap = ::CreateCompatibleBitmap(screen, size, size);
        HDC dc = ::CreateCompatibleDC(screen);
        HGDIOBJ old = ::SelectObject(dc, bitmap);
        RECT all{0, 0, size, size};
        HBRUSH ground = ::CreateSolidBrush(grounds[i]);
        ::FillRect(dc, &all, ground);
        ::DeleteObject(ground);
        ::DrawIcon(dc, 0, 0, icon);
        ::SelectObject(dc, old);
        ::DeleteDC(dc);
        drawn[i] = BitmapPixels(bitmap);
        ::DeleteObject(bitmap);
    }
    ::ReleaseDC(nullptr, screen);
    if (drawn[0].size() != static_cast<size_t>(size) * size || drawn[1].size() != drawn[0].size()) return seen;
    // The grab is of the whole window; the icon is placed in its client area.
    RECT frame;
    POINT origin{0, 0};
    ::GetWindowRect(window, &frame);
    ::ClientToScreen(window, &origin);
    Grab grab(window);
    for (int row = 0; row < size; ++row) {
        for (int column = 0; column < size; ++column) {
            const uint32_t pixel = drawn[0][static_cast<size_t>(row) * size + column];
            if (pixel != drawn[1][static_cast<size_t>(row) * size + column]) continue;
            POINT at{x + column, y + row};
            if (::ChildWindowFromPoint(window, at) != window) continue;
            ++seen.visible;
            const COLORREF shown = grab.At(at.x + origin.x - frame.left, at.y + origin.y - frame.top);
            if (shown == RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF)) ++seen.matching;
        }
    }
    return seen;
}

}  // namespace testing_support
