#pragma once
// Window tests' tools: running pending messages and reading pixels of bitmaps and
// grabs. Header-only: the test links the window layer itself.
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

}  // namespace testing_support
