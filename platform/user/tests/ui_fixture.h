#pragma once
// Shared by the user layer's tests: a window class that records what it is sent,
// and a pump that runs the thread's messages until something holds.
#include <gtest/gtest.h>

#include "user/test_hooks.h"
#include "user/user.h"
#include "win32/windows.h"

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace user_test {

struct Seen {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    BOOL fromOtherProcess = FALSE;
};

inline std::vector<Seen>& Log() {
    static std::vector<Seen> log;
    return log;
}

// Window procedure of the "Recorder" class: logs every message, answers
// WM_USER + 1 with wParam + lParam, and lets DefWindowProc do the rest.
inline void*& LastCreateParams() {
    static void* p = nullptr;
    return p;
}

inline LRESULT CALLBACK RecorderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Log().push_back(Seen{hwnd, msg, wParam, lParam, InMessageFromOtherProcess()});
    if (msg == WM_CREATE) LastCreateParams() = reinterpret_cast<CREATESTRUCT*>(lParam)->lpCreateParams;
    if (msg == WM_USER + 1) return static_cast<LRESULT>(wParam) + lParam;
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

inline const char* RecorderClass() {
    static bool registered = [] {
        WNDCLASS wc{};
        wc.lpfnWndProc = RecorderProc;
        wc.lpszClassName = "Recorder";
        wc.cbWndExtra = 16;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
        return RegisterClass(&wc) != 0;
    }();
    (void)registered;
    return "Recorder";
}

inline std::vector<UINT> MessagesOf(HWND hwnd, const std::vector<UINT>& only) {
    std::vector<UINT> out;
    for (const Seen& s : Log())
        if (s.hwnd == hwnd)
            for (UINT m : only)
                if (s.msg == m) out.push_back(m);
    return out;
}

inline int Count(HWND hwnd, UINT msg) {
    int n = 0;
    for (const Seen& s : Log()) n += s.hwnd == hwnd && s.msg == msg;
    return n;
}

// A memory DC holding a bitmap: a new one filled with one colour, or one made
// elsewhere (a window grab) to read pixels from. The bitmap goes with the canvas
// unless taken.
struct Canvas {
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
    Canvas(int w, int h, COLORREF fill) : Canvas(NewBitmap(w, h)) { Fill(RECT{0, 0, w, h}, fill); }
    explicit Canvas(HBITMAP adopt) : dc(CreateCompatibleDC(nullptr)), bitmap(adopt), old(SelectObject(dc, adopt)) {}
    ~Canvas() {
        if (old) SelectObject(dc, old);
        DeleteDC(dc);
        if (bitmap) DeleteObject(bitmap);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    void Fill(RECT r, COLORREF color) {
        HBRUSH brush = CreateSolidBrush(color);
        FillRect(dc, &r, brush);
        DeleteObject(brush);
    }
    // The bitmap, no longer selected, for the caller to keep and delete.
    HBITMAP Take() {
        SelectObject(dc, old);
        old = nullptr;
        HBITMAP b = bitmap;
        bitmap = nullptr;
        return b;
    }

private:
    static HBITMAP NewBitmap(int w, int h) {
        HDC screen = GetDC(nullptr);
        HBITMAP b = CreateCompatibleBitmap(screen, w, h);
        ReleaseDC(nullptr, screen);
        return b;
    }
};

// Runs this thread's messages until `done` holds or `ms` pass; returns done().
inline bool PumpUntil(const std::function<bool()>& done, int ms = 3000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    MSG m;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        if (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessage(&m);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return true;
}

// Runs every message that is already queued for this thread.
inline void Drain() {
    MSG m;
    for (int idle = 0; idle < 3;) {
        if (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessage(&m);
            idle = 0;
        } else {
            ++idle;
        }
    }
}

// A shown 400 by 300 "Recorder" window whose children are the controls under test:
// what they tell their parent lands in Log().
class ParentWindowTest : public ::testing::Test {
public:
    void SetUp() override {
        Log().clear();
        parent =
            CreateWindowEx(0, RecorderClass(), "parent", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
        ShowWindow(parent, SW_SHOW);
        Drain();
    }
    void TearDown() override { DestroyWindow(parent); }
    // A visible child control with the GUI font.
    HWND Make(const char* cls, const char* text, DWORD style, int id, int x, int y, int w, int h) {
        HWND c = CreateWindowEx(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                                reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
        SendMessage(c, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
        return c;
    }
    // The WM_COMMAND notifications the parent got, as (control id, code).
    std::vector<std::pair<int, int>> Commands() {
        std::vector<std::pair<int, int>> out;
        for (const Seen& s : Log())
            if (s.hwnd == parent && s.msg == WM_COMMAND) out.emplace_back(LOWORD(s.wParam), HIWORD(s.wParam));
        return out;
    }
    // The notification codes the parent had from control `id`, in order.
    std::vector<int> Codes(int id) {
        std::vector<int> out;
        for (const Seen& s : Log())
            if (s.hwnd == parent && s.msg == WM_COMMAND && LOWORD(s.wParam) == id) out.push_back(HIWORD(s.wParam));
        return out;
    }
    HWND parent = nullptr;
};

}  // namespace user_test
