#pragma once
// Window tests' tools: running pending messages and reading pixels of bitmaps and
// grabs. Header-only: the test links the window layer itself.
#include <chrono>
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

// A grab of a window, read once into memory.
class Grab {
public:
    explicit Grab(HWND hwnd) : bitmap_(UserGrabWindow(hwnd)) {
        BITMAP info{};
        if (!bitmap_ || !::GetObject(bitmap_, sizeof info, &info)) return;
        width_ = info.bmWidth;
        height_ = info.bmHeight;
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = width_;
        bi.bmiHeader.biHeight = -height_;  // top-down
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        pixels_.resize(static_cast<size_t>(width_) * height_);
        HDC dc = ::CreateCompatibleDC(nullptr);
        if (!::GetDIBits(dc, bitmap_, 0, static_cast<UINT>(height_), pixels_.data(), &bi, DIB_RGB_COLORS))
            pixels_.clear();
        ::DeleteDC(dc);
    }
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
        DWORD p = pixels_[static_cast<size_t>(y) * width_ + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    HBITMAP Bitmap() const { return bitmap_; }

private:
    HBITMAP bitmap_;
    int width_ = 0, height_ = 0;
    std::vector<DWORD> pixels_;
};

}  // namespace testing_support
